#pragma once

#include <cstddef>

// The faceplate's controls by the parameters they are bound to, grouped as
// the tabs and pages show and hide them.
namespace PanelControlIds
{
// A fixed list of IDs that range-for can walk.
struct IdList
{
    const char* const* first;
    std::size_t count;

    const char* const* begin() const noexcept { return first; }
    const char* const* end() const noexcept { return first + count; }
};

// The controls of one oscillator that only its tab shows (its waveform
// screen and route selector are members of the editor).
extern const IdList oscillator[3];
// Shown with the synthesizer panel whatever the tab.
extern const IdList synthShared;
// A tab's LED follows its oscillator's hidden power toggle.
extern const char* const oscillatorPower[3];
// The hidden waveform switch a screen stands for.
extern const char* const oscillatorWave[3];
extern const char* const oscillatorLfoRoute[3];

// The controls of one LFO that only its tab shows, its rate pair apart.
extern const IdList lfo[2];
extern const char* const lfoOn[2];
extern const char* const lfoSync[2];
extern const char* const lfoSpeed[2];
extern const char* const lfoSyncRate[2];

// Shown exactly while no page covers the faceplate, in the order the
// faceplate is laid out.
extern const IdList keyAssignFlangerArp;
extern const IdList synthVoice;
extern const IdList brassStrings;
extern const IdList master;
// Never shown.
extern const IdList alwaysHidden;

// The knobs whose modulation arcs follow LFO 1 and LFO 2.
extern const IdList lfo1Arcs;
extern const IdList lfo2Arcs;
} // namespace PanelControlIds
