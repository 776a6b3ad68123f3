/*
 * Each scripted case is played through two equally prepared sections, one rendered a span at a
 * time and the other a sample at a time, for every kernel set in the list. The cases table
 * supplies settings, events, block lengths and pitch inputs; apply turns each event into a call on
 * a section, and renderAlone produces the reference samples. playBoth drives the two sections
 * through these callbacks. The test then compares the state left in the voices, so a divergence
 * that has not reached the output still fails.
 */
#include "dsp/strings/StringsSection.h"
#include "dsp/SectionSideBySide.h"

#include <memory>
#include <string>

// The section renders its voices side by side a span at a time; every
// sample must be, to the bit, the one it gives rendering them one by one
// (renderSample, StringsVoice::renderSampleAt), on every kernel build the
// processor has.

namespace
{
using namespace sidebyside;
using sidebyside::infinity;
using sidebyside::nan;
using tyvtest::bitsOf;
using Case = sidebyside::Case<StringsSettings>;

std::vector<Case> cases()
{
    // A row gives the name, the change to the base settings, the events, the length in samples,
    // the block lengths, then pitch factor and semitones as functions of the sample index. In
    // "pitch bend every sample" the semitones of samples 0 to 49 alternate between 0 and 0.00009,
    // and samples 50 to 149 follow the sine, so tiny steps and real bends both occur. In
    // "non-finite pitch inputs" the factor is -1 at sample 3, NaN at 5 and infinite at 7, with
    // ordinary samples between them.
    return {
        { "sixteen held notes with vibrato and balance", [] (StringsSettings&) {}, chord (36, 16, 3), 3000, engineSpans,
          unity, none },
        { "sixteen notes in ragged blocks", [] (StringsSettings&) {}, chord (36, 16, 3), 3000, ragged, unity, none },
        { "one voice", [] (StringsSettings&) {}, chord (60, 1, 1), 2000, ragged, unity, none },
        { "five voices", [] (StringsSettings& s) { s.scale4 = false; }, chord (50, 5, 3), 2000, ragged, unity, none },
        { "nine voices", [] (StringsSettings& s) { s.scale16 = false; }, chord (50, 9, 2), 2000, ragged, unity, none },
        { "four foot alone, high keys favoured", [] (StringsSettings& s) { s.scale16 = s.scale8 = false; s.kbdBalance = 8.5f; },
          chord (30, 12, 5), 2000, ragged, unity, none },
        { "delayed vibrato fades in", [] (StringsSettings& s) { s.vibratoDelay = 0.3f; s.vibratoSpeed = 9.0f; },
          chord (40, 10, 4), 4000, ragged, unity, none },
        { "vibrato off, level balance", [] (StringsSettings& s) { s.vibratoOff = true; s.kbdBalance = 5.0f; },
          chord (40, 10, 4), 2000, ragged, unity, none },
        { "quick releases end voices inside spans",
          [] (StringsSettings& s) { s.release = 0.0f; s.attack = 0.0f; },
          chord (40, 12, 3)
              + std::vector<Event> { { 700, Event::off, 43 }, { 709, Event::off, 49 }, { 1203, Event::off, 40 },
                                     { 1210, Event::off, 46 }, { 1211, Event::off, 52 }, { 5000, Event::on, 70 },
                                     { 5001, Event::on, 72 }, { 5002, Event::on, 74 } },
          6000, ragged, unity, none },
        { "steals", [] (StringsSettings& s) { s.release = 3.0f; },
          chord (40, 16, 2) + chord (80, 5, 1, 900) + std::vector<Event> { { 400, Event::off, 44 }, { 1300, Event::on, 44 } },
          2500, ragged, unity, none },
        { "aftertouch vibrato and per-note bends",
          [] (StringsSettings& s) { s.atVibrato = 8.0f; },
          chord (48, 6, 3)
              + std::vector<Event> { { 300, Event::pressure, 51, 0.7f }, { 301, Event::bend, 54, 1.5f },
                                     { 640, Event::bend, 48, -0.00005f }, { 900, Event::pressure, 63, 0.0005f },
                                     { 1000, Event::bend, 57, -12.0f } },
          2000, ragged, unity, none },
        { "pitch bend every sample", [] (StringsSettings&) {}, chord (45, 14, 2), 2000, ragged,
          [] (int i) { return std::exp2 (0.3f * std::sin (0.013f * (float) i)); },
          [] (int i) { return (i / 50) % 3 == 0 ? 0.00009f * (float) (i % 2) : 0.4f * std::sin (0.002f * (float) i); } },
        { "non-finite pitch inputs", [] (StringsSettings&) {}, chord (45, 14, 2), 1500, ragged,
          [] (int i) { return i % 97 == 5 ? nan : (i % 89 == 7 ? infinity : (i % 83 == 3 ? -1.0f : 1.0f)); },
          [] (int i) { return i % 71 == 9 ? nan : (i % 67 == 2 ? infinity : (i % 61 == 4 ? -infinity : 0.0f)); } },
        { "non-finite velocities", [] (StringsSettings&) {},
          chord (45, 4, 4) + std::vector<Event> { { 200, Event::on, 70, nan }, { 400, Event::on, 72, infinity },
                                                  { 900, Event::off, 70 }, { 1000, Event::on, 74, 0.7f } },
          2500, ragged, unity, none },
        { "aged circuit and a tempered scale", [] (StringsSettings& s) { s.circuitAge = 3; s.temperament = 5; },
          chord (36, 16, 2), 2000, ragged, unity, none },
    };
}

// The starting point for every case, before its adjust runs. All three scales sound and the
// vibrato is on without delay, so a case with an empty adjust still exercises them; other cases
// switch parts off from here.
StringsSettings baseSettings()
{
    StringsSettings s;
    s.scale16 = s.scale8 = s.scale4 = true;
    s.vibratoOff = false;
    s.vibratoDelay = 0.0f;
    s.attack = 0.1f;
    s.release = 0.5f;
    s.kbdBalance = 3.0f;
    s.eqLow = 1.5f;
    s.eqHigh = -2.0f;
    s.circuitAge = 2;
    return s;
}

void apply (StringsSection& section, const Event& e, const StringsSettings& s)
{
    switch (e.kind)
    {
        // The velocity goes through unchecked, so the NaN and infinite velocities of the table
        // reach noteOn itself.
        case Event::on: section.noteOn (e.note, e.value, s, 1); break;
        case Event::off: section.releaseNote (e.note, 1); break;
        case Event::pressure:
        case Event::bend: pressOrBend (section, e); break;
        case Event::knobs: break; // the strings cases change no knobs
    }
}


// One renderBlock's samples as the section gives them a sample at a time.
void renderAlone (StringsSection& section, StringsSettings& s, const float* pitchFactor, const float* semitones,
                  const float* volume, float* outL, float* outR, int n)
{
    for (int j = 0; j < n; ++j)
    {
        // renderSample takes its volume from the settings, so each sample's value has to be stored
        // before the call. This is why s is not const here, and after the block it keeps the last
        // sample's volume.
        s.volume = volume[j];
        section.renderSample (s, pitchFactor[j], semitones[j], &outL[j], &outR[j]);
    }
}
} // namespace

class StringsSideBySide : public testing::TestWithParam<Param<StringsSettings>>
{
};

TEST_P (StringsSideBySide, SamplesEqualTheVoicesRenderedAlone)
{
    const auto& [kernelSet, c] = GetParam();
    if (! lanes::kernelsAvailable (kernelSet.kernels))
        GTEST_SKIP() << kernelSet.name << " kernels are not available here";
    // Built after the skip check, so a set the processor lacks is not selected, and kept in scope
    // so that the limit covers all rendering below.
    const tyvtest::KernelsUpTo limit (kernelSet.kernels);

    StringsSettings s = baseSettings();
    c.adjust (s);
    // Both sections start from the same state and rate and get the same settings, which leaves the
    // way of rendering as the difference under test.
    auto together = std::make_unique<StringsSection>();
    auto alone = std::make_unique<StringsSection>();
    together->prepare (rate);
    alone->prepare (rate);
    playBoth (c, s, *together, *alone, apply, renderAlone, [] (StringsSettings&, int) {});
    // A fatal assertion inside playBoth returns from that function alone. Stopping here keeps one
    // early mismatch from being reported again for each voice.
    if (HasFatalFailure())
        return;

    // The voices were left where rendering alone leaves them.
    for (int k = 0; k < StringsSection::numVoices; ++k)
    {
        const StringsVoice& a = together->voices[k];
        const StringsVoice& b = alone->voices[k];
        SCOPED_TRACE ("voice " + std::to_string (k));
        EXPECT_EQ (a.envelope.stage, b.envelope.stage);
        // Floats are compared by their bits: with plain equality two identical NaNs would fail,
        // and +0 and -0 would pass as equal.
        EXPECT_EQ (bitsOf (a.envelope.level), bitsOf (b.envelope.level));
        EXPECT_EQ (a.osc16.phase, b.osc16.phase);
        EXPECT_EQ (a.osc8.phase, b.osc8.phase);
        EXPECT_EQ (a.osc4.phase, b.osc4.phase);
        EXPECT_EQ (bitsOf (a.balanceLowPassState), bitsOf (b.balanceLowPassState));
        EXPECT_EQ (bitsOf (a.balanceHighPassState), bitsOf (b.balanceHighPassState));
        EXPECT_EQ (bitsOf (a.vibratoClock), bitsOf (b.vibratoClock));
        EXPECT_EQ (a.centsRatio, b.centsRatio);
    }
    // The vibrato phase belongs to the section and is shared by its voices, so it is checked once,
    // outside the loop.
    EXPECT_EQ (together->vibratoPhase, alone->vibratoPhase);
}

// Combine runs every case under every kernel set, so a failure's name tells both which build and
// which case diverged.
INSTANTIATE_TEST_SUITE_P (Cases, StringsSideBySide,
                          testing::Combine (testing::ValuesIn (tyvtest::kernelSets), testing::ValuesIn (cases())),
                          paramName<StringsSettings>);
