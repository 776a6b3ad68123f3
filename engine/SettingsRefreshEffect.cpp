/*
 * Brings the flanger, delay and reverb up to date with their parameters, through the block reads
 * that updateEngineSettings rewinds beforehand. Most values go straight into the effect's own
 * field, while the delay's damping, low-cut and mix-smoothing coefficients are kept until
 * something they depend on changes.
 */
#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::refreshEffectSettings() noexcept
{
    const ParameterReader r { blockReads };

    r.convert ("FLANGER_SPEED", flanger.speed, conv::flangerSpeedHz);
    r.convert ("FLANGER_INTENSITY", flanger.intensity, conv::flangerIntensity);
    r.convert ("FLANGER_FEEDBACK", flanger.feedback, conv::flangerFeedback);
    r.convert ("FLANGER_MANUAL", flanger.manual, conv::flangerManual);
    r.flag ("FLANGER_ROUTE_SYNTHE", flanger.routeSynth);
    r.flag ("FLANGER_ROUTE_BRASS", flanger.routeBrass);
    r.flag ("FLANGER_ROUTE_STRINGS", flanger.routeStrings);

    r.convert ("DELAY_TIME", stereoDelay.time, conv::delayTimeSeconds);
    r.convert ("DELAY_FEEDBACK", stereoDelay.feedback, conv::delayFeedback);
    r.convert ("DELAY_MIX", stereoDelay.mix, conv::delayMix);
    r.flag ("DELAY_PINGPONG", stereoDelay.pingPong);

    // The three exponentials run only when the damping or the rate moved.
    float damping = delayDampCache;
    // This read runs on every pass, outside the cache test. The local starts from the cached
    // value, so a read that leaves it alone counts as no change.
    r.convert ("DELAY_DAMP", damping, conv::delayDamping);
    const double rate = conv::usableRate (stereoDelay.sampleRate);
    // The rate is part of the test because all three coefficients are computed from it: after a
    // switch from 44100 to 48000 they are renewed even if the damping has not moved.
    if (damping != delayDampCache || rate != delayRateCache)
    {
        delayDampCache = damping;
        delayRateCache = rate;
        stereoDelay.dampCoeff = conv::delayDampCoefficient (damping, rate);
        stereoDelay.lowCutCoeff = conv::delayLowCutCoefficient (rate);
        stereoDelay.mixSmoothCoeff = conv::delayMixSmoothCoefficient (rate);
    }

    r.convert ("REVERB_SIZE", plateReverb.size, conv::reverbSize);
    r.convert ("REVERB_DAMP", plateReverb.damping, conv::reverbDamping);
    r.convert ("REVERB_MIX", plateReverb.mix, conv::reverbMix);
}
