#include <gtest/gtest.h>

#include "dsp/oscillators/WavetableBank.h"
#include "support/SignalMeasure.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int N = WavetableBank::tableSize;

std::vector<float> tableCopy (int shape, int level)
{
    const float* t = WavetableBank::table (WavetableBank::get(), shape, level);
    return std::vector<float> (t, t + N);
}

// Amplitude of each harmonic of a single-cycle table (index = partial number).
std::vector<double> harmonics (int shape, int level)
{
    auto mag = tyvtest::magnitudeSpectrum (tableCopy (shape, level), N, tyvtest::Window::none);
    for (auto& m : mag)
        m *= 2.0 / N;
    return mag;
}
} // namespace

TEST (WavetableBank, EveryTablePeaksAtPointNineTwoExceptSilentOnes)
{
    for (int shape = 0; shape < WavetableBank::numShapes; ++shape)
        for (int level = 0; level < WavetableBank::numLevels; ++level)
        {
            const auto t = tableCopy (shape, level);
            // The shimmer shape starts at partial 6, so levels with at most 4
            // partials hold nothing at all.
            if (shape == 34 && level >= 5)
                EXPECT_EQ (tyvtest::peakAbs (t), 0.0f) << "level " << level;
            else
                EXPECT_NEAR (tyvtest::peakAbs (t), 0.92f, 1e-6f) << "shape " << shape << " level " << level;
        }
}

TEST (WavetableBank, EachLevelHoldsNoPartialAboveItsLimit)
{
    for (int shape = 0; shape < WavetableBank::numShapes; ++shape)
        for (int level = 0; level < WavetableBank::numLevels; ++level)
        {
            const auto h = harmonics (shape, level);
            const int limit = WavetableBank::partialsAtLevel (level);
            double worst = 0.0;
            for (size_t n = (size_t) limit + 1; n < h.size(); ++n)
                worst = std::max (worst, h[n]);
            EXPECT_LT (worst, 1e-5) << "shape " << shape << " level " << level;
        }
}

TEST (WavetableBank, TopLevelIsTheFundamentalSineWithItsRecipePhase)
{
    float amplitudes[129] = {}, phases[129] = {};
    for (int shape = 0; shape < WavetableBank::numShapes; ++shape)
    {
        if (shape == 34)
            continue;
        WavetableBank::shapeRecipe (shape, amplitudes, phases, 128);
        const auto t = tableCopy (shape, 7);
        for (int k = 0; k < N; k += 37)
            ASSERT_NEAR (t[(size_t) k], 0.92 * std::sin (2.0 * 3.141592653589793 * k / N + phases[1]), 2e-6)
                << "shape " << shape << " sample " << k;
    }
}

TEST (WavetableBank, SpectraFollowTheRecipes)
{
    struct Case
    {
        int shape;
        std::vector<int> present;  // partials that must sound
        std::vector<int> absent;   // partials that must be silent
    };
    const std::vector<Case> cases = {
        { 1, { 1, 3, 5, 127 }, { 2, 4, 6, 128 } },                  // odd partials only
        { 12, { 1, 3, 7, 11, 19, 27, 37, 49 }, { 2, 4, 5, 48, 50 } }, // FM bell list
        { 20, { 1, 5, 9, 13, 125 }, { 2, 3, 4, 6, 7, 8 } },           // every fourth
        { 24, { 1, 2, 3 }, { 4, 5, 8 } },                             // three drawbars
        { 34, { 6, 16, 36 }, { 1, 2, 3, 4, 5, 37, 40 } },             // shimmer band
        { 44, { 2, 3, 8 }, {} },                                     // robot vox
    };

    for (const auto& c : cases)
    {
        const auto h = harmonics (c.shape, 0);
        for (int n : c.present)
            EXPECT_GT (h[(size_t) n], 1e-3) << "shape " << c.shape << " partial " << n;
        for (int n : c.absent)
            EXPECT_LT (h[(size_t) n], 1e-5) << "shape " << c.shape << " partial " << n;
    }

    // Relative levels inside a list: FM bell partial 3 at 0.75 / 0.95 of partial 1.
    const auto bell = harmonics (12, 0);
    EXPECT_NEAR (bell[3] / bell[1], 0.75 / 0.95, 1e-4);
    // Robot vox: odd partials carry a fifth of the formant weight of even ones.
    float a[129] = {}, p[129] = {};
    WavetableBank::shapeRecipe (44, a, p, 128);
    const auto robot = harmonics (44, 0);
    EXPECT_NEAR (robot[3] / robot[2], a[3] / a[2], 1e-4);
    EXPECT_LT (a[3] / a[2], 0.5f);
}

TEST (WavetableBank, RecipeClearsItsRangeAndFallsBackToASine)
{
    for (int shape : { 5, -1, WavetableBank::numShapes, 1000 })
    {
        float a[129], p[129];
        std::fill (a, a + 129, 7.0f);
        std::fill (p, p + 129, 7.0f);
        WavetableBank::shapeRecipe (shape, a, p, 100);
        EXPECT_EQ (a[1], 1.0f) << shape;
        for (int n = 2; n <= 100; ++n)
            ASSERT_EQ (a[n], 0.0f) << shape;
        for (int n = 1; n <= 100; ++n)
            ASSERT_EQ (p[n], 0.0f) << shape;
        EXPECT_EQ (a[101], 7.0f) << "entries beyond maxPartial stay untouched";
        EXPECT_EQ (a[0], 7.0f) << "entry 0 is never written";
    }

    // A partial list entry beyond maxPartial is left out, not written past the end.
    float a[17], p[17];
    std::fill (a, a + 17, 7.0f);
    WavetableBank::shapeRecipe (12, a, p, 10); // FM bell lists partials up to 49
    EXPECT_FLOAT_EQ (a[7], 0.6f);
    EXPECT_EQ (a[11], 7.0f);
}

TEST (WavetableBank, ReadClampsShapesWrapsPhasesAndInterpolatesAcrossTheSeam)
{
    const float* bank = WavetableBank::get();
    EXPECT_EQ (WavetableBank::read (bank, -3, 0.3), WavetableBank::read (bank, 0, 0.3));
    EXPECT_EQ (WavetableBank::read (bank, 60, 0.3), WavetableBank::read (bank, 47, 0.3));
    EXPECT_EQ (WavetableBank::read (bank, 9, 1.25), WavetableBank::read (bank, 9, 0.25));
    EXPECT_EQ (WavetableBank::read (bank, 9, -0.75), WavetableBank::read (bank, 9, 0.25));

    const float* t = WavetableBank::table (bank, 9, 0);
    EXPECT_FLOAT_EQ (WavetableBank::read (bank, 9, 2047.5 / 2048.0), 0.5f * (t[2047] + t[0]));

    // A phase a hair below zero is a hair below a whole cycle: the start of the
    // table, not an extrapolation far beyond it.
    EXPECT_NEAR (WavetableBank::read (bank, 9, -1e-18), t[0], 1e-6f);
    EXPECT_TRUE (std::isfinite (WavetableBank::read (bank, 9, std::nan (""))));
    EXPECT_EQ (WavetableBank::read (nullptr, 9, 0.1), 0.0f);
}

TEST (WavetableBank, ConcurrentFirstCallersAllSeeOneCompleteBank)
{
    // Each test runs in its own process, so these threads race for the build.
    std::atomic<bool> go { false };
    std::vector<const float*> seen (4, nullptr);
    std::vector<float> peaks (4, 0.0f);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&, i] {
            while (! go.load())
                std::this_thread::yield();
            seen[(size_t) i] = WavetableBank::get();
            const float* last = WavetableBank::table (seen[(size_t) i], 47, 0);
            peaks[(size_t) i] = *std::max_element (last, last + N);
        });
    go = true;
    for (auto& t : threads)
        t.join();

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (seen[(size_t) i], seen[0]);
        EXPECT_GT (peaks[(size_t) i], 0.5f); // the last shape built is already there
    }
}

TEST (WavetableBank, BuildIntoAFreshBufferMatchesTheSharedBank)
{
    std::vector<float> fresh ((size_t) WavetableBank::totalSize, 0.0f);
    WavetableBank::build (fresh.data());
    EXPECT_TRUE (std::equal (fresh.begin(), fresh.end(), WavetableBank::get()));
}
