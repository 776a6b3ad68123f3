#include "dsp/core/BbdChorus.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/settings/SettingsConversions.h"

#if defined(__SSE2__) || defined(_M_X64)
 #define TYVESSA_CHORUS_SSE2 1
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// What each mode glides to. OFF keeps the current sweep, so that the wet
// signal fades out on the sweep it had.
struct ModeTargets
{
    bool keepSweep;
    double rate, depth;   // Hz, ms
    double rate2, depth2; // Hz, ms
    float gain;
};

constexpr ModeTargets modeTargets[4] = {
    { true, 0.0, 0.0, 0.0, 0.0, 1.22f },    // OFF
    { false, 0.513, 1.45, 0.0, 0.0, 1.22f }, // I
    { false, 0.865, 2.65, 0.0, 0.0, 1.25f }, // II
    { false, 1.0, 1.6, 8.2, 0.65, 1.28f },   // I+II
};

// Transposed direct form II. A state that leaves the finite range is cleared
// so that one bad sample cannot hold the filter in noise or silence.
float runBiquad (const BbdChorus::Biquad& c, float (&s)[2], float x) noexcept
{
    const float y = c.b0 * x + s[0];
    float s1 = c.b1 * x - c.a1 * y + s[1];
    float s2 = c.b2 * x - c.a2 * y;
    if (! std::isfinite (s1) || ! std::isfinite (s2))
        s1 = s2 = 0.0f;
    s[0] = s1;
    s[1] = s2;
    return std::isfinite (y) ? y : 0.0f;
}

// One sample's glides and sweep while the chorus is wet. Returns the
// offset in ms by which the left line reads behind the centre delay (the
// right one reads as far ahead of it).
double stepSweep (BbdChorus& c, const ModeTargets& target) noexcept
{
    if (! target.keepSweep)
    {
        c.rate += (target.rate - c.rate) * c.glideCoeff;
        c.depth += (target.depth - c.depth) * c.glideCoeff;
    }
    advancePhase (c.phase1, c.rate / c.sampleRate);
    c.rate2 += (target.rate2 - c.rate2) * c.glideCoeff;
    c.depth2 += (target.depth2 - c.depth2) * c.glideCoeff;
    c.gain += (target.gain - c.gain) * c.glideCoeff;
    if (c.rate2 > 0.0)
        advancePhase (c.phase2, c.rate2 / c.sampleRate);

    const double lfo1 = c.lfoValue (c.phase1);
    const double lfo2 = c.rate2 > 0.0 ? c.lfoValue (c.phase2) : 0.0;
    return c.depth2 * lfo2 + c.depth * lfo1;
}

// What the sweep and the glides of a run move, kept to take the run back.
struct SweepState
{
    double phase1, phase2, rate, depth, rate2, depth2;
    float wet, gain;

    static SweepState of (const BbdChorus& c) noexcept
    {
        return { c.phase1, c.phase2, c.rate, c.depth, c.rate2, c.depth2, c.wet, c.gain };
    }

    void into (BbdChorus& c) const noexcept
    {
        c.phase1 = phase1;
        c.phase2 = phase2;
        c.rate = rate;
        c.depth = depth;
        c.rate2 = rate2;
        c.depth2 = depth2;
        c.wet = wet;
        c.gain = gain;
    }
};

// One stereo sample into the lines at `at`. The line input keeps a quarter
// of the mono sum in both channels. Only inputs near the float limit can
// overflow here; one such sample enters as silence rather than as an
// infinity.
void enterLines (BbdChorus& c, int32_t at, float left, float right) noexcept
{
    const float mono = (left + right) * 0.5f * 0.25f;
    const float inL = 0.75f * left + mono;
    const float inR = 0.75f * right + mono;
    c.lineL[(size_t) at] = std::isfinite (inL) ? inL : 0.0f;
    c.lineR[(size_t) at] = std::isfinite (inR) ? inR : 0.0f;
}

// The bucket-brigade's soft overload, without a hard limit.
inline float overload (float tap) noexcept
{
    const float x = 1.08f * tap;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// One channel's wet path after the overload (the presence peak, the
// low-pass and the DC blocker) and its blend with the dry sample.
float finishChannel (BbdChorus& c, int ch, float curved, float dry, float gain, float wet) noexcept
{
    float y = runBiquad (c.peak, c.peakState[ch], curved);
    y = runBiquad (c.lowPass, c.lowPassState[ch], y);

    c.dcState[ch] += (y - c.dcState[ch]) * c.dcCoeff;
    if (! std::isfinite (c.dcState[ch]))
        c.dcState[ch] = 0.0f;
    const float w = y - c.dcState[ch];
    return (0.85f * w + dry) * gain * wet + (1.0f - wet) * dry;
}

// One cycle of the LFO, built once for every chorus.
const double* sharedLfoTable() noexcept
{
    struct Table
    {
        double values[BbdChorus::lfoTableSize];

        Table() noexcept
        {
            // asin(0.96 sin x) is a triangle with rounded peaks; the factor
            // scales it so that its peaks are 0.98319.
            for (int i = 0; i < BbdChorus::lfoTableSize; ++i)
                values[i] = std::asin (0.96 * std::sin (twoPi * i / BbdChorus::lfoTableSize)) * 0.7639376217430092;
        }
    };

    static const Table table;
    return table.values;
}
} // namespace

BbdChorus::BbdChorus() noexcept : lfoTable (sharedLfoTable())
{
}

void BbdChorus::prepare (double newSampleRate)
{
    sampleRate = SettingsConversions::usableRate (newSampleRate);

    lineLength = 64 + (int32_t) (0.06 * sampleRate);
    lineL.assign ((size_t) lineLength, 0.0f);
    lineR.assign ((size_t) lineLength, 0.0f);
    writeIndex = 0;

    // Output low-pass: Butterworth, at most 13.5 kHz.
    {
        const double fc = std::min (0.45 * sampleRate, 13500.0);
        const double w = twoPi * fc / sampleRate;
        const double alpha = std::sin (w) / 1.41421356;
        const double cw = std::cos (w);
        const double norm = 1.0 + alpha;
        lowPass.b0 = (float) ((1.0 - cw) / 2.0 / norm);
        lowPass.b1 = (float) ((1.0 - cw) / norm);
        lowPass.b2 = lowPass.b0;
        lowPass.a1 = (float) (-2.0 * cw / norm);
        lowPass.a2 = (float) ((1.0 - alpha) / norm);
    }

    // Presence peak: +1.8 dB at 3.8 kHz, Q 1.2.
    {
        const double A = std::pow (10.0, 0.045);
        const double w0 = twoPi * 3800.0 / sampleRate;
        const double alpha = std::sin (w0) / 2.4;
        const double norm = 1.0 + alpha / A;
        peak.b0 = (float) ((1.0 + alpha * A) / norm);
        peak.b1 = (float) (-2.0 * std::cos (w0) / norm);
        peak.b2 = (float) ((1.0 - alpha * A) / norm);
        peak.a1 = peak.b1;
        peak.a2 = (float) ((1.0 - alpha / A) / norm);
    }

    glideCoeff = (float) (1.0 - std::exp (-1.0 / (0.012 * sampleRate)));
    dcCoeff = onePoleHz (150.0, sampleRate);

    for (int ch = 0; ch < 2; ++ch)
    {
        lowPassState[ch][0] = lowPassState[ch][1] = 0.0f;
        peakState[ch][0] = peakState[ch][1] = 0.0f;
        dcState[ch] = 0.0f;
    }
}

void BbdChorus::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writeIndex = 0;
    rate = 0.513;
    depth = 1.45;
    phase1 = phase2 = 0.0;
    wet = 0.0f;
    gain = 1.0f;
    rate2 = depth2 = 0.0;

    for (int ch = 0; ch < 2; ++ch)
    {
        lowPassState[ch][0] = lowPassState[ch][1] = 0.0f;
        peakState[ch][0] = peakState[ch][1] = 0.0f;
        dcState[ch] = 0.0f;
    }
}

double BbdChorus::lfoValue (double phase) const noexcept
{
    // The sweep keeps its phases inside one cycle, where floor is 0.
    const double cycle = phase >= 0.0 && phase < 1.0 ? phase : phase - std::floor (phase);
    const double pos = cycle * lfoTableSize;
    int i = (int) pos;
    const double t = pos - i;
    i = std::clamp (i, 0, lfoTableSize - 1);
    const double a = lfoTable[i];
    const double b = lfoTable[(i + 1) % lfoTableSize];
    return a + (b - a) * t;
}

float BbdChorus::readDelay (const std::vector<float>& line, double delaySamples) const noexcept
{
    const int length = std::min (lineLength, (int32_t) line.size());
    if (length <= 0)
        return 0.0f;
    const float value = catmullRomRead (line.data(), length, writeIndex, delaySamples);
    return std::isfinite (value) ? value : 0.0f;
}

void BbdChorus::process (float& left, float& right, int mode) noexcept
{
    // A non-finite input counts as silence: taken into a line it would
    // circulate, and emptying the line instead would cut off the tail.
    if (! std::isfinite (left))
        left = 0.0f;
    if (! std::isfinite (right))
        right = 0.0f;

    if (lineLength < 1 || (int32_t) lineL.size() < lineLength || (int32_t) lineR.size() < lineLength)
        return;

    const ModeTargets& target = modeTargets[std::clamp (mode, 0, 3)];
    const float wetTarget = mode > 0 ? 1.0f : 0.0f;
    wet += (wetTarget - wet) * glideCoeff;

    const float dryL = left;
    const float dryR = right;
    enterLines (*this, writeIndex, dryL, dryR);

    if (wet < 0.0005f && wetTarget < 0.0005f)
    {
        // Bypassed: the sweep stands still until the chorus is switched on.
        wet = 0.0f;
    }
    else
    {
        const double mod = stepSweep (*this, target);

        const double msToSamples = 0.001 * sampleRate;
        const float taps[2] = { readDelay (lineL, (centreDelayMs + mod) * msToSamples),
                                readDelay (lineR, (centreDelayMs - mod) * msToSamples) };
        left = finishChannel (*this, 0, overload (taps[0]), dryL, gain, wet);
        right = finishChannel (*this, 1, overload (taps[1]), dryR, gain, wet);
    }

    if (! std::isfinite (left))
        left = 0.0f;
    if (! std::isfinite (right))
        right = 0.0f;

    writeIndex = writeIndex + 1 >= lineLength ? 0 : writeIndex + 1;
}

//==============================================================================
namespace
{
// The longest run worked out at once. Its inputs enter the lines before any
// of its reads, so a read must lie clear of the run's later writes.
constexpr int runLength = 64;

// Where one read of a line starts and how far between its samples it lies.
struct ReadPoint
{
    int before, at, next, after;
    float t;
};

// catmullRomRead's position arithmetic, for a line of four or more samples
// and a delay it has checked to lie inside the line.
inline ReadPoint readPoint (int length, int writeIndex, double delaySamples) noexcept
{
    double pos = (double) writeIndex - delaySamples;
    if (pos < 0.0)
        pos += length;
    if (! (pos >= 0.0 && pos < (double) length))
        pos = 0.0;
    const int i = (int) pos;
    ReadPoint p;
    p.at = i;
    p.t = (float) (pos - (double) i);
    p.before = i == 0 ? length - 1 : i - 1;
    p.next = i + 1 >= length ? i + 1 - length : i + 1;
    p.after = i + 2 >= length ? i + 2 - length : i + 2;
    return p;
}

// One entry of the reads' Catmull-Rom curve (catmullRom's arithmetic, term
// for term) and the bucket-brigade's soft overload, without a hard limit. A
// read that is not finite counts as silence.
inline float curveRead (float ym1, float y0, float y1, float y2, float t) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    const float read = ((c3 * t + c2) * t + c1) * t + y0;
    return overload (std::abs (read) <= FLT_MAX ? read : 0.0f);
}

// curveRead over count entries, four at a time where the target has SSE2:
// each lane does exactly the scalar arithmetic (no fused multiply-add).
void curveReads (const float* ym1, const float* y0, const float* y1, const float* y2, const float* ts,
                 float* curved, int count) noexcept
{
    int j = 0;
#if TYVESSA_CHORUS_SSE2
    const __m128 half = _mm_set1_ps (0.5f), twoAndHalf = _mm_set1_ps (2.5f), two = _mm_set1_ps (2.0f);
    const __m128 oneAndHalf = _mm_set1_ps (1.5f), largest = _mm_set1_ps (FLT_MAX), signBit = _mm_set1_ps (-0.0f);
    const __m128 drive = _mm_set1_ps (1.08f), c27 = _mm_set1_ps (27.0f), c9 = _mm_set1_ps (9.0f);
    for (; j + 4 <= count; j += 4)
    {
        const __m128 a = _mm_loadu_ps (ym1 + j), b = _mm_loadu_ps (y0 + j), c = _mm_loadu_ps (y1 + j);
        const __m128 d = _mm_loadu_ps (y2 + j), t = _mm_loadu_ps (ts + j);
        const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (c, a));
        const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a, _mm_mul_ps (twoAndHalf, b)), _mm_mul_ps (two, c)),
                                      _mm_mul_ps (half, d));
        const __m128 c3 = _mm_add_ps (_mm_mul_ps (oneAndHalf, _mm_sub_ps (b, c)), _mm_mul_ps (half, _mm_sub_ps (d, a)));
        const __m128 read = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, t), c2), t), c1), t), b);
        const __m128 finite = _mm_cmple_ps (_mm_andnot_ps (signBit, read), largest);
        const __m128 x = _mm_mul_ps (drive, _mm_and_ps (finite, read));
        const __m128 x2 = _mm_mul_ps (x, x);
        _mm_storeu_ps (curved + j, _mm_div_ps (_mm_mul_ps (x, _mm_add_ps (c27, x2)), _mm_add_ps (c27, _mm_mul_ps (c9, x2))));
    }
#endif
    for (; j < count; ++j)
        curved[j] = curveRead (ym1[j], y0[j], y1[j], y2[j], ts[j]);
}

// The run's filters and mix, in place: the peak, the low-pass and the DC
// blocker of each channel, and the blend with the dry signal.
void runFilters (BbdChorus& c, const float* curved, const bool* wetRun, const float* gains, const float* wets,
                 float* inL, float* inR, int n) noexcept
{
#if TYVESSA_CHORUS_SSE2
    // Both channels side by side in lanes 0 and 1: each lane does exactly
    // runBiquad's arithmetic, its clearing of a state that is no longer
    // finite, and the DC blocker and the mix, as the scalar code below.
    const auto finite = [] (__m128 v) { return _mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), v), _mm_set1_ps (FLT_MAX)); };
    const auto pair = [] (float l, float r) { return _mm_setr_ps (l, r, 0.0f, 0.0f); };
    struct Coefficients
    {
        __m128 b0, b1, b2, a1, a2;
    };
    const auto coefficients = [] (const BbdChorus::Biquad& q) {
        return Coefficients { _mm_set1_ps (q.b0), _mm_set1_ps (q.b1), _mm_set1_ps (q.b2), _mm_set1_ps (q.a1), _mm_set1_ps (q.a2) };
    };
    const auto biquad = [&finite] (const Coefficients& q, __m128& s1, __m128& s2, __m128 x) {
        const __m128 y = _mm_add_ps (_mm_mul_ps (q.b0, x), s1);
        const __m128 n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (q.b1, x), _mm_mul_ps (q.a1, y)), s2);
        const __m128 n2 = _mm_sub_ps (_mm_mul_ps (q.b2, x), _mm_mul_ps (q.a2, y));
        const __m128 keep = _mm_and_ps (finite (n1), finite (n2));
        s1 = _mm_and_ps (keep, n1);
        s2 = _mm_and_ps (keep, n2);
        return _mm_and_ps (finite (y), y);
    };

    const Coefficients pk = coefficients (c.peak), lp = coefficients (c.lowPass);
    __m128 pk1 = pair (c.peakState[0][0], c.peakState[1][0]), pk2 = pair (c.peakState[0][1], c.peakState[1][1]);
    __m128 lp1 = pair (c.lowPassState[0][0], c.lowPassState[1][0]), lp2 = pair (c.lowPassState[0][1], c.lowPassState[1][1]);
    __m128 dc = pair (c.dcState[0], c.dcState[1]);
    const __m128 dcStep = _mm_set1_ps (c.dcCoeff), wetShare = _mm_set1_ps (0.85f), one = _mm_set1_ps (1.0f);

    for (int k = 0; k < n; ++k)
    {
        if (! wetRun[k])
            continue;
        __m128 y = biquad (pk, pk1, pk2, pair (curved[2 * k], curved[2 * k + 1]));
        y = biquad (lp, lp1, lp2, y);

        dc = _mm_add_ps (dc, _mm_mul_ps (_mm_sub_ps (y, dc), dcStep));
        dc = _mm_and_ps (finite (dc), dc);
        const __m128 wetSignal = _mm_sub_ps (y, dc);

        const __m128 d = pair (inL[k], inR[k]);
        const __m128 wetNow = _mm_set1_ps (wets[k]);
        const __m128 out = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (wetShare, wetSignal), d), _mm_set1_ps (gains[k])), wetNow),
                                       _mm_mul_ps (_mm_sub_ps (one, wetNow), d));
        float outs[4];
        _mm_storeu_ps (outs, _mm_and_ps (finite (out), out));
        inL[k] = outs[0];
        inR[k] = outs[1];
    }

    float l[4];
    const auto unpack = [&l] (__m128 v, float& left, float& right) {
        _mm_storeu_ps (l, v);
        left = l[0];
        right = l[1];
    };
    unpack (pk1, c.peakState[0][0], c.peakState[1][0]);
    unpack (pk2, c.peakState[0][1], c.peakState[1][1]);
    unpack (lp1, c.lowPassState[0][0], c.lowPassState[1][0]);
    unpack (lp2, c.lowPassState[0][1], c.lowPassState[1][1]);
    unpack (dc, c.dcState[0], c.dcState[1]);
#else
    for (int ch = 0; ch < 2; ++ch)
    {
        float* io = ch == 0 ? inL : inR;
        for (int k = 0; k < n; ++k)
        {
            if (! wetRun[k])
                continue;
            const float out = finishChannel (c, ch, curved[2 * k + ch], io[k], gains[k], wets[k]);
            io[k] = std::isfinite (out) ? out : 0.0f;
        }
    }
#endif
}
} // namespace

void BbdChorus::processBlock (float* left, float* right, int numSamples, int mode) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const bool prepared = lineLength >= 4 && (int32_t) lineL.size() >= lineLength && (int32_t) lineR.size() >= lineLength;

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int n = std::min (runLength, numSamples - start);
        float* inL = left + start;
        float* inR = right + start;

        if (! prepared)
        {
            for (int k = 0; k < n; ++k)
                process (inL[k], inR[k], mode);
            continue;
        }

        // The sweep, the glides and the write positions, sample by sample as
        // process() steps them. A sweep that reaches too near the run's own
        // writes (or is not a number) takes the run back and goes sample by
        // sample instead.
        const SweepState saved = SweepState::of (*this);

        const ModeTargets& target = modeTargets[std::clamp (mode, 0, 3)];
        const float wetTarget = mode > 0 ? 1.0f : 0.0f;
        const double msToSamples = 0.001 * sampleRate;
        const double nearest = 2.0;
        const double farthest = (double) (lineLength - n - 2);

        double delayL[runLength], delayR[runLength];
        float wets[runLength], gains[runLength];
        int32_t writeAt[runLength];
        bool wetRun[runLength];
        bool anyWet = false, safe = true;
        int32_t w = writeIndex;

        for (int k = 0; k < n; ++k)
        {
            wet += (wetTarget - wet) * glideCoeff;
            writeAt[k] = w;
            w = w + 1 >= lineLength ? 0 : w + 1;

            if (wet < 0.0005f && wetTarget < 0.0005f)
            {
                wet = 0.0f;
                wetRun[k] = false;
                continue;
            }

            const double mod = stepSweep (*this, target);

            delayL[k] = (centreDelayMs + mod) * msToSamples;
            delayR[k] = (centreDelayMs - mod) * msToSamples;
            safe = safe && delayL[k] >= nearest && delayL[k] <= farthest && delayR[k] >= nearest && delayR[k] <= farthest;
            wets[k] = wet;
            gains[k] = gain;
            wetRun[k] = true;
            anyWet = true;
        }

        if (! safe)
        {
            saved.into (*this);
            for (int k = 0; k < n; ++k)
                process (inL[k], inR[k], mode);
            continue;
        }

        // The run's inputs into the lines.
        for (int k = 0; k < n; ++k)
        {
            if (! std::isfinite (inL[k]))
                inL[k] = 0.0f;
            if (! std::isfinite (inR[k]))
                inR[k] = 0.0f;
            enterLines (*this, writeAt[k], inL[k], inR[k]);
        }
        writeIndex = w;

        if (! anyWet)
            continue;

        // Both channels' reads and overload curve over the whole run, side by
        // side (entry 2k is sample k's left, 2k + 1 its right); the curves go
        // several entries at a time.
        float curved[2 * runLength];
        {
            const float* lines[2] = { lineL.data(), lineR.data() };
            float ym1[2 * runLength], y0[2 * runLength], y1[2 * runLength], y2[2 * runLength], ts[2 * runLength];
            for (int k = 0; k < n; ++k)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    const int j = 2 * k + ch;
                    if (! wetRun[k])
                    {
                        ym1[j] = y0[j] = y1[j] = y2[j] = ts[j] = 0.0f;
                        continue;
                    }
                    const ReadPoint p = readPoint (lineLength, writeAt[k], ch == 0 ? delayL[k] : delayR[k]);
                    const float* line = lines[ch];
                    ym1[j] = line[p.before];
                    y0[j] = line[p.at];
                    y1[j] = line[p.next];
                    y2[j] = line[p.after];
                    ts[j] = p.t;
                }
            }

            curveReads (ym1, y0, y1, y2, ts, curved, 2 * n);
        }

        runFilters (*this, curved, wetRun, gains, wets, inL, inR, n);
    }
}
