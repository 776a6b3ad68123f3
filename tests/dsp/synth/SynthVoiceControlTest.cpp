#include <gtest/gtest.h>

#include "dsp/synth/SynthVoice.h"
#include "dsp/synth/SynthVoiceControl.h"
#include "dsp/VoiceTestTools.h"
#include "support/TestNames.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace tyvtest;

namespace
{
constexpr double rate = 44100.0;

// A sound for the control's shortcut: whether some path follows a running
// LFO decides whether the control may leave the LFO shares out.
struct ControlCase
{
    const char* name;
    bool lfoReaches; // what the settings reading should find
    std::function<void (SynthSettings&)> shape;
};

void PrintTo (const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

// Three oscillators with their own filters, so every path takes part, and
// the keyboard, the velocity and the drift all reach the cutoffs.
SynthSettings busySettings()
{
    SynthSettings s = resolvedSettings();
    s.vco2On = s.vco3On = true;
    s.vco2Wave = 1;
    s.vco3Wave = 2;
    s.vco2VcfCutoff = 4.0f;
    s.vco3VcfCutoff = 7.0f;
    s.vco2VcfKbdTrack = 2;
    s.vco3VcfKbdTrack = 0;
    s.velocityToFilter = 4.0f;
    s.egDecay = 0.2f;
    s.egSustain = 0.4f;
    s.voiceOversampling = 0;
    s.lfo1Speed = s.lfo2Speed = 7.0f;
    s.lfo1Depth = s.lfo2Depth = 6.0f;
    s.lfo1FadeTime = s.lfo2FadeTime = 0.01f;
    return s;
}

const ControlCase controlCases[] = {
    { "no LFO on", false, [] (SynthSettings&) {} },
    { "LFOs on, no path follows them", false,
      [] (SynthSettings& s) {
          s.lfo1On = s.lfo2On = true;
          s.vco1LfoRoute = s.vco2LfoRoute = s.vco3LfoRoute = 0;
      } },
    { "paths follow LFO 2, which is off", false,
      [] (SynthSettings& s) {
          s.lfo1On = true;
          s.vco1LfoRoute = s.vco2LfoRoute = s.vco3LfoRoute = 2;
      } },
    { "LFO 1 bends the pitch of every path", true, [] (SynthSettings& s) { s.lfo1On = true; } },
    { "LFO 2 sweeps the cutoff of VCO3 alone", true,
      [] (SynthSettings& s) {
          s.lfo2On = true;
          s.lfo2Target = 1;
          s.vco1LfoRoute = s.vco2LfoRoute = 0;
          s.vco3LfoRoute = 2;
      } },
    { "LFO 1 moves the level of VCO2", true,
      [] (SynthSettings& s) {
          s.lfo1On = true;
          s.lfo1Target = 2;
          s.vco1LfoRoute = s.vco3LfoRoute = 0;
      } },
    { "shared filter, half keyboard tracking, no drift", false,
      [] (SynthSettings& s) {
          s.vco2VcfCutoff = s.vco3VcfCutoff = -1.0f;
          s.vco2VcfKbdTrack = s.vco3VcfKbdTrack = -1;
          s.vcfKbdTrack = 1;
          s.analogDrift = 0.0f;
      } },
};

// Renders one note, a sample at a time by `sample`, aftertouch arriving
// halfway (vibrato, cutoff and cross-mod).
std::vector<float> renderNote (const SynthSettings& s, const std::function<float (SynthVoice&)>& sample)
{
    auto voice = makeVoice (rate, 0);
    playNote (*voice, 50, 0.9f, s);
    std::vector<float> out;
    for (int i = 0; i < 6000; ++i)
    {
        if (i == 3000)
            voice->pressure = 0.6f;
        if (i == 4500)
            voice->stopNote (true);
        out.push_back (sample (*voice));
    }
    return out;
}

// The same through beginSample with the given reading of the settings.
std::vector<float> renderWith (const SynthSettings& s, const synthvoice::AnalogSettings& paths)
{
    return renderNote (s, [&] (SynthVoice& voice) {
        float y = 0.0f;
        if (voice.beginSample (s, paths, 1.0f, 0.0f, y))
        {
            voice.runPendingFilters();
            y = voice.finishSample();
        }
        return y;
    });
}

class ControlShortcut : public testing::TestWithParam<ControlCase>
{
};
} // namespace

// The reading that leaves the LFO shares out plays exactly what the reading
// that works them out in every sample plays.
TEST_P (ControlShortcut, PlaysExactlyAsTheFullControl)
{
    SynthSettings s = busySettings();
    s.atVibrato = 4.0f;
    s.atCrossMod = 3.0f;
    GetParam().shape (s);

    const synthvoice::AnalogSettings quick (s);
    EXPECT_EQ (quick.lfoReachesAPath, GetParam().lfoReaches);
    synthvoice::AnalogSettings full (s);
    full.lfoReachesAPath = true;

    const auto a = renderWith (s, quick);
    const auto b = renderWith (s, full);
    EXPECT_GT (peakAbs (a), 0.01f) << "the note sounds";
    EXPECT_EQ (a, b);

    // And the voice's own sample, which reads the settings itself, agrees.
    EXPECT_EQ (renderNote (s, [&] (SynthVoice& voice) { return voice.renderSample (s, 1.0f, 0.0f); }), a);
}

INSTANTIATE_TEST_SUITE_P (Sounds, ControlShortcut, testing::ValuesIn (controlCases),
                          [] (const testing::TestParamInfo<ControlCase>& row) {
                              return identifierWords (row.param.name, true);
                          });
