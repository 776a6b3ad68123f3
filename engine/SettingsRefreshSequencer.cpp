/*
 * Converts the step sequencer's parameters into the sequencer's own fields, one call per field, as
 * one part of the engine's per-block settings refresh.
 */
#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::refreshSequencerSettings() noexcept
{
    // Reading through blockReads keeps these fields on the old sound's values while a
    // program-change fade-out runs, though the parameters already hold the new ones.
    const ParameterReader r { blockReads };
    auto& seq = stepSequencer;

    // The sequencer's fields are relaxed atomics the step panel also reads,
    // so each is written once with its converted value.
    r.convert ("SEQ_ON", seq.on, conv::flag);
    r.convert ("SEQ_LENGTH", seq.length, conv::seqLength);
    r.convert ("SEQ_RATE", seq.rateIndex, conv::seqRateIndex);
    // The field holds an enum, so the converter's result is cast on the way in.
    r.convert ("SEQ_TRIG", seq.triggerMode, [] (float v) { return (TyvDSP::TriggerMode) conv::seqTriggerMode (v); });
    r.convert ("SEQ_SWING", seq.swing, conv::seqSwing);
    r.convert ("SEQ_SMOOTH", seq.smooth, conv::seqSmooth);
    r.convert ("SEQ_VOL_DEPTH", seq.volDepth, conv::seqVolDepth);
    r.convert ("SEQ_FILTER_DEPTH", seq.filterDepth, conv::seqFilterDepth);
    r.convert ("SEQ_FILTER_CUTOFF", seq.filterCutoff, conv::seqFilterCutoffHz);
    r.convert ("SEQ_FILTER_RESO", seq.filterReso, conv::seqFilterReso);
    r.convert ("SEQ_PAN_DEPTH", seq.panDepth, conv::seqPanDepth);
    r.convert ("SEQ_PITCH_DEPTH", seq.pitchDepth, conv::seqPitchDepth);
    r.convert ("SEQ_MIX", seq.mix, conv::seqMix);
}
