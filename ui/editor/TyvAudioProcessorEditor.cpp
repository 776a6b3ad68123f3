/*
 * Sets up and takes down the plugin's editor window, and handles its size, keys and mouse
 * gestures. The controls sit on a canvas of fixed design size, which resized() stretches over the
 * window, so the layout never deals with real window sizes. The window size comes from the
 * processor, is clamped, and is written back on later resizes once sizeSettled is set. Keys step
 * through programs or undo history in the processor, and the preset bar and browser are refreshed
 * afterwards. The constructor registers callbacks and a look-and-feel that the destructor has to
 * withdraw.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/DefaultLookAndFeel.h"

namespace
{
// Refers to a button without owning it; the table lives only during the constructor, while the
// buttons belong to the editor.
struct PageButtonSetup
{
    juce::Button& button;
    const char* tooltip;
};
} // namespace

TyvAudioProcessorEditor::TyvAudioProcessorEditor (TyvAudioProcessor& p)
    : juce::AudioProcessorEditor (p), content (*this), processor (p), presetBar (p)
{
    presetBar.updateDisplay();
    presetBar.setComponentID ("presetBar");
    mutateButton.setComponentID ("MutateButton");
    mutateButton.setTooltip ("Dice: Intelligently randomizes & morphs synth & effects for instant musical inspiration");

    // The global boxes carry no "paramID"; the layout finds them by these.
    voiceOversamplingBox.setComponentID ("SYNTH_VOICE_OVERSAMPLING");
    fxOversamplingBox.setComponentID ("OVERSAMPLING");
    circuitAgeBox.setComponentID ("CIRCUIT_AGE");
    temperamentBox.setComponentID ("TEMPERAMENT");

    const PageButtonSetup pageButtons[] = {
        { zenPageButton, "Zen / Performance View: Minimalist animated orbs view with audio-reactive fluid shaders" },
        { seqPageButton, "Toggle Shaper Step Tool Sequencer (32-Step Rhythmic Modulation)" },
        { fxPageButton, "Toggle between Synthesizer Panel and FX Modular Rack" },
        { scopePageButton, "Toggle Real-Time High-Resolution Oscilloscope & Vector Scope" },
        { performPageButton, "Toggle the 4-Pad Performance XY Matrix for real-time parameter control" },
        { menuPageButton, "Open Global Menu (MPE, Views, Presets, Settings)" },
    };
    for (const auto& setup : pageButtons)
    {
        // The button's name doubles as its component ID, so renaming a button also changes the ID
        // it is found by.
        setup.button.setComponentID (setup.button.getName());
        setup.button.setTooltip (setup.tooltip);
    }

    TyvUI::DefaultLookAndFeel::claim (lookAndFeel);
    setLookAndFeel (&lookAndFeel);
    presetBar.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    createPlayingViews();
    createControls();

    content.addAndMakeVisible (presetBar);
    presetBar.onBrowseClicked = [this] { togglePresetBrowser(); };
    // A browser that is not showing is left alone here, which saves filtering a list nobody sees.
    presetBar.onFavoriteToggled = [this] {
        if (presetBrowser != nullptr && presetBrowser->isShowing())
            presetBrowser->rebuildFilteredList();
    };
    // A new preset can change more than the list, so the sequencer and performance pages follow
    // too. Each is tested for null first.
    presetBar.onPresetChanged = [this] {
        if (presetBrowser != nullptr && presetBrowser->isShowing())
            presetBrowser->rebuildFilteredList();
        if (seqPage != nullptr)
            seqPage->refreshFromProcessor();
        if (performPage != nullptr)
            performPage->autoMapCurrentPreset (false);
    };

    content.addAndMakeVisible (mutateButton);
    mutateButton.onClick = [this] { processor.mutateParameters (0.18f); };

    // Read before the limits are set: setting them resizes the window once.
    const auto stored = clampedSize (processor.uiWidth.load(), processor.uiHeight.load());
    setWantsKeyboardFocus (true);
    sizeRules.setLimits ({ minWidth, minHeight }, { maxWidth, maxHeight }, aspectRatio, this);
    sizeRules.setOpeningSize (stored.x, stored.y);
    setConstrainer (&sizeRules);
    setResizable (true, true);

    // From here on resized() stores the window size in the processor. Setting the flag before
    // setSize() lets the opening size be stored, while sizes that the limits above may cause are
    // not.
    sizeSettled = true;
    setSize (stored.x, stored.y);
    uiScale = (float) getWidth() / (float) MainContentComponent::designWidth;

    setSeqPageVisible (false);
    setFxPageVisible (false);
    setScopePageVisible (false);
    setZenPageVisible (false);

    content.refreshControlIndex();
    content.resized();
    content.repaint();
    makeWordmarkImages();
    // The second argument includes all nested children, so the mouse handlers below also hear
    // about drags and wheel moves on the sliders inside the canvas.
    content.addMouseListener (this, true);

    // The callback holds a bare pointer to this editor, and the processor can outlive it, so the
    // destructor clears the callback first.
    processor.onSampleAnalyzed = [this] (const TyvDSP::SampleAnalysisResult& result) { handleSampleAnalysis (result); };
    startTimerHz (30);
}

TyvAudioProcessorEditor::~TyvAudioProcessorEditor()
{
    processor.onSampleAnalyzed = nullptr;
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();

    // The page's setup is handed to the processor while the page still exists: it is stored as
    // text and also applied.
    if (performPage != nullptr)
    {
        const auto config = performPage->getConfigString();
        processor.performXYConfig.set (config);
        processor.applyPerformXYConfig (config);
    }

    content.removeMouseListener (this);
    // A JUCE look-and-feel must not be destroyed while components still use it, so it is detached
    // here, before the members go.
    TyvUI::DefaultLookAndFeel::release (lookAndFeel);
    presetBar.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void TyvAudioProcessorEditor::zoomTo (float scale, juce::Point<int> size)
{
    // A zoom step larger than the screen gives the largest window that fits,
    // and the menu then ticks no step it did not give.
    if (const auto room = EditorScreenFit::roomOnScreen (*this))
    {
        // Without a known screen area this step is skipped and the requested size is used
        // unchanged.
        const auto fitted = EditorScreenFit::fitRequest (size, *room, aspectRatio);
        if (fitted != size)
        {
            size = fitted;
            // The scale has to describe the size really given: a window fitted to half the design
            // width gets 0.5, whatever step was asked for.
            scale = (float) size.x / (float) MainContentComponent::designWidth;
        }
    }
    uiScale = scale;
    setSize (size.x, size.y);
}

// Limits each side on its own and does not restore the aspect ratio. A stored size of 0 by 0
// becomes the minimum size.
juce::Point<int> TyvAudioProcessorEditor::clampedSize (int width, int height) noexcept
{
    return { juce::jlimit (minWidth, maxWidth, width), juce::jlimit (minHeight, maxHeight, height) };
}

void TyvAudioProcessorEditor::resized()
{
    // The canvas keeps its design bounds and only its transform changes. The two factors are
    // separate, so it fills the window even when rounding puts the ratio slightly off.
    content.setBounds (0, 0, MainContentComponent::designWidth, MainContentComponent::designHeight);
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) MainContentComponent::designWidth,
                                                        (float) getHeight() / (float) MainContentComponent::designHeight));
    if (sizeSettled)
    {
        processor.uiWidth.store (getWidth());
        processor.uiHeight.store (getHeight());
    }
}

void TyvAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The canvas is opaque and stretched over the whole window, but JUCE
    // leaves out only what untransformed children cover: without this, every
    // repaint of a page would first fill its area here.
    g.excludeClipRegion (content.getBoundsInParent());
    g.fillAll (juce::Colour (0xFF08090Du));
}

void TyvAudioProcessorEditor::makeWordmarkImages()
{
    // The images are made once; later calls keep them, so new art would need the old images made
    // invalid first.
    if (! wordmarkImages.isValid())
        wordmarkImages = TyvUI::FaceplateArt::wordmarkImagesFor (content.getArt().wordmark);
}

//==============================================================================
void TyvAudioProcessorEditor::visibilityChanged()
{
    // Popup menus may be windows of their own and would otherwise stay on screen after the editor
    // is hidden.
    if (! isVisible())
        juce::PopupMenu::dismissAllActiveMenus();
}

void TyvAudioProcessorEditor::parentHierarchyChanged()
{
    // A component placed directly on the desktop has no parent but does have a peer, so both must
    // be missing before the editor counts as detached.
    if (getParentComponent() == nullptr && getPeer() == nullptr)
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
bool TyvAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Taken from the key code and not the typed character, because with Ctrl held the character
    // may be a control code.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);

    if (mods.isCtrlDown() || mods.isCommandDown())
    {
        if (letter == 'Z' && ! mods.isShiftDown())
        {
            processor.undoManager.undo();
            return true;
        }
        // Z gets this far only with Shift held, since plain Ctrl+Z has returned above; so
        // Ctrl+Shift+Z and Ctrl+Y both redo.
        if (letter == 'Y' || letter == 'Z')
        {
            processor.undoManager.redo();
            return true;
        }
    }

    if (code == juce::KeyPress::escapeKey && presetBrowser != nullptr && presetBrowser->isVisible())
    {
        hideBrowser();
        return true;
    }

    const auto typed = key.getTextCharacter();
    // Accepts either the typed character or the key itself, so p and P both work, and a bracket is
    // found even where the keyboard layout needs a modifier for it.
    const auto is = [&] (juce::juce_wchar c) { return typed == c || letter == juce::CharacterFunctions::toUpperCase (c); };

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey || is ('[') || is ('p'))
    {
        // The program changes first, because the refresh that follows shows the processor's new
        // state.
        processor.previousProgram();
        afterProgramKey();
        return true;
    }
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey || is (']') || is ('n'))
    {
        processor.nextProgram();
        afterProgramKey();
        return true;
    }
    // Reporting the key as unused lets JUCE offer it elsewhere; this includes Escape when no
    // browser is open.
    return false;
}

void TyvAudioProcessorEditor::afterProgramKey()
{
    presetBar.updateDisplay();
    if (presetBrowser != nullptr && presetBrowser->isShowing())
        presetBrowser->rebuildFilteredList();
}

//==============================================================================
juce::Slider* TyvAudioProcessorEditor::sliderUnder (const juce::MouseEvent& e)
{
    // The event may come from a part inside a slider, such as its text box, so the search climbs
    // through the parents until it meets one.
    for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
            return slider;
    return nullptr;
}

// A hold of 0 ties the bubble to the drag, and mouseUp() removes it. A wheel move has no release,
// so it passes 15, which makes mouseUp() leave the bubble alone. Sliders that are not rotary get
// none.
void TyvAudioProcessorEditor::showBubbleFor (juce::Slider& slider, int holdTicks)
{
    if (! slider.isRotary())
        return;
    content.bubbleTarget = &slider;
    content.bubbleHoldTicks = holdTicks;
    content.repaint();
}

void TyvAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* slider = sliderUnder (e))
        showBubbleFor (*slider, 0);
}

void TyvAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    if (auto* slider = sliderUnder (e))
        showBubbleFor (*slider, 15);
}

void TyvAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    if (content.bubbleTarget != nullptr && content.bubbleHoldTicks == 0)
    {
        content.bubbleTarget = nullptr;
        content.repaint();
    }
}
