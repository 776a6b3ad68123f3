#include "engine/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using tyvtest::OfflineRender;
using tyvtest::Rendered;

// A host may split the same stream into blocks of any size, and change the
// size from one call to the next; the sound must not follow the split. Each
// pattern renders the same notes as 512-sample blocks do, from a fresh
// engine, and must match them beyond rounding.
namespace
{
struct BlockPattern
{
    const char* name;
    std::vector<int> sizes; // repeated to the end of the render
};

void PrintTo (const BlockPattern& pattern, std::ostream* os)
{
    *os << pattern.name;
}

const BlockPattern patterns[] = {
    { "Halves", { 256 } },
    { "ThirteenBetweenHalves", { 256, 13, 243 } },
    { "Sevens", { 7 } },
    { "Ones", { 1 } },
    { "Irregular", { 1, 2, 3, 7, 16, 17, 255, 256, 100, 33, 64, 5, 128, 31, 500, 77 } },
};

struct Sound
{
    const char* name;
    bool synth, brass, strings;
    // Knobs turned once the engine runs: their smoothing glides through the notes.
    std::vector<std::pair<const char*, float>> turned;
};

const Sound sounds[] = {
    { "synth", true, false, false, {} },
    { "brass", false, true, false, {} },
    { "all sections", true, true, true, {} },
    { "synth gliding into a ringing filter", true, false, false,
      { { "SYNTH_VCF_RESO", 10.0f }, { "SYNTH_VCF_CUTOFF", 6.0f }, { "SYNTH_VCF_MODE", 1.0f }, { "SYNTH_VCF_DRIVE", 6.0f } } },
    { "brass gliding", false, true, false, { { "BRASS_VCF_RESO", 9.0f }, { "BRASS_VCF_CUTOFF", 3.0f } } },
};

class HostBlockSizes : public tyvtest::EngineFixture, public testing::WithParamInterface<BlockPattern>
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int longest = 512;
    static constexpr int length = 28800; // 0.6 s: the notes overlap, so the engine never sleeps

    // Chords struck and released at odd places inside blocks, a bend between
    // them and a note struck while others ring; the first note comes with the
    // first sample, before a quiet engine could fall asleep.
    static void play (OfflineRender& host)
    {
        host.noteOn (0, 48, 110);
        host.noteOn (37, 55, 100);
        host.noteOn (301, 60, 90);
        host.add (5003, juce::MidiMessage::pitchWheel (1, 11000));
        host.noteOff (9001, 48);
        host.noteOn (13001, 67, 120);
        host.noteOff (20011, 55);
        host.noteOff (20011, 60);
    }

    Rendered renderIn (const Sound& sound, const std::vector<int>& sizes)
    {
        freshProcessor();
        sectionsOn (sound.synth, sound.brass, sound.strings);
        start (rate, longest);
        for (const auto& knob : sound.turned)
            setParameter (knob.first, knob.second);
        play (*host);

        Rendered out;
        for (size_t b = 0; host->position < length; ++b)
        {
            const int n = std::min (sizes[b % sizes.size()], length - host->position);
            host->renderBlock (n);
            const auto& buffer = host->buffer;
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
        return out;
    }
};

TEST_P (HostBlockSizes, SoundAsInWholeBlocks)
{
    for (const auto& sound : sounds)
    {
        const Rendered whole = renderIn (sound, { longest });
        const Rendered split = renderIn (sound, GetParam().sizes);
        ASSERT_EQ (split.size(), whole.size());
        ASSERT_GT (whole.peak(), 0.05f) << sound.name << ": the notes sound";

        float most = 0.0f;
        int first = -1;
        for (int i = 0; i < whole.size(); ++i)
        {
            const float d = std::max (std::abs (split.left[(size_t) i] - whole.left[(size_t) i]),
                                      std::abs (split.right[(size_t) i] - whole.right[(size_t) i]));
            if (d > 1.0e-6f && first < 0)
                first = i;
            most = std::max (most, d);
        }
        EXPECT_LE (most, 1.0e-6f) << sound.name << ": differs from sample " << first;
    }
}

INSTANTIATE_TEST_SUITE_P (Patterns, HostBlockSizes, testing::ValuesIn (patterns),
                          [] (const testing::TestParamInfo<BlockPattern>& p) { return std::string (p.param.name); });
} // namespace
