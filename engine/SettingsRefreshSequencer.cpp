#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::refreshSequencerSettings() noexcept
{
    const ParameterReader r { parameterCache };
    auto& seq = stepSequencer;

    // The sequencer's fields are relaxed atomics the step panel also reads,
    // so each is written once with its converted value.
    const auto set = [&r] (const char* id, auto& field, auto conversion) {
        float v;
        if (r.raw (id, v))
            field = conversion (v);
    };

    set ("SEQ_ON", seq.on, conv::flag);
    set ("SEQ_LENGTH", seq.length, conv::seqLength);
    set ("SEQ_RATE", seq.rateIndex, conv::seqRateIndex);
    set ("SEQ_TRIG", seq.triggerMode, [] (float v) { return (TyvDSP::TriggerMode) conv::seqTriggerMode (v); });
    set ("SEQ_SWING", seq.swing, conv::seqSwing);
    set ("SEQ_SMOOTH", seq.smooth, conv::seqSmooth);
    set ("SEQ_VOL_DEPTH", seq.volDepth, conv::seqVolDepth);
    set ("SEQ_FILTER_DEPTH", seq.filterDepth, conv::seqFilterDepth);
    set ("SEQ_FILTER_CUTOFF", seq.filterCutoff, conv::seqFilterCutoffHz);
    set ("SEQ_FILTER_RESO", seq.filterReso, conv::seqFilterReso);
    set ("SEQ_PAN_DEPTH", seq.panDepth, conv::seqPanDepth);
    set ("SEQ_PITCH_DEPTH", seq.pitchDepth, conv::seqPitchDepth);
    set ("SEQ_MIX", seq.mix, conv::seqMix);
}
