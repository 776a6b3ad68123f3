#include "analysis/SpectralSimilarity.h"

#include "analysis/SampleFixtures.h"
#include "support/SignalMeasure.h"
#include "support/TestNames.h"

#include <thread>

using namespace tyvtest::samples;
using TyvDSP::computeMatchAccuracy;
using TyvDSP::spectralDistance;

namespace
{
constexpr double k44 = 44100.0;

std::vector<float> first (const std::vector<float>& x, size_t n)
{
    return std::vector<float> (x.begin(), x.begin() + (long) n);
}
} // namespace

TEST (SpectralSimilarity, IdenticalSoundsMatchPerfectly)
{
    const auto x = saw (330.0, 1.0, k44, adsr (0.05, 0.2, 0.6));
    EXPECT_EQ (spectralDistance (x, x, k44), 0.0f);
    EXPECT_NEAR (computeMatchAccuracy (x, x, k44), 100.0f, 0.01f);
}

TEST (SpectralSimilarity, CloserSoundsScoreCloser)
{
    const auto target = saw (330.0, 1.0, k44, adsr (0.05, 0.2, 0.6));
    const auto slightlySharp = saw (333.0, 1.0, k44, adsr (0.05, 0.2, 0.6));
    const auto octaveUp = saw (660.0, 1.0, k44, adsr (0.05, 0.2, 0.6));
    const auto sineInstead = sine (330.0, 1.0, k44, adsr (0.05, 0.2, 0.6));
    const auto slowAttack = saw (330.0, 1.0, k44, adsr (0.5, 0.2, 0.6));

    const float near = spectralDistance (target, slightlySharp, k44);
    EXPECT_GT (near, 0.0f);
    EXPECT_LT (near, spectralDistance (target, octaveUp, k44));
    EXPECT_LT (near, spectralDistance (target, sineInstead, k44));
    EXPECT_LT (near, spectralDistance (target, slowAttack, k44));

    const float accuracyNear = computeMatchAccuracy (target, slightlySharp, k44);
    EXPECT_GT (accuracyNear, computeMatchAccuracy (target, octaveUp, k44));
    EXPECT_GT (accuracyNear, computeMatchAccuracy (target, sineInstead, k44));
}

// How close a match is, as the accuracy tells it: near copies high, another
// kind of sound lower, any match at another pitch low.
namespace
{
struct AccuracyCase
{
    const char* name;
    std::function<std::vector<float>()> candidate;
    float lo, hi;
};

void PrintTo (const AccuracyCase& c, std::ostream* os) { *os << c.name; }

std::vector<float> accuracyTarget() { return saw (220.0, 1.5, k44, adsr (0.01, 0.2, 0.8)); }

const AccuracyCase accuracyCases[] = {
    { "the same sound", [] { return accuracyTarget(); }, 99.9f, 100.0f },
    { "a slightly darker sawtooth",
      [] { return tone (220.0, 1.5, k44, [] (int k) { return 0.6 * std::pow (k, -1.3); }, 40, adsr (0.01, 0.2, 0.8)); },
      70.0f, 99.0f },
    { "a sine on the same note", [] { return sine (220.0, 1.5, k44, adsr (0.01, 0.2, 0.8)); }, 10.0f, 60.0f },
    { "the same sawtooth an octave down", [] { return saw (110.0, 1.5, k44, adsr (0.01, 0.2, 0.8)); }, 0.0f, 30.0f },
    { "the same sawtooth two octaves down", [] { return saw (55.0, 1.5, k44, adsr (0.01, 0.2, 0.8)); }, 0.0f, 30.0f },
    { "the same sawtooth an octave up", [] { return saw (440.0, 1.5, k44, adsr (0.01, 0.2, 0.8)); }, 0.0f, 30.0f },
};

class MatchAccuracy : public testing::TestWithParam<AccuracyCase>
{
};
} // namespace

TEST_P (MatchAccuracy, SaysHowCloseTheMatchIs)
{
    const AccuracyCase& c = GetParam();
    const float accuracy = computeMatchAccuracy (accuracyTarget(), c.candidate(), k44);
    EXPECT_GE (accuracy, c.lo);
    EXPECT_LE (accuracy, c.hi);
}

INSTANTIATE_TEST_SUITE_P (Candidates, MatchAccuracy, testing::ValuesIn (accuracyCases),
                          [] (const testing::TestParamInfo<AccuracyCase>& param) {
                              return tyvtest::identifierWords (param.param.name, false);
                          });

TEST (SpectralSimilarity, SilentCandidateCostsTheWholeSpectrumAndEnvelope)
{
    const auto target = sine (440.0, 0.5, k44);
    const std::vector<float> silence (target.size(), 0.0f);

    // Every frame adds a full mel term, no frame a centroid term; the
    // envelope term is the mean of the target's 16 segment levels.
    const size_t segment = target.size() / 16;
    double levels = 0.0;
    for (size_t s = 0; s < 16; ++s)
        levels += tyvtest::rms (target, s * segment, (s + 1) * segment);
    EXPECT_NEAR (spectralDistance (target, silence, k44), 1.0 + 0.7 * levels / 16.0, 1.0e-4);
    EXPECT_LT (computeMatchAccuracy (target, silence, k44), 2.0f);
}

TEST (SpectralSimilarity, OnlyTheCommonLengthIsCompared)
{
    const auto a = saw (220.0, 3000.0 / k44, k44);
    const auto b = saw (230.0, 5000.0 / k44, k44);
    EXPECT_EQ (spectralDistance (a, b, k44), spectralDistance (a, first (b, 3000), k44));
    EXPECT_EQ (computeMatchAccuracy (a, b, k44), computeMatchAccuracy (a, first (b, 3000), k44));
}

TEST (SpectralSimilarity, FewerThan1024SamplesGiveFixedFigures)
{
    const auto a = saw (220.0, 1023.0 / k44, k44);
    const auto b = sine (300.0, 1023.0 / k44, k44);
    EXPECT_EQ (spectralDistance (a, b, k44), 1.0f);
    EXPECT_EQ (computeMatchAccuracy (a, b, k44), 0.0f);
    EXPECT_EQ (spectralDistance (a, saw (220.0, 1.0, k44), k44), 1.0f) << "the shorter side decides";
}

//==============================================================================
// The mel bands.

TEST (MelFilterBank, BandsSpan40HzTo14kHzOrJustBelowNyquist)
{
    struct Case
    {
        double rate;
        int bottomBin; // the first bin the lowest band reaches
        int topBin;    // the last bin the top band reaches
    };
    // 40 Hz is 0.93 bins at 44.1 kHz, 5.12 at 8 kHz; 14 kHz is 325.08 bins
    // at 44.1 kHz and 298.7 at 48 kHz; at 8 kHz the top edge is 3920 Hz,
    // 501.76 bins; at 22.05 kHz it is 10804.5 Hz.
    for (const Case c : { Case { 44100.0, 1, 325 }, Case { 48000.0, 1, 298 }, Case { 8000.0, 6, 501 },
                          Case { 22050.0, 2, 501 } })
    {
        const auto bank = TyvDSP::melFilterBankFor (c.rate);
        ASSERT_EQ (bank->bins, 512);
        EXPECT_EQ (bank->firstBin[0], c.bottomBin) << c.rate;
        EXPECT_EQ (bank->lastBin[TyvDSP::MelFilterBank::numBands - 1], c.topBin) << c.rate;
        for (int b = 0; b < TyvDSP::MelFilterBank::numBands; ++b)
        {
            EXPECT_EQ (bank->row (b)[0], 0.0f) << "the DC bin takes no part";
            float top = 0.0f;
            for (int k = 0; k < bank->bins; ++k)
            {
                EXPECT_GE (bank->row (b)[k], 0.0f);
                EXPECT_LE (bank->row (b)[k], 1.0f);
                top = std::max (top, bank->row (b)[k]);
            }
            if (b >= 10) // the low bands are narrower than a bin
            {
                EXPECT_GT (top, 0.5f) << "band " << b << " at " << c.rate;
            }
        }
    }
}

TEST (MelFilterBank, EachRateGetsItsOwnBandsWhateverCameFirst)
{
    // A bank built first at 48 kHz must not serve a 22.05 kHz sample: its
    // top band would sit at 6.4 kHz of the slower signal.
    const auto fast = TyvDSP::melFilterBankFor (48000.0);
    const auto slow = TyvDSP::melFilterBankFor (22050.0);
    TyvDSP::MelFilterBank fresh;
    TyvDSP::buildMelFilterBank (fresh, 1024, 22050.0, 40.0f, 14000.0f);
    EXPECT_EQ (slow->weights, fresh.weights);
    EXPECT_NE (slow->weights, fast->weights);

    // What a listener would notice: content between 6.4 and 10.8 kHz counts
    // at 22.05 kHz, whatever rate was measured before.
    const double rate = 22050.0;
    const auto plain = sine (1000.0, 0.5, rate);
    auto withAir = plain;
    const auto air = sine (9000.0, 0.5, rate);
    for (size_t i = 0; i < withAir.size(); ++i)
        withAir[i] += air[i];
    spectralDistance (plain, plain, 48000.0);
    // Centroid and level alone come to about 0.23; the bands add about 0.55.
    EXPECT_GT (spectralDistance (plain, withAir, rate), 0.5f);
}

TEST (MelFilterBank, ConcurrentFirstUsersShareOneCompleteBank)
{
    constexpr int threads = 8;
    const double rates[4] = { 11025.0, 32000.0, 88200.0, 176400.0 };
    std::vector<std::shared_ptr<const TyvDSP::MelFilterBank>> got (threads * 4);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&, t] {
            for (int r = 0; r < 4; ++r)
                got[(size_t) (t * 4 + (r + t) % 4)] = TyvDSP::melFilterBankFor (rates[(r + t) % 4]);
        });
    for (auto& thread : pool)
        thread.join();

    for (int r = 0; r < 4; ++r)
    {
        TyvDSP::MelFilterBank fresh;
        TyvDSP::buildMelFilterBank (fresh, 1024, rates[r], 40.0f, 14000.0f);
        for (int t = 0; t < threads; ++t)
        {
            const auto& bank = got[(size_t) (t * 4 + r)];
            ASSERT_NE (bank, nullptr);
            EXPECT_EQ (bank->weights, fresh.weights) << rates[r];
            EXPECT_EQ (bank.get(), got[(size_t) r].get()) << "one bank per rate";
        }
    }
}
