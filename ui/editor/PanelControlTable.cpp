/*
 * Describes the faceplate's controls as constant data: for each parameter ID the kind of control,
 * its captions, its tooltip and its flags. Small constexpr helpers fix the kind and fill in the
 * fields a kind does not use, so that a row states only what is particular to it. The rows stand
 * in three arrays, which section() wraps together with their lengths as the exported sections. The
 * MPE names at the end pick out rows of the second array again. The ID text is the only link to
 * the lists in PanelControlIds, so both have to spell it alike.
 */
#include "ui/editor/PanelControlTable.h"

namespace PanelControlTable
{
namespace
{
    // The length is deduced from the array, so a caption can be added or removed without changing
    // a count elsewhere. Only a reference is accepted, which keeps the length that a plain pointer
    // would lose.
    template <std::size_t N>
    constexpr Captions captions (const char* const (&texts)[N]) noexcept
    {
        // Points at the caller's array instead of copying it, so the array has to live as long as
        // the rows. The caption arrays below have static storage, which also lets their addresses
        // be used in constexpr rows.
        return { texts, N };
    }

    // A knob has no captions and no flags, so its row is just the ID and the tooltip. Both are
    // plain text pointers: swapped arguments would still compile.
    constexpr Row knob (const char* id, const char* tooltip) { return { id, Kind::knob, {}, tooltip, "", none }; }
    // The captions come before the tooltip. The flags can be left out; of the rows below only
    // ARP_MODE passes one, diodeStyle.
    constexpr Row segments (const char* id, Captions labels, const char* tooltip, unsigned flags = none)
    {
        return { id, Kind::segmentedSwitch, labels, tooltip, "", flags };
    }
    // Takes no captions, because the waveformLabels flag stands in for them. The switch is also
    // flagged hidden: as PanelControlIds notes, a waveform screen stands for it on the faceplate.
    constexpr Row waveSwitch (const char* id, const char* tooltip)
    {
        // Flags are combined with a bitwise or, so one row can carry several; none stands for no
        // flag at all.
        return { id, Kind::segmentedSwitch, {}, tooltip, "", hidden | waveformLabels };
    }
    // The flags parameter is there for the three oscillator power toggles, which pass hidden; the
    // other toggles use the default.
    constexpr Row toggle (const char* id, const char* tooltip, unsigned flags = none)
    {
        return { id, Kind::toggle, {}, tooltip, "", flags };
    }
    // Differs from toggle() in its kind alone, and takes no flags. Used for the output switches of
    // the synthesizer, brass and strings sections.
    constexpr Row output (const char* id, const char* tooltip) { return { id, Kind::outputToggle, {}, tooltip, "", none }; }
    // Four rows use this kind: the key assign mode and the three keyboard splits.
    constexpr Row box (const char* id, Captions items, const char* tooltip) { return { id, Kind::sectionBox, items, tooltip, "", none }; }
    // The same fields as box() with another kind, used for the four boxes of the top bar, so
    // calling the wrong one of the two changes the kind without a compile error.
    constexpr Row global (const char* id, Captions items, const char* tooltip) { return { id, Kind::globalBox, items, tooltip, "", none }; }
    // The caption is the text for the button and the tooltip the longer explanation. The caption
    // is given first here but stored after the tooltip in the row; since both have the same type,
    // a swap would go unnoticed by the compiler.
    constexpr Row latching (const char* id, const char* caption, const char* tooltip, unsigned flags = none)
    {
        return { id, Kind::latchingButton, {}, tooltip, caption, flags };
    }

    // Shared by the scale switches of all three oscillators, so an edit here changes each of them.
    // The order is that of their tooltips, 16' first.
    const char* const octaves[] = { "16'", "8'", "4'" };
    // Follows the order in the SYNTH_VCF_MODE tooltip: 24 dB and 12 dB low-pass, band-pass,
    // high-pass, notch, then 18 dB low-pass. The 18 therefore comes last and not between 12 and
    // 24; sorting the captions would put them out of step with that tooltip. All three oscillators
    // use this array.
    const char* const filterModes[] = { "24", "12", "BP", "HP", "NOT", "18" };
    // HALF and FULL are the 50% and 100% of the SYNTH_VCF_KBD_TRACK tooltip. Shared by the three
    // oscillators.
    const char* const keyTracking[] = { "OFF", "HALF", "FULL" };
    const char* const vcaModes[] = { "ENV", "GATE" };
    // In the order of the tooltip: wavefolder, phase distortion, asymmetry. The row sits with
    // oscillator 1, whose warp amount knob precedes it.
    const char* const warpModes[] = { "FOLD", "P.DIST", "ASYM" };
    const char* const chorusModes[] = { "OFF", "I", "II", "I+II" };
    const char* const subOctaves[] = { "-1", "-2" };
    // Square, sine and the 25% pulse, in the order the SYNTH_SUB_WAVE tooltip gives them.
    const char* const subWaves[] = { "SQR", "SIN", "PLS" };
    // P and M are the tooltip's Poly and Mono, the number the voices stacked: P-4 is Poly 4 and
    // M-4 Mono 4, so the number alone does not tell two entries apart.
    const char* const unisonModes[] = { "OFF", "P-2", "P-4", "M-4", "M-8" };
    // According to the tooltip, POLY 1 assigns keys in rotation and POLY 2 gives priority to low
    // notes.
    const char* const assignModes[] = { "POLY 1", "POLY 2" };
    // One array for the synthesizer, brass and strings split boxes, which keeps the three alike; a
    // caption changed here changes in all of them.
    const char* const splits[] = { "LOW", "FULL", "HIGH" };

    // Rows for the oscillators, their filters and envelopes, and the voice settings. The blocks do
    // not match the groups in PanelControlIds: SYNTH_VCF_DRIVE and SYNTH_DRIVE_MODE stand with
    // oscillator 1's filter but are listed there as shared, and oscillator 1's SYNTH_VEL_TO_FILTER
    // is the last row, while the other two have theirs in their own blocks. An ID should have one
    // row only, since of several children with the same key findControl() returns the first. The
    // oscillators' LFO_ROUTE parameters have no row in this table.
    constexpr Row synthRows[] = {
        // Oscillators
        toggle ("SYNTH_VCO1_ON", "VCO 1 Power ON/OFF", hidden),
        toggle ("SYNTH_VCO2_ON", "VCO 2 Power ON/OFF", hidden),
        toggle ("SYNTH_VCO3_ON", "VCO 3 Power ON/OFF", hidden),
        segments ("SYNTH_VCO1_SCALE", captions (octaves), "VCO 1 Octave (16' / 8' / 4')"),
        waveSwitch ("SYNTH_VCO1_WAVE", "VCO 1 Waveform"),
        knob ("SYNTH_VCO1_PW", "VCO 1 Pulse Width"),
        knob ("SYNTH_VCO1_PWM_SPEED", "VCO 1 PWM Speed"),
        knob ("SYNTH_VCO1_DETUNE", "VCO 1 Detune Pitch (-50 to +50 cents)"),
        knob ("SYNTH_VCO1_WAVEFOLD", "VCO 1 Warp Amount (Wavefold / Phase Dist / Asymmetry)"),
        segments ("SYNTH_WARP_MODE", captions (warpModes), "VCO 1 Warp Mode: Diode Wavefolder / CZ Phase Distortion / Asymmetry"),
        segments ("SYNTH_JUNO_CHORUS", captions (chorusModes), "Poly Chorus (Analog BBD Mode: I / II / I+II)"),
        knob ("SYNTH_CROSS_MOD", "VCO 1 Cross-Modulation (VCO2 -> VCO1 TZFM)"),
        knob ("SYNTH_FILTER_FM", "VCO 1 Filter FM (VCO2 -> VCF1 Cutoff FM)"),
        segments ("SYNTH_VCO2_SCALE", captions (octaves), "VCO 2 Octave (16' / 8' / 4')"),
        waveSwitch ("SYNTH_VCO2_WAVE", "VCO 2 Waveform"),
        knob ("SYNTH_VCO2_PW", "VCO 2 Pulse Width"),
        knob ("SYNTH_VCO2_PWM_SPEED", "VCO 2 PWM Speed"),
        knob ("SYNTH_VCO2_DETUNE", "VCO 2 Detune Pitch (-50 to +50 cents)"),
        knob ("SYNTH_VCO2_CROSS_MOD", "VCO 2 Cross-Modulation (VCO3 -> VCO2 TZFM)"),
        knob ("SYNTH_VCO2_FILTER_FM", "VCO 2 Filter FM (VCO3 -> VCF2 Cutoff FM)"),
        toggle ("SYNTH_DETUNE_MEMORY", "Detune Memory (Apply pitch offset to stored presets)"),
        toggle ("SYNTH_HARD_SYNC", "Hard Sync VCO 2 to VCO 1"),
        segments ("SYNTH_VCO3_SCALE", captions (octaves), "VCO 3 Octave (16' / 8' / 4')"),
        waveSwitch ("SYNTH_VCO3_WAVE", "VCO 3 Waveform"),
        knob ("SYNTH_VCO3_PW", "VCO 3 Pulse Width"),
        knob ("SYNTH_VCO3_PWM_SPEED", "VCO 3 PWM Speed"),
        knob ("SYNTH_VCO3_DETUNE", "VCO 3 Detune Pitch (-50 to +50 cents)"),
        knob ("SYNTH_VCO3_CROSS_MOD", "VCO 3 Cross-Modulation (VCO1 -> VCO3 TZFM)"),
        knob ("SYNTH_VCO3_FILTER_FM", "VCO 3 Filter FM (VCO1 -> VCF3 Cutoff FM)"),
        knob ("SYNTH_SUB_LEVEL", "Sub-Oscillator Level"),
        segments ("SYNTH_SUB_OCT", captions (subOctaves), "Sub-Oscillator Octave (-1 Oct / -2 Oct)"),
        segments ("SYNTH_SUB_WAVE", captions (subWaves), "Sub-Oscillator Waveform (Square / Sine / SH-101 Pulse 25%)"),

        // Filter and envelope of oscillator 1
        knob ("SYNTH_VCF_CUTOFF", "VCF Filter Cutoff Frequency"),
        knob ("SYNTH_VCF_RESO", "VCF Filter Resonance / Peak"),
        knob ("SYNTH_HPF_CUTOFF", "Dedicated 12 dB/oct High-Pass Filter (15 Hz to 1500 Hz)"),
        segments ("SYNTH_VCF_MODE", captions (filterModes), "VCF Filter Mode: 24dB LP, 12dB LP, Band-Pass, High-Pass, Notch, 18dB LP"),
        segments ("SYNTH_VCF_KBD_TRACK", captions (keyTracking), "VCF Keyboard Tracking (OFF / 50% / 100%)"),
        knob ("SYNTH_VCF_EG_INT", "VCF Envelope Generator Intensity"),
        knob ("SYNTH_VCF_DRIVE", "VCF Filter Drive & Saturation (0 = Clean, 10 = Fat Overdrive)"),
        toggle ("SYNTH_DRIVE_MODE", "Filter Drive Mode: ON = Warm Saturated BJT, OFF = Transparent Clean"),
        segments ("SYNTH_VCA_EG_MODE", captions (vcaModes), "VCA EG Mode (Envelope / Gate)"),
        knob ("SYNTH_EG_ATTACK", "Synthesizer Envelope Attack Time"),
        knob ("SYNTH_EG_DECAY", "Synthesizer Envelope Decay Time"),
        knob ("SYNTH_EG_SUSTAIN", "Synthesizer Envelope Sustain Level"),
        knob ("SYNTH_EG_RELEASE", "Synthesizer Envelope Release Time"),

        // Filter and envelope of oscillator 2
        knob ("SYNTH_VCO2_VCF_CUTOFF", "VCO 2 VCF Filter Cutoff Frequency"),
        knob ("SYNTH_VCO2_VCF_RESO", "VCO 2 VCF Filter Resonance / Peak"),
        knob ("SYNTH_VCO2_HPF_CUTOFF", "VCO 2 Dedicated High-Pass Filter (15 Hz to 1500 Hz)"),
        segments ("SYNTH_VCO2_VCF_MODE", captions (filterModes), "VCO 2 VCF Filter Mode"),
        segments ("SYNTH_VCO2_VCF_KBD_TRACK", captions (keyTracking), "VCO 2 VCF Keyboard Tracking"),
        knob ("SYNTH_VCO2_VCF_EG_INT", "VCO 2 VCF Envelope Generator Intensity"),
        knob ("SYNTH_VCO2_VEL_TO_FILTER", "VCO 2 Velocity to Filter Intensity"),
        segments ("SYNTH_VCO2_VCA_EG_MODE", captions (vcaModes), "VCO 2 VCA EG Mode (Envelope / Gate)"),
        knob ("SYNTH_VCO2_EG_ATTACK", "VCO 2 Envelope Attack Time"),
        knob ("SYNTH_VCO2_EG_DECAY", "VCO 2 Envelope Decay Time"),
        knob ("SYNTH_VCO2_EG_SUSTAIN", "VCO 2 Envelope Sustain Level"),
        knob ("SYNTH_VCO2_EG_RELEASE", "VCO 2 Envelope Release Time"),

        // Filter and envelope of oscillator 3
        knob ("SYNTH_VCO3_VCF_CUTOFF", "VCO 3 VCF Filter Cutoff Frequency"),
        knob ("SYNTH_VCO3_VCF_RESO", "VCO 3 VCF Filter Resonance / Peak"),
        knob ("SYNTH_VCO3_HPF_CUTOFF", "VCO 3 Dedicated High-Pass Filter (15 Hz to 1500 Hz)"),
        segments ("SYNTH_VCO3_VCF_MODE", captions (filterModes), "VCO 3 VCF Filter Mode"),
        segments ("SYNTH_VCO3_VCF_KBD_TRACK", captions (keyTracking), "VCO 3 VCF Keyboard Tracking"),
        knob ("SYNTH_VCO3_VCF_EG_INT", "VCO 3 VCF Envelope Generator Intensity"),
        knob ("SYNTH_VCO3_VEL_TO_FILTER", "VCO 3 Velocity to Filter Intensity"),
        segments ("SYNTH_VCO3_VCA_EG_MODE", captions (vcaModes), "VCO 3 VCA EG Mode (Envelope / Gate)"),
        knob ("SYNTH_VCO3_EG_ATTACK", "VCO 3 Envelope Attack Time"),
        knob ("SYNTH_VCO3_EG_DECAY", "VCO 3 Envelope Decay Time"),
        knob ("SYNTH_VCO3_EG_SUSTAIN", "VCO 3 Envelope Sustain Level"),
        knob ("SYNTH_VCO3_EG_RELEASE", "VCO 3 Envelope Release Time"),

        // Voice and section settings
        box ("SYNTH_ASSIGN_MODE", captions (assignModes), "Key Assign Mode: Poly 1 (Cyclic/Round-Robin) or Poly 2 (Low-Note Priority)"),
        box ("SYNTH_SPLIT", captions (splits), "Synth Keyboard Split: Low (Lower) / Full (L+H) / High (Upper)"),
        knob ("SYNTH_VOLUME", "Synthesizer Section Volume"),
        output ("SYNTH_OUTPUT", "Synthesizer Section Output Enable"),
        knob ("SYNTH_PORTA_TIME", "Portamento / Glide Time (0 = off, 2s = slow)"),
        knob ("SYNTH_ANALOG_DRIFT", "Analog Thermal Drift (Voice component instability & organic wander)"),
        segments ("SYNTH_UNISON_MODE", captions (unisonModes), "Unison Voice Stacking Mode (OFF / Poly 2 / Poly 4 / Mono 4 / Mono 8)"),
        knob ("SYNTH_UNISON_DETUNE", "Unison Detune Amount (Cents)"),
        knob ("SYNTH_UNISON_SPREAD", "Unison Stereo Pan Spread (0 = Mono Center, 10 = Wide Stereo)"),
        knob ("SYNTH_VEL_TO_FILTER", "Velocity -> Filter: how much key velocity opens the cutoff"),
    };

    // The captions are voice numbers, not positions: "4" is at index 1. They go with
    // BRASS_SILENCE_NOTE, which its tooltip describes as the brass voice limit.
    const char* const brassVoices[] = { "2", "4", "6", "8" };
    // In tooltip order: up, down, up/down, random, as played, chord; ORD is thus the order in
    // which the keys were played.
    const char* const arpModes[] = { "UP", "DN", "U/D", "RND", "ORD", "CHD" };
    // The caption is one more than its index: "3" octaves is at index 2.
    const char* const arpOctaves[] = { "1", "2", "3", "4" };
    // Steps of an octave around the middle entry: index i reads (i - 2) * 12 semitones, so index 3
    // is +12 and index 2 no transposition. An entry added at one end only would move 0 out of the
    // middle.
    const char* const transpose[] = { "-24", "-12", "0", "+12", "+24" };
    // Used by both LFOs, so the two offer the same shapes in the same order. RMP+ and RMP- are the
    // ramp up and ramp down of the tooltips.
    const char* const lfoWaves[] = { "SIN", "TRI", "SQR", "S&H", "RMP+", "RMP-" };
    // Also shared by both LFOs. VCA is the amplitude target, which the tooltips call tremolo.
    const char* const lfoTargets[] = { "PTCH", "FILT", "VCA" };
    // Not in ascending order: index 0 is 2x, index 1 is 4x and the economical 1x comes last. The
    // factor therefore cannot be worked out from the position, as it can for the effects captions
    // below.
    const char* const voiceOversampling[] = { "2x Standard", "4x Ultra", "1x Eco (Low CPU)" };
    // Here each entry doubles the one before, starting from 1x at index 0: index 3 is 8x. These
    // concern the effects rack alone; the voices have their own box and captions above.
    const char* const fxOversampling[] = { "1x (OFF)", "2x FX", "4x FX", "8x FX" };
    const char* const circuitAges[] = { "PRISTINE (0%)", "CLASSIC 1980", "WARM AGED", "DUSTY RELIC" };
    // In the order of the TEMPERAMENT tooltip, where the shortened names are written out: J INTON
    // is just intonation and WERCK III is Werckmeister III.
    const char* const temperaments[] = { "EQUAL 12-TET", "J INTON", "WERCK III", "PYTHAGOREAN", "1/4 MEANTONE", "CARLOS ALPHA" };

    // Rows for brass, strings, flanger, arpeggiator, master, delay, reverb, aftertouch and MPE.
    // The arpeggiator has two rate knobs, one in host note values and one in Hz, for the two clock
    // sources that ARP_SYNC chooses between. The last six rows are named again by mpeSwitch and
    // mpeKnobs, so renaming one of their IDs has to be done in both places. Of these six only
    // MPE_ENABLED is flagged notOnCanvas; the five knobs are ordinary knob rows.
    constexpr Row sectionRows[] = {
        // Brass
        toggle ("BRASS_SCALE_16", ""),
        toggle ("BRASS_SCALE_8", ""),
        knob ("BRASS_VCF_CUTOFF", ""),
        knob ("BRASS_VCF_RESO", ""),
        knob ("BRASS_VCF_EG_INT", ""),
        knob ("BRASS_EG_ATTACK", ""),
        knob ("BRASS_EG_DECAY", ""),
        knob ("BRASS_EG_SUSTAIN", ""),
        knob ("BRASS_EG_RELEASE", ""),
        toggle ("BRASS_MULTI_TRIGGER", "Brass Multi-Trigger Mode"),
        toggle ("BRASS_TRIG_SELECT", "Brass Trigger Select"),
        segments ("BRASS_SILENCE_NOTE", captions (brassVoices), "Brass Voice Limit (2 / 4 / 6 / 8 Voices)"),
        box ("BRASS_SPLIT", captions (splits), "Brass Keyboard Split: Low (Lower) / Full (L+H) / High (Upper)"),
        knob ("BRASS_VOLUME", ""),
        output ("BRASS_OUTPUT", ""),

        // Strings
        toggle ("STRINGS_SCALE_16", ""),
        toggle ("STRINGS_SCALE_8", ""),
        toggle ("STRINGS_SCALE_4", ""),
        knob ("STRINGS_ATTACK", "Strings Attack Time"),
        knob ("STRINGS_DECAY", "Strings Decay Time"),
        knob ("STRINGS_SUSTAIN", "Strings Sustain Level"),
        knob ("STRINGS_RELEASE", "Strings Release Time"),
        knob ("STRINGS_EQ_HIGH", "Strings EQ High"),
        knob ("STRINGS_EQ_LOW", "Strings EQ Low"),
        toggle ("STRINGS_VIBRATO_ON", "Strings Vibrato (Modulation Pitch LFO)"),
        knob ("STRINGS_VIB_DELAY", ""),
        knob ("STRINGS_VIB_SPEED", ""),
        knob ("STRINGS_VIB_INT", ""),
        toggle ("STRINGS_ENSEMBLE_ON", "Strings Ensemble Chorus (3-BBD Analog Ensemble)"),
        knob ("STRINGS_KBD_BALANCE", ""),
        box ("STRINGS_SPLIT", captions (splits), "Strings Keyboard Split: Low (Lower) / Full (L+H) / High (Upper)"),
        knob ("STRINGS_VOLUME", "Strings Section Volume"),
        output ("STRINGS_OUTPUT", "Strings Section Output Enable"),

        // Flanger
        knob ("FLANGER_SPEED", "Flanger Modulation Speed"),
        knob ("FLANGER_INTENSITY", "Flanger Depth / Intensity"),
        knob ("FLANGER_FEEDBACK", "Flanger Feedback / Resonance"),
        knob ("FLANGER_MANUAL", "Flanger Manual Delay Bias"),
        toggle ("FLANGER_ROUTE_SYNTHE", "Route Synthesizer through Flanger"),
        toggle ("FLANGER_ROUTE_BRASS", "Route Brass through Flanger"),
        toggle ("FLANGER_ROUTE_STRINGS", "Route Strings through Flanger"),

        // Arpeggiator
        latching ("ARP_ON", "ARP ON", "Arpeggiator Enable / Bypass"),
        latching ("ARP_LATCH", "LATCH", "Arpeggiator Latch: sustains arpeggiated sequence after keys are released"),
        latching ("ARP_SYNC", "SYNC", "Clock Source: ON = DAW Host Tempo BPM, OFF = Free Hz Rate"),
        segments ("ARP_MODE", captions (arpModes), "Arp Mode: UP, DOWN, UP/DOWN, RANDOM, AS PLAYED, CHORD", diodeStyle),
        segments ("ARP_OCTAVE", captions (arpOctaves), "Arp Octave Range: 1 to 4 Octaves"),
        knob ("ARP_RATE_SYNC", "Arp Rate: 1/4, 1/8, 1/8T, 1/16, 1/16T, 1/32 (Host DAW BPM Sync)"),
        knob ("ARP_RATE_FREE", "Arp Free Rate: 1.0 to 25.0 Hz"),
        knob ("ARP_GATE", "Arp Gate Length: 10% (staccato) to 98% (legato)"),
        knob ("ARP_SWING", "Arp Swing: 50% (straight) to 75% (shuffle groove)"),
        knob ("ARP_RATCHET", "Arp Ratchet: Subdivides steps into bursts & rolls (0=off, 1-3=2x, 4-7=3x triplets, 8-10=4x quad)"),
        toggle ("ARP_ROUTE_SYNTHE", "Route Arpeggiator to Synthesizer Section"),
        toggle ("ARP_ROUTE_BRASS", "Route Arpeggiator to Brass Section"),
        toggle ("ARP_ROUTE_STRINGS", "Route Arpeggiator to Strings Section"),

        // Master and performance
        knob ("TOTAL_TUNE", "Master Pitch Fine Tune (-100 to +100 cents)"),
        knob ("TOTAL_VOLUME", "Master Output Volume (0 dB at 12 o'clock, +12 dB max boost)"),
        segments ("MASTER_TRANSPOSE", captions (transpose), "Master Pitch Transpose (Semitones / Octaves)"),
        toggle ("DELAY_VIBRATO_ON", "Delay Vibrato LFO Enable"),
        knob ("DELAY_VIBRATO_INT", "Delay Vibrato Intensity"),
        knob ("JOYSTICK_INTENSITY", "Joystick Pitch / Filter Sensitivity"),
        knob ("JOYSTICK_SPEED", "Joystick LFO Speed"),

        // Delay and reverb
        knob ("DELAY_TIME", "Stereo Delay Time (0.02s to 1.2s)"),
        knob ("DELAY_FEEDBACK", "Stereo Delay Feedback"),
        knob ("DELAY_DAMP", "Stereo Delay Analog Tape Tone / Damp"),
        knob ("DELAY_MIX", "Stereo Delay Wet / Dry Mix"),
        toggle ("DELAY_PINGPONG", "Delay Ping-Pong Stereo Alternation"),
        knob ("REVERB_SIZE", "Reverb Room Size / Space"),
        knob ("REVERB_DAMP", "Reverb High Frequency Damping"),
        knob ("REVERB_MIX", "Reverb Wet / Dry Mix"),

        // Aftertouch and MPE: the MPE drawer takes these six
        knob ("AT_VCF_CUTOFF", "Polyphonic Aftertouch to VCF Cutoff Opening Depth"),
        knob ("AT_VIBRATO", "Polyphonic Aftertouch to Finger Vibrato Depth"),
        knob ("AT_CROSS_MOD", "Polyphonic Aftertouch to Poly-Mod (Cross Modulation) Depth"),
        knob ("AT_BOWING", "Polyphonic Aftertouch to String Bowing Friction & Intensity"),
        knob ("MPE_TIMBRE_CUTOFF", "MPE CC74 Timbre / Slide to Filter Cutoff Depth"),
        latching ("MPE_ENABLED", "MPE ON", "Enable MPE (MIDI Polyphonic Expression) per-channel pitch bend & pressure", notOnCanvas),
    };

    // Ten rows for each LFO in the same order, then the hold button and the top bar's boxes. LFO
    // 1's IDs have no number, LFO 2's begin with LFO2. Each LFO has a free speed and a synced rate
    // as separate knobs; PanelControlIds keeps that pair apart from the other eight controls. The
    // two oversampling boxes act on different things, the synth voices and the effects rack, and
    // their captions are not interchangeable.
    constexpr Row lfoRows[] = {
        // LFO 1
        latching ("LFO_ON", "ON", "LFO 1 Enable / Bypass"),
        toggle ("LFO_RETRIGGER", "LFO 1 Note-On Retrigger"),
        segments ("LFO_WAVE", captions (lfoWaves), "LFO Waveform: Sine / Triangle / Square / Sample&Hold / Ramp Up / Ramp Down"),
        segments ("LFO_TARGET", captions (lfoTargets), "LFO Target: Pitch / Filter Cutoff / Amplitude (Tremolo)"),
        knob ("LFO_SPEED", "LFO Speed (0.05 to 20 Hz)"),
        toggle ("LFO_SYNC", "LFO 1 Host BPM Tempo Sync"),
        knob ("LFO_SYNC_RATE", "LFO 1 Sync Rate"),
        knob ("LFO_DEPTH", "LFO Depth (0 = off, 10 = maximum)"),
        knob ("LFO_DELAY", "LFO Delay before onset (0 to 5 seconds)"),
        knob ("LFO_FADE_TIME", "LFO Fade-In Time (0 to 2 seconds)"),

        // LFO 2
        latching ("LFO2_ON", "ON", "LFO 2 Enable / Bypass"),
        toggle ("LFO2_RETRIGGER", "LFO 2 Note-On Retrigger"),
        segments ("LFO2_WAVE", captions (lfoWaves), "LFO 2 Waveform: Sine / Triangle / Square / Sample&Hold / Ramp Up / Ramp Down"),
        segments ("LFO2_TARGET", captions (lfoTargets), "LFO 2 Target: Pitch / Filter Cutoff / Amplitude (Tremolo)"),
        knob ("LFO2_SPEED", "LFO 2 Speed (0.05 to 20 Hz)"),
        toggle ("LFO2_SYNC", "LFO 2 Host BPM Tempo Sync"),
        knob ("LFO2_SYNC_RATE", "LFO 2 Sync Rate"),
        knob ("LFO2_DEPTH", "LFO 2 Depth (0 = off, 10 = maximum)"),
        knob ("LFO2_DELAY", "LFO 2 Delay before onset (0 to 5 seconds)"),
        knob ("LFO2_FADE_TIME", "LFO 2 Fade-In Time (0 to 2 seconds)"),

        // Hold
        latching ("KEY_HOLD", "HOLD", "Hold / Latch: sustains currently played notes continuously until released"),

        // The top bar's global boxes
        global ("SYNTH_VOICE_OVERSAMPLING", captions (voiceOversampling),
                "Per-Voice Oversampling (Dedicated Polyphase Halfband IIR anti-aliasing per synth voice - independent of FX Rack)"),
        global ("OVERSAMPLING", captions (fxOversampling),
                "FX Rack Oversampling (Polyphase Halfband IIR anti-aliasing for the FX Rack only - the synth voices always run their own internal oversampling)"),
        global ("CIRCUIT_AGE", captions (circuitAges), "Circuit Age & Voice Card Dispersion (Analog Component Tolerance & Thermal Drift)"),
        global ("TEMPERAMENT", captions (temperaments),
                "Historical Temperament & Micro-Tuning (12-TET, Pure Just Intonation, Werckmeister III, Pythagorean, 1/4-Comma Meantone, Carlos Alpha)"),
    };

    // Does for rows what captions() does for texts: the length comes from the array type, so a row
    // added to a table above is counted without further change.
    template <std::size_t N>
    constexpr Section section (const Row (&rows)[N]) noexcept
    {
        // Only the address and the length are stored. The row arrays are constexpr at namespace
        // scope and so exist for the whole run of the program.
        return { rows, N };
    }
} // namespace

// Three separate sections and not one long table: code that needs every control has to walk all
// three, and a new row array has to be exported here as well to be seen outside.
const Section synth = section (synthRows);
// Covers everything from brass to the MPE rows, so the flanger, arpeggiator, delay and reverb
// controls are found here too.
const Section sectionsToExpression = section (sectionRows);
const Section lfosHoldGlobal = section (lfoRows);

// Kept apart from mpeKnobs because its row is a latching button and not a knob.
const char* const mpeSwitch = "MPE_ENABLED";
// The same five IDs, in the same order, as the knob rows that end the second table. The size is
// written out, so leaving out a name would still compile and put a null pointer at the end.
const char* const mpeKnobs[5] = { "AT_VCF_CUTOFF", "AT_VIBRATO", "AT_CROSS_MOD", "AT_BOWING", "MPE_TIMBRE_CUTOFF" };
} // namespace PanelControlTable
