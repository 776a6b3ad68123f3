#include "analysis/AnalysisRate.h"
#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"

#include "analysis/SampleFixtures.h"
#include "support/TestNames.h"

#include <mutex>
#include <set>

using namespace tyvtest::samples;

namespace
{
juce::AudioBuffer<float> sineBuffer (double hz, double seconds, double rate, double level = 0.5)
{
    const auto n = (int) std::floor (seconds * rate);
    juce::AudioBuffer<float> b (1, n);
    for (int i = 0; i < n; ++i)
        b.setSample (0, i, (float) (level * std::sin (twoPi * hz * i / rate)));
    return b;
}

// Root mean square of samples from..to-1 of channel 0.
double rms (const juce::AudioBuffer<float>& b, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) b.getSample (0, i) * b.getSample (0, i);
    return std::sqrt (sum / std::max (1, to - from));
}

struct RateCase
{
    const char* name;
    double inRate;
};

void PrintTo (const RateCase& c, std::ostream* os) { *os << c.name; }

class DownToAnalysisRate : public testing::TestWithParam<RateCase>
{
};

// The conversion's own start-up and tail, left out of the comparisons.
constexpr int edge = 64;
} // namespace

// What the measures read lies in the pass band: a tone comes through at its
// level and phase, sample for sample what the tone is at the new rate.
TEST_P (DownToAnalysisRate, KeepsATonePlayedInThePassBand)
{
    const double inRate = GetParam().inRate;
    const double out = TyvDSP::highestAnalysisRate;
    for (const double hz : { 196.0, 1000.0, 15000.0 })
    {
        const auto tone = sineBuffer (hz, 0.25, inRate);
        juce::AudioBuffer<float> converted;
        ASSERT_TRUE (TyvDSP::resampleDown (tone, inRate, out, converted));
        ASSERT_EQ (converted.getNumSamples(), (int) std::floor (tone.getNumSamples() * out / inRate + 1.0e-9));

        double worst = 0.0;
        for (int m = edge; m < converted.getNumSamples() - edge; ++m)
            worst = std::max (worst, std::abs (converted.getSample (0, m) - 0.5 * std::sin (twoPi * hz * m / out)));
        EXPECT_LT (worst, 0.002) << hz << " Hz";
    }
}

// Above the new Nyquist frequency a tone would fold back as a false partial;
// it is filtered out instead.
TEST_P (DownToAnalysisRate, RemovesWhatWouldFoldBack)
{
    const double inRate = GetParam().inRate;
    for (const double hz : { 27000.0, 33000.0, 0.45 * inRate })
    {
        if (hz >= 0.5 * inRate || hz < 27000.0)
            continue;
        juce::AudioBuffer<float> converted;
        ASSERT_TRUE (TyvDSP::resampleDown (sineBuffer (hz, 0.25, inRate), inRate, TyvDSP::highestAnalysisRate, converted));
        const double level = rms (converted, edge, converted.getNumSamples() - edge) / (0.5 / std::sqrt (2.0));
        EXPECT_LT (level, 1.0e-3) << hz << " Hz comes through at " << juce::Decibels::gainToDecibels (level) << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (AnalysisRate, DownToAnalysisRate,
                          testing::Values (RateCase { "768 kHz", 768000.0 }, RateCase { "96 kHz", 96000.0 },
                                           RateCase { "88.2 kHz", 88200.0 }, RateCase { "352.8 kHz", 352800.0 },
                                           RateCase { "an odd 50001 Hz", 50001.0 },
                                           RateCase { "a fractional 96000.5 Hz", 96000.5 }),
                          [] (const testing::TestParamInfo<RateCase>& param) {
                              return tyvtest::identifierWords (param.param.name, true);
                          });

TEST (AnalysisRate, ACancelStopsTheConversion)
{
    std::atomic<bool> cancel { true };
    juce::AudioBuffer<float> converted;
    EXPECT_FALSE (TyvDSP::resampleDown (sineBuffer (440.0, 1.0, 768000.0), 768000.0, 48000.0, converted, &cancel));
}

// A file faster than the analysis rate is decoded at that rate and analysed
// as its twin made at that rate is; files at it or below keep their own.
TEST (AnalysisRate, AFastFileIsAnalysedAsItsTwinAtTheAnalysisRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto tone = [] (double rate) { return bufferOf (saw (196.0, 1.0, rate, adsr (0.03, 0.2, 0.6))); };
    const auto fast = writeWav ("fast.wav", tone (768000.0), 768000.0, 24);
    const auto twin = writeWav ("twin.wav", tone (48000.0), 48000.0, 24);

    const auto decoded = TyvDSP::decodeSampleFile (formats, fast);
    ASSERT_TRUE (decoded.errorMessage.isEmpty()) << decoded.errorMessage;
    EXPECT_EQ (decoded.sampleRate, 48000.0);
    EXPECT_EQ (decoded.buffer.getNumSamples(), 48000);

    const auto a = TyvDSP::matchSampleFile (formats, fast, false);
    const auto b = TyvDSP::matchSampleFile (formats, twin, false);
    ASSERT_TRUE (a.success && b.success) << a.errorMessage << b.errorMessage;
    EXPECT_EQ (a.midiNote, b.midiNote);
    EXPECT_NEAR (a.pitchHz, b.pitchHz, 0.05f);
    EXPECT_EQ (a.vco1Wave, b.vco1Wave);
    EXPECT_NEAR (a.vcfCutoff, b.vcfCutoff, 0.05f);
    EXPECT_NEAR (a.attackSeconds, b.attackSeconds, 0.006f);
    EXPECT_NEAR (a.sustainLevel, b.sustainLevel, 0.02f);

    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto file = writeWav ("own.wav", tone (rate), rate);
        const auto own = TyvDSP::decodeSampleFile (formats, file);
        EXPECT_EQ (own.sampleRate, rate);
        EXPECT_EQ (own.buffer.getNumSamples(), (int) rate);
    }
}

// What a refined match costs grows with the samples it renders and measures:
// a fast file's search renders at the analysis rate, as much as its twin's.
TEST (AnalysisRate, AFastFileIsSearchedAtTheCostOfItsTwin)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto tone = [] (double rate) { return bufferOf (saw (196.0, 1.0, rate, adsr (0.03, 0.2, 0.6))); };

    struct Cost
    {
        std::mutex lock;
        std::set<double> rates;
        int64_t samples = 0;
    };
    const auto search = [&formats] (const juce::File& file, Cost& cost) {
        TyvDSP::MatchOptions options;
        // A stand-in for the voices: the search's bookkeeping without its renders.
        options.render = [&cost] (const TyvDSP::SampleAnalysisResult&, int n, int, double rate) {
            const std::lock_guard<std::mutex> guard (cost.lock);
            cost.rates.insert (rate);
            cost.samples += n;
            return std::vector<float> ((size_t) n, 0.0f);
        };
        return TyvDSP::matchSampleFile (formats, file, true, options);
    };

    Cost fast, twin;
    const auto a = search (writeWav ("fast.wav", tone (768000.0), 768000.0, 24), fast);
    const auto b = search (writeWav ("twin.wav", tone (48000.0), 48000.0, 24), twin);
    ASSERT_TRUE (a.success && b.success) << a.errorMessage << b.errorMessage;
    EXPECT_EQ (fast.rates, std::set<double> { 48000.0 });
    EXPECT_EQ (fast.samples, twin.samples);
    EXPECT_EQ (a.testCount, b.testCount);
}
