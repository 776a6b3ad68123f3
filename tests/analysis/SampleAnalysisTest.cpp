/*
 * Checks the sample analysis against signals whose answers are known beforehand, first in memory
 * and then through audio files. The in-memory tests synthesise a tone or noise, hand it through
 * the two analyse helpers to analyzeSample, and compare the returned result with values worked out
 * from the signal. Two tables drive parameterised tests: one of tones to recognise, one of buffers
 * that are mostly refused with a given message. The file tests write their own files and run
 * decodeSampleFile or matchSampleFile, whose failures use the same matchMessages texts. Each test
 * builds its own signals, so none relies on another having run.
 */
#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"

#include "analysis/SampleFixtures.h"
#include "support/TestNames.h"

#include <cmath>
#include <random>

using TyvDSP::SampleAnalysisResult;
using namespace tyvtest::samples;
namespace messages = TyvDSP::matchMessages;

namespace
{
constexpr double k44 = 44100.0;

// Turns the out-parameter call into a returned value. The result starts freshly constructed for
// each call, which is what lets the rejection tests compare untouched fields with their defaults.
SampleAnalysisResult analyse (const juce::AudioBuffer<float>& buffer, double rate)
{
    SampleAnalysisResult r;
    TyvDSP::analyzeSample (r, buffer, rate, false);
    return r;
}

SampleAnalysisResult analyse (const std::vector<float>& mono, double rate)
{
    return analyse (bufferOf (mono), rate);
}

//==============================================================================
// Known tones: what the pitch and harmonic measures make of them.
struct ToneCase
{
    // Serves both as the printed value and, through identifierWords, as the test's name, so two
    // rows must not reduce to the same identifier: GoogleTest refuses duplicate names within a
    // suite.
    const char* name;
    // A function instead of finished samples, so the tone is synthesised when its test runs and
    // not while the table is initialised.
    std::function<std::vector<float>()> make;
    double rate;
    int midiNote;
    const char* noteName;
    int scale;
    // The rows use 0 for the sawtooth, 1 for the pulse and 4 for the triangle.
    int wave;
    // Inclusive bounds on the sub level. With both at zero, as in the present rows, the level must
    // be exactly zero.
    float subLo, subHi;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ToneCase. Without it a failure would print the raw bytes of the struct.
void PrintTo (const ToneCase& c, std::ostream* os) { *os << c.name; }

// The inner lambdas give the amplitude of partial k. In the pulse row the odd partials get 0.6,
// 0.2, 0.12 and so on, and the even ones nothing. In the sawtooth rows eight equal partials put
// half the energy on even numbers, far more than a real sawtooth has. The highest partials, 25 *
// 330 = 8250 Hz and 8 * 880 = 7040 Hz, stay below half their sample rates, so nothing folds back
// to blur the harmonic pattern.
const ToneCase toneCases[] = {
    { "sine 440 Hz is A4 on the triangle", [] { return sine (440.0, 2.0, k44); }, k44, 69, "A4", 1, 4, 0.0f, 0.0f },
    { "sine 110 Hz is A2 on the pulse at 8 foot without a sub", [] { return sine (110.0, 2.0, k44); }, k44, 45, "A2", 1,
      1, 0.0f, 0.0f },
    { "even-rich 220 Hz is A3 on the sawtooth",
      [] { return tone (220.0, 1.5, k44, [] (int) { return 0.3; }, 8, steady()); }, k44, 57, "A3", 1, 0, 0.0f, 0.0f },
    { "odd partials 330 Hz are E4 on the pulse",
      [] { return tone (330.0, 1.5, k44, [] (int k) { return k % 2 != 0 ? 0.6 / k : 0.0; }, 25, steady()); }, k44, 64,
      "E4", 1, 1, 0.0f, 0.0f },
    { "even-rich 880 Hz at 96 kHz is A5 at 8 foot",
      [] { return tone (880.0, 1.0, 96000.0, [] (int) { return 0.3; }, 8, steady()); }, 96000.0, 81, "A5", 1, 0, 0.0f,
      0.0f },
};

class KnownTones : public testing::TestWithParam<ToneCase>
{
};
} // namespace

TEST_P (KnownTones, PitchRegisterWaveAndSub)
{
    const ToneCase& c = GetParam();
    const auto r = analyse (c.make(), c.rate);

    // Stops here on failure, since the fields below would otherwise add a string of misleading
    // mismatches to the one real error.
    ASSERT_TRUE (r.success) << r.errorMessage;
    // Equal temperament from A4 = note 69: note 57 gives 440 * 2^-1 = 220 Hz, and note 64 gives
    // 329.63 Hz.
    const double expectedHz = 440.0 * std::pow (2.0, (c.midiNote - 69) / 12.0);
    // The tolerance of 0.3 % is about 5.2 cents, close to the 5 cents allowed below. It has to
    // admit the 330 Hz row, which lies about 2 cents above a true E4.
    EXPECT_NEAR (r.pitchHz, expectedHz, expectedHz * 0.003);
    EXPECT_EQ (r.midiNote, c.midiNote);
    EXPECT_EQ (r.noteName, c.noteName);
    EXPECT_LT (std::abs (r.cents), 5.0f);
    EXPECT_GT (r.confidence, 0.9f);
    EXPECT_EQ (r.vco1Scale, c.scale);
    EXPECT_EQ (r.vco2Scale, r.vco1Scale);
    EXPECT_EQ (r.vco1Wave, c.wave);
    EXPECT_EQ (r.vco2Wave, r.vco1Wave);
    EXPECT_GE (r.subLevel, c.subLo);
    EXPECT_LE (r.subLevel, c.subHi);
    // Both kinds of pulse row, the pure sine and the odd partials, lack a second harmonic, so one
    // width fits them all. A new pulse row with even partials would need its own expected width.
    if (c.wave == 1)
    {
        EXPECT_FLOAT_EQ (r.vco1PulseWidth, 5.0f) << "no second harmonic, a square";
    }
}

// The generator is needed because GoogleTest accepts only letters, digits and underscores in a
// parameter name, while the case names contain spaces.
INSTANTIATE_TEST_SUITE_P (Tones, KnownTones, testing::ValuesIn (toneCases),
                          [] (const testing::TestParamInfo<ToneCase>& param) {
                              return tyvtest::identifierWords (param.param.name, false);
                          });

TEST (SampleAnalysis, DetuneFollowsTheCentsOffTheNearestNote)
{
    // 446 Hz lies 23.4 cents above A4.
    const auto r = analyse (sine (446.0, 1.0, k44), k44);
    ASSERT_TRUE (r.success);
    EXPECT_EQ (r.midiNote, 69);
    EXPECT_NEAR (r.cents, 23.45f, 1.0f);
    // Uses the measured cents, not 23.45, so an error in the pitch estimate cannot hide or cause
    // an error in the scaling. Here the detune comes out near 2.3.
    EXPECT_FLOAT_EQ (r.vco1Detune, r.cents / 10.0f);
}

TEST (SampleAnalysis, SawtoothReadsAsAWidePulse)
{
    // Three quarters of a sawtooth's harmonic energy lies in its odd
    // partials, which the harmonic rule reads as a pulse; the second
    // harmonic at half the fundamental sets a width of 6.8.
    const auto r = analyse (saw (220.0, 1.5, k44), k44);
    ASSERT_TRUE (r.success);
    EXPECT_EQ (r.vco1Wave, 1);
    EXPECT_NEAR (r.vco1PulseWidth, 6.8f, 0.4f);
}

TEST (SampleAnalysis, BrightnessSetsTheCutoff)
{
    // The partials fall as 1, 0.3, 0.09, much faster than the 1, 1/2, 1/3 of the sawtooth. Both
    // tones share pitch, length and rate, so the spectrum is what separates them.
    const auto dark = analyse (tone (220.0, 1.0, k44, [] (int k) { return std::pow (0.3, k - 1); }, 30, steady()), k44);
    const auto bright = analyse (saw (220.0, 1.0, k44), k44);
    ASSERT_TRUE (dark.success && bright.success);
    // Asks for a gap of more than one unit, not for fixed cutoffs. Together with the two bounds
    // below, this order keeps both values within 0 to 10.
    EXPECT_LT (dark.vcfCutoff + 1.0f, bright.vcfCutoff);
    EXPECT_GE (dark.vcfCutoff, 0.0f);
    EXPECT_LE (bright.vcfCutoff, 10.0f);
}

TEST (SampleAnalysis, NoiseHasNoPitchAndGetsTheFallbackNote)
{
    // The fixed seed makes runs repeatable with a given standard library. The generator's sequence
    // is standardised but the distribution's is not, so the samples may differ between libraries
    // and the expectations must not depend on exact values.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> noise (44100);
    for (auto& x : noise)
        x = uniform (random);

    const auto r = analyse (noise, k44);
    // A missing pitch is not a failure: the analysis succeeds with a substitute note, and zero
    // confidence and the suffix on the name mark it as such.
    ASSERT_TRUE (r.success);
    EXPECT_FLOAT_EQ (r.pitchHz, 130.81f);
    EXPECT_EQ (r.midiNote, 48);
    EXPECT_EQ (r.noteName, "C3 (estimated)");
    EXPECT_EQ (r.confidence, 0.0f);
    EXPECT_FALSE (r.brassOn) << "130.81 Hz lies below the sections' range";
    EXPECT_FALSE (r.stringsOn);
}

//==============================================================================
// Envelopes.

TEST (SampleAnalysis, AttackDecayAndSustainOfAShapedTone)
{
    // The level falls to 0.575 (15 % above the sustain) 85 ms after the peak.
    const auto r = analyse (saw (330.0, 2.0, k44, adsr (0.2, 0.1, 0.5)), k44);
    ASSERT_TRUE (r.success);
    EXPECT_NEAR (r.attackSeconds, 0.19f, 0.03f);
    // The envelope drops from 1 to 0.5 in 0.1 s, so it reaches 0.575 after 0.425 / 0.5 * 0.1 =
    // 0.085 s. The measured decay ends there, short of the full 0.1 s.
    EXPECT_NEAR (r.decaySeconds, 0.085f, 0.015f);
    EXPECT_NEAR (r.sustainLevel, 0.5f, 0.03f);
    EXPECT_NEAR (r.egSustain, 10.0f * r.sustainLevel, 1.0e-5f);
    // Pins the curve from seconds to the 0 to 10 control. An attack of 0.19 s gives (0.189 /
    // 4.5)^0.4 = 0.281, so about 2.8, and 4.501 s would give 10. Starting from the measured attack
    // keeps timing errors out of this check.
    EXPECT_NEAR (r.egAttack, 10.0f * std::pow ((r.attackSeconds - 0.001f) / 4.5f, 0.4f), 1.0e-4f);
}

TEST (SampleAnalysis, ALongerFadeIsALongerRelease)
{
    // Held at full level for 1.2 s, a linear fade, then 0.3 s of silence.
    auto releaseOf = [] (double fade) {
        // With a fade of 0.6 s the level is 0.5 at 1.5 s and zero from 1.8 s. The max keeps it
        // there; without it the envelope would go negative and the tone would grow again,
        // inverted.
        const Envelope held = [fade] (double t) { return t < 1.2 ? 1.0 : std::max (0.0, 1.0 - (t - 1.2) / fade); };
        return analyse (saw (262.0, 1.5 + fade, k44, held), k44);
    };
    const auto quick = releaseOf (0.15);
    const auto slow = releaseOf (0.6);
    ASSERT_TRUE (quick.success && slow.success);
    // The fades differ by a factor of four. Asking for only 2.5 leaves room for a measured release
    // that does not span the whole fade.
    EXPECT_GT (slow.releaseSeconds, 2.5f * quick.releaseSeconds);
    EXPECT_GT (quick.releaseSeconds, 0.05f);
    EXPECT_LT (slow.releaseSeconds, 0.6f);
    EXPECT_GT (slow.egRelease, quick.egRelease);
}

TEST (SampleAnalysis, StruckSoundIsPercussive)
{
    const auto r = analyse (saw (220.0, 1.5, k44, struck (0.35)), k44);
    ASSERT_TRUE (r.success);
    EXPECT_LT (r.sustainLevel, 0.28f);
    EXPECT_GT (r.decaySeconds, 0.3f);
    EXPECT_EQ (r.vcfKeyTrack, 2);
    // Exactly zero, although the measured sustain may be above it: the tenfold rule of the shaped
    // tone does not apply to a percussive sound.
    EXPECT_EQ (r.egSustain, 0.0f);
    EXPECT_EQ (r.hammerStrike, 6.5f);
    EXPECT_FALSE (r.brassOn) << "no sustain for brass";
}

TEST (SampleAnalysis, TooFewFramesKeepTheDefaultEnvelope)
{
    // 879 samples at 44.1 kHz are three 220-sample frames.
    const auto r = analyse (saw (440.0, 879.0 / k44, k44), k44);
    ASSERT_TRUE (r.success);
    // Exact comparisons are right here because these are preset values, not measurements.
    EXPECT_EQ (r.attackSeconds, 0.01f);
    EXPECT_EQ (r.decaySeconds, 0.3f);
    EXPECT_EQ (r.sustainLevel, 0.7f);
    EXPECT_EQ (r.releaseSeconds, 0.2f);
}

//==============================================================================
// Sections and space.

TEST (SampleAnalysis, SustainedSawWithASoftAttackSuggestsBrass)
{
    const auto r = analyse (saw (330.0, 1.5, k44, adsr (0.05, 0.2, 0.7)), k44);
    ASSERT_TRUE (r.success);
    ASSERT_TRUE (r.brassOn);
    EXPECT_FALSE (r.brassScale16) << "E4 is above middle C";
    EXPECT_TRUE (r.brassScale8);
    // The section takes over the main envelope's values unchanged, so equality is exact.
    EXPECT_EQ (r.brassAttack, r.egAttack);
    EXPECT_EQ (r.brassSustain, r.egSustain);
    EXPECT_EQ (r.brassVolume, 7.5f);
    EXPECT_GE (r.brassEgIntensity, 5.0f);
    EXPECT_FALSE (r.stringsOn) << "a mono sample has no width for strings";
}

TEST (SampleAnalysis, WideSlowSawSuggestsStrings)
{
    const auto left = saw (330.0, 1.5, k44, adsr (0.15, 0.2, 0.8));
    // The 1.5 Hz offset makes the channels drift through all phase relations every 0.67 s, a
    // little over twice in this sample. That gives a real side signal while both channels still
    // read as the same note.
    const auto right = saw (331.5, 1.5, k44, adsr (0.15, 0.2, 0.8));
    const auto r = analyse (bufferOf (left, &right), k44);
    ASSERT_TRUE (r.success);
    EXPECT_GT (r.stereoWidth, 0.12f);
    EXPECT_GT (r.chorusMode, 0);
    ASSERT_TRUE (r.stringsOn);
    EXPECT_TRUE (r.stringsScale8);
    EXPECT_FALSE (r.stringsScale16) << "16' sounds an octave below the note";
    EXPECT_TRUE (r.stringsScale4) << "from G3 up";
    EXPECT_EQ (r.stringsAttack, r.egAttack);
}

TEST (SampleAnalysis, SteadyToneGetsTheTape)
{
    // A sine's crest factor is 1.41, well below 2.5.
    const auto r = analyse (sine (440.0, 1.0, k44), k44);
    ASSERT_TRUE (r.success);
    EXPECT_TRUE (r.tapeSlotOn);
    EXPECT_TRUE (r.fxRackOn);
    EXPECT_EQ (r.tapeAmount, 6.0f);
    EXPECT_EQ (r.reverbMix, 0.0f) << "a mono file has no side signal";
}

TEST (SampleAnalysis, RepeatedBurstsReadAsAnEcho)
{
    // A struck note repeated every 0.3 s, each repeat softer.
    const double rate = k44;
    std::vector<float> x ((size_t) (2.0 * rate), 0.0f);
    // Forty partials reach 17.6 kHz, still below half the rate. The note lasts 0.2 s, which leaves
    // a gap before the next start at 0.3 s, so the repeats stand out as separate peaks.
    const auto note = tone (440.0, 0.2, rate, [] (int k) { return 0.6 / k; }, 40, struck (0.06), 1.2);
    for (int repeat = 0; repeat < 6; ++repeat)
    {
        const auto start = (size_t) (repeat * 0.3 * rate);
        // The gains run 1, 0.7, 0.49 down to 0.168. The last repeat starts at 1.5 s and ends at
        // 1.7 s, inside the 2 s buffer; the bound matters once the count or spacing grows.
        for (size_t i = 0; i < note.size() && start + i < x.size(); ++i)
            x[start + i] += note[i] * (float) std::pow (0.7, repeat);
    }
    const auto r = analyse (x, rate);
    ASSERT_TRUE (r.success);
    EXPECT_GT (r.delayMix, 1.0f);
    // Allows 256 samples, 5.8 ms at this rate, plus 1 ms.
    EXPECT_NEAR (r.delayTime, 0.3f, 256.0 / rate + 0.001);
    EXPECT_FALSE (r.delayPingPong);
    EXPECT_TRUE (r.fxRackOn);
}

TEST (SampleAnalysis, WideLoudTailReadsAsReverb)
{
    // A note, then a long uncorrelated stereo tail.
    const double rate = k44;
    const auto note = saw (330.0, 2.0, rate, adsr (0.01, 0.1, 0.6));
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.08f);
    std::vector<float> left = note, right = note;
    // From half a second on the note drops to 0.3 of its level and noise joins it, long after the
    // envelope settled at 0.11 s.
    for (size_t i = (size_t) (0.5 * rate); i < left.size(); ++i)
    {
        // Each channel draws its own noise value. Adding one shared value to both would leave the
        // tail mono, with no side signal to read as reverb.
        left[i] = 0.3f * left[i] + noise (random);
        right[i] = 0.3f * right[i] + noise (random);
    }
    const auto r = analyse (bufferOf (left, &right), rate);
    ASSERT_TRUE (r.success);
    EXPECT_GE (r.reverbMix, 2.0f);
    EXPECT_LE (r.reverbMix, 6.0f);
    EXPECT_EQ (r.reverbDamp, 3.0f);
    EXPECT_TRUE (r.fxRackOn);
}

//==============================================================================
// Rejected samples.

struct RejectCase
{
    const char* name;
    // Returns a buffer and not a vector, so that a case can be stereo or have a single sample
    // altered.
    std::function<juce::AudioBuffer<float>()> make;
    // The rate claimed to the analysis, separate from the one used for synthesis. The rows with an
    // impossible rate build their tone at 44.1 kHz, since no sample count could be derived from a
    // rate that is not a number.
    double rate;
    const char* message; // nullptr: accepted
};

void PrintTo (const RejectCase& c, std::ostream* os) { *os << c.name; }

namespace
{
// Converts the count to seconds because sine takes a duration. The rows at 511 and 512 samples
// depend on sine turning it back into exactly that count.
juce::AudioBuffer<float> sineBuffer (int samples, double rate)
{
    return bufferOf (sine (440.0, samples / rate, rate));
}

// The rows sit in pairs around the limits: 511 against 512 samples, 7999 against 8000 Hz. The rate
// that is not a number has its own row because each ordering comparison with it is false, so a
// plain test for too low or too high would let it pass.
const RejectCase rejectCases[] = {
    { "511 samples are too short", [] { return sineBuffer (511, k44); }, k44, messages::tooShort },
    { "512 samples at 8 kHz are enough", [] { return sineBuffer (512, 8000.0); }, 8000.0, nullptr },
    { "7999 Hz is too low a rate", [] { return sineBuffer (8000, 7999.0); }, 7999.0, messages::tooShort },
    { "a rate of no number is rejected", [] { return sineBuffer (8000, k44); }, std::nan (""), messages::tooShort },
    { "a rate beyond 768 kHz is rejected", [] { return sineBuffer (8000, k44); }, 1.0e9, messages::tooShort },
    { "silence is rejected", [] { return bufferOf (std::vector<float> (4000, 0.0f)); }, k44, messages::silent },
    { "a whisper below -80 dB is rejected",
      [] {
          auto b = sineBuffer (4000, k44);
          // Brings a peak of 0.5 down to 0.00005, about -86 dB, while -80 dB would be 0.0001. The
          // buffer is therefore not zero, which sets this case apart from plain silence.
          b.applyGain (0.00005f / 0.5f);
          return b;
      },
      k44, messages::silent },
    { "channels that cancel are silent",
      [] {
          // Each channel is loud by itself, but their sum is zero at every sample, so the silence
          // is found in the mix.
          const auto l = sine (440.0, 0.2, k44);
          std::vector<float> r (l.size());
          for (size_t i = 0; i < l.size(); ++i)
              r[i] = -l[i];
          return bufferOf (l, &r);
      },
      k44, messages::silent },
    { "a sample that is not a number is damaged",
      [] {
          auto b = sineBuffer (4000, k44);
          // One bad value among 4000 must be enough to refuse the whole sample.
          b.setSample (0, 1234, std::numeric_limits<float>::quiet_NaN());
          return b;
      },
      k44, messages::damaged },
    { "an infinite sample is damaged",
      [] {
          auto b = sineBuffer (4000, k44);
          b.setSample (0, 17, std::numeric_limits<float>::infinity());
          return b;
      },
      k44, messages::damaged },
};

class RejectedSamples : public testing::TestWithParam<RejectCase>
{
};
} // namespace

TEST_P (RejectedSamples, FailWithTheirMessage)
{
    const RejectCase& c = GetParam();
    const auto r = analyse (c.make(), c.rate);
    if (c.message == nullptr)
    {
        EXPECT_TRUE (r.success) << r.errorMessage;
        EXPECT_TRUE (r.errorMessage.isEmpty());
        return;
    }
    EXPECT_FALSE (r.success);
    EXPECT_EQ (r.errorMessage, c.message);
    // Note 60 is the untouched default, distinct from 48, which a successful analysis without a
    // pitch reports.
    EXPECT_EQ (r.midiNote, 60) << "the rest keeps its defaults";
    EXPECT_EQ (r.vcfCutoff, 5.0f);
}

INSTANTIATE_TEST_SUITE_P (Samples, RejectedSamples, testing::ValuesIn (rejectCases),
                          [] (const testing::TestParamInfo<RejectCase>& param) {
                              return tyvtest::identifierWords (param.param.name, false);
                          });

// A refused result is not wholly made of defaults: the width and the chorus mode derived from it
// are filled in even when the mix is silent. With r = -l the mid signal is zero and all energy
// lies in the side, hence a width of 1.
TEST (SampleAnalysis, CancellingChannelsStillReportTheirWidth)
{
    const auto l = sine (440.0, 0.2, k44);
    std::vector<float> r (l.size());
    for (size_t i = 0; i < l.size(); ++i)
        r[i] = -l[i];
    const auto result = analyse (bufferOf (l, &r), k44);
    EXPECT_EQ (result.errorMessage, messages::silent);
    EXPECT_FLOAT_EQ (result.stereoWidth, 1.0f);
    EXPECT_EQ (result.chorusMode, 2);
}

//==============================================================================
// Files: decoding and its failures.

TEST (SampleFileMatch, DecodesTheFirstEightSecondsOfALongFile)
{
    // The lowest accepted rate keeps the long file small: 20 s are 160000 samples, of which 8 *
    // 8000 = 64000 are to be decoded.
    const double rate = 8000.0;
    const auto file = writeWav ("long.wav", bufferOf (sine (440.0, 20.0, rate)), rate);
    juce::AudioFormatManager formats;
    // A new format manager knows no formats; without this call no reader would be found for a
    // valid file either.
    formats.registerBasicFormats();

    const auto decoded = TyvDSP::decodeSampleFile (formats, file);
    EXPECT_TRUE (decoded.errorMessage.isEmpty());
    EXPECT_EQ (decoded.buffer.getNumSamples(), 64000);
    EXPECT_EQ (decoded.sampleRate, rate);

    const auto shortFile = writeWav ("short.wav", bufferOf (sine (440.0, 3.0, rate)), rate);
    EXPECT_EQ (TyvDSP::decodeSampleFile (formats, shortFile).buffer.getNumSamples(), 24000) << "decoded whole";
}

TEST (SampleFileMatch, EachBadFileFailsWithItsMessage)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = scratchFolder();

    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("this is not audio at all, only text in a file that calls itself a wave");
    EXPECT_EQ (TyvDSP::matchSampleFile (formats, garbage, false).errorMessage, messages::unknownFormat);

    const auto missing = folder.getChildFile ("missing.wav");
    // A file that does not exist gets the same message as one that no reader recognises.
    EXPECT_EQ (TyvDSP::matchSampleFile (formats, missing, false).errorMessage, messages::unknownFormat);

    // This file decodes properly; its 300 samples fall below the analysis's minimum, so the
    // message shows that analysis failures come through the file path too.
    const auto tiny = writeWav ("tiny.wav", bufferOf (sine (440.0, 300.0 / 44100.0, 44100.0)), 44100.0);
    EXPECT_EQ (TyvDSP::matchSampleFile (formats, tiny, false).errorMessage, messages::tooShort);

    const auto quiet = writeWav ("quiet.wav", bufferOf (std::vector<float> (20000, 0.0f)), 44100.0);
    EXPECT_EQ (TyvDSP::matchSampleFile (formats, quiet, false).errorMessage, messages::silent);

    // A float file carrying a NaN: a damaged file, not a sound.
    auto buffer = bufferOf (sine (440.0, 0.5, 44100.0));
    buffer.setSample (0, 5000, std::numeric_limits<float>::quiet_NaN());
    // The 32 bits matter: the wave writer stores them as floating point, while an integer format
    // has no way to represent a value that is not a number.
    const auto nanFile = writeWav ("nan.wav", buffer, 44100.0, 32);
    EXPECT_EQ (TyvDSP::matchSampleFile (formats, nanFile, false).errorMessage, messages::damaged);

    // Headers whose sample rate field claims 1 MHz or 4 kHz.
    auto withRate = [&] (const char* name, uint32_t rate) {
        const auto file = writeWav (name, bufferOf (sine (440.0, 0.5, 44100.0)), 44100.0);
        juce::MemoryBlock bytes;
        // The lambda returns a value, so the ASSERT macros, which return void, would not compile
        // in it.
        EXPECT_TRUE (file.loadFileAsData (bytes));
        const int format = findBytes (bytes, "fmt ", 4);
        EXPECT_GE (format, 0);
        // The rate follows the chunk's id (4 bytes), size (4), format tag (2) and channel count
        // (2), hence offset 12. It is little-endian: 1000000 is 0x0F4240, written as 40 42 0f 00.
        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (format + 12 + i)] = (char) ((rate >> (8 * i)) & 0xff);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return TyvDSP::matchSampleFile (formats, file, false);
    };
    const auto megahertz = withRate ("megahertz.wav", 1000000);
    EXPECT_FALSE (megahertz.success);
    // Through a file an excessive rate counts as damage, whereas the same kind of rate given
    // straight to the analysis yields tooShort.
    EXPECT_EQ (megahertz.errorMessage, messages::damaged);
    EXPECT_EQ (withRate ("slow.wav", 4000).errorMessage, messages::tooShort);
}

TEST (SampleFileMatch, StereoFileKeepsItsWidthThroughDecoding)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto left = saw (330.0, 1.0, k44);
    const auto right = saw (331.5, 1.0, k44);
    const auto file = writeWav ("stereo.wav", bufferOf (left, &right), k44, 24);

    // The same two channels go through a 24-bit file and straight into the analysis. Rounding to
    // 24 bits may shift the width slightly, but must not change the note or the waveform.
    const auto fromFile = TyvDSP::matchSampleFile (formats, file, false);
    const auto direct = analyse (bufferOf (left, &right), k44);
    ASSERT_TRUE (fromFile.success) << fromFile.errorMessage;
    EXPECT_NEAR (fromFile.stereoWidth, direct.stereoWidth, 0.01f);
    EXPECT_EQ (fromFile.midiNote, direct.midiNote);
    EXPECT_EQ (fromFile.vco1Wave, direct.vco1Wave);
}
