#pragma once

#include <JuceHeader.h>

class TyvAudioProcessorEditor;

// The menu behind the top bar's MENU button: zoom, the MPE drawer, the page
// views, console saturation, undo and redo. It is built from a snapshot of
// the editor taken when the menu opens (ticks and enabled states are not
// updated while it shows), and the chosen item is handled apart, so that
// both can be tested without showing a menu.
namespace TyvUI::GlobalMenu
{
// The five zoom steps: their captions, scales and window sizes.
struct Zoom
{
    const char* caption;
    float scale;
    int width, height;
};

extern const Zoom zooms[5];

// Item IDs. Saturation has two: the one the menu offers says which value
// choosing it sets, the opposite of what was ticked when the menu was built.
enum ItemId
{
    firstZoomId = 1, // + index into zooms
    mpeDrawerId = 10,
    fxViewId = 20,
    seqViewId,
    scopeViewId,
    zenViewId,
    saturationOnId = 30,
    saturationOffId,
    undoId = 40,
    redoId
};

// What the menu shows, taken from the editor when it opens.
struct State
{
    float uiScale = 1.0f;
    bool mpeDrawerShown = false;
    bool fxOpen = false, seqOpen = false, scopeOpen = false, zenOpen = false;
    bool hasSaturation = false, saturationOn = false;
    bool canUndo = false, canRedo = false;
};

State stateOf (TyvAudioProcessorEditor& editor);

// The undo and redo captions with the modifier this platform's shortcuts use.
juce::String undoCaption();
juce::String redoCaption();

// The menu and its zoom submenu, drawn with the given look-and-feel (when not null).
juce::PopupMenu build (const State& state, juce::LookAndFeel* lookAndFeel = nullptr);

// Carries out the chosen item; 0 (dismissed) and unknown IDs do nothing.
void handle (TyvAudioProcessorEditor& editor, int itemId);
} // namespace TyvUI::GlobalMenu
