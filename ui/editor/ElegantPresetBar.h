#pragma once

#include <JuceHeader.h>

#include <functional>

class TyvAudioProcessor;

namespace TyvUI
{
// The bar at the top of the faceplate that shows the current preset: a
// browse button, the favourite heart, the name (a click opens the
// categorised preset menu) and previous/next arrows; the wheel steps too.
// It changes programs only through the processor and shows what the
// processor reports.
class ElegantPresetBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Zone
    {
        none = 0,
        browse = 1,
        heart = 2,
        nameZone = 3,
        previous = 4,
        next = 5
    };

    explicit ElegantPresetBar (TyvAudioProcessor& processor);
    ~ElegantPresetBar() override;

    std::function<void()> onBrowseClicked;   // the browse zone was clicked
    std::function<void()> onFavoriteToggled; // the heart changed the shown preset's mark
    std::function<void()> onPresetChanged;   // the bar changed the current program

    // Set and cleared by the editor; lights the browse icon.
    bool browserOpen = false;
    int hoverZone = none;

    // Reads the current program, its name and mark and the favourites-browsing
    // flag; repaints and returns true when any of them changed.
    bool updateDisplay();

    int getShownIndex() const noexcept { return shownIndex; }
    const juce::String& getShownName() const noexcept { return shownName; }
    bool isShownFavorite() const noexcept { return shownFavorite; }
    bool isShownBrowsingFavorites() const noexcept { return shownBrowsingFavorites; }

    static Zone zoneAt (float x, int width) noexcept;
    static juce::String tooltipFor (Zone zone, bool favourite, bool browsingFavourites);

    // The preset menu as it stands, and what choosing item `result` does
    // (0, a dismissed menu, does nothing).
    juce::PopupMenu buildPresetPopupMenu();
    void handleMenuResult (int result);
    void showPresetPopupMenu();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;

private:
    void stepProgram (bool forward);
    void changed();

    TyvAudioProcessor& processor;
    int shownIndex = 0;
    juce::String shownName;
    bool shownFavorite = false;
    bool shownBrowsingFavorites = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ElegantPresetBar)
};
} // namespace TyvUI
