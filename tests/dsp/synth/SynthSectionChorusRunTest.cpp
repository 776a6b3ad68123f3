#include <gtest/gtest.h>

#include "dsp/synth/KeyEngine.h"
#include "dsp/SynthSectionTools.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace tyvtest;

// A block render hands its chorus the samples some voice sounded in. The
// chorus must take exactly those samples, in order, with the block's mode,
// and stand still after them until the next note: what a chorus of its own
// gives, fed sample by sample with the dry sound of a twin section whose
// chorus passes everything through, on the samples where the one-sample
// render of a third twin sounds.
namespace
{
struct ChorusRunCase
{
    std::string name;
    std::vector<int> modes;        // one per block, cycled
    std::vector<int> blockLengths; // cycled
    bool keyEngine = false;        // the voices render one sample at a time, with a side signal
    bool quickRelease = true;      // every voice stops a few hundred samples after its key
};

void PrintTo (const ChorusRunCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int blocks = 400;

struct Block
{
    int length, mode;
    int sounded; // one-sample render: how many of its samples some voice sounded in
};

struct Played
{
    std::vector<float> left, right;
    std::vector<Block> blocks;
};

// A chord every 4800 samples, let go 1200 samples later (each at the first
// block boundary past its time), the pitch and volume moving every sample.
// `bySample` renders with renderSample and counts the sounded samples by
// the chorus's writes (its output is not kept).
Played play (const ChorusRunCase& c, SynthSection& section, bool bySample)
{
    SynthSettings s = resolvedSettings();
    if (c.keyEngine)
        s.keyEngine = KeyModel::grandPiano;
    // VCO2 and VCO3 took the main release when the settings were resolved.
    if (c.quickRelease)
        s.egRelease = s.vco2EgRelease = s.vco3EgRelease = 0.005f;

    Played out;
    int nextChord = 0, keys[3] {};
    bool held = false;
    std::vector<float> pitch (256), semis (256, 0.0f), volume (256);
    for (int b = 0; b < blocks; ++b)
    {
        const int n = c.blockLengths[(size_t) b % c.blockLengths.size()];
        s.chorusMode = c.modes[(size_t) b % c.modes.size()];
        const int at = (int) out.left.size();
        const bool strike = at >= nextChord, release = held && at >= nextChord - 3600;
        for (int k = 0; k < 3; ++k)
        {
            if (release)
                section.noteOff (keys[k], s, -1);
            if (strike)
                section.noteOn (keys[k] = 45 + (at / 4800) % 5 + 7 * k, 0.5f + 0.1f * (float) k, s, 1);
        }
        held = strike || (held && ! release);
        if (strike)
            nextChord += 4800;

        section.updateVoices (s);
        for (int i = 0; i < n; ++i)
        {
            pitch[(size_t) i] = 1.0f + 0.001f * (float) ((b + i) % 7);
            volume[(size_t) i] = 6.0f + 0.01f * (float) i;
        }
        out.left.resize ((size_t) (at + n));
        out.right.resize ((size_t) (at + n));
        int sounded = 0;
        if (bySample)
        {
            for (int i = 0; i < n; ++i)
            {
                const int32_t before = section.chorus.writeIndex;
                float l, r;
                section.renderSample (s, pitch[(size_t) i], 0.0f, &l, &r, 120.0, 0.0, false);
                // The sounded samples open the block: a stopped voice never
                // sounds again without a note.
                if (section.chorus.writeIndex != before)
                    sounded = sounded == i ? i + 1 : -1;
            }
        }
        else
            section.renderBlock (s, pitch.data(), semis.data(), volume.data(), out.left.data() + at,
                                 out.right.data() + at, n, 120.0, 0.0, false);
        out.blocks.push_back ({ n, s.chorusMode, sounded });
    }
    return out;
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && std::memcmp (&a[i], &b[i], sizeof (float)) == 0)
        ++i;
    return i;
}

class ChorusRuns : public testing::TestWithParam<ChorusRunCase>
{
};
} // namespace

TEST_P (ChorusRuns, TakeExactlyTheSoundedSamples)
{
    const ChorusRunCase& c = GetParam();
    auto wetSection = makeSection(), drySection = makeSection(), countingSection = makeSection();
    drySection->chorus.lineLength = 0; // unprepared: it passes its input through
    const Played wet = play (c, *wetSection, false);
    Played expected = play (c, *drySection, false);
    const Played counted = play (c, *countingSection, true);

    BbdChorus chorus;
    chorus.prepare (sectionRate);
    chorus.reset();
    size_t at = 0;
    int stoppedInside = 0; // blocks whose sound ended before their last sample
    for (const Block& block : counted.blocks)
    {
        ASSERT_GE (block.sounded, 0) << "a voice sounded again after every voice had stopped";
        stoppedInside += block.sounded > 0 && block.sounded < block.length ? 1 : 0;
        for (int k = 0; k < block.sounded; ++k)
            chorus.process (expected.left[at + (size_t) k], expected.right[at + (size_t) k], block.mode);
        at += (size_t) block.length;
    }

    const size_t left = firstDifference (wet.left, expected.left), right = firstDifference (wet.right, expected.right);
    EXPECT_EQ (left, wet.left.size()) << "left differs from sample " << left;
    EXPECT_EQ (right, wet.right.size()) << "right differs from sample " << right;

    // The same state is left behind, so the next block goes on alike.
    const BbdChorus& used = wetSection->chorus;
    EXPECT_EQ (used.writeIndex, chorus.writeIndex);
    EXPECT_EQ (used.phase1, chorus.phase1);
    EXPECT_EQ (used.phase2, chorus.phase2);
    EXPECT_EQ (used.wet, chorus.wet);
    EXPECT_EQ (used.lineL, chorus.lineL);
    EXPECT_EQ (used.lineR, chorus.lineR);

    // The play is heard, and where the case means it, the sound ends inside
    // blocks that go on.
    double energy = 0.0;
    for (const float x : wet.left)
        energy += (double) x * x;
    EXPECT_GT (energy, 1.0);
    if (c.quickRelease)
    {
        EXPECT_GT (stoppedInside, 5);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ChorusRuns,
    testing::Values (ChorusRunCase { "ModeI_Blocks256_StopsInside", { 1 }, { 256 } },
                     ChorusRunCase { "ModeIandII_OddBlocks_StopsInside", { 3 }, { 255, 37, 100, 17, 1, 129 } },
                     ChorusRunCase { "ModeChangesEveryBlock_OddBlocks", { 0, 2, 2, 1, 3, 0, 0 }, { 200, 33, 256, 71 } },
                     ChorusRunCase { "KeyEngine_ModeII_Blocks100", { 2 }, { 100, 48 }, true, false },
                     ChorusRunCase { "Off_Blocks256", { 0 }, { 256 } },
                     ChorusRunCase { "ModeII_HeldNotes_Blocks256", { 2 }, { 256, 160 }, false, false }),
    [] (const testing::TestParamInfo<ChorusRunCase>& c) { return c.param.name; });
