/*
 * Carries a sound between a Preset and the live processor, in both directions. applyPreset works
 * on a copy, sends it through the PresetParameters table, then sets the FX rack and the sequencer
 * unless they are locked. capturePreset goes the other way, reading parameterCache and keeping the
 * new preset's own value where no live one is usable. Sequencer steps travel separately, through
 * pendingPattern or sequencerStepsHandover, so capturing looks at those two before it trusts the
 * steps now playing.
 */
#include "engine/SequencerEdits.h"
#include "engine/TyvAudioProcessor.h"

#include "presets/PresetParameters.h"
#include "presets/ValidText.h"

#include <cmath>

namespace
{
namespace conv = SettingsConversions;
using PresetParameters::Mapping;

// Slots count from 0 but knobs from 1: the first knob of the first slot is "FX_SLOT_0_P1".
juce::String fxSlotId (int slot, const char* name)
{
    return "FX_SLOT_" + juce::String (slot) + "_" + name;
}

// A switch is assigned, which tells the host only when it changes; any
// other parameter is written in its own units.
void writeSwitch (TyvAudioProcessor& p, const char* id, bool on)
{
    // The cast gives null for an unknown ID as well as for a parameter that is not a switch;
    // either way nothing is written.
    if (auto* parameter = dynamic_cast<juce::AudioParameterBool*> (p.parameters.getParameter (id)))
        *parameter = on;
}

// The preset is not const because the mapping's field accessor is the one captureMapped writes
// through; here it is only read.
void writeMapped (TyvAudioProcessor& p, Preset& preset, const Mapping& m)
{
    const float value = PresetParameters::toParameter (m.conversion, m.field (preset).number());
    if (PresetParameters::isFlag (m.conversion))
        writeSwitch (p, m.id, value > 0.5f);
    else
        p.setParameterValue (m.id, value);
}

void applyFxRack (TyvAudioProcessor& p, const Preset& preset)
{
    writeSwitch (p, "FX_RACK_ON", preset.fxRackOn);
    // With the rack off, volume and soft clip keep their present values; the loop below still sets
    // each slot's switch and type.
    if (preset.fxRackOn)
    {
        p.setParameterValue ("FX_RACK_OUT_VOL", preset.fxRackVolume);
        writeSwitch (p, "FX_RACK_SOFTCLIP", preset.fxRackSoftClip);
    }

    for (int n = 0; n < numFxSlots; ++n)
    {
        const auto& slot = preset.fxSlots[(size_t) n];
        // The ID is a temporary string, so its raw pointer is valid only until the end of this
        // statement.
        writeSwitch (p, fxSlotId (n, "ON").toRawUTF8(), slot.enabled);
        p.setParameterValue (fxSlotId (n, "TYPE").toRawUTF8(), (float) slot.typeId);
        if (! preset.fxRackOn)
            continue; // a rack that stays off keeps its knobs and routing as they are

        writeSwitch (p, fxSlotId (n, "PARALLEL").toRawUTF8(), slot.parallel);
        for (int k = 0; k < 5; ++k)
            p.setParameterValue (fxSlotId (n, ("P" + juce::String (k + 1)).toRawUTF8()).toRawUTF8(),
                                 slot.params[(size_t) k]);
    }
}

// The category alone is enough: a "SEQ" preset plays the sequencer even when its seqOn is false.
bool sequencerPlays (const Preset& preset)
{
    return preset.category == "SEQ" || preset.seqOn;
}

void applySequencer (TyvAudioProcessor& p, const Preset& preset)
{
    const bool on = sequencerPlays (preset);
    writeSwitch (p, "SEQ_ON", on);
    if (! on)
        return;

    auto& sequencer = p.stepSequencer;
    // A negative pattern falls back to the first one. An index past the end returns below with
    // SEQ_ON already set and the pattern left alone: with 8 patterns, -1 selects 0 and 8 selects
    // nothing.
    const int index = preset.seqPattern < 0 ? 0 : preset.seqPattern;
    if (index >= (int) sequencer.patterns.size())
        return;

    // Whichever hand-over is left waiting would land after this one: cancel it.
    if (preset.seqSteps)
    {
        sequencer.pendingPattern.store (-1);
        p.sequencerStepsHandover.post (index, *preset.seqSteps);
    }
    else
    {
        p.sequencerStepsHandover.cancel();
        sequencer.pendingPattern.store (index);
    }

    // The settings come from the pattern, but the length follows the preset's own steps when it
    // has them: a pattern of 16 with steps of length 12 is set up with 12.
    const auto& pattern = sequencer.patterns[(size_t) index];
    const int length = preset.seqSteps ? preset.seqSteps->length : pattern.length;
    for (const auto& setting : SequencerEdits::patternParameters (pattern, length))
        p.setParameterValue (setting.id, setting.value);
}

//==============================================================================
// Capturing.

// A parameter's live value, or nothing when the cache has no usable one.
std::optional<float> liveValue (const TyvAudioProcessor& p, const char* id)
{
    // NaN is the one value that differs from itself, so v == v turns it away and the caller uses
    // its fallback.
    if (const auto* cell = p.parameterCache.find (id))
        if (const float v = cell->load (std::memory_order_relaxed); v == v)
            return v;
    return std::nullopt;
}

// Tries the live value first, then the mapping's fallback. The fallback reads this same preset, so
// the field it copies must have been captured already.
void captureMapped (const TyvAudioProcessor& p, Preset& preset, const Mapping& m)
{
    const auto field = m.field (preset);
    if (const auto v = liveValue (p, m.id))
        field.setNumber (PresetParameters::fromParameter (m.conversion, *v));
    else if (m.fallback != nullptr)
        field.setNumber (m.fallback (preset).number());
    // Otherwise the field keeps the default preset's value.
}

bool liveFlag (const TyvAudioProcessor& p, const char* id, bool fallback)
{
    const auto v = liveValue (p, id);
    return v ? conv::flag (*v) : fallback;
}

float liveKnob (const TyvAudioProcessor& p, const char* id, float fallback)
{
    const auto v = liveValue (p, id);
    return v ? *v : fallback;
}

// Reads each slot in full even when the rack is off, whereas applyFxRack would then skip the knobs
// and routing.
void captureFxRack (const TyvAudioProcessor& p, Preset& preset)
{
    preset.fxRackOn = liveFlag (p, "FX_RACK_ON", preset.fxRackOn);
    preset.fxRackVolume = liveKnob (p, "FX_RACK_OUT_VOL", preset.fxRackVolume);
    preset.fxRackSoftClip = liveFlag (p, "FX_RACK_SOFTCLIP", preset.fxRackSoftClip);

    for (int n = 0; n < numFxSlots; ++n)
    {
        auto& slot = preset.fxSlots[(size_t) n];
        slot.enabled = liveFlag (p, fxSlotId (n, "ON").toRawUTF8(), slot.enabled);
        slot.typeId = conv::nearestInt (liveKnob (p, fxSlotId (n, "TYPE").toRawUTF8(), (float) slot.typeId));
        slot.parallel = liveFlag (p, fxSlotId (n, "PARALLEL").toRawUTF8(), slot.parallel);
        for (int k = 0; k < 5; ++k)
            slot.params[(size_t) k] = liveKnob (p, fxSlotId (n, ("P" + juce::String (k + 1)).toRawUTF8()).toRawUTF8(),
                                                 slot.params[(size_t) k]);
    }
}

// The live steps of the sequencer, with the length it plays.
PresetSequencerSteps liveSteps (const TyvAudioProcessor& p)
{
    const auto& sequencer = p.stepSequencer;
    PresetSequencerSteps steps;
    for (int i = 0; i < PresetSequencerSteps::numSteps; ++i)
    {
        steps.levels[(size_t) i] = sequencer.levels[i].load();
        steps.shapes[(size_t) i] = (int) sequencer.shapes[i].load();
        steps.gates[(size_t) i] = sequencer.gates[i].load();
    }
    // The SEQ_LENGTH parameter decides; the sequencer's own length serves only when the cache has
    // no usable value.
    steps.length = conv::seqLength (liveKnob (p, "SEQ_LENGTH", (float) sequencer.length.load()));
    return steps;
}

// Puts a stored pattern into the same form as liveSteps, so that captureSequencer can compare the
// two directly, length included.
PresetSequencerSteps patternSteps (const SequencerPattern& pattern)
{
    PresetSequencerSteps steps;
    for (int i = 0; i < PresetSequencerSteps::numSteps; ++i)
    {
        steps.levels[(size_t) i] = pattern.levels[i];
        steps.shapes[(size_t) i] = (int) pattern.shapes[i];
        steps.gates[(size_t) i] = pattern.gates[i];
    }
    steps.length = pattern.length;
    return steps;
}

// The pattern the sequencer plays (or is about to load) and, when they no
// longer match it, the steps it plays instead.
void captureSequencer (const TyvAudioProcessor& p, Preset& preset)
{
    preset.seqOn = liveFlag (p, "SEQ_ON", preset.seqOn);
    if (! preset.seqOn)
        return;

    const auto& sequencer = p.stepSequencer;
    const int patternCount = (int) sequencer.patterns.size();

    // Posted steps come first: until they are taken over, the live arrays still hold the earlier
    // ones. Only the length is read live, because it is a parameter and may have changed since the
    // steps were posted.
    if (const auto posted = p.sequencerStepsHandover.pending())
    {
        preset.seqPattern = posted->pattern;
        preset.seqSteps = posted->steps;
        preset.seqSteps->length = liveSteps (p).length;
        return;
    }

    // A pattern waiting to load is stored by index alone; comparing it with the live steps would
    // save the outgoing pattern's steps as if they were edits.
    if (const int pending = sequencer.pendingPattern.load(); pending >= 0 && pending < patternCount)
    {
        preset.seqPattern = pending;
        return;
    }

    const auto steps = liveSteps (p);
    const int current = sequencer.currentPattern.load();
    // Steps are stored only when they differ from the pattern. One changed gate, or a length of 12
    // against 16, is enough to store the whole set.
    if (current >= 0 && current < patternCount)
    {
        preset.seqPattern = current;
        if (steps != patternSteps (sequencer.patterns[(size_t) current]))
            preset.seqSteps = steps;
        return;
    }
    // No valid pattern to refer to: the steps are stored in any case, and seqPattern keeps its
    // default.
    preset.seqSteps = steps;
}
} // namespace

//==============================================================================
void TyvAudioProcessor::applyPreset (const Preset& source)
{
    // Resolving the inherited voice settings changes the preset, so it is done on a copy, and
    // before the table below reads the fields.
    Preset preset = source;
    preset.synth.resolveInheritedVoiceSettings();

    programChangePending = true;
    clearMutateSnapshot();

    // A trim too large for a float gain would turn the master smoother into
    // inf - inf; such a preset plays untrimmed.
    const float gain = std::pow (10.0f, preset.gainTrimDb / 20.0f);
    // -20 dB gives 0.1 and 0 dB gives 1. At 800 dB the result, 10 to the 40th, is beyond a float
    // and becomes 1 here, as does NaN.
    presetGain = std::isfinite (gain) ? gain : 1.0f;

    for (auto* m = PresetParameters::begin(); m != PresetParameters::end(); ++m)
        writeMapped (*this, preset, *m);

    if (! fxRackLocked)
        applyFxRack (*this, preset);
    if (! seqLocked)
        applySequencer (*this, preset);
}

Preset TyvAudioProcessor::capturePreset (const juce::String& name, const juce::String& category) const
{
    Preset preset;
    preset.name = name.isEmpty() ? "My Custom Patch" : ValidText::clean (name.toStdString());
    preset.category = category.isEmpty() ? "Keys" : ValidText::clean (category.toStdString());
    preset.favorite = true;

    // Fallbacks copy the main section, so it is read first.
    for (const bool inheriting : { false, true })
        for (auto* m = PresetParameters::begin(); m != PresetParameters::end(); ++m)
            if ((m->fallback != nullptr) == inheriting)
                captureMapped (*this, preset, *m);

    // The inverse of the gain in applyPreset: 0.5 is stored as about -6 dB. The floor keeps log10
    // away from zero, so a silent gain is stored as -80 dB rather than minus infinity.
    preset.gainTrimDb = 20.0f * std::log10 (juce::jmax (presetGain.load(), 0.0001f));

    // The locks guard only applying; a captured preset includes the rack and the sequencer even
    // while they are locked.
    captureFxRack (*this, preset);
    captureSequencer (*this, preset);
    return preset;
}

// Contents and flag are cleared together, so that the flag does not report a snapshot that has
// been emptied.
void TyvAudioProcessor::clearMutateSnapshot()
{
    mutateSnapshot.clear();
    mutateSnapshotTaken = false;
}
