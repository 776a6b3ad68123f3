#include <gtest/gtest.h>

#include "dsp/KernelSets.h"
#include "dsp/SynthSectionTools.h"
#include "dsp/synth/SynthVoiceControl.h"
#include "support/TestNames.h"

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace tyvtest;

// A voice keeps its reading of the settings while they stay as they were.
// Whatever the settings change between two spans, the voice must play as a
// voice that builds its reading afresh.
namespace
{
struct FieldGroup
{
    const char* name;
    std::function<void (SynthSettings&)> change;
    // Whether a reading kept from before the change plays differently: the
    // envelope times ride in the reading but reach the voice elsewhere.
    bool heardThroughReading = true;
};

void PrintTo (const FieldGroup& g, std::ostream* os)
{
    *os << g.name;
}

// Every oscillator with its own filter, so that each path's fields are heard;
// no oscillator plays a pulse, so that a change to one is heard.
SynthSettings busySettings()
{
    SynthSettings s = resolvedSettings();
    s.vco2On = s.vco3On = true;
    s.vco2Wave = 4;
    s.vco3Wave = 5;
    // Cross-modulation moves the width of the pulse shapes alone, so the
    // shapes are heard through the reading too.
    s.crossMod = s.vco2CrossMod = s.vco3CrossMod = 1.5f;
    s.vco2Scale = 0;
    s.vco3Detune = 0.3f;
    s.vco2VcfCutoff = 4.0f;
    s.vco3VcfCutoff = 7.0f;
    s.vco2VcfKbdTrack = 2;
    s.vco3VcfKbdTrack = 0;
    s.velocityToFilter = 4.0f;
    s.vcfEgIntensity = 2.0f;
    s.egDecay = 0.2f;
    s.egSustain = 0.4f;
    s.lfo1Speed = s.lfo2Speed = 7.0f;
    s.lfo1Depth = s.lfo2Depth = 6.0f;
    s.lfo1FadeTime = s.lfo2FadeTime = 0.01f;
    s.lfo1Delay = s.lfo2Delay = 0.0f;
    return s;
}

// The groups of fields the reading is built from, one change each.
const FieldGroup fieldGroups[] = {
    { "VCO1 wave and width", [] (SynthSettings& s) { s.vco1Wave = 1; s.vco1PulseWidth = 0.3f; } },
    { "VCO2 wave and width", [] (SynthSettings& s) { s.vco2Wave = 1; s.vco2PulseWidth = 0.2f; } },
    { "VCO3 wave and width", [] (SynthSettings& s) { s.vco3Wave = 1; s.vco3PulseWidth = 0.7f; } },
    { "main filter", [] (SynthSettings& s) {
          s.vcfResonance = 6.0f;
          s.vcfKbdTrack = 2;
          s.vcfEgIntensity = -3.0f;
          s.velocityToFilter = 0.0f;
      } },
    { "VCO2 filter", [] (SynthSettings& s) {
          s.vco2VcfResonance = 7.0f;
          s.vco2VcfMode = 1;
          s.vco2VcfEgIntensity = 4.0f;
          s.vco2VelocityToFilter = 8.0f;
      } },
    { "VCO3 filter", [] (SynthSettings& s) {
          s.vco3VcfResonance = 5.0f;
          s.vco3VcfMode = 2;
          s.vco3VcfKbdTrack = 2;
          s.vco3VcfEgIntensity = -2.0f;
      } },
    { "high-passes", [] (SynthSettings& s) { s.hpfCutoff = s.vco2HpfCutoff = s.vco3HpfCutoff = 400.0f; } },
    { "VCA modes", [] (SynthSettings& s) { s.vcaEgMode = s.vco2VcaEgMode = s.vco3VcaEgMode = 1; } },
    { "envelope times", [] (SynthSettings& s) {
          s.egDecay = s.vco2EgDecay = s.vco3EgDecay = 0.05f;
          s.egSustain = s.vco2EgSustain = s.vco3EgSustain = 0.9f;
      }, false },
    { "LFO routes", [] (SynthSettings& s) {
          s.lfo1On = s.lfo2On = true;
          s.vco1LfoRoute = 2;
          s.vco2LfoRoute = 0;
          s.vco3LfoRoute = 1;
      } },
    { "LFO route switches", [] (SynthSettings& s) {
          s.lfo1On = true;
          s.vco1LfoRoute = s.vco2LfoRoute = s.vco3LfoRoute = -1;
          s.vco2LfoOn = false;
      } },
    { "LFO 1", [] (SynthSettings& s) {
          s.lfo1On = true;
          s.lfo1Wave = 1;
          s.lfo1Target = 1;
          s.lfo1Speed = 11.0f;
      } },
    { "LFO 2", [] (SynthSettings& s) {
          s.lfo2On = true;
          s.lfo2Target = 2;
          s.lfo2Depth = 9.0f;
          s.vco1LfoRoute = s.vco2LfoRoute = s.vco3LfoRoute = 2;
      } },
    { "cross-modulation", [] (SynthSettings& s) {
          s.crossMod = 3.0f;
          s.vco2CrossMod = 4.0f;
          s.vco3CrossMod = 5.0f;
      } },
    { "filter FM", [] (SynthSettings& s) { s.filterFm = s.vco2FilterFm = s.vco3FilterFm = 5.0f; } },
    { "sub oscillator", [] (SynthSettings& s) { s.subLevel = 6.0f; s.subOctave = 1; } },
    { "thermal and drift", [] (SynthSettings& s) { s.vcfThermal = 9.0f; s.analogDrift = 8.0f; } },
    { "warp", [] (SynthSettings& s) { s.warpAmount = 5.0f; s.warpMode = 1; } },
};

constexpr int notes[] = { 48, 55, 60, 64, 67, 71, 74, 77, 81, 84 };
constexpr int before = 2048; // samples played with the first settings
constexpr int after = 3072;  // and with the changed ones
constexpr int chunk = 64;    // the processor's render calls between two events

// How a voice meets the settings.
struct Route
{
    std::string name;
    int voices;                     // notes held in the section; 0: one voice, sample by sample
    Kernels kernels = Kernels::avx512;
};

void PrintTo (const Route& r, std::ostream* os)
{
    *os << r.name;
}

std::vector<Route> routes()
{
    std::vector<Route> all { { "voice sample by sample", 0 } };
    for (const KernelSet& k : kernelSets)
        for (int voices : { 1, 2, 5, 10 })
            all.push_back ({ std::to_string (voices) + " voices " + k.name, voices, k.kernels });
    return all;
}

// The section's left and right outputs in turn.
void renderSection (SynthSection& section, const SynthSettings& s, int n, std::vector<float>& out,
                    const std::function<void()>& beforeEachCall = {})
{
    std::vector<float> ones ((size_t) chunk, 1.0f), zeros ((size_t) chunk, 0.0f), l ((size_t) chunk), r ((size_t) chunk);
    for (int done = 0; done < n; done += chunk)
    {
        if (done % 256 == 0)
            section.updateVoices (s);
        if (beforeEachCall)
            beforeEachCall();
        section.renderBlock (s, ones.data(), zeros.data(), nullptr, l.data(), r.data(), chunk, 120.0, 0.0, false);
        for (int j = 0; j < chunk; ++j)
        {
            out.push_back (l[(size_t) j]);
            out.push_back (r[(size_t) j]);
        }
    }
}

std::unique_ptr<SynthSection> sectionPlaying (const SynthSettings& s, int voices)
{
    auto section = makeSection();
    for (int k = 0; k < voices; ++k)
        section->noteOn (notes[k], 0.5f + 0.04f * (float) k, s, 1);
    return section;
}

// One voice's sample through beginSample with the given reading.
float sampleWith (SynthVoice& voice, const SynthSettings& s, const synthvoice::AnalogSettings& paths)
{
    float y = 0.0f;
    if (voice.beginSample (s, paths, 1.0f, 0.0f, y))
    {
        voice.runPendingFilters();
        y = voice.finishSample();
    }
    return y;
}

// A voice that played a while with s and has just taken `changed` as its
// owner's block refresh gives them.
std::unique_ptr<SynthVoice> voicePlaying (const SynthSettings& s, const SynthSettings& changed)
{
    auto voice = makeVoice (sectionRate, 1);
    playNote (*voice, 57, 0.8f, s);
    for (int i = 0; i < before; ++i)
        voice->renderSample (s, 1.0f, 0.0f);
    voice->updateParameters (changed);
    return voice;
}

// Where two renders first part, or -1.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]))
            return (int) i;
    return -1;
}

class AnalogReadingChange : public testing::TestWithParam<std::tuple<FieldGroup, Route>>
{
};

class AnalogReadingGroup : public testing::TestWithParam<FieldGroup>
{
};

// The groups the voice hears through its reading: it takes the envelope
// times from the settings themselves.
std::vector<FieldGroup> heardGroups()
{
    std::vector<FieldGroup> heard;
    for (const FieldGroup& g : fieldGroups)
        if (g.heardThroughReading)
            heard.push_back (g);
    return heard;
}

} // namespace

// The settings change between two spans: the voices play exactly as voices
// whose reading is built afresh for every render call.
TEST_P (AnalogReadingChange, PlaysAsAFreshReading)
{
    const FieldGroup& group = std::get<0> (GetParam());
    const Route& route = std::get<1> (GetParam());
    const SynthSettings first = busySettings();
    SynthSettings changed = first;
    group.change (changed);

    std::vector<float> kept, fresh;
    if (route.voices == 0)
    {
        auto a = voicePlaying (first, changed), b = voicePlaying (first, changed);
        for (int i = 0; i < after; ++i)
        {
            kept.push_back (a->renderSample (changed, 1.0f, 0.0f));
            fresh.push_back (sampleWith (*b, changed, synthvoice::AnalogSettings (changed)));
        }
    }
    else
    {
        if (! lanes::kernelsAvailable (route.kernels))
            GTEST_SKIP() << "this processor lacks the kernels";
        const KernelsUpTo limit (route.kernels);
        auto a = sectionPlaying (first, route.voices), b = sectionPlaying (first, route.voices);
        std::vector<float> ignored;
        renderSection (*a, first, before, ignored);
        renderSection (*b, first, before, ignored);
        renderSection (*a, changed, after, kept);
        renderSection (*b, changed, after, fresh, [&b] {
            for (SynthVoice& v : b->voices)
                v.analogReading = synthvoice::AnalogReading();
        });
    }
    EXPECT_GT (peakAbs (fresh), 0.01f) << "the notes sound";
    EXPECT_EQ (firstDifference (kept, fresh), -1);
}

// The table means something: a reading kept from before the change plays
// differently from a fresh one (but for fields the voice takes elsewhere).
TEST_P (AnalogReadingGroup, AStaleReadingWouldBeHeard)
{
    const SynthSettings first = busySettings();
    SynthSettings changed = first;
    GetParam().change (changed);

    auto a = voicePlaying (first, changed), b = voicePlaying (first, changed);
    std::vector<float> stale, fresh;
    const synthvoice::AnalogSettings old (first), now (changed);
    for (int i = 0; i < after; ++i)
    {
        stale.push_back (sampleWith (*a, changed, old));
        fresh.push_back (sampleWith (*b, changed, now));
    }
    EXPECT_NE (firstDifference (stale, fresh), -1);
}

// Fields at the edges of what the reading compares: the first of the
// record, those on either side of the sag's cutoff factor (which the
// processor moves every other tick and the reading leaves out), and the
// last the reading takes.
TEST (AnalogReading, FollowsTheFieldsAtTheEdgesOfItsKey)
{
    synthvoice::AnalogReading reading;
    SynthSettings s = busySettings();
    EXPECT_TRUE (reading.of (s).paths[0].on);
    s.vco1On = false;
    EXPECT_FALSE (reading.of (s).paths[0].on);
    s.sagCutoffFactor = 0.9f;
    EXPECT_FALSE (reading.of (s).paths[0].on);
    s.warpMode = 2;
    EXPECT_EQ (reading.of (s).warpMode, 2);
    s.lfo1On = true;
    EXPECT_TRUE (reading.of (s).lfo1.on);
    s.lfo2SyncRate = 3;
    EXPECT_EQ (reading.of (s).lfo2.syncRate, 3);
    s.vcfThermal = 2.0f;
    EXPECT_EQ (reading.of (s).thermal, synthvoice::AnalogSettings (s).thermal);
    s.vcfThermal = 4.0f;
    EXPECT_EQ (reading.of (s).thermal, synthvoice::AnalogSettings (s).thermal);
}

INSTANTIATE_TEST_SUITE_P (Settings, AnalogReadingChange,
                          testing::Combine (testing::ValuesIn (fieldGroups), testing::ValuesIn (routes())),
                          [] (const testing::TestParamInfo<std::tuple<FieldGroup, Route>>& row) {
                              return identifierWords (std::string (std::get<0> (row.param).name) + " "
                                                          + std::get<1> (row.param).name,
                                                      true);
                          });

INSTANTIATE_TEST_SUITE_P (Settings, AnalogReadingGroup, testing::ValuesIn (heardGroups()),
                          [] (const testing::TestParamInfo<FieldGroup>& row) {
                              return identifierWords (row.param.name, true);
                          });
