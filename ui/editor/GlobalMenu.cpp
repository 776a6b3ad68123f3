#include "ui/editor/GlobalMenu.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/widgets/AsyncMenu.h"
#include "ui/editor/TyvAudioProcessorEditor.h"

#include <cmath>

namespace TyvUI::GlobalMenu
{
const Zoom zooms[5] = {
    { "75% (Compact)", 0.75f, 1170, 540 },
    { "100% (Standard 1080p)", 1.0f, 1560, 720 },
    { "125% (Comfort)", 1.25f, 1950, 900 },
    { "150% (2K / 1440p)", 1.5f, 2340, 1080 },
    { "200% (4K Ultra-HD)", 2.0f, 3120, 1440 },
};

namespace
{
constexpr const char* saturationId = "MASTER_CONSOLE";

// The editor's shortcuts answer Ctrl everywhere and Cmd as well on a Mac,
// where Cmd is the key people press.
juce::String shortcutModifier()
{
#if JUCE_MAC
    return "Cmd";
#else
    return "Ctrl";
#endif
}
} // namespace

juce::String undoCaption() { return "Undo (" + shortcutModifier() + "+Z)"; }
juce::String redoCaption() { return "Redo (" + shortcutModifier() + "+Shift+Z)"; }

State stateOf (TyvAudioProcessorEditor& editor)
{
    auto& processor = editor.processor;
    // A history that a restored state made stale must not be offered.
    processor.userEdits.clearIfStale();

    State state;
    state.uiScale = editor.uiScale;
    state.mpeDrawerShown = editor.mpeDrawer != nullptr && editor.mpeDrawer->isVisible();
    state.fxOpen = editor.fxPageOpen;
    state.seqOpen = editor.seqPageOpen;
    state.scopeOpen = editor.scopePageOpen;
    state.zenOpen = editor.zenPageOpen;
    if (auto* saturation = processor.parameters.getParameter (saturationId))
    {
        state.hasSaturation = true;
        state.saturationOn = saturation->getValue() > 0.5f;
    }
    state.canUndo = processor.undoManager.canUndo();
    state.canRedo = processor.undoManager.canRedo();
    return state;
}

juce::PopupMenu build (const State& state, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu zoom;
    zoom.setLookAndFeel (lookAndFeel);
    for (int i = 0; i < (int) std::size (zooms); ++i)
        zoom.addItem (firstZoomId + i, zooms[i].caption, true, std::abs (state.uiScale - zooms[i].scale) < 0.05f);

    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addSectionHeader ("TYVESSA / CONTROL");
    menu.addSubMenu ("Interface Scale / Zoom", zoom);
    menu.addSeparator();
    menu.addItem (mpeDrawerId, "POLY-AFTERTOUCH / MPE...", true, state.mpeDrawerShown);
    menu.addSeparator();
    menu.addItem (fxViewId, "FX Rack View", true, state.fxOpen);
    menu.addItem (seqViewId, "Shaper Step Sequencer", true, state.seqOpen);
    menu.addItem (scopeViewId, "Oscilloscope / Spectrum", true, state.scopeOpen);
    menu.addItem (zenViewId, "Zen Performance Cover", true, state.zenOpen);
    menu.addSeparator();
    menu.addItem (state.saturationOn ? saturationOffId : saturationOnId, "Master Console Saturation (analog glue)", state.hasSaturation,
                  state.saturationOn);
    menu.addSeparator();
    menu.addItem (undoId, undoCaption(), state.canUndo, false);
    menu.addItem (redoId, redoCaption(), state.canRedo, false);
    return menu;
}

namespace
{
void toggleMpeDrawer (TyvAudioProcessorEditor& editor)
{
    auto* drawer = editor.mpeDrawer.get();
    if (drawer == nullptr)
        return;
    drawer->setVisible (! drawer->isVisible());
    if (drawer->isVisible())
        drawer->toFront (true);
}

// One undo step, as a click on the faceplate's own switch would be.
void setSaturation (TyvAudioProcessor& processor, bool on)
{
    auto* saturation = processor.parameters.getParameter (saturationId);
    if (saturation == nullptr)
        return;
    saturation->beginChangeGesture();
    saturation->setValueNotifyingHost (on ? 1.0f : 0.0f);
    saturation->endChangeGesture();
}
} // namespace

void handle (TyvAudioProcessorEditor& editor, int itemId)
{
    if (itemId >= firstZoomId && itemId < firstZoomId + (int) std::size (zooms))
    {
        const auto& zoom = zooms[itemId - firstZoomId];
        editor.zoomTo (zoom.scale, { zoom.width, zoom.height });
        return;
    }

    switch (itemId)
    {
        case mpeDrawerId: toggleMpeDrawer (editor); break;
        case fxViewId: editor.setFxPageVisible (! editor.fxPageOpen); break;
        case seqViewId: editor.setSeqPageVisible (! editor.seqPageOpen); break;
        case scopeViewId: editor.setScopePageVisible (! editor.scopePageOpen); break;
        case zenViewId: editor.setZenPageVisible (! editor.zenPageOpen); break;
        case saturationOnId: setSaturation (editor.processor, true); break;
        case saturationOffId: setSaturation (editor.processor, false); break;
        case undoId: editor.processor.undoManager.undo(); break;
        case redoId: editor.processor.undoManager.redo(); break;
        default: break;
    }
}
} // namespace TyvUI::GlobalMenu

void TyvAudioProcessorEditor::showGlobalMenu()
{
    auto menu = TyvUI::GlobalMenu::build (TyvUI::GlobalMenu::stateOf (*this), &lookAndFeel);
    TyvUI::showMenuAt (*this, menuPageButton, std::move (menu),
                       [] (TyvAudioProcessorEditor& editor, int result) { TyvUI::GlobalMenu::handle (editor, result); });
}
