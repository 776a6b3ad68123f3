#include "support/OfflineRender.h"
#include "support/ProcessorFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

// The whole factory set as a player meets it: every program chosen while the
// processor plays, one note held on each. Each must sound, stay finite and
// short of clipping, and cost the audio thread no allocation. The held
// levels, after the trims, are printed series by series for the sound
// designer's notes.
namespace
{
struct Span
{
    const char* series;
    int first, last; // list entries, inclusive
    int note;
    double holdSeconds; // enough for the slowest attack of the span to speak
};

void PrintTo (const Span& s, std::ostream* os) { *os << s.series; }

const Span spans[] = {
    { "DefaultAndSYN", 0, 49, 60, 0.9 }, { "KEY", 50, 85, 60, 0.5 },  { "PAD", 86, 115, 60, 1.2 },
    { "BAS", 116, 167, 45, 0.4 },        { "BRS", 168, 197, 60, 0.5 }, { "ARP", 198, 227, 60, 0.5 },
    { "LED", 228, 255, 67, 0.5 },        { "EXP", 256, 285, 60, 1.0 }, { "ARC", 286, 325, 48, 0.9 },
    { "AST", 326, 360, 60, 1.0 },        { "SEQ", 361, 400, 48, 0.5 }, { "SPL", 401, 428, 60, 0.6 },
    { "MOD", 429, 458, 60, 0.7 },        { "RIV01to50", 459, 508, 60, 0.7 },
    { "RIV51to100", 509, 558, 60, 0.7 }, { "Vintage", 559, 585, 60, 0.9 },
};

constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr float audiblePeak = 0.003f; // about -50 dBFS
constexpr float clipping = 1.0f;

class FactorySetPlayback : public tyvtest::ProcessorFixture, public testing::WithParamInterface<Span>
{
};

TEST_P (FactorySetPlayback, EachProgramChosenWhilePlayingSoundsCleanly)
{
    const auto& span = GetParam();
    ASSERT_EQ (processor->getNumPrograms(), 586);
    prepare (rate, block);
    tyvtest::OfflineRender host (*processor, block);
    const int hold = (int) (span.holdSeconds * rate);
    const int release = (int) (0.15 * rate);

    std::vector<double> heldDb;
    std::string loudest, softest;
    double loudestDb = -1000.0, softestDb = 1000.0;
    for (int program = span.first; program <= span.last; ++program)
    {
        processor->setCurrentProgram (program);
        host.render (block * 4); // the program-change fade, under the tail of the sound before

        host.noteOn (host.position, span.note, 100);
        const auto held = host.render (hold);
        host.noteOff (host.position, span.note);
        const auto after = host.render (release);
        host.add (host.position, juce::MidiMessage::allNotesOff (1));

        const auto name = processor->getProgramName (program).toStdString();
        const float peak = std::max (held.peak(), after.peak());
        EXPECT_TRUE (held.allFinite() && after.allFinite()) << name;
        EXPECT_GE (peak, audiblePeak) << name;
        EXPECT_LT (peak, clipping) << name;

        const double db = 20.0 * std::log10 (std::max (held.rms(), 1.0e-9));
        heldDb.push_back (db);
        if (db > loudestDb)
            loudestDb = db, loudest = name;
        if (db < softestDb)
            softestDb = db, softest = name;
    }
    EXPECT_EQ (host.allocations, 0u) << "the audio thread allocated while programs changed";

    std::sort (heldDb.begin(), heldDb.end());
    std::printf ("[ levels   ] %s: held rms %.1f dB (%s) .. %.1f dB (%s), median %.1f dB\n", span.series, softestDb,
                 softest.c_str(), loudestDb, loudest.c_str(), heldDb[heldDb.size() / 2]);
}

INSTANTIATE_TEST_SUITE_P (FactorySet, FactorySetPlayback, testing::ValuesIn (spans),
                          [] (const testing::TestParamInfo<Span>& row) { return std::string (row.param.series); });

// Two plug-in instances may be created at the same moment by a host's
// threads; each builds its own factory set.
TEST (FactorySetConstruction, TwoProcessorsBuiltAtOnceOnTwoThreadsHoldTheSameSet)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TyvAudioProcessor> a, b;
    std::thread first ([&a] { a = std::make_unique<TyvAudioProcessor>(); });
    std::thread second ([&b] { b = std::make_unique<TyvAudioProcessor>(); });
    first.join();
    second.join();

    ASSERT_EQ (a->getNumPrograms(), b->getNumPrograms());
    ASSERT_GE (a->getNumPrograms(), 586);
    for (int i = 0; i < 586; ++i)
        ASSERT_EQ (a->getProgramName (i), b->getProgramName (i)) << i;
}
} // namespace
