#include "dsp/oscillators/WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <vector>

const float* WavetableBank::get()
{
    // The runtime's once-only initialisation of statics makes concurrent first
    // callers wait for one complete build; afterwards this is a plain read.
    static const float* const bank = [] {
        static float tables[totalSize]; // zero-initialised
        build (tables);
        return static_cast<const float*> (tables);
    }();
    return bank;
}

void WavetableBank::build (float* tables)
{
    if (tables == nullptr)
        return;

    constexpr double twoPi = 6.283185307179586;
    float amplitudes[maxPartials + 1];
    float phases[maxPartials + 1];
    std::vector<double> sums ((size_t) tableSize);

    for (int shape = 0; shape < numShapes; ++shape)
    {
        std::fill (amplitudes, amplitudes + maxPartials + 1, 0.0f);
        std::fill (phases, phases + maxPartials + 1, 0.0f);
        shapeRecipe (shape, amplitudes, phases, maxPartials);

        // Partials are added in rising order and each level is taken from the
        // running sums when its last partial is in: the same sums as adding
        // 1 .. N afresh for every level, at half the cost.
        std::fill (sums.begin(), sums.end(), 0.0);
        int nextLevel = numLevels - 1;

        for (int n = 1; n <= maxPartials && nextLevel >= 0; ++n)
        {
            if (amplitudes[n] > 0.0001f)
            {
                const double a = amplitudes[n], ph = phases[n];
                for (int k = 0; k < tableSize; ++k)
                    sums[(size_t) k] += a * std::sin ((double) n * twoPi * (double) k / (double) tableSize + ph);
            }

            while (nextLevel >= 0 && partialsAtLevel (nextLevel) == n)
            {
                float* t = tables + ((size_t) shape * numLevels + (size_t) nextLevel) * tableSize;
                float peak = 0.0f;
                for (int k = 0; k < tableSize; ++k)
                {
                    t[k] = (float) sums[(size_t) k];
                    peak = std::max (peak, std::abs (t[k]));
                }

                // A table with nothing in its partial range stays silent.
                if (peak > 0.0001f)
                {
                    const float gain = peakLevel / peak;
                    for (int k = 0; k < tableSize; ++k)
                        t[k] *= gain;
                }
                --nextLevel;
            }
        }
    }
}

const float* WavetableBank::table (const float* bank, int shape, int level) noexcept
{
    shape = std::clamp (shape, 0, numShapes - 1);
    level = std::clamp (level, 0, numLevels - 1);
    return bank + ((size_t) shape * numLevels + (size_t) level) * tableSize;
}

float WavetableBank::readTable (const float* t, double phase) noexcept
{
    double position = (phase - std::floor (phase)) * tableSize;
    // A phase a hair below a whole cycle can round up to a full table length;
    // that is the start of the cycle. A non-finite phase reads the start too.
    if (! (position >= 0.0 && position < (double) tableSize))
        position = 0.0;

    const int i = (int) position;
    const float frac = (float) (position - (double) i);
    const float a = t[i];
    const float b = t[(i + 1) & (tableSize - 1)];
    return a + (b - a) * frac;
}

float WavetableBank::read (const float* bank, int shape, double phase) noexcept
{
    if (bank == nullptr)
        return 0.0f;
    return readTable (table (bank, shape, 0), phase);
}
