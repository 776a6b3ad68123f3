/*
 * Runs a table of facts through one parameterised test. Each row goes to measure(), which renders
 * the row's module with its knobs and input, reduces the result to a single double according to
 * the row's Measure, and hands that back to be compared with lo and hi. Crossing frequencies take
 * another path: measureFrequencyAtGain() renders repeatedly and closes in on the frequency where
 * the gain meets a target. A quantity that cannot be determined comes back as NaN, which fails the
 * comparison. Rows share no mutable state here, so a new fact normally needs just a new row, and a
 * new kind of property needs an enumerator plus a case in measure().
 */
#include <gtest/gtest.h>

#include "FxModuleMeasure.h"
#include "support/TestNames.h"

#include <cmath>
#include <limits>
#include <string>

// The stated behaviour of the dynamics, equaliser and filter, saturation
// and modulation modules, one row per fact: a module type at a rate with
// five knob values is fed a signal, and one property of what comes out is
// measured and checked against its accepted range.

using namespace fxmeasure;

namespace
{
// Picks the branch taken in measure(), and with it the unit of a row's lo and hi and the meaning
// of its arg. Properties of a settled signal are read from the second half of the render, so such
// a row must last long enough for the module to come to rest by half time. A 20 Hz row of 2 s, for
// example, leaves 1 s or 20 cycles to measure.
enum class Measure
{
    exactPassThrough,    // largest |out - in| over both channels (0 = bit for bit)
    gainDb,              // output against input level, second half
    display,             // the value the module shows on the rack editor
    // With arg 0.01 the second render is 40 dB quieter. A positive result means that the loud
    // signal is turned down more than the quiet one.
    compressionDb,       // gain at amplitude x arg minus gain at the full amplitude
    // The one measure whose lo and hi also steer the work, since the search range is derived from
    // them.
    frequencyAtGainDb,   // sine frequency where the gain crosses arg dB (lo and hi in Hz)
    peakFrame,           // frame of the largest |out|, from frame arg on
    evenHarmonicDb,      // second harmonic against the fundamental
    toneDb,              // component at arg Hz against the input amplitude
    zeroCrossingHz,      // frequency of the output from its zero crossings
    // The distance is counted in quantiser steps, not in amplitude. With arg 16 a sample of 0.3125
    // becomes 5 and has no error, while 0.33 becomes 5.28 and is 0.28 off.
    quantisationError,   // largest distance of out x arg from an integer
    holdFrames,          // median run of identical consecutive samples
    levelRangeDb,        // loudest against quietest 10 ms window, second half
    tailRms,             // level of the last 0.2 s
    // Positive when the attack is let through louder than the held part, negative when it is
    // softened.
    onsetOverSustainDb,  // gain over the first 5 ms minus gain over the second half
    channelDifference,   // largest |left - right|
    peakAbs,             // largest |out|
    dcOffset             // mean output, second half
};

// Channel indices into the rendered in and out arrays, also used for the channel column of the
// rows.
constexpr int L = 0;
constexpr int R = 1;
constexpr double k44 = 44100.0;
// Eight times 44.1 kHz. Rows repeated at this rate check that times and corner frequencies stay
// put when the module runs oversampled.
constexpr double k8x = 352800.0;
// Eight times 96 kHz, the highest rate in the table. An 8 ms delay takes 6144 samples here against
// 353 at 44.1 kHz.
constexpr double k96x8 = 768000.0;
// Written as -any for a lower bound that should not matter, as with a notch that may be
// arbitrarily deep. It is finite, so a measurement of minus infinity is still rejected.
constexpr double any = 1.0e9;

// One row of the table. The rows are filled by position, so the order of the members is part of
// the table's format: a member inserted in the middle would shift the numbers after it into other
// columns, and many of those shifts would still compile.
struct ModuleFact
{
    // Also becomes part of the test's name, so two rows of the same module type need texts that
    // still differ once they are turned into a name.
    const char* fact;
    int type;
    double rate;
    Knobs knobs;
    Signal input;
    Measure measure;
    // Must be 0 or 1 even for display, exactPassThrough and channelDifference, whose results do
    // not depend on it, because measure() indexes the output with it before it looks at the
    // measure.
    int channel;
    // Read by compressionDb, frequencyAtGainDb, peakFrame, toneDb and quantisationError, each in
    // its own unit. The other measures ignore it and their rows hold 0.
    double arg;
    // Both ends are accepted, so 0 and 0 demand exactly 0. For frequencyAtGainDb they must be
    // positive frequencies, and changing them also moves the range that is searched.
    double lo, hi;
    // Length of the render. In a frequency search it is the minimum, and low frequencies get
    // longer.
    double seconds;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ModuleFact. Without it a failing parameter would be printed as raw bytes.
void PrintTo (const ModuleFact& row, std::ostream* os)
{
    *os << fxTypeName (row.type) << ": " << row.fact;
}

// Finds the crossing by bisection over whole renders, two for the ends and 16 for the steps. The
// range must hold a single crossing, since only the side of the target at each probe is looked at.
// For a row accepting 900 to 1000 Hz it starts at 225 to 4000 Hz, about 4.15 octaves, and 16
// halvings leave a bracket of roughly 0.04 Hz near 950 Hz. The upper end is held to 0.45 of the
// rate so that the probe stays below Nyquist.
double measureFrequencyAtGain (const ModuleFact& f)
{
    // Gain at one probe frequency. Each probe supplies its own frequency through at(), which is
    // why the rows of this measure can give their sine as 0 Hz.
    const auto gainAt = [&] (double hz) {
        // At least 40 cycles are rendered, so that low probes have time to settle too. With a row
        // of 0.1 s this takes over below 400 Hz: a probe at 225 Hz runs for about 0.18 s.
        const auto r = render (f.type, f.rate, f.knobs, f.input.at (hz), std::max (f.seconds, 40.0 / hz));
        return gainDb (r, f.channel, hz);
    };
    // Searched two octaves either side of the accepted range.
    double lo = f.lo / 4.0, hi = std::min (f.hi * 4.0, 0.45 * f.rate);
    double gLo = gainAt (lo);
    // Needed just for the check that follows. If both ends lie on the same side of the target, the
    // product of their distances is positive, no crossing is enclosed and the row fails through
    // NaN. An end that hits the target exactly gives 0, passes the check, and the bisection then
    // closes in on that end.
    const double gHi = gainAt (hi);
    if ((gLo - f.arg) * (gHi - f.arg) > 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 16; ++i)
    {
        // The geometric mean halves the range in octaves rather than in Hz: between 225 and 4000
        // Hz it probes 949 Hz, where the arithmetic mean would probe 2113 Hz.
        const double mid = std::sqrt (lo * hi);
        const double g = gainAt (mid);
        // A positive product puts the probe on the same side of the target as the lower end, so
        // the crossing lies above it. Comparing sides rather than directions lets the same loop
        // serve falling low-pass and rising high-pass responses.
        if ((g - f.arg) * (gLo - f.arg) > 0.0)
        {
            lo = mid;
            gLo = g;
        }
        else
        {
            // The crossing lies at or below the probe. A probe that hits the target exactly also
            // ends up here and stays inside the bracket as its upper end.
            hi = mid;
        }
    }
    return std::sqrt (lo * hi);
}

// Reduces one row to one number. Most measures need a single render; compressionDb adds a second
// one at a lower level, and the frequency search makes its own. The caller treats NaN as a
// failure, so a branch without a meaningful answer can return it instead of inventing a value.
double measure (const ModuleFact& f)
{
    // Handled before the common render, because the search chooses its own frequencies and lengths
    // and would have no use for that one.
    if (f.measure == Measure::frequencyAtGainDb)
        return measureFrequencyAtGain (f);

    const auto r = render (f.type, f.rate, f.knobs, f.input, f.seconds);
    const auto& out = r.out[f.channel];
    const size_t n = out.size();
    // Stays 0 for an input that is not a sine, and gainDb is then called without a tone frequency,
    // as in the DC rows. evenHarmonicDb depends on a real frequency here, so its rows must use a
    // sine.
    const double frequency = f.input.kind == Signal::sine ? f.input.frequency : 0.0;

    switch (f.measure)
    {
        // Looks at both channels whatever the row's channel says, so a bypass that leaves one side
        // altered is caught. With lo and hi at 0 a single deviating sample fails the row.
        case Measure::exactPassThrough:
        {
            double worst = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < n; ++i)
                    worst = std::max (worst, (double) std::abs (r.out[ch][i] - r.in[ch][i]));
            return worst;
        }
        // The accepted ranges are mostly a known factor in dB with a small margin: a gain of 1.15
        // is 1.21 dB, 1.6 x 0.85 is 2.67 dB, and 1/2.5 is -7.96 dB.
        case Measure::gainDb: return gainDb (r, f.channel, frequency);
        // The unit is the module's own: the compressor rows read dB of reduction here, the tape
        // rows a signal level.
        case Measure::display: return r.display;
        // A fixed output gain is in both renders and cancels out; what remains is the gain that
        // depends on level. In the 849:1 row the quiet render at -40 dB stays under the -20 dB
        // threshold. The loud one is 20 dB over and is reduced by 19.98 dB, of which 60 % is made
        // up again, leaving a difference of 7.99 dB.
        case Measure::compressionDb:
        {
            const auto quiet = render (f.type, f.rate, f.knobs, f.input.scaled ((float) f.arg), f.seconds);
            return gainDb (quiet, f.channel, frequency) - gainDb (r, f.channel, frequency);
        }
        // Starting at arg lets a row step over an earlier peak that could be the larger one, as
        // the flanger rows do from frame 1 and the DIMENSION BBD rows from frame 10. The ranges
        // are times turned into frames: 15 ms at 44.1 kHz is 661.5, hence 661 to 663.
        case Measure::peakFrame: return (double) peakIndex (out, (size_t) f.arg);
        // Both amplitudes come from the same stretch of output, so the module's overall gain drops
        // out of the ratio.
        case Measure::evenHarmonicDb:
            return toDb (toneAmplitude (out, n / 2, n, 2.0 * frequency, r.rate) / toneAmplitude (out, n / 2, n, frequency, r.rate));
        // Taken against the input's amplitude, not the output's. For the frequency shifter, arg is
        // where the unwanted sideband falls: 1000 - 141.421 = 858.579 Hz. For a 100 Hz input the
        // difference is -41.421 Hz, which is heard, and measured, at 41.421 Hz.
        case Measure::toneDb: return toDb (toneAmplitude (out, n / 2, n, f.arg, r.rate) / f.input.amplitude);
        case Measure::zeroCrossingHz: return tyvtest::crossingFrequency (out, r.rate, n / 2);
        case Measure::quantisationError: return quantisationError (out, f.arg);
        // The median is not moved by a few odd runs, such as those that grow longer where
        // neighbouring held values happen to be equal.
        case Measure::holdFrames: return medianRun (out);
        // A dip to a quarter of the level is 12.04 dB, which is where the dropout row's 11.5 to
        // 12.5 comes from.
        case Measure::levelRangeDb: return levelRangeDb (out, r.rate);
        // The min keeps the unsigned subtraction from wrapping when the render is shorter than 0.2
        // s; the whole output is then measured. At 44.1 kHz the tail is 8820 frames.
        case Measure::tailRms: return rms (out, n - std::min (n, (size_t) (0.2 * r.rate)), n);
        case Measure::onsetOverSustainDb:
        {
            // Truncated to whole frames: 220 at 44.1 kHz, or about five cycles of the 1 kHz test
            // sine.
            const size_t onset = (size_t) (0.005 * r.rate);
            // The onset is divided by the input's level over the same frames, so the shape of the
            // input's first cycles does not count as gain. That input channel must not be silent
            // there, or the ratio has no meaning.
            return toDb (rms (out, 0, onset) / rms (r.in[f.channel], 0, onset)) - gainDb (r, f.channel, frequency);
        }
        // Compares the two outputs with each other and ignores the input, so it shows whether a
        // setting collapses to mono but not whether the level is right.
        case Measure::channelDifference:
        {
            double worst = 0.0;
            for (size_t i = 0; i < n; ++i)
                worst = std::max (worst, (double) std::abs (r.out[L][i] - r.out[R][i]));
            return worst;
        }
        case Measure::peakAbs: return peakAbs (out);
        // The first half is left out so that the transient of a filter or DC blocker does not
        // count as an offset.
        case Measure::dcOffset:
        {
            double sum = 0.0;
            for (size_t i = n / 2; i < n; ++i)
                sum += out[i];
            // The count n - n / 2 matches the loop for odd lengths too: with 5 frames it sums
            // frames 2, 3 and 4 and divides by 3.
            return sum / (double) (n - n / 2);
        }
        // Already answered by the early return above. The case is listed so that the switch names
        // every enumerator and a compiler can warn when a new one is left out.
        case Measure::frequencyAtGainDb: break;
    }
    // Fails the row whatever its bounds are, because comparisons with NaN are false.
    return std::numeric_limits<double>::quiet_NaN();
}

// Knob values: p1..p5 on 0..10. Ladder cutoff 1 kHz at p1 = 5.26886,
// OTA filter cutoff 1 kHz at p1 = 5.48163.
const Signal side = sineOf (1000.0, 0.5f, 1.0f, -1.0f);

// The compressor ranges follow from overshoot x (1 - 1 / ratio). 1 V against -32 dB at 10:1 gives
// 32 x 0.9 = 28.8 dB, and 0.25118864 is -12 dB, so 8 dB over a -20 dB threshold at 4:1 loses 8 x
// 0.75 = 6 dB. Facts repeated at a higher rate keep their ranges in Hz and dB, but ranges in
// frames have to be scaled: the 12 ms reflection moves from 529 to 1058 at twice the rate and to
// 4233 at eight times.
const ModuleFact facts[] = {
    // OPTICAL COMP (1)
    { "1 V at -32 dB and 10:1 settles 28.8 dB down", 1, k44, { 0, 10, 0, 0, 10 }, dcOf (1.0f), Measure::gainDb, L, 0, -28.85, -28.75, 0.5 },
    { "1 V at -32 dB and 10:1 shows 28.8 dB of reduction", 1, k44, { 0, 10, 0, 0, 10 }, dcOf (1.0f), Measure::display, L, 0, 28.75, 28.85, 0.5 },
    { "8 dB over a -20 dB threshold at 4:1 loses 6 dB", 1, k44, { 3.75f, 3.3333333f, 0, 0, 10 }, dcOf (0.25118864f), Measure::gainDb, L, 0, -6.05, -5.95, 0.5 },
    { "below threshold only the 9 dB make-up acts", 1, k44, { 10, 5, 5, 5, 10 }, sineOf (1000, 0.1f), Measure::gainDb, L, 0, 8.95, 9.05, 0.5 },
    { "mix 0 passes the frame untouched", 1, k44, { 0, 10, 5, 5, 0 }, sineOf (1000, 0.8f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "mix 0 shows no reduction", 1, k44, { 0, 10, 5, 5, 0 }, sineOf (1000, 0.8f), Measure::display, L, 0, 0, 0, 0.2 },

    // BOGAUDIO PRESSOR (43)
    { "ratio knob at 0 is about 1:1", 43, k44, { 0, 0, 0, 5, 10 }, sineOf (100, 0.9f), Measure::display, L, 0, 0, 0.01, 0.5 },
    { "20 dB over -20 dB at 1.8:1 shows 8.87 dB", 43, k44, { 5, 5, 0, 5, 10 }, dcOf (1.0f), Measure::display, L, 0, 8.82, 8.92, 1.0 },
    { "with 60 % make-up the level drops 3.55 dB", 43, k44, { 5, 5, 0, 5, 10 }, dcOf (1.0f), Measure::gainDb, L, 0, -3.6, -3.5, 1.0 },
    { "2 dB over the threshold reduces 2 s on the knee", 43, k44, { 5, 5, 0, 5, 10 }, dcOf (0.12589254f), Measure::display, L, 0, 0.877, 0.897, 1.0 },
    { "849:1 holds 20 dB of overshoot to 8 dB of level change", 43, k44, { 5, 10, 0, 5, 10 }, dcOf (1.0f), Measure::compressionDb, L, 0.01, 7.9, 8.05, 1.0 },
    { "mix 0 passes the frame untouched", 43, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.8f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "mix 0 shows no reduction", 43, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.8f), Measure::display, L, 0, 0, 0, 0.2 },

    // BUTTERCOMP (44)
    { "COMP 0 leaves only the +8 dB output gain", 44, k44, { 0, 5, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::gainDb, L, 0, 7.99, 8.01, 0.5 },
    { "COMP 0 at output 5 is transparent", 44, k44, { 0, 5, 0, 5, 10 }, sineOf (1000, 0.5f), Measure::gainDb, L, 0, -0.001, 0.001, 0.5 },
    { "COMP 10 squeezes a loud sine more than a quiet one", 44, k44, { 10, 5, 0, 5, 10 }, sineOf (100, 0.9f), Measure::compressionDb, L, 0.01, 3, 12, 2.0 },
    { "mix 0 passes the frame untouched", 44, k44, { 10, 5, 5, 5, 0 }, sineOf (1000, 0.8f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "mix 0 shows no reduction", 44, k44, { 10, 5, 5, 5, 0 }, sineOf (1000, 0.8f), Measure::display, L, 0, 0, 0, 0.2 },

    // BOGAUDIO M/S (25)
    { "width 0 makes a mono input identical on both sides", 25, k44, { 0, 5, 5, 5, 10 }, sineOf (1000, 0.01f), Measure::channelDifference, L, 0, 0, 0, 0.2 },
    { "width 0 gives the mid through the 1.15 saturator", 25, k44, { 0, 5, 5, 5, 10 }, sineOf (1000, 0.01f), Measure::gainDb, L, 0, 1.20, 1.225, 0.2 },
    { "width 1 passes a side-only signal bit for bit", 25, k44, { 4, 5, 5, 5, 10 }, side, Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "width 2 doubles the side", 25, k44, { 8, 5, 5, 5, 10 }, side, Measure::gainDb, L, 0, 6.01, 6.03, 0.2 },
    { "mix 0 passes the frame untouched", 25, k44, { 3, 7, 2, 9, 0 }, sineOf (1000, 0.5f, 1.0f, 0.3f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "full tilt lifts the low mid by 6 dB more", 25, k44, { 0, 5, 5, 10, 10 }, sineOf (30, 0.01f), Measure::gainDb, L, 0, 7.0, 7.3, 0.5 },

    // STUDIO EQ (9)
    { "flat bands leave the signal bit for bit", 9, k44, { 5, 5, 0, 5, 10 }, sineOf (1000, 0.5f, 1.0f, -0.7f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "flat bands at half mix leave the signal bit for bit", 9, k44, { 5, 5, 10, 5, 5 }, sineOf (300, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "low shelf +12 dB is half way at 100 Hz", 9, k44, { 10, 5, 5, 5, 10 }, sineOf (100, 0.1f), Measure::gainDb, L, 0, 5.95, 6.05, 0.5 },
    { "low shelf stays at 100 Hz at 8x", 9, k8x, { 10, 5, 5, 5, 10 }, sineOf (100, 0.1f), Measure::gainDb, L, 0, 5.95, 6.05, 0.5 },
    { "low shelf stays at 100 Hz at 8x of 96 kHz", 9, k96x8, { 10, 5, 5, 5, 10 }, sineOf (100, 0.1f), Measure::gainDb, L, 0, 5.95, 6.05, 0.5 },
    { "low shelf +12 dB reaches nearly full gain at 20 Hz", 9, k44, { 10, 5, 5, 5, 10 }, sineOf (20, 0.1f), Measure::gainDb, L, 0, 11.0, 12.05, 2.0 },
    { "low shelf leaves 10 kHz alone", 9, k44, { 0, 5, 5, 5, 10 }, sineOf (10000, 0.1f), Measure::gainDb, L, 0, -0.1, 0.1, 0.2 },
    { "peak +12 dB at its centre, 1095 Hz", 9, k44, { 5, 10, 5, 5, 10 }, sineOf (1095.445, 0.1f), Measure::gainDb, L, 0, 11.95, 12.05, 0.5 },
    { "peak centre holds at 8x", 9, k8x, { 5, 10, 5, 5, 10 }, sineOf (1095.445, 0.1f), Measure::gainDb, L, 0, 11.95, 12.05, 0.5 },
    { "peak -12 dB at the top centre, 6 kHz", 9, k44, { 5, 0, 10, 5, 10 }, sineOf (6000, 0.1f), Measure::gainDb, L, 0, -12.05, -11.95, 0.5 },
    { "high shelf -12 dB is half way at 8 kHz", 9, k44, { 5, 5, 5, 0, 10 }, sineOf (8000, 0.1f), Measure::gainDb, L, 0, -6.05, -5.95, 0.5 },
    { "mix 0 passes the frame untouched", 9, k44, { 10, 0, 5, 10, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // VCF LADDER (2)
    { "four-pole low-pass is 12 dB down near 1 kHz", 2, k44, { 5.26886f, 0, 0, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -12, 900, 1000, 0.1 },
    { "four-pole low-pass 12 dB point at 8x", 2, k8x, { 5.26886f, 0, 0, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -12, 960, 1010, 0.1 },
    { "lowest cutoff stays at 40 Hz at 8x of 96 kHz", 2, k96x8, { 0, 0, 0, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -12, 36, 44, 0.1 },
    { "MODE 2.6 selects the two-pole low-pass", 2, k44, { 5.26886f, 0, 2.6f, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -6, 900, 1000, 0.1 },
    { "MODE 5.2 band-pass passes the cutoff", 2, k44, { 5.26886f, 0, 5.2f, 0, 10 }, sineOf (1000, 0.01f), Measure::gainDb, L, 0, -1, 1, 0.3 },
    { "MODE 5.2 band-pass rejects lows", 2, k44, { 5.26886f, 0, 5.2f, 0, 10 }, sineOf (50, 0.01f), Measure::gainDb, L, 0, -16, -12, 0.5 },
    { "MODE 10 high-pass passes highs", 2, k44, { 5.26886f, 0, 10, 0, 10 }, sineOf (10000, 0.01f), Measure::gainDb, L, 0, -0.3, 0.3, 0.3 },
    { "MODE 10 high-pass cuts lows", 2, k44, { 5.26886f, 0, 10, 0, 10 }, sineOf (100, 0.01f), Measure::gainDb, L, 0, -9, -7, 0.5 },
    { "resonance 5 lifts the cutoff from -12 to about -6 dB", 2, k8x, { 5.26886f, 5, 0, 0, 10 }, sineOf (1000, 0.01f), Measure::gainDb, L, 0, -7.5, -5.5, 0.3 },
    { "mix below 0.01 leaves the frame untouched", 2, k44, { 5, 5, 5, 5, 0.009f }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // MI RIPPLES (17)
    { "four-pole output is 12 dB down at 1 kHz", 17, k44, { 5.48163f, 0, 5, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -12.04, 980, 1020, 0.1 },
    { "four-pole cutoff holds at 8x", 17, k8x, { 5.48163f, 0, 5, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -12.04, 980, 1020, 0.1 },
    { "SLOPE 4.99 gives the two-pole output, 6 dB down at 1 kHz", 17, k44, { 5.48163f, 0, 4.99f, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -6.02, 960, 1040, 0.1 },
    { "mix 0 leaves the frame untouched", 17, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // BEFACO BF-22 (18)
    { "fully open passes the band at the 1.15 output gain", 18, k44, { 10, 0, 0, 0, 10 }, sineOf (1000, 0.01f), Measure::gainDb, L, 0, 1.1, 1.3, 0.3 },
    { "fully open keeps its level at 8x", 18, k8x, { 10, 0, 0, 0, 10 }, sineOf (1000, 0.01f), Measure::gainDb, L, 0, 1.1, 1.3, 0.3 },
    { "low-pass at 848 Hz is 6 dB down there", 18, k44, { 5, 0, 0, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -4.81, 820, 880, 0.1 },
    { "low-pass corner holds at 8x", 18, k8x, { 5, 0, 0, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -4.81, 820, 880, 0.1 },
    { "high-pass at 374 Hz is 6 dB down there", 18, k44, { 10, 5, 0, 0, 10 }, sineOf (0, 0.01f), Measure::frequencyAtGainDb, L, -4.81, 360, 390, 0.1 },
    { "full resonance peaks about 14 dB at the cutoff", 18, k44, { 5, 0, 10, 0, 10 }, sineOf (848.53, 0.01f), Measure::gainDb, L, 0, 13.5, 16.5, 0.5 },
    { "resonance does not latch onto a DC offset", 18, k44, { 5, 5, 10, 5, 10 }, sineOf (1000, 0.5f), Measure::dcOffset, L, 0, -0.01, 0.01, 0.5 },
    { "mix 0 leaves the frame untouched", 18, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // VULT RESCOMB (30)
    { "damping 0 is a plain 25 Hz delay of 1764 samples", 30, k44, { 0, 5, 0, 0, 10 }, impulseOf (0.5f), Measure::peakFrame, L, 0, 1763, 1765, 0.1 },
    { "spread 10 lengthens the left delay by 1/0.93", 30, k44, { 0, 5, 0, 10, 10 }, impulseOf (0.5f), Measure::peakFrame, L, 0, 1896, 1898, 0.1 },
    { "spread 10 shortens the right delay by 1/1.07", 30, k44, { 0, 5, 0, 10, 10 }, impulseOf (0.5f), Measure::peakFrame, R, 0, 1648, 1650, 0.1 },
    { "the highest pitch, 2200 Hz, is 20 samples", 30, k44, { 10, 5, 0, 0, 10 }, impulseOf (0.5f), Measure::peakFrame, L, 0, 19, 21, 0.01 },
    { "25 Hz at 8x needs 14112 samples", 30, k8x, { 0, 5, 0, 0, 10 }, impulseOf (0.5f), Measure::peakFrame, L, 0, 14111, 14113, 0.1 },

    // CHOW TAPE (0)
    { "no bias gives only odd harmonics", 0, k44, { 5, 0, 10, 0, 10 }, sineOf (441, 0.5f), Measure::evenHarmonicDb, L, 0, -any, -90, 0.5 },
    { "bias brings in even harmonics", 0, k44, { 5, 10, 10, 0, 10 }, sineOf (441, 0.5f), Measure::evenHarmonicDb, L, 0, -50, 0, 0.5 },
    { "silence stays silent despite the bias", 0, k44, { 5, 10, 5, 5, 10 }, silenceOf(), Measure::peakAbs, L, 0, 0, 0, 0.2 },
    { "the meter shows the saturated level", 0, k44, { 0, 0, 10, 0, 10 }, dcOf (0.5f), Measure::display, L, 0, 0.52, 0.53, 0.2 },
    { "mix 0 passes the frame untouched", 0, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "mix 0 shows an empty meter", 0, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::display, L, 0, 0, 0, 0.2 },

    // CHOW CASSETTE (32)
    { "without wow and flutter the tape lags 15 ms", 32, k44, { 0, 0, 0, 0, 10 }, impulseOf (0.5f), Measure::peakFrame, L, 0, 661, 663, 0.1 },
    { "the 15 ms lag holds at 8x", 32, k8x, { 0, 0, 0, 0, 10 }, impulseOf (0.5f), Measure::peakFrame, L, 0, 5291, 5294, 0.1 },
    { "dropouts dip the level to a quarter", 32, k44, { 0, 0, 10, 0, 10 }, sineOf (1000, 0.3f), Measure::levelRangeDb, L, 0, 11.5, 12.5, 3.0 },
    { "dropout 0.5 brings no dropouts", 32, k44, { 0, 0, 0.5f, 0, 10 }, sineOf (1000, 0.3f), Measure::levelRangeDb, L, 0, 0, 0.2, 3.0 },

    // CHOW CENTAUR (20)
    { "gain 0 is clean at the output level x 0.7", 20, k44, { 0, 5, 5, 5, 10 }, sineOf (1000, 0.5f), Measure::gainDb, L, 0, -1.17, -1.15, 0.3 },
    { "treble 10 lifts the highs by about 6 dB", 20, k44, { 0, 10, 5, 5, 10 }, sineOf (15000, 0.1f), Measure::gainDb, L, 0, 4.3, 5.1, 0.3 },
    { "bass 10 lifts the lows by about 4.9 dB", 20, k44, { 0, 5, 5, 10, 10 }, sineOf (20, 0.1f), Measure::gainDb, L, 0, 3.5, 3.8, 2.0 },

    // 12-BIT DECIMATOR (15)
    { "BITS 0 quantises to 16 bits", 15, k44, { 0, 0, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::quantisationError, L, 65536, 0, 0.001, 0.2 },
    { "SRATE 0 renews every frame", 15, k44, { 0, 0, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::holdFrames, L, 0, 1, 1, 0.2 },
    { "open filter and 16 bits keep the level", 15, k44, { 0, 0, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::gainDb, L, 0, -0.1, 0.05, 0.2 },
    { "BITS 10 quantises to 16 steps", 15, k44, { 10, 0, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::quantisationError, L, 16, 0, 0.001, 0.2 },
    { "SRATE 10 holds each value 24 frames", 15, k44, { 0, 10, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::holdFrames, L, 0, 24, 24, 0.2 },
    { "silence stays silent despite the jitter", 15, k44, { 5, 5, 10, 5, 10 }, silenceOf(), Measure::peakAbs, L, 0, 0, 0, 0.2 },
    { "mix 0 passes the frame untouched", 15, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // VULT FLAME (19)
    { "small signals see 1.6 x 0.85 of gain", 19, k44, { 0, 0, 5, 10, 10 }, sineOf (1000, 0.001f), Measure::gainDb, L, 0, 2.65, 2.69, 0.3 },
    { "no bias keeps the drive symmetric", 19, k44, { 0, 0, 5, 10, 10 }, sineOf (441, 0.5f), Measure::evenHarmonicDb, L, 0, -any, -90, 0.5 },
    { "bias brings in even harmonics", 19, k44, { 0, 0, 10, 10, 10 }, sineOf (441, 0.5f), Measure::evenHarmonicDb, L, 0, -40, 0, 0.5 },
    { "silence stays silent despite the bias", 19, k44, { 5, 5, 10, 5, 10 }, silenceOf(), Measure::peakAbs, L, 0, 0, 0, 0.2 },

    // VULT DEBRIATUS (21)
    { "CRUSH 10 quantises to 32 steps", 21, k44, { 0, 0, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::quantisationError, L, 32, 0, 0.0001, 0.2 },
    { "CRUSH 10 holds each value 16 frames", 21, k44, { 0, 0, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::holdFrames, L, 0, 16, 16, 0.2 },
    { "CRUSH 0 quantises to 16 bits", 21, k44, { 0, 0, 0, 0, 10 }, sineOf (1000, 0.5f), Measure::quantisationError, L, 65536, 0, 0.001, 0.2 },
    { "CRUSH 0 renews every frame", 21, k44, { 0, 0, 0, 0, 10 }, sineOf (1000, 0.5f), Measure::holdFrames, L, 0, 1, 1, 0.2 },

    // VULT SPANK (33)
    { "neutral attack and sustain without clip is bit for bit", 33, k44, { 5, 5, 5, 0.5f, 10 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },
    { "attack 10 makes onsets louder than the sustain", 33, k44, { 10, 5, 5, 0, 10 }, sineOf (1000, 0.5f), Measure::onsetOverSustainDb, L, 0, 2, 6, 0.2 },
    { "attack 0 softens onsets", 33, k44, { 0, 5, 5, 0, 10 }, sineOf (1000, 0.5f), Measure::onsetOverSustainDb, L, 0, -10, -3, 0.2 },
    { "sustain 10 lifts the held level", 33, k44, { 5, 10, 5, 0, 10 }, sineOf (1000, 0.5f), Measure::gainDb, L, 0, 3.5, 5.0, 1.0 },
    { "clip 10 limits to 1/1.5", 33, k44, { 5, 5, 5, 10, 10 }, dcOf (2.0f), Measure::peakAbs, L, 0, 0.66, 0.66667, 0.2 },

    // INSTRUO ATHRU (29)
    { "the DC blocker removes an offset", 29, k44, { 5, 0, 5, 0, 10 }, dcOf (0.5f), Measure::tailRms, L, 0, 0, 0.0001, 1.0 },
    { "silence stays silent despite the symmetry offset", 29, k44, { 5, 5, 7, 5, 10 }, silenceOf(), Measure::peakAbs, L, 0, 0, 0, 0.2 },

    // ANALOG PHASER (3)
    { "depth 0 holds the sweep still", 3, k44, { 10, 0, 5, 5, 10 }, sineOf (2000, 0.5f), Measure::levelRangeDb, L, 0, 0, 0.01, 1.0 },
    { "depth 10 sweeps audibly", 3, k44, { 10, 10, 5, 5, 10 }, sineOf (2000, 0.5f), Measure::levelRangeDb, L, 0, 3, 20, 1.0 },
    { "depth 10 sweeps audibly at 8x", 3, k8x, { 10, 10, 5, 5, 10 }, sineOf (2000, 0.5f), Measure::levelRangeDb, L, 0, 3, 20, 1.0 },
    // Eight stages at 1400 Hz: the phase reaches -540 degrees at 935 Hz (a
    // notch against the dry half) and -720 degrees at 1400 Hz (a peak).
    { "a held sweep notches 935 Hz", 3, k44, { 5, 0, 5, 0, 10 }, sineOf (935.4, 0.5f), Measure::gainDb, L, 0, -any, -25, 0.5 },
    { "a held sweep notches 935 Hz at 8x", 3, k8x, { 5, 0, 5, 0, 10 }, sineOf (935.4, 0.5f), Measure::gainDb, L, 0, -any, -25, 0.5 },
    { "a held sweep passes 1400 Hz", 3, k44, { 5, 0, 5, 0, 10 }, sineOf (1400, 0.5f), Measure::gainDb, L, 0, -0.5, 0.5, 0.5 },
    { "a held sweep passes 1400 Hz at 8x", 3, k8x, { 5, 0, 5, 0, 10 }, sineOf (1400, 0.5f), Measure::gainDb, L, 0, -0.5, 0.5, 0.5 },
    { "mix 0 passes the frame untouched", 3, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // STEREO FLANGER (4)
    { "shortest setting starts at 0.6 ms on the left", 4, k44, { 0, 0, 0, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, L, 1, 26, 27, 0.01 },
    { "the right side runs 108 degrees on: 0.695 ms", 4, k44, { 0, 0, 0, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, R, 1, 30, 31, 0.01 },
    { "longest setting starts at 11 ms", 4, k44, { 0, 10, 10, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, L, 1, 484, 486, 0.02 },
    { "feedback 10 rings out", 4, k44, { 5, 5, 5, 10, 10 }, noiseBurstOf (0.5f, 0.2), Measure::tailRms, L, 0, 0, 0.0001, 3.0 },
    { "mix 0 passes the frame untouched", 4, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // DIMENSION BBD (5)
    { "the left tap starts at 12 ms", 5, k44, { 0, 0, 0, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, L, 10, 529, 533, 0.02 },
    { "the right tap starts a quarter turn on, at 13 ms", 5, k44, { 0, 0, 0, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, R, 10, 573, 577, 0.02 },
    { "spread 10 moves the right tap to 11.5 ms", 5, k44, { 0, 0, 0, 10, 10 }, impulseOf (1.0f), Measure::peakFrame, R, 10, 507, 511, 0.02 },
    { "mix 0 passes the frame untouched", 5, k44, { 5, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // INSTRUO OCHD (26)
    { "depth 0 is an 8 ms delay", 26, k44, { 5, 5, 0, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, L, 0, 352, 354, 0.02 },
    { "the 8 ms delay holds at 8x of 96 kHz", 26, k96x8, { 5, 5, 0, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, L, 0, 6143, 6145, 0.02 },
    { "the stored feedback never leaves 2", 26, k44, { 5, 5, 0, 10, 10 }, dcOf (1.5f), Measure::peakAbs, L, 0, 1.99, 2.0, 0.3 },

    // BODE SHIFTER (14)
    { "SHIFT 5 keeps the pitch", 14, k44, { 5, 5, 0, 5, 10 }, sineOf (1000, 0.5f), Measure::zeroCrossingHz, L, 0, 999.5, 1000.5, 0.5 },
    { "SHIFT 5 keeps the level", 14, k44, { 5, 5, 0, 5, 10 }, sineOf (1000, 0.5f), Measure::gainDb, L, 0, -0.05, 0.05, 0.5 },
    { "SHIFT 10 moves 1 kHz up by 141.4 Hz", 14, k44, { 10, 5, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::zeroCrossingHz, L, 0, 1140.9, 1141.9, 1.0 },
    { "SHIFT 10 moves up at 8x too", 14, k8x, { 10, 5, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::zeroCrossingHz, L, 0, 1140.9, 1141.9, 1.0 },
    { "SHIFT 0 moves 1 kHz down by 141.4 Hz", 14, k44, { 0, 5, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::zeroCrossingHz, L, 0, 858.1, 859.1, 1.0 },
    { "the other sideband is suppressed", 14, k44, { 10, 5, 0, 10, 10 }, sineOf (1000, 0.5f), Measure::toneDb, L, 858.579, -any, -40, 2.0 },
    { "the other sideband of 100 Hz is suppressed", 14, k44, { 10, 5, 0, 10, 10 }, sineOf (100, 0.5f), Measure::toneDb, L, 41.421, -any, -50, 2.0 },
    { "the other sideband of 100 Hz is suppressed at 8x", 14, k8x, { 10, 5, 0, 10, 10 }, sineOf (100, 0.5f), Measure::toneDb, L, 41.421, -any, -50, 2.0 },
    { "the other sideband of 10 kHz is suppressed at 8x", 14, k8x, { 10, 5, 0, 10, 10 }, sineOf (10000, 0.5f), Measure::toneDb, L, 9858.579, -any, -45, 1.0 },
    { "DRY/WET 0 takes the lower sideband", 14, k44, { 10, 5, 0, 0, 10 }, sineOf (1000, 0.5f), Measure::zeroCrossingHz, L, 0, 858.1, 859.1, 1.0 },
    { "mix 0 passes the frame untouched", 14, k44, { 7, 5, 5, 5, 0 }, sineOf (1000, 0.5f), Measure::exactPassThrough, L, 0, 0, 0, 0.2 },

    // ROTARY SPEAKER (31)
    { "ROTOR 0 gives lows the full drum", 31, k44, { 0, 0, 0, 0, 10 }, sineOf (30, 0.01f), Measure::gainDb, L, 0, -2.8, -2.2, 1.0 },
    { "ROTOR 10 turns the drum down to 0.4", 31, k44, { 0, 10, 0, 0, 10 }, sineOf (30, 0.01f), Measure::gainDb, L, 0, -11.2, -10.0, 1.0 },
    { "ROTOR 10 gives highs the horn at 1.2", 31, k44, { 0, 10, 0, 0, 10 }, sineOf (8000, 0.01f), Measure::gainDb, L, 0, -3.2, -1.2, 1.0 },
    { "ROTOR 0 turns the horn down to 0.4", 31, k44, { 0, 0, 0, 0, 10 }, sineOf (8000, 0.01f), Measure::gainDb, L, 0, -11.5, -10.0, 1.0 },

    // MINDMELD SPAT (24)
    { "centred with distance 0 keeps the level", 24, k44, { 0, 5, 0, 0, 10 }, sineOf (200, 0.5f), Measure::gainDb, L, 0, -0.05, 0.02, 0.3 },
    { "distance 10 lowers the level by 10 dB", 24, k44, { 0, 5, 10, 0, 10 }, sineOf (200, 0.5f), Measure::gainDb, L, 0, -10.05, -9.95, 0.3 },
    { "wet level 10 lifts by 1.2", 24, k44, { 0, 10, 0, 0, 10 }, sineOf (200, 0.5f), Measure::gainDb, L, 0, 1.55, 1.62, 0.3 },
    { "azimuth 2.5 delays the right side 0.72 ms", 24, k44, { 2.5f, 5, 0, 0, 10 }, impulseOf (1.0f), Measure::peakFrame, R, 0, 31, 33, 0.01 },
    { "azimuth 2.5 shades the left side by 1/2.5", 24, k44, { 2.5f, 5, 0, 0, 10 }, sineOf (200, 0.5f), Measure::gainDb, L, 0, -8.1, -7.85, 0.3 },
    { "the right side reflects into the left 12 ms later", 24, k44, { 0, 5, 0, 10, 10 }, impulseOf (1.0f, 0.0f, 1.0f), Measure::peakFrame, L, 0, 529, 530, 0.03 },
    { "the 12 ms reflection holds at 2x", 24, 88200.0, { 0, 5, 0, 10, 10 }, impulseOf (1.0f, 0.0f, 1.0f), Measure::peakFrame, L, 0, 1058, 1059, 0.03 },
    { "the 12 ms reflection holds at 8x", 24, k8x, { 0, 5, 0, 10, 10 }, impulseOf (1.0f, 0.0f, 1.0f), Measure::peakFrame, L, 0, 4233, 4234, 0.03 },
};

// Holds no state of its own; it ties the suite's name to the row type so that GetParam() returns a
// ModuleFact.
class FxModuleFacts : public testing::TestWithParam<ModuleFact>
{
};
} // namespace

TEST_P (FxModuleFacts, MeasuredPropertyIsInRange)
{
    const auto& f = GetParam();
    // Kept in a variable because measuring means rendering, and the failure message needs the
    // value again.
    const double value = measure (f);
    // Written as value >= lo and value <= hi so that NaN fails. Turned round into a check for
    // being outside the range, the same test would let NaN pass.
    EXPECT_TRUE (value >= f.lo && value <= f.hi)
        << fxTypeName (f.type) << " (" << f.type << "): " << f.fact << "\n  measured " << value << ", expected "
        << f.lo << " .. " << f.hi << " at " << f.rate << " Hz";
}

// Makes one test per row, so a failing fact is reported by itself and can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P (FirstFamilies, FxModuleFacts, testing::ValuesIn (facts),
                          [] (const testing::TestParamInfo<ModuleFact>& param) {
                              // GoogleTest needs names that are unique within the suite and made
                              // of letters, digits and underscores. The type in front keeps apart
                              // facts that several modules share word for word, such as "mix 0
                              // passes the frame untouched".
                              return tyvtest::fxTypeTestName (param.param.type) + "_"
                                     + tyvtest::behaviourName (param.param.fact);
                          });
