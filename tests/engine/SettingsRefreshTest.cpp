/*
 * Checks how raw knob and choice values turn into the numbers the engine reads, first by calling
 * the conversion functions directly from tables, then through a prepared processor. In the second
 * half a test writes a parameter, calls updateEngineSettings() and reads the settings records,
 * since a new value shows there after that call and not before. The envelope cache links one
 * refresh to the next: it holds raw knob positions, so a time is recomputed when its knob moves or
 * after snapSmoothers() clears the entries. Other tests cover what a refresh must not do: leave
 * inherit markers behind, overwrite fields it does not own, allocate memory, or pass a non-finite
 * knob value on to the rack.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include "dsp/settings/SettingsConversions.h"

#include <cmath>
#include <functional>
#include <limits>

using tyvtest::ProcessorFixture;
namespace conv = SettingsConversions;

//==============================================================================
// The conversions on their own.

TEST (SettingsConversions, EnvelopeKnobsToSeconds)
{
    // A plain function pointer is enough here because the curves share one signature, so a single
    // table covers both instruments and the three envelope stages.
    struct Case
    {
        // Printed when a row fails; without it a failure inside the loop would not tell which row
        // it came from.
        const char* what;
        float (*curve) (float);
        float knob;
        float seconds;
    };

    // The expected times fit floor + span * (knob / 10)^2.5. Synth attack has floor 0.001 and span
    // 4.5, so knob 5 gives 0.001 + 4.5 * 0.17678 = 0.7965 and knob 10 gives 4.501. The floor keeps
    // a stage from having zero length, and the middle row of a curve catches a changed exponent,
    // which the two end points cannot show.
    const Case cases[] = {
        { "synth attack 0", conv::synthAttackSeconds, 0.0f, 0.001f },
        { "synth attack 5", conv::synthAttackSeconds, 5.0f, 0.7965f },
        { "synth attack 10", conv::synthAttackSeconds, 10.0f, 4.501f },
        { "synth decay 0", conv::synthDecaySeconds, 0.0f, 0.01f },
        { "synth decay 5", conv::synthDecaySeconds, 5.0f, 1.0707f },
        { "synth decay 10", conv::synthDecaySeconds, 10.0f, 6.01f },
        { "synth release 0", conv::synthReleaseSeconds, 0.0f, 0.015f },
        { "synth release 5", conv::synthReleaseSeconds, 5.0f, 1.0757f },
        { "synth release 10", conv::synthReleaseSeconds, 10.0f, 6.015f },
        { "brass attack 0", conv::brassAttackSeconds, 0.0f, 0.004f },
        { "brass attack 5", conv::brassAttackSeconds, 5.0f, 0.7111f },
        { "brass attack 10", conv::brassAttackSeconds, 10.0f, 4.004f },
        { "brass decay 0", conv::brassDecaySeconds, 0.0f, 0.02f },
        { "brass decay 5", conv::brassDecaySeconds, 5.0f, 0.9039f },
        { "brass decay 10", conv::brassDecaySeconds, 10.0f, 5.02f },
        { "brass release 0", conv::brassReleaseSeconds, 0.0f, 0.02f },
        { "brass release 10", conv::brassReleaseSeconds, 10.0f, 5.02f },
        { "a knob below 0 is the floor", conv::synthAttackSeconds, -3.0f, 0.001f },
    };

    // The expected values are rounded to four decimals, so the tolerance is 1e-4 rather than exact
    // equality.
    for (const auto& c : cases)
        EXPECT_NEAR (c.curve (c.knob), c.seconds, 1.0e-4f) << c.what;
}

// Covers float parameter values that become integers. The functions differ in whether they round
// or truncate and in what they do outside their list, so the rows pin down both for the functions
// where it matters.
TEST (SettingsConversions, ChoiceRemaps)
{
    struct Case
    {
        const char* what;
        // Returns int, unlike the curve tables, so the results can be compared exactly.
        int (*convert) (float);
        float value;
        int expected;
    };

    // Oversampling is a reordering, not an offset: choices 0, 1, 2 map to 1, 2, 0. So 0.6 rounds
    // to choice 1 and yields 2, while 7 clamps to choice 2 and yields 0. The value 0.49999997 is
    // the largest float below one half; adding 0.5f to it rounds up to 1.0f, so rounding by
    // add-and-floor in float would wrongly give 1. NaN needs its own rows because converting it to
    // int is undefined in C++; index() answers 0 and the slot type answers 16.
    const Case cases[] = {
        { "\"2x Standard\"", conv::voiceOversamplingIndex, 0.0f, 1 },
        { "\"4x Ultra HD\"", conv::voiceOversamplingIndex, 1.0f, 2 },
        { "\"1x Eco (Low CPU)\"", conv::voiceOversamplingIndex, 2.0f, 0 },
        { "oversampling rounds", conv::voiceOversamplingIndex, 0.6f, 2 },
        { "oversampling clamps", conv::voiceOversamplingIndex, 7.0f, 0 },
        { "silence \"2\"", conv::brassSilenceNoteCount, 0.0f, 2 },
        { "silence \"4\"", conv::brassSilenceNoteCount, 1.0f, 4 },
        { "silence \"6\"", conv::brassSilenceNoteCount, 2.0f, 6 },
        { "silence \"8\"", conv::brassSilenceNoteCount, 3.0f, 8 },
        { "silence anything else", conv::brassSilenceNoteCount, -1.0f, 8 },
        { "key engine rounds", conv::keyEngineIndex, 1.5f, 2 },
        { "key engine clamps", conv::keyEngineIndex, 9.0f, 2 },
        { "\"1 OCT\"", conv::arpOctaves, 0.0f, 1 },
        { "\"4 OCT\"", conv::arpOctaves, 3.0f, 4 },
        { "index truncates", conv::index, 2.99f, 2 },
        { "index truncates toward zero", conv::index, -1.7f, -1 },
        { "index of NaN", conv::index, std::numeric_limits<float>::quiet_NaN(), 0 },
        { "nearest: half away from zero", conv::nearestInt, 2.5f, 3 },
        { "nearest: negative half", conv::nearestInt, -2.5f, -3 },
        { "nearest: just below half", conv::nearestInt, 0.49999997f, 0 },
        { "slot type clamps", fxSlotTypeFromValue, 51.0f, 44 },
        { "slot type rounds", fxSlotTypeFromValue, 15.5f, 16 },
        { "slot type: just below half", fxSlotTypeFromValue, 0.49999997f, 0 },
        { "slot type: infinite", fxSlotTypeFromValue, std::numeric_limits<float>::infinity(), 44 },
        { "slot type: minus infinite", fxSlotTypeFromValue, -std::numeric_limits<float>::infinity(), 0 },
        { "slot type: NaN is the empty slot", fxSlotTypeFromValue, std::numeric_limits<float>::quiet_NaN(), 16 },
        { "sequencer length clamps", conv::seqLength, 1.0f, 2 },
        { "sequencer rate clamps", conv::seqRateIndex, 12.4f, 11 },
        { "sequencer trigger rounds", conv::seqTriggerMode, 1.6f, 2 },
    };

    // Rows mix functions from conv with fxSlotTypeFromValue, which lives outside that namespace
    // but has the same signature.
    for (const auto& c : cases)
        EXPECT_EQ (c.convert (c.value), c.expected) << c.what;
}

// Covers float results: offsets, scales and limits, plus the answer for NaN, which differs by
// function. Rack output and delay damping fall to 0, a rack knob to its middle at 5, and transpose
// to 0 semitones.
TEST (SettingsConversions, ScaledAndClampedValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        float (*convert) (float);
        float value;
        float expected;
    };

    // Transpose truncates to a list position and steps by 12 from -24, so 3.9 becomes position 3
    // and 12 semitones. Rack output has two slopes that meet at unity: 3.5 / 7 = 0.5 below 7, and
    // 1 + (8.5 - 7) / 3 = 1.5 above it. Reverb size 12 expects 0.96, not the 0.95 of knob 10, so
    // the ceiling there applies to the result and not to the knob. Infinity is handled in two
    // ways: a rack knob clamps it to 10, while transpose treats it like NaN.
    const Case cases[] = {
        { "transpose \"-24\"", conv::transposeSemitones, 0.0f, -24.0f },
        { "transpose \"-12\"", conv::transposeSemitones, 1.0f, -12.0f },
        { "transpose \"0\"", conv::transposeSemitones, 2.0f, 0.0f },
        { "transpose truncates", conv::transposeSemitones, 3.9f, 12.0f },
        { "transpose \"+24\"", conv::transposeSemitones, 4.0f, 24.0f },
        { "transpose below the list", conv::transposeSemitones, -3.0f, -24.0f },
        { "transpose above the list", conv::transposeSemitones, 9.0f, 24.0f },
        { "transpose NaN plays untransposed", conv::transposeSemitones, nan, 0.0f },
        { "transpose infinite plays untransposed", conv::transposeSemitones, std::numeric_limits<float>::infinity(), 0.0f },
        { "rack out 0 is silence", conv::rackOutputGain, 0.0f, 0.0f },
        { "rack out 7 is unity", conv::rackOutputGain, 7.0f, 1.0f },
        { "rack out 3.5", conv::rackOutputGain, 3.5f, 0.5f },
        { "rack out 8.5", conv::rackOutputGain, 8.5f, 1.5f },
        { "rack out 10", conv::rackOutputGain, 10.0f, 2.0f },
        { "rack out below 0", conv::rackOutputGain, -2.0f, 0.0f },
        { "rack out NaN", conv::rackOutputGain, nan, 0.0f },
        { "rack knob in range", conv::rackKnob, 3.25f, 3.25f },
        { "rack knob below 0", conv::rackKnob, -1.0f, 0.0f },
        { "rack knob above 10", conv::rackKnob, 11.0f, 10.0f },
        { "rack knob infinite", conv::rackKnob, std::numeric_limits<float>::infinity(), 10.0f },
        { "rack knob NaN is its middle", conv::rackKnob, nan, 5.0f },
        { "flanger speed floor", conv::flangerSpeedHz, 0.0f, 0.02f },
        { "flanger speed ceiling", conv::flangerSpeedHz, 40.0f, 15.0f },
        { "flanger feedback", conv::flangerFeedback, 10.0f, 0.94f },
        { "flanger intensity", conv::flangerIntensity, 5.0f, 0.5f },
        { "flanger manual", conv::flangerManual, 12.0f, 1.0f },
        { "delay time", conv::delayTimeSeconds, 3.0f, 2.4f },
        { "delay time floor", conv::delayTimeSeconds, 0.0f, 0.02f },
        { "delay feedback", conv::delayFeedback, 10.0f, 0.92f },
        { "delay mix", conv::delayMix, 4.0f, 0.4f },
        { "delay damping 10", conv::delayDamping, 10.0f, 0.95f },
        { "delay damping NaN", conv::delayDamping, nan, 0.0f },
        { "reverb size 0", conv::reverbSize, 0.0f, 0.4f },
        { "reverb size 10", conv::reverbSize, 10.0f, 0.95f },
        { "reverb size above", conv::reverbSize, 12.0f, 0.96f },
        { "reverb damping 0", conv::reverbDamping, 0.0f, 0.54f },
        { "reverb damping 10", conv::reverbDamping, 10.0f, 0.06f },
        { "reverb mix", conv::reverbMix, 10.0f, 1.0f },
        { "sequencer swing 85", conv::seqSwing, 85.0f, 0.85f },
        { "sequencer swing above", conv::seqSwing, 95.0f, 0.85f },
        { "sequencer filter depth -100", conv::seqFilterDepth, -100.0f, -1.0f },
        { "sequencer filter cutoff", conv::seqFilterCutoffHz, 5.0f, 20.0f },
        { "sequencer resonance", conv::seqFilterReso, 100.0f, 0.95f },
        { "sequencer pitch", conv::seqPitchDepth, -30.0f, -24.0f },
        { "sequencer pan", conv::seqPanDepth, 50.0f, 0.5f },
        { "sequencer smooth", conv::seqSmooth, 5.0f, 0.05f },
        { "sequencer volume", conv::seqVolDepth, 100.0f, 1.0f },
        { "sequencer mix", conv::seqMix, 120.0f, 1.0f },
    };

    // A NaN result fails here too, because its distance from the expected value never compares as
    // within the tolerance.
    for (const auto& c : cases)
        EXPECT_NEAR (c.convert (c.value), c.expected, 1.0e-6f) << c.what;
}

// The fallback 2.0 is unlike the finite input -3.5, so the first check also shows that an ordinary
// negative value passes through without being limited.
TEST (SettingsConversions, FiniteOrFallsBackOnlyForNonFiniteValues)
{
    EXPECT_EQ (conv::finiteOr (-3.5f, 2.0f), -3.5f);
    EXPECT_EQ (conv::finiteOr (std::numeric_limits<float>::quiet_NaN(), 2.0f), 2.0f);
    EXPECT_EQ (conv::finiteOr (std::numeric_limits<float>::infinity(), 2.0f), 2.0f);
    EXPECT_EQ (conv::finiteOr (-std::numeric_limits<float>::infinity(), 2.0f), 2.0f);
}

// The one-pole corner that a delay damping coefficient stands for.
TEST (SettingsConversions, DelayFilterCoefficients)
{
    // Inverts the one-pole relation c = 1 - exp(-2 * pi * f / rate) to recover the corner f in Hz.
    // For 4800 Hz at 44100 the exponent is about 0.684 and c about 0.495; feeding that c back
    // through the logarithm returns 4800. Working in double keeps the error of the check itself
    // small.
    const auto cornerHz = [] (float coefficient, double rate)
    { return -std::log (1.0 - (double) coefficient) * rate / conv::twoPi; };

    // Two rates show that the corner stays put in Hz while the coefficient changes. A coefficient
    // computed without regard to the rate would pass at one of them at most.
    for (double rate : { 44100.0, 96000.0 })
    {
        // Two conversions are chained: the knob becomes a damping amount, and that amount becomes
        // a coefficient. The corner falls as damping rises, and both ends fit 4800 - 3600 *
        // damping, since knob 10 gives 0.95 and 4800 - 3420 = 1380.
        EXPECT_NEAR (cornerHz (conv::delayDampCoefficient (conv::delayDamping (0.0f), rate), rate), 4800.0, 1.0);
        EXPECT_NEAR (cornerHz (conv::delayDampCoefficient (conv::delayDamping (10.0f), rate), rate), 1380.0, 1.0);
        EXPECT_NEAR (cornerHz (conv::delayLowCutCoefficient (rate), rate), 120.0, 0.1);

        // The same inversion, solved for the time constant in samples instead of a frequency.
        // Dividing by the rate gives seconds, so 0.02 s is 882 samples at 44100 and 1920 at 96000.
        const double tau = 1.0 / -std::log (1.0 - (double) conv::delayMixSmoothCoefficient (rate));
        EXPECT_NEAR (tau / rate, 0.02, 1.0e-5);
    }

    // A rate too low for the corner still gives a usable coefficient, and no
    // rate at all counts as 44100.
    EXPECT_EQ (conv::delayDampCoefficient (0.0f, 100.0), 1.0f);
    // Exact equality is intended: a zero rate has to take the same path as 44100, not merely land
    // near it. Without that substitution the formula would divide by zero.
    EXPECT_EQ (conv::delayDampCoefficient (0.3f, 0.0), conv::delayDampCoefficient (0.3f, 44100.0));
    // A negative rate gets the same replacement as zero.
    EXPECT_EQ (conv::delayLowCutCoefficient (-1.0), conv::delayLowCutCoefficient (44100.0));
    EXPECT_EQ (conv::delayMixSmoothCoefficient (0.0), conv::delayMixSmoothCoefficient (44100.0));
}

// takeIfChanged() both answers and updates: on a change it stores the new value, so asking again
// with the same value returns false. The order of the calls matters because they share the
// variable cached.
TEST (SettingsConversions, EnvelopeCacheComparison)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float cached = -1.0f;
    EXPECT_TRUE (conv::takeIfChanged (3.0f, cached));
    EXPECT_EQ (cached, 3.0f);
    EXPECT_FALSE (conv::takeIfChanged (3.0f, cached));
    // NaN is unequal to itself, so even after it has been stored the next comparison still reports
    // a change. For a cache this means recomputing again and again, not getting stuck on an old
    // result.
    EXPECT_TRUE (conv::takeIfChanged (nan, cached));
    EXPECT_TRUE (conv::takeIfChanged (nan, cached)) << "a NaN always counts as a change";
}

//==============================================================================
// The refresh through the processor.

namespace
{
// The test framework builds a new fixture object for each test, so settings and cache contents do
// not leak from one test into another.
class SettingsRefreshTest : public ProcessorFixture
{
protected:
    // The base class sets up first and prepare() follows, so a test body starts with a prepared
    // processor and can go straight to updateEngineSettings().
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare();
    }

    // These accessors return references into the live processor, so a value read through them
    // after a refresh is current without fetching the record again. They are const; tests that
    // plant values write through processor directly.
    const SynthSettings& synth() const { return processor->synthSettings; }
    const BrassSettings& brass() const { return processor->brassSettings; }
    const StringsSettings& strings() const { return processor->stringsSettings; }
    const ArpSettings& arp() const { return processor->arpSettings; }
};

// One row of the refresh table: write value to the parameter id, refresh once, then let field pick
// the number to compare.
struct RefreshCase
{
    const char* id;
    float value;
    // Returning double lets bool, int and float fields share one table. The generic lambdas in the
    // rows receive a const processor, so a row cannot alter the settings it reads.
    std::function<double (const TyvAudioProcessor&)> field;
    double expected;
};
} // namespace

// Goes through the parameter, the refresh and the settings record together, so it catches an id
// wired to the wrong field or given the wrong conversion, which the direct conversion tests cannot
// see.
TEST_F (SettingsRefreshTest, ParametersArriveConverted)
{
    // Some rows check wiring more than arithmetic. The vibrato and ensemble switches arrive
    // inverted, so STRINGS_VIBRATO_ON at 1 gives vibratoOff 0. An LFO route of 2 fills two fields,
    // the route itself and an on flag of 1. CIRCUIT_AGE and TEMPERAMENT feed three instruments,
    // and the TEMPERAMENT rows use a different value for each so that a stale result from an
    // earlier row cannot pass.
    const RefreshCase cases[] = {
        { "SYNTH_EG_ATTACK", 0.0f, [] (auto& p) { return p.synthSettings.egAttack; }, 0.001 },
        { "SYNTH_EG_ATTACK", 5.0f, [] (auto& p) { return p.synthSettings.egAttack; }, 0.7965 },
        { "SYNTH_EG_ATTACK", 10.0f, [] (auto& p) { return p.synthSettings.egAttack; }, 4.501 },
        { "SYNTH_EG_DECAY", 10.0f, [] (auto& p) { return p.synthSettings.egDecay; }, 6.01 },
        { "SYNTH_EG_RELEASE", 0.0f, [] (auto& p) { return p.synthSettings.egRelease; }, 0.015 },
        { "SYNTH_EG_SUSTAIN", 3.0f, [] (auto& p) { return p.synthSettings.egSustain; }, 0.3 },
        { "SYNTH_VCO3_EG_RELEASE", 10.0f, [] (auto& p) { return p.synthSettings.vco3EgRelease; }, 6.015 },
        { "BRASS_EG_ATTACK", 0.0f, [] (auto& p) { return p.brassSettings.egAttack; }, 0.004 },
        { "BRASS_EG_ATTACK", 10.0f, [] (auto& p) { return p.brassSettings.egAttack; }, 4.004 },
        { "BRASS_EG_DECAY", 10.0f, [] (auto& p) { return p.brassSettings.egDecay; }, 5.02 },
        { "BRASS_EG_RELEASE", 0.0f, [] (auto& p) { return p.brassSettings.egRelease; }, 0.02 },
        { "BRASS_EG_SUSTAIN", 2.0f, [] (auto& p) { return p.brassSettings.egSustain; }, 0.2 },
        { "SYNTH_VOICE_OVERSAMPLING", 0.0f, [] (auto& p) { return p.synthSettings.voiceOversampling; }, 1 },
        { "SYNTH_VOICE_OVERSAMPLING", 1.0f, [] (auto& p) { return p.synthSettings.voiceOversampling; }, 2 },
        { "SYNTH_VOICE_OVERSAMPLING", 2.0f, [] (auto& p) { return p.synthSettings.voiceOversampling; }, 0 },
        { "BRASS_SILENCE_NOTE", 0.0f, [] (auto& p) { return p.brassSettings.silenceNoteCount; }, 2 },
        { "BRASS_SILENCE_NOTE", 1.0f, [] (auto& p) { return p.brassSettings.silenceNoteCount; }, 4 },
        { "BRASS_SILENCE_NOTE", 2.0f, [] (auto& p) { return p.brassSettings.silenceNoteCount; }, 6 },
        { "BRASS_SILENCE_NOTE", 3.0f, [] (auto& p) { return p.brassSettings.silenceNoteCount; }, 8 },
        { "STRINGS_VIBRATO_ON", 1.0f, [] (auto& p) { return p.stringsSettings.vibratoOff; }, 0 },
        { "STRINGS_VIBRATO_ON", 0.0f, [] (auto& p) { return p.stringsSettings.vibratoOff; }, 1 },
        { "STRINGS_ENSEMBLE_ON", 0.0f, [] (auto& p) { return p.stringsSettings.ensembleOff; }, 1 },
        { "STRINGS_ENSEMBLE_ON", 1.0f, [] (auto& p) { return p.stringsSettings.ensembleOff; }, 0 },
        { "STRINGS_ATTACK", 6.5f, [] (auto& p) { return p.stringsSettings.attack; }, 6.5 },
        { "SYNTH_VCO1_PW", 2.0f, [] (auto& p) { return p.synthSettings.vco1PulseWidth; }, 0.2 },
        { "SYNTH_VCO2_DETUNE", -5.0f, [] (auto& p) { return p.synthSettings.vco2Detune; }, -1.0 },
        { "SYNTH_VCO1_NOISE_COLOR", 4.0f, [] (auto& p) { return p.synthSettings.noiseColor; }, 0.4 },
        { "SYNTH_VCO1_WAVEFOLD", 4.0f, [] (auto& p) { return p.synthSettings.warpAmount; }, 4.0 },
        { "SYNTH_VCO1_WAVE", 47.0f, [] (auto& p) { return p.synthSettings.vco1Wave; }, 47 },
        { "SYNTH_KEY_ENGINE", 2.0f, [] (auto& p) { return p.synthSettings.keyEngine; }, 2 },
        { "SYNTH_HPF_CUTOFF", 300.0f, [] (auto& p) { return p.synthSettings.hpfCutoff; }, 300.0 },
        { "SYNTH_VCO1_LFO_ROUTE", 0.0f, [] (auto& p) { return p.synthSettings.vco1LfoOn; }, 0 },
        { "SYNTH_VCO2_LFO_ROUTE", 2.0f, [] (auto& p) { return p.synthSettings.vco2LfoRoute; }, 2 },
        { "SYNTH_VCO2_LFO_ROUTE", 2.0f, [] (auto& p) { return p.synthSettings.vco2LfoOn; }, 1 },
        { "SYNTH_VCO3_LFO_ROUTE", 0.0f, [] (auto& p) { return p.synthSettings.vco3LfoRoute; }, 0 },
        { "LFO2_SYNC_RATE", 14.0f, [] (auto& p) { return p.synthSettings.lfo2().syncRate; }, 14 },
        { "LFO_FADE_TIME", 1.5f, [] (auto& p) { return p.synthSettings.lfo1().fade; }, 1.5 },
        { "LFO_TARGET", 2.0f, [] (auto& p) { return p.synthSettings.lfo1().target; }, 2 },
        { "CIRCUIT_AGE", 3.0f, [] (auto& p) { return p.synthSettings.circuitAge; }, 3 },
        { "CIRCUIT_AGE", 3.0f, [] (auto& p) { return p.brassSettings.circuitAge; }, 3 },
        { "CIRCUIT_AGE", 0.0f, [] (auto& p) { return p.stringsSettings.circuitAge; }, 0 },
        { "TEMPERAMENT", 5.0f, [] (auto& p) { return p.synthSettings.temperament; }, 5 },
        { "TEMPERAMENT", 4.0f, [] (auto& p) { return p.brassSettings.temperament; }, 4 },
        { "TEMPERAMENT", 2.0f, [] (auto& p) { return p.stringsSettings.temperament; }, 2 },
        { "AT_VCF_CUTOFF", 7.0f, [] (auto& p) { return p.synthSettings.atVcfCutoff; }, 7.0 },
        { "AT_VCF_CUTOFF", 6.0f, [] (auto& p) { return p.brassSettings.atVcfCutoff; }, 6.0 },
        { "AT_VIBRATO", 9.0f, [] (auto& p) { return p.synthSettings.atVibrato; }, 9.0 },
        { "AT_VIBRATO", 8.0f, [] (auto& p) { return p.stringsSettings.atVibrato; }, 8.0 },
        { "AT_BOWING", 1.0f, [] (auto& p) { return p.stringsSettings.atBowing; }, 1.0 },
        { "AT_CROSS_MOD", 2.0f, [] (auto& p) { return p.synthSettings.atCrossMod; }, 2.0 },
        { "MPE_TIMBRE_CUTOFF", 6.0f, [] (auto& p) { return p.synthSettings.mpeTimbreCutoff; }, 6.0 },
        { "ARP_OCTAVE", 0.0f, [] (auto& p) { return p.arpSettings.octaves; }, 1 },
        { "ARP_OCTAVE", 3.0f, [] (auto& p) { return p.arpSettings.octaves; }, 4 },
        { "ARP_GATE", 50.0f, [] (auto& p) { return p.arpSettings.gate; }, 0.5 },
        { "ARP_SWING", 75.0f, [] (auto& p) { return p.arpSettings.swing; }, 0.75 },
        { "ARP_RATE_SYNC", 5.0f, [] (auto& p) { return p.arpSettings.syncRateIndex; }, 5 },
        { "ARP_ROUTE_STRINGS", 1.0f, [] (auto& p) { return p.arpSettings.routeStrings; }, 1 },
    };

    // The rows run on one processor, so earlier parameters keep their values while later rows are
    // checked. A single refresh must be enough for the new value to arrive within the tolerance.
    for (const auto& c : cases)
    {
        setParameter (c.id, c.value);
        processor->updateEngineSettings();
        EXPECT_NEAR (c.field (*processor), c.expected, 1.0e-4) << c.id << " = " << c.value;
    }
}

// Latching is the logical OR of two parameters and one processor flag, and it is worked out anew
// at a refresh instead of being remembered.
TEST_F (SettingsRefreshTest, ArpLatchesFromItsSwitchKeyHoldOrSustain)
{
    // The three low bits of the counter walk through the eight on/off combinations. For example, 5
    // is binary 101, which sets latch and sustain but not key hold.
    for (int bits = 0; bits < 8; ++bits)
    {
        const bool latch = (bits & 1) != 0, keyHold = (bits & 2) != 0, sustain = (bits & 4) != 0;
        setParameter ("ARP_LATCH", latch ? 1.0f : 0.0f);
        setParameter ("KEY_HOLD", keyHold ? 1.0f : 0.0f);
        // Sustain is a plain member of the processor, not a parameter, so it is written directly.
        processor->sustainDown = sustain;
        processor->updateEngineSettings();
        // The message prints the three inputs as digits in the order latch, key hold, sustain, so
        // 101 means latch and sustain.
        EXPECT_EQ (arp().latch, latch || keyHold || sustain) << latch << keyHold << sustain;
    }

    // Releasing the last of the three stops latching at the next block.
    setParameter ("ARP_LATCH", 0.0f);
    // The loop ended with the three inputs on, so both parameters have to be cleared before
    // sustain can be the one source left.
    setParameter ("KEY_HOLD", 0.0f);
    processor->sustainDown = true;
    processor->updateEngineSettings();
    EXPECT_TRUE (arp().latch);
    // Clearing the flag changes nothing in the settings by itself; the refresh that follows drops
    // the latch.
    processor->sustainDown = false;
    processor->updateEngineSettings();
    EXPECT_FALSE (arp().latch);
}

// Oscillators 2 and 3 have their own filter and envelope fields, which start out as markers
// meaning "use the main section". Resolving swaps the markers for main values, while a refresh
// must put the oscillators' own parameters there.
TEST_F (SettingsRefreshTest, PerOscillatorValuesReplaceTheInheritMarkers)
{
    // A fresh record resolves to the main section's values...
    SynthSettings fresh;
    // The main values must be in place before the resolve call, because that call copies what it
    // finds at that moment.
    fresh.vcfCutoff = 7.0f;
    fresh.vcfEgIntensity = -3.0f;
    fresh.egAttack = 0.25f;
    fresh.resolveInheritedVoiceSettings();
    EXPECT_EQ (fresh.vco2VcfCutoff, 7.0f);
    EXPECT_EQ (fresh.vco3VcfEgIntensity, -3.0f);
    EXPECT_EQ (fresh.vco2EgAttack, 0.25f);
    EXPECT_EQ (fresh.vco3VcfMode, fresh.vcfMode);

    // ...while one refresh gives the processor's block the oscillators' own.
    setParameter ("SYNTH_VCF_CUTOFF", 7.0f);
    // The main section and the oscillators get different values on purpose: cutoff 7 against 2.5,
    // attack knob 0 against 10. With equal values, a refresh that merely copied the main section
    // would go unnoticed.
    setParameter ("SYNTH_VCO2_VCF_CUTOFF", 2.5f);
    setParameter ("SYNTH_VCO2_VCF_EG_INT", -4.0f);
    setParameter ("SYNTH_VCO2_VCF_MODE", 3.0f);
    setParameter ("SYNTH_VCO2_EG_ATTACK", 10.0f);
    setParameter ("SYNTH_EG_ATTACK", 0.0f);
    setParameter ("SYNTH_VCO3_VCF_RESO", 6.0f);
    setParameter ("SYNTH_VCO3_HPF_CUTOFF", 800.0f);
    setParameter ("SYNTH_VCO3_VCA_EG_MODE", 1.0f);
    setParameter ("SYNTH_VCO3_SOLO_RELEASE", 1.0f);
    processor->updateEngineSettings();

    EXPECT_EQ (synth().vcfCutoff, 7.0f);
    EXPECT_EQ (synth().vco2VcfCutoff, 2.5f);
    EXPECT_EQ (synth().vco2VcfEgIntensity, -4.0f);
    EXPECT_EQ (synth().vco2VcfMode, 3);
    // The oscillator's attack goes through the same curve as the main one: knob 10 gives 4.501
    // here, while the main knob at 0 gives 0.001 on the next line.
    EXPECT_NEAR (synth().vco2EgAttack, 4.501f, 1.0e-4f);
    EXPECT_NEAR (synth().egAttack, 0.001f, 1.0e-6f);
    EXPECT_NEAR (synth().vco3VcfResonance, 6.0f, 1.0e-4f);
    EXPECT_NEAR (synth().vco3HpfCutoff, 800.0f, 0.1f);
    EXPECT_EQ (synth().vco3VcaEgMode, 1);
    EXPECT_TRUE (synth().vco3SoloRelease);

    // No marker survives the refresh.
    for (float v : { synth().vco2VcfCutoff, synth().vco2VcfResonance, synth().vco2HpfCutoff, synth().vco2EgDecay,
                     synth().vco2EgSustain, synth().vco2EgRelease, synth().vco3VcfCutoff, synth().vco3EgAttack,
                     synth().vco3EgSustain, synth().vco3VelocityToFilter })
        EXPECT_GE (v, 0.0f);
    // Intensity can be negative in normal use, as the -4 above shows, so a test for a negative
    // value cannot tell a marker from a setting. The limit of -900 lies far below the values used
    // here.
    EXPECT_GT (synth().vco3VcfEgIntensity, -900.0f);
    // For the integer modes a negative number can serve as the marker, since the real choices
    // count up from 0.
    EXPECT_GE (synth().vco2VcfKbdTrack, 0);
    EXPECT_GE (synth().vco3VcaEgMode, 0);
}

// The steps depend on each other: fill the cache, show that unmoved knobs leave the times alone,
// move one knob, then clear the cache and see the times return.
TEST_F (SettingsRefreshTest, EnvelopeTimesAreCachedUntilTheSmoothersSnap)
{
    setParameter ("SYNTH_EG_ATTACK", 5.0f);
    setParameter ("SYNTH_VCO2_EG_DECAY", 10.0f);
    setParameter ("SYNTH_VCO3_EG_RELEASE", 0.0f);
    processor->updateEngineSettings();

    // The order has to match envelopeCache: attack, decay and release for the main section, then
    // for oscillator 2, then for oscillator 3. The -2 passed to read() differs from the -1 that
    // marks a cleared entry, so the two cannot be confused in the comparison below.
    const float raw[9] = {
        processor->parameterCache.read ("SYNTH_EG_ATTACK", -2.0f),
        processor->parameterCache.read ("SYNTH_EG_DECAY", -2.0f),
        processor->parameterCache.read ("SYNTH_EG_RELEASE", -2.0f),
        processor->parameterCache.read ("SYNTH_VCO2_EG_ATTACK", -2.0f),
        processor->parameterCache.read ("SYNTH_VCO2_EG_DECAY", -2.0f),
        processor->parameterCache.read ("SYNTH_VCO2_EG_RELEASE", -2.0f),
        processor->parameterCache.read ("SYNTH_VCO3_EG_ATTACK", -2.0f),
        processor->parameterCache.read ("SYNTH_VCO3_EG_DECAY", -2.0f),
        processor->parameterCache.read ("SYNTH_VCO3_EG_RELEASE", -2.0f),
    };
    // The cache keeps knob positions, not seconds: entry 0 holds the raw attack position, not the
    // 0.7965 s derived from it.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (processor->envelopeCache[i], raw[i]) << i;

    // While the knobs stand still the times are not recomputed: a value put
    // into the fields survives the next refresh...
    auto& s = processor->synthSettings;
    // 123 lies far above the longest time these curves give, 6.015 s at knob 10, so finding it
    // later proves that the field was not rewritten. One field is planted for the main section and
    // one for each oscillator.
    s.egAttack = s.vco2EgDecay = s.vco3EgRelease = 123.0f;
    // Sustain is a level with no entry in the cache, so this planted value must be overwritten by
    // the refresh.
    s.egSustain = 0.99f;
    processor->updateEngineSettings();
    EXPECT_EQ (s.egAttack, 123.0f);
    EXPECT_EQ (s.vco2EgDecay, 123.0f);
    EXPECT_EQ (s.vco3EgRelease, 123.0f);
    EXPECT_NEAR (s.egSustain, processor->parameterCache.read ("SYNTH_EG_SUSTAIN", 0.0f) / 10.0f, 1.0e-6f)
        << "sustain is read every block";

    // ...a moved knob is recomputed...
    setParameter ("SYNTH_VCO2_EG_DECAY", 0.0f);
    processor->updateEngineSettings();
    EXPECT_NEAR (s.vco2EgDecay, 0.01f, 1.0e-6f);
    // The planted main attack is still there, so entries are compared one by one; moving one knob
    // does not recompute the others.
    EXPECT_EQ (s.egAttack, 123.0f);

    // ...and after the smoothers snap, every time is recomputed.
    processor->snapSmoothers();
    // -1 is outside the knob range of 0 to 10, so the next comparison finds a change for any knob
    // position.
    for (float entry : processor->envelopeCache)
        EXPECT_EQ (entry, -1.0f);
    processor->updateEngineSettings();
    // No knob has moved since the 123 was planted, so this value can come only from the cleared
    // cache: attack is still at 5, giving 0.7965, and the release below is still at 0, giving
    // 0.015.
    EXPECT_NEAR (s.egAttack, 0.7965f, 1.0e-4f);
    EXPECT_NEAR (s.vco3EgRelease, 0.015f, 1.0e-6f);
}

// The counterpart to the synth cache test: the planted 123 is replaced although the knob has not
// moved. Code that writes brass times directly therefore cannot expect them to outlast a refresh.
TEST_F (SettingsRefreshTest, BrassEnvelopeIsRecomputedEveryBlock)
{
    setParameter ("BRASS_EG_ATTACK", 10.0f);
    processor->updateEngineSettings();
    processor->brassSettings.egAttack = 123.0f;
    processor->updateEngineSettings();
    EXPECT_NEAR (brass().egAttack, 4.004f, 1.0e-4f);
}

// A refresh must update the records field by field. Building a new record and assigning it over
// the old one would reset these values. The two sag factors differ, so a mix-up between synth and
// brass would show as well.
TEST_F (SettingsRefreshTest, AudioBlockFieldsAreLeftAlone)
{
    processor->synthSettings.sagCutoffFactor = 0.93f;
    processor->brassSettings.sagCutoffFactor = 0.91f;
    processor->stringsSettings.reservedA = 2.0f;
    processor->updateEngineSettings();
    EXPECT_EQ (synth().sagCutoffFactor, 0.93f);
    EXPECT_EQ (brass().sagCutoffFactor, 0.91f);
    EXPECT_EQ (strings().reservedA, 2.0f);
}

TEST_F (SettingsRefreshTest, RefreshDoesNotAllocate)
{
    // One refresh runs before the counter exists, so any work done just once is not counted.
    processor->updateEngineSettings();
    // The counter is created after that first call and read after the loop. A heap allocation can
    // block for an unpredictable time, which an audio thread cannot afford.
    tyvtest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
        processor->updateEngineSettings();
    EXPECT_EQ (counter.count(), 0u);
}

// Uses the cell behind the parameter instead of setParameter(), so the odd value reaches the
// refresh exactly as written.
TEST_F (SettingsRefreshTest, RackKnobsReachTheModulesInRange)
{
    // A host can write any float into a knob's cell; every module reads 0..10.
    const struct
    {
        // The expected values follow the rackKnob rules: NaN becomes the middle, 5, while
        // infinities and large numbers clamp to the nearer end.
        float written, expected;
    } cases[] = {
        { 7.5f, 7.5f },
        { std::numeric_limits<float>::quiet_NaN(), 5.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { 40.0f, 10.0f },
    };

    for (const auto& c : cases)
    {
        // The slots are filled before a single refresh, so one pass has to limit the value in each
        // of them.
        for (int slot = 0; slot < numFxRackSlots; ++slot)
        {
            // The temporary string lives until the end of this statement, so the pointer from
            // c_str() stays valid during the lookup.
            auto* cell = processor->parameterCache.find (("FX_SLOT_" + std::to_string (slot) + "_P3").c_str());
            // An assertion, not an expectation: it ends the test on a missing id before the store
            // below can go through a null pointer.
            ASSERT_NE (cell, nullptr);
            cell->store (c.written);
        }
        processor->updateEngineSettings();
        // P3 in the id counts from one and params counts from zero, hence index 2; slot numbers
        // start at zero in both. A NaN that got through would fail the exact comparison, because
        // it equals nothing.
        for (int slot = 0; slot < numFxRackSlots; ++slot)
            EXPECT_EQ (processor->fxRack.slots[slot].params[2], c.expected) << "slot " << slot << ", " << c.written;
    }
}
