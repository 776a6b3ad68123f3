#include "engine/TyvAudioProcessor.h"

namespace
{
constexpr int tapeModuleType = 0;   // "CHOW TAPE"
constexpr int chorusModuleType = 5; // "DIMENSION BBD"

float onOff (bool on) { return on ? 1.0f : 0.0f; }
} // namespace

bool TyvAudioProcessor::matchSampleFromFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
    sampleMatcher.request (file);
    return true;
}

void TyvAudioProcessor::takeSampleMatch (const TyvDSP::SampleAnalysisResult& result)
{
    lastAnalysis = result;
    if (result.success)
        applyAnalysisResult (result);
    else if (onSampleAnalyzed)
        onSampleAnalyzed (result);
}

void TyvAudioProcessor::applyAnalysisResult (const TyvDSP::SampleAnalysisResult& r)
{
    auto set = [this] (const char* id, float value) { setParameterValue (id, value); };
    auto setInt = [this] (const char* id, int value) { setParameterValue (id, (float) value); };

    // Synth section.
    set ("SYNTH_OUTPUT", 1.0f);
    setInt ("SYNTH_VCA_EG_MODE", 0);
    set ("SYNTH_VCO1_ON", 1.0f);
    setInt ("SYNTH_VCO1_SCALE", r.vco1Scale);
    setInt ("SYNTH_VCO1_WAVE", r.vco1Wave);
    set ("SYNTH_VCO1_PW", r.vco1PulseWidth);
    set ("SYNTH_VCO1_DETUNE", r.vco1Detune);
    set ("SYNTH_VCO2_ON", onOff (r.vco2On));
    if (r.vco2On)
    {
        setInt ("SYNTH_VCO2_SCALE", r.vco2Scale);
        setInt ("SYNTH_VCO2_WAVE", r.vco2Wave);
        set ("SYNTH_VCO2_DETUNE", r.vco2Detune);
    }
    set ("SYNTH_SUB_LEVEL", r.subLevel);
    setInt ("SYNTH_SUB_OCT", r.subOctave);
    setInt ("SYNTH_SUB_WAVE", r.subWave);
    set ("SYNTH_VCF_CUTOFF", r.vcfCutoff);
    set ("SYNTH_VCF_RESO", r.vcfResonance);
    set ("SYNTH_VCF_EG_INT", r.vcfEgIntensity);
    set ("SYNTH_VCF_DRIVE", r.vcfDrive);
    setInt ("SYNTH_VCF_MODE", r.vcfMode);
    set ("SYNTH_HPF_CUTOFF", r.hpfCutoff);
    setInt ("SYNTH_JUNO_CHORUS", r.chorusMode);
    // Left out, the loaded sound's own strike, bark and tracking stay.
    if (r.hammerStrike > 0.001f)
        set ("SYNTH_HAMMER_STRIKE", r.hammerStrike);
    if (r.tineBark > 0.001f)
        set ("SYNTH_TINE_BARK", r.tineBark);
    if (r.vcfKeyTrack >= 0)
        setInt ("SYNTH_VCF_KBD_TRACK", r.vcfKeyTrack);
    set ("SYNTH_EG_ATTACK", r.egAttack);
    set ("SYNTH_EG_DECAY", r.egDecay);
    set ("SYNTH_EG_SUSTAIN", r.egSustain);
    set ("SYNTH_EG_RELEASE", r.egRelease);

    // Brass and strings: switched on with their settings, or only off.
    set ("BRASS_OUTPUT", onOff (r.brassOn));
    if (r.brassOn)
    {
        set ("BRASS_SCALE_16", onOff (r.brassScale16));
        set ("BRASS_SCALE_8", onOff (r.brassScale8));
        set ("BRASS_VCF_CUTOFF", r.brassCutoff);
        set ("BRASS_VCF_RESO", r.brassResonance);
        set ("BRASS_VCF_EG_INT", r.brassEgIntensity);
        set ("BRASS_EG_ATTACK", r.brassAttack);
        set ("BRASS_EG_DECAY", r.brassDecay);
        set ("BRASS_EG_SUSTAIN", r.brassSustain);
        set ("BRASS_EG_RELEASE", r.brassRelease);
        set ("BRASS_VOLUME", r.brassVolume);
        setInt ("BRASS_CHORUS", r.brassChorus);
    }
    set ("STRINGS_OUTPUT", onOff (r.stringsOn));
    if (r.stringsOn)
    {
        set ("STRINGS_SCALE_16", onOff (r.stringsScale16));
        set ("STRINGS_SCALE_8", onOff (r.stringsScale8));
        set ("STRINGS_SCALE_4", onOff (r.stringsScale4));
        set ("STRINGS_ATTACK", r.stringsAttack);
        set ("STRINGS_DECAY", r.stringsDecay);
        set ("STRINGS_SUSTAIN", r.stringsSustain);
        set ("STRINGS_RELEASE", r.stringsRelease);
        set ("STRINGS_ENSEMBLE_ON", onOff (r.stringsEnsemble));
        set ("STRINGS_EQ_HIGH", r.stringsEqHigh);
        set ("STRINGS_EQ_LOW", r.stringsEqLow);
        set ("STRINGS_VOLUME", r.stringsVolume);
    }

    // Delay and plate reverb: their settings only with a mix worth hearing.
    set ("DELAY_MIX", r.delayMix);
    if (r.delayMix > 0.05f)
    {
        set ("DELAY_TIME", r.delayTime);
        set ("DELAY_FEEDBACK", r.delayFeedback);
        set ("DELAY_PINGPONG", onOff (r.delayPingPong));
    }
    set ("REVERB_MIX", r.reverbMix);
    if (r.reverbMix > 0.05f)
    {
        set ("REVERB_SIZE", r.reverbSize);
        set ("REVERB_DAMP", r.reverbDamp);
    }

    // The FX rack, as a preset would change it: not while the user has locked it.
    if (! fxRackLocked)
    {
        set ("FX_RACK_ON", onOff (r.fxRackOn));
        if (r.fxRackOn)
        {
            set ("FX_SLOT_0_ON", onOff (r.tapeSlotOn));
            if (r.tapeSlotOn)
            {
                setInt ("FX_SLOT_0_TYPE", tapeModuleType);
                set ("FX_SLOT_0_P1", r.tapeAmount);
            }
            if (r.stereoWidth > 0.22f)
            {
                set ("FX_SLOT_1_ON", 1.0f);
                setInt ("FX_SLOT_1_TYPE", chorusModuleType);
                set ("FX_SLOT_1_P1", 2.5f);
                set ("FX_SLOT_1_P2", 5.0f);
            }
            else
            {
                set ("FX_SLOT_1_ON", 0.0f);
            }
        }
    }
    // Nothing here touches the step sequencer, so seqLocked holds by itself.

    if (onSampleAnalyzed)
        onSampleAnalyzed (r);
}
