/*
 * Turns the analysis of a sample file into parameter values for the synth, brass, strings, delay,
 * reverb and FX rack. matchSampleFromFile hands the file to sampleMatcher, and takeSampleMatch
 * receives a result, keeps it in lastAnalysis and, if it succeeded, has applyAnalysisResult write
 * it. On both paths onSampleAnalyzed, when set, is called once; after a success it comes last, so
 * a listener finds the parameters already written.
 */
#include "engine/TyvAudioProcessor.h"

#include "analysis/RegularFile.h"

#include <initializer_list>
#include <utility>

namespace
{
// These are indices into the slot's TYPE choice, so they must stay in step with the order of the
// rack's modules.
constexpr int tapeModuleType = 0;   // "CHOW TAPE"
constexpr int chorusModuleType = 5; // "DIMENSION BBD"

float onOff (bool on) { return on ? 1.0f : 0.0f; }
} // namespace

// True means only that the file was passed on for analysis; whether that worked is told by the
// success flag of the result.
bool TyvAudioProcessor::matchSampleFromFile (const juce::File& file)
{
    if (! TyvDSP::isRegularFile (file))
        return false;
    sampleMatcher.request (file);
    return true;
}

// A failed result changes no parameter. The listener is called here only for a failure, because
// applyAnalysisResult makes that call itself and would otherwise cause a second one.
void TyvAudioProcessor::takeSampleMatch (const TyvDSP::SampleAnalysisResult& result)
{
    lastAnalysis = result;
    if (result.success)
        applyAnalysisResult (result);
    else if (onSampleAnalyzed)
        onSampleAnalyzed (result);
}

// Each optional part has its switch or mix written every time, but its settings only when the
// analysis found the part; otherwise its knobs stay as the loaded sound left them. The preset's
// gain trim is not touched.
void TyvAudioProcessor::applyAnalysisResult (const TyvDSP::SampleAnalysisResult& r)
{
    // Plain values in each parameter's own units; a choice takes its index.
    using Writes = std::initializer_list<std::pair<const char*, float>>;
    // The list's backing array lives only as long as the call, so the pairs are used at once and
    // must not be kept. They are written in the order listed.
    auto write = [this] (Writes writes) {
        for (const auto& [id, value] : writes)
            setParameterValue (id, value);
    };

    // The synth output and the first oscillator are switched on whatever the result says; the
    // second oscillator depends on it.
    write ({ { "SYNTH_OUTPUT", 1.0f },
             { "SYNTH_VCA_EG_MODE", 0.0f },
             { "SYNTH_VCO1_ON", 1.0f },
             { "SYNTH_VCO1_SCALE", (float) r.vco1Scale },
             { "SYNTH_VCO1_WAVE", (float) r.vco1Wave },
             { "SYNTH_VCO1_PW", r.vco1PulseWidth },
             { "SYNTH_VCO1_DETUNE", r.vco1Detune },
             { "SYNTH_VCO2_ON", onOff (r.vco2On) } });
    if (r.vco2On)
        write ({ { "SYNTH_VCO2_SCALE", (float) r.vco2Scale },
                 { "SYNTH_VCO2_WAVE", (float) r.vco2Wave },
                 { "SYNTH_VCO2_DETUNE", r.vco2Detune } });
    write ({ { "SYNTH_SUB_LEVEL", r.subLevel },
             { "SYNTH_SUB_OCT", (float) r.subOctave },
             { "SYNTH_SUB_WAVE", (float) r.subWave },
             { "SYNTH_VCF_CUTOFF", r.vcfCutoff },
             { "SYNTH_VCF_RESO", r.vcfResonance },
             { "SYNTH_VCF_EG_INT", r.vcfEgIntensity },
             { "SYNTH_VCF_DRIVE", r.vcfDrive },
             { "SYNTH_VCF_MODE", (float) r.vcfMode },
             { "SYNTH_HPF_CUTOFF", r.hpfCutoff },
             { "SYNTH_JUNO_CHORUS", (float) r.chorusMode } });
    // Left out, the loaded sound's own strike, bark and tracking stay.
    if (r.hammerStrike > 0.001f)
        write ({ { "SYNTH_HAMMER_STRIKE", r.hammerStrike } });
    if (r.tineBark > 0.001f)
        write ({ { "SYNTH_TINE_BARK", r.tineBark } });
    // 0 is a valid choice and is written, so a negative index, not zero, marks tracking as left
    // out.
    if (r.vcfKeyTrack >= 0)
        write ({ { "SYNTH_VCF_KBD_TRACK", (float) r.vcfKeyTrack } });
    write ({ { "SYNTH_EG_ATTACK", r.egAttack },
             { "SYNTH_EG_DECAY", r.egDecay },
             { "SYNTH_EG_SUSTAIN", r.egSustain },
             { "SYNTH_EG_RELEASE", r.egRelease } });

    // Brass and strings: switched on with their settings, or only off.
    write ({ { "BRASS_OUTPUT", onOff (r.brassOn) } });
    if (r.brassOn)
        write ({ { "BRASS_SCALE_16", onOff (r.brassScale16) },
                 { "BRASS_SCALE_8", onOff (r.brassScale8) },
                 { "BRASS_VCF_CUTOFF", r.brassCutoff },
                 { "BRASS_VCF_RESO", r.brassResonance },
                 { "BRASS_VCF_EG_INT", r.brassEgIntensity },
                 { "BRASS_EG_ATTACK", r.brassAttack },
                 { "BRASS_EG_DECAY", r.brassDecay },
                 { "BRASS_EG_SUSTAIN", r.brassSustain },
                 { "BRASS_EG_RELEASE", r.brassRelease },
                 { "BRASS_VOLUME", r.brassVolume },
                 { "BRASS_CHORUS", (float) r.brassChorus } });
    write ({ { "STRINGS_OUTPUT", onOff (r.stringsOn) } });
    if (r.stringsOn)
        write ({ { "STRINGS_SCALE_16", onOff (r.stringsScale16) },
                 { "STRINGS_SCALE_8", onOff (r.stringsScale8) },
                 { "STRINGS_SCALE_4", onOff (r.stringsScale4) },
                 { "STRINGS_ATTACK", r.stringsAttack },
                 { "STRINGS_DECAY", r.stringsDecay },
                 { "STRINGS_SUSTAIN", r.stringsSustain },
                 { "STRINGS_RELEASE", r.stringsRelease },
                 { "STRINGS_ENSEMBLE_ON", onOff (r.stringsEnsemble) },
                 { "STRINGS_EQ_HIGH", r.stringsEqHigh },
                 { "STRINGS_EQ_LOW", r.stringsEqLow },
                 { "STRINGS_VOLUME", r.stringsVolume } });

    // Delay and plate reverb: their settings only with a mix worth hearing.
    write ({ { "DELAY_MIX", r.delayMix } });
    // The mix itself is written even below the limit: 0.03 sets DELAY_MIX to 0.03 but leaves time,
    // feedback and ping-pong alone.
    if (r.delayMix > 0.05f)
        write ({ { "DELAY_TIME", r.delayTime },
                 { "DELAY_FEEDBACK", r.delayFeedback },
                 { "DELAY_PINGPONG", onOff (r.delayPingPong) } });
    write ({ { "REVERB_MIX", r.reverbMix } });
    if (r.reverbMix > 0.05f)
        write ({ { "REVERB_SIZE", r.reverbSize }, { "REVERB_DAMP", r.reverbDamp } });

    // The FX rack, as a preset would change it: not while the user has locked it.
    if (! fxRackLocked)
    {
        // With the rack off, no slot is touched. With it on, only slots 0 and 1 are set, and the
        // others keep whatever they hold.
        write ({ { "FX_RACK_ON", onOff (r.fxRackOn) } });
        if (r.fxRackOn)
        {
            write ({ { "FX_SLOT_0_ON", onOff (r.tapeSlotOn) } });
            if (r.tapeSlotOn)
                write ({ { "FX_SLOT_0_TYPE", (float) tapeModuleType }, { "FX_SLOT_0_P1", r.tapeAmount } });
            // The width only decides whether the chorus is on: 0.3 and 0.9 both give the same two
            // fixed knob values, while 0.2 switches slot 1 off and leaves its type and knobs.
            if (r.stereoWidth > 0.22f)
                write ({ { "FX_SLOT_1_ON", 1.0f },
                         { "FX_SLOT_1_TYPE", (float) chorusModuleType },
                         { "FX_SLOT_1_P1", 2.5f },
                         { "FX_SLOT_1_P2", 5.0f } });
            else
                write ({ { "FX_SLOT_1_ON", 0.0f } });
        }
    }
    // Nothing here touches the step sequencer, so seqLocked holds by itself.

    if (onSampleAnalyzed)
        onSampleAnalyzed (r);
}
