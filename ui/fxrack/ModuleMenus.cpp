/*
 * Builds the two module menus from one pair of tables and turns a chosen item ID back into a
 * request. Both builders go through addGroups, so they offer the same modules under the same IDs
 * and differ only in wording and in the options menu's extra items. The decoders undo that
 * numbering without touching a menu or a slot; acting on the returned Action is left to the
 * caller.
 */
#include "ui/fxrack/ModuleMenus.h"

#include "ui/fxrack/ModuleDescriptors.h"

namespace TyvUI::ModuleMenus
{
// An item's group number is an index into this table, so reordering the rows here moves whole sets
// of modules under another heading.
const Group groups[5] = {
    { "Dynamics & Saturation", "DYNAMICS & SATURATION" },
    { "Filters & EQ", "FILTERS & EQUALIZERS" },
    { "Modulation & 3D Space", "MODULATION & 3D SPACE" },
    { "Delays, Reverbs & Grains", "DELAYS, REVERBS & GRAINS" },
    { "Granular Lab", "GRANULAR LAB" },
};

// In menu order within each group.
const Item items[44] = {
    { 0, 0, "Chow Tape", "Chow Tape (Analog Hysteresis)" },
    { 0, 1, "Optical Comp", "Optical Comp (VCA Dynamics)" },
    { 0, 43, "Bogaudio Pressor", "Bogaudio Pressor (VCA / RMS Dynamics)" },
    { 0, 44, "Airwindows ButterComp", "Airwindows ButterComp (Cascade Bi-Quad Glue)" },
    { 0, 19, "Vult Flame", "Vult Flame (Dual 12AX7 Tube Drive)" },
    { 0, 20, "Chow Centaur", "Chow Centaur (Germanium Overdrive)" },
    { 0, 21, "Vult Debriatus", "Vult Debriatus (Wavefolder / Saturator)" },
    { 0, 29, "Instruo Athru", "Instruo Athru (West Coast Wavefolder)" },
    { 0, 33, "Vult Spank", "Vult Spank (Transient Shaper & Punch)" },
    { 0, 15, "12-Bit Decimator", "12-Bit Decimator (Vintage Lo-Fi)" },
    { 1, 2, "VCF 904A Filter", "VCF Ladder 904A (Moog Lowpass)" },
    { 1, 17, "MI Ripples", "MI Ripples (Liquid 4-Pole OTA)" },
    { 1, 18, "Befaco BF-22", "Befaco BF-22 (Dual MS-20 Dirty Filter)" },
    { 1, 34, "Vocoder Bank", "Vocoder Bank (16-Band Spectral Resonator)" },
    { 1, 9, "Console EQ", "Studio Console EQ (3-Band Parametric)" },
    { 2, 35, "Chord Engine", "Chord Engine (Harmonizer & Resonator)" },
    { 2, 5, "Dimension D", "Dimension D (Roland Chorus)" },
    { 2, 4, "Stereo Flanger", "Stereo BBD Flanger (Through-Zero)" },
    { 2, 3, "Analog Phaser", "Analog Phaser (8-Stage)" },
    { 2, 31, "Rotary Speaker", "Rotary Speaker (Leslie Cabinet)" },
    { 2, 26, "Instruo ochd", "Instruo ochd (8-LFO Ensemble)" },
    { 2, 12, "MI Warps", "MI Warps (Meta-Modulator)" },
    { 2, 14, "Bode Frequency Shifter", "Bode Shifter (Frequency Shifter)" },
    { 2, 27, "MI Marbles", "MI Marbles (Randomizer & Humanizer)" },
    { 2, 24, "MindMeld Spat 3D", "MindMeld Spat (3D Binaural Radar)" },
    { 2, 25, "Bogaudio M/S Matrix", "Bogaudio M/S Matrix (Stereo Expander)" },
    { 2, 28, "AH Galaxy (Cosmic Harmonics)", "Amalgamated Harmonics Galaxy (Cosmic Harmonics)" },
    { 3, 6, "Space Echo RE-201", "Space Echo RE-201 (Tape Delay)" },
    { 3, 32, "Chow Cassette", "Chow Cassette (Lo-Fi Tape Wear & Wow)" },
    { 3, 22, "Instruo Lubadh", "Instruo Lubadh (Dual Tape Looper)" },
    { 3, 13, "Befaco Crush Delay", "Crush Delay (Circuit-Bent LoFi)" },
    { 3, 7, "MI Clouds Granular", "MI Clouds (Granular Texture)" },
    { 3, 23, "MI Beads Granular", "MI Beads (Next-Gen Granular Texture)" },
    { 3, 8, "Plateau Reverb", "Plateau Reverb (Valley Audio)" },
    { 3, 11, "Befaco Spring Reverb", "Befaco Spring (Physical Tank)" },
    { 3, 10, "MI Rings Resonator", "MI Rings (Modal Resonator)" },
    { 3, 42, "MI Elements Modal Synthesizer", "MI Elements (Modal Synthesizer & Resonator)" },
    { 3, 30, "Vult Rescomb", "Vult Rescomb (Dual Resonant Comb)" },
    { 4, 36, "Crystal Grains", "Crystal Grains (Pitch Shimmer)" },
    { 4, 37, "Reverse Warp", "Reverse Warp (Reverse & Time-Stretch)" },
    { 4, 38, "Grain Stutter", "Grain Stutter (Rhythm Glitch Chopper)" },
    { 4, 39, "Spectral Freeze", "Spectral Freeze (Drone Cloud)" },
    { 4, 40, "Tape Scrub", "Tape Scrub (Splice Reel Scrub)" },
    { 4, 41, "Formant Grains", "Formant Grains (Vocal Resonator Cloud)" },
};

namespace
{
// One submenu per group, with the options menu's or the selector's texts.
void addGroups (juce::PopupMenu& menu, bool selector, juce::LookAndFeel* lookAndFeel)
{
    // Items are matched to their group by number, so the item table need not be sorted by group;
    // only the order inside a group shows.
    for (int g = 0; g < (int) std::size (groups); ++g)
    {
        juce::PopupMenu sub;
        // The look is set on this one menu object, so every submenu built here is given it too.
        sub.setLookAndFeel (lookAndFeel);
        // The + 1 keeps module type 0 away from ID 0, which JUCE returns for a dismissed menu.
        // Type 0 gets ID 1 and type 44 gets ID 45.
        for (const auto& item : items)
            if (item.group == g)
                sub.addItem (item.type + 1, juce::String::fromUTF8 (selector ? item.selectorText : item.optionsText));
        // The submenu is handed over by value, so it has to be filled before this call; items
        // added to sub afterwards would not appear.
        menu.addSubMenu (selector ? groups[g].selectorName : groups[g].optionsName, sub);
    }
}

// Undoes the + 1 of addGroups: IDs 1 to 45 give types 0 to 44, and anything else, such as the 0 of
// a dismissed menu, gives no module. ID 17 would pass as the empty type 16, though no item carries
// it.
std::optional<int> moduleOf (int itemId) noexcept
{
    if (itemId >= 1 && itemId <= numModuleTypes)
        return itemId - 1;
    return std::nullopt;
}
} // namespace

juce::String selectorHeader()
{
    // Counted from the table, so the header follows when modules are added or removed.
    return "CHOOSE EURORACK MODULE (" + juce::String ((int) std::size (items)) + " MODULES)";
}

juce::PopupMenu buildOptionsMenu (bool parallel, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addSectionHeader ("MODULE OPTIONS");

    juce::PopupMenu replace;
    replace.setLookAndFeel (lookAndFeel);
    // Filled before it is attached, for the same reason as the submenus inside it.
    addGroups (replace, false, lookAndFeel);
    menu.addSubMenu ("Replace with...", replace);

    menu.addSeparator();
    // The text names the mode a click leads to, not the current one. The fixed IDs must stay above
    // numModuleTypes, or decoding would confuse them with a module.
    menu.addItem (routingItemId, parallel ? "Switch to Series Mode (Cascade)" : "Switch to Parallel Bus Mode (Split Send)");
    menu.addItem (removeItemId, "Remove / Clear Slot");
    return menu;
}

juce::PopupMenu buildSelectorMenu (juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addSectionHeader (selectorHeader());
    addGroups (menu, true, lookAndFeel);
    return menu;
}

Action decodeOptions (int itemId) noexcept
{
    Action action;
    // Clearing a slot is expressed as putting the empty type into it, so the caller needs no
    // separate removal case. A routing flip leaves moduleType unset and does not say which mode
    // results; that depends on the slot's present one.
    if (itemId == removeItemId)
        action.moduleType = emptyModuleType;
    else if (itemId == routingItemId)
        action.flipRouting = true;
    else
        action.moduleType = moduleOf (itemId);
    return action;
}

Action decodeSelector (int itemId) noexcept
{
    Action action;
    // The selector has no remove or routing item, so their IDs decode to nothing here.
    action.moduleType = moduleOf (itemId);
    return action;
}
} // namespace TyvUI::ModuleMenus
