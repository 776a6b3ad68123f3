#pragma once

#include "dsp/lanes/WideLanes.h"

// The modal synthesizer's sixteen two-pole modes over a piece of frames,
// eight side by side: in two registers of four, or in one of eight in the
// file that builds this for AVX2 (see FloatLanes.h). Every lane's arithmetic
// is the scalar arithmetic, and the sums take the modes in the same order
// in both builds, so both give the same bits.
namespace modalmodes
{
constexpr int numModes = 16;

struct Bank
{
    float* y1;
    float* y2;
    const float* feedback1;
    const float* feedback2;
    const float* drive;
};

// ring () of the AVX2 build; only where the processor has AVX2.
void ringWithAvx2 (const Bank& bank, const float* modeDrive, int numFrames, float* sumL, float* sumR) noexcept;

inline namespace TYVESSA_LANES_ISA
{
// The modes driven by modeDrive[0 .. numFrames); sumL and sumR take each
// frame's modes leaned left and right. Mode i leans by h = 0.22 (i mod 4):
// even modes take 0.65 + h on the left and 0.35 - h / 2 on the right, odd
// modes the other way round. Modes i, i + 4, i + 8 and i + 12 add up in the
// i-th of four partial sums, which add up as (p0 + p1) + (p2 + p3).
inline void ring (const Bank& bank, const float* modeDrive, int numFrames, float* sumL, float* sumR) noexcept
{
    using namespace lanes;
    const auto load8 = [] (const float* p) { return join (load (p), load (p + 4)); };
    const auto store8 = [] (F8 x, float* p) {
        store (lowHalf (x), p);
        store (highHalf (x), p + 4);
    };
    const auto splat8 = [] (float x) { return Pack<F8>::splat (x); };

    constexpr float h[4] = { 0.22f * 0.0f, 0.22f * 1.0f, 0.22f * 2.0f, 0.22f * 3.0f };
    const F4 leanL = make (0.65f + h[0], 0.35f - 0.5f * h[1], 0.65f + h[2], 0.35f - 0.5f * h[3]);
    const F4 leanR = make (0.35f - 0.5f * h[0], 0.65f + h[1], 0.35f - 0.5f * h[2], 0.65f + h[3]);
    const F8 leanL8 = join (leanL, leanL), leanR8 = join (leanR, leanR);
    const F8 tiny = splat8 (1.0e-15f), zero = splat8 (0.0f), lowest = splat8 (-3.5f), highest = splat8 (3.5f);
    const F4 zero4 = splat (0.0f);

    F8 last[2], older[2], f1[2], f2[2], gain[2];
    M8 lastTiny[2];
    for (int half = 0; half < 2; ++half)
    {
        last[half] = load8 (bank.y1 + 8 * half);
        older[half] = load8 (bank.y2 + 8 * half);
        f1[half] = load8 (bank.feedback1 + 8 * half);
        f2[half] = load8 (bank.feedback2 + 8 * half);
        gain[half] = load8 (bank.drive + 8 * half);
        lastTiny[half] = abs (last[half]) <= tiny;
    }

    for (int i = 0; i < numFrames; ++i)
    {
        const F8 driveIn = splat8 (modeDrive[i]);
        F8 leanedL[2], leanedR[2];
        for (int half = 0; half < 2; ++half)
        {
            F8 y = f1[half] * last[half] + gain[half] * driveIn - f2[half] * older[half];
            // A mode dies once both of its last outputs are negligible. Zeroing
            // one output alone, near a zero crossing of a still-ringing mode,
            // would feed it energy and keep it circling just above the
            // threshold. What is kept as the last output is negligible
            // exactly when y is: the clamp leaves small values alone.
            const M8 tinyNow = abs (y) <= tiny;
            const M8 dies = tinyNow & lastTiny[half];
            older[half] = select (dies, zero, last[half]);
            y = minOf (maxOf (select (dies, zero, y), lowest), highest);
            last[half] = y;
            lastTiny[half] = tinyNow;
            leanedL[half] = leanL8 * y;
            leanedR[half] = leanR8 * y;
        }
        const F4 partsL = (((zero4 + lowHalf (leanedL[0])) + highHalf (leanedL[0])) + lowHalf (leanedL[1])) + highHalf (leanedL[1]);
        const F4 partsR = (((zero4 + lowHalf (leanedR[0])) + highHalf (leanedR[0])) + lowHalf (leanedR[1])) + highHalf (leanedR[1]);
        float pl[4], pr[4];
        store (partsL, pl);
        store (partsR, pr);
        sumL[i] = (pl[0] + pl[1]) + (pl[2] + pl[3]);
        sumR[i] = (pr[0] + pr[1]) + (pr[2] + pr[3]);
    }

    for (int half = 0; half < 2; ++half)
    {
        store8 (last[half], bank.y1 + 8 * half);
        store8 (older[half], bank.y2 + 8 * half);
    }
}
} // namespace TYVESSA_LANES_ISA
} // namespace modalmodes
