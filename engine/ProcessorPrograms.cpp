#include "engine/TyvAudioProcessor.h"

int TyvAudioProcessor::getNumPrograms()
{
    // Hosts expect at least one program even when the library is empty.
    return juce::jmax (1, presetLibrary.size());
}

int TyvAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String TyvAudioProcessor::getProgramName (int index)
{
    if (! presetLibrary.isValidIndex (index))
        return {};
    return juce::String::fromUTF8 (presetLibrary.presets[(size_t) index].name.c_str());
}

void TyvAudioProcessor::setCurrentProgram (int index)
{
    if (! presetLibrary.isValidIndex (index))
        return;

    programChangePending = true;
    currentProgram = index;
    applyPreset (presetLibrary.get (index));
}

void TyvAudioProcessor::applyPreset (const Preset& source)
{
    const Preset preset = source;

    programChangePending = true;
    mutateSnapshot.clear();
    mutateSnapshotValid = false;
    // A trim too large for a float gain would turn the master smoother into
    // inf - inf; such a preset plays untrimmed.
    const float gain = std::pow (10.0f, preset.gainTrimDb / 20.0f);
    presetGain = std::isfinite (gain) ? gain : 1.0f;

    if (! fxRackLocked)
    {
        setParameterValue ("FX_RACK_ON", preset.fxRackOn ? 1.0f : 0.0f);
        setParameterValue ("FX_RACK_OUT_VOL", preset.fxRackVolume);
        setParameterValue ("FX_RACK_SOFTCLIP", preset.fxRackSoftClip ? 1.0f : 0.0f);

        for (int n = 0; n < numFxSlots; ++n)
        {
            const auto& slot = preset.fxSlots[(size_t) n];
            const juce::String prefix = "FX_SLOT_" + juce::String (n) + "_";
            setParameterValue ((prefix + "ON").toRawUTF8(), slot.enabled ? 1.0f : 0.0f);
            setParameterValue ((prefix + "TYPE").toRawUTF8(), (float) slot.typeId);
            setParameterValue ((prefix + "PARALLEL").toRawUTF8(), slot.parallel ? 1.0f : 0.0f);
            for (int k = 0; k < 5; ++k)
                setParameterValue ((prefix + "P" + juce::String (k + 1)).toRawUTF8(), slot.params[(size_t) k]);
        }
    }

    if (! seqLocked)
        setParameterValue ("SEQ_ON", preset.seqOn ? 1.0f : 0.0f);
}
