/*
 * Plays the same scripted notes through two StringsSection objects, one rendering by renderBlock
 * and the other by renderSample, and compares both channels and then the state left in the voices.
 * A Case supplies a change to the settings, the events, the block lengths and the per-sample pitch
 * curves, and the suite runs it once for each kernel set. The test loop applies the events now
 * due, refreshes the voices when enough samples have passed, renders a chunk both ways and
 * compares. Both sections must get the same events and updateVoices calls at the same sample, or a
 * difference would say nothing about the rendering.
 */
#include <gtest/gtest.h>

#include "dsp/StringsSection.h"
#include "dsp/KernelSets.h"
#include "dsp/SynthVoiceLanes.h"
#include "support/TestNames.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The section renders its voices side by side a span at a time; every
// sample must be, to the bit, the one it gives rendering them one by one
// (renderSample, StringsVoice::renderSampleAt), on every kernel build the
// processor has.

namespace
{
using synthlanes::Kernels;
constexpr double rate = 44100.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Event
{
    enum Kind
    {
        on,
        off,
        pressure, // aftertouch of every voice playing the note
        bend      // per-note pitch offset in semitones
    };
    // Sample index from the start of the case. The event takes effect before that sample is
    // rendered.
    int at;
    Kind kind;
    int note;
    // Velocity for on, and the number stored in the voice for pressure and bend; off does not read
    // it.
    float value = 0.8f;
};

struct Case
{
    const char* name;
    // Applied on top of baseSettings, so a case states only what differs.
    void (*adjust) (StringsSettings&);
    std::vector<Event> events;
    int length;
    // renderBlock calls of these lengths in turn (the engine cuts its
    // blocks at events and every 16 samples).
    std::vector<int> chunks;
    // Both curves receive the sample index within the whole case, not within a chunk, so their
    // shape does not depend on how the blocks are cut.
    float (*pitchFactor) (int i);
    float (*semitones) (int i);
};

float unity (int) { return 1.0f; }
float none (int) { return 0.0f; }

// Velocities climb by 0.05 a note so that voices differ in level: the first gets 0.5, the eleventh
// 1.0 and a sixteenth 1.25, which takes the larger chords above 1.
std::vector<Event> chord (int first, int count, int step, int at = 0)
{
    std::vector<Event> events;
    for (int k = 0; k < count; ++k)
        events.push_back ({ at, Event::on, first + step * k, 0.5f + 0.05f * (float) k });
    return events;
}

// Appends without sorting. The test loop stops at the first event not yet due, so list order
// decides when an entry is reached.
std::vector<Event> operator+ (std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

const std::vector<int> engineSpans { 16 };
// Lengths below, at and above 16, most of them not multiples of it, so spans start and end at
// uneven offsets. The list repeats after 225 samples.
const std::vector<int> ragged { 7, 16, 1, 33, 16, 5, 128, 3, 16 };

// Each entry aims at a different path: how many voices sound, which scales are on, voices ending
// inside a block, and inputs that change at each sample. In the per-sample bend case the factor
// swings between about 0.81 and 1.23, while the semitones alternate between 0 and 0.00009 for 50
// samples and then follow a sine for 100. The non-finite cases put NaN and infinity into pitch or
// velocity, and the output must still be finite.
std::vector<Case> cases()
{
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

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// struct.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Parameterised test names may hold only letters, digits and underscores, and must be unique,
// while the case names contain spaces, commas and hyphens.
std::string caseName (const Case& c)
{
    return tyvtest::identifierWords (c.name, false);
}

using tyvtest::KernelSet;
using tyvtest::kernelSets;
using tyvtest::KernelsUpTo;

// Vibrato runs without delay and the balance is off centre here, which is why the first case needs
// no adjustment to cover both.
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
        case Event::on: section.noteOn (e.note, e.value, s, 1); break;
        case Event::off: section.releaseNote (e.note, 1); break;
        case Event::pressure:
        case Event::bend:
            // Written straight into the matching voices. A note that is not sounding leaves
            // everything unchanged.
            for (auto& v : section.voices)
                if (v.note == e.note && v.isSounding())
                    (e.kind == Event::pressure ? v.pressure : v.pitchOffset) = e.value;
            break;
    }
}

using tyvtest::bitsOf;

} // namespace

class StringsSideBySide : public testing::TestWithParam<std::tuple<KernelSet, Case>>
{
};

TEST_P (StringsSideBySide, SamplesEqualTheVoicesRenderedAlone)
{
    const auto& [kernelSet, c] = GetParam();
    if (! synthlanes::kernelsAvailable (kernelSet.kernels))
        GTEST_SKIP() << kernelSet.name << " kernels are not available here";
    // A named local declared before the sections, so it outlives both of them.
    const KernelsUpTo limit (kernelSet.kernels);

    StringsSettings s = baseSettings();
    c.adjust (s);
    // A separate copy because renderSample takes the volume from the settings, so it is
    // overwritten for each sample, while renderBlock is handed a volume array.
    StringsSettings sAlone = s;
    auto together = std::make_unique<StringsSection>();
    auto alone = std::make_unique<StringsSection>();
    together->prepare (rate);
    alone->prepare (rate);

    std::vector<float> pitch ((size_t) c.length), semis ((size_t) c.length), volume ((size_t) c.length);
    for (int i = 0; i < c.length; ++i)
    {
        pitch[(size_t) i] = c.pitchFactor (i);
        semis[(size_t) i] = c.semitones (i);
        volume[(size_t) i] = 7.0f + 2.0f * std::sin (0.001f * (float) i);
    }

    size_t nextEvent = 0, nextChunk = 0;
    // Starting at 128 forces a refresh before the first sample, after the events at 0 have been
    // applied.
    int i = 0, sinceRefresh = 128;
    while (i < c.length)
    {
        for (; nextEvent < c.events.size() && c.events[nextEvent].at <= i; ++nextEvent)
        {
            apply (*together, c.events[nextEvent], s);
            apply (*alone, c.events[nextEvent], sAlone);
        }
        if (sinceRefresh >= 128)
        {
            together->updateVoices (s);
            alone->updateVoices (sAlone);
            sinceRefresh = 0;
        }

        int n = std::min (c.chunks[nextChunk++ % c.chunks.size()], c.length - i);
        // Ends the chunk where the next event falls, so it lands on its exact sample: with events
        // at 1210 and 1211 the chunk between them is one sample long.
        if (nextEvent < c.events.size())
            n = std::min (n, c.events[nextEvent].at - i);
        n = std::max (n, 1);

        float l[128], r[128], lAlone[128], rAlone[128];
        // The buffers hold 128 samples, so a longer chunk would be rendered in pieces.
        for (int done = 0; done < n; done += 128)
        {
            const int m = std::min (128, n - done);
            const size_t at = (size_t) (i + done);
            together->renderBlock (s, &pitch[at], &semis[at], &volume[at], l, r, m);
            for (int j = 0; j < m; ++j)
            {
                sAlone.volume = volume[at + (size_t) j];
                alone->renderSample (sAlone, pitch[at + (size_t) j], semis[at + (size_t) j], &lAlone[j], &rAlone[j]);
            }
            for (int j = 0; j < m; ++j)
            {
                ASSERT_EQ (bitsOf (l[j]), bitsOf (lAlone[j])) << "left, sample " << at + (size_t) j << ": " << l[j]
                                                              << " against " << lAlone[j];
                ASSERT_EQ (bitsOf (r[j]), bitsOf (rAlone[j])) << "right, sample " << at + (size_t) j;
                // Equal bits alone would let the same NaN or infinity pass on both sides.
                ASSERT_TRUE (std::isfinite (l[j]) && std::isfinite (r[j])) << "sample " << at + (size_t) j;
            }
        }
        i += n;
        sinceRefresh += n;
    }

    // The voices were left where rendering alone leaves them.
    for (int k = 0; k < StringsSection::numVoices; ++k)
    {
        // Reached only when all samples matched, since a failed ASSERT returns from the test. A
        // state difference here would otherwise surface only in later samples.
        const StringsVoice& a = together->voices[k];
        const StringsVoice& b = alone->voices[k];
        SCOPED_TRACE ("voice " + std::to_string (k));
        EXPECT_EQ (a.envelope.stage, b.envelope.stage);
        EXPECT_EQ (bitsOf (a.envelope.level), bitsOf (b.envelope.level));
        EXPECT_EQ (a.osc16.phase, b.osc16.phase);
        EXPECT_EQ (a.osc8.phase, b.osc8.phase);
        EXPECT_EQ (a.osc4.phase, b.osc4.phase);
        EXPECT_EQ (bitsOf (a.balanceLowPassState), bitsOf (b.balanceLowPassState));
        EXPECT_EQ (bitsOf (a.balanceHighPassState), bitsOf (b.balanceHighPassState));
        EXPECT_EQ (bitsOf (a.vibratoClock), bitsOf (b.vibratoClock));
        EXPECT_EQ (a.centsRatio, b.centsRatio);
    }
    EXPECT_EQ (together->vibratoPhase, alone->vibratoPhase);
}

INSTANTIATE_TEST_SUITE_P (Cases, StringsSideBySide, testing::Combine (testing::ValuesIn (kernelSets), testing::ValuesIn (cases())),
                          [] (const testing::TestParamInfo<std::tuple<KernelSet, Case>>& param) {
                              return std::string (std::get<0> (param.param).name) + "_" + caseName (std::get<1> (param.param));
                          });
