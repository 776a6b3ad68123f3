#pragma once

#include "ui/editor/PanelControlIds.h"

#include <cstddef>

// Every bound control of the faceplate, one row each, in the order the
// editor creates and binds them (which is also the order of the attachment
// lists). Where a control sits is the layout table's business; which ones a
// tab or page shows is PanelControlIds'.
namespace PanelControlTable
{
enum class Kind
{
    knob,            // rotary slider
    segmentedSwitch, // a slider whose choices show as captioned segments
    toggle,
    outputToggle,    // a section's output rocker
    latchingButton,  // a captioned button that stays down while on
    sectionBox,      // choice box carrying "paramID"
    globalBox        // choice box of the top bar, without "paramID"
};

enum Flags : unsigned
{
    none = 0,
    hidden = 1,          // bound, then hidden: a tab or screen stands in for it
    diodeStyle = 2,      // drawn as a row of LEDs
    waveformLabels = 4,  // its captions are the 48 waveform names
    notOnCanvas = 8      // re-hosted elsewhere (the MPE drawer takes it)
};

using Captions = PanelControlIds::IdList;

struct Row
{
    const char* paramId;
    Kind kind;
    Captions labels;     // switch segments or box items; empty otherwise
    const char* tooltip; // empty: no tooltip
    const char* caption; // latching buttons only
    unsigned flags;
};

// The controls of one area of the faceplate.
struct Section
{
    const Row* first;
    std::size_t count;

    const Row* begin() const noexcept { return first; }
    const Row* end() const noexcept { return first + count; }
};

// The synthesizer: oscillators, their filters and envelopes, voice settings.
extern const Section synth;
// Brass, strings, flanger, arpeggiator, master and performance, delay and
// reverb, aftertouch and MPE.
extern const Section sectionsToExpression;
// LFO 1, LFO 2, hold and the four global boxes.
extern const Section lfosHoldGlobal;

// The MPE drawer's switch and its five knobs, in the drawer's order.
extern const char* const mpeSwitch;
extern const char* const mpeKnobs[5];
} // namespace PanelControlTable
