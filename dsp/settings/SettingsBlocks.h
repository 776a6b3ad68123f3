/*
 * Holds the values and defaults for the synth, brass, strings, LFO and arpeggiator sections.
 * SynthSettings keeps its LFO and oscillator settings as flat fields and offers them in groups:
 * lfo1() and lfo2() return copies, while vco2Group() and vco3Group() return references into the
 * record. resolveInheritedVoiceSettings() writes through those references to replace inherit
 * markers, so it has to run before the VCO2 and VCO3 filter and envelope fields are read as real
 * values. Resolving overwrites the markers, so a later change to the main section no longer
 * reaches those fields.
 */
#pragma once

// The settings blocks: plain records that the processor refreshes from the
// parameters once per block, in the units the voices read. Presets carry a
// whole copy of the synth, brass and strings records.

// One LFO's settings as the Lfo reads them.
struct LfoSettings
{
    bool on = false;
    int shape = 0;  // 0 Sine, 1 Triangle, 2 Square, 3 S&H, 4 Ramp Up, 5 Ramp Down
    int target = 0; // 0 Pitch, 1 Filter, 2 VCA
    float rate = 5.0f; // Hz
    float depth = 0.0f; // 0..10
    float delay = 0.0f; // seconds
    float fade = 0.2f;  // seconds
    bool retrigger = false;
    bool tempoSync = false;
    int syncRate = 8; // sync-rate list index
};

// VCO2's or VCO3's own filter and envelope, as references into a
// SynthSettings, so that reading and resolving them name each field once.
struct OscillatorGroupFields
{
    // The groups are filled by position, so this order must match the lists in vco2Group() and
    // vco3Group(). Two swapped fields of the same type would still compile and bind to the wrong
    // setting. A group must not outlive the SynthSettings it refers to.
    float& cutoff;
    float& resonance;
    float& hpf;
    int& mode;
    int& kbdTrack;
    float& egIntensity;
    float& velocityToFilter;
    int& vcaEgMode;
    float& attack;
    float& decay;
    float& sustain;
    float& release;
    // A bool has no spare value to mean "inherit", so resolving leaves this field as it stands.
    bool& soloRelease;
};

// Contains only plain values, so an ordinary copy is complete. A group taken from the original
// still refers to the original, not to the copy.
struct SynthSettings
{
    bool vco1On = true;
    int vco1Scale = 1;
    int vco1Wave = 0;
    float vco1PulseWidth = 0.5f;
    float vco1PwmSpeed = 2.0f;
    float vco1Detune = 0.0f;
    float warpAmount = 0.0f;
    float noiseColor = 0.0f;
    bool vco2On = true;
    int vco2Scale = 1;
    int vco2Wave = 0;
    float vco2Detune = 0.0f;
    float vco2PulseWidth = 0.5f;
    float vco2PwmSpeed = 2.0f;
    bool detuneMemory = false;
    bool hardSync = false;
    bool vco3On = false;
    int vco3Scale = 1;
    int vco3Wave = 0;
    float vco3Detune = 0.0f;
    float vco3PulseWidth = 0.5f;
    float vco3PwmSpeed = 2.0f;
    float subLevel = 0.0f;
    int subOctave = 0;
    int subWave = 0;
    float analogDrift = 1.5f;
    int circuitAge = 1;
    int unisonMode = 0;
    float unisonDetune = 2.5f;
    float unisonSpread = 6.0f;
    // The main section's filter and envelope fields, from here to egRelease, include the values
    // that VCO2 and VCO3 inherit.
    float vcfCutoff = 5.0f;
    float vcfResonance = 0.0f;
    float vcfDrive = 2.5f;
    int vcfMode = 0;
    int vcfKbdTrack = 1;
    float vcfEgIntensity = 0.0f;
    float cutoffFine = 0.0f;
    // This default is itself negative, so a VCO2 or VCO3 field that inherits it is still negative
    // after resolving.
    float velocityToFilter = -1.0f;
    float hpfCutoff = 15.0f;
    int vcaEgMode = 0;
    float egAttack = 0.01f;
    float egDecay = 0.3f;
    float egSustain = 0.7f;
    float egRelease = 0.4f;
    bool soloRelease = false;
    bool vco1LfoOn = true;
    int vco1LfoRoute = 1;

    // VCO2 filter and envelope. Negative values (below -900 for the EG
    // intensity) inherit the main section's value where presets carry them.
    float vco2VcfCutoff = -1.0f;
    float vco2VcfResonance = -1.0f;
    // For the integer fields 0 is a real choice and is kept; only values below 0 are replaced.
    int vco2VcfMode = -1;
    int vco2VcfKbdTrack = -1;
    // An intensity can be negative in its own right, hence the distant marker: -5 is kept as a
    // setting, while -999 is replaced by vcfEgIntensity.
    float vco2VcfEgIntensity = -999.0f;
    float vco2VelocityToFilter = -1.0f;
    float vco2HpfCutoff = -1.0f;
    int vco2VcaEgMode = -1;
    float vco2EgAttack = -1.0f;
    float vco2EgDecay = -1.0f;
    float vco2EgSustain = -1.0f;
    float vco2EgRelease = -1.0f;
    bool vco2SoloRelease = false;
    // The LFO switch and route are not part of the group, so they hold their own values and never
    // inherit.
    bool vco2LfoOn = true;
    int vco2LfoRoute = 1;

    // VCO3 filter and envelope. Negative values (below -900 for the EG
    // intensity) inherit the main section's value where presets carry them.
    float vco3VcfCutoff = -1.0f;
    // VCO3 inherits from the main section directly, not from VCO2, so the order in which the two
    // groups are resolved does not matter.
    float vco3VcfResonance = -1.0f;
    int vco3VcfMode = -1;
    int vco3VcfKbdTrack = -1;
    float vco3VcfEgIntensity = -999.0f;
    float vco3VelocityToFilter = -1.0f;
    float vco3HpfCutoff = -1.0f;
    int vco3VcaEgMode = -1;
    float vco3EgAttack = -1.0f;
    float vco3EgDecay = -1.0f;
    float vco3EgSustain = -1.0f;
    float vco3EgRelease = -1.0f;
    // Starts as a real value, not a marker, so VCO3 does not follow the main soloRelease.
    bool vco3SoloRelease = false;
    bool vco3LfoOn = true;
    int vco3LfoRoute = 1;

    int assignMode = 0;
    int split = 1;
    float portamentoTime = 0.0f;
    float volume = 8.0f;
    bool output = true;
    int chorusMode = 0;
    float crossMod = 0.0f;
    float filterFm = 0.0f;
    float vco2CrossMod = 0.0f;
    float vco2FilterFm = 0.0f;
    float vco3CrossMod = 0.0f;
    float vco3FilterFm = 0.0f;
    int warpMode = 0;
    int driveMode = 1;
    float atVcfCutoff = 3.5f;
    float atVibrato = 2.5f;
    float atCrossMod = 0.0f;
    float mpeTimbreCutoff = 3.0f;
    int temperament = 0;
    float sagCutoffFactor = 1.0f;
    int velocityCurve = 0;
    bool legato = true;
    // The defaults of both LFO field sets repeat those of LfoSettings. Change them together, or a
    // fresh LfoSettings will differ from what lfo1() and lfo2() return.
    bool lfo1On = false;
    int lfo1Wave = 0;
    int lfo1Target = 0;
    float lfo1Speed = 5.0f;
    float lfo1Depth = 0.0f;
    float lfo1Delay = 0.0f;
    float lfo1FadeTime = 0.2f;
    bool lfo1Retrigger = false;
    bool lfo1Sync = false;
    int lfo1SyncRate = 8;
    bool lfo2On = false;
    int lfo2Wave = 0;
    int lfo2Target = 0;
    float lfo2Speed = 5.0f;
    float lfo2Depth = 0.0f;
    float lfo2Delay = 0.0f;
    float lfo2FadeTime = 0.2f;
    bool lfo2Retrigger = false;
    bool lfo2Sync = false;
    int lfo2SyncRate = 8;
    int voiceOversampling = 1;
    float vcaCrossover = 3.5f;
    float vcfThermal = 4.0f;
    float hammerStrike = 0.0f;
    float tineBark = 0.0f;
    int keyEngine = 0;
    float keyTone = 5.0f;
    float keyDecay = 5.0f;
    float keyUnison = 5.0f;

    // Returns a snapshot: later changes to the lfo1 fields do not reach it.
    LfoSettings lfo1() const noexcept
    {
        // Filled by position in the member order of LfoSettings, with the wave going to shape and
        // the speed to rate. A value left off the end would silently take its default.
        return { lfo1On, lfo1Wave, lfo1Target, lfo1Speed, lfo1Depth, lfo1Delay, lfo1FadeTime, lfo1Retrigger, lfo1Sync,
                 lfo1SyncRate };
    }

    LfoSettings lfo2() const noexcept
    {
        return { lfo2On, lfo2Wave, lfo2Target, lfo2Speed, lfo2Depth, lfo2Delay, lfo2FadeTime, lfo2Retrigger, lfo2Sync,
                 lfo2SyncRate };
    }

    // Not const, because the returned references allow writing to this record.
    OscillatorGroupFields vco2Group() noexcept
    {
        // Follows the order of OscillatorGroupFields, not that of the declarations above: the
        // highpass cutoff comes third, before the filter mode.
        return { vco2VcfCutoff, vco2VcfResonance, vco2HpfCutoff, vco2VcfMode, vco2VcfKbdTrack,
                 vco2VcfEgIntensity, vco2VelocityToFilter, vco2VcaEgMode, vco2EgAttack, vco2EgDecay,
                 vco2EgSustain, vco2EgRelease, vco2SoloRelease };
    }

    OscillatorGroupFields vco3Group() noexcept
    {
        // Must list the same settings in the same order as vco2Group(), since resolving treats
        // both groups alike.
        return { vco3VcfCutoff, vco3VcfResonance, vco3HpfCutoff, vco3VcfMode, vco3VcfKbdTrack,
                 vco3VcfEgIntensity, vco3VelocityToFilter, vco3VcaEgMode, vco3EgAttack, vco3EgDecay,
                 vco3EgSustain, vco3EgRelease, vco3SoloRelease };
    }

    // Replaces each VCO2 and VCO3 inherit marker by the main section's value.
    void resolveInheritedVoiceSettings() noexcept;
};

// Has its own filter and envelope with real defaults and no inherit markers, so resolving the
// synth settings does not involve it.
struct BrassSettings
{
    bool scale16 = true;
    bool scale8 = false;
    float vcfCutoff = 4.0f;
    float vcfResonance = 2.0f;
    float vcfEgIntensity = 6.0f;
    float egAttack = 0.04f;
    float egDecay = 0.4f;
    float egSustain = 0.5f;
    float egRelease = 0.3f;
    bool multiTrigger = true;
    bool triggerSelect = false;
    int silenceNoteCount = 2;
    int split = 1;
    float volume = 7.0f;
    bool output = true;
    int circuitAge = 1;
    float atVcfCutoff = 3.5f;
    int temperament = 0;
    float sagCutoffFactor = 1.0f;
    float crossMod = 0.0f;
    float filterFm = 0.0f;
    int chorusMode = 0;
};

struct StringsSettings
{
    bool scale16 = true;
    bool scale8 = true;
    bool scale4 = false;
    float attack = 1.0f;
    float decay = 3.0f;
    float sustain = 8.0f;
    float release = 2.0f;
    float eqHigh = 0.0f;
    float eqLow = 0.0f;
    bool reservedFlag = false;
    float reservedA = 5.0f;
    float reservedB = 5.0f;
    // This flag and ensembleOff are named in the negative: true means off, so the defaults differ
    // in effect.
    bool vibratoOff = true;
    float vibratoDelay = 3.0f;
    float vibratoSpeed = 5.0f;
    float vibratoIntensity = 3.0f;
    bool ensembleOff = false;
    float kbdBalance = 5.0f;
    int split = 1;
    float volume = 8.0f;
    bool output = true;
    int circuitAge = 1;
    float atBowing = 4.0f;
    float atVibrato = 3.0f;
    int temperament = 0;
};

struct ArpSettings
{
    bool on = false;
    bool latch = false;
    bool sync = true;
    int syncRateIndex = 3;
    float freeRate = 8.0f;
    int mode = 0;
    int octaves = 2;
    float gate = 0.75f;
    float swing = 0.5f;
    float ratchet = 0.0f;
    // Three separate flags instead of one choice, so more than one section can be selected at
    // once. By default only the synth is.
    bool routeSynth = true;
    bool routeBrass = false;
    bool routeStrings = false;
};
