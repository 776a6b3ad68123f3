#include <gtest/gtest.h>

#include "dsp/lanes/DecimatorLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The voices' halfband decimators over a whole span must give the bits they
// give a pair at a time, the repair of a broken input included.
namespace
{
constexpr int width = 8;

struct PairCut
{
    const char* name;
    std::vector<int> pairs; // span lengths in pairs, taken in turn
    int brokenAt;           // the sample where lane 2 meets an infinity, or -1
};

// A case prints as its name in test listings.
void PrintTo (const PairCut& c, std::ostream* os) { *os << c.name; }

class DecimatorSpans : public testing::TestWithParam<PairCut>
{
};

float tone (int lane, int n)
{
    return 0.7f * std::sin (0.013f * (float) ((lane + 1) * n)) + (n % (lane + 3) == 0 ? 0.05f : 0.0f);
}
} // namespace

TEST_P (DecimatorSpans, GiveTheBitsOfPairByPair)
{
    constexpr int run = 300; // pairs
    const PairCut& cut = GetParam();
    std::vector<float> in ((std::size_t) (2 * run * width)), expected ((std::size_t) (run * width)), got (expected.size());
    for (int n = 0; n < 2 * run; ++n)
        for (int i = 0; i < width; ++i)
            in[(std::size_t) (n * width + i)] = n == cut.brokenAt && i == 2 ? INFINITY : tone (i, n);

    voicelanes::DecimatorLanes<width> stepped {}, spanned {};
    for (auto* d : { &stepped, &spanned })
    {
        for (int k = 0; k < voicelanes::DecimatorLanes<width>::sections; ++k)
            std::fill (d->a[k], d->a[k] + width, 0.01f * (float) k);
        std::fill (d->b[0], d->b[0] + width, -0.02f);
        std::fill (d->delayedOdd, d->delayedOdd + width, 0.1f);
    }
    int start = 0;
    for (int k = 0; start < run; ++k)
    {
        const int n = std::min (cut.pairs[(std::size_t) k % cut.pairs.size()], run - start);
        for (int t = start; t < start + n; ++t)
            stepped.process (&in[(std::size_t) (2 * t * width)], &in[(std::size_t) ((2 * t + 1) * width)],
                             &expected[(std::size_t) (t * width)]);
        spanned.processPairs (&in[(std::size_t) (2 * start * width)], n, &got[(std::size_t) (start * width)]);
        start += n;
        ASSERT_EQ (std::memcmp (&spanned, &stepped, sizeof stepped), 0) << "states after pair " << start;
    }
    for (std::size_t s = 0; s < got.size(); ++s)
        ASSERT_EQ (std::memcmp (&got[s], &expected[s], sizeof (float)), 0)
            << "lane " << s % width << ", pair " << s / width << ": " << got[s] << " against " << expected[s];
}

// In place, as the voices run it: each pair's result lands on a row already read.
TEST (DecimatorSpans, RunInPlace)
{
    constexpr int pairs = 40;
    std::vector<float> in ((std::size_t) (2 * pairs * width)), expected ((std::size_t) (pairs * width));
    for (int n = 0; n < 2 * pairs; ++n)
        for (int i = 0; i < width; ++i)
            in[(std::size_t) (n * width + i)] = tone (i, n);
    voicelanes::DecimatorLanes<width> stepped {}, spanned {};
    for (int t = 0; t < pairs; ++t)
        stepped.process (&in[(std::size_t) (2 * t * width)], &in[(std::size_t) ((2 * t + 1) * width)],
                         &expected[(std::size_t) (t * width)]);
    spanned.processPairs (in.data(), pairs, in.data());
    EXPECT_EQ (std::memcmp (in.data(), expected.data(), expected.size() * sizeof (float)), 0);
}

INSTANTIATE_TEST_SUITE_P (Cuts, DecimatorSpans,
                          testing::Values (PairCut { "SinglePairs", { 1 }, -1 }, PairCut { "OddLengths", { 3, 16, 1, 7 }, -1 },
                                           PairCut { "BrokenEvenSample", { 16, 32 }, 101 },
                                           PairCut { "BrokenOddSample", { 5, 9 }, 58 }),
                          [] (const testing::TestParamInfo<PairCut>& param) { return std::string (param.param.name); });
