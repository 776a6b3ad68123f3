/*
 * Checks the two directions between a Preset and the processor's parameters: applyPreset writes a
 * preset's fields out, and capturePreset builds a preset from the current state. Two tables pin
 * the unit conversions each way, and randomised round trips run both together over the mapped
 * fields. The other tests cover what applying must leave alone, such as unmapped parameters and
 * locked sections, and how broken numbers are contained. Sequencer steps take a slower path than
 * parameters: applying leaves a pending pattern, which the audio thread takes while rendering, so
 * those tests render before reading the live steps.
 */
#include "engine/EngineFixture.h"
#include "presets/PresetParameters.h"
#include "presets/PresetXml.h"
#include "support/TestNames.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using tyvtest::engineValue;

namespace
{
class PresetApplyTest : public tyvtest::EngineFixture
{
protected:
    float value (const char* id) const { return engineValue (*processor, id); }

    // Every parameter's value in its own units, by id.
    std::map<juce::String, float> allValues() const
    {
        std::map<juce::String, float> values;
        // Parameters that are not ranged have no conversion to their own units and are left out.
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
        return values;
    }

    // The ids whose values differ between two snapshots.
    static std::vector<juce::String> changed (const std::map<juce::String, float>& a,
                                              const std::map<juce::String, float>& b)
    {
        // Compares exactly, so even a tiny drift counts as a change. Both snapshots must come from
        // the same set of parameters, since at() throws for an id missing from b.
        std::vector<juce::String> ids;
        for (const auto& [id, v] : a)
            if (b.at (id) != v)
                ids.push_back (id);
        return ids;
    }

    // One block through the audio thread, which takes pending patterns.
    void runBlock()
    {
        // The first call starts the host; later calls carry on with the same one, so the audio
        // state continues from block to block.
        if (host == nullptr)
            start();
        host->render (host->blockSize());
    }
};

// One row of the applying table: set alters a default preset, which is then applied, and the
// parameter called id must end up at expected, given in that parameter's own units.
struct ApplyCase
{
    const char* label;
    std::function<void (Preset&)> set;
    const char* id;
    float expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the label for a
// failing row instead of the struct's raw bytes.
void PrintTo (const ApplyCase& c, std::ostream* os) { *os << c.label; }

// The knob position for a 0.5 s attack, the inverse of seconds = 0.001 + 4.5 * (knob / 10) ^ 2.5.
// Here 0.499 / 4.5 is about 0.111, which to the power 0.4 is about 0.415, so the knob stands near
// 4.15. The same curve gives 0.001 s at knob 0 and 4.501 s at knob 10.
const float curveA5 = 10.0f * std::pow ((0.5f - 0.001f) / 4.5f, 0.4f);

// The rows take values at the ends of a range, beyond it and between listed choices, because that
// is where a conversion can go wrong without the middle showing it. Envelope times have different
// curves for synth and brass: a full decay is 6.02 s on one and 5.02 s on the other.
std::vector<ApplyCase> applyCases()
{
    // Delay times come in two units: 1 and 1.5 are read as seconds, 2.5 and 320 as milliseconds.
    // The parameter's range then applies, so 1.5 s becomes 1.2 and 2.5 ms, which is 0.0025 s,
    // becomes 0.02. Choices are stored as indices: a silence count of 8 is index 3, and the
    // unlisted 5 falls back to index 0. For oversampling, 0 is index 2, anything negative shown
    // here is index 0, and 7 is held to index 1.
    return {
        { "synth attack 0.001 s is knob 0", [] (Preset& p) { p.synth.egAttack = 0.001f; }, "SYNTH_EG_ATTACK", 0.0f },
        { "synth attack 4.501 s is knob 10", [] (Preset& p) { p.synth.egAttack = 4.501f; }, "SYNTH_EG_ATTACK", 10.0f },
        { "synth attack 0.5 s", [] (Preset& p) { p.synth.egAttack = 0.5f; }, "SYNTH_EG_ATTACK", curveA5 },
        { "synth decay 6.02 s is knob 10", [] (Preset& p) { p.synth.egDecay = 6.02f; }, "SYNTH_EG_DECAY", 10.0f },
        { "synth release below offset is knob 0", [] (Preset& p) { p.synth.egRelease = 0.005f; }, "SYNTH_EG_RELEASE", 0.0f },
        { "brass attack 4.004 s is knob 10", [] (Preset& p) { p.brass.egAttack = 4.004f; }, "BRASS_EG_ATTACK", 10.0f },
        { "brass decay 5.02 s is knob 10", [] (Preset& p) { p.brass.egDecay = 5.02f; }, "BRASS_EG_DECAY", 10.0f },
        { "brass release 0.02 s is knob 0", [] (Preset& p) { p.brass.egRelease = 0.02f; }, "BRASS_EG_RELEASE", 0.0f },
        { "VCO2 attack inherits the main one", [] (Preset& p) { p.synth.egAttack = 4.501f; }, "SYNTH_VCO2_EG_ATTACK", 10.0f },
        { "sustain 0.7 is knob 7", [] (Preset& p) { p.synth.egSustain = 0.7f; }, "SYNTH_EG_SUSTAIN", 7.0f },
        { "pulse width 0.25 is knob 2.5", [] (Preset& p) { p.synth.vco1PulseWidth = 0.25f; }, "SYNTH_VCO1_PW", 2.5f },
        { "detune 0.5 is knob 2.5", [] (Preset& p) { p.synth.vco2Detune = 0.5f; }, "SYNTH_VCO2_DETUNE", 2.5f },
        { "silence note 8 is choice 3", [] (Preset& p) { p.brass.silenceNoteCount = 8; }, "BRASS_SILENCE_NOTE", 3.0f },
        { "silence note 6 is choice 2", [] (Preset& p) { p.brass.silenceNoteCount = 6; }, "BRASS_SILENCE_NOTE", 2.0f },
        { "silence note 2 is choice 0", [] (Preset& p) { p.brass.silenceNoteCount = 2; }, "BRASS_SILENCE_NOTE", 0.0f },
        { "silence note 5 is choice 0", [] (Preset& p) { p.brass.silenceNoteCount = 5; }, "BRASS_SILENCE_NOTE", 0.0f },
        { "oversampling 0 is choice 2", [] (Preset& p) { p.synth.voiceOversampling = 0; }, "SYNTH_VOICE_OVERSAMPLING", 2.0f },
        { "oversampling 1 is choice 0", [] (Preset& p) { p.synth.voiceOversampling = 1; }, "SYNTH_VOICE_OVERSAMPLING", 0.0f },
        { "oversampling 2 is choice 1", [] (Preset& p) { p.synth.voiceOversampling = 2; }, "SYNTH_VOICE_OVERSAMPLING", 1.0f },
        { "oversampling 7 is choice 1", [] (Preset& p) { p.synth.voiceOversampling = 7; }, "SYNTH_VOICE_OVERSAMPLING", 1.0f },
        { "oversampling -3 is choice 0", [] (Preset& p) { p.synth.voiceOversampling = -3; }, "SYNTH_VOICE_OVERSAMPLING", 0.0f },
        { "delay 320 ms", [] (Preset& p) { p.delayTime = 320.0f; }, "DELAY_TIME", 0.32f },
        { "delay 1.5 taken as seconds", [] (Preset& p) { p.delayTime = 1.5f; }, "DELAY_TIME", 1.2f },
        { "delay 1 taken as seconds", [] (Preset& p) { p.delayTime = 1.0f; }, "DELAY_TIME", 1.0f },
        { "delay 2.5 taken as ms", [] (Preset& p) { p.delayTime = 2.5f; }, "DELAY_TIME", 0.02f },
        { "VCO2 scale 5 is clamped to 2", [] (Preset& p) { p.synth.vco2Scale = 5; }, "SYNTH_VCO2_SCALE", 2.0f },
        { "VCO1 scale 5 meets the range", [] (Preset& p) { p.synth.vco1Scale = 5; }, "SYNTH_VCO1_SCALE", 2.0f },
        { "vibrato off switches vibrato off", [] (Preset& p) { p.strings.vibratoOff = true; }, "STRINGS_VIBRATO_ON", 0.0f },
        { "vibrato on", [] (Preset& p) { p.strings.vibratoOff = false; }, "STRINGS_VIBRATO_ON", 1.0f },
        { "ensemble off", [] (Preset& p) { p.strings.ensembleOff = true; }, "STRINGS_ENSEMBLE_ON", 0.0f },
        { "default velocity -1 is 0", [] (Preset&) {}, "SYNTH_VEL_TO_FILTER", 0.0f },
        { "VCO2 velocity inherits -1, held to 0", [] (Preset&) {}, "SYNTH_VCO2_VEL_TO_FILTER", 0.0f },
        { "the key engine travels", [] (Preset& p) { p.synth.keyEngine = 2; }, "SYNTH_KEY_ENGINE", 2.0f },
        { "brass chorus travels", [] (Preset& p) { p.brass.chorusMode = 3; }, "BRASS_CHORUS", 3.0f },
        { "total volume", [] (Preset& p) { p.totalVolume = 7.5f; }, "TOTAL_VOLUME", 7.5f },
        { "a knob beyond its range meets it", [] (Preset& p) { p.synth.vcfCutoff = 55.0f; }, "SYNTH_VCF_CUTOFF", 10.0f },
    };
}

// Joins the processor fixture with one table row per run; the row is read through GetParam().
class PresetApplyConversions : public PresetApplyTest, public testing::WithParamInterface<ApplyCase>
{
};
} // namespace

// Each run begins with a default preset, so a row that sets nothing checks the defaults. A row
// that sets only a main synth field can also check a VCO2 parameter that inherits it.
TEST_P (PresetApplyConversions, ReachesTheParameterInItsOwnUnits)
{
    const auto& c = GetParam();
    Preset preset;
    c.set (preset);
    processor->applyPreset (preset);
    // The parameter holds the value on its own step.
    auto* parameter = processor->parameters.getParameter (c.id);
    // Going to the normalised value and back puts the expected figure on the parameter's own grid,
    // so a stepped parameter is not failed for rounding.
    const float held = parameter->convertFrom0to1 (parameter->convertTo0to1 (c.expected));
    // The tolerance grows with the value but has a floor: 0.001 for an expected 10, and 0.0001 for
    // anything up to 1.
    EXPECT_NEAR (value (c.id), held, 1.0e-4f * std::max (1.0f, std::abs (c.expected)));
}

INSTANTIATE_TEST_SUITE_P (Cases, PresetApplyConversions, testing::ValuesIn (applyCases()),
                          [] (const testing::TestParamInfo<ApplyCase>& row) {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names and refuses duplicates, so labels must still differ once
                              // they are turned into identifiers.
                              return tyvtest::identifierWords (row.param.label, false);
                          });

//==============================================================================
namespace
{
// One row of the capturing table, the reverse of ApplyCase: the parameter called id is set to
// parameterValue, and the field read from the captured preset must equal expected in the preset's
// units.
struct CaptureCase
{
    const char* label;
    const char* id;
    float parameterValue;
    // Returns double so that float, integer and boolean fields fit one column; a boolean comes out
    // as 0 or 1.
    std::function<double (const Preset&)> field;
    double expected;
};

void PrintTo (const CaptureCase& c, std::ostream* os) { *os << c.label; }

// These are the inverse conversions, so the tables have to change together: detune is knob / 5,
// which makes knob -5 a detune of -1, just as 0.5 becomes knob 2.5 when applied.
std::vector<CaptureCase> captureCases()
{
    // Some switches have the opposite sense in the preset: STRINGS_VIBRATO_ON at 1 is vibratoOff
    // at 0. Delay is written in milliseconds, 0.35 s giving 350. Oversampling index 2 returns as
    // 0, while indices 0 and 1 return as 1 and 2.
    return {
        { "delay 0.35 s is 350 ms", "DELAY_TIME", 0.35f, [] (const Preset& p) { return p.delayTime; }, 350.0 },
        { "silence choice 3 is 8", "BRASS_SILENCE_NOTE", 3.0f, [] (const Preset& p) { return p.brass.silenceNoteCount; }, 8 },
        { "silence choice 0 is 2", "BRASS_SILENCE_NOTE", 0.0f, [] (const Preset& p) { return p.brass.silenceNoteCount; }, 2 },
        { "oversampling choice 2 is 0", "SYNTH_VOICE_OVERSAMPLING", 2.0f,
          [] (const Preset& p) { return p.synth.voiceOversampling; }, 0 },
        { "oversampling choice 0 is 1", "SYNTH_VOICE_OVERSAMPLING", 0.0f,
          [] (const Preset& p) { return p.synth.voiceOversampling; }, 1 },
        { "oversampling choice 1 is 2", "SYNTH_VOICE_OVERSAMPLING", 1.0f,
          [] (const Preset& p) { return p.synth.voiceOversampling; }, 2 },
        { "vibrato on is not off", "STRINGS_VIBRATO_ON", 1.0f, [] (const Preset& p) { return p.strings.vibratoOff; }, 0 },
        { "ensemble off is off", "STRINGS_ENSEMBLE_ON", 0.0f, [] (const Preset& p) { return p.strings.ensembleOff; }, 1 },
        { "attack knob 0 is 1 ms", "SYNTH_EG_ATTACK", 0.0f, [] (const Preset& p) { return p.synth.egAttack; }, 0.001 },
        { "attack knob 10 is 4.501 s", "SYNTH_EG_ATTACK", 10.0f, [] (const Preset& p) { return p.synth.egAttack; }, 4.501 },
        { "decay knob 10 is 6.02 s", "SYNTH_EG_DECAY", 10.0f, [] (const Preset& p) { return p.synth.egDecay; }, 6.02 },
        { "brass attack knob 10 is 4.004 s", "BRASS_EG_ATTACK", 10.0f, [] (const Preset& p) { return p.brass.egAttack; }, 4.004 },
        { "brass release knob 10 is 5.02 s", "BRASS_EG_RELEASE", 10.0f, [] (const Preset& p) { return p.brass.egRelease; }, 5.02 },
        { "sustain knob 5 is 0.5", "SYNTH_EG_SUSTAIN", 5.0f, [] (const Preset& p) { return p.synth.egSustain; }, 0.5 },
        { "detune knob -5 is -1", "SYNTH_VCO1_DETUNE", -5.0f, [] (const Preset& p) { return p.synth.vco1Detune; }, -1.0 },
        { "VCO2 scale", "SYNTH_VCO2_SCALE", 2.0f, [] (const Preset& p) { return p.synth.vco2Scale; }, 2 },
        { "a choice is its index", "ARP_MODE", 4.0f, [] (const Preset& p) { return p.arpMode; }, 4 },
        { "VCO2 cutoff is its own", "SYNTH_VCO2_VCF_CUTOFF", 3.0f, [] (const Preset& p) { return p.synth.vco2VcfCutoff; }, 3.0 },
    };
}

class PresetCaptureConversions : public PresetApplyTest, public testing::WithParamInterface<CaptureCase>
{
};
} // namespace

// Sets the parameter directly and does not apply a preset first, so a mistake in applying cannot
// hide one in capturing.
TEST_P (PresetCaptureConversions, ComeBackInThePresetsUnits)
{
    const auto& c = GetParam();
    setParameter (c.id, c.parameterValue);
    const auto preset = processor->capturePreset ("x", "y");
    // For 350 ms the tolerance is 0.0035; for the 1 ms attack it is the floor of 0.00001, small
    // enough to tell a wrong time offset.
    EXPECT_NEAR (c.field (preset), c.expected, 1.0e-5 * std::max (1.0, std::abs (c.expected)));
}

INSTANTIATE_TEST_SUITE_P (Cases, PresetCaptureConversions, testing::ValuesIn (captureCases()),
                          [] (const testing::TestParamInfo<CaptureCase>& row) {
                              return tyvtest::identifierWords (row.param.label, false);
                          });

//==============================================================================
TEST_F (PresetApplyTest, ApplyingSetsTheGainRequestsTheFadeAndForgetsTheMutateSnapshot)
{
    // The snapshot, its flag and the pending flag start in the opposite state to the one expected,
    // so the checks cannot pass on values that were there already.
    processor->mutateSnapshot["SYNTH_VCF_CUTOFF"] = 0.5f;
    processor->mutateSnapshotTaken = true;
    processor->programChangePending = false;

    Preset preset;
    preset.gainTrimDb = -6.0f;
    processor->applyPreset (preset);
    EXPECT_TRUE (processor->programChangePending.load());
    // A trim of -6 dB is 10 ^ (-6 / 20) as a linear factor, about 0.501.
    EXPECT_NEAR (processor->presetGain.load(), 0.501f, 1.0e-3f);
    EXPECT_TRUE (processor->mutateSnapshot.empty());
    EXPECT_FALSE (processor->mutateSnapshotTaken);

    // A preset without a trim must bring the factor back to exactly 1, or the previous sound's
    // gain would carry over.
    processor->applyPreset (Preset {});
    EXPECT_EQ (processor->presetGain.load(), 1.0f);
}

TEST_F (PresetApplyTest, ParametersOutsideThePresetKeepTheirValues)
{
    const char* const untouched[] = { "SYNTH_HPF_CUTOFF", "SYNTH_DRIVE_MODE", "SYNTH_VEL_CURVE", "SYNTH_PITCH_BEND_RANGE",
                                      "DELAY_VIBRATO_SPEED", "DELAY_VIBRATO_TIME", "MASTER_CONSOLE", "KEY_HOLD",
                                      "OVERSAMPLING", "SEQ_TRIG", "PERF_PAD2_X", "PERF_PAD4_Y" };
    for (auto* id : untouched)
    {
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // Moves each parameter to the other half of its range, for example from 0 to 0.8, so that
        // a reset to its earlier value would show up in the comparison.
        p->setValueNotifyingHost (p->getValue() < 0.5f ? 0.8f : 0.2f);
    }
    const auto before = allValues();

    Preset preset;
    // The preset does have a field of this name, but applying does not carry it to
    // SYNTH_HPF_CUTOFF, which is in the list above.
    preset.synth.hpfCutoff = 1000.0f;
    processor->applyPreset (preset);
    const auto after = allValues();
    for (auto* id : untouched)
        EXPECT_EQ (after.at (id), before.at (id)) << id;
}

TEST_F (PresetApplyTest, TheRackLockKeepsEveryRackParameter)
{
    Preset first;
    // Slots count from 0, matching the number in FX_SLOT_2_TYPE. After the slot come its type,
    // five knob values and the parallel switch.
    setPresetFxSlot (first, 2, 9, 1.0f, 2.0f, 3.0f, 4.0f, 5.5f, true);
    first.fxRackVolume = 4.0f;
    processor->applyPreset (first);
    // Shows that the rack does follow a preset while unlocked; otherwise the check under the lock
    // would prove nothing.
    EXPECT_EQ (value ("FX_SLOT_2_TYPE"), 9.0f);

    processor->fxRackLocked = true;
    const auto before = allValues();
    Preset second;
    setPresetFxSlot (second, 0, 31, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, false);
    processor->applyPreset (second);
    // Parameters outside the rack may move freely here; only ids beginning with FX_ are held by
    // the lock.
    for (const auto& id : changed (before, allValues()))
        EXPECT_FALSE (id.startsWith ("FX_")) << id << " moved under the lock";
}

TEST_F (PresetApplyTest, ARackThatStaysOffKeepsItsKnobsButTakesTypesAndSwitches)
{
    Preset first;
    setPresetFxSlot (first, 1, 9, 1.0f, 2.0f, 3.0f, 4.0f, 5.5f, true);
    first.fxRackVolume = 4.0f;
    first.fxRackSoftClip = false;
    processor->applyPreset (first);

    Preset off; // rack off, every slot empty and off
    // The slot's type and on switch follow the new preset, with 16 standing for an empty slot. Its
    // knobs, its parallel switch, the output volume and the soft clip keep what the first preset
    // gave them, since the rack is off.
    processor->applyPreset (off);
    EXPECT_EQ (value ("FX_RACK_ON"), 0.0f);
    EXPECT_EQ (value ("FX_SLOT_1_TYPE"), 16.0f);
    EXPECT_EQ (value ("FX_SLOT_1_ON"), 0.0f);
    EXPECT_EQ (value ("FX_SLOT_1_P2"), 2.0f);
    EXPECT_EQ (value ("FX_SLOT_1_PARALLEL"), 1.0f);
    EXPECT_EQ (value ("FX_RACK_OUT_VOL"), 4.0f);
    EXPECT_EQ (value ("FX_RACK_SOFTCLIP"), 0.0f);
}

TEST_F (PresetApplyTest, TheSequencerLockKeepsSwitchAndPattern)
{
    // Without the lock this preset would turn the sequencer on twice over, as its category is SEQ
    // and it names pattern 4.
    processor->seqLocked = true;
    Preset seq;
    seq.category = "SEQ";
    seq.seqPattern = 4;
    const auto before = allValues();
    processor->applyPreset (seq);
    // A pending pattern of -1 means that nothing is waiting for the audio thread.
    EXPECT_EQ (processor->stepSequencer.pendingPattern.load(), -1);
    for (const auto& id : changed (before, allValues()))
        EXPECT_FALSE (id.startsWith ("SEQ_")) << id << " moved under the lock";
}

TEST_F (PresetApplyTest, OnlyTheExactCategorySeqSwitchesTheSequencerOn)
{
    // The sequencer comes on through the preset's own switch or through the category, which must
    // match in case and length: "Seq" and "SEQ " with a trailing space do not count.
    const struct
    {
        const char* category;
        bool seqOn;
        bool expected;
    } cases[] = {
        { "SEQ", false, true }, { "Seq", false, false }, { "SEQ ", false, false }, { "Keys", true, true }, { "Keys", false, false },
    };
    for (const auto& c : cases)
    {
        // No audio is rendered in this test, so a pattern requested by one case would still be
        // waiting in the next unless it is cleared.
        processor->stepSequencer.pendingPattern = -1;
        Preset p;
        p.category = c.category;
        p.seqOn = c.seqOn;
        processor->applyPreset (p);
        EXPECT_EQ (value ("SEQ_ON"), c.expected ? 1.0f : 0.0f) << "'" << c.category << "' " << c.seqOn;
        EXPECT_EQ (processor->stepSequencer.pendingPattern.load(), c.expected ? 0 : -1)
            << "no pattern chosen loads the first";
    }
}

TEST_F (PresetApplyTest, ThePatternsSettingsReachTheSequencerParameters)
{
    const auto& pattern = processor->stepSequencer.patterns[12];
    Preset p;
    p.seqOn = true;
    p.seqPattern = 12;
    // Length, rate, mix and filter go to parameters at once, while the steps wait as a pending
    // pattern until a block is rendered.
    processor->applyPreset (p);
    EXPECT_EQ (processor->stepSequencer.pendingPattern.load(), 12);
    EXPECT_EQ (value ("SEQ_LENGTH"), (float) pattern.length);
    EXPECT_EQ (value ("SEQ_RATE"), (float) pattern.rateIndex);
    // The pattern holds its mix as a fraction and the parameter as a percentage, so 0.5 would read
    // 50.
    EXPECT_NEAR (value ("SEQ_MIX"), pattern.mix * 100.0f, 1.0e-3f);
    EXPECT_NEAR (value ("SEQ_FILTER_CUTOFF"), pattern.filterCutoff, 0.5f);

    // The audio thread takes the pattern here; only now do currentPattern and the live levels
    // follow it.
    runBlock();
    EXPECT_EQ (processor->stepSequencer.currentPattern.load(), 12);
    EXPECT_EQ (processor->stepSequencer.levels[3].load(), pattern.levels[3]);

    // A pattern beyond the list switches the sequencer on and nothing else.
    const auto before = allValues();
    // SEQ_ON is already 1 from the first preset, so even the switch must not appear among the
    // changes. The out-of-range number must also not reach the pending pattern, which would be
    // used as an index.
    p.seqPattern = 50;
    processor->applyPreset (p);
    EXPECT_EQ (processor->stepSequencer.pendingPattern.load(), -1);
    for (const auto& id : changed (before, allValues()))
        EXPECT_FALSE (id.startsWith ("SEQ_")) << id;
}

//==============================================================================
TEST_F (PresetApplyTest, CapturingNamesTheSoundAndReadsTheGainBack)
{
    processor->presetGain = 0.5f;
    // Empty arguments bring in the default name and category, so a captured sound is not left
    // nameless. A factor of 0.5 reads back as 20 * log10 (0.5), about -6.02 dB.
    const auto unnamed = processor->capturePreset ({}, {});
    EXPECT_EQ (unnamed.name, "My Custom Patch");
    EXPECT_EQ (unnamed.category, "Keys");
    EXPECT_EQ (unnamed.tags, "Vintage");
    EXPECT_TRUE (unnamed.favorite);
    EXPECT_NEAR (unnamed.gainTrimDb, -6.02f, 0.01f);

    // A gain of zero has no finite value in decibels, so the trim stops at a floor of -80.
    processor->presetGain = 0.0f;
    const auto named = processor->capturePreset (juce::String::fromUTF8 ("Cr\xc3\xa8me"), "Pads");
    EXPECT_EQ (named.name, "Cr\xc3\xa8me");
    EXPECT_EQ (named.category, "Pads");
    EXPECT_EQ (named.gainTrimDb, -80.0f);
}

// Walks the table of mapped fields rather than naming them, so a mapping added to PresetParameters
// is tested here without further work.
TEST_F (PresetApplyTest, ApplyThenCaptureGivesThePresetBackButForTheKnownDifferences)
{
    // The fixed seed gives the same sequence of random numbers on each run, so a failing round can
    // be repeated.
    std::mt19937 rng (5u);
    for (int round = 0; round < 20; ++round)
    {
        // A preset whose every mapped field is one a parameter can hold.
        Preset source;
        for (auto* m = PresetParameters::begin(); m != PresetParameters::end(); ++m)
        {
            auto* parameter = processor->parameters.getParameter (m->id);
            ASSERT_NE (parameter, nullptr) << m->id;
            // Starts from a parameter position and converts back to the preset's units. A number
            // drawn directly in the preset's units could fall between steps or outside the range
            // and would not survive the trip.
            const float normalised = std::uniform_real_distribution<float> (0.0f, 1.0f) (rng);
            const float v = parameter->convertFrom0to1 (normalised);
            m->field (source).setNumber (PresetParameters::fromParameter (m->conversion, v));
        }
        for (int n = 0; n < numFxSlots; ++n)
            setPresetFxSlot (source, n, (int) (rng() % 45), 1.0f, 2.5f, 3.0f, 7.0f, 10.0f, (rng() & 1u) != 0);
        // These are set after the table loop so that they replace any random value it stored. The
        // sequencer has to be off by both switch and category for the pattern check further down
        // to hold.
        source.fxRackVolume = 8.5f;
        source.fxRackSoftClip = false;
        source.gainTrimDb = -4.5f;
        source.name = "Round";
        source.category = "Pads";
        source.tags = "Warm;Wide";
        source.seqOn = false;

        processor->applyPreset (source);
        const auto back = processor->capturePreset ("Round", "Pads");

        auto expected = source;
        expected.tags = "Vintage";
        expected.favorite = true;
        auto b = back; // fields are located through a mutable preset
        for (auto* m = PresetParameters::begin(); m != PresetParameters::end(); ++m)
        {
            const double want = m->field (expected).number();
            const double got = m->field (b).number();
            // Relative tolerance with a floor: a delay of 1000 ms may differ by 0.2, a field of 1
            // or less by 0.0002.
            EXPECT_NEAR (got, want, 2.0e-4 * std::max (1.0, std::abs (want))) << m->id << " round " << round;
        }
        EXPECT_NEAR (back.gainTrimDb, -4.5f, 1.0e-4f);
        EXPECT_EQ (back.tags, "Vintage");
        EXPECT_TRUE (back.favorite);
        EXPECT_EQ (back.seqPattern, -1) << "the sequencer is off";
        EXPECT_FALSE (back.seqSteps.has_value());
        EXPECT_EQ (back.fxRackVolume, 8.5f);
        EXPECT_FALSE (back.fxRackSoftClip);
        for (int n = 0; n < numFxSlots; ++n)
        {
            EXPECT_EQ (back.fxSlots[(size_t) n].typeId, source.fxSlots[(size_t) n].typeId);
            EXPECT_EQ (back.fxSlots[(size_t) n].parallel, source.fxSlots[(size_t) n].parallel);
            EXPECT_EQ (back.fxSlots[(size_t) n].params, source.fxSlots[(size_t) n].params);
        }
        // Stops at the first failing round, since the following ones would only repeat the same
        // messages.
        if (HasFailure())
            break;
    }
}

// Lists what a capture does not return unchanged. These are accepted results rather than errors,
// so a change in one of them alters how presets are stored.
TEST_F (PresetApplyTest, KnownDifferencesOfARoundTrip)
{
    Preset p; // markers, velocity -1, a delay in seconds, spare strings fields
    // Small enough to be read as seconds: 1.0 sets the parameter to 1 s, and capturing writes that
    // back as 1000.
    p.delayTime = 1.0f;
    p.strings.reservedA = 9.0f;
    p.synth.hpfCutoff = 300.0f;
    p.category = "SEQ";
    processor->applyPreset (p);
    const auto back = processor->capturePreset ("x", "SEQ");
    EXPECT_NEAR (back.delayTime, 1000.0f, 1.0e-3f) << "milliseconds, whatever the preset held";
    EXPECT_EQ (back.synth.velocityToFilter, 0.0f);
    EXPECT_EQ (back.synth.vco2VcfEgIntensity, 0.0f) << "markers come back as the values applying wrote";
    // The third oscillator's cutoff was left to inherit the main one when applied, and the capture
    // holds the resulting number, no longer the marker.
    EXPECT_EQ (back.synth.vco3VcfCutoff, p.synth.vcfCutoff);
    // Neither this field nor reservedA is read back from what was applied: 300 and 9 go in, and 15
    // and 5 come out.
    EXPECT_EQ (back.synth.hpfCutoff, 15.0f);
    EXPECT_EQ (back.strings.reservedA, 5.0f);
    EXPECT_TRUE (back.seqOn) << "the category switched the sequencer on";
}

// The same processor takes the broken presets one after another, so a bad value that stuck in one
// pass would still be seen in the next.
TEST_F (PresetApplyTest, BrokenValuesLeaveEveryParameterFiniteAndInRange)
{
    for (const float broken : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f })
    {
        Preset p;
        for (auto* m = PresetParameters::begin(); m != PresetParameters::end(); ++m)
        {
            const auto f = m->field (p);
            if (f.real != nullptr)
                *f.real = broken;
            else if (f.integer != nullptr)
                *f.integer = broken > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        }
        p.gainTrimDb = broken;
        // The rack has to be on, because a rack that stays off keeps its knobs and the broken
        // values would not be tried.
        p.fxRackOn = true;
        p.fxRackVolume = broken;
        for (auto& slot : p.fxSlots)
        {
            slot.typeId = std::numeric_limits<int>::min();
            slot.params.fill (broken);
        }
        p.seqOn = true;
        // The largest integer as a pattern number, with the sequencer on, checks that the bound is
        // tested before the pattern list is indexed.
        p.seqPattern = std::numeric_limits<int>::max();
        processor->applyPreset (p);

        EXPECT_TRUE (std::isfinite (processor->presetGain.load())) << broken;
        for (auto* parameter : processor->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const float normalised = ranged->getValue();
            // Comparisons with NaN are false, so this one condition rejects NaN as well as values
            // outside the range.
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << ranged->paramID << " after " << broken;
            EXPECT_TRUE (std::isfinite (engineValue (*processor, ranged->paramID))) << ranged->paramID;
        }
    }
}

//==============================================================================
// The sequencer pattern a sound plays is kept when it is captured, and the
// steps drawn over it too.
TEST_F (PresetApplyTest, CapturingKeepsTheChosenPattern)
{
    Preset seq;
    seq.category = "SEQ";
    seq.seqPattern = 7;
    processor->applyPreset (seq);

    // Before the audio thread took the pattern, and after.
    EXPECT_EQ (processor->capturePreset ("a", "SEQ").seqPattern, 7);
    // Moves pattern 7 from pending to current; a capture must give the same answer from either
    // place.
    runBlock();
    const auto captured = processor->capturePreset ("a", "SEQ");
    EXPECT_EQ (captured.seqPattern, 7);
    // Steps are stored only when they differ from the pattern, so an untouched pattern travels as
    // its number alone.
    EXPECT_FALSE (captured.seqSteps.has_value()) << "the steps are the pattern's own";

    // A second processor has no state from the first, so the pattern it plays can only come from
    // the captured preset.
    TyvAudioProcessor other;
    tyvtest::prepareProcessor (other);
    other.applyPreset (captured);
    tyvtest::OfflineRender (other, 64).render (1024); // past the fade-out, which the pattern waits for
    EXPECT_EQ (other.stepSequencer.currentPattern.load(), 7);
}

TEST_F (PresetApplyTest, StepsDrawnOverThePatternTravelWithTheCapturedSound)
{
    Preset seq;
    seq.seqOn = true;
    seq.seqPattern = 9;
    processor->applyPreset (seq);
    runBlock();

    auto& live = processor->stepSequencer;
    // Picks a level at least 0.375 away from the present one: 0.6 gives 0.125, and 0.5 gives
    // 0.875. Both are exact in binary, which lets the checks below compare for equality even after
    // the trip through text.
    const float drawn = live.levels[3].load() > 0.5f ? 0.125f : 0.875f;
    live.levels[3] = drawn;
    // Wraps within 0 to 4, so the new shape differs from the old one: 4 becomes 0.
    live.shapes[30] = (live.shapes[30].load() + 1) % 5;
    live.gates[0] = ! live.gates[0].load();
    // The length is changed through its parameter, not through the live steps, and must still end
    // up in the captured steps.
    setParameter ("SEQ_LENGTH", 11.0f);

    const auto captured = processor->capturePreset ("mine", "Arp");
    EXPECT_EQ (captured.seqPattern, 9);
    ASSERT_TRUE (captured.seqSteps.has_value());
    EXPECT_EQ (captured.seqSteps->levels[3], drawn);
    EXPECT_EQ (captured.seqSteps->length, 11);

    // Through the element, as a user preset or program slot, into another instance.
    const auto xml = presetToXml (captured);
    // Parsing the printed text, rather than reusing the element in memory, also checks that the
    // numbers survive being written out.
    Preset reread;
    presetFromXml (*juce::parseXML (xml->toString()), reread);
    ASSERT_TRUE (reread.seqSteps.has_value());
    EXPECT_TRUE (*reread.seqSteps == *captured.seqSteps);

    TyvAudioProcessor other;
    tyvtest::prepareProcessor (other);
    other.applyPreset (reread);
    // Drawn steps wait beside the pending pattern, and a capture made at this point must already
    // include them.
    EXPECT_EQ (other.capturePreset ("x", "y").seqSteps->levels[3], drawn) << "before the audio thread took it";
    tyvtest::OfflineRender (other, 64).render (1024); // past the fade-out, which the pattern waits for
    EXPECT_EQ (other.stepSequencer.currentPattern.load(), 9);
    EXPECT_EQ (other.stepSequencer.levels[3].load(), drawn) << "the drawn steps win over the pattern's";
    EXPECT_EQ (other.stepSequencer.shapes[30].load(), live.shapes[30].load());
    EXPECT_EQ (other.stepSequencer.gates[0].load(), live.gates[0].load());
    EXPECT_EQ (tyvtest::engineValue (other, "SEQ_LENGTH"), 11.0f);

    // A later sound with a plain pattern wins over drawn steps not yet taken.
    other.applyPreset (reread);
    // The drawn steps from the line above are still waiting when this preset is applied. It has to
    // discard them as well as replace the number, or pattern 2 would play with the levels drawn
    // over pattern 9.
    Preset plain;
    plain.seqOn = true;
    plain.seqPattern = 2;
    other.applyPreset (plain);
    tyvtest::OfflineRender (other, 64).render (1024); // past the fade-out, which the pattern waits for
    EXPECT_EQ (other.stepSequencer.currentPattern.load(), 2);
    EXPECT_EQ (other.stepSequencer.levels[3].load(), other.stepSequencer.patterns[2].levels[3]);
}
