/*
 * Renders effect modules with known input and knobs, then tests one measurable property of the
 * output per table row. A row in cases joins a Scenario, built by at and sometimes altered by
 * changing, with a Check from one of the small builder functions. The parameterised test passes
 * the row's scenario to render, and evaluate reads the result according to the check's Kind,
 * returning success or a failure text. Check's number slots mean something different from kind to
 * kind, so a builder, the notes in Kind and the matching case in evaluate must agree.
 */
#include <gtest/gtest.h>

#include "FxModuleMeasure.h"
#include "support/TestNames.h"

#include <cmath>
#include <string>

// Delay, tape, reverb, resonator, granular and spectral modules, measured
// from what comes out: echo times in samples, playback direction, pitch,
// quantisation, band tops, tails. One table; a small runner renders each row
// through the real module and evaluates its property.

using namespace fxmeasure;

namespace
{
// A new kind needs a builder below and a case in evaluate; without the case the check ends in the
// failure "unknown check".
enum class Kind
{
    peakAt,          // the loudest output sample of `channel` is at frame a (+- b)
    onsetAt,         // the first output sample of `channel` above 1e-6 is at frame a (+- b)
    peakRatio,       // max|out| near frame b over max|out| near frame a (+- 3) lies in [c, d]
    louder,          // near frame a (+- 3), max|out| of `channel` is at least b times the other's
    bitExact,        // output == input, sample for sample
    exactZerosFrom,  // every output sample from a seconds on is exactly 0
    onGrid,          // every output sample is a whole multiple of a
    holdRuns,        // every run of equal output values between changes lasts a multiple of a frames
    firstStrongSign, // the first sample above 30 % of the peak has the sign of a
    toneRatio,       // amplitude at a Hz over amplitude at b Hz, between c and d seconds, is at least e
    toneLevel,       // amplitude at a Hz between c and d seconds lies in [e, f] times the input amplitude
    tailRatio,       // rms over [c, d] s divided by rms over [a, b] s lies in [e, f]
    heardTailRatio,  // the same above 20 Hz, as a listener hears it after the master high-pass
    neverRises,      // from c to d seconds no 0.25 s window is more than e dB louder than the quietest before it
    lagCorrelation,  // correlation of `channel` with itself a frames earlier, over [c, d] s, lies in [e, f]
    noDropout,       // every a-second window between c and d seconds has an rms of at least e
    peakFrequency,   // the strongest frequency of `channel` in [c, d] Hz, over the whole render, is a (+- b) Hz
    bandRatio,       // power in [a, b] Hz over power in [c, d] Hz, from 0.5 s on, is at least e
    bounded,         // every output sample is finite and below a in magnitude
};

// Builders fill this by position, so the field order is part of their contract. Slots a kind does
// not use stay 0. bitExact, exactZerosFrom, onGrid and bounded look at both outputs and pay no
// attention to channel.
struct Check
{
    Kind kind;
    int channel = 0;
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// With the default tolerance of 0 the frame must match exactly. Frames count at the scenario's own
// rate: 40 ms is 0.04 * 44100 = 1764 at the default rate and 0.04 * 192000 = 7680 at 192 kHz.
Check peakAt (int ch, double frame, double tol = 0) { return { Kind::peakAt, ch, frame, tol }; }
Check onsetAt (int ch, double frame, double tol = 0) { return { Kind::onsetAt, ch, frame, tol }; }
// The result is the level at f2 over the level at f1, so the earlier echo goes first. With echoes
// at 1764 and 3528, a feedback of 0.94 gives 0.94, inside 0.93 to 0.95.
Check peakRatio (double f1, double f2, double lo, double hi) { return { Kind::peakRatio, 0, f1, f2, lo, hi }; }
Check louder (int ch, double frame, double ratio) { return { Kind::louder, ch, frame, ratio }; }
Check bitExact() { return { Kind::bitExact }; }
Check exactZerosFrom (double seconds) { return { Kind::exactZerosFrom, 0, seconds }; }
Check onGrid (double step) { return { Kind::onGrid, 0, step }; }
Check holdRuns (double frames) { return { Kind::holdRuns, 0, frames }; }
Check firstStrongSign (double sign) { return { Kind::firstStrongSign, 0, sign }; }
Check toneRatio (int ch, double f, double ref, double from, double to, double atLeast)
{
    return { Kind::toneRatio, ch, f, ref, from, to, atLeast };
}
Check toneLevel (int ch, double f, double from, double to, double lo, double hi)
{
    return { Kind::toneLevel, ch, f, 0, from, to, lo, hi };
}
// The first pair of times is the early window and the second pair the late one; lo and hi bound
// late over early. A lower bound of 0 asks only that the tail has fallen far enough, a lower bound
// above 0 that it still rings.
Check tailRatio (double a0, double a1, double b0, double b1, double lo, double hi)
{
    return { Kind::tailRatio, 0, a0, a1, b0, b1, lo, hi };
}
Check heardTailRatio (double a0, double a1, double b0, double b1, double lo, double hi)
{
    return { Kind::heardTailRatio, 0, a0, a1, b0, b1, lo, hi };
}
Check neverRises (double from, double to, double toleranceDb)
{
    return { Kind::neverRises, 0, 0, 0, from, to, toleranceDb };
}
// The lag is in frames, not seconds, so a row at another rate must scale it: 450 ms is 19845
// frames at 44.1 kHz and 158760 at 352.8 kHz.
Check correlatesAtLag (int ch, double lag, double from, double to, double lo, double hi)
{
    return { Kind::lagCorrelation, ch, lag, 0, from, to, lo, hi };
}
Check noDropout (double window, double from, double to, double minRms)
{
    return { Kind::noDropout, 0, window, 0, from, to, minRms };
}

Check peakFrequency (int ch, double f, double tol, double searchLo, double searchHi)
{
    return { Kind::peakFrequency, ch, f, tol, searchLo, searchHi };
}
Check bandRatio (double lo, double hi, double refLo, double refHi, double atLeast)
{
    return { Kind::bandRatio, 0, lo, hi, refLo, refHi, atLeast };
}

Check bounded (double limit) { return { Kind::bounded, 0, limit }; }

struct Case
{
    const char* what;
    Scenario scenario;
    Check check;
};

// googletest finds this by argument-dependent lookup, so it has to share a namespace with Case;
// without it a failing row would be printed as raw bytes.
void PrintTo (const Case& row, std::ostream* os)
{
    *os << fxTypeName (row.scenario.type) << ": " << row.what;
}

Scenario at (int type, Knobs knobs, Signal input, double seconds, double rate = 44100.0)
{
    Scenario s;
    s.type = type;
    s.knobs = knobs;
    s.input = input;
    s.seconds = seconds;
    s.rate = rate;
    return s;
}

// Takes the scenario by value and hands back the altered copy, so it can wrap a call of at. The
// freeze row switches p1 from 0 to 10 at 1.0 s, when its input moves from 440 Hz to 1000 Hz; the
// frozen output must still hold 440 Hz.
Scenario changing (Scenario s, double when, Knobs later)
{
    s.laterAt = when;
    s.laterKnobs = later;
    return s;
}

// Used as p5, the mix, in the rows that measure the effect, so that dry input does not blur the
// reading; the last block of rows sets p5 to 0 instead.
constexpr float full = 10.0f;
// Must stay above the table: objects in one source file are initialised in order of definition,
// and the rows read this one while they are being built.
const Signal impulseHalf = impulseOf (0.5f);

// clang-format off
const Case cases[] = {
    // Tape delay (6)
    { "tape delay: p1 = 0 echoes after 40 ms", at (6, { 0, 0, 0, 0, full }, impulseHalf, 0.2), peakAt (0, 1764) },
    { "tape delay: p1 = 10 echoes after 1000 ms", at (6, { 10, 0, 0, 0, full }, impulseHalf, 1.2), peakAt (1, 44100) },
    { "tape delay: the time follows the rack rate", at (6, { 0, 0, 0, 0, full }, impulseHalf, 0.1, 192000.0), peakAt (0, 7680) },
    { "tape delay: full feedback keeps 0.94 of each echo", at (6, { 0, 10, 0, 0, full }, impulseOf (0.01f), 0.2), peakRatio (1764, 3528, 0.93, 0.95) },
    { "tape delay: ping-pong puts the first echo left", at (6, { 0, 8, 0, 10, full }, impulseOf (0.5f, 1.0f, 0.0f), 0.2), louder (0, 1764, 100) },
    { "tape delay: ping-pong puts the second echo right", at (6, { 0, 8, 0, 10, full }, impulseOf (0.5f, 1.0f, 0.0f), 0.2), louder (1, 3528, 100) },
    { "tape delay: p3 = 0 leaves the repeats unfiltered", at (6, { 0, 0, 0, 0, full }, sineOf (8000, 0.05f), 0.5), toneLevel (0, 8000, 0.1, 0.5, 0.97, 1.01) },
    { "tape delay: p3 = 10 darkens the repeats", at (6, { 0, 0, 10, 0, full }, sineOf (8000, 0.05f), 0.5), toneLevel (0, 8000, 0.1, 0.5, 0.2, 0.32) },

    // Crush delay (13)
    { "crush delay: p1 = 10 echoes after 970 ms", at (13, { 10, 0, 0, 0, full }, impulseHalf, 1.1), peakAt (0, 42777) },
    { "crush delay: p1 = 0 echoes after 20 ms", at (13, { 0, 0, 0, 0, full }, impulseHalf, 0.1), peakAt (0, 882) },
    { "crush delay: p3 = 10 quantises to 16 levels per unit", at (13, { 0, 0, 10, 0, full }, sineOf (440, 0.7f), 0.2), onGrid (1.0 / 16.0) },
    { "crush delay: p3 = 0 quantises to 65536 levels per unit", at (13, { 0, 0, 0, 0, full }, sineOf (440, 0.7f), 0.2), onGrid (1.0 / 65536.0) },
    { "crush delay: p4 = 10 holds every 21st sample", at (13, { 0, 0, 0, 10, full }, stereoNoiseOf (0.5f), 0.2), holdRuns (21) },

    // Tape looper (22)
    { "tape looper: a 0.5 s loop echoes after 22050 samples", at (22, { 2.1052632f, 0, 0, 0, full }, impulseHalf, 0.6), peakAt (0, 22050, 1) },
    { "tape looper: a fading loop ends in exact zeros", at (22, { 0, 5, 0, 0, full }, impulseHalf, 4.0), exactZerosFrom (3.0) },

    // Tape scrub (40)
    { "tape scrub: p1 = 5 is a plain delay of one splice", at (40, { 5, 0, 0, 0, full }, impulseHalf, 0.1), peakAt (0, 2205) },
    { "tape scrub: p1 = 0 plays the tape backwards", at (40, { 0, 0, 0, 0, full }, markersOf (0.5f, 300), 0.2), firstStrongSign (-1) },
    { "tape scrub: p1 = 10 plays the tape forwards", at (40, { 10, 0, 0, 0, full }, markersOf (0.5f, 300), 0.2), firstStrongSign (1) },

    // Reverse warp (37)
    { "reverse warp: p1 = 10 plays only reversed slices", at (37, { 10, 0, 5, 0, full }, markersOf (0.5f, 300), 0.3), firstStrongSign (-1) },
    { "reverse warp: p1 = 0 plays only forward slices", at (37, { 0, 0, 5, 0, full }, markersOf (0.5f, 300), 0.3), firstStrongSign (1) },

    // Plateau reverb (8)
    { "plateau: p2 = 0 makes the first reflection after 926 samples", at (8, { 5, 0, 5, 0, full }, impulseHalf, 0.1), onsetAt (0, 926) },
    { "plateau: p2 = 10 makes the first reflection after 2160 samples", at (8, { 5, 10, 5, 0, full }, impulseHalf, 0.1), onsetAt (0, 2160) },
    { "plateau: p1 = 10 rings on for seconds", at (8, { 10, 5, 0, 0, full }, impulseHalf, 2.5), tailRatio (0.0, 0.5, 2.0, 2.5, 0.05, 1.0) },
    { "plateau: p1 = 0 dies within a second", at (8, { 0, 5, 5, 0, full }, impulseHalf, 1.5), tailRatio (0.0, 0.5, 1.0, 1.5, 0.0, 1.0e-4) },
    { "plateau: without shimmer the tail has died", at (8, { 5, 5, 5, 0, full }, impulseHalf, 2.5), tailRatio (0.0, 0.5, 2.0, 2.5, 0.0, 1.0e-3) },
    { "plateau: with full shimmer the heard tail dies as fast", at (8, { 5, 5, 5, 10, full }, impulseHalf, 2.5), heardTailRatio (0.0, 0.5, 2.0, 2.5, 0.0, 1.0e-3) },
    { "plateau: with full shimmer its held return lingers below the heard tail", at (8, { 5, 5, 5, 10, full }, impulseHalf, 2.5), tailRatio (0.0, 0.5, 2.0, 2.5, 2.0e-3, 0.1) },
    { "plateau: full decay with full shimmer stays bounded", at (8, { 10, 10, 0, 10, full }, stereoNoiseBurstOf (1.0f, 1.0), 20.0), bounded (8.0) },
    { "plateau: full decay with full shimmer ends", at (8, { 10, 10, 0, 10, full }, stereoNoiseBurstOf (1.0f, 1.0), 20.0), tailRatio (1.5, 2.0, 19.5, 20.0, 0.0, 0.5) },
    { "plateau: decay 10 and shimmer 5 keep their heard tail", at (8, { 10, 5, 5, 5, full }, stereoNoiseBurstOf (0.3f, 1.0), 4.0), heardTailRatio (1.5, 2.0, 3.5, 4.0, 0.3, 1.0) },
    { "plateau: decay 10 and shimmer 5 fade without a rise", at (8, { 10, 5, 5, 5, full }, stereoNoiseBurstOf (0.3f, 1.0), 8.0), neverRises (1.5, 8.0, 1.5) },
    { "plateau: decay 8 and shimmer 5 fade without a rise", at (8, { 8, 5, 5, 5, full }, stereoNoiseBurstOf (0.3f, 1.0), 14.0), neverRises (1.5, 14.0, 1.5) },

    // Spring reverb (11)
    { "spring: p2 = 0 makes the shortest line 654 samples", at (11, { 0, 0, 5, 5, full }, impulseHalf, 0.1), onsetAt (0, 654) },
    { "spring: p2 = 0 makes the right side's first line 921 samples", at (11, { 0, 0, 5, 5, full }, impulseHalf, 0.1), onsetAt (1, 921) },
    { "spring: p4 = 0 dies within a second", at (11, { 0, 5, 5, 0, full }, impulseHalf, 1.5), tailRatio (0.0, 0.3, 1.0, 1.5, 0.0, 1.0e-4) },
    { "spring: p4 = 10 rings on", at (11, { 0, 5, 5, 10, full }, impulseHalf, 1.5), tailRatio (0.0, 0.3, 1.0, 1.5, 1.0e-3, 1.0) },

    // Galaxy (28): at full cluster and expand the first voice sits alone at
    // 196 Hz (the next at 4.1 kHz); the output stage halves the voice sum.
    { "galaxy: a voice passes its peak at unity", at (28, { 10, 10, 10, 0, full }, sineOf (196, 0.02f), 0.5), toneLevel (0, 196, 0.2, 0.5, 0.45, 0.55) },
    { "galaxy: the voice keeps its peak and tuning at 8x", at (28, { 10, 10, 10, 0, full }, sineOf (196, 0.02f), 0.5, 352800.0), toneLevel (0, 196, 0.2, 0.5, 0.45, 0.55) },
    { "galaxy: the voice keeps its peak and tuning at 8x of 96 kHz", at (28, { 10, 10, 10, 0, full }, sineOf (196, 0.02f), 0.5, 768000.0), toneLevel (0, 196, 0.2, 0.5, 0.45, 0.55) },
    { "galaxy: an octave above its peak the voice resonates little", at (28, { 10, 10, 10, 0, full }, sineOf (392, 0.02f), 0.5), toneLevel (0, 392, 0.2, 0.5, 0.0, 0.06) },
    { "galaxy: an octave below its peak the voice resonates little", at (28, { 10, 10, 10, 0, full }, sineOf (98, 0.02f), 0.5), toneLevel (0, 98, 0.2, 0.5, 0.0, 0.06) },
    { "galaxy: a loud input is not driven into saturation", at (28, { 10, 10, 10, 0, full }, sineOf (196, 0.5f), 0.5), toneLevel (0, 196, 0.2, 0.5, 0.45, 0.55) },

    // Modal resonator (10)
    { "rings: p3 = 0 tunes mode 1 to the base (within 2 %), left", at (10, { 2, 10, 0, 2.5f, full }, impulseHalf, 0.5), peakFrequency (0, 200, 4, 150, 400) },
    { "rings: p3 = 0 tunes mode 2 to twice the base, right", at (10, { 2, 10, 0, 2.5f, full }, impulseHalf, 0.5), peakFrequency (1, 400, 8, 300, 600) },
    { "rings: p3 = 0 tunes mode 3 to three times the base, left", at (10, { 2, 10, 0, 2.5f, full }, impulseHalf, 0.5), peakFrequency (0, 600, 12, 450, 750) },
    { "rings: p3 = 0 tunes mode 4 to four times the base, right", at (10, { 2, 10, 0, 2.5f, full }, impulseHalf, 0.5), peakFrequency (1, 800, 16, 650, 1000) },
    { "rings: p2 = 10 rings longer", at (10, { 2, 10, 0, 2.5f, full }, impulseHalf, 0.1), tailRatio (0.0, 0.02, 0.02, 0.04, 0.01, 1.0) },
    { "rings: p2 = 0 damps at once", at (10, { 2, 0, 0, 2.5f, full }, impulseHalf, 0.1), tailRatio (0.0, 0.02, 0.02, 0.04, 0.0, 1.0e-6) },
    // A radius of 0.996 per 44.1 kHz sample: 60 dB in about 40 ms.
    { "rings: p2 = 10 falls 60 dB in 40 ms", at (10, { 2, 10, 0, 2.5f, full }, impulseHalf, 0.1), tailRatio (0.0, 0.02, 0.04, 0.06, 4.0e-4, 2.0e-3) },
    { "rings: p2 = 10 falls 60 dB in 40 ms at 8x too", at (10, { 2, 10, 0, 2.5f, full }, impulseHalf, 0.1, 352800.0), tailRatio (0.0, 0.02, 0.04, 0.06, 4.0e-4, 2.0e-3) },

    // Modal synthesizer (42)
    { "elements: p1 = 5 tunes the first mode to 221.6 Hz", at (42, { 5, 0, 0, 3, full }, impulseHalf, 1.0), peakFrequency (0, 221.57, 1, 150, 300) },
    { "elements: silence after an impulse decays to exact zeros", at (42, { 5, 0, 0, 0, full }, impulseHalf, 2.0), exactZerosFrom (1.5) },

    // Clouds (7)
    { "clouds: p3 = 10 plays an octave up", at (7, { 10, 0, 10, 0, full }, sineOf (500, 0.3f), 2.0), toneRatio (0, 1000, 500, 0.5, 2.0, 10) },
    { "clouds: p3 = 0 plays an octave down", at (7, { 10, 0, 0, 0, full }, sineOf (500, 0.3f), 2.0), toneRatio (0, 250, 500, 0.5, 2.0, 10) },
    { "clouds: p3 = 5 keeps the pitch", at (7, { 10, 0, 5, 0, full }, sineOf (500, 0.3f), 2.0), toneRatio (0, 500, 707, 0.5, 2.0, 10) },

    // Beads (23)
    { "beads: p4 = 10 plays an octave up", at (23, { 0, 10, 0, 10, full }, sineOf (500, 0.3f), 2.0), toneRatio (0, 1000, 500, 0.5, 2.0, 10) },
    { "beads: p4 = 5 keeps the pitch", at (23, { 5, 5, 5, 5, full }, sineOf (500, 0.3f), 2.0), toneRatio (0, 500, 707, 0.5, 2.0, 10) },
    { "beads: p4 = 0 plays an octave down", at (23, { 5, 5, 5, 0, full }, sineOf (500, 0.3f), 2.0), toneRatio (0, 250, 500, 0.5, 2.0, 10) },

    // Crystal grains (36)
    { "crystal: p1 = 0 is an octave down", at (36, { 0, 5, 0, 0, full }, sineOf (800, 0.3f), 2.0), toneRatio (0, 400, 800, 0.5, 2.0, 10) },
    { "crystal: p1 = 10 is two octaves up", at (36, { 10, 5, 0, 0, full }, sineOf (800, 0.3f), 2.0), toneRatio (0, 3200, 800, 0.5, 2.0, 10) },
    { "crystal: p1 = 5 is a fifth up", at (36, { 5, 5, 0, 0, full }, sineOf (800, 0.3f), 2.0), toneRatio (0, 1198.6, 800, 0.5, 2.0, 10) },

    // Grain stutter (38)
    { "stutter: p4 = 5 plays slices at speed 1", at (38, { 5, 0, 0, 5, full }, sineOf (500, 0.3f), 2.0), toneRatio (0, 500, 400, 0.5, 2.0, 10) },
    { "stutter: p2 = 10 repeats each 20 ms slice", at (38, { 0, 10, 0, 5, full }, stereoNoiseOf (0.3f), 2.0), correlatesAtLag (0, 882, 1.0, 2.0, 0.8, 1.0) },
    { "stutter: p2 = 0 captures a new slice each time", at (38, { 0, 0, 0, 5, full }, stereoNoiseOf (0.3f), 2.0), correlatesAtLag (0, 882, 1.0, 2.0, -0.2, 0.2) },
    { "stutter: a long slice burst never drops out", at (38, { 10, 10, 0, 5, full }, stereoNoiseOf (0.3f), 9.0), noDropout (0.05, 1.0, 9.0, 0.02) },
    // The first 46 ms slice plays 16 times (0.74 s), then a 450 ms slice does.
    { "stutter: RATE 10 and BURST 10 play a 450 ms slice 16 times", at (38, { 10, 10, 0, 5, full }, stereoNoiseOf (0.3f), 8.0), correlatesAtLag (0, 19845, 1.5, 7.9, 0.95, 1.0) },
    { "stutter: RATE 10 and BURST 10 play a 450 ms slice 16 times at 8x", at (38, { 10, 10, 0, 5, full }, stereoNoiseOf (0.3f), 8.0, 352800.0), correlatesAtLag (0, 158760, 1.5, 7.9, 0.95, 1.0) },

    // Formant grains (41)
    { "formant: p1 = 10 puts the first formant at 350 Hz", at (41, { 10, 3.3333333f, 10, 5, full }, stereoNoiseOf (0.05f), 2.0), bandRatio (320, 380, 520, 620, 3) },
    { "formant: p1 = 10 puts the second formant at 800 Hz", at (41, { 10, 3.3333333f, 10, 5, full }, stereoNoiseOf (0.05f), 2.0), bandRatio (760, 840, 520, 620, 3) },
    { "formant: p1 = 0 puts the first formant at 800 Hz", at (41, { 0, 3.3333333f, 10, 5, full }, stereoNoiseOf (0.05f), 2.0), bandRatio (760, 840, 520, 620, 3) },
    { "formant: p2 = 10 doubles the formants (first at 700 Hz)", at (41, { 10, 10, 10, 5, full }, stereoNoiseOf (0.05f), 2.0), bandRatio (660, 740, 320, 380, 3) },

    // Spectral freeze (39)
    { "freeze: a frozen cloud keeps the tone it froze", changing (at (39, { 0, 5, 0, 5, full }, sineThenOf (440, 1000, 1.0, 0.3f), 3.0), 1.0, { 10, 5, 0, 5, full }), toneRatio (0, 440, 1000, 1.5, 3.0, 10) },
    { "freeze: an open cloud follows the input", at (39, { 0, 5, 0, 5, full }, sineThenOf (440, 1000, 1.0, 0.3f), 3.0), toneRatio (0, 1000, 440, 2.0, 3.0, 10) },

    // Vocoder (34)
    { "vocoder: p1 = 10 lifts the top band to 18.4 kHz", at (34, { 10, 10, 5, 0, full }, sineOf (18379, 0.002f), 0.3), toneLevel (0, 18379, 0.1, 0.3, 10.0, 25.0) },
    { "vocoder: p1 = 5 leaves 18.4 kHz above the top band", at (34, { 5, 10, 5, 0, full }, sineOf (18379, 0.002f), 0.3), toneLevel (0, 18379, 0.1, 0.3, 0.0, 2.0) },
    { "vocoder: p1 = 5 puts a band on its listed 1180 Hz", at (34, { 5, 10, 0, 0, full }, impulseOf (0.01f), 0.2), peakFrequency (0, 1180, 6, 1050, 1330) },
    { "vocoder: p1 = 5 puts a band on its listed 4300 Hz at 8x", at (34, { 5, 10, 0, 0, full }, impulseOf (0.01f), 0.1, 352800.0), peakFrequency (0, 4300, 20, 4000, 4600) },

    // Chord engine (35)
    { "chord engine: chord 0 shifts in a major third", at (35, { 0, 0, 0, 0, full }, sineOf (220, 0.2f), 1.5), toneRatio (0, 277.18, 261.63, 0.5, 1.5, 5) },
    { "chord engine: chord 1 shifts in a minor third", at (35, { 1.25f, 0, 0, 0, full }, sineOf (220, 0.2f), 1.5), toneRatio (0, 261.63, 277.18, 0.5, 1.5, 5) },
    { "chord engine: the resonators ring at the chord's major third", at (35, { 0, 0, 0, 10, full }, impulseHalf, 1.0), peakFrequency (0, 164.81, 1, 150, 180) },

    // Warps (12)
    { "warps: ring modulation moves 1 kHz to 1040 Hz", at (12, { 0, 0, 0, 0, full }, sineOf (1000, 0.3f), 0.5), toneRatio (0, 1040, 1000, 0.1, 0.5, 10) },
    { "warps: p2 = 10, p4 = 10 gives the octave", at (12, { 0, 10, 0, 10, full }, sineOf (500, 0.3f), 0.5), toneRatio (0, 1000, 500, 0.1, 0.5, 10) },

    // Marbles (27)
    { "marbles: p3 = 0 leaves a fixed 120-sample delay", at (27, { 0, 0, 0, 0, full }, impulseHalf, 0.05), peakAt (0, 120) },
    { "marbles: the delay stays 120 samples at twice the rate", at (27, { 0, 0, 0, 0, full }, impulseHalf, 0.05, 88200.0), peakAt (0, 120) },
    { "marbles: the delay stays 120 samples at 8x", at (27, { 0, 0, 0, 0, full }, impulseHalf, 0.05, 352800.0), peakAt (0, 120) },

    // p5 = 0 leaves the signal untouched
    { "tape delay: mix 0 is bit-exact", at (6, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "crush delay: mix 0 is bit-exact", at (13, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "tape looper: mix 0 is bit-exact", at (22, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "tape scrub: mix 0 is bit-exact", at (40, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "reverse warp: mix 0 is bit-exact", at (37, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "plateau: mix 0 is bit-exact", at (8, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "spring: mix 0 is bit-exact", at (11, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "galaxy: mix 0 is bit-exact", at (28, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "rings: mix 0 is bit-exact", at (10, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "elements: mix 0 is bit-exact", at (42, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "clouds: mix 0 is bit-exact", at (7, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "beads: mix 0 is bit-exact while it records", at (23, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "crystal: mix 0 is bit-exact", at (36, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "stutter: mix 0 is bit-exact", at (38, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "formant: mix 0 is bit-exact", at (41, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "freeze: mix 0 is bit-exact", at (39, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "vocoder: mix 0 is bit-exact", at (34, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "chord engine: mix 0 is bit-exact", at (35, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "warps: mix 0 is bit-exact", at (12, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
    { "marbles: mix 0 is bit-exact", at (27, { 3, 7, 2, 5, 0 }, stereoNoiseOf (0.5f), 0.2), bitExact() },
};
// clang-format on

// What passes a one-pole 20 Hz high-pass, as after the master stage.
std::vector<float> highPassed (const std::vector<float>& x, double rate)
{
    // At 44.1 kHz this is exp(-0.00285), about 0.9972. A constant input adds nothing through x[i]
    // - previousIn, so what is left of it shrinks by that factor per sample, to about 37 % in 351
    // samples or 8 ms.
    const double a = std::exp (-2.0 * pi * 20.0 / rate);
    std::vector<float> y (x.size());
    double previousIn = 0.0, previousOut = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        previousOut = a * (previousOut + x[i] - previousIn);
        previousIn = x[i];
        y[i] = (float) previousOut;
    }
    return y;
}

// channel must be 0 or 1, as the other side is found with 1 - channel. r.frame turns seconds into
// a frame index, so limits given in seconds carry over to another rate, while those given in
// frames do not.
testing::AssertionResult evaluate (const Check& c, const Render& r)
{
    const auto& out = r.out[c.channel];
    const auto& other = r.out[1 - c.channel];
    const auto near = [&] (const std::vector<float>& x, double frame) {
        // Frames below 3 take 0 as the start, because the unsigned centre - 3 would wrap to a huge
        // index. For frame 1764 the search runs from 1761 with 1768 as the end.
        const auto centre = (size_t) std::max (0.0, frame);
        return peakAbs (x, centre >= 3 ? centre - 3 : 0, centre + 4);
    };
    const auto within = [] (double v, double lo, double hi) { return v >= lo && v <= hi; };

    switch (c.kind)
    {
        case Kind::peakAt:
        {
            const auto peak = (double) peakIndex (out);
            if (std::abs (peak - c.a) <= c.b)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "loudest sample at frame " << peak << ", expected " << c.a;
        }
        case Kind::onsetAt:
        {
            // If the output never passes the threshold, onset ends as out.size(). In a 0.1 s
            // render that is 4410, far from the 926 or 2160 a row expects, so silence fails.
            size_t onset = 0;
            while (onset < out.size() && std::abs (out[onset]) <= 1.0e-6f)
                ++onset;
            if (std::abs ((double) onset - c.a) <= c.b)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "first output at frame " << onset << ", expected " << c.a;
        }
        case Kind::peakRatio:
        {
            // The floor avoids a division by zero. A missing first echo then gives a huge ratio
            // and a missing second one gives 0, and both lie outside 0.93 to 0.95.
            const double ratio = near (out, c.b) / std::max (1.0e-30f, near (out, c.a));
            if (within (ratio, c.c, c.d))
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "peak ratio " << ratio;
        }
        case Kind::louder:
        {
            const double ratio = near (out, c.a) / std::max (1.0e-30f, near (other, c.a));
            // When the other side is exactly 0 the ratio is huge however faint this side is, so
            // the level must also exceed 1.0e-4. The ping-pong rows rely on this: the echo must be
            // there on one side and at least 100 times weaker on the other.
            if (ratio >= c.b && near (out, c.a) > 1.0e-4f)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "level ratio " << ratio << " (level " << near (out, c.a) << ")";
        }
        case Kind::bitExact:
            for (size_t i = 0; i < r.out[0].size(); ++i)
                if (r.out[0][i] != r.in[0][i] || r.out[1][i] != r.in[1][i])
                    return testing::AssertionFailure() << "differs at frame " << i;
            return testing::AssertionSuccess();
        case Kind::exactZerosFrom:
            // The start has to lie inside the render, or there is nothing to compare; the looper
            // row renders 4 s and tests the last one. Even a denormal counts as non-zero here.
            for (size_t i = r.frame (c.a); i < r.out[0].size(); ++i)
                if (r.out[0][i] != 0.0f || r.out[1][i] != 0.0f)
                    return testing::AssertionFailure() << "non-zero " << r.out[0][i] << " at frame " << i;
            return testing::AssertionSuccess();
        case Kind::onGrid:
            for (const auto* x : { &r.out[0], &r.out[1] })
                for (size_t i = 0; i < x->size(); ++i)
                {
                    // The steps in the table, 1/16 and 1/65536, are powers of two, so the division
                    // is exact and can be compared without a tolerance: 0.6875 / 0.0625 is exactly
                    // 11. A step such as 0.1 has no exact binary form and could fail on rounding.
                    const double steps = (double) (*x)[i] / c.a;
                    if (steps != std::round (steps))
                        return testing::AssertionFailure() << (*x)[i] << " at frame " << i << " is off the grid";
                }
            return testing::AssertionSuccess();
        case Kind::holdRuns:
        {
            size_t lastChange = 0, changes = 0;
            for (size_t i = 1; i < out.size(); ++i)
            {
                if (out[i] == out[i - 1])
                    continue;
                // The run before the first change is skipped, as the render may start in the
                // middle of a hold. Multiples are allowed because two holds in a row can carry the
                // same value: with a = 21 and changes at 5, 26 and 68, the runs of 21 and 42 pass,
                // and a next change at 78 fails with 10. The last run, cut off by the end, is not
                // tested.
                if (changes++ > 0 && (i - lastChange) % (size_t) c.a != 0)
                    return testing::AssertionFailure() << "a value held " << (i - lastChange) << " frames, ending at " << i;
                lastChange = i;
            }
            // Output that hardly moves has too few runs to prove anything. The crush row expects
            // about 8820 / 21 = 420 of them, so 10 is a low bar.
            if (changes < 10)
                return testing::AssertionFailure() << "only " << changes << " changes";
            return testing::AssertionSuccess();
        }
        case Kind::firstStrongSign:
        {
            // The threshold follows the peak of this render, so faint sound ahead of the first
            // marker is ignored whatever the gain. The scrub and warp rows use the same markers in
            // both directions: forwards a positive sample comes first, backwards a negative one.
            const float peak = std::abs (out[peakIndex (out)]);
            for (size_t i = 0; i < out.size(); ++i)
                if (std::abs (out[i]) > 0.3f * peak)
                {
                    if ((out[i] > 0.0f) == (c.a > 0.0) && peak > 1.0e-3f)
                        return testing::AssertionSuccess();
                    return testing::AssertionFailure() << "first strong sample " << out[i] << " at frame " << i << " of peak " << peak;
                }
            return testing::AssertionFailure() << "silent";
        }
        case Kind::toneRatio:
        {
            // Both tones are read from the same stretch of the same channel. For an octave up from
            // 500 Hz with e = 10, 1000 Hz must be at least ten times, or 20 dB, above the 500 Hz
            // left over.
            const double level = toneAmplitude (out, r.frame (c.c), r.frame (c.d), c.a, r.rate);
            const double reference = toneAmplitude (out, r.frame (c.c), r.frame (c.d), c.b, r.rate);
            // Multiplying instead of dividing lets a reference of 0 pass; the level floor then
            // rejects output that holds neither tone.
            if (level >= c.e * reference && level > 1.0e-4)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << c.a << " Hz at " << level << ", " << c.b << " Hz at " << reference;
        }
        case Kind::toneLevel:
        {
            // The input is measured over the same frames and at the same frequency as the output,
            // so the row's own input level drops out: 0.01 out for 0.02 in is a gain of 0.5, the
            // middle of the galaxy rows' 0.45 to 0.55. The input must contain the tone, as it is
            // the divisor.
            const auto& in = c.channel == 0 ? r.in[0] : r.in[1];
            const double gain = toneAmplitude (out, r.frame (c.c), r.frame (c.d), c.a, r.rate)
                                / toneAmplitude (in, r.frame (c.c), r.frame (c.d), c.a, r.rate);
            if (within (gain, c.e, c.f))
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "gain at " << c.a << " Hz is " << gain;
        }
        case Kind::tailRatio:
        case Kind::heardTailRatio:
        {
            // The two readings of one render can differ: at full shimmer the plateau rows want the
            // heard ratio at or below 1.0e-3 but the raw one between 2.0e-3 and 0.1, which places
            // most of the lingering part below about 20 Hz.
            const bool heard = c.kind == Kind::heardTailRatio;
            // Filters the whole render before the windows are cut, so the filter has long settled
            // by the time of a late window. heardOut is a named variable because x refers to it
            // for the rest of the case.
            const auto heardOut = heard ? highPassed (out, r.rate) : std::vector<float>();
            const auto& x = heard ? heardOut : out;
            const double early = rms (x, r.frame (c.a), r.frame (c.b));
            const double late = rms (x, r.frame (c.c), r.frame (c.d));
            // The 60 dB rings rows compare windows that start 40 ms apart. A radius of 0.996 over
            // 1764 samples leaves about 8.5e-4, which is -61 dB and inside 4.0e-4 to 2.0e-3.
            const double ratio = late / std::max (1.0e-30, early);
            // Without the floor on the early window, silence would give a ratio of 0 and pass the
            // rows that expect the tail to have died.
            if (within (ratio, c.e, c.f) && early > 1.0e-4)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << (heard ? "heard " : "") << "tail ratio " << ratio << " (early rms " << early << ")";
        }
        case Kind::neverRises:
        {
            // Raw and heard: a rise in either is a revived tail.
            for (const auto& x : { out, highPassed (out, r.rate) })
            {
                double quietest = 1.0e30;
                // The 1.0e-9 keeps the last window when the sum comes out a hair over the end.
                // From 1.5 to 8.0 s there are 26 windows, the last starting at 7.75 s.
                for (double t = c.c; t + 0.25 <= c.d + 1.0e-9; t += 0.25)
                {
                    const double level = rms (x, r.frame (t), r.frame (t + 0.25));
                    // Measures against the quietest window so far, not the previous one, so a slow
                    // climb is caught: with e = 1.5, levels of -60, -59 and -58 dB fail at the
                    // third, 2 dB above the lowest. Levels up to 1.0e-7 are not judged, which
                    // leaves out the residue of a tail that is over.
                    if (level > 1.0e-7 && toDb (level) > toDb (quietest) + c.e)
                        return testing::AssertionFailure() << "the tail rises to " << toDb (level) << " dB at " << t
                                                           << " s after falling to " << toDb (quietest) << " dB";
                    quietest = std::min (quietest, level);
                }
            }
            return testing::AssertionSuccess();
        }
        case Kind::lagCorrelation:
        {
            // The 450 ms stutter rows show how the window is chosen: the 16 plays of the first
            // slice end near 0.74 s, the long slice has been heard once by 1.19 s, and its 16
            // plays end near 7.94 s. From 1.5 to 7.9 s the output should therefore match itself
            // 450 ms earlier.
            const double corr = fxmeasure::lagCorrelation (out, (size_t) c.a, r.frame (c.c), r.frame (c.d));
            if (within (corr, c.e, c.f))
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "correlation " << corr;
        }
        case Kind::peakFrequency:
        {
            // An output without any tone leaves best at the lower edge of the search, because
            // later probes must be strictly louder. So the edge has to lie outside the tolerance,
            // as 150 Hz does for 200 +- 4 Hz.
            double best = c.c, bestLevel = -1.0;
            // A plain scan in 0.25 Hz steps, so a tolerance must be well above 0.125 Hz. Each
            // probe reads the entire render, and 150 to 400 Hz takes 1001 of them, so wide ranges
            // and long renders are slow.
            for (double f = c.c; f <= c.d; f += 0.25)
            {
                // The rows of this kind excite a ring with an impulse, and a ring is loudest at
                // its start, where a tapering window would turn it down.
                const double level = toneAmplitude (out, 0, out.size(), f, r.rate, tyvtest::Window::none);
                if (level > bestLevel)
                {
                    bestLevel = level;
                    best = f;
                }
            }
            if (std::abs (best - c.a) <= c.b)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "strongest frequency " << best << " Hz";
        }
        case Kind::bandRatio:
        {
            // Skips the first 0.5 s so that the start-up does not count; the render must be longer
            // than that, and the formant rows use 2 s.
            const double band = bandPower (out, r.frame (0.5), out.size(), c.a, c.b, r.rate);
            const double reference = bandPower (out, r.frame (0.5), out.size(), c.c, c.d, r.rate);
            // The second condition is needed because silence would satisfy 0 >= e * 0.
            if (band >= c.e * reference && band > 0.0)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "band power ratio " << band / reference;
        }
        case Kind::bounded:
            // The test below is written as not-below instead of at-or-above so that a NaN, which
            // compares false either way, is reported too.
            for (const auto* x : { &r.out[0], &r.out[1] })
                for (size_t i = 0; i < x->size(); ++i)
                    if (! (std::abs ((*x)[i]) < c.a))
                        return testing::AssertionFailure() << (*x)[i] << " at frame " << i;
            return testing::AssertionSuccess();
        case Kind::noDropout:
        {
            // window must be at least 2 frames, or the step window / 2 would be 0 and the loop
            // would not end.
            const auto window = r.frame (c.a);
            // Windows overlap by half, so a gap cannot hide across a border: with 2205 frames and
            // steps of 1102, a silent stretch of 75 ms inside the range contains at least one
            // whole window.
            for (size_t from = r.frame (c.c); from + window <= r.frame (c.d); from += window / 2)
                if (rms (out, from, from + window) < c.e)
                    return testing::AssertionFailure() << "rms " << rms (out, from, from + window) << " at " << (double) from / r.rate << " s";
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "unknown check";
}

class FxModuleTimeAndSpectrumTable : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (FxModuleTimeAndSpectrumTable, BehavesAsMeasured)
{
    const auto& c = GetParam();
    EXPECT_TRUE (evaluate (c.check, render (c.scenario))) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Rows, FxModuleTimeAndSpectrumTable, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& row) {
                              // Test names must be unique within the suite, so two rows for one
                              // module type need different texts in what, and the difference must
                              // survive the conversion by behaviourName.
                              return tyvtest::fxTypeTestName (row.param.scenario.type) + "_"
                                     + tyvtest::behaviourName (row.param.what);
                          });
