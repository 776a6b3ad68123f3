/*
 * Plays one scripted run of notes, bends, pressure and knob moves into two brass sections and
 * demands identical samples from both. The shared playBoth driver feeds the pair: one section
 * renders by itself, while renderAlone walks the other's voices one at a time and rebuilds the
 * section's mix around them. Each scenario starts from baseSettings, is altered by its own
 * adjustment and is then run once per kernel set. After the last sample the test also compares the
 * state left in the voices, because a difference there might not have been heard yet.
 */
#include "dsp/brass/BrassSection.h"
#include "dsp/SectionSideBySide.h"

#include <memory>
#include <string>

// The section renders its voices side by side a span at a time; every
// sample must be, to the bit, the one its voices give rendered one by one
// (BrassVoice::renderSample) and summed in voice order, on every kernel
// build the processor has.

namespace
{
using namespace sidebyside;
using sidebyside::infinity;
using sidebyside::nan;
using tyvtest::bitsOf;
using Case = sidebyside::Case<BrassSettings>;

// Each row holds a name, a change to the base settings, the timed events, the length in samples,
// the block pattern, and the pitch factor and semitone offset as functions of an index. In the
// bend row the offset alternates between 0 and 0.00009 for indices 0 to 49, then follows a sine
// from 50 to 149, so tiny and large moves both occur.
std::vector<Case> cases()
{
    return {
        { "eight held notes", [] (BrassSettings&) {}, chord (40, 8, 4), 3000, engineSpans, unity, none },
        { "eight notes in ragged blocks", [] (BrassSettings& s) { s.vcfResonance = 9.0f; }, chord (40, 8, 4), 3000,
          ragged, unity, none },
        { "one voice", [] (BrassSettings&) {}, chord (60, 1, 1), 2000, ragged, unity, none },
        { "five voices", [] (BrassSettings& s) { s.scale8 = true; }, chord (50, 5, 3), 2000, ragged, unity, none },
        { "sixteen foot alone", [] (BrassSettings& s) { s.scale8 = false; }, chord (45, 6, 5), 2000, ragged, unity, none },
        { "eight foot alone", [] (BrassSettings& s) { s.scale16 = false; s.scale8 = true; }, chord (45, 6, 5), 2000,
          ragged, unity, none },
        { "quick releases end voices inside spans",
          [] (BrassSettings& s) { s.egRelease = 0.0f; s.scale8 = true; },
          chord (40, 8, 3)
              + std::vector<Event> { { 700, Event::off, 43 }, { 709, Event::off, 49 }, { 1203, Event::off, 40 },
                                     { 1210, Event::off, 46 }, { 1211, Event::off, 52 }, { 1500, Event::on, 70 } },
          3000, ragged, unity, none },
        { "steals and retriggers",
          [] (BrassSettings& s) { s.egRelease = 0.3f; },
          chord (40, 8, 2) + chord (60, 6, 1, 900) + std::vector<Event> { { 400, Event::off, 44 }, { 1300, Event::on, 44 } },
          2500, ragged, unity, none },
        { "single trigger takes over sounding voices",
          [] (BrassSettings& s) { s.multiTrigger = false; },
          chord (40, 8, 2) + std::vector<Event> { { 500, Event::off, 42 } } + chord (70, 3, 2, 800), 2000, ragged, unity,
          none },
        { "aftertouch and per-note bends",
          [] (BrassSettings& s) { s.atVcfCutoff = 8.0f; s.vcfEgIntensity = 9.0f; },
          chord (48, 6, 3)
              + std::vector<Event> { { 300, Event::pressure, 51, 0.7f }, { 301, Event::bend, 54, 1.5f },
                                     { 640, Event::bend, 48, -0.00005f }, { 900, Event::pressure, 63, 0.0005f },
                                     { 1000, Event::bend, 57, -12.0f } },
          2000, ragged, unity, none },
        { "pitch bend every sample", [] (BrassSettings&) {}, chord (45, 7, 4), 2000, ragged,
          [] (int i) { return std::exp2 (0.3f * std::sin (0.013f * (float) i)); },
          [] (int i) { return (i / 50) % 3 == 0 ? 0.00009f * (float) (i % 2) : 0.4f * std::sin (0.002f * (float) i); } },
        { "non-finite pitch inputs", [] (BrassSettings&) {}, chord (45, 7, 4), 1500, ragged,
          [] (int i) { return i % 97 == 5 ? nan : (i % 89 == 7 ? infinity : (i % 83 == 3 ? -1.0f : 1.0f)); },
          [] (int i) { return i % 71 == 9 ? nan : (i % 67 == 2 ? infinity : (i % 61 == 4 ? -infinity : 0.0f)); } },
        { "non-finite velocities",
          [] (BrassSettings&) {},
          chord (45, 4, 4)
              + std::vector<Event> { { 200, Event::on, 70, nan }, { 400, Event::on, 72, infinity }, { 900, Event::off, 70 },
                                     { 1000, Event::on, 74, 0.7f } },
          2500, ragged, unity, none },
        { "aged circuit, chorus I+II and a tempered scale",
          [] (BrassSettings& s) { s.circuitAge = 3; s.chorusMode = 3; s.temperament = 5; s.scale8 = true; },
          chord (36, 8, 5), 2500, ragged, unity, none },
        { "cross modulation and filter FM switch the render",
          [] (BrassSettings& s) { s.filterFm = 0.0f; s.scale8 = true; },
          chord (40, 8, 3)
              + std::vector<Event> { { 300, Event::knobs, 0, 4.0f }, { 700, Event::knobs, 0, 0.0f },
                                     { 1100, Event::knobs, 0, 0.0005f } },
          1500, ragged, unity, none },
        { "filter FM on the voices' own path", [] (BrassSettings& s) { s.filterFm = 5.0f; }, chord (40, 6, 3), 1000,
          ragged, unity, none },
    };
}

// The starting point for every case, applied before the case's own adjustment, so a row needs to
// name just what differs. A cutoff set here or in a row would not last, since the test's glide
// overwrites it.
BrassSettings baseSettings()
{
    BrassSettings s;
    s.egAttack = 0.003f;
    s.egDecay = 0.05f;
    s.egSustain = 0.7f;
    s.egRelease = 0.05f;
    s.vcfResonance = 4.0f;
    s.circuitAge = 2;
    return s;
}

// Settings come by reference because a knobs event has to outlive the call: the new cross
// modulation stays in force until the next such event. It is an assignment, not an increment, so
// repeating the event for the second section changes nothing.
void apply (BrassSection& section, const Event& e, BrassSettings& s)
{
    switch (e.kind)
    {
        // On and off must use the same channel, as the section matches a release by channel as
        // well as by note.
        case Event::on: section.noteOn (e.note, e.value, s, 1); break;
        case Event::off: section.noteOff (e.note, s, 1); break;
        case Event::pressure:
        case Event::bend: pressOrBend (section, e); break;
        case Event::knobs: s.crossMod = e.value; break;
    }
}

// One renderBlock's samples as the voices give them alone.
void renderAlone (BrassSection& section, const BrassSettings& s, const float* pitchFactor, const float* semitones,
                  const float* volume, float* outL, float* outR, int n)
{
    for (int j = 0; j < n; ++j)
    {
        // The count restarts with each call. A block of 40 samples follows the settings at 0, 16
        // and 32, and the next block begins again at 0, so block lengths affect where the filters
        // are updated.
        if (j % 16 == 0)
            section.followSmoothedSettings (s);
        float left = 0.0f, right = 0.0f;
        // Tells "no voice sounded" apart from voices whose sum happens to be zero; the latter must
        // still pass through the chorus.
        bool rendered = false;
        for (auto& v : section.voices)
        {
            // An idle voice is not rendered at all, so its phases and counters stay where they
            // were.
            if (! v.isSounding())
                continue;
            const float y = v.renderSample (s, pitchFactor[j], semitones[j]);
            left += y * v.gainL;
            right += y * v.gainR;
            rendered = true;
        }
        // Silence is written first because the early exit below leaves the chorus untouched, with
        // its state held until a voice sounds again.
        outL[j] = outR[j] = 0.0f;
        if (! rendered)
            continue;
        // Volume is read per sample: a knob at 10 gives 0.35, at 5 gives 0.175. It scales the
        // finished sum; folding it into the voice gains would round differently and break the bit
        // comparison.
        const float level = volume[j] / 10.0f * 0.35f;
        left *= level;
        right *= level;
        section.chorus.process (left, right, s.chorusMode);
        outL[j] = left;
        outR[j] = right;
    }
}
} // namespace

class BrassSideBySide : public testing::TestWithParam<Param<BrassSettings>>
{
};

TEST_P (BrassSideBySide, SamplesEqualTheVoicesRenderedAlone)
{
    const auto& [kernelSet, c] = GetParam();
    if (! lanes::kernelsAvailable (kernelSet.kernels))
        GTEST_SKIP() << kernelSet.name << " kernels are not available here";
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement, before
    // anything is rendered.
    const tyvtest::KernelsUpTo limit (kernelSet.kernels);

    BrassSettings s = baseSettings();
    c.adjust (s);
    auto together = std::make_unique<BrassSection>();
    auto alone = std::make_unique<BrassSection>();
    together->prepare (rate);
    alone->prepare (rate);
    // Starting at 4, the cutoff peaks at 7 near index 2244, where the sine's angle reaches a
    // quarter turn, and has eased to about 6.6 by 3000.
    playBoth (c, s, *together, *alone, apply, renderAlone, [] (BrassSettings& settings, int i) {
        // The cutoff glides as the engine's smoothing moves it.
        settings.vcfCutoff = 4.0f + 3.0f * std::sin (0.0007f * (float) i);
    });
    // A fatal assertion inside a helper returns from that helper alone, so the test has to stop
    // here itself.
    if (HasFatalFailure())
        return;

    // The voices were left where rendering alone leaves them.
    for (int k = 0; k < BrassSection::numVoices; ++k)
    {
        const BrassVoice& a = together->voices[k];
        const BrassVoice& b = alone->voices[k];
        SCOPED_TRACE ("voice " + std::to_string (k));
        // Values wrapped in bitsOf are compared by pattern, since plain float equality would call
        // two identical NaNs different and accept 0 against -0.
        EXPECT_EQ (a.env.stage, b.env.stage);
        EXPECT_EQ (bitsOf (a.env.level), bitsOf (b.env.level));
        EXPECT_EQ (a.osc16.phase, b.osc16.phase);
        EXPECT_EQ (a.osc8.phase, b.osc8.phase);
        EXPECT_EQ (bitsOf (a.filter.stage4), bitsOf (b.filter.stage4));
        EXPECT_EQ (bitsOf (a.filter.heat), bitsOf (b.filter.heat));
        EXPECT_EQ (a.filter.counter, b.filter.counter);
        EXPECT_EQ (bitsOf (a.decimator.delayedOdd), bitsOf (b.decimator.delayedOdd));
        EXPECT_EQ (a.sampleCounter, b.sampleCounter);
        EXPECT_EQ (a.driftFactor, b.driftFactor);
        EXPECT_EQ (bitsOf (a.lastOut), bitsOf (b.lastOut));
        EXPECT_EQ (bitsOf (a.declickOffset), bitsOf (b.declickOffset));
    }
}

// Combine pairs every kernel set with every case, so a new row in cases() runs on all of them
// without further registration.
INSTANTIATE_TEST_SUITE_P (Cases, BrassSideBySide,
                          testing::Combine (testing::ValuesIn (tyvtest::kernelSets), testing::ValuesIn (cases())),
                          paramName<BrassSettings>);
