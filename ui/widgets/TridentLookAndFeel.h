#pragma once

#include <JuceHeader.h>

#include "ui/widgets/InterFonts.h"

#include <memory>

namespace TyvUI
{
class KnobImageCache;

// The look of the whole editor: a near-black theme with amber highlights,
// white text, cream-and-amber lit keys and small orange LEDs, drawn in the
// two compiled-in Inter faces. The editor installs one instance as JUCE's
// default look-and-feel, so popup menus and alert windows use it too.
//
// Controls talk to it through component properties: "labels", "diodeStyle"
// and "hoveredStep" shape a linear slider (drawn as a segmented switch),
// "modOffset" and "modColor" add a modulation arc to a rotary knob.
class TridentLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TridentLookAndFeel();
    // The faces made from other font data; data without a usable face leaves
    // that face missing, and its fonts fall back to the platform's.
    TridentLookAndFeel (FontData boldData, FontData extraBoldData);
    ~TridentLookAndFeel() override;

    // Inter Bold / Inter ExtraBold at a height.
    juce::Font getInterFont (float height) const;
    juce::Font getInterExtraBoldFont (float height) const;

    const juce::Typeface::Ptr& interBoldTypeface() const noexcept { return interBold; }
    const juce::Typeface::Ptr& interExtraBoldTypeface() const noexcept { return interExtraBold; }

    // Knob bodies are rendered once per size and flute position and reused;
    // switched off, every repaint draws them afresh (for comparisons).
    void setKnobImageCacheEnabled (bool enabled) noexcept { knobCacheEnabled = enabled; }
    bool isKnobImageCacheEnabled() const noexcept { return knobCacheEnabled; }
    KnobImageCache& knobImageCache() noexcept { return *knobCache; }

    //==========================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    // A box's text is drawn in comboBoxTextFont, fitted to the text it shows.
    juce::Font getLabelFont (juce::Label&) override;
    // The text box under a knob: its text may use the box's whole width.
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // Linear sliders have no thumb: the switch fills the whole slider, so the
    // drawn segments line up with the segments a click selects.
    int getSliderThumbRadius (juce::Slider&) override { return 0; }

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Width of an alert window's button with this caption: room for the text
    // and 36 px, at least 80.
    int alertButtonWidth (const juce::String& caption) const;

    // The combo box's text area and font size switch at this width.
    static constexpr int narrowComboWidth = 80;

    // The font a box's text is drawn in, `width` wide: the box's font, made
    // smaller in half-pixel steps until the text fits on one line, but not
    // below the smallest text of the design; a text that still does not fit
    // there is narrowed just enough. So a box's text never wraps, and is
    // never squeezed while a smaller font would do.
    juce::Font comboBoxTextFont (juce::ComboBox&, const juce::String& text, float width);
    static constexpr float smallestComboTextHeight = 8.5f;

private:
    juce::Typeface::Ptr interBold, interExtraBold;
    std::unique_ptr<KnobImageCache> knobCache;
    bool knobCacheEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TridentLookAndFeel)
};

// The system's accent colour.
inline const juce::Colour amber { 0xFFF59E0Bu };
} // namespace TyvUI
