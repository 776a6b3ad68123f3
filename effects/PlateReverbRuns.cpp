#include "effects/PlateReverb.h"

#include "dsp/lanes/KernelChoice.h"
#include "effects/PlateReverbRunKernel.h"

#include <algorithm>

// PlateReverb::processBlock: runs of samples in groups of four lanes, on the
// widest build of the runs the processor has.
namespace
{
// The shortest line and the shortest tap bound a run: every read of a line
// in a run lands on what the line held before it (each line is read at least
// a run's length behind its writing, and never so far back that it comes
// round to the run's writes). A multiple of four; 0 where no run fits. The
// taps come back as offsets inside the lines they read (a tap longer than
// its line reads it around again, as Line::back does).
//
// A tap shorter than a run reads the run's own writes, which the run's
// groups (at most eight samples) have made by then where the tap and its
// line's writes lie in one piece in the line: runs may be as long as the
// shortest line allows there (inPlace), where no tap is eight or shorter.
platereverbruns::RunLengths longestStagedRuns (const PlateReverb& r, int (&taps)[8]) noexcept
{
    int shortestLine = platereverbruns::longestRun + 1;
    for (const auto* line : { &r.inputL1, &r.inputL2, &r.inputR1, &r.inputR2, &r.modDelayA, &r.allpassA,
                              &r.delayA, &r.modDelayB, &r.allpassB, &r.delayB })
        shortestLine = std::min (shortestLine, line->size());

    const PlateReverb::Line* lines[8] = { &r.modDelayA, &r.allpassA, &r.delayA, &r.modDelayB,
                                          &r.modDelayB, &r.allpassB, &r.delayB, &r.modDelayA };
    int shortestTap = shortestLine;
    for (int i = 0; i < 8; ++i)
    {
        if (r.tapOffsets[i] < 0 || lines[i]->size() < 1)
            return {};
        taps[i] = r.tapOffsets[i] % lines[i]->size();
        shortestTap = std::min (shortestTap, taps[i]);
    }
    const int anywhere = std::max (0, (std::min (shortestLine, shortestTap) - 1) & ~3);
    return { anywhere, shortestTap > 8 ? std::max (anywhere, (shortestLine - 1) & ~3) : anywhere };
}
} // namespace

void PlateReverb::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (inputL1.data.empty() || numSamples <= 0)
        return;

    // The runs never take the mix's way out nor read a tap beyond its line;
    // anything else goes sample by sample.
    int taps[8];
    const platereverbruns::RunLengths longest = mix >= 0.0005f ? longestStagedRuns (*this, taps) : platereverbruns::RunLengths {};
    if (longest.anywhere < 4)
    {
        for (int i = 0; i < numSamples; ++i)
            process (left[i], right[i]);
        return;
    }

#if TYVESSA_HAS_AVX2_KERNELS
    if (lanes::wideKernelsInUse())
    {
        platereverbruns::runWithAvx2 (*this, left, right, numSamples, taps, longest);
        return;
    }
#endif
    platereverbruns::run (*this, left, right, numSamples, taps, longest);
}
