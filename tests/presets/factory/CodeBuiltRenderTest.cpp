#include <gtest/gtest.h>

#include "support/OfflineRender.h"
#include "support/ProcessorFixture.h"
#include "CodeBuiltTestTools.h"

#include <cmath>
#include <ostream>
#include <string>

// Every finished preset of a series, applied to the processor the way a
// program change does and played for one held note, must sound: finite,
// silent before the note, clearly audible with it and short of the top of
// the scale.
namespace
{
struct SeriesPlay
{
    const char* prefix;
    int note;
    double holdSeconds; // long enough for the slowest attack of the series to speak
    const char* zone = ""; // for the splits: which side of middle C the note falls on

    std::string name() const { return std::string (prefix) + zone; }
};

void PrintTo (const SeriesPlay& s, std::ostream* os) { *os << s.name(); }

const SeriesPlay plays[] = {
    { "KEY", 60, 0.6 }, { "PAD", 60, 1.5 }, { "BAS", 45, 0.6 },
    { "BRS", 60, 0.6 }, { "ARP", 60, 0.6 }, { "LED", 67, 0.6 },
    { "EXP", 60, 1.0 }, { "ARC", 48, 1.0 }, { "AST", 60, 1.0 }, { "SEQ", 48, 0.6 },
    { "SPL", 48, 0.6, "Low" }, { "SPL", 72, 1.0, "High" }, { "MOD", 60, 0.8 },
};

constexpr double rate = 44100.0;
constexpr float audiblePeak = 0.003f; // about -50 dBFS
constexpr float highestPeak = 0.9f;

class SeriesRender : public tyvtest::ProcessorFixture, public testing::WithParamInterface<SeriesPlay>
{
};

TEST_P (SeriesRender, EveryPresetPlaysAHeldNoteAudiblyFiniteAndUnclipped)
{
    const auto& play = GetParam();
    const auto& series = tyvtest::seriesNamed (play.prefix);
    const auto list = tyvtest::builtListHolding (series);

    prepare (rate, 512);
    tyvtest::OfflineRender host (*processor, 512);
    const int hold = (int) (play.holdSeconds * rate);
    const int release = (int) (0.2 * rate);

    for (size_t i = 0; i < series.records.size(); ++i)
    {
        auto preset = list[(size_t) series.firstEntry + i];
        preset.synth.resolveInheritedVoiceSettings();
        processor->applyPreset (preset);
        // As a host does between takes: nothing of the sound before rings on.
        prepare (rate, 512);

        // Silence before the note, once the program-change fade has passed.
        const auto before = host.render (2048);

        host.noteOn (host.position, play.note, 100);
        const auto held = host.render (hold);
        host.noteOff (host.position, play.note);
        const auto after = host.render (release);
        host.add (host.position, juce::MidiMessage::allNotesOff (1));

        const float peak = std::max (held.peak(), after.peak());
        const auto levels = [&] {
            return preset.name + ": peak " + std::to_string (peak) + ", before the note "
                   + std::to_string (before.peak()) + ", held rms " + std::to_string (held.rms());
        };
        EXPECT_TRUE (held.allFinite() && after.allFinite()) << preset.name;
        EXPECT_GE (peak, audiblePeak) << levels();
        EXPECT_LT (before.peak(), 1.0e-4f) << "nothing sounds before the note: " << levels();
        EXPECT_LE (peak, highestPeak) << levels();
    }
}

INSTANTIATE_TEST_SUITE_P (CodeBuilt, SeriesRender, testing::ValuesIn (plays),
                          [] (const testing::TestParamInfo<SeriesPlay>& row) { return row.param.name(); });
} // namespace
