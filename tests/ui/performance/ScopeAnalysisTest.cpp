/*
 * Tests the scope's signal analysis and the helpers that turn its results into readout text.
 * SyntheticRing builds a 4096-sample stereo ring from a function of time, and ScopeAnalysis reads
 * it through a ScopeRing and a write index. Results stay in the analysis object between calls, so
 * some tests call it repeatedly to let a reading settle, and others preset the pitch to see
 * whether it moves. The spectrum tests repeat the band-to-bin formula, so they must change
 * together with it.
 */
#include <gtest/gtest.h>

#include "ui/performance/ScopeAnalysis.h"

#include <cmath>
#include <functional>
#include <vector>

using TyvUI::ScopeAnalysis;
using TyvUI::ScopeRing;

namespace
{
constexpr double pi = 3.14159265358979323846;

// A ring as the engine leaves it: the last 4096 samples of a signal, the
// newest just before `writeIndex`.
struct SyntheticRing
{
    // Must stay a power of two, because fill() wraps positions with size - 1 as a bit mask.
    static constexpr int size = 4096;
    RelaxedAtomic<float> left[size] {}, right[size] {};
    int writeIndex = 0;

    // sample (t) for t = 0..4095, t = 4095 the newest.
    void fill (int newWriteIndex, const std::function<std::pair<float, float> (int)>& sample)
    {
        writeIndex = newWriteIndex;
        for (int t = 0; t < size; ++t)
        {
            const auto [l, r] = sample (t);
            // The mask wraps negative positions too: with writeIndex 0 and t 4095 the sum is -1,
            // which becomes 4095, the slot just before index 0.
            const int position = (writeIndex - size + t) & (size - 1);
            left[position] = l;
            right[position] = r;
        }
    }

    void fillSine (double hz, float amplitude, int newWriteIndex = 1234, double rate = 44100.0)
    {
        fill (newWriteIndex, [=] (int t) {
            // The phase follows t and not the ring position, so another write index moves the
            // samples in the ring but leaves the signal the same.
            const auto v = (float) (amplitude * std::sin (2.0 * pi * hz * t / rate));
            return std::pair<float, float> (v, v);
        });
    }

    ScopeRing ring() const { return { left, right, size }; }
};

struct PitchCase
{
    double hz;
    const char* note;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PitchCase.
void PrintTo (const PitchCase& c, std::ostream* os)
{
    *os << c.hz << " Hz -> " << c.note;
}

class ScopePitch : public testing::TestWithParam<PitchCase>
{
};
} // namespace

TEST_P (ScopePitch, ASineReadsItsNote)
{
    SyntheticRing ring;
    ring.fillSine (GetParam().hz, 0.5f);
    ScopeAnalysis analysis;
    analysis.pitchHz = 100.0f; // far from every case: the reading has to move there
    for (int tick = 0; tick < 40; ++tick)
        analysis.analyse (ring.ring(), ring.writeIndex, 44100.0, 10.0f, false);

    // Three per cent of 440 Hz is 13.2 Hz, about half a semitone, so the note name below is a
    // check of its own.
    EXPECT_NEAR (analysis.pitchHz, GetParam().hz, GetParam().hz * 0.03);
    const auto readout = TyvUI::pitchReadout (analysis.pitchHz, analysis.peakDb);
    EXPECT_TRUE (readout.endsWith ("(" + juce::String (GetParam().note) + ")")) << readout;
    // Half amplitude is -6.02 dBFS at the peak, and a sine's RMS lies 3.01 dB lower, at -9.03.
    EXPECT_NEAR (analysis.peakDb, 20.0 * std::log10 (0.5), 0.1);
    EXPECT_NEAR (analysis.rmsDb, 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.2);
}

INSTANTIATE_TEST_SUITE_P (Notes, ScopePitch,
                          testing::Values (PitchCase { 440.0, "A4" }, PitchCase { 220.0, "A3" }, PitchCase { 261.63, "C4" },
                                           PitchCase { 1000.0, "B5" }),
                          [] (const testing::TestParamInfo<PitchCase>& row) { return std::string ("note") + row.param.note; });

TEST (ScopeAnalysis, NoteNames)
{
    EXPECT_EQ (TyvUI::noteNameForPitch (440.0f), "A4");
    EXPECT_EQ (TyvUI::noteNameForPitch (466.16f), "A#4");
    EXPECT_EQ (TyvUI::noteNameForPitch (8.18f), "C-1");
    EXPECT_EQ (TyvUI::noteNameForPitch (30000.0f), "G9"); // held at note 127
    EXPECT_EQ (TyvUI::pitchReadout (440.0f, -46.0f), "-- Hz"); // too quiet to name
}

TEST (ScopeAnalysis, SilenceReadsFloorsAndWideStereo)
{
    SyntheticRing ring;
    ScopeAnalysis analysis;
    analysis.analyse (ring.ring(), 0, 44100.0, 10.0f, true);
    EXPECT_EQ (analysis.peakDb, -96.0f);
    EXPECT_EQ (analysis.rmsDb, -96.0f);
    // Silence has no energy to divide by, so the 1 is a chosen value here and not a measured one.
    EXPECT_EQ (analysis.correlation, 1.0f);
    EXPECT_EQ (TyvUI::levelReadout (analysis.peakDb), "-96.0 dBFS");
    EXPECT_EQ (TyvUI::correlationReadout (analysis.correlation), "1.00 (WIDE STEREO)");
    EXPECT_EQ (TyvUI::pitchReadout (analysis.pitchHz, analysis.peakDb), "-- Hz");
    for (float bar : analysis.spectrumBars)
        EXPECT_EQ (bar, 0.0f);
}

TEST (ScopeAnalysis, CorrelationWords)
{
    const struct
    {
        float sign;
        const char* word;
    } cases[] = { { 1.0f, "1.00 (WIDE STEREO)" }, { -1.0f, "-1.00 (OUT OF PHASE!)" } };
    for (const auto& c : cases)
    {
        SyntheticRing ring;
        ring.fill (77, [&] (int t) {
            const auto v = (float) std::sin (t * 0.05);
            return std::pair<float, float> (v, c.sign * v);
        });
        ScopeAnalysis analysis;
        analysis.analyse (ring.ring(), ring.writeIndex, 44100.0, 10.0f, false);
        EXPECT_EQ (TyvUI::correlationReadout (analysis.correlation), c.word);
    }
    EXPECT_EQ (TyvUI::correlationReadout (0.5f), "0.50 (NATURAL)");
    EXPECT_EQ (TyvUI::correlationReadout (0.0f), "0.00 (DIFFUSE)");
}

TEST (ScopeAnalysis, WindowLengthFollowsTimeAndRate)
{
    SyntheticRing ring;
    ScopeAnalysis analysis;
    // The length is ms * rate / 1000, held to 2048: 50 ms at 44.1 kHz would be 2205. In the last
    // two rows, rates of 0 and 8000 give the lengths of 44.1 kHz, 441 and 88, although 2 ms at 8
    // kHz would be 16.
    const struct
    {
        float ms;
        double rate;
        size_t samples;
    } cases[] = { { 50.0f, 44100.0, 2048 }, { 2.0f, 44100.0, 88 }, { 10.0f, 96000.0, 960 }, { 10.0f, 0.0, 441 }, { 2.0f, 8000.0, 88 } };
    for (const auto& c : cases)
    {
        analysis.analyse (ring.ring(), 0, c.rate, c.ms, false);
        EXPECT_EQ (analysis.scopeLeft.size(), c.samples) << c.ms << " ms at " << c.rate;
        EXPECT_EQ (analysis.scopeRight.size(), c.samples);
    }
}

TEST (ScopeAnalysis, WindowsAcrossTheRingStartReadTheRingEnd)
{
    // Write indices just past 0: the search start and the spectrum lie
    // before position 0 and must come from the ring's end, in order.
    for (int writeIndex : { 0, 1, 45, 299, 4095 })
    {
        SyntheticRing ring;
        // Neighbouring samples differ by 1/4096, so a window that is off by a single sample fails.
        // For write index 299 the window starts at 299 - 2348 = -2049, which wraps to position
        // 2047.
        ring.fill (writeIndex, [] (int t) { return std::pair<float, float> ((float) t / 4096.0f, -(float) t / 4096.0f); });
        ScopeAnalysis analysis;
        analysis.analyse (ring.ring(), writeIndex, 44100.0, 50.0f, true);

        ASSERT_EQ (analysis.scopeLeft.size(), 2048u);
        // No rising crossing in a ramp: the window starts at the search
        // start, n + 300 samples before the newest.
        const float first = (float) (4096 - 2048 - 300) / 4096.0f;
        for (size_t i = 0; i < analysis.scopeLeft.size(); ++i)
        {
            ASSERT_FLOAT_EQ (analysis.scopeLeft[i], first + (float) i / 4096.0f) << "write index " << writeIndex << ", sample " << i;
            ASSERT_FLOAT_EQ (analysis.scopeRight[i], -analysis.scopeLeft[i]);
        }
    }
}

TEST (ScopeAnalysis, UntriggeredSignalKeepsThePitch)
{
    SyntheticRing ring;
    // A constant level has no rising crossing and so no period to measure, yet the level readings
    // must still update.
    ring.fill (3000, [] (int) { return std::pair<float, float> (0.4f, 0.4f); });
    ScopeAnalysis analysis;
    analysis.pitchHz = 123.0f;
    analysis.analyse (ring.ring(), ring.writeIndex, 44100.0, 10.0f, false);
    EXPECT_EQ (analysis.pitchHz, 123.0f);
    EXPECT_NEAR (analysis.peakDb, 20.0 * std::log10 (0.4), 0.01);
}

TEST (ScopeAnalysis, SpectrumPeaksAtTheSineBand)
{
    SyntheticRing ring;
    ring.fillSine (1000.0, 0.5f);
    ScopeAnalysis analysis;
    for (int tick = 0; tick < 20; ++tick)
        analysis.analyseSpectrum (ring.ring(), ring.writeIndex);

    // The band whose bin holds 1 kHz (bin 11.6 of 512 points at 44.1 kHz).
    int loudest = 0;
    for (int i = 1; i < ScopeAnalysis::numBands; ++i)
        if (analysis.spectrumBars[(size_t) i] > analysis.spectrumBars[(size_t) loudest])
            loudest = i;
    // Bins are 86.13 Hz apart, so the 100 Hz tolerance admits bins 11 (947 Hz) and 12 (1034 Hz),
    // which bands 16 and 17 map to.
    const int bin = juce::jlimit (1, 255, (int) (std::pow (loudest / 64.0, 2.3) * 250.0 + 1.0));
    EXPECT_NEAR (bin * 44100.0 / 512.0, 1000.0, 100.0);
    EXPECT_GT (analysis.spectrumBars[(size_t) loudest], 0.5f);
    EXPECT_LT (analysis.spectrumBars[60], 0.2f);
}

TEST (ScopeAnalysis, BandPositionInvertsTheBinSpacing)
{
    for (int band : { 5, 16, 40, 63 })
    {
        // The bin is left unrounded so that the round trip can be exact: band 40 gives bin 85.8,
        // about 7391 Hz, and comes back as 40.
        const double t = band / 64.0;
        const double bin = std::pow (t, 2.3) * 250.0 + 1.0;
        EXPECT_NEAR (TyvUI::spectrumBandPosition ((float) (bin * 44100.0 / 512.0), 44100.0), band, 0.01) << band;
    }
    // 20 Hz is bin 0.23, below the first band's bin 1, and 22050 Hz is bin 256, past the last
    // band's 242, so both are held at the ends.
    EXPECT_EQ (TyvUI::spectrumBandPosition (20.0f, 44100.0), 0.0f);
    EXPECT_EQ (TyvUI::spectrumBandPosition (22050.0f, 44100.0), 63.0f);
}
