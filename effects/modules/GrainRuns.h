#pragma once

#include "dsp/core/CubicRead.h"
#include "dsp/core/RationalTanh.h"
#include "dsp/lanes/WideLanes.h"
#include "effects/FxDelayBuffer.h"
#include "effects/modules/GrainTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

// Grain clouds a stretch of frames at a time.
//
// Frame by frame, a cloud adds every active grain's windowed read into two
// sums, grain after grain. Over a stretch, each grain's reads for all its
// frames are worked out in one loop and added into per-frame sums, still
// grain after grain: every frame's sums take the same additions in the same
// order, and each grain's position, window and read the same arithmetic, so
// the sound is the same to the bit. What changes is that a grain's state
// stays in registers across the stretch, four grains' window phasors turn
// side by side, and the reads skip the per-frame bookkeeping.
//
// A stretch is cut wherever a grain may start (grains start only between
// pieces) and wherever a read could see a sample that the order of work
// changes: a cloud that records its plain input pushes a piece's frames
// before reading them, so no read may reach back to a place those pushes
// overwrite; a cloud that records its own output reads before it pushes, so
// no read may reach a sample the piece has yet to write.
namespace fxtools
{
// The longest stretch worked out at once, and the shortest: fewer frames
// than that cost less played one by one.
constexpr int grainStretch = 256;
constexpr int shortestGrainStretch = 8;

// A cloud's clock, which runs whether or not a grain is free: true on the
// frames that start one.
inline bool grainClockTicks (int& counter, int interval) noexcept
{
    if (++counter < interval)
        return false;
    counter = 0;
    return true;
}

// Frames l[0..numFrames) and r[...] cut into stretches: each long enough
// goes to stretch (l, r, n), the frames of a short one to frame (l, r) one
// by one.
template <typename Stretch, typename Frame>
void playInStretches (float* l, float* r, int numFrames, Stretch&& stretch, Frame&& frame) noexcept
{
    for (int from = 0; from < numFrames; from += grainStretch)
    {
        const int n = std::min (grainStretch, numFrames - from);
        if (n >= shortestGrainStretch)
        {
            stretch (l + from, r + from, n);
            continue;
        }
        for (int i = from; i < from + n; ++i)
            frame (l[i], r[i]);
    }
}

// A capture buffer as it stands before a stretch, read as it will stand
// after `pushed` more pushes: tap, linear and cubic reads that give what
// FxDelayBuffer's tap, tapPair and tapCubic give at that frame. Only places
// that those pushes leave alone may be read (see above).
struct GrainTape
{
    const float* data = nullptr;
    int size = 0;
    int head = 0;    // where the next push lands
    int written = 0; // samples written since the last clear

    explicit GrainTape (const FxDelayBuffer& b) noexcept
        : data (b.samples()), size (b.size()), head (b.writePosition()), written (b.writtenCount())
    {
    }

    int writtenAfter (int pushed) const noexcept { return std::min (written + pushed, size); }

    // Where tap (d) lies after `pushed` pushes, for 0 <= d < size and
    // pushed <= size.
    int place (int pushed, int d) const noexcept
    {
        int index = head + pushed - 1 - d;
        if (index < 0)
            index += size;
        else if (index >= size)
            index -= size;
        return index;
    }

    float tap (int pushed, int d) const noexcept
    {
        if (d < 0 || d >= writtenAfter (pushed))
            return 0.0f;
        return data[place (pushed, d)];
    }

    // readLinear: the two neighbours of `delay`, weighted by its fraction.
    float linear (int pushed, double delay) const noexcept
    {
        if (! (delay > 0.0))
            return tap (pushed, 0);
        // Truncation is the floor here, without the library call.
        const double whole = delay < 2147483647.0 ? (double) (int) delay : std::floor (delay);
        const int d0 = (int) whole;
        const float u = (float) (delay - whole);
        float newer, older;
        if (d0 >= 0 && d0 < writtenAfter (pushed) - 1)
        {
            const int index = place (pushed, d0);
            newer = data[index];
            older = data[index > 0 ? index - 1 : size - 1];
        }
        else
        {
            newer = tap (pushed, d0);
            older = tap (pushed, d0 + 1);
        }
        return (1.0f - u) * newer + u * older;
    }

    // tapCubic: Catmull-Rom through the four neighbours of `delay`.
    float cubic (int pushed, double delay) const noexcept
    {
        if (! (delay >= 0.0) || ! (delay < (double) size + 2.0) || size == 0)
            return 0.0f;
        const int i = (int) delay;
        const float t = (float) (delay - (double) i);
        if (i >= 1 && i < writtenAfter (pushed) - 2)
        {
            const int index = place (pushed, i - 1);
            const auto at = [this] (int k) { return data[k >= 0 ? k : k + size]; };
            return catmullRom (at (index), at (index - 1), at (index - 2), at (index - 3), t);
        }
        const float y0 = tap (pushed, i);
        return catmullRom (i > 0 ? tap (pushed, i - 1) : y0, y0, tap (pushed, i + 1), tap (pushed, i + 2), t);
    }

    // linear () of this tape and of `other`, written side by side with it.
    void linearPair (const GrainTape& other, int pushed, double delay, float& mine, float& theirs) const noexcept
    {
        const bool alike = other.size == size && other.head == head && other.written == written;
        if (alike && delay > 0.0 && delay < 2147483647.0)
        {
            const int d0 = (int) delay;
            if (d0 < writtenAfter (pushed) - 1)
            {
                const float u = (float) (delay - (double) d0);
                const int index = place (pushed, d0);
                const int older = index > 0 ? index - 1 : size - 1;
                mine = (1.0f - u) * data[index] + u * data[older];
                theirs = (1.0f - u) * other.data[index] + u * other.data[older];
                return;
            }
        }
        mine = linear (pushed, delay);
        theirs = other.linear (pushed, delay);
    }

    // cubic () of this tape and of `other`, written side by side with it.
    void cubicPair (const GrainTape& other, int pushed, double delay, float& mine, float& theirs) const noexcept
    {
        const bool alike = other.size == size && other.head == head && other.written == written;
        if (! alike || ! (delay >= 1.0) || ! (delay < (double) size + 2.0))
        {
            mine = cubic (pushed, delay);
            theirs = other.cubic (pushed, delay);
            return;
        }
        const int i = (int) delay;
        if (i >= writtenAfter (pushed) - 2)
        {
            mine = cubic (pushed, delay);
            theirs = other.cubic (pushed, delay);
            return;
        }
        const float t = (float) (delay - (double) i);
        const int index = place (pushed, i - 1);
        const auto wrapped = [this] (int k) { return k >= 0 ? k : k + size; };
        const int k1 = wrapped (index - 1), k2 = wrapped (index - 2), k3 = wrapped (index - 3);
        mine = catmullRom (data[index], data[k1], data[k2], data[k3], t);
        theirs = catmullRom (other.data[index], other.data[k1], other.data[k2], other.data[k3], t);
    }
};

// out[k] = rationalTanh (gain x x[k]) for k < count, four frames side by side.
inline void saturate (const float* x, float gain, float* out, int count) noexcept
{
    using namespace lanes;
    int k = 0;
    for (; k + 4 <= count; k += 4)
        store (rationalTanh (splat (gain) * load (x + k)), out + k);
    for (; k < count; ++k)
        out[k] = ::rationalTanh (gain * x[k]);
}

// dry[k] = mixWet (dry[k], wet[k], m) for k < count, four frames side by side.
inline void mixWetInto (float* dry, const float* wet, float m, int count) noexcept
{
    using namespace lanes;
    const F4 mine = splat (m), theirs = splat (1.0f - m);
    int k = 0;
    for (; k + 4 <= count; k += 4)
        store (load (wet + k) * mine + load (dry + k) * theirs, dry + k);
    for (; k < count; ++k)
        dry[k] = TyvFx::mixWet (dry[k], wet[k], m);
}

// Grains' reads times their windows, added into a stretch's sums: each
// frame's sum takes value x gain, as the frame-by-frame sums do.
inline void addToSums (const float* values, float gain, int count, float* sum) noexcept
{
    for (int k = 0; k < count; ++k)
        sum[k] += values[k] * gain;
}

// A grain's linear reads times its windows over `count` frames of a piece,
// frame k reading `delayAt (k)` behind the head after k + 1 pushes.
template <typename DelayAt>
void linearReads (const GrainTape& tape, DelayAt&& delayAt, const float* windows, int count, float* values) noexcept
{
    for (int k = 0; k < count; ++k)
        values[k] = tape.linear (k + 1, delayAt (k)) * windows[k];
}

// The same for a grain whose delay holds still (it plays at the speed the
// head moves), when every read finds both neighbours written and in order
// in the ring: the reads walk along it a sample per frame.
inline bool steadyLinearReads (const GrainTape& tape, double delay, const float* windows, int count, float* values) noexcept
{
    if (! (delay > 0.0 && delay < 2147483647.0))
        return false;
    const int d0 = (int) delay;
    if (d0 >= tape.writtenAfter (1) - 1)
        return false;
    const int first = tape.place (1, d0);
    if (first < 1 || first + count > tape.size)
        return false;
    const float u = (float) (delay - (double) d0);
    const float a = 1.0f - u;
    const float* newer = tape.data + first;
    for (int k = 0; k < count; ++k)
        values[k] = (a * newer[k] + u * newer[k - 1]) * windows[k];
    return true;
}

// The plain reads of steadyLinearReads from two tapes written side by side,
// also where the reads start behind what the tapes hold since their clear:
// those frames read silence, until the frame whose older neighbour is the
// only one missing.
inline bool steadyLinearPairReads (const GrainTape& a, const GrainTape& b, double delay, int count, float* readsA,
                                   float* readsB) noexcept
{
    if (! (delay > 0.0 && delay < 2147483647.0))
        return false;
    if (b.size != a.size || b.head != a.head || b.written != a.written)
        return false;
    const int d0 = (int) delay;
    if (d0 >= a.size - 1)
        return false;
    const int first = a.place (1, d0);
    if (first < 1 || first + count > a.size)
        return false;

    int k = std::min (std::max (d0 - a.written, 0), count);
    std::fill (readsA, readsA + k, 0.0f);
    std::fill (readsB, readsB + k, 0.0f);
    if (k < count && d0 >= a.writtenAfter (k + 1) - 1)
    {
        a.linearPair (b, k + 1, delay, readsA[k], readsB[k]);
        ++k;
    }
    const float u = (float) (delay - (double) d0);
    const float w = 1.0f - u;
    const float* newerA = a.data + first;
    const float* newerB = b.data + first;
    for (; k < count; ++k)
    {
        readsA[k] = w * newerA[k] + u * newerA[k - 1];
        readsB[k] = w * newerB[k] + u * newerB[k - 1];
    }
    return true;
}

namespace grainlanes
{
    using namespace lanes;

    // (int) x of each lane, for lanes that fit an int.
    inline U4 truncated (D4 x) noexcept
    {
#if TYVESSA_FLOAT_LANES_SSE2 && defined(TYVESSA_LANES_AVX2)
        return { _mm256_cvttpd_epi32 (x.v) };
#elif TYVESSA_FLOAT_LANES_SSE2
        return { _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (x.lo), _mm_cvttpd_epi32 (x.hi)) };
#else
        U4 whole;
        for (int m = 0; m < 4; ++m)
            whole.v[m] = (uint32_t) (int) x.v[m];
        return whole;
#endif
    }

    // Rows into columns: a[m], b[m], c[m], d[m] become lane m's four values.
    inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept
    {
#if TYVESSA_FLOAT_LANES_SSE2
        _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
#else
        F4* rows[4] { &a, &b, &c, &d };
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                std::swap (rows[i]->v[j], rows[j]->v[i]);
#endif
    }

    // catmullRom () of four lanes, operation for operation.
    inline F4 catmullRom (F4 ym1, F4 y0, F4 y1, F4 y2, F4 t) noexcept
    {
        const F4 c1 = splat (0.5f) * (y1 - ym1);
        const F4 c2 = ym1 - splat (2.5f) * y0 + splat (2.0f) * y1 - splat (0.5f) * y2;
        const F4 c3 = splat (1.5f) * (y0 - y1) + splat (0.5f) * (y2 - ym1);
        return ((c3 * t + c2) * t + c1) * t + y0;
    }
} // namespace grainlanes

// A grain's cubic reads of two tapes written side by side, times its
// windows, over frames [from, to) of a piece: frame k reads
// start + (age + k) x step behind the head after k + 1 pushes, as
// FxDelayBuffer::tapCubicPair does at that frame (a delay below zero reads
// at zero). The delays move one way across the frames, so the first and the
// last frame bound them all.
struct GrainCubicReads
{
    const GrainTape& a;
    const GrainTape& b;
    double start, age, step;
    const float* windows;
    float* valuesA;
    float* valuesB;

    double delayAt (int k) const noexcept { return start + (age + (double) k) * step; }

    void frames (int from, int to) const noexcept
    {
        if (straight (from, to) || silent (from, to))
            return;
        // A stretch that crosses the ring's seam, or the oldest sample
        // written, in halves: most of it still reads straight.
        constexpr int shortest = 8;
        if (to - from >= 2 * shortest)
        {
            const int middle = from + (to - from) / 2;
            frames (from, middle);
            frames (middle, to);
            return;
        }
        for (int k = from; k < to; ++k)
        {
            const double delay = delayAt (k);
            float readA, readB;
            a.cubicPair (b, k + 1, delay > 0.0 ? delay : 0.0, readA, readB);
            valuesA[k] = readA * windows[k];
            valuesB[k] = readB * windows[k];
        }
    }

    // Where every frame's read finds its four neighbours written, and all of
    // them on one side of the ring's seam, the places follow from the delays
    // without the per-read checks and wraps, four frames side by side. False,
    // with nothing written, where that does not hold.
    bool straight (int from, int to) const noexcept
    {
        if (b.size != a.size || b.head != a.head || b.written != a.written)
            return false;
        const double first = delayAt (from), last = delayAt (to - 1);
        const double nearest = std::min (first, last), furthest = std::max (first, last);
        if (! (nearest >= 1.0 && furthest < (double) (a.writtenAfter (from + 1) - 2)))
            return false;

        // Frame k's newest neighbour lies at head + 1 + k - (int) delay, its
        // oldest three places before; a ring's length on when all of them
        // lie before its start.
        const int oldest = a.head + 1 + from - (int) furthest - 3;
        const int newest = a.head + to - (int) nearest;
        int seam = 0;
        if (newest < 0)
            seam = a.size;
        else if (oldest < 0 || newest >= a.size)
            return false;
        const int head = a.head + 1 + seam;

        using namespace lanes;
        int k = from;
        if (step == 0.0)
        {
            // A delay that holds still: each neighbour walks along the ring.
            const double delay = delayAt (from);
            const int i = (int) delay;
            const F4 t = splat ((float) (delay - (double) i));
            const float* pa = a.data + head - i;
            const float* pb = b.data + head - i;
            for (; k + 4 <= to; k += 4)
            {
                const F4 w = load (windows + k);
                const float* na = pa + k;
                const float* nb = pb + k;
                const F4 readA = grainlanes::catmullRom (load (na), load (na - 1), load (na - 2), load (na - 3), t);
                const F4 readB = grainlanes::catmullRom (load (nb), load (nb - 1), load (nb - 2), load (nb - 3), t);
                store (readA * w, valuesA + k);
                store (readB * w, valuesB + k);
            }
        }
        else
        {
            static constexpr double ramp[4] { 0.0, 1.0, 2.0, 3.0 };
            static constexpr uint32_t rampU[4] { 0, 1, 2, 3 };
            const D4 starts = splatD (start), ages = splatD (age), steps = splatD (step), four = splatD (4.0);
            const U4 frameRamp = loadU (rampU);
            D4 frame = splatD ((double) from) + loadD (ramp);
            for (; k + 4 <= to; k += 4)
            {
                const D4 delay = starts + (ages + frame) * steps;
                frame = frame + four;
                const U4 whole = grainlanes::truncated (delay);
                const F4 t = toFloat (delay - signedToDouble (whole));
                int oldestAt[4];
                storeI (splatU ((uint32_t) (head + k - 3)) + frameRamp - whole, oldestAt);
                const F4 w = load (windows + k);

                // Each frame's four neighbours, oldest first, turned into
                // four frames of each neighbour.
                F4 a0 = load (a.data + oldestAt[0]), a1 = load (a.data + oldestAt[1]);
                F4 a2 = load (a.data + oldestAt[2]), a3 = load (a.data + oldestAt[3]);
                grainlanes::transpose (a0, a1, a2, a3);
                store (grainlanes::catmullRom (a3, a2, a1, a0, t) * w, valuesA + k);
                F4 b0 = load (b.data + oldestAt[0]), b1 = load (b.data + oldestAt[1]);
                F4 b2 = load (b.data + oldestAt[2]), b3 = load (b.data + oldestAt[3]);
                grainlanes::transpose (b0, b1, b2, b3);
                store (grainlanes::catmullRom (b3, b2, b1, b0, t) * w, valuesB + k);
            }
        }
        for (; k < to; ++k)
        {
            const double delay = delayAt (k);
            const int i = (int) delay;
            const float t = (float) (delay - (double) i);
            const int n = head + k - i;
            valuesA[k] = catmullRom (a.data[n], a.data[n - 1], a.data[n - 2], a.data[n - 3], t) * windows[k];
            valuesB[k] = catmullRom (b.data[n], b.data[n - 1], b.data[n - 2], b.data[n - 3], t) * windows[k];
        }
        return true;
    }

    // Where every frame's four neighbours lie behind what the tapes hold
    // (a reversed grain outrunning a recording that has just begun), each
    // read is the curve through four zeros. False, with nothing written,
    // where that does not hold.
    bool silent (int from, int to) const noexcept
    {
        if (b.size != a.size || b.head != a.head || b.written != a.written)
            return false;
        const double nearest = std::min (delayAt (from), delayAt (to - 1));
        if (! (nearest >= (double) (a.writtenAfter (to) + 1)))
            return false;
        for (int k = from; k < to; ++k)
        {
            valuesA[k] = 0.0f * windows[k];
            valuesB[k] = 0.0f * windows[k];
        }
        return true;
    }
};

inline void cubicPairReads (const GrainTape& a, const GrainTape& b, double start, double age, double step,
                            const float* windows, int count, float* valuesA, float* valuesB) noexcept
{
    GrainCubicReads { a, b, start, age, step, windows, valuesA, valuesB }.frames (0, count);
}

// How many of the next `cap` frames an active grain plays: it ends after the
// frame whose advance takes its age to its length.
inline int grainFramesLeft (const Grain& g, int cap) noexcept
{
    const double rest = g.length - g.age; // exact: the age is a whole number below the length
    if (! (rest > 1.0))
        return 1;
    if (! (rest < (double) cap))
        return cap;
    const int whole = (int) rest;
    return std::min (cap, (double) whole < rest ? whole + 1 : whole);
}

// Up to four grains' windows side by side over their next frames.
struct GrainWindows
{
    static constexpr int lanes = 4;

    // out[grainStretch j + k] is grain j's window on its k-th frame, for
    // k < counts[j] <= grainStretch; each grain is left as counts[j] frames
    // of window () and advance () leave it. Ages are whole numbers, so adding
    // a count is adding ones.
    static void run (Grain* const* grains, const int* counts, int numGrains, float* out) noexcept
    {
        int left[lanes] {};
        for (int j = 0; j < numGrains; ++j)
            left[j] = counts[j];

        int done = 0;
        for (;;)
        {
            int piece = INT_MAX;
            for (int j = 0; j < numGrains; ++j)
            {
                if (left[j] <= 0)
                    continue;
                Grain& g = *grains[j];
                if (g.age != g.phasorAge || g.length != g.phasorLength || g.windowTurns != g.phasorTurns || g.phasorLeft <= 0)
                    g.anchorPhasor();
                piece = std::min (piece, std::min (left[j], g.phasorLeft));
            }
            if (piece == INT_MAX)
                break;

            // Lanes without frames left turn a still phasor nobody reads.
            double c[lanes] { 1.0, 1.0, 1.0, 1.0 }, s[lanes] {}, stepC[lanes] { 1.0, 1.0, 1.0, 1.0 }, stepS[lanes] {};
            for (int j = 0; j < numGrains; ++j)
            {
                if (left[j] <= 0)
                    continue;
                const Grain& g = *grains[j];
                c[j] = g.phasorCos;
                s[j] = g.phasorSin;
                stepC[j] = g.stepCos;
                stepS[j] = g.stepSin;
            }
            using namespace lanes;
            D4 cosine = loadD (c), sine = loadD (s);
            const D4 turnC = loadD (stepC), turnS = loadD (stepS);
            const F4 half = splat (0.5f);
            float* const o0 = out + done;
            float* const o1 = o0 + grainStretch;
            float* const o2 = o1 + grainStretch;
            float* const o3 = o2 + grainStretch;
            for (int k = 0; k < piece; ++k)
            {
                float w[lanes];
                store (half - half * toFloat (cosine), w);
                o0[k] = w[0];
                o1[k] = w[1];
                o2[k] = w[2];
                o3[k] = w[3];
                const D4 nextCos = cosine * turnC - sine * turnS;
                sine = sine * turnC + cosine * turnS;
                cosine = nextCos;
            }
            storeD (cosine, c);
            storeD (sine, s);
            for (int j = 0; j < numGrains; ++j)
            {
                if (left[j] <= 0)
                    continue;
                Grain& g = *grains[j];
                g.phasorCos = c[j];
                g.phasorSin = s[j];
                g.age += (double) piece;
                g.phasorAge += (double) piece;
                g.phasorLeft -= piece;
                left[j] -= piece;
            }
            done += piece;
        }

        for (int j = 0; j < numGrains; ++j)
            if (counts[j] > 0 && grains[j]->age >= grains[j]->length)
                grains[j]->active = false;
    }
};

// The active grains of a cloud at the start of a piece of `frames` frames,
// in their order, with how many of those frames each plays and its age at
// the start; handed on four at a time with their windows.
template <size_t MaxGrains>
struct GrainPiece
{
    Grain* grains[MaxGrains] {};
    int counts[MaxGrains] {};
    double ages[MaxGrains] {};
    int indices[MaxGrains] {};
    int size = 0;

    template <size_t N>
    void collect (Grain (&all)[N], int frames) noexcept
    {
        static_assert (N <= MaxGrains);
        size = 0;
        for (int i = 0; i < (int) N; ++i)
        {
            Grain& g = all[(size_t) i];
            if (! g.active)
                continue;
            grains[size] = &g;
            counts[size] = grainFramesLeft (g, frames);
            ages[size] = g.age;
            indices[size] = i;
            ++size;
        }
    }

    // For a cloud that records a piece's frames before its grains read them:
    // how many of its first `frames` frames may be recorded so that no read
    // reaches back to a place those pushes overwrite in a ring of
    // `ringLength` (at least one: a single frame is the frame-by-frame
    // order itself); the piece is cut to that many.
    int fitBehindRecording (int frames, int ringLength) noexcept
    {
        double furthest = 0.0;
        for (int j = 0; j < size; ++j)
        {
            const auto& g = *grains[j];
            const double rate = g.delayStep();
            const double first = g.startDelay + ages[j] * rate;
            const double last = g.startDelay + (ages[j] + (double) (counts[j] - 1)) * rate;
            furthest = std::max (furthest, std::max (first, last));
        }
        const double room = (double) ringLength - furthest - 4.0;
        if (room < (double) frames)
        {
            frames = room >= 1.0 ? (int) room : 1;
            shorten (frames);
        }
        return frames;
    }

    // Cuts every grain's share to the first `frames` frames.
    void shorten (int frames) noexcept
    {
        for (int j = 0; j < size; ++j)
            counts[j] = std::min (counts[j], frames);
    }

    // Runs the windows four grains at a time; `add (j, windows)` then adds
    // grain j's reads, windows[k] its window on its k-th frame. The grains'
    // ages move on with the windows: add reads them from ages[].
    template <typename Add>
    void play (Add&& add) noexcept
    {
        float windows[GrainWindows::lanes * grainStretch];
        for (int first = 0; first < size; first += GrainWindows::lanes)
        {
            const int n = std::min (GrainWindows::lanes, size - first);
            GrainWindows::run (grains + first, counts + first, n, windows);
            for (int lane = 0; lane < n; ++lane)
                add (first + lane, (const float*) windows + lane * grainStretch);
        }
    }
};

// A stretch of a cloud that records its plain input, in pieces: a piece runs
// from a frame that may start a grain (starts[f]: `start ()` is called
// there) up to the next, cut short where recording all its frames would
// overwrite a place its grains still read in a ring of `ringLength`.
// `play (piece, f, e)` then records frames f..e and lets the piece's grains
// read them.
template <size_t N, typename Start, typename Play>
void recordedPieces (Grain (&grains)[N], const bool* starts, int numFrames, int ringLength, Start&& start,
                     Play&& play) noexcept
{
    GrainPiece<N> piece;
    for (int f = 0; f < numFrames;)
    {
        if (starts[f])
            start();
        int e = f + 1;
        while (e < numFrames && ! starts[e])
            ++e;
        piece.collect (grains, e - f);
        e = f + piece.fitBehindRecording (e - f, ringLength);
        play (piece, f, e);
        f = e;
    }
}

// The same for a stereo cloud that records l and r into `left` and
// `right`: each piece's frames are recorded, then each of its grains adds
// its reads into the piece's sums: add (grain, age, count, windows, tapeL,
// tapeR, sumL, sumR), the tapes as the rings stood before the piece, the
// sums from the piece's first frame.
template <size_t N, typename Start, typename Add>
void recordedStereoPieces (Grain (&grains)[N], const bool* starts, int numFrames, FxDelayBuffer& left,
                           FxDelayBuffer& right, const float* l, const float* r, Start&& start, float* sumL,
                           float* sumR, Add&& add) noexcept
{
    recordedPieces (grains, starts, numFrames, left.size(), start, [&] (auto& piece, int f, int e) {
        const GrainTape tapeL (left), tapeR (right);
        left.pushRun (l + f, e - f);
        right.pushRun (r + f, e - f);
        piece.play ([&] (int j, const float* windows) {
            add (*piece.grains[j], piece.ages[j], piece.counts[j], windows, tapeL, tapeR, sumL + f, sumR + f);
        });
    });
}
// The add step of a stereo cloud whose grains read both tapes through the
// cubic curve at their own rate, each side at its own gain.
struct CubicStereoReads
{
    void operator() (const Grain& g, double age, int count, const float* windows, const GrainTape& tapeL,
                     const GrainTape& tapeR, float* pieceL, float* pieceR) const noexcept
    {
        float valuesL[grainStretch], valuesR[grainStretch];
        cubicPairReads (tapeL, tapeR, g.startDelay, age, g.delayStep(), windows, count, valuesL, valuesR);
        addToSums (valuesL, g.gainLeft, count, pieceL);
        addToSums (valuesR, g.gainRight, count, pieceR);
    }
};
} // namespace fxtools
