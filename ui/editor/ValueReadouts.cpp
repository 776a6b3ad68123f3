/*
 * Turns a slider's raw value into display text. formatParameterValue finds the slider's ID, then
 * tries a fixed table of ID rules, the same table under the OSC 1 form of the ID, the caption
 * rules for FX slot knobs, and last a generic text from the slider itself; the first that answers
 * wins. Both tables pair a match with a plain function from number to string, and those functions
 * share the small helpers and unit formats defined here. The formulas restate how a knob position
 * maps to seconds, hertz or decibels, so a change to such a mapping elsewhere has to be repeated
 * in its row.
 */
#include "ui/editor/ValueReadouts.h"

#include "ui/fxrack/ModuleDescriptors.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using Format = juce::String (*) (double);

// Halves round away from zero. The result is long, which is why the jlimit calls on it spell their
// bounds as 0L, 16L and so on: jlimit takes one type for all three arguments.
long rounded (double x) { return std::lround (x); }
juce::String x1 (double x) { return juce::String (x, 1); }
juce::String x2 (double x) { return juce::String (x, 2); }

// For readings that must stay within 0 to 100; plainPercent lets a value outside that range show
// as it is.
juce::String clampedPercent (double x) { return juce::String (juce::jlimit (0L, 100L, rounded (x))) + " %"; }
juce::String plainPercent (double x) { return juce::String (rounded (x)) + " %"; }
// Only a positive number needs a sign added, as a negative one prints its own minus and zero stays
// bare: 7 gives "+7 ct", 0 gives "0 ct".
juce::String signedInt (long n, const char* unit) { return (n > 0 ? "+" : "") + juce::String (n) + unit; }
// The 0.05 threshold matches the single decimal, so a tiny positive value that prints as 0.0 gets
// no plus.
juce::String signedDecimal (double x, const char* unit) { return (x > 0.05 ? "+" : "") + x1 (x) + unit; }
// Slow rates get a second decimal: 0.25 reads "0.25 Hz", 12.5 reads "12.5 Hz".
juce::String hertzText (double f) { return (f < 10.0 ? x2 (f) : x1 (f)) + " Hz"; }
// Maps a 0 to 10 knob to 0 to 1, with finer control near the bottom for powers above 1. At v = 5
// and power 2.5 it gives about 0.177, so the SYNTH_EG_ATTACK row reads 0.177 * 4.5 + 0.001 s,
// shown as "796 ms".
double curve (double v, double power) { return std::pow (v / 10.0, power); }

// Indexed by the rounded knob value, longest division first: 8 reads "1/4". There are 17 entries,
// and the rule that reads them clamps to 0..16, so adding or removing one means changing that
// bound as well.
const char* const syncNames[] = { "4/1",  "2/1",  "1/1",   "1/2D", "1/1T", "1/2",  "1/4D", "1/2T", "1/4",
                                  "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/16T", "1/32" };
// The arpeggiator's own, shorter list of synced divisions.
const char* const arpSyncNames[] = { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
// Ten entries, spread over the whole 0 to 10 travel by v / 10 * 9. Mid-travel gives 4.5, which
// rounds to index 5, "6:1".
const char* const ratioNames[] = { "1:1", "1.5:1", "2:1", "3:1", "4:1", "6:1", "8:1", "10:1", "20:1", "INF:1" };

// One row per readout: the parameter IDs it serves and its text. The OSC 2
// and OSC 3 filter and envelope knobs read through their OSC 1 twins' rows
// (see twinOf), so every twin shows the same unit.
struct Rule
{
    // Compared whole and case-sensitively with the slider's ID.
    std::initializer_list<const char*> ids;
    // A bare function pointer, so a row's lambda must not capture anything.
    Format format;
};

// Each ID stands in one row, so the order of rows carries no meaning. Formulas take the slider's
// own value, which is a 0 to 10 position in some rows and already in hertz, seconds, percent or
// semitones in others; check the parameter's range before reusing a row. MASTER_TRANSPOSE is a
// choice from 0 to 4 centred on 2, in octaves: 0 reads "-24 st" and 4 reads "+24 st".
const Rule rules[] = {
    { { "SYNTH_EG_ATTACK" }, [] (double v) { return formatTimeText (curve (v, 2.5) * 4.5 + 0.001); } },
    { { "SYNTH_EG_DECAY", "SYNTH_EG_RELEASE" }, [] (double v) { return formatTimeText (curve (v, 2.5) * 6.0 + 0.02); } },
    { { "BRASS_EG_ATTACK" }, [] (double v) { return formatTimeText (curve (v, 2.5) * 4.0 + 0.004); } },
    { { "BRASS_EG_DECAY", "BRASS_EG_RELEASE" }, [] (double v) { return formatTimeText (curve (v, 2.5) * 5.0 + 0.02); } },
    { { "STRINGS_ATTACK" }, [] (double v) { return formatTimeText (v / 10.0 * 4.5 + 0.005); } },
    { { "STRINGS_DECAY" }, [] (double v) { return formatTimeText (v / 10.0 * 5.0 + 0.02); } },
    { { "STRINGS_RELEASE" }, [] (double v) { return formatTimeText (v / 10.0 * 6.0 + 0.02); } },
    { { "SYNTH_EG_SUSTAIN", "BRASS_EG_SUSTAIN", "SYNTH_VCF_RESO", "BRASS_VCF_RESO", "BRASS_VCF_EG_INT", "SYNTH_VEL_TO_FILTER" },
      [] (double v) { return clampedPercent (v * 10.0); } },
    { { "STRINGS_SUSTAIN" }, [] (double v) { return plainPercent (v * 10.0); } },
    { { "SEQ_FILTER_RESO" }, [] (double v) { return clampedPercent (v); } },
    { { "SYNTH_VCF_CUTOFF" }, [] (double v) { return formatFrequencyText (20.0 * std::pow (1000.0, v / 10.0)); } },
    { { "BRASS_VCF_CUTOFF" }, [] (double v) { return formatFrequencyText (25.0 * std::pow (500.0, v / 10.0)); } },
    { { "SEQ_FILTER_CUTOFF", "SYNTH_HPF_CUTOFF" }, [] (double v) { return formatFrequencyText (v); } },
    { { "SYNTH_VCF_DRIVE" }, [] (double v) { return x1 (v) + " Drive"; } },
    { { "SYNTH_VCF_EG_INT" }, [] (double v) { return signedInt (rounded (v * 20.0), " %"); } },
    { { "SYNTH_VCO1_DETUNE", "SYNTH_VCO2_DETUNE", "SYNTH_VCO3_DETUNE" },
      [] (double v) { return signedInt (rounded (v / 5.0 * 50.0), " ct"); } },
    { { "TOTAL_TUNE" }, [] (double v) { return signedInt (rounded (v), " ct"); } },
    { { "MASTER_TRANSPOSE" }, [] (double v) { return signedInt ((juce::jlimit (0L, 4L, rounded (v)) - 2) * 12, " st"); } },
    { { "SYNTH_PITCH_BEND_RANGE" }, [] (double v) { return juce::String (rounded (v)) + " st"; } },
    { { "SEQ_PITCH_DEPTH" }, [] (double v) { return signedInt (rounded (v), " st"); } },
    { { "SYNTH_PORTA_TIME" }, [] (double v) { return v <= 0.005 ? juce::String ("OFF") : formatTimeText (v); } },
    { { "SYNTH_UNISON_DETUNE" }, [] (double v) { return juce::String (rounded (v * 5.0)) + " ct"; } },
    { { "TOTAL_VOLUME" },
      [] (double v) {
          // The literals are wrapped in juce::String because the lambda's return type is deduced
          // and every return has to agree.
          if (v <= 0.05)
              return juce::String ("-inf dB");
          // Unity sits at mid-travel, with a small window so that a knob parked almost on 5 still
          // reads as unity.
          if (std::abs (v - 5.0) <= 0.02)
              return juce::String ("0.0 dB");
          // The upper half is linear in decibels: 7.5 reads "+6.0 dB" and 10 reads "+12.0 dB".
          if (v > 5.0)
              return "+" + x1 ((v - 5.0) * 2.4) + " dB";
          // The lower half is logarithmic: 2.5 is half of unity, and 60 * log10 (0.5) reads "-18.1
          // dB".
          return x1 (60.0 * std::log10 (std::max (v / 5.0, 0.0001))) + " dB";
      } },
    { { "SYNTH_VOLUME", "BRASS_VOLUME", "STRINGS_VOLUME" }, [] (double v) { return formatLevelText (v, 8.0); } },
    // The rack's output knob is bound to FX_RACK_OUT_VOL; "master_vol" is
    // its component ID, the name it goes by when it carries no "paramID".
    { { "FX_RACK_OUT_VOL", "master_vol" }, [] (double v) { return formatLevelText (v, 7.0); } },
    { { "STRINGS_EQ_HIGH", "STRINGS_EQ_LOW" }, [] (double v) { return signedDecimal (v * 1.2, " dB"); } },
    { { "LFO_SPEED", "LFO2_SPEED", "FLANGER_SPEED", "SYNTH_VCO1_PWM_SPEED" }, [] (double v) { return hertzText (v); } },
    { { "JOYSTICK_SPEED", "ARP_RATE_FREE" }, [] (double v) { return x1 (v) + " Hz"; } },
    { { "LFO_SYNC_RATE", "LFO2_SYNC_RATE" },
      [] (double v) { return juce::String (syncNames[juce::jlimit (0L, 16L, rounded (v))]) + " (Sync)"; } },
    { { "ARP_RATE_SYNC" }, [] (double v) { return juce::String (arpSyncNames[juce::jlimit (0L, 5L, rounded (v))]) + " (Sync)"; } },
    { { "LFO_DELAY", "LFO_FADE_TIME", "DELAY_TIME" }, [] (double v) { return formatTimeText (v); } },
    { { "STRINGS_VIB_SPEED" }, [] (double v) { return x1 (v / 10.0 * 11.5 + 0.5) + " Hz"; } },
    { { "STRINGS_VIB_DELAY" }, [] (double v) { return formatTimeText (v * 0.35); } },
    { { "STRINGS_KBD_BALANCE" },
      [] (double v) {
          // A dead zone around the centre reads as balanced. Outside it the distance from 5 is
          // scaled by 20, so 2 reads "L 60 %" and 10 reads "H 100 %".
          if (std::abs (v - 5.0) < 0.25)
              return juce::String ("MID");
          if (v < 5.0)
              return "L " + juce::String (rounded ((5.0 - v) * 20.0)) + " %";
          return "H " + juce::String (rounded ((v - 5.0) * 20.0)) + " %";
      } },
    { { "ARP_GATE", "ARP_SWING", "SEQ_SWING", "SEQ_SMOOTH", "SEQ_VOL_DEPTH", "SEQ_MIX" }, [] (double v) { return plainPercent (v); } },
    { { "SEQ_FILTER_DEPTH" }, [] (double v) { return signedInt (rounded (v), " %"); } },
};

const Rule* ruleFor (const juce::String& id)
{
    // A linear search through a short table. An empty ID matches no row, so the result of twinOf
    // can be passed in unchecked.
    for (const auto& rule : rules)
        for (const char* ruleId : rule.ids)
            if (id == ruleId)
                return &rule;
    return nullptr;
}

// "SYNTH_VCO2_VCF_CUTOFF" reads as "SYNTH_VCF_CUTOFF", and so on for every
// OSC 2 and OSC 3 knob that has an OSC 1 twin.
juce::String twinOf (const juce::String& id)
{
    // The shared "SYNTH_" is put back after the whole prefix is cut: "SYNTH_VCO3_EG_ATTACK"
    // becomes "SYNTH_EG_ATTACK".
    for (const char* prefix : { "SYNTH_VCO2_", "SYNTH_VCO3_" })
        if (id.startsWith (prefix))
            return "SYNTH_" + id.substring ((int) std::strlen (prefix));
    // Empty means that the ID has no such prefix, not that a twin row is missing; ruleFor decides
    // the latter.
    return {};
}

// Caption rules of FX slot knobs, first match wins.
struct CaptionRule
{
    // A std::function, unlike the format below it, because the matchers made by oneOf carry their
    // caption list with them.
    std::function<bool (const juce::String&)> matches;
    Format format;
};

auto oneOf (std::initializer_list<const char*> captions)
{
    // The captions are copied into strings that the matcher owns, so it does not depend on the
    // initializer list, which is gone once this call returns.
    std::vector<juce::String> list (captions.begin(), captions.end());
    return [list] (const juce::String& caption) {
        for (const auto& c : list)
            if (caption == c)
                return true;
        return false;
    };
}

const std::vector<CaptionRule>& captionRules()
{
    // Built on the first call and shared from then on. Captions are compared in capitals, so
    // callers must pass upper case. The first row also matches by substring, so a new caption
    // containing "CUT" reads as a frequency unless its row is placed above. All formulas expect a
    // 0 to 10 knob: THRESH runs from -40.0 to 0.0 dB, and BITS at 5 gives 6 + 4, "10 bit".
    static const std::vector<CaptionRule> table {
        { [] (const juce::String& c) { return c.contains ("CUT") || c == "MID F" || c == "FORMANT"; },
          [] (double v) { return formatFrequencyText (20.0 * std::pow (1000.0, v / 10.0)); } },
        { oneOf ({ "TIME" }), [] (double v) { return formatTimeText (v / 10.0 * 1.49 + 0.01); } },
        { oneOf ({ "DECAY" }), [] (double v) { return formatTimeText (curve (v, 2.0) * 8.0 + 0.1); } },
        { oneOf ({ "ATTACK" }), [] (double v) { return formatTimeText (curve (v, 2.0) * 2.0 + 0.001); } },
        { oneOf ({ "RATE", "SPEED", "ROTOR" }), [] (double v) { return hertzText (curve (v, 2.0) * 15.0 + 0.05); } },
        { oneOf ({ "LOW", "HIGH", "MID G", "BASS", "TREBLE" }), [] (double v) { return signedDecimal ((v - 5.0) * 2.4, " dB"); } },
        { oneOf ({ "THRESH" }), [] (double v) { return x1 (v / 10.0 * 40.0 - 40.0) + " dB"; } },
        { oneOf ({ "MAKEUP", "OUTPUT" }), [] (double v) { return signedDecimal (v / 10.0 * 24.0, " dB"); } },
        { oneOf ({ "RATIO" }), [] (double v) { return juce::String (ratioNames[juce::jlimit (0L, 9L, rounded (v / 10.0 * 9.0))]); } },
        { oneOf ({ "BITS" }), [] (double v) { return juce::String (juce::jlimit (4L, 16L, rounded (v / 10.0 * 12.0 + 4.0))) + " bit"; } },
        { oneOf ({ "SRATE" }), [] (double v) { return x1 (curve (v, 2.0) * 43.1 + 1.0) + " kHz"; } },
        { oneOf ({ "SHIFT" }), [] (double v) { return signedInt (rounded ((v - 5.0) * 200.0), " Hz"); } },
        { oneOf ({ "PITCH" }), [] (double v) { return signedInt (rounded ((v - 5.0) * 4.8), " st"); } },
    };
    return table;
}

// An FX slot knob ("FX_SLOT_<n>_P<k>", k 1 to 5): its text by the caption
// the module in that slot gives it; empty when the ID names no such knob.
juce::String fxSlotText (const juce::String& id, double v, juce::AudioProcessorValueTreeState& parameters)
{
    if (! id.startsWith ("FX_SLOT_") || ! id.contains ("_P"))
        return {};
    // Skips the eight characters of "FX_SLOT_", so "FX_SLOT_2_P3" leaves "2_P3", from which slot 2
    // and knob 3 are read.
    const auto afterPrefix = id.substring (8);
    const int slot = afterPrefix.upToFirstOccurrenceOf ("_P", false, false).getIntValue();
    const int knob = id.fromLastOccurrenceOf ("_P", false, false).getIntValue();
    // getIntValue gives 0 for text that does not start with a number, so an ID whose "_P" begins a
    // word is turned away here too. The check also guards the label index below.
    if (knob < 1 || knob > 5)
        return {};

    // Type 0 stands in when the slot has no type parameter. Otherwise the stored float is rounded
    // and clamped, which keeps the descriptor lookup inside its array.
    int type = 0;
    if (auto* raw = parameters.getRawParameterValue ("FX_SLOT_" + juce::String (slot) + "_TYPE"))
        type = juce::jlimit (0, TyvUI::numModuleTypes - 1, (int) std::lround (raw->load()));
    // Knobs count from 1 in the ID and from 0 in the label array; the capitals are what the
    // caption rules compare against.
    const auto caption = juce::String (TyvUI::moduleDescriptors[(size_t) type].knobLabels[knob - 1]).toUpperCase();
    return formatFxKnobText (caption, v);
}

juce::String fallbackText (const juce::Slider& slider, double v)
{
    // A slider with its own unit keeps it, and its number loses a needless decimal: 3.0 becomes
    // "3" while 2.5 stays.
    const auto suffix = slider.getTextValueSuffix();
    if (suffix.isNotEmpty())
    {
        auto number = x1 (v);
        // Without a decimal point, trimming zeros would turn 10 into 1.
        if (number.containsChar ('.'))
            number = number.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return number + suffix;
    }
    // An empty range has no proportion to speak of, so the bare number is shown.
    if (slider.getMaximum() <= slider.getMinimum())
        return x1 (v);
    // JUCE declares the (read-only) conversion without const.
    return clampedPercent (100.0 * const_cast<juce::Slider&> (slider).valueToProportionOfLength (v));
}
} // namespace

juce::String formatTimeText (double t)
{
    // Anything that would round to zero at whole milliseconds, negative times included.
    if (t < 0.0005)
        return "0 ms";
    if (t < 1.0)
    {
        const double m = 1000.0 * t;
        // One decimal is kept only below 10 ms and only when it says something: 0.0034 s reads
        // "3.4 ms", 0.003 s reads "3 ms". The limit is 9.95 because from there one decimal would
        // print 10.0.
        if (std::abs (m - (double) rounded (m)) < 0.05 || m >= 9.95)
            return juce::String (rounded (m)) + " ms";
        return x1 (m) + " ms";
    }
    return x2 (t) + " s";
}

// The qualified name matters: without it this function would call itself.
juce::String formatFrequencyText (double f) { return TyvUI::formatFrequencyText (f); }

// Unity `u` must lie above 0 and below 10, as both sides of it are divided by its distance to the
// end of the travel.
juce::String formatLevelText (double v, double u)
{
    if (v <= 0.05)
        return "-inf dB";
    if (std::abs (v - u) < 0.05)
        return "0.0 dB";
    // The travel above unity always spans 6 dB: with unity at 8, a value of 9 reads "+3.0 dB" and
    // 10 reads "+6.0 dB".
    if (v > u)
        return "+" + x1 (6.0 / (10.0 - u) * (v - u)) + " dB";
    // Below unity the scale is linear towards -36 dB: with unity at 8, a value of 4 reads "-18.0
    // dB". The last step, at 0.05 and under, jumps to "-inf dB".
    return x1 ((v / u - 1.0) * 36.0) + " dB";
}

juce::String formatFxKnobText (const juce::String& caption, double v)
{
    for (const auto& rule : captionRules())
        if (rule.matches (caption))
            return rule.format (v);
    // A caption without a rule is read as a share of the 0 to 10 travel, so 7.5 gives "75 %". The
    // result is therefore never empty, which fxSlotText relies on to tell its knobs from other
    // sliders.
    return clampedPercent (v * 10.0);
}

juce::String formatParameterValue (const juce::Slider* slider, juce::AudioProcessorValueTreeState& parameters)
{
    if (slider == nullptr)
        return {};

    juce::String id;
    // The "paramID" property wins whenever it is present; the slider's name and then its component
    // ID serve controls that do not carry it.
    if (const auto* property = slider->getProperties().getVarPointer ("paramID"))
        id = property->toString();
    else if (slider->getName().isNotEmpty())
        id = slider->getName();
    else
        id = slider->getComponentID();

    const double v = slider->getValue();
    // The exact ID goes first, so a knob such as SYNTH_VCO2_DETUNE that has a row of its own never
    // reaches the twin lookup.
    if (const auto* rule = ruleFor (id))
        return rule->format (v);
    if (const auto* twinRule = ruleFor (twinOf (id)))
        return twinRule->format (v);
    if (const auto fx = fxSlotText (id, v, parameters); fx.isNotEmpty())
        return fx;
    return fallbackText (*slider, v);
}
