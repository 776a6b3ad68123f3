#include <gtest/gtest.h>

#include "dsp/synth/KeyEngine.h"
#include "dsp/KernelSets.h"
#include "dsp/synth/SynthVoiceLanes.h"
#include "dsp/SynthSectionTools.h"
#include "support/AllocationCounter.h"
#include "support/TestNames.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace tyvtest;

// The section's block render runs its analog voices side by side; the
// one-sample render runs them one by one and is the reference. Both must
// give the same sound: the same samples apart from a last-bit rounding now
// and then, far below -120 dB. The "P.DIST" and "ASYM" warps take their
// power, sine and tanh lane-wide in the block render, a few units of the
// last place from the library's: their patches hold to -100 dB (about
// -109 dB at worst, one "P.DIST" voice alone; every one of them is above
// -120 dB somewhere, so none keeps the tighter limit).
namespace
{
struct Patch
{
    const char* name;
    std::function<void (SynthSettings&)> edit;
    double limitDb = -120.0; // how far below the signal the difference must stay
};

constexpr double lanewideWarpLimitDb = -100.0;

void PrintTo (const Patch& p, std::ostream* os)
{
    *os << p.name;
}

const Patch patches[] = {
    { "default 2x", [] (SynthSettings&) {} },
    { "default 1x", [] (SynthSettings& s) { s.voiceOversampling = 0; } },
    { "default 4x", [] (SynthSettings& s) { s.voiceOversampling = 2; } },
    // Some oscillators rest (VCO1 still following the pitch) between or
    // beside those that play.
    { "only VCO1 plays", [] (SynthSettings& s) { s.vco2On = false; } },
    { "only VCO2 plays", [] (SynthSettings& s) { s.vco1On = false; } },
    { "VCO1 and VCO3 play", [] (SynthSettings& s) { s.vco2On = false; s.vco3On = true; } },
    { "resonant sweep", [] (SynthSettings& s) { s.vcfResonance = 7.5f; s.vcfEgIntensity = 3.0f; s.egDecay = 0.2f; } },
    { "pulse and pwm", [] (SynthSettings& s) { s.vco1Wave = 1; s.vco2Wave = 2; s.vco2PulseWidth = 0.3f; } },
    { "narrow pulse over a triangle", [] (SynthSettings& s) {
          s.vco1Wave = 1; s.vco1PulseWidth = 0.2f; s.vco2Wave = 4; s.vco2Detune = 0.2f; } },
    { "triangle and sine", [] (SynthSettings& s) { s.vco1Wave = 4; s.vco2Wave = 5; } },
    { "noise", [] (SynthSettings& s) { s.vco1Wave = 3; s.noiseColor = 0.4f; s.vco2On = false; } },
    { "wavetables", [] (SynthSettings& s) { s.vco1Wave = 20; s.vco2Wave = 41; s.voiceOversampling = 2; } },
    { "hard sync", [] (SynthSettings& s) { s.hardSync = true; s.vco2Scale = 2; s.vco2Detune = 0.3f; } },
    { "cross modulation", [] (SynthSettings& s) {
          s.crossMod = 4.0f; s.vco3On = true; s.vco2CrossMod = 2.0f; s.vco3CrossMod = 3.0f;
          s.vco1Wave = 1; s.vco2Wave = 2; s.vco3Wave = 1; s.voiceOversampling = 2; } },
    { "filter fm everywhere", [] (SynthSettings& s) {
          s.filterFm = 3.0f; s.vco3On = true; s.vco2FilterFm = 2.0f; s.vco3FilterFm = 4.0f;
          s.vco2VcfMode = 1; s.vco3VcfMode = 4; } },
    { "own filters and high-passes", [] (SynthSettings& s) {
          s.vco3On = true; s.vco2VcfCutoff = 3.0f; s.vco3VcfCutoff = 8.0f; s.vco3VcfMode = 2; s.vcfMode = 5;
          s.hpfCutoff = 90.0f; s.vco2HpfCutoff = 200.0f; s.vco2VcaEgMode = 1; s.vco3EgAttack = 0.3f; } },
    { "band and high pass", [] (SynthSettings& s) { s.vcfMode = 2; s.vcfResonance = 4.0f; s.hpfCutoff = 120.0f; } },
    { "fold warp and sub", [] (SynthSettings& s) {
          s.warpAmount = 5.0f; s.subLevel = 6.0f; s.subWave = 2; s.voiceOversampling = 2; } },
    { "phase distortion warp", [] (SynthSettings& s) { s.warpAmount = 7.0f; s.warpMode = 1; }, lanewideWarpLimitDb },
    { "asymmetric warp at 4x", [] (SynthSettings& s) { s.warpAmount = 9.0f; s.warpMode = 2; s.voiceOversampling = 2; },
      lanewideWarpLimitDb },
    // The warped VCO1 moves VCO3's pitch in a ring of cross-modulation, which
    // would grow the least difference: the block render keeps the bits.
    { "phase distortion in a cross-modulation ring", [] (SynthSettings& s) {
          s.warpAmount = 6.0f; s.warpMode = 1; s.vco3On = true; s.crossMod = 4.0f; s.vco2CrossMod = 2.0f;
          s.vco3CrossMod = 3.0f; } },
    { "phase distortion over wavetables", [] (SynthSettings& s) {
          s.warpAmount = 2.4f; s.warpMode = 1; s.vco1Wave = 16; s.vco2Wave = 12; s.crossMod = 2.5f; },
      lanewideWarpLimitDb },
    { "sine sub two octaves down alone", [] (SynthSettings& s) {
          s.subLevel = 6.0f; s.subWave = 1; s.subOctave = 1; s.vco1On = false; s.vco2On = false; } },
    { "strike and bark", [] (SynthSettings& s) { s.hammerStrike = 6.0f; s.tineBark = 6.0f; s.vco1Wave = 12; } },
    { "lfos on every target", [] (SynthSettings& s) {
          s.lfo1On = true; s.lfo1Depth = 6.0f; s.lfo1Target = 1; s.lfo2On = true; s.lfo2Depth = 4.0f;
          s.lfo2Wave = 3; s.vco2LfoRoute = 2; s.vco3On = true; s.vco3LfoRoute = 0; s.lfo1Delay = 0.05f; } },
    { "vca lfo", [] (SynthSettings& s) { s.lfo1On = true; s.lfo1Depth = 8.0f; s.lfo1Target = 2; s.lfo1Wave = 1; } },
    { "tempo-synced sine on pitch, fast square on filter", [] (SynthSettings& s) {
          s.lfo1On = true; s.lfo1Depth = 5.0f; s.lfo1Sync = true; s.lfo1SyncRate = 14; s.lfo1Retrigger = true;
          s.lfo2On = true; s.lfo2Depth = 7.0f; s.lfo2Wave = 2; s.lfo2Target = 1; s.lfo2Speed = 47.0f;
          s.lfo2FadeTime = 0.0f; s.vco2LfoRoute = 2; } },
    { "ramps and a sample-and-hold past the sample rate", [] (SynthSettings& s) {
          s.lfo1On = true; s.lfo1Depth = 3.0f; s.lfo1Wave = 4; s.lfo1Speed = 0.3f; s.lfo1Delay = 0.1f; s.lfo1FadeTime = 0.3f;
          s.lfo2On = true; s.lfo2Depth = 6.0f; s.lfo2Wave = 3; s.lfo2Target = 2; s.lfo2Speed = 70000.0f;
          s.vco3On = true; s.vco3LfoRoute = 2; s.vco2LfoRoute = 0; } },
    { "ramp down on pitch, second lfo off", [] (SynthSettings& s) {
          s.lfo1On = true; s.lfo1Depth = 4.0f; s.lfo1Wave = 5; s.lfo1Speed = 9.0f; s.vco2LfoRoute = 2; } },
    { "portamento drift and age", [] (SynthSettings& s) {
          s.portamentoTime = 0.2f; s.analogDrift = 8.0f; s.circuitAge = 3; s.temperament = 1; } },
    { "clean drive with crossover", [] (SynthSettings& s) {
          s.driveMode = 0; s.vcaCrossover = 9.0f; s.vcfDrive = 9.0f; s.vcaEgMode = 1; s.egAttack = 0.05f; } },
    { "poly 4 unison", [] (SynthSettings& s) { s.unisonMode = 2; s.unisonDetune = 5.0f; } },
    { "mono 8 legato glide", [] (SynthSettings& s) { s.unisonMode = 4; s.portamentoTime = 0.05f; } },
    { "grand piano", [] (SynthSettings& s) { s.keyEngine = KeyModel::grandPiano; } },
    { "short release", [] (SynthSettings& s) { s.egRelease = 0.01f; s.egSustain = 0.2f; } },
};

// Chords that start, overlap and stop (some mid-span), with pressure and a
// pitch bend per channel on some voices, the modulation inputs moving every
// sample, and the settings refreshed every 64 samples as the audio block does.
struct Performance
{
    SynthSettings settings;

    void before (SynthSection& section, int i) const
    {
        if (i % 2400 == 0 && i < 16800)
            for (int k = 0; k < 3; ++k)
                section.noteOn (40 + (i / 2400) * 5 + k * 7, 0.45f + 0.15f * (float) k, settings, 1 + k);
        if (i % 2400 == 1213 && i < 19000)
            for (int k = 0; k < 3; ++k)
                section.noteOff (40 + (i / 2400) * 5 + k * 7, settings, -1);
        if (i % 1000 == 500)
            for (auto& v : section.voices)
                if (v.channel == 2)
                {
                    v.pressure = (float) (i % 3000) / 3000.0f;
                    v.pitchOffset = 0.25f;
                    v.timbre = 0.5f;
                }
        if (i % 64 == 0)
            section.updateVoices (settings);
    }

    // Where before() may change something.
    bool eventAt (int i) const { return i % 2400 == 0 || i % 2400 == 1213 || i % 1000 == 500 || i % 64 == 0; }

    static constexpr int length = 24000;
    static float pitchFactor (int i) { return (float) std::exp2 (0.03 * std::sin (i * 0.0011)); }
    static float semitones (int i) { return (i / 3000) % 3 == 1 ? 2.0f : 0.0f; }
};

// More voices than a group of eight holds: a chord of `notes` keys struck a
// few samples apart, released one by one, `releaseGap` samples apart, then a
// second chord on other keys, which may take over voices still ringing out.
// Pressure and a per-note bend move on one channel. Voices that stop inside
// a span come from the rows whose keys are let go far apart with a quick
// release.
struct Crowd
{
    SynthSettings settings;
    int notes = 16;
    int releaseGap = 41;

    static int key (int chord, int k) { return 36 + chord * 3 + k * 3 + (k % 2); }

    void before (SynthSection& section, int i) const
    {
        for (int chord = 0; chord < 2; ++chord)
        {
            const int at = i - chord * 6000;
            if (at >= 0 && at % 5 == 0 && at / 5 < notes)
                section.noteOn (key (chord, at / 5), 0.4f + 0.03f * (float) (at / 5), settings, 1 + (at / 5) % 3);
            if (at >= 3000 && (at - 3000) % releaseGap == 0 && (at - 3000) / releaseGap < notes)
                section.noteOff (key (chord, (at - 3000) / releaseGap), settings, -1);
        }
        if (i % 1000 == 500)
            for (auto& v : section.voices)
                if (v.channel == 2)
                {
                    v.pressure = (float) (i % 3000) / 3000.0f;
                    v.pitchOffset = -0.5f;
                }
        if (i % 64 == 0)
            section.updateVoices (settings);
    }

    bool eventAt (int i) const
    {
        for (int chord = 0; chord < 2; ++chord)
        {
            const int at = i - chord * 6000;
            if ((at >= 0 && at % 5 == 0 && at / 5 < notes)
                || (at >= 3000 && (at - 3000) % releaseGap == 0 && (at - 3000) / releaseGap < notes))
                return true;
        }
        return i % 1000 == 500 || i % 64 == 0;
    }

    static constexpr int length = 12000;
    static float pitchFactor (int i) { return Performance::pitchFactor (i); }
    static float semitones (int i) { return Performance::semitones (i); }
};

template <typename Play>
Stereo renderReference (const Play& p)
{
    constexpr int length = Play::length;
    auto section = makeSection();
    Stereo out;
    out.left.resize (length);
    out.right.resize (length);
    for (int i = 0; i < length; ++i)
    {
        p.before (*section, i);
        section->renderSample (p.settings, Play::pitchFactor (i), Play::semitones (i), &out.left[(size_t) i],
                               &out.right[(size_t) i], 120.0, 0.0, false);
    }
    return out;
}

// Blocks of uneven lengths between the events, as the audio block cuts them.
template <typename Play>
Stereo renderBlocks (const Play& p)
{
    constexpr int length = Play::length;
    auto section = makeSection();
    Stereo out;
    out.left.resize (length);
    out.right.resize (length);
    std::vector<float> pitch (length), semis (length);
    for (int i = 0; i < length; ++i)
    {
        pitch[(size_t) i] = Play::pitchFactor (i);
        semis[(size_t) i] = Play::semitones (i);
    }

    int i = 0;
    int step = 0;
    while (i < length)
    {
        p.before (*section, i);
        // Up to the next sample where an event may happen, at most 37.
        int n = 1 + (step++ * 7) % 37;
        for (int k = 1; k < n; ++k)
            if (p.eventAt (i + k))
            {
                n = k;
                break;
            }
        n = std::min (n, length - i);
        section->renderBlock (p.settings, pitch.data() + i, semis.data() + i, nullptr, out.left.data() + i,
                              out.right.data() + i, n, 120.0, 0.0, false);
        i += n;
    }
    return out;
}

using lanes::Kernels;
using tyvtest::KernelSet;
using tyvtest::kernelSets;
using tyvtest::KernelsUpTo;

// A case on one kernel build, skipped where the processor lacks it.
template <typename Row>
class OnKernels : public testing::TestWithParam<std::tuple<KernelSet, Row>>
{
protected:
    void SetUp() override
    {
        const KernelSet& set = std::get<0> (this->GetParam());
        if (! lanes::kernelsAvailable (set.kernels))
            GTEST_SKIP() << "this processor lacks the " << set.name << " kernels";
        kernels.emplace (set.kernels);
        ASSERT_EQ (lanes::kernelsInUse(), set.kernels);
    }

    const Row& row() const { return std::get<1> (this->GetParam()); }

    std::optional<KernelsUpTo> kernels;
};

using KernelsAndPatch = std::tuple<KernelSet, Patch>;

class SideBySide : public OnKernels<Patch>
{
protected:
    const Patch& patch() const { return row(); }
};

std::string kernelsAndPatchName (const testing::TestParamInfo<KernelsAndPatch>& param)
{
    return std::string (std::get<0> (param.param).name) + "_" + identifierWords (std::get<1> (param.param).name, false);
}

SynthSettings settingsOf (const Patch& patch)
{
    SynthSettings s = resolvedSettings();
    patch.edit (s);
    s.resolveInheritedVoiceSettings();
    return s;
}
} // namespace

namespace
{
// The section's block render against its one-sample render.
template <typename Play>
void expectTheReferenceSound (const Play& p, double limitDb)
{
    const Stereo reference = renderReference (p);
    const Stereo blocks = renderBlocks (p);

    double signal = 0.0, error = 0.0, largest = 0.0;
    int firstDifference = -1;
    for (size_t i = 0; i < reference.left.size(); ++i)
    {
        for (const auto* pair : { &reference.left, &reference.right })
        {
            const std::vector<float>& other = pair == &reference.left ? blocks.left : blocks.right;
            const double d = (double) (*pair)[i] - other[i];
            signal += (double) (*pair)[i] * (*pair)[i];
            error += d * d;
            largest = std::max (largest, std::abs (d));
            if (d != 0.0 && firstDifference < 0)
                firstDifference = (int) i;
        }
    }

    ASSERT_GT (signal, 1.0); // the performance is heard
    const double differenceDb = 10.0 * std::log10 (std::max (error, 1e-300) / signal);
    // Kept in the XML report (--gtest_output=xml), to find the largest difference of all patches.
    testing::Test::RecordProperty ("differenceDb", std::to_string (differenceDb));
    testing::Test::RecordProperty ("largestSampleDifference", std::to_string (largest));
    EXPECT_LT (differenceDb, limitDb) << "first difference at sample " << firstDifference << ", largest " << largest;
}

} // namespace

TEST_P (SideBySide, BlockRenderGivesTheReferenceSound)
{
    Performance p;
    p.settings = settingsOf (patch());
    expectTheReferenceSound (p, patch().limitDb);
}

INSTANTIATE_TEST_SUITE_P (Patches, SideBySide, testing::Combine (testing::ValuesIn (kernelSets), testing::ValuesIn (patches)),
                          kernelsAndPatchName);

namespace
{
// Nine to sixteen voices sound at once, so they share a group wider than
// eight lanes (or, on kernels where that does not pay, two groups); or two,
// each rendered on its own but for their filters, which step side by side.
struct CrowdCase
{
    int notes;
    Patch patch;
    // The keys let go far apart, with a release quick enough on every path
    // that each voice stops while the next still holds its note.
    bool apart = false;
};

void PrintTo (const CrowdCase& c, std::ostream* os)
{
    *os << c.notes << " notes" << (c.apart ? " let go apart, " : ", ") << c.patch.name;
}

const Patch& patchNamed (const char* name)
{
    for (const Patch& p : patches)
        if (std::string (p.name) == name)
            return p;
    throw std::invalid_argument (name);
}

std::vector<CrowdCase> crowdCases()
{
    std::vector<CrowdCase> cases;
    for (const int notes : { 2, 9, 12 })
        cases.push_back ({ notes, patchNamed ("default 2x") });
    for (const char* name : { "cross modulation", "phase distortion in a cross-modulation ring" })
        cases.push_back ({ 2, patchNamed (name) });
    // Two voices' filters step side by side, each path in its own mode. One
    // voice stops inside a span while the other still sounds at full level,
    // under filter FM refreshing its filters at every sample: the rest of
    // its span must take them all.
    for (const char* name : { "filter fm everywhere", "own filters and high-passes" })
        cases.push_back ({ 2, patchNamed (name), true });
    // Two ladders side by side at every factor, in runs that each voice's
    // heat and refreshes split at their own samples: under a sweep, and with
    // one voice stopping inside a span.
    for (const char* name : { "default 1x", "default 4x", "resonant sweep" })
    {
        cases.push_back ({ 2, patchNamed (name) });
        cases.push_back ({ 2, patchNamed (name), true });
    }
    for (const char* name : { "default 2x", "default 1x", "default 4x", "resonant sweep", "pulse and pwm", "noise", "wavetables",
                              "hard sync", "cross modulation", "filter fm everywhere", "own filters and high-passes",
                              "fold warp and sub", "phase distortion warp", "asymmetric warp at 4x",
                              "phase distortion in a cross-modulation ring",
                              "phase distortion over wavetables", "strike and bark", "lfos on every target",
                              "ramps and a sample-and-hold past the sample rate", "portamento drift and age",
                              "clean drive with crossover" })
        cases.push_back ({ 16, patchNamed (name) });
    return cases;
}

using KernelsAndCrowd = std::tuple<KernelSet, CrowdCase>;

class ManyVoicesSideBySide : public OnKernels<CrowdCase>
{
};
} // namespace

TEST_P (ManyVoicesSideBySide, BlockRenderGivesTheReferenceSound)
{
    const CrowdCase& c = row();
    Crowd p;
    p.notes = c.notes;
    p.settings = settingsOf (c.patch);
    p.settings.egRelease = 0.02f;
    p.settings.resolveInheritedVoiceSettings();
    if (c.apart)
    {
        p.releaseGap = 2000;
        // VCO2 and VCO3 took the main release when the patch was resolved.
        p.settings.egRelease = p.settings.vco2EgRelease = p.settings.vco3EgRelease = 0.005f;
    }

    // All the keys of a chord sound together, with the voices to spare.
    auto section = makeSection();
    for (int i = 0; i <= 5 * c.notes; ++i)
        p.before (*section, i);
    int sounding = 0;
    for (const auto& v : section->voices)
        sounding += v.isActive() ? 1 : 0;
    ASSERT_EQ (sounding, c.notes);

    expectTheReferenceSound (p, c.patch.limitDb);
}

INSTANTIATE_TEST_SUITE_P (Crowds, ManyVoicesSideBySide,
                          testing::Combine (testing::ValuesIn (kernelSets), testing::ValuesIn (crowdCases())),
                          [] (const testing::TestParamInfo<KernelsAndCrowd>& param) {
                              const CrowdCase& c = std::get<1> (param.param);
                              return std::string (std::get<0> (param.param).name) + "_" + std::to_string (c.notes)
                                     + (c.apart ? "NotesLetGoApart_" : "Notes_") + identifierWords (c.patch.name, false);
                          });

namespace
{
// A voice alone (as the sample matcher drives it): its block render, in
// uneven pieces and released mid-piece, against renderSample.
// With a cut (no tail-off) the note ends inside the render.
void expectTheVoiceAloneSound (const Patch& patch, bool cut = false)
{
    SynthSettings s = resolvedSettings();
    patch.edit (s);
    s.resolveInheritedVoiceSettings();

    auto reference = makeVoice (44100.0, s.voiceOversampling);
    auto blocks = makeVoice (44100.0, s.voiceOversampling);
    constexpr int n = 12000, releaseAt = 7001;
    std::vector<float> a (n), b (n), pitch (n), semis (n, 0.0f);
    for (int i = 0; i < n; ++i)
        pitch[(size_t) i] = Performance::pitchFactor (i);

    playNote (*reference, 52, 0.8f, s);
    for (int i = 0; i < n; ++i)
    {
        if (i == releaseAt)
            reference->stopNote (! cut);
        a[(size_t) i] = reference->renderSample (s, pitch[(size_t) i], 0.0f);
    }

    playNote (*blocks, 52, 0.8f, s);
    for (int i = 0, piece = 0; i < n; ++piece)
    {
        if (i == releaseAt)
            blocks->stopNote (! cut);
        int end = std::min (n, i + 5 + (piece * 7) % 40);
        if (i < releaseAt && end > releaseAt)
            end = releaseAt;
        blocks->renderBlock (s, pitch.data() + i, semis.data() + i, b.data() + i, end - i);
        i = end;
    }

    double signal = 0.0, error = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double d = (double) a[(size_t) i] - b[(size_t) i];
        signal += (double) a[(size_t) i] * a[(size_t) i];
        error += d * d;
    }
    ASSERT_GT (signal, 1.0);
    const double differenceDb = 10.0 * std::log10 (std::max (error, 1e-300) / signal);
    testing::Test::RecordProperty ("differenceDb", std::to_string (differenceDb));
    EXPECT_LT (differenceDb, patch.limitDb);

    // The last samples of a note are quiet, so a fault there hides in the
    // whole render's figure: they must follow the reference on their own.
    int stop = n;
    while (stop > releaseAt && a[(size_t) stop - 1] == 0.0f)
        --stop;
    if (cut && s.keyEngine == KeyModel::analog) // a modelled key rings on past the cut
    {
        ASSERT_LT (stop, n) << "the note must end inside the render";
    }
    if (stop < n)
    {
        double tailSignal = 0.0, tailError = 0.0;
        for (int i = std::max (releaseAt, stop - 64); i < stop; ++i)
        {
            const double d = (double) a[(size_t) i] - b[(size_t) i];
            tailSignal += (double) a[(size_t) i] * a[(size_t) i];
            tailError += d * d;
        }
        EXPECT_LT (10.0 * std::log10 (std::max (tailError, 1e-300) / std::max (tailSignal, 1e-300)), -60.0)
            << "over the 64 samples before the voice stops at " << stop;
    }
}
} // namespace

TEST_P (SideBySide, OneVoiceBlockRenderGivesItsSamples)
{
    expectTheVoiceAloneSound (patch());
}

// The voice goes quiet partway through a piece of its block render: the
// samples of that piece before the stop still come from its sounding path.
TEST_P (SideBySide, OneVoiceCutMidPieceEndsAsTheReferenceDoes)
{
    expectTheVoiceAloneSound (patch(), true);
}

TEST (SynthSection, BlockRenderAllocatesNothing)
{
    Performance p;
    p.settings = resolvedSettings();
    p.settings.voiceOversampling = 2;
    p.settings.vco3On = true;
    p.settings.filterFm = 2.0f;
    p.settings.subLevel = 4.0f;
    auto section = makeSection();
    std::vector<float> pitch (64, 1.0f), semis (64, 0.0f), left (64), right (64);
    for (int k = 0; k < 16; ++k)
        section->noteOn (36 + 3 * k, 0.8f, p.settings, 1);

    for (const KernelSet& k : kernelSets)
    {
        if (! lanes::kernelsAvailable (k.kernels))
            continue;
        const KernelsUpTo kernels (k.kernels);
        AllocationCounter counter;
        for (int b = 0; b < 50; ++b)
            section->renderBlock (p.settings, pitch.data(), semis.data(), nullptr, left.data(), right.data(), 64, 120.0,
                                  0.0, false);
        EXPECT_EQ (counter.count(), 0u) << "on the " << k.name << " kernels";
    }
}

// Turning the resonance up from nothing and back moves a voice's ladder
// between its paths without and with feedback, mid-piece: a voice alone
// follows its one-sample render through every change, at every
// oversampling and on both kernel sets.
TEST (SynthSection, VoiceAloneFollowsTheResonanceAcrossNoFeedback)
{
    // Around the least resonance that gives the ladder feedback, and well past it.
    const float resonances[] = { 0.0f, 0.03f, 0.07f, 4.0f, 0.0f, 8.0f, 0.05f, 0.0f, 2.0f };
    for (const int oversampling : { 0, 1, 2 })
    for (const KernelSet& kernelSet : kernelSets)
    {
        if (! lanes::kernelsAvailable (kernelSet.kernels))
            continue;
        const KernelsUpTo kernels (kernelSet.kernels);
        SynthSettings s = resolvedSettings();
        s.voiceOversampling = oversampling;
        s.vcfEgIntensity = 4.0f;
        s.egDecay = 0.3f;
        s.resolveInheritedVoiceSettings();
        auto reference = makeVoice (44100.0, s.voiceOversampling);
        auto blocks = makeVoice (44100.0, s.voiceOversampling);
        playNote (*reference, 45, 0.9f, s);
        playNote (*blocks, 45, 0.9f, s);

        constexpr int piece = 13, change = 37 * piece;
        const std::vector<float> pitch (piece, 1.0f), semis (piece, 0.0f);
        double signal = 0.0, error = 0.0;
        for (int i = 0; i < change * (int) std::size (resonances); i += piece)
        {
            if (i % change == 0)
            {
                s.vcfResonance = resonances[i / change];
                reference->updateParameters (s);
                blocks->updateParameters (s);
            }
            float a[piece], b[piece];
            for (auto& x : a)
                x = reference->renderSample (s, 1.0f, 0.0f);
            blocks->renderBlock (s, pitch.data(), semis.data(), b, piece);
            for (int k = 0; k < piece; ++k)
            {
                signal += (double) a[k] * a[k];
                error += ((double) a[k] - b[k]) * ((double) a[k] - b[k]);
            }
        }
        ASSERT_GT (signal, 1.0);
        EXPECT_LT (10.0 * std::log10 (std::max (error, 1e-300) / signal), -120.0)
            << "on the " << kernelSet.name << " kernels at oversampling " << oversampling;
    }
}

namespace
{
// A voice alone against its one-sample render, piece by piece: upset
// changes both voices' states before piece upsetAt, after (the block
// render's voice) follows each piece. Gives the signal's and the
// difference's energy, and the block render's from ten pieces after the
// upset on.
struct AgainstReference
{
    double signal = 0.0, error = 0.0, afterwards = 0.0;

    double levelDb() const { return 10.0 * std::log10 (std::max (error, 1e-300) / signal); }
};

AgainstReference renderAgainstReference (SynthVoice& reference, SynthVoice& blocks, const SynthSettings& s, int pieces,
                                         int upsetAt, const std::function<void (SynthVoice&)>& upset,
                                         const std::function<void (const SynthVoice&)>& after = {})
{
    constexpr int piece = 16;
    const std::vector<float> pitch (piece, 1.0f), semis (piece, 0.0f);
    AgainstReference r;
    for (int n = 0; n < pieces; ++n)
    {
        if (n == upsetAt)
        {
            upset (reference);
            upset (blocks);
        }
        float a[piece], b[piece];
        for (auto& x : a)
            x = reference.renderSample (s, 1.0f, 0.0f);
        blocks.renderBlock (s, pitch.data(), semis.data(), b, piece);
        for (int k = 0; k < piece; ++k)
        {
            if (! std::isfinite (b[k]))
            {
                ADD_FAILURE() << "piece " << n << ", sample " << k << " is not finite";
                return r;
            }
            r.signal += (double) a[k] * a[k];
            r.error += ((double) a[k] - b[k]) * ((double) a[k] - b[k]);
            if (n > upsetAt + 10)
                r.afterwards += (double) b[k] * b[k];
        }
        if (after)
            after (blocks);
    }
    return r;
}

// A decimator whose state has gone non-finite, on a voice alone: the block
// render must repair it where the one-sample render does (and not carry
// the bad state on into every later sample).
struct BrokenDecimator
{
    const char* name;
    int oversampling;
    HalfbandDecimator SynthVoice::*decimator;
};

const BrokenDecimator brokenDecimators[] = {
    { "2x", 1, &SynthVoice::decimator2x },
    { "4x first stage", 2, &SynthVoice::decimator4xFirst },
    { "4x second stage", 2, &SynthVoice::decimator4xSecond },
};

void PrintTo (const BrokenDecimator& b, std::ostream* os)
{
    *os << b.name;
}

class VoiceAloneDecimator : public OnKernels<BrokenDecimator>
{
};
} // namespace

TEST_P (VoiceAloneDecimator, RepairsANonFiniteStateAsTheOneSampleRenderDoes)
{
    SynthSettings s = resolvedSettings();
    s.voiceOversampling = row().oversampling;
    s.resolveInheritedVoiceSettings();
    auto reference = makeVoice (44100.0, s.voiceOversampling);
    auto blocks = makeVoice (44100.0, s.voiceOversampling);
    playNote (*reference, 57, 0.9f, s);
    playNote (*blocks, 57, 0.9f, s);

    const auto r = renderAgainstReference (*reference, *blocks, s, 200, 90, [this] (SynthVoice& v) {
        (v.*(row().decimator)).stateA[3] = std::numeric_limits<float>::quiet_NaN();
    });
    ASSERT_GT (r.afterwards, 1.0); // the voice plays on after the repair
    EXPECT_LT (r.levelDb(), -120.0);
}

INSTANTIATE_TEST_SUITE_P (States, VoiceAloneDecimator, testing::Combine (testing::ValuesIn (kernelSets), testing::ValuesIn (brokenDecimators)),
                          [] (const testing::TestParamInfo<std::tuple<KernelSet, BrokenDecimator>>& param) {
                              return std::string (std::get<0> (param.param).name) + "_"
                                     + identifierWords (std::get<1> (param.param).name, false);
                          });

namespace
{
// An oscillator left where its plain phase steps cannot take it (a phase
// out of its cycle, a drift that would step a whole cycle or back): the
// voice alone must wrap it as the one-sample render does.
struct OddOscillator
{
    const char* name;
    std::function<void (SynthVoice&)> upset;
};

const OddOscillator oddOscillators[] = {
    { "VCO1 phase past its cycle", [] (SynthVoice& v) { v.vco1.phase = 1.75; } },
    { "VCO1 phase several cycles on", [] (SynthVoice& v) { v.vco1.phase = 5.25; } },
    { "VCO2 phase below its cycle", [] (SynthVoice& v) { v.vco2.phase = -0.4; } },
    { "VCO1 drift past a whole cycle", [] (SynthVoice& v) { v.vco1.driftValue = 1.5f; } },
    { "VCO2 drift turning the phase back", [] (SynthVoice& v) { v.vco2.driftValue = -1.25f; } },
};

void PrintTo (const OddOscillator& o, std::ostream* os)
{
    *os << o.name;
}

class VoiceAlonePhase : public OnKernels<OddOscillator>
{
};
} // namespace

TEST_P (VoiceAlonePhase, WrapsAnOddPhaseAsTheOneSampleRenderDoes)
{
    SynthSettings s = resolvedSettings();
    s.resolveInheritedVoiceSettings();
    auto reference = makeVoice (48000.0, s.voiceOversampling);
    auto blocks = makeVoice (48000.0, s.voiceOversampling);
    playNote (*reference, 52, 0.9f, s);
    playNote (*blocks, 52, 0.9f, s);

    const auto r = renderAgainstReference (*reference, *blocks, s, 60, 20, row().upset, [] (const SynthVoice& v) {
        for (const double phase : { v.vco1.phase, v.vco2.phase })
        {
            EXPECT_GE (phase, 0.0);
            EXPECT_LT (phase, 1.0);
        }
    });
    ASSERT_GT (r.afterwards, 1.0);
    EXPECT_LT (r.levelDb(), -120.0);
}

INSTANTIATE_TEST_SUITE_P (States, VoiceAlonePhase, testing::Combine (testing::ValuesIn (kernelSets), testing::ValuesIn (oddOscillators)),
                          [] (const testing::TestParamInfo<std::tuple<KernelSet, OddOscillator>>& param) {
                              return std::string (std::get<0> (param.param).name) + "_"
                                     + identifierWords (std::get<1> (param.param).name, false);
                          });

namespace
{
// One lane group holds voices that take every oscillator through filter 1
// and voices with their own VCO2 and VCO3 filters: notes struck before a
// change share, the notes struck during it (a cutoff still gliding, a
// high-pass or filter FM switched on) do not. Each row says what changes.
struct LayoutChange
{
    const char* name;
    std::function<void (SynthSettings&)> base;
    // Moves the settings by step 1, 2, ... (one per piece) once the change began.
    std::function<void (SynthSettings&, int)> during;
};

void PrintTo (const LayoutChange& c, std::ostream* os)
{
    *os << c.name;
}

void glideVco2Cutoff (SynthSettings& s, int step)
{
    s.vco2VcfCutoff = s.vcfCutoff + 0.05f * (float) step;
}

const LayoutChange layoutChanges[] = {
    { "VCO2 cutoff gliding", [] (SynthSettings&) {}, glideVco2Cutoff },
    { "VCO2 cutoff gliding at 4x with resonance", [] (SynthSettings& s) {
          s.voiceOversampling = 2; s.vcfResonance = 6.0f; }, glideVco2Cutoff },
    { "VCO3 cutoff gliding with VCO2 off, high-passes on", [] (SynthSettings& s) {
          s.vco2On = false; s.vco3On = true; s.hpfCutoff = 120.0f; },
      [] (SynthSettings& s, int step) { s.vco3VcfCutoff = s.vcfCutoff - 0.04f * (float) step; s.vco3HpfCutoff = 300.0f; } },
    { "VCO2 and VCO3 with own high-passes and modes", [] (SynthSettings& s) { s.vco3On = true; s.hpfCutoff = 90.0f; },
      [] (SynthSettings& s, int step) {
          glideVco2Cutoff (s, step); s.vco2HpfCutoff = 200.0f; s.vco3HpfCutoff = 60.0f; s.vco2VcfMode = 1; s.vco3VcfMode = 4; } },
    { "filter FM switched on", [] (SynthSettings& s) { s.vco3On = true; s.vco3Wave = 4; },
      [] (SynthSettings& s, int) { s.filterFm = 3.0f; s.vco2FilterFm = 2.0f; s.vco3FilterFm = 4.0f; } },
    { "VCO1 off, the own filters only", [] (SynthSettings& s) {
          s.vco1On = false; s.subLevel = 0.0f; s.vco3On = true; s.hpfCutoff = 150.0f; },
      glideVco2Cutoff },
    { "own VCA envelopes at 1x with sub and cross modulation", [] (SynthSettings& s) {
          s.voiceOversampling = 0; s.subLevel = 5.0f; s.crossMod = 3.0f; },
      [] (SynthSettings& s, int step) { glideVco2Cutoff (s, step); s.vco2VcaEgMode = 1; s.vco2EgAttack = 0.004f; } },
};

// What a render leaves in a path's filter and high-pass; with coefficients,
// also what the filter's last refresh set.
std::vector<float> pathState (const SynthVoice& v, int p, bool coefficients)
{
    const VoiceFilter& f = p == 0 ? v.filter1 : (p == 1 ? v.filter2 : v.filter3);
    const HighPassBiquad& h = p == 0 ? v.highPass1 : (p == 1 ? v.highPass2 : v.highPass3);
    std::vector<float> state = { f.stage1, f.stage2, f.stage3, f.stage4, f.svfState1, f.svfState2, f.lastOut1,
                                 f.lastOut2, f.lastOut3, f.lastOut4, f.heat, (float) f.counter, h.z1, h.z2 };
    if (coefficients)
        state.insert (state.end(), { f.lastCutoff, f.lastResonance, f.feedback, f.G, f.A, f.g, f.twoR, f.svfNorm, f.compensation });
    return state;
}

// The voices that sound in one piece, in voice order.
struct Sounding
{
    SynthVoice* voices[synthlanes::maxVoices];
    int count = 0;
};

Sounding prepareSpan (std::vector<std::unique_ptr<SynthVoice>>& voices, const SynthSettings& s)
{
    Sounding sounding;
    for (auto& v : voices)
    {
        if (! v->isActive())
            continue;
        v->followSmoothedSettings (s);
        v->followOversampling (s);
        sounding.voices[sounding.count++] = v.get();
    }
    return sounding;
}

class MixedLayouts : public OnKernels<std::tuple<int, LayoutChange>>
{
protected:
    int notes() const { return std::get<0> (row()); }
    const LayoutChange& change() const { return std::get<1> (row()); }
};
} // namespace

// The same voices three times: in one group whatever their layouts, in one
// group per layout, and one by one through the scalar render. Notes start
// every few pieces, the first half before the change and the rest during
// it, the first voices take another note during it, and all end mid-piece. One group must give what a group per layout
// gives, bit for bit, in every sample and every state; against the scalar
// render the samples hold to -120 dB and the paths a voice does not run
// keep their state untouched.
TEST_P (MixedLayouts, OneGroupGivesWhatAGroupPerLayoutGives)
{
    // Edited before the paths inherit from filter 1, so that they stay alike.
    SynthSettings s;
    s.analogDrift = 0.0f;
    s.egRelease = 0.01f;
    change().base (s);
    s.resolveInheritedVoiceSettings();

    const int count = notes();
    std::vector<std::unique_ptr<SynthVoice>> together, apart, reference;
    for (auto* set : { &together, &apart, &reference })
        for (int i = 0; i < count; ++i)
            set->push_back (makeVoice (44100.0, s.voiceOversampling));

    constexpr int startEvery = 4, pieces = 240, releaseAt = 150;
    const int changeAt = startEvery * (count / 2) + 2;
    bool mixedSpan = false;
    double signal = 0.0, error = 0.0;
    float pitch[synthlanes::maxSpan], semis[synthlanes::maxSpan];
    for (int piece = 0, at = 0; piece < pieces; ++piece)
    {
        if (piece >= changeAt)
        {
            change().during (s, piece - changeAt + 1);
            s.resolveInheritedVoiceSettings();
        }
        const int k = piece < changeAt ? piece / startEvery : count / 2 + (piece - changeAt) / startEvery;
        const bool strikes = piece % startEvery == 0 && k < (piece < changeAt ? count / 2 : count);
        // The voices struck before the change take a new note during it, on
        // the filter states their first note left.
        const int again = (piece - changeAt) / startEvery;
        const bool restrikes = piece >= changeAt && (piece - changeAt) % startEvery == 2 && again < count / 2;
        for (auto* set : { &together, &apart, &reference })
        {
            if (strikes)
                (*set)[(size_t) k]->startNote (40 + 5 * k, 0.5f + 0.03f * (float) k, s, (uint64_t) piece + 1, 0.0f,
                                               0.7f, 0.7f, 1.0f, 1);
            if (restrikes)
                (*set)[(size_t) again]->startNote (42 + 5 * again, 0.6f, s, (uint64_t) piece + 1, 0.0f, 0.7f, 0.7f, 1.0f, 1);
            if (piece >= releaseAt && (piece - releaseAt) % 3 == 0 && (piece - releaseAt) / 3 < count)
                (*set)[(size_t) (piece - releaseAt) / 3]->stopNote (true);
        }

        const int n = 1 + (piece * 5) % synthlanes::maxSpan;
        for (int j = 0; j < n; ++j)
        {
            pitch[j] = Performance::pitchFactor (at + j);
            semis[j] = 0.0f;
        }
        at += n;

        float one[synthlanes::maxVoices][synthlanes::maxSpan] {}, perLayout[synthlanes::maxVoices][synthlanes::maxSpan] {};
        float* out[synthlanes::maxVoices];
        int stops[synthlanes::maxVoices];

        // All in one group.
        const Sounding all = prepareSpan (together, s);
        bool layouts[2] = { false, false };
        for (int i = 0; i < all.count; ++i)
        {
            ASSERT_TRUE (synthlanes::canRender (*all.voices[i], s));
            ASSERT_TRUE (synthlanes::canShareGroup (*all.voices[0], *all.voices[i]));
            layouts[all.voices[i]->sharedFilter ? 1 : 0] = true;
            out[i] = one[i];
        }
        mixedSpan = mixedSpan || (layouts[0] && layouts[1]);
        if (all.count > 0)
            synthlanes::render (all.voices, all.count, s, pitch, semis, n, out, stops);

        // A group per layout.
        const Sounding split = prepareSpan (apart, s);
        ASSERT_EQ (split.count, all.count);
        for (const bool layout : { false, true })
        {
            SynthVoice* group[synthlanes::maxVoices];
            int size = 0;
            for (int i = 0; i < split.count; ++i)
                if (split.voices[i]->sharedFilter == layout)
                {
                    out[size] = perLayout[i];
                    group[size++] = split.voices[i];
                }
            if (size > 0)
                synthlanes::render (group, size, s, pitch, semis, n, out, stops);
        }

        // One by one.
        const Sounding alone = prepareSpan (reference, s);
        ASSERT_EQ (alone.count, all.count);
        for (int i = 0; i < alone.count; ++i)
        {
            const SynthVoice &a = *all.voices[i], &b = *split.voices[i], &r = *alone.voices[i];
            const std::string where = "voice " + std::to_string (a.note) + (a.sharedFilter ? " (shared)" : " (own filters)")
                                      + ", piece " + std::to_string (piece);
            for (int j = 0; j < n; ++j)
            {
                ASSERT_EQ (one[i][j], perLayout[i][j]) << where << ", sample " << j;
                const float y = alone.voices[i]->renderSample (s, pitch[j], semis[j]);
                signal += (double) y * y;
                error += ((double) y - one[i][j]) * ((double) y - one[i][j]);
            }
            bool runs[3];
            synthvoice::filterPathsThatRun (s, s.subLevel > 0.01f, a.sharedFilter, runs);
            for (int p = 0; p < 3; ++p)
            {
                ASSERT_EQ (pathState (a, p, true), pathState (b, p, true)) << where << ", path " << p + 1;
                if (! runs[p])
                {
                    ASSERT_EQ (pathState (a, p, false), pathState (r, p, false)) << where << ", path " << p + 1;
                }
            }
        }
    }
    EXPECT_TRUE (mixedSpan) << "no group held both layouts";
    ASSERT_GT (signal, 1.0);
    EXPECT_LT (10.0 * std::log10 (std::max (error, 1e-300) / signal), -120.0);
}

namespace
{
std::string mixedLayoutsName (const testing::TestParamInfo<std::tuple<KernelSet, std::tuple<int, LayoutChange>>>& param)
{
    const std::tuple<int, LayoutChange>& row = std::get<1> (param.param);
    return std::string (std::get<0> (param.param).name) + "_" + std::to_string (std::get<0> (row)) + "Notes_"
           + identifierWords (std::get<1> (row).name, false);
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Changes, MixedLayouts,
                          testing::Combine (testing::ValuesIn (kernelSets),
                                            testing::Combine (testing::Values (4, 8, 14), testing::ValuesIn (layoutChanges))),
                          mixedLayoutsName);
