#include <gtest/gtest.h>

#include "dsp/synth/SynthVoiceLanes.h"
#include "dsp/VoiceTestTools.h"
#include "support/AllocationCounter.h"
#include "support/TestNames.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace tyvtest;

// A voice alone runs its control a span at a time: its envelopes through the
// whole span (once for envelopes that tick alike), then the pitch, gains and
// cutoffs of the samples between its own controls. Against the one-sample
// render, through what moves a control inside a span: envelope stages that
// end mid-span, a note struck again while it sounds and while it releases,
// portamento, knobs turned while the note plays, and a note's end; and
// nothing allocated on the way.
namespace
{
struct Case
{
    const char* name;
    std::function<void (SynthSettings&)> edit;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case cases[] = {
    { "default 2x", [] (SynthSettings&) {} },
    { "default 1x", [] (SynthSettings& s) { s.voiceOversampling = 0; } },
    { "default 4x", [] (SynthSettings& s) { s.voiceOversampling = 2; } },
    // Stages a few samples long, so that each ends inside a span.
    { "snappy envelopes", [] (SynthSettings& s) {
          s.egAttack = 0.0003f; s.egDecay = 0.003f; s.egSustain = 0.4f; s.egRelease = 0.003f; } },
    // Six envelopes that tick apart: each path its own times, one in gate mode.
    { "an envelope for every path", [] (SynthSettings& s) {
          s.vco3On = true; s.vco2EgAttack = 0.002f; s.vco2EgDecay = 0.05f; s.vco3EgAttack = 0.03f;
          s.vco3EgSustain = 0.2f; s.vco3EgRelease = 0.02f; s.vco2VcaEgMode = 1; s.vco2VcfCutoff = 4.0f; } },
    // Releases that fade to quiet a few spans after the gate closes, so the
    // note ends inside a span, between its pitch refreshes.
    { "releases fading out", [] (SynthSettings& s) { s.egRelease = 0.03f; s.egSustain = 0.5f; } },
    { "releases fading out apart", [] (SynthSettings& s) {
          s.vco3On = true; s.egRelease = 0.02f; s.vco3EgRelease = 0.05f; s.vco2EgRelease = 0.01f; } },
    { "portamento", [] (SynthSettings& s) { s.portamentoTime = 0.08f; } },
    { "filter fm and drift", [] (SynthSettings& s) { s.filterFm = 2.0f; s.analogDrift = 9.0f; } },
    { "resonant", [] (SynthSettings& s) { s.vcfResonance = 6.0f; s.vcfEgIntensity = 3.0f; } },
};

using lanes::Kernels;
const std::pair<Kernels, const char*> kernelSets[] = { { Kernels::baseline, "baseline" },
                                                       { Kernels::avx2, "avx2" },
                                                       { Kernels::avx512, "avx512" } };

struct KernelsUpTo
{
    explicit KernelsUpTo (Kernels k) { lanes::limitKernels (k); }
    ~KernelsUpTo() { lanes::limitKernels (Kernels::avx512); }
};

// What happens to the note, and where: the piece boundaries of the block
// render fall on these samples.
constexpr int length = 14000;
constexpr int retrigger = 2500, release = 6001, strikeInRelease = 6700, secondRelease = 10001;

bool knobsMoveAt (int i)
{
    return i % 97 == 0;
}

bool eventAt (int i)
{
    return i == retrigger || i == release || i == strikeInRelease || i == secondRelease || knobsMoveAt (i);
}

// Before sample i: the note's events, and the cutoff, decay and drive
// gliding by small steps as a hand on the knobs would turn them.
void before (SynthVoice& voice, SynthSettings& s, int i)
{
    if (i == 0)
        playNote (voice, 48, 0.8f, s);
    if (i == retrigger)
        playNote (voice, 55, 0.6f, s);
    if (i == release || i == secondRelease)
        voice.stopNote (true);
    if (i == strikeInRelease)
        playNote (voice, 51, 0.9f, s);
    if (knobsMoveAt (i) && i > 0)
    {
        const float turn = (float) std::sin (i * 0.0007);
        s.vcfCutoff = 5.0f + 1.5f * turn;
        s.egDecay = 0.2f + 0.05f * turn;
        s.vcfDrive = 3.0f + turn;
        voice.updateParameters (s);
    }
}

std::vector<float> renderReference (SynthSettings s)
{
    auto voice = makeVoice (44100.0, s.voiceOversampling);
    std::vector<float> out (length);
    for (int i = 0; i < length; ++i)
    {
        before (*voice, s, i);
        out[(size_t) i] = voice->renderSample (s, 1.0f, 0.0f);
    }
    return out;
}

// allocations gets the heap allocations the block render made.
std::vector<float> renderPieces (SynthSettings s, size_t& allocations)
{
    allocations = 0;
    auto voice = makeVoice (44100.0, s.voiceOversampling);
    std::vector<float> out (length), pitch (length, 1.0f), semis (length, 0.0f);
    for (int i = 0, piece = 0; i < length; ++piece)
    {
        before (*voice, s, i);
        int n = 3 + (piece * 11) % 31;
        for (int k = 1; k < n; ++k)
            if (eventAt (i + k))
            {
                n = k;
                break;
            }
        n = std::min (n, length - i);
        {
            const AllocationCounter counter;
            voice->renderBlock (s, pitch.data() + i, semis.data() + i, out.data() + i, n);
            allocations += counter.count();
        }
        i += n;
    }
    return out;
}

class VoiceAloneControl : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (VoiceAloneControl, BlockRenderFollowsTheOneSampleRender)
{
    SynthSettings s = resolvedSettings();
    GetParam().edit (s);
    s.resolveInheritedVoiceSettings();
    const std::vector<float> reference = renderReference (s);

    for (const auto& [kernels, name] : kernelSets)
    {
        if (! lanes::kernelsAvailable (kernels))
            continue;
        const KernelsUpTo limit (kernels);
        size_t allocations = 0;
        const std::vector<float> blocks = renderPieces (s, allocations);
        EXPECT_EQ (allocations, 0u) << "on the " << name << " kernels";
        double signal = 0.0, error = 0.0;
        int firstDifference = -1;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            const double d = (double) reference[i] - blocks[i];
            signal += (double) reference[i] * reference[i];
            error += d * d;
            if (d != 0.0 && firstDifference < 0)
                firstDifference = (int) i;
        }
        ASSERT_GT (signal, 1.0);
        EXPECT_LT (10.0 * std::log10 (std::max (error, 1e-300) / signal), -120.0)
            << "on the " << name << " kernels, first difference at sample " << firstDifference;
    }
}

INSTANTIATE_TEST_SUITE_P (Patches, VoiceAloneControl, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& param) { return identifierWords (param.param.name, false); });
