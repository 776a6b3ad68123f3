#pragma once

#include <JuceHeader.h>

#include "analysis/SampleAnalysisResult.h"
#include "ui/widgets/OscTabButton.h"
#include "ui/widgets/PageButtons.h"
#include "ui/widgets/SegmentedSwitchSlider.h"
#include "ui/widgets/TridentLookAndFeel.h"
#include "ui/widgets/WaveformDisplayComponent.h"
#include "ui/editor/EditorConstrainer.h"
#include "ui/editor/ElegantPresetBar.h"
#include "ui/editor/FaceplateArt.h"
#include "ui/editor/MainContentComponent.h"
#include "ui/widgets/OverlayPage.h"
#include "ui/editor/PresetBrowser.h"

#include <memory>
#include <vector>

class TyvAudioProcessor;
namespace PanelControlTable
{
struct Row;
struct Section;
} // namespace PanelControlTable

// The instrument's window, in the standalone program and in a host alike.
// It owns everything the user sees, scales the 1560 x 720 faceplate to the
// window, keeps the controls in step with the engine on a 30 Hz timer,
// answers the keyboard shortcuts and, when it closes, hands the perform-pad
// configuration back to the processor.
//
// Its parts are public: the canvas, the page setters and the tests reach
// them. Members are destroyed in reverse order, so the attachment lists go
// before the controls they bind and every page before the canvas.
class TyvAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public juce::FileDragAndDropTarget,
                                public juce::Timer
{
public:
    static constexpr int minWidth = 1170, minHeight = 540, maxWidth = 3120, maxHeight = 1440;
    static constexpr double aspectRatio = 13.0 / 6.0;

    explicit TyvAudioProcessorEditor (TyvAudioProcessor&);
    ~TyvAudioProcessorEditor() override;

    //==========================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void timerCallback() override;

    //==========================================================================
    // The faceplate's controls, pages and tabs.
    void createControls();

    void setZenPageVisible (bool show);
    void setSeqPageVisible (bool show);
    void setFxPageVisible (bool show);
    void setScopePageVisible (bool show);
    void setPerformPageVisible (bool show);
    void updatePanelVisibility();
    void togglePresetBrowser();
    void showGlobalMenu();
    // The MIDI-learn menu of a bound control's parameter, aimed at the control.
    void showMidiLearnMenu (const juce::String& paramID, juce::Component* target);

    void selectOscTab (int index);
    void selectLfoTab (int index);
    void updateOscSectionVisibility();
    void updateLfoSectionVisibility();
    // The arpeggiator shows its synced or its free rate knob, as ARP_SYNC says.
    void updateArpRateVisibility();

    // True while no overlay page covers the faceplate's sections.
    bool isPanelVisible() const noexcept;
    // The section panels are painted while none of the Seq, FX, Scope and
    // Zen pages is open (the Perform page covers them itself).
    bool faceplatePanelsShown() const noexcept;

    // A rotary knob's live modulation, written into its "modOffset"
    // property when it moved by more than the repaint threshold.
    void setModOffset (const juce::String& paramId, float offset);

    // Makes the derived wordmark images when they are missing.
    void makeWordmarkImages();

    // The engine's report of a finished sample analysis.
    void handleSampleAnalysis (const TyvDSP::SampleAnalysisResult& result);

    // The preset browser (null until the pages are built), and what the
    // editor shows after presets came in: the bar, then the browser's list.
    TyvUI::PresetBrowserComponent* getPresetBrowser() const noexcept;
    void refreshPresetViews();

    // A zoom step of the global menu: the zoom factor and its window size,
    // as far as the screen the window is on has room for it.
    void zoomTo (float scale, juce::Point<int> size);

    // The stored window size clamped to the limits, each side on its own.
    static juce::Point<int> clampedSize (int width, int height) noexcept;

    //==========================================================================
    MainContentComponent content;
    TyvAudioProcessor& processor;
    TyvUI::TridentLookAndFeel lookAndFeel;
    TyvUI::ElegantPresetBar presetBar;
    MutateButton mutateButton;
    std::unique_ptr<OverlayPage> presetBrowser;
    float uiScale = 1.0f;
    bool dropHighlight = false;
    juce::String statusMessage;
    int statusTicks = 0;

    ElegantComboBox voiceOversamplingBox, fxOversamplingBox, circuitAgeBox, temperamentBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> voiceOversamplingAttachment, fxOversamplingAttachment,
        circuitAgeAttachment, temperamentAttachment;

    TyvUI::ZenPageButton zenPageButton;
    std::unique_ptr<OverlayPage> zenPage;
    bool zenPageOpen = false;
    TyvUI::SeqPageButton seqPageButton;
    std::unique_ptr<OverlayPage> seqPage;
    bool seqPageOpen = false;
    TyvUI::FxPageButton fxPageButton;
    std::unique_ptr<OverlayPage> fxPage;
    bool fxPageOpen = false;
    TyvUI::ScopePageButton scopePageButton;
    std::unique_ptr<OverlayPage> scopePage;
    bool scopePageOpen = false;
    TyvUI::PerformPageButton performPageButton;
    std::unique_ptr<OverlayPage> performPage;
    bool performPageOpen = false;
    TyvUI::MenuPageButton menuPageButton;

    // The bound controls, in creation order. Declared before the MPE drawer,
    // which re-hosts six of them and must go first.
    std::vector<std::unique_ptr<juce::Component>> panelControls;
    // The bound control of a parameter, wherever it is parented; null when
    // the panel has none.
    juce::Component* panelControl (const juce::String& paramId) const;

    std::unique_ptr<juce::Component> mpeDrawer, joystick, keyboard;

    TyvUI::OscTabButton oscTabs[3] { TyvUI::OscTabButton ("OSC 1"), TyvUI::OscTabButton ("OSC 2"), TyvUI::OscTabButton ("OSC 3") };
    int selectedOscTab = 0;
    TyvUI::WaveformDisplayComponent waveformScreens[3];

    // Panel controls: the bound knobs, switches, toggles, latching buttons
    // and section boxes join here, then the tabs and route selectors below.
    TyvUI::LfoRouteToggle lfoRouteToggles[3];
    TyvUI::OscTabButton lfoTabs[2] { TyvUI::OscTabButton ("LFO 1"), TyvUI::OscTabButton ("LFO 2") };
    int selectedLfoTab = 0;

    juce::TooltipWindow tooltipWindow { this, 500 };

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboBoxAttachments;

    TyvUI::FaceplateArt::WordmarkImages wordmarkImages;

private:
    // The areas of the faceplate that createControls builds, in order.
    void createOscillatorSection();
    void createSectionControls();
    void createTopBarButtons();
    void createPages();
    void createPresetBrowser();
    void createPlayingViews();
    // A page joins the canvas hidden, under the component ID by which the
    // layout places it; the order of these calls is the pages' stacking order.
    void addPage (std::unique_ptr<OverlayPage>& slot, std::unique_ptr<OverlayPage> page, const char* componentId);

    // A dropped audio file, folder, or preset or bank file.
    void dropAudioFile (const juce::File& file);
    void dropPresetFile (const juce::File& file);

    // Set-up and binding of the bound controls, row by row.
    void createBoundControls (const PanelControlTable::Section& rows);
    void createGlobalBox (const PanelControlTable::Row& row);
    void createMpeDrawer();
    void attachSlider (const juce::String& paramId, juce::Slider& slider);
    void attachButton (const juce::String& paramId, juce::Button& button);
    void attachComboBox (const juce::String& paramId, juce::ComboBox& box);

    // Opening a page closes the others and the browser; a page is known by
    // its open flag.
    void setPageVisible (std::unique_ptr<OverlayPage>& page, bool& open, juce::Button& button, bool show);
    void closePage (std::unique_ptr<OverlayPage>& page, bool& open, juce::Button& button);
    void hideBrowser();

    // A tab's LED follows the toggle state of its power button, when it exists.
    void followLamp (TyvUI::OscTabButton& tab, const char* powerId);

    // The timer's mirrors, in tick order.
    void mirrorHoldButton();
    void mirrorWaveformScreens();
    void mirrorTabLamps();
    void mirrorLfoRoutes();
    void mirrorModulationArcs();
    void mirrorLfoRatePairs();
    void mirrorArpRatePair();
    void tickValueBubble();
    void tickStatusBanner();

    // The first slider at or above the event's component.
    static juce::Slider* sliderUnder (const juce::MouseEvent&);
    void showBubbleFor (juce::Slider& slider, int holdTicks);
    void afterProgramKey();

    // The size has been set once; from then on every resize is stored.
    bool sizeSettled = false;
    EditorConstrainer sizeRules;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TyvAudioProcessorEditor)
};
