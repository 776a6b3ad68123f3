#include "effects/PlateReverb.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/FastMath.h"
#include "dsp/lanes/FloatLanes.h"
#include "effects/modules/ModuleDsp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;

// Allpass diffuser: d is the oldest sample of the line.
float diffuse (PlateReverb::Line& line, float v, float g) noexcept
{
    const float d = line.atPosition();
    const float w = v - g * d;
    line.write (w);
    return g * w + d;
}

int scaledLength (double referenceLength, double scale, int minimum) noexcept
{
    const int n = (int) (referenceLength * scale);
    return n < minimum + 1 ? minimum : n;
}
} // namespace

//==============================================================================
void PlateReverb::Line::resize (int length)
{
    data.assign ((size_t) std::max (0, length), 0.0f);
    position = 0;
}

void PlateReverb::Line::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    position = 0;
}

float PlateReverb::Line::atPosition() noexcept
{
    if (position < 0 || position >= size())
        position = 0;
    return data.empty() ? 0.0f : data[(size_t) position];
}

float PlateReverb::Line::back (int k) const noexcept
{
    const int n = size();
    if (n <= 0)
        return 0.0f;
    // Every tap lies inside its line and the position always does: one
    // step back over the start wraps it.
    if (k >= 0 && k < n && position >= 0 && position < n)
    {
        const int index = position - k;
        return data[(size_t) (index < 0 ? index + n : index)];
    }
    int index = (position - k % n) % n;
    if (index < 0)
        index += n;
    return data[(size_t) index];
}

void PlateReverb::Line::write (float value) noexcept
{
    if (data.empty())
        return;
    if (position < 0 || position >= size())
        position = 0;
    data[(size_t) position] = value;
    if (++position >= size())
        position = 0;
}

//==============================================================================
void PlateReverb::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    const double x = sampleRate / referenceRate;

    inputL1.resize (scaledLength (142.0, x, 8));
    inputL2.resize (scaledLength (107.0, x, 8));
    inputR1.resize (scaledLength (379.0, x, 8));
    inputR2.resize (scaledLength (277.0, x, 8));

    modDelayA.resize (scaledLength (736.0, x, 16));
    allpassA.resize (scaledLength (4453.0, x, 16));
    delayA.resize (scaledLength (3720.0, x, 16));
    modDelayB.resize (scaledLength (972.0, x, 16));
    allpassB.resize (scaledLength (4217.0, x, 16));
    delayB.resize (scaledLength (3163.0, x, 16));

    modCentreA = (float) (672.0 * x);
    modCentreB = (float) (908.0 * x);
    depth = (float) (24.0 * x);

    const double taps[8] = { 266.0, 2974.0, 1913.0, 1996.0, 353.0, 3627.0, 1228.0, 2673.0 };
    for (int i = 0; i < 8; ++i)
        tapOffsets[i] = (int) (taps[i] * x);

    mixSmoothCoeff = TyvFx::timeCoefficient (0.02, sampleRate);
    bandwidthCoeff = (float) (1.0 - std::exp (-twoPi * 10500.0 / sampleRate));
    reset();
}

void PlateReverb::reset() noexcept
{
    for (auto* line : { &inputL1, &inputL2, &inputR1, &inputR2, &modDelayA, &allpassA, &delayA,
                        &modDelayB, &allpassB, &delayB })
        line->clear();
    dampStateA = dampStateB = 0.0f;
    inputStateL = inputStateR = 0.0f;
    lfoPhaseA = lfoPhaseB = 0.0;
}

float PlateReverb::readModulated (const std::vector<float>& line, int writePosition, int lineSize, float delaySamples) const noexcept
{
    if (line.empty() || lineSize <= 0 || lineSize > (int) line.size())
        return 0.0f;
    const float r = catmullRomRead (line.data(), lineSize, writePosition, (double) delaySamples);
    return std::isfinite (r) ? r : 0.0f;
}

void PlateReverb::process (float& left, float& right) noexcept
{
    if (inputL1.data.empty())
        return;

    smoothedMix += (mix - smoothedMix) * mixSmoothCoeff;
    if (mix < 0.0005f && smoothedMix < 0.0005f)
    {
        smoothedMix = 0.0f;
        return;
    }

    // A non-finite input sample is kept out of the tank; the dry path still
    // carries it to the output stage, which removes it.
    inputStateL += ((std::isfinite (left) ? left : 0.0f) - inputStateL) * bandwidthCoeff;
    inputStateR += ((std::isfinite (right) ? right : 0.0f) - inputStateR) * bandwidthCoeff;

    lfoPhaseA += 0.72 / sampleRate;
    if (lfoPhaseA >= 1.0)
        lfoPhaseA -= 1.0;
    lfoPhaseB += 0.95 / sampleRate;
    if (lfoPhaseB >= 1.0)
        lfoPhaseB -= 1.0;
    const float sA = (float) fastmath::sinTwoPi (lfoPhaseA);
    const float cB = (float) fastmath::sinTwoPi (lfoPhaseB + 0.25); // the cosine

    const float a = diffuse (inputL2, diffuse (inputL1, inputStateL, 0.75f), 0.625f);
    const float b = diffuse (inputR2, diffuse (inputR1, inputStateR, 0.75f), 0.625f);

    const float t = delayB.back (delayB.size() - 1);
    const float o = delayA.back (delayA.size() - 1);

    // Half A.
    const float rA = readModulated (modDelayA.data, modDelayA.position, modDelayA.size(), sA * depth + modCentreA);
    const float feedA = 0.70710677f * size * (t - o) + a;
    modDelayA.write (feedA);
    dampStateA += (rA - dampStateA) * damping;
    const float dA = allpassA.atPosition();
    const float wA = dA * 0.7f + dampStateA * size;
    allpassA.write (wA);
    const float kA = dA - 0.7f * wA;
    delayA.write (kA);

    // Half B.
    const float rB = readModulated (modDelayB.data, modDelayB.position, modDelayB.size(), cB * depth + modCentreB);
    const float feedB = 0.70710677f * size * (o + t) + b;
    modDelayB.write (feedB);
    dampStateB += (rB - dampStateB) * damping;
    const float dB = allpassB.atPosition();
    const float wB = dB * 0.7f + dampStateB * size;
    allpassB.write (wB);
    const float kB = dB - 0.7f * wB;
    delayB.write (kB);

    // Whatever went into the tank this sample circulates for ever: a value
    // that is not finite empties the reverb instead of latching it.
    const float guard = feedA + feedB + wA + wB + kA + kB + inputStateL + inputStateR;
    if (! std::isfinite (guard))
    {
        reset();
        left *= 1.0f - 0.35f * smoothedMix;
        right *= 1.0f - 0.35f * smoothedMix;
        return;
    }

    const float outL = (allpassA.back (tapOffsets[1]) + modDelayA.back (tapOffsets[0])
                        - delayA.back (tapOffsets[2]) + modDelayB.back (tapOffsets[3])) * 0.4f;
    const float outR = (allpassB.back (tapOffsets[5]) + modDelayB.back (tapOffsets[4])
                        - delayB.back (tapOffsets[6]) + modDelayA.back (tapOffsets[7])) * 0.4f;

    left = outL * 1.25f * smoothedMix + (1.0f - 0.35f * smoothedMix) * left;
    right = outR * 1.25f * smoothedMix + (1.0f - 0.35f * smoothedMix) * right;
}

//==============================================================================
namespace
{
// One line's storage and write position, held in registers over a run, a
// sample or a stretch at a time. The lines only ever hold their position
// inside them, so a step wraps it.
struct LineView
{
    float* data;
    int size;
    int position;

    explicit LineView (PlateReverb::Line& line) noexcept
        : data (line.data.data()), size (line.size()), position (line.position)
    {
        if (position < 0 || position >= size)
            position = 0;
    }

    float atPosition() const noexcept { return data[position]; }

    float back (int k) const noexcept
    {
        const int index = position - k;
        return data[index < 0 ? index + size : index];
    }

    void write (float value) noexcept
    {
        data[position] = value;
        if (++position >= size)
            position = 0;
    }

    float diffuse (float v, float g) noexcept
    {
        const float d = atPosition();
        const float w = v - g * d;
        write (w);
        return g * w + d;
    }

    // n samples from index start (0 .. size - 1) on, around the end.
    void read (int start, int n, float* out) const noexcept
    {
        const int first = std::min (n, size - start);
        std::copy (data + start, data + start + first, out);
        std::copy (data, data + (n - first), out + first);
    }

    int wrapped (int index) const noexcept { return index >= size ? index - size : (index < 0 ? index + size : index); }

    // catmullRomRead's four samples and position between them, for a line
    // of four or more and a delay that lies inside it.
    void gatherRead (int writeIndex, float delaySamples, float& ym1, float& y0, float& y1, float& y2, float& t) const noexcept
    {
        double pos = (double) writeIndex - (double) delaySamples;
        if (pos < 0.0)
            pos += size;
        if (! (pos >= 0.0 && pos < (double) size))
            pos = 0.0;
        const int i = (int) pos;
        t = (float) (pos - (double) i);
        ym1 = data[i == 0 ? size - 1 : i - 1];
        y0 = data[i];
        y1 = data[i + 1 >= size ? i + 1 - size : i + 1];
        y2 = data[i + 2 >= size ? i + 2 - size : i + 2];
    }

    // The oldest sample and the n - 1 after it: what the run's steps find
    // at the write position before they write.
    void oldest (int n, float* out) const noexcept { read (position, n, out); }

    // The samples tap back from the write position after each step's write.
    void tap (int offset, int n, float* out) const noexcept { read (wrapped (position + 1 - offset), n, out); }

    void write (const float* values, int n) noexcept
    {
        const int first = std::min (n, size - position);
        std::copy (values, values + first, data + position);
        std::copy (values + first, values + n, data);
        position = wrapped (position + n);
    }
};

// The output taps as offsets inside the lines they read (a tap longer than
// its line reads it around again, as Line::back does); false when a line is
// empty or a tap negative, which the run below does not handle.
bool tapsInLines (const PlateReverb& r, int (&offsets)[8]) noexcept
{
    for (const auto* line : { &r.inputL1, &r.inputL2, &r.inputR1, &r.inputR2, &r.modDelayA, &r.allpassA,
                              &r.delayA, &r.modDelayB, &r.allpassB, &r.delayB })
        if (line->size() < 1)
            return false;

    const PlateReverb::Line* lines[8] = { &r.modDelayA, &r.allpassA, &r.delayA, &r.modDelayB,
                                          &r.modDelayB, &r.allpassB, &r.delayB, &r.modDelayA };
    for (int i = 0; i < 8; ++i)
    {
        if (r.tapOffsets[i] < 0)
            return false;
        offsets[i] = r.tapOffsets[i] % lines[i]->size();
    }
    return true;
}

// A run of samples taken stage by stage: every read of a line in a run of n
// samples lands on what the line held before the run (each line is read at
// least n samples behind its writing, and never so far back that it comes
// round to the run's writes), so each stage runs over the whole run before
// the next, and the lines take the run's writes at the end. The
// one-pole memories run sample by sample. Returns false, having changed
// nothing, where a line is too short for that, a read lies too near the
// run's own writes, or a sample would empty the tank: those runs go sample
// by sample.
constexpr int stagedRun = 32;

// Catmull-Rom curves through gathered samples (catmullRom's arithmetic,
// term for term, each lane exactly as the scalar code), a result that is
// not finite read as 0.
void curveReads (const float* ym1, const float* y0, const float* y1, const float* y2, const float* ts, float* out,
                 int count) noexcept
{
    using lanes::F4;
    const auto at = [] (const float* p) { return lanes::make (p[0], p[1], p[2], p[3]); };
    const F4 half = lanes::splat (0.5f), twoAndHalf = lanes::splat (2.5f), two = lanes::splat (2.0f);
    const F4 oneAndHalf = lanes::splat (1.5f), zero = lanes::splat (0.0f);
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const F4 a = at (ym1 + j), b = at (y0 + j), c = at (y1 + j), d = at (y2 + j), t = at (ts + j);
        const F4 c1 = half * (c - a);
        const F4 c2 = a - twoAndHalf * b + two * c - half * d;
        const F4 c3 = oneAndHalf * (b - c) + half * (d - a);
        const F4 read = ((c3 * t + c2) * t + c1) * t + b;
        lanes::store (lanes::select (lanes::isFinite (read), read, zero), out + j);
    }
    for (; j < count; ++j)
    {
        const float read = catmullRom (ym1[j], y0[j], y1[j], y2[j], ts[j]);
        out[j] = std::isfinite (read) ? read : 0.0f;
    }
}

// The allpass diffuser over a run: v in, out back (they may be one array).
void diffuseRun (const float* oldest, float* written, const float* v, float* out, float g, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const float d = oldest[k];
        const float w = v[k] - g * d;
        written[k] = w;
        out[k] = g * w + d;
    }
}

bool runStaged (PlateReverb& r, float* left, float* right, const float* sweepA, const float* sweepB,
                const int (&taps)[8], int n) noexcept
{
    LineView l1 (r.inputL1), l2 (r.inputL2), r1 (r.inputR1), r2 (r.inputR2);
    LineView mA (r.modDelayA), apA (r.allpassA), dlA (r.delayA), mB (r.modDelayB), apB (r.allpassB), dlB (r.delayB);

    for (const LineView* line : { &l1, &l2, &r1, &r2, &mA, &apA, &dlA, &mB, &apB, &dlB })
        if (line->size < n + 1)
            return false;
    const LineView* tapLines[8] = { &mA, &apA, &dlA, &mB, &mB, &apB, &dlB, &mA };
    for (int i = 0; i < 8; ++i)
        if (taps[i] < n + 1)
            return false;

    // The modulated reads, where catmullRomRead would find them.
    float delayA[stagedRun], delayB[stagedRun];
    for (int k = 0; k < n; ++k)
    {
        delayA[k] = sweepA[k] * r.depth + r.modCentreA;
        delayB[k] = sweepB[k] * r.depth + r.modCentreB;
        // Behind every write of the run so far, and not so far back that the
        // read comes round to them.
        const bool clear = delayA[k] >= (float) (n + 2) && delayA[k] <= (float) (mA.size - 2)
                           && delayB[k] >= (float) (n + 2) && delayB[k] <= (float) (mB.size - 2);
        if (! clear)
            return false;
    }

    // The mix and the input band limit, sample by sample.
    float mixes[stagedRun], stateL[stagedRun], stateR[stagedRun];
    float smoothedMix = r.smoothedMix, inputStateL = r.inputStateL, inputStateR = r.inputStateR;
    for (int k = 0; k < n; ++k)
    {
        smoothedMix += (r.mix - smoothedMix) * r.mixSmoothCoeff;
        mixes[k] = smoothedMix;
        inputStateL += ((std::isfinite (left[k]) ? left[k] : 0.0f) - inputStateL) * r.bandwidthCoeff;
        inputStateR += ((std::isfinite (right[k]) ? right[k] : 0.0f) - inputStateR) * r.bandwidthCoeff;
        stateL[k] = inputStateL;
        stateR[k] = inputStateR;
    }

    // The input diffusers.
    float oldest[stagedRun], wL1[stagedRun], wL2[stagedRun], wR1[stagedRun], wR2[stagedRun];
    float a[stagedRun], b[stagedRun];
    l1.oldest (n, oldest);
    diffuseRun (oldest, wL1, stateL, a, 0.75f, n);
    l2.oldest (n, oldest);
    diffuseRun (oldest, wL2, a, a, 0.625f, n);
    r1.oldest (n, oldest);
    diffuseRun (oldest, wR1, stateR, b, 0.75f, n);
    r2.oldest (n, oldest);
    diffuseRun (oldest, wR2, b, b, 0.625f, n);

    // The tank's cross-feed: each half's oldest sample but one.
    float t[stagedRun], o[stagedRun];
    dlB.read (dlB.wrapped (dlB.position + 1), n, t);
    dlA.read (dlA.wrapped (dlA.position + 1), n, o);

    float feedA[stagedRun], feedB[stagedRun], rA[stagedRun], rB[stagedRun];
    {
        // The modulated reads: entry 2k is half A's at sample k, 2k + 1 half
        // B's. Their curves go four at a time.
        float ym1[2 * stagedRun], y0[2 * stagedRun], y1[2 * stagedRun], y2[2 * stagedRun], ts[2 * stagedRun];
        float reads[2 * stagedRun];
        for (int k = 0; k < n; ++k)
        {
            mA.gatherRead (mA.wrapped (mA.position + k), delayA[k], ym1[2 * k], y0[2 * k], y1[2 * k], y2[2 * k], ts[2 * k]);
            mB.gatherRead (mB.wrapped (mB.position + k), delayB[k], ym1[2 * k + 1], y0[2 * k + 1], y1[2 * k + 1],
                           y2[2 * k + 1], ts[2 * k + 1]);
        }
        curveReads (ym1, y0, y1, y2, ts, reads, 2 * n);
        for (int k = 0; k < n; ++k)
        {
            rA[k] = reads[2 * k];
            rB[k] = reads[2 * k + 1];
        }
    }
    for (int k = 0; k < n; ++k)
    {
        feedA[k] = 0.70710677f * r.size * (t[k] - o[k]) + a[k];
        feedB[k] = 0.70710677f * r.size * (o[k] + t[k]) + b[k];
    }

    float dampA[stagedRun], dampB[stagedRun];
    float dampStateA = r.dampStateA, dampStateB = r.dampStateB;
    for (int k = 0; k < n; ++k)
    {
        dampStateA += (rA[k] - dampStateA) * r.damping;
        dampStateB += (rB[k] - dampStateB) * r.damping;
        dampA[k] = dampStateA;
        dampB[k] = dampStateB;
    }

    float dA[stagedRun], dB[stagedRun], wA[stagedRun], wB[stagedRun], kA[stagedRun], kB[stagedRun];
    apA.oldest (n, dA);
    apB.oldest (n, dB);
    for (int k = 0; k < n; ++k)
    {
        wA[k] = dA[k] * 0.7f + dampA[k] * r.size;
        kA[k] = dA[k] - 0.7f * wA[k];
        wB[k] = dB[k] * 0.7f + dampB[k] * r.size;
        kB[k] = dB[k] - 0.7f * wB[k];
    }

    // Whatever goes into the tank circulates for ever: a sample that is not
    // finite empties the reverb, which the sample-by-sample way handles.
    bool finite = true;
    for (int k = 0; k < n; ++k)
    {
        const float guard = feedA[k] + feedB[k] + wA[k] + wB[k] + kA[k] + kB[k] + stateL[k] + stateR[k];
        finite = finite && std::isfinite (guard);
    }
    if (! finite)
        return false;

    // The output taps read what the lines held before the run.
    float tapped[8][stagedRun];
    for (int i = 0; i < 8; ++i)
        tapLines[i]->tap (taps[i], n, tapped[i]);
    for (int k = 0; k < n; ++k)
    {
        const float outL = (tapped[1][k] + tapped[0][k] - tapped[2][k] + tapped[3][k]) * 0.4f;
        const float outR = (tapped[5][k] + tapped[4][k] - tapped[6][k] + tapped[7][k]) * 0.4f;
        left[k] = outL * 1.25f * mixes[k] + (1.0f - 0.35f * mixes[k]) * left[k];
        right[k] = outR * 1.25f * mixes[k] + (1.0f - 0.35f * mixes[k]) * right[k];
    }

    l1.write (wL1, n);
    l2.write (wL2, n);
    r1.write (wR1, n);
    r2.write (wR2, n);
    mA.write (feedA, n);
    apA.write (wA, n);
    dlA.write (kA, n);
    mB.write (feedB, n);
    apB.write (wB, n);
    dlB.write (kB, n);
    r.inputL1.position = l1.position;
    r.inputL2.position = l2.position;
    r.inputR1.position = r1.position;
    r.inputR2.position = r2.position;
    r.modDelayA.position = mA.position;
    r.allpassA.position = apA.position;
    r.delayA.position = dlA.position;
    r.modDelayB.position = mB.position;
    r.allpassB.position = apB.position;
    r.delayB.position = dlB.position;
    r.smoothedMix = smoothedMix;
    r.inputStateL = inputStateL;
    r.inputStateR = inputStateR;
    r.dampStateA = dampStateA;
    r.dampStateB = dampStateB;
    return true;
}
} // namespace

void PlateReverb::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (inputL1.data.empty() || numSamples <= 0)
        return;

    // The run below never takes the mix's way out nor reads a tap beyond its
    // line; anything else goes sample by sample.
    int taps[8];
    if (! (mix >= 0.0005f) || ! tapsInLines (*this, taps))
    {
        for (int i = 0; i < numSamples; ++i)
            process (left[i], right[i]);
        return;
    }

    const double stepA = 0.72 / sampleRate;
    const double stepB = 0.95 / sampleRate;

    int i = 0;
    while (i < numSamples)
    {
        // The sweep for up to 64 samples at a time, as process() steps it.
        constexpr int chunk = 64;
        const int n = std::min (chunk, numSamples - i);
        float sweepA[chunk], sweepB[chunk];
        double phasesA[chunk], phasesB[chunk];
        for (int k = 0; k < n; ++k)
        {
            lfoPhaseA += stepA;
            if (lfoPhaseA >= 1.0)
                lfoPhaseA -= 1.0;
            lfoPhaseB += stepB;
            if (lfoPhaseB >= 1.0)
                lfoPhaseB -= 1.0;
            phasesA[k] = lfoPhaseA;
            phasesB[k] = lfoPhaseB + 0.25;
        }
        for (int k = 0; k < n; ++k)
        {
            sweepA[k] = (float) fastmath::sinTwoPi (phasesA[k]);
            sweepB[k] = (float) fastmath::sinTwoPi (phasesB[k]); // the cosine
        }

        // Stage by stage where the lines allow; whatever is left of the
        // chunk goes sample by sample.
        int staged = 0;
        while (staged < n)
        {
            const int m = std::min (stagedRun, n - staged);
            if (! runStaged (*this, left + i + staged, right + i + staged, sweepA + staged, sweepB + staged, taps, m))
                break;
            staged += m;
        }
        if (staged == n)
        {
            i += n;
            continue;
        }

        LineView l1 (inputL1), l2 (inputL2), r1 (inputR1), r2 (inputR2);
        LineView mA (modDelayA), apA (allpassA), dlA (delayA), mB (modDelayB), apB (allpassB), dlB (delayB);
        bool cleared = false;
        int k = staged;
        for (; k < n; ++k)
        {
            float& inL = left[i + k];
            float& inR = right[i + k];
            smoothedMix += (mix - smoothedMix) * mixSmoothCoeff;

            inputStateL += ((std::isfinite (inL) ? inL : 0.0f) - inputStateL) * bandwidthCoeff;
            inputStateR += ((std::isfinite (inR) ? inR : 0.0f) - inputStateR) * bandwidthCoeff;

            const float a = l2.diffuse (l1.diffuse (inputStateL, 0.75f), 0.625f);
            const float b = r2.diffuse (r1.diffuse (inputStateR, 0.75f), 0.625f);

            const float t = dlB.back (dlB.size - 1);
            const float o = dlA.back (dlA.size - 1);

            const float rawA = catmullRomRead (mA.data, mA.size, mA.position, (double) (sweepA[k] * depth + modCentreA));
            const float rA = std::isfinite (rawA) ? rawA : 0.0f;
            const float feedA = 0.70710677f * size * (t - o) + a;
            mA.write (feedA);
            dampStateA += (rA - dampStateA) * damping;
            const float dA = apA.atPosition();
            const float wA = dA * 0.7f + dampStateA * size;
            apA.write (wA);
            const float kA = dA - 0.7f * wA;
            dlA.write (kA);

            const float rawB = catmullRomRead (mB.data, mB.size, mB.position, (double) (sweepB[k] * depth + modCentreB));
            const float rB = std::isfinite (rawB) ? rawB : 0.0f;
            const float feedB = 0.70710677f * size * (o + t) + b;
            mB.write (feedB);
            dampStateB += (rB - dampStateB) * damping;
            const float dB = apB.atPosition();
            const float wB = dB * 0.7f + dampStateB * size;
            apB.write (wB);
            const float kB = dB - 0.7f * wB;
            dlB.write (kB);

            const float guard = feedA + feedB + wA + wB + kA + kB + inputStateL + inputStateR;
            if (! std::isfinite (guard))
            {
                reset();
                inL *= 1.0f - 0.35f * smoothedMix;
                inR *= 1.0f - 0.35f * smoothedMix;
                cleared = true;
                ++k;
                break;
            }

            const float outL = (apA.back (taps[1]) + mA.back (taps[0]) - dlA.back (taps[2]) + mB.back (taps[3])) * 0.4f;
            const float outR = (apB.back (taps[5]) + mB.back (taps[4]) - dlB.back (taps[6]) + mA.back (taps[7])) * 0.4f;

            inL = outL * 1.25f * smoothedMix + (1.0f - 0.35f * smoothedMix) * inL;
            inR = outR * 1.25f * smoothedMix + (1.0f - 0.35f * smoothedMix) * inR;
        }

        if (! cleared)
        {
            inputL1.position = l1.position;
            inputL2.position = l2.position;
            inputR1.position = r1.position;
            inputR2.position = r2.position;
            modDelayA.position = mA.position;
            allpassA.position = apA.position;
            delayA.position = dlA.position;
            modDelayB.position = mB.position;
            allpassB.position = apB.position;
            delayB.position = dlB.position;
        }
        else
        {
            // The sweep ran ahead for the samples after the one that cleared
            // the tank; those go sample by sample, as process() would, from
            // the phase it had there. reset() returned the phases to rest.
            for (; k < n; ++k)
                process (left[i + k], right[i + k]);
            i += n;
            continue;
        }
        i += n;
    }
}
