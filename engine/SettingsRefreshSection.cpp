/*
 * Copies the synth, brass, strings and arpeggiator parameters into the settings structs once per
 * refresh. One ParameterReader over the block's reads is handed to a helper per area, and each
 * helper pairs a parameter id with a field and, where needed, a conversion. No read depends on the
 * value of an earlier one, so the same ids are read in the same order each time. Synth envelope
 * times also go through a cache that the processor keeps between refreshes.
 */
#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

namespace
{
// Holds the parameter ids of one oscillator's own filter and envelope, so that the second and
// third oscillators can share one reading function. The member order is also the order of the
// initialisers in the two tables below.
struct OscillatorGroupIds
{
    const char* cutoff;
    const char* resonance;
    const char* hpf;
    const char* mode;
    const char* kbdTrack;
    const char* egIntensity;
    const char* velocityToFilter;
    const char* vcaEgMode;
    const char* attack;
    const char* decay;
    const char* sustain;
    const char* release;
    const char* soloRelease;
};

// Filled by position, and every member has the same type, so an id in the wrong place still
// compiles and feeds another field. A new member needs its id at the same position in both tables.
constexpr OscillatorGroupIds vco2Ids { "SYNTH_VCO2_VCF_CUTOFF",    "SYNTH_VCO2_VCF_RESO",      "SYNTH_VCO2_HPF_CUTOFF",
                                       "SYNTH_VCO2_VCF_MODE",      "SYNTH_VCO2_VCF_KBD_TRACK", "SYNTH_VCO2_VCF_EG_INT",
                                       "SYNTH_VCO2_VEL_TO_FILTER", "SYNTH_VCO2_VCA_EG_MODE",   "SYNTH_VCO2_EG_ATTACK",
                                       "SYNTH_VCO2_EG_DECAY",      "SYNTH_VCO2_EG_SUSTAIN",    "SYNTH_VCO2_EG_RELEASE",
                                       "SYNTH_VCO2_SOLO_RELEASE" };

constexpr OscillatorGroupIds vco3Ids { "SYNTH_VCO3_VCF_CUTOFF",    "SYNTH_VCO3_VCF_RESO",      "SYNTH_VCO3_HPF_CUTOFF",
                                       "SYNTH_VCO3_VCF_MODE",      "SYNTH_VCO3_VCF_KBD_TRACK", "SYNTH_VCO3_VCF_EG_INT",
                                       "SYNTH_VCO3_VEL_TO_FILTER", "SYNTH_VCO3_VCA_EG_MODE",   "SYNTH_VCO3_EG_ATTACK",
                                       "SYNTH_VCO3_EG_DECAY",      "SYNTH_VCO3_EG_SUSTAIN",    "SYNTH_VCO3_EG_RELEASE",
                                       "SYNTH_VCO3_SOLO_RELEASE" };

// The main envelope and each oscillator's own share one layout: attack, decay
// and release knob, three cache entries per envelope.
void readEnvelope (const ParameterReader& r, const char* attackId, const char* decayId, const char* sustainId,
                   const char* releaseId, float& attack, float& decay, float& sustain, float& release,
                   float* cache) noexcept
{
    // The cache slots are fixed by position: 0 for attack, 1 for decay and 2 for release. Sustain
    // is a level and not a time, so it takes a plain conversion and no slot. Two envelopes must
    // not be given overlapping caches, or each would see the other's entries.
    r.envelopeTime (attackId, attack, cache[0], conv::synthAttackSeconds);
    r.envelopeTime (decayId, decay, cache[1], conv::synthDecaySeconds);
    r.convert (sustainId, sustain, conv::tenth);
    r.envelopeTime (releaseId, release, cache[2], conv::synthReleaseSeconds);
}

void readOscillatorGroup (const ParameterReader& r, const OscillatorGroupIds& id, OscillatorGroupFields f,
                          float* cache) noexcept
{
    // The group is passed by value and nothing is returned, so its members have to refer to the
    // settings' own fields for these reads to arrive there. Twelve of them match the members of
    // VoiceGroup in SettingsBlocks.cpp, which can carry a marker for taking the main value;
    // soloRelease has no counterpart there and stands for itself.
    r.asIs (id.cutoff, f.cutoff);
    r.asIs (id.resonance, f.resonance);
    r.asIs (id.hpf, f.hpf);
    r.index (id.mode, f.mode);
    r.index (id.kbdTrack, f.kbdTrack);
    r.asIs (id.egIntensity, f.egIntensity);
    r.asIs (id.velocityToFilter, f.velocityToFilter);
    r.index (id.vcaEgMode, f.vcaEgMode);
    readEnvelope (r, id.attack, id.decay, id.sustain, id.release, f.attack, f.decay, f.sustain, f.release, cache);
    r.flag (id.soloRelease, f.soloRelease);
}

void readSynthBlock (const ParameterReader& r, SynthSettings& s, float* envelopeCache) noexcept
{
    // Oscillators.
    r.flag ("SYNTH_VCO1_ON", s.vco1On);
    r.index ("SYNTH_VCO1_SCALE", s.vco1Scale);
    r.index ("SYNTH_VCO1_WAVE", s.vco1Wave);
    // The same knob uses the same conversion on all three oscillators, tenth for pulse width and
    // fifth for detune, so equal knob positions give equal field values. A change to one of them
    // belongs in the other two as well.
    r.convert ("SYNTH_VCO1_PW", s.vco1PulseWidth, conv::tenth);
    r.asIs ("SYNTH_VCO1_PWM_SPEED", s.vco1PwmSpeed);
    r.convert ("SYNTH_VCO1_DETUNE", s.vco1Detune, conv::fifth);
    r.flag ("SYNTH_VCO2_ON", s.vco2On);
    r.index ("SYNTH_VCO2_SCALE", s.vco2Scale);
    r.index ("SYNTH_VCO2_WAVE", s.vco2Wave);
    r.convert ("SYNTH_VCO2_DETUNE", s.vco2Detune, conv::fifth);
    r.convert ("SYNTH_VCO2_PW", s.vco2PulseWidth, conv::tenth);
    r.asIs ("SYNTH_VCO2_PWM_SPEED", s.vco2PwmSpeed);
    r.flag ("SYNTH_DETUNE_MEMORY", s.detuneMemory);
    r.flag ("SYNTH_VCO3_ON", s.vco3On);
    r.index ("SYNTH_VCO3_SCALE", s.vco3Scale);
    r.index ("SYNTH_VCO3_WAVE", s.vco3Wave);
    r.convert ("SYNTH_VCO3_PW", s.vco3PulseWidth, conv::tenth);
    r.asIs ("SYNTH_VCO3_PWM_SPEED", s.vco3PwmSpeed);
    r.convert ("SYNTH_VCO3_DETUNE", s.vco3Detune, conv::fifth);

    // Main filter and envelope.
    r.asIs ("SYNTH_VCF_CUTOFF", s.vcfCutoff);
    r.asIs ("SYNTH_VCF_RESO", s.vcfResonance);
    r.index ("SYNTH_VCF_KBD_TRACK", s.vcfKbdTrack);
    r.asIs ("SYNTH_VCF_EG_INT", s.vcfEgIntensity);
    r.asIs ("SYNTH_CUTOFF_FINE", s.cutoffFine);
    r.asIs ("SYNTH_VCF_DRIVE", s.vcfDrive);
    r.index ("SYNTH_VCA_EG_MODE", s.vcaEgMode);
    // The main envelope uses the start of the cache, entries 0 to 2.
    readEnvelope (r, "SYNTH_EG_ATTACK", "SYNTH_EG_DECAY", "SYNTH_EG_SUSTAIN", "SYNTH_EG_RELEASE", s.egAttack, s.egDecay,
                  s.egSustain, s.egRelease, envelopeCache);
    r.flag ("SYNTH_SOLO_RELEASE", s.soloRelease);

    // Each envelope owns three entries, so the second oscillator gets 3 to 5 and the third 6 to 8;
    // the third one's release, slot 2 of its part, is entry 6 + 2 = 8. The array passed in
    // therefore needs at least nine entries, and a further envelope would start at 9.
    readOscillatorGroup (r, vco2Ids, s.vco2Group(), envelopeCache + 3);
    readOscillatorGroup (r, vco3Ids, s.vco3Group(), envelopeCache + 6);

    // Voice assignment, output and tone.
    r.index ("SYNTH_ASSIGN_MODE", s.assignMode);
    r.index ("SYNTH_SPLIT", s.split);
    r.asIs ("SYNTH_VOLUME", s.volume);
    r.flag ("SYNTH_OUTPUT", s.output);
    // Some ids and fields go by different names: this id carries a VCO1 prefix but fills the
    // shared noiseColor, and SYNTH_VCO1_WAVEFOLD further down fills warpAmount. Search for both
    // names before changing either.
    r.convert ("SYNTH_VCO1_NOISE_COLOR", s.noiseColor, conv::tenth);
    r.asIs ("SYNTH_PORTA_TIME", s.portamentoTime);
    r.asIs ("SYNTH_VEL_TO_FILTER", s.velocityToFilter);
    r.index ("SYNTH_VEL_CURVE", s.velocityCurve);
    r.flag ("SYNTH_LEGATO", s.legato);
    r.flag ("SYNTH_HARD_SYNC", s.hardSync);
    r.asIs ("SYNTH_SUB_LEVEL", s.subLevel);
    r.index ("SYNTH_SUB_OCT", s.subOctave);
    r.index ("SYNTH_SUB_WAVE", s.subWave);
    r.asIs ("SYNTH_ANALOG_DRIFT", s.analogDrift);
    r.asIs ("SYNTH_CROSS_MOD", s.crossMod);
    r.asIs ("SYNTH_FILTER_FM", s.filterFm);
    r.asIs ("SYNTH_VCO2_CROSS_MOD", s.vco2CrossMod);
    r.asIs ("SYNTH_VCO2_FILTER_FM", s.vco2FilterFm);
    r.asIs ("SYNTH_VCO3_CROSS_MOD", s.vco3CrossMod);
    r.asIs ("SYNTH_VCO3_FILTER_FM", s.vco3FilterFm);
    r.asIs ("SYNTH_VCO1_WAVEFOLD", s.warpAmount);
    r.index ("SYNTH_WARP_MODE", s.warpMode);
    r.asIs ("SYNTH_HPF_CUTOFF", s.hpfCutoff);
    r.index ("SYNTH_DRIVE_MODE", s.driveMode);
    r.index ("SYNTH_JUNO_CHORUS", s.chorusMode);
    r.asIs ("SYNTH_HAMMER_STRIKE", s.hammerStrike);
    r.asIs ("SYNTH_TINE_BARK", s.tineBark);
    r.convert ("SYNTH_KEY_ENGINE", s.keyEngine, conv::keyEngineIndex);
    r.asIs ("SYNTH_KEY_TONE", s.keyTone);
    r.asIs ("SYNTH_KEY_DECAY", s.keyDecay);
    r.asIs ("SYNTH_KEY_UNISON", s.keyUnison);
}

// Circuit age and temperament reach all three sections.
void readSharedSectionFields (const ParameterReader& r, SynthSettings& synth, BrassSettings& brass,
                              StringsSettings& strings) noexcept
{
    float v;
    // Each parameter is read and converted once and the result assigned to all three sections, so
    // they cannot differ within a refresh. If raw reports no value, v is not used and all three
    // keep what they had.
    if (r.raw ("CIRCUIT_AGE", v))
        synth.circuitAge = brass.circuitAge = strings.circuitAge = conv::index (v);
    if (r.raw ("TEMPERAMENT", v))
        synth.temperament = brass.temperament = strings.temperament = conv::index (v);
}

void readSynthVoiceAndModulation (const ParameterReader& r, SynthSettings& s) noexcept
{
    r.index ("SYNTH_UNISON_MODE", s.unisonMode);
    r.asIs ("SYNTH_UNISON_DETUNE", s.unisonDetune);
    r.asIs ("SYNTH_UNISON_SPREAD", s.unisonSpread);
    r.index ("SYNTH_VCF_MODE", s.vcfMode);
    // This choice goes through its own conversion, unlike the neighbouring mode fields, which use
    // the plain index read.
    r.convert ("SYNTH_VOICE_OVERSAMPLING", s.voiceOversampling, conv::voiceOversamplingIndex);
    r.asIs ("SYNTH_VCA_CROSSOVER", s.vcaCrossover);
    r.asIs ("SYNTH_VCF_THERMAL", s.vcfThermal);

    r.flag ("LFO_ON", s.lfo1On);
    r.index ("LFO_WAVE", s.lfo1Wave);
    r.flag ("LFO_RETRIGGER", s.lfo1Retrigger);
    r.index ("LFO_TARGET", s.lfo1Target);
    r.asIs ("LFO_SPEED", s.lfo1Speed);
    r.asIs ("LFO_DEPTH", s.lfo1Depth);
    r.asIs ("LFO_DELAY", s.lfo1Delay);
    r.asIs ("LFO_FADE_TIME", s.lfo1FadeTime);
    r.flag ("LFO_SYNC", s.lfo1Sync);
    r.index ("LFO_SYNC_RATE", s.lfo1SyncRate);

    r.flag ("LFO2_ON", s.lfo2On);
    r.index ("LFO2_WAVE", s.lfo2Wave);
    r.flag ("LFO2_RETRIGGER", s.lfo2Retrigger);
    r.index ("LFO2_TARGET", s.lfo2Target);
    r.asIs ("LFO2_SPEED", s.lfo2Speed);
    r.asIs ("LFO2_DEPTH", s.lfo2Depth);
    r.asIs ("LFO2_DELAY", s.lfo2Delay);
    r.asIs ("LFO2_FADE_TIME", s.lfo2FadeTime);
    r.flag ("LFO2_SYNC", s.lfo2Sync);
    r.index ("LFO2_SYNC_RATE", s.lfo2SyncRate);

    // One route parameter fills two fields, the route and the oscillator's on flag, so the two are
    // set together and there is no separate switch to read.
    r.lfoRoute ("SYNTH_VCO1_LFO_ROUTE", s.vco1LfoRoute, s.vco1LfoOn);
    r.lfoRoute ("SYNTH_VCO2_LFO_ROUTE", s.vco2LfoRoute, s.vco2LfoOn);
    r.lfoRoute ("SYNTH_VCO3_LFO_ROUTE", s.vco3LfoRoute, s.vco3LfoOn);
}

// The brass envelope is cheap enough to recompute every block.
void readBrassBlock (const ParameterReader& r, BrassSettings& b) noexcept
{
    r.flag ("BRASS_SCALE_16", b.scale16);
    r.flag ("BRASS_SCALE_8", b.scale8);
    r.asIs ("BRASS_VCF_CUTOFF", b.vcfCutoff);
    r.asIs ("BRASS_VCF_RESO", b.vcfResonance);
    r.asIs ("BRASS_VCF_EG_INT", b.vcfEgIntensity);
    // These times are converted to seconds directly, with no cache entry, so adding a brass stage
    // does not touch the layout of the synth's envelope cache.
    r.convert ("BRASS_EG_ATTACK", b.egAttack, conv::brassAttackSeconds);
    r.convert ("BRASS_EG_DECAY", b.egDecay, conv::brassDecaySeconds);
    r.convert ("BRASS_EG_SUSTAIN", b.egSustain, conv::tenth);
    r.convert ("BRASS_EG_RELEASE", b.egRelease, conv::brassReleaseSeconds);
    r.flag ("BRASS_MULTI_TRIGGER", b.multiTrigger);
    r.flag ("BRASS_TRIG_SELECT", b.triggerSelect);
    r.convert ("BRASS_SILENCE_NOTE", b.silenceNoteCount, conv::brassSilenceNoteCount);
    r.index ("BRASS_SPLIT", b.split);
    r.asIs ("BRASS_VOLUME", b.volume);
    r.flag ("BRASS_OUTPUT", b.output);
    r.asIs ("BRASS_CROSS_MOD", b.crossMod);
    r.asIs ("BRASS_FILTER_FM", b.filterFm);
    r.index ("BRASS_CHORUS", b.chorusMode);
}

// The strings block keeps vibrato and ensemble as "off" flags.
void readStringsBlock (const ParameterReader& r, StringsSettings& s) noexcept
{
    r.flag ("STRINGS_SCALE_16", s.scale16);
    r.flag ("STRINGS_SCALE_8", s.scale8);
    r.flag ("STRINGS_SCALE_4", s.scale4);
    // Unlike the synth and brass envelopes, these four are read without a conversion function, so
    // code that uses them must not expect the seconds that the other two sections store.
    r.asIs ("STRINGS_ATTACK", s.attack);
    r.asIs ("STRINGS_DECAY", s.decay);
    r.asIs ("STRINGS_SUSTAIN", s.sustain);
    r.asIs ("STRINGS_RELEASE", s.release);
    r.asIs ("STRINGS_EQ_HIGH", s.eqHigh);
    r.asIs ("STRINGS_EQ_LOW", s.eqLow);
    r.notFlag ("STRINGS_VIBRATO_ON", s.vibratoOff);
    r.asIs ("STRINGS_VIB_DELAY", s.vibratoDelay);
    r.asIs ("STRINGS_VIB_SPEED", s.vibratoSpeed);
    r.asIs ("STRINGS_VIB_INT", s.vibratoIntensity);
    r.notFlag ("STRINGS_ENSEMBLE_ON", s.ensembleOff);
    r.asIs ("STRINGS_KBD_BALANCE", s.kbdBalance);
    r.index ("STRINGS_SPLIT", s.split);
    r.asIs ("STRINGS_VOLUME", s.volume);
    r.flag ("STRINGS_OUTPUT", s.output);
}

// The arpeggiator latches while its own switch, key hold or the sustain pedal holds.
void readArpBlock (const ParameterReader& r, ArpSettings& a, bool sustainDown) noexcept
{
    r.flag ("ARP_ON", a.on);

    // Both switches start as false, so one that cannot be read counts as released. They are
    // gathered in locals and joined with the pedal in a single assignment, so a.latch never holds
    // a partial result: with both switches off and the pedal down it is true, and it turns false
    // at the first refresh after the pedal is up.
    bool latch = false, keyHold = false;
    r.flag ("ARP_LATCH", latch);
    r.flag ("KEY_HOLD", keyHold);
    a.latch = latch || keyHold || sustainDown;

    r.flag ("ARP_SYNC", a.sync);
    r.index ("ARP_RATE_SYNC", a.syncRateIndex);
    r.asIs ("ARP_RATE_FREE", a.freeRate);
    r.index ("ARP_MODE", a.mode);
    r.convert ("ARP_OCTAVE", a.octaves, conv::arpOctaves);
    r.convert ("ARP_GATE", a.gate, conv::hundredth);
    r.convert ("ARP_SWING", a.swing, conv::hundredth);
    r.asIs ("ARP_RATCHET", a.ratchet);
    r.flag ("ARP_ROUTE_SYNTHE", a.routeSynth);
    r.flag ("ARP_ROUTE_BRASS", a.routeBrass);
    r.flag ("ARP_ROUTE_STRINGS", a.routeStrings);
}

void readAftertouchAndMpe (const ParameterReader& r, SynthSettings& synth, BrassSettings& brass,
                           StringsSettings& strings) noexcept
{
    float v;
    // Aftertouch is shared unevenly: the cutoff amount goes to synth and brass, the vibrato amount
    // to synth and strings. As above, a failed raw read leaves both targets unchanged. The three
    // reads that follow have a single target each, so they need no intermediate value.
    if (r.raw ("AT_VCF_CUTOFF", v))
        synth.atVcfCutoff = brass.atVcfCutoff = v;
    if (r.raw ("AT_VIBRATO", v))
        synth.atVibrato = strings.atVibrato = v;
    r.asIs ("AT_CROSS_MOD", synth.atCrossMod);
    r.asIs ("MPE_TIMBRE_CUTOFF", synth.mpeTimbreCutoff);
    r.asIs ("AT_BOWING", strings.atBowing);
}
} // namespace

void TyvAudioProcessor::refreshSectionSettings() noexcept
{
    const ParameterReader r { blockReads };

    // The synth settings are filled by several of these calls, not by this one alone: circuit age
    // and temperament, voice and modulation, and aftertouch come from later ones. Code that needs
    // complete synth settings has to run after the last call.
    readSynthBlock (r, synthSettings, envelopeCache);
    readSharedSectionFields (r, synthSettings, brassSettings, stringsSettings);
    readSynthVoiceAndModulation (r, synthSettings);
    readBrassBlock (r, brassSettings);
    readStringsBlock (r, stringsSettings);
    // The pedal state is the processor's own member and not a parameter, so it is passed in beside
    // the reader.
    readArpBlock (r, arpSettings, sustainDown);
    readAftertouchAndMpe (r, synthSettings, brassSettings, stringsSettings);
}
