#pragma once

#include "presets/PresetAttributes.h"

// The one table between a preset's fields and the processor's parameters:
// applying a preset walks it forwards, capturing one walks it backwards.
// Preset fields keep the engine's units; the conversions here turn them into
// the parameters' own scales and back.
namespace PresetParameters
{
enum class Conversion
{
    flag,             // a switch parameter
    invertedFlag,     // a switch the field stores the other way round ("off" flags)
    whole,            // an integer field: a choice index or a whole number
    wholeUpTo2,       // an integer field held to 0..2 on the way out
    plain,            // the same number on both sides
    tenfold,          // 0..1 in the field, 0..10 on the knob
    fivefold,         // a fifth of the knob in the field
    synthAttack,      // seconds <-> 0..10 knob
    synthDecay,       // seconds <-> 0..10 knob (decay and release)
    brassAttack,      // seconds <-> 0..10 knob
    brassDecay,       // seconds <-> 0..10 knob (decay and release)
    silenceNote,      // held-key count 2/4/6/8 <-> choice 0..3
    voiceOversampling,// internal index 0 = 1x, 1 = 2x, 2 = 4x <-> choice list order
    notBelowZero,     // the velocity amount, whose field may hold a negative default
    delayTime         // milliseconds (2 or less: seconds) <-> seconds
};

struct Mapping
{
    const char* id;
    PresetAttributes::Locate field;
    Conversion conversion;
    // Capturing: the field whose captured value stands in when the parameter
    // cannot be read (the VCO2 and VCO3 groups fall back to the main section).
    PresetAttributes::Locate fallback = nullptr;
};

// Every mapped parameter, in the order applying writes them: synth section,
// LFOs, oscillator LFO routes, delay vibrato, joystick and master, brass,
// strings, flanger, arpeggiator, delay, reverb and transpose, aftertouch and
// MPE. The FX rack and the step sequencer follow rules of their own.
const Mapping* begin() noexcept;
const Mapping* end() noexcept;

inline bool isFlag (Conversion c) noexcept { return c == Conversion::flag || c == Conversion::invertedFlag; }

// A field's value (a flag as 0 or 1) on the parameter's scale. Not finite in,
// not finite out; the parameter's own range does the limiting.
float toParameter (Conversion conversion, double fieldValue) noexcept;

// A parameter's value back in the field's units (a flag as 0 or 1, a whole
// number as the nearest integer).
double fromParameter (Conversion conversion, float parameterValue) noexcept;
} // namespace PresetParameters
