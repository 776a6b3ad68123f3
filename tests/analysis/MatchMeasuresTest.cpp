#include "analysis/CandidateRenderer.h"
#include "analysis/SampleAnalysis.h"

#include "analysis/InstrumentFixtures.h"
#include "analysis/SampleFixtures.h"
#include "support/TestNames.h"

#include <cmath>

// What the analysis reads from sounds like those users drop: the pitch from
// the steady part after the onset and in the right octave, the matched patch
// sounding at that pitch, the attack as the rise to the held level, and the
// sections from what brass and bowed strings do that other sounds do not.

using TyvDSP::SampleAnalysisResult;
using namespace tyvtest::samples;
using namespace tyvtest::instruments;

namespace
{
constexpr double k44 = 44100.0;
constexpr double k48 = 48000.0;
constexpr double k96 = 96000.0;

SampleAnalysisResult analyse (const juce::AudioBuffer<float>& buffer, double rate, bool refine = false)
{
    SampleAnalysisResult r;
    TyvDSP::analyzeSample (r, buffer, rate, refine);
    return r;
}

double hzOf (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }

juce::AudioBuffer<float> mono (const std::vector<float>& x) { return bufferOf (x); }

// Two slightly detuned, slowly bowed sawtooths, one per side.
juce::AudioBuffer<float> wideEnsemble (double hz, double rate)
{
    const auto left = saw (hz, 1.5, rate, adsr (0.15, 0.2, 0.8));
    const auto right = saw (hz * 1.0045, 1.5, rate, adsr (0.15, 0.2, 0.8));
    return bufferOf (left, &right);
}

struct Sound
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
    double rate;
};

std::string soundName (const char* name) { return tyvtest::identifierWords (name, false); }
} // namespace

//==============================================================================
// Pitch: read after the onset, in the octave whose partials are all there.

namespace
{
struct PitchCase
{
    Sound sound;
    int midiNote;
};

void PrintTo (const PitchCase& c, std::ostream* os) { *os << c.sound.name; }

const PitchCase pitchCases[] = {
    { { "sine A4 after 50 ms of silence", [] { return mono (play (plain (440.0, false), k44, 0.05)); }, k44 }, 69 },
    { { "sawtooth A4 after a decoder's lead",
        [] { return mono (play (plain (440.0, false), k44, decoderLead (k44))); }, k44 },
      69 },
    { { "bowed E4 after a decoder's lead at 48 kHz",
        [] { return mono (play (bowedStrings (hzOf (64)), k48, decoderLead (k48))); }, k48 },
      64 },
    { { "organ A3 over a weak fundamental", [] { return mono (play (organ (hzOf (57)), k44)); }, k44 }, 57 },
    { { "organ A3 at 96 kHz", [] { return mono (play (organ (hzOf (57)), k96)); }, k96 }, 57 },
    { { "bowed E4 over a faint fundamental", [] { return mono (play (bowedStrings (hzOf (64)), k44)); }, k44 }, 64 },
    { { "bass E2", [] { return mono (play (bass (hzOf (40)), k44)); }, k44 }, 40 },
    { { "brass A3 with its scoop", [] { return mono (play (brass (hzOf (57)), k44)); }, k44 }, 57 },
    { { "square A3", [] { return mono (play (plain (hzOf (57), true), k44)); }, k44 }, 57 },
    { { "plucked E3", [] { return mono (pluck (hzOf (52), 2.0, k44)); }, k44 }, 52 },
};

class PitchAfterOnset : public testing::TestWithParam<PitchCase>
{
};
} // namespace

TEST_P (PitchAfterOnset, ReadsTheNotePlayed)
{
    const PitchCase& c = GetParam();
    const auto r = analyse (c.sound.make(), c.sound.rate);

    ASSERT_TRUE (r.success) << r.errorMessage;
    EXPECT_EQ (r.midiNote, c.midiNote) << r.noteName << " at " << r.pitchHz << " Hz";
    EXPECT_LT (std::abs (centsBetween (r.pitchHz, hzOf (c.midiNote))), 30.0);
    EXPECT_GT (r.confidence, 0.35f);
}

INSTANTIATE_TEST_SUITE_P (Sounds, PitchAfterOnset, testing::ValuesIn (pitchCases),
                          [] (const testing::TestParamInfo<PitchCase>& param) {
                              return soundName (param.param.sound.name);
                          });

//==============================================================================
// Register: the matched patch, played on its own note, sounds at the pitch
// of the sample (no footage or sub-oscillator an octave or two away).

namespace
{
void PrintTo (const Sound& c, std::ostream* os) { *os << c.name; }

const Sound registerCases[] = {
    { "bass E2", [] { return mono (play (bass (hzOf (40)), k44)); }, k44 },
    { "sine A2", [] { return mono (sine (110.0, 1.5, k44)); }, k44 },
    { "sawtooth E1", [] { return mono (play (plain (hzOf (28), false), k44)); }, k44 },
    { "even-rich C#5 at 96 kHz",
      [] { return mono (tone (hzOf (73), 1.0, k96, [] (int) { return 0.3; }, 8, steady())); }, k96 },
    { "wide strings D3", [] { return wideEnsemble (hzOf (50), k44); }, k44 },
    { "brass G3", [] { return mono (play (brass (hzOf (55)), k44)); }, k44 },
};

class MatchedRegister : public testing::TestWithParam<Sound>
{
};

// The pitch heard in the patch the match suggests, played on its note.
double soundingPitch (const SampleAnalysisResult& match, double rate)
{
    const int n = (int) (1.5 * rate);
    const auto render = TyvDSP::renderCandidate (match, n, (int) (1.3 * rate), rate);
    float confidence = 0.0f;
    return TyvDSP::analysis::detectPitchYin (render.data(), n, rate, confidence);
}
} // namespace

TEST_P (MatchedRegister, PatchSoundsAtTheSamplesPitch)
{
    const Sound& c = GetParam();
    const auto r = analyse (c.make(), c.rate);
    ASSERT_TRUE (r.success) << r.errorMessage;

    const double heard = soundingPitch (r, c.rate);
    EXPECT_LT (std::abs (centsBetween (heard, r.pitchHz)), 50.0)
        << "the sample is " << r.noteName << " at " << r.pitchHz << " Hz, the match sounds at " << heard << " Hz";
    EXPECT_LE (r.subLevel, TyvDSP::analysis::maxSubLevelAtPitch);
}

INSTANTIATE_TEST_SUITE_P (Sounds, MatchedRegister, testing::ValuesIn (registerCases),
                          [] (const testing::TestParamInfo<Sound>& param) { return soundName (param.param.name); });

TEST (MatchedRegister, SearchedBassStillSoundsAtTheSamplesPitch)
{
    // The whole search on a low note: whatever sub it settles on, the
    // result plays E2, not E1.
    const double rate = 16000.0;
    const auto r = analyse (mono (play (bass (hzOf (40)), rate)), rate, true);
    ASSERT_TRUE (r.success) << r.errorMessage;
    ASSERT_GT (r.testCount, 400);

    EXPECT_LE (r.subLevel, TyvDSP::analysis::maxSubLevelAtPitch);
    const double heard = soundingPitch (r, rate);
    EXPECT_LT (std::abs (centsBetween (heard, hzOf (40))), 50.0)
        << "the match sounds at " << heard << " Hz on wave " << r.vco1Wave << " with a sub of " << r.subLevel;
}

TEST (MatchTarget, SilenceBeforeTheNoteCostsTheMatchNothing)
{
    // The same note as a decoder hands it over, after its delay with a
    // faint hiss in it: the search compares from the sound's start and comes
    // as close as without the delay.
    const double rate = 16000.0;
    auto withHiss = play (brass (hzOf (57)), rate, decoderLead (rate));
    const auto hiss = whiteNoise (decoderLead (rate), rate);
    for (size_t i = 0; i < hiss.size() && i < withHiss.size(); ++i)
        withHiss[i] = 0.001f * hiss[i];
    const auto plainNote = analyse (mono (play (brass (hzOf (57)), rate)), rate, true);
    const auto delayed = analyse (mono (withHiss), rate, true);
    ASSERT_TRUE (plainNote.success && delayed.success);

    EXPECT_LT (delayed.finalDistance, 1.5f * plainNote.finalDistance + 0.05f);
    EXPECT_GT (delayed.accuracyPercent, plainNote.accuracyPercent - 10.0f);
}

//==============================================================================
// Attack: the rise from the onset to the held level.

namespace
{
struct AttackCase
{
    Sound sound;
    float lo, hi; // seconds
};

void PrintTo (const AttackCase& c, std::ostream* os) { *os << c.sound.name; }

const AttackCase attackCases[] = {
    { { "square keyed at once", [] { return mono (play (plain (hzOf (57), true), k44)); }, k44 }, 0.001f, 0.02f },
    { { "sawtooth keyed at once", [] { return mono (play (plain (hzOf (52), false), k44)); }, k44 }, 0.001f, 0.02f },
    { { "sine after 50 ms of silence", [] { return mono (play (plain (440.0, false), k44, 0.05)); }, k44 }, 0.001f,
      0.02f },
    { { "organ with a tremolo", [] { return mono (play (organ (hzOf (57)), k44)); }, k44 }, 0.001f, 0.07f },
    { { "struck bass", [] { return mono (play (bass (hzOf (40)), k44)); }, k44 }, 0.001f, 0.03f },
    { { "pad rising over 0.43 s", [] { return mono (play (pad (hzOf (60), 0.43), k44)); }, k44 }, 0.33f, 0.5f },
    { { "swell to a peak over 0.2 s", [] { return mono (saw (330.0, 2.0, k44, adsr (0.2, 0.1, 0.5))); }, k44 },
      0.16f, 0.22f },
};

class AttackRise : public testing::TestWithParam<AttackCase>
{
};
} // namespace

TEST_P (AttackRise, IsTheRiseToTheHeldLevel)
{
    const AttackCase& c = GetParam();
    const auto r = analyse (c.sound.make(), c.sound.rate);
    ASSERT_TRUE (r.success) << r.errorMessage;
    EXPECT_GE (r.attackSeconds, c.lo);
    EXPECT_LE (r.attackSeconds, c.hi);
}

INSTANTIATE_TEST_SUITE_P (Sounds, AttackRise, testing::ValuesIn (attackCases),
                          [] (const testing::TestParamInfo<AttackCase>& param) {
                              return soundName (param.param.sound.name);
                          });

//==============================================================================
// Sections: brass for a held tone that brightens as it rises, strings for a
// bowed one with vibrato or an ensemble's width; neither for the rest.

namespace
{
struct SectionCase
{
    Sound sound;
    bool brass, strings;
};

void PrintTo (const SectionCase& c, std::ostream* os) { *os << c.sound.name; }

const SectionCase sectionCases[] = {
    { { "brass A3", [] { return mono (play (brass (hzOf (57)), k44)); }, k44 }, true, false },
    { { "brass E4", [] { return mono (play (brass (hzOf (64)), k44)); }, k44 }, true, false },
    { { "bowed E4 with vibrato", [] { return mono (play (bowedStrings (hzOf (64)), k44)); }, k44 }, false, true },
    { { "bowed A4 with vibrato", [] { return mono (play (bowedStrings (440.0), k44)); }, k44 }, false, true },
    { { "wide ensemble E4", [] { return wideEnsemble (hzOf (64), k44); }, k44 }, false, true },
    { { "organ A3", [] { return mono (play (organ (hzOf (57)), k44)); }, k44 }, false, false },
    { { "flute A4", [] { return mono (play (flute (440.0), k44)); }, k44 }, false, false },
    { { "plain sawtooth E3", [] { return mono (play (plain (hzOf (52), false), k44)); }, k44 }, false, false },
    { { "plain square A3", [] { return mono (play (plain (hzOf (57), true), k44)); }, k44 }, false, false },
    { { "plucked E3", [] { return mono (pluck (hzOf (52), 2.0, k44)); }, k44 }, false, false },
    { { "white noise", [] { return mono (whiteNoise (1.5, k44)); }, k44 }, false, false },
};

class SuggestedSections : public testing::TestWithParam<SectionCase>
{
};
} // namespace

TEST_P (SuggestedSections, FollowWhatTheSoundDoes)
{
    const SectionCase& c = GetParam();
    const auto r = analyse (c.sound.make(), c.sound.rate);
    ASSERT_TRUE (r.success) << r.errorMessage;
    EXPECT_EQ (r.brassOn, c.brass);
    EXPECT_EQ (r.stringsOn, c.strings);
    if (r.brassOn)
    {
        EXPECT_FALSE (r.brassScale16) << "16' sounds an octave below the note";
        EXPECT_TRUE (r.brassScale8);
    }
    if (r.stringsOn)
    {
        EXPECT_FALSE (r.stringsScale16) << "16' sounds an octave below the note";
        EXPECT_TRUE (r.stringsScale8);
    }
}

INSTANTIATE_TEST_SUITE_P (Sounds, SuggestedSections, testing::ValuesIn (sectionCases),
                          [] (const testing::TestParamInfo<SectionCase>& param) {
                              return soundName (param.param.sound.name);
                          });
