/*
 * Runs finishing rules on presets described as data and compares what comes out. A small lookup
 * layer turns a text id into a field of a preset, and both the preparation and the checks go
 * through it, so a case uses the same names and units on either side of the rule. Cases are built
 * as chained expressions, grouped by rule, joined into one list and fed to one parameterised test,
 * which writes the given fields, calls the rule once and examines the appended entry along with
 * all six effect slots. Separate tests at the end cover slot replacement, appending to a shared
 * list and the text search in names and tags.
 */
#include <gtest/gtest.h>

#include "presets/PresetAttributes.h"
#include "presets/PresetParameters.h"
#include "presets/factory/FinishingRules.h"
#include "support/TestNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Each case hands a finishing rule a default preset with a few fields set and
// checks what the rule appended. Fields are named by the parameter applying
// the preset writes from them (so a rule storing into the wrong field of the
// record fails here), else by the preset element's attribute key ("s_hpf",
// "seq_on"), else by one of the few names below. Values are in the preset's
// units; switches read as their parameter shows them (on = 1).
namespace
{
using PresetAttributes::Field;

// What a lookup yields: access to one field of one particular preset, plus how to convert it. It
// must not be used after that preset is gone, since writing through the field changes the preset
// itself.
struct Located
{
    Field field;
    // Set only when a parameter's conversion is a flag conversion. Every other number passes
    // through unconverted in the preset's own units.
    std::optional<PresetParameters::Conversion> flagConversion;
};

// The argument may be a path such as synth.velocityCurve, because it is pasted after "p." as text.
// Each use gives a lambda without captures. The macro is undefined right after the table so that
// it cannot be picked up further down.
#define TYV_TEST_FIELD(member) [] (Preset& p) noexcept -> Field { return p.member; }

// Fields that neither the parameter table nor the element names.
const std::pair<const char*, PresetAttributes::Locate> otherFields[] = {
    { "FX_RACK_ON", TYV_TEST_FIELD (fxRackOn) },
    { "synth block velocity curve", TYV_TEST_FIELD (synth.velocityCurve) },
    { "synth block AT cutoff", TYV_TEST_FIELD (synth.atVcfCutoff) },
    { "synth block AT vibrato", TYV_TEST_FIELD (synth.atVibrato) },
    { "brass block AT cutoff", TYV_TEST_FIELD (brass.atVcfCutoff) },
};
#undef TYV_TEST_FIELD

// Searches three tables in a fixed order and returns the first match, so an id present in more
// than one resolves to the parameter. Since id is a std::string, the comparisons are by characters
// and not by pointer.
std::optional<Located> locate (Preset& p, const std::string& id)
{
    // Parameters come first because they are the only source that can bring a flag conversion with
    // it.
    for (auto* m = PresetParameters::begin(); m != PresetParameters::end(); ++m)
        if (id == m->id)
            return Located { m->field (p), PresetParameters::isFlag (m->conversion)
                                               ? std::optional<PresetParameters::Conversion> (m->conversion)
                                               : std::nullopt };
    // Attribute rows carry no conversion, so a switch found here, such as "seq_on", is read and
    // written as the raw number of its field.
    for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
        if (id == row->key)
            return Located { row->field (p), std::nullopt };
    // Last resort for fields the two tables do not name, such as the aftertouch amounts of the
    // synth and brass blocks. A new field that has neither an id nor a key belongs in this list.
    for (const auto& [name, field] : otherFields)
        if (id == name)
            return Located { field (p), std::nullopt };
    // An unknown id is reported and not ignored: write turns it into false and read into NaN, and
    // both make the case fail.
    return std::nullopt;
}

// Returns the field as a case would write it. An unknown id gives NaN, and since no comparison
// with NaN holds, EXPECT_NEAR fails, so a misspelt id in an expectation cannot pass unnoticed.
double read (Preset& p, const std::string& id)
{
    const auto at = locate (p, id);
    if (! at)
        return std::nan ("");
    // The stored number is fetched first and converted afterwards, and only for flags; write does
    // the reverse.
    const auto v = at->field.number();
    return at->flagConversion ? PresetParameters::toParameter (*at->flagConversion, v) : v;
}

// Stores a value in the units read returns, so a given field that the rule leaves alone reads back
// as it was written. The result tells whether the id was found; on false the preset is unchanged.
bool write (Preset& p, const std::string& id, double value)
{
    const auto at = locate (p, id);
    if (! at)
        return false;
    // Only flags go through fromParameter, which takes a float here. Other values keep their
    // double precision up to the field itself.
    at->field.setNumber (at->flagConversion ? PresetParameters::fromParameter (*at->flagConversion, (float) value)
                                            : value);
    return true;
}

// The id is looked up only when the case runs, so a wrong one compiles and shows up as a failing
// test.
struct Value
{
    std::string id;
    double value;
};

// An effect slot as the rule should leave it. The slot is an index from 0 to 5, and the five knobs
// stand in the order of the slot's params; failure messages count the knobs from 1.
struct Slot
{
    int slot;
    int type;
    std::array<float, 5> knobs;
};

using RuleFn = std::function<void (std::vector<Preset>&, Preset)>;

// Holds a std::function because the arc and seq rules carry a captured category or pattern, which
// a function pointer could not. The name becomes part of the generated test name.
struct Rule
{
    std::string name;
    RuleFn run;
};

// These return a fresh Rule by value, which a case then moves into itself, so no two cases share
// one.
Rule keys() { return { "keys", finishKeys }; }
Rule pad() { return { "pad", finishPad }; }
Rule bass() { return { "bass", finishBass }; }
Rule brass() { return { "brass", finishBrass }; }
Rule arp() { return { "arp", finishArp }; }
Rule lead() { return { "lead", finishLead }; }
Rule experimental() { return { "experimental", finishExperimental }; }
Rule astral() { return { "astral", finishAstral }; }
Rule split() { return { "split", finishSplit }; }
Rule mod() { return { "mod", finishMod }; }

// The category is captured by copy because the lambda is called long after this function has
// returned. It also goes into the rule's name, so the same label can be used under two categories.
Rule arc (std::string category)
{
    return { "arc " + category, [category] (auto& list, Preset p) { finishArc (list, std::move (p), category); } };
}

// The pattern is captured by copy for the same reason as in arc, but it is left out of the name.
// Two seq cases therefore need different labels even when their patterns differ.
Rule seq (int32_t pattern)
{
    return { "seq", [pattern] (auto& list, Preset p) { finishSeq (list, std::move (p), pattern); } };
}

// A case reads as one expression: when() sets the rule, label and preset name, and the chained
// calls fill in the rest. What stays unset is either the preset's default, for inputs, or simply
// not compared, for the expected fields, the category and the tags. Slots are the exception: one
// that is not listed is still checked, against the preset that went in.
struct Case
{
    Rule rule;
    std::string label;
    std::string name;
    // Written in this order before the rule runs, so a later entry with the same id would win.
    std::vector<Value> given {};
    // Only the fields named here are compared. A store that a case should guard against has to be
    // listed explicitly, as with a wave expected to stay 0.
    std::vector<Value> expected {};
    std::vector<Slot> slots {};               // slots the rule fills; every other slot must stay as given
    std::optional<std::string> category {};   // the working category
    // The category the preset has on entry. It matters for the mod rule, which chooses its module
    // by it; unset keeps the default.
    std::optional<std::string> givenCategory {};
    std::optional<std::string> tags {};

    // Each call copies the case, replaces one member and returns the copy, so calls may come in
    // any order. Because a member is replaced and not extended, a second call to the same function
    // discards the list from the first.
    Case gives (std::vector<Value> v) const { auto c = *this; c.given = std::move (v); return c; }
    Case expects (std::vector<Value> v) const { auto c = *this; c.expected = std::move (v); return c; }
    Case fills (std::vector<Slot> s) const { auto c = *this; c.slots = std::move (s); return c; }
    Case files (std::string cat) const { auto c = *this; c.category = std::move (cat); return c; }
    Case filedAs (std::string cat) const { auto c = *this; c.givenCategory = std::move (cat); return c; }
    Case tagged (std::string t) const { auto c = *this; c.tags = std::move (t); return c; }
};

// Supplies only the first three members; the lists start empty and the optionals unset, so a bare
// case still checks that one preset is appended, keeps its name and has untouched slots.
Case when (Rule rule, std::string label, std::string name) { return { std::move (rule), std::move (label), std::move (name) }; }

// Prints the preset name as well as the label, since the name is what the rule bases most of its
// choices on. It has to live in the namespace of Case for GoogleTest to find it.
void PrintTo (const Case& c, std::ostream* os) { *os << c.rule.name << ": " << c.label << " (\"" << c.name << "\")"; }

// Module types and knob sets the rules choose.
constexpr int tape = 0, comp = 1, phaser = 3, dimension = 5, clouds = 7, rings = 10, spring = 11, crush = 13,
              centaur = 20, rotary = 31, cassette = 32;

// Fixes the order of the keys families and the limits at which a value counts as unset. KEY 90
// names two families and must come out as an organ: wave 24, velocity amount 4.5 and the rotary
// module. In the cases with a second oscillator the numbers fit a factor with a limit: a cutoff of
// 4.0 gives 5.4, which is 4.0 times 1.35, while 8.0 would reach 10.8 and ends at 9.5. A decay of
// 2.2 gives 1.21, which is 2.2 times 0.55, while 0.2 stays 0.2.
std::vector<Case> keysCases()
{
    // Several cases come in pairs around a threshold. A clavinet resonance of 2.99 is raised to
    // 4.8 and 3.0 is kept. Amounts of 0.001 count as unset and get a default, while 0.0011 stays;
    // a high-pass of 16 becomes 85 and 16.5 stays. Filling the sub level also sets the sub wave,
    // so a level that is kept leaves the wave at 0. A key engine above 0 brings the reverb mix to
    // 0 whatever the name says, and the reverb size is filled only together with an unset mix.
    return {
        when (keys(), "organ gospel waves and sections off", "KEY 07: B3 Gospel Organ")
            .gives ({ { "ARP_ON", 1 }, { "BRASS_OUTPUT", 1 }, { "STRINGS_OUTPUT", 1 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 25 }, { "SYNTH_VCO2_WAVE", 24 }, { "SYNTH_VCF_MODE", 1 },
                        { "synth block velocity curve", 1 }, { "ARP_ON", 0 }, { "BRASS_OUTPUT", 0 },
                        { "STRINGS_OUTPUT", 0 } })
            .fills ({ { 0, rotary, { 6.2f, 5.0f, 3.2f, 8.0f, 7.5f } } })
            .files ("Keys"),
        when (keys(), "organ church pipe waves", "KEY 08: Church Pipe Organ")
            .expects ({ { "SYNTH_VCO1_WAVE", 27 }, { "SYNTH_VCO2_WAVE", 28 } })
            .fills ({ { 0, rotary, { 6.2f, 5.0f, 3.2f, 8.0f, 7.5f } } }),
        when (keys(), "organ transistor waves", "KEY 09: Farfisa Combo Organ")
            .expects ({ { "SYNTH_VCO1_WAVE", 11 }, { "SYNTH_VCO2_WAVE", 1 } })
            .fills ({ { 0, rotary, { 6.2f, 5.0f, 3.2f, 8.0f, 7.5f } } }),
        when (keys(), "organ default waves", "KEY 16: Hammond Drawbars")
            .expects ({ { "SYNTH_VCO1_WAVE", 24 }, { "SYNTH_VCO2_WAVE", 25 } })
            .fills ({ { 0, rotary, { 6.2f, 5.0f, 3.2f, 8.0f, 7.5f } } }),
        when (keys(), "organ before tine", "KEY 90: Organ over Rhodes")
            .expects ({ { "SYNTH_VCO1_WAVE", 24 }, { "SYNTH_VEL_TO_FILTER", 4.5 }, { "SYNTH_VCF_MODE", 1 } })
            .fills ({ { 0, rotary, { 6.2f, 5.0f, 3.2f, 8.0f, 7.5f } } }),
        when (keys(), "tine with VCO2 capped cutoff", "KEY 01: Dyno-Tine EP")
            .gives ({ { "SYNTH_VCO2_ON", 1 }, { "SYNTH_VCF_CUTOFF", 8.0 }, { "SYNTH_EG_DECAY", 2.2 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 13 }, { "SYNTH_VEL_TO_FILTER", 5.8 }, { "SYNTH_VCF_KBD_TRACK", 2 },
                        { "SYNTH_VCF_MODE", 1 }, { "SYNTH_VCO2_WAVE", 12 }, { "SYNTH_VCO2_VCF_CUTOFF", 9.5 },
                        { "SYNTH_VCO2_VCF_RESO", 1.0 }, { "SYNTH_VCO2_EG_DECAY", 1.21 },
                        { "synth block velocity curve", 0 } })
            .fills ({ { 0, cassette, { 2.2f, 1.8f, 1.4f, 5.2f, 4.2f } } }),
        when (keys(), "tine with VCO2 short decay", "KEY 91: DX Ballad")
            .gives ({ { "SYNTH_VCO2_ON", 1 }, { "SYNTH_VCF_CUTOFF", 4.0 }, { "SYNTH_EG_DECAY", 0.2 } })
            .expects ({ { "SYNTH_VCO2_VCF_CUTOFF", 5.4 }, { "SYNTH_VCO2_EG_DECAY", 0.2 } })
            .fills ({ { 0, cassette, { 2.2f, 1.8f, 1.4f, 5.2f, 4.2f } } }),
        when (keys(), "tine without VCO2", "KEY 92: Electric Piano Soft")
            .gives ({ { "SYNTH_VCO2_ON", 0 }, { "SYNTH_VCO2_WAVE", 3 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 13 }, { "SYNTH_VCO2_WAVE", 3 }, { "SYNTH_VCO2_VCF_CUTOFF", -1.0 },
                        { "SYNTH_VCO2_VCF_RESO", -1.0 }, { "SYNTH_VCO2_EG_DECAY", -1.0 } })
            .fills ({ { 0, cassette, { 2.2f, 1.8f, 1.4f, 5.2f, 4.2f } } }),
        when (keys(), "reed", "KEY 11: Wurlitzer 200A")
            .expects ({ { "SYNTH_VCO1_WAVE", 26 }, { "SYNTH_VCF_KBD_TRACK", 2 }, { "SYNTH_VCF_MODE", 1 } })
            .fills ({ { 0, tape, { 2.8f, 1.5f, 5.5f, 2.0f, 3.8f } } }),
        when (keys(), "clavinet raises a low resonance", "KEY 04: Funky D6 Clavinet")
            .gives ({ { "SYNTH_VCF_RESO", 2.99 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 7 }, { "SYNTH_VCF_MODE", 2 }, { "SYNTH_VCF_RESO", 4.8 },
                        { "TEMPERAMENT", 2 }, { "SYNTH_VCF_KBD_TRACK", 2 }, { "synth block velocity curve", 1 } })
            .fills ({ { 0, spring, { 4.5f, 5.0f, 6.0f, 3.5f, 3.8f } } }),
        when (keys(), "clavinet keeps a resonance of 3", "KEY 93: Clav Wah")
            .gives ({ { "SYNTH_VCF_RESO", 3.0 } })
            .expects ({ { "SYNTH_VCF_RESO", 3.0 } })
            .fills ({ { 0, spring, { 4.5f, 5.0f, 6.0f, 3.5f, 3.8f } } }),
        when (keys(), "bell replaces a given high-pass", "KEY 19: Crystal Celesta")
            .gives ({ { "SYNTH_VCO2_ON", 1 }, { "s_hpf", 300 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 16 }, { "SYNTH_VCO2_WAVE", 22 }, { "SYNTH_VCF_KBD_TRACK", 2 },
                        { "s_hpf", 180 } })
            .fills ({ { 0, rings, { 5.2f, 6.5f, 2.2f, 6.0f, 3.2f } } }),
        when (keys(), "grand piano without module and reverb off", "KEY 03: Concert Grand")
            .gives ({ { "SYNTH_KEY_ENGINE", 2 }, { "REVERB_MIX", 2.5 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 29 }, { "TEMPERAMENT", 2 }, { "SYNTH_VEL_TO_FILTER", 5.2 },
                        { "SYNTH_VCF_KBD_TRACK", 2 }, { "REVERB_MIX", 0 }, { "REVERB_SIZE", 7.0 } }),
        when (keys(), "key engine silences the reverb whatever the name", "KEY 94: Stage Suitcase")
            .gives ({ { "SYNTH_KEY_ENGINE", 1 }, { "REVERB_MIX", 2.0 } })
            .expects ({ { "REVERB_MIX", 0 }, { "SYNTH_VCO1_WAVE", 0 } }),
        when (keys(), "no family fills reverb and defaults", "KEY 30: Lo-Fi Vinyl")
            .gives ({ { "SYNTH_VEL_TO_FILTER", 0.001 }, { "SYNTH_ANALOG_DRIFT", 0.001 }, { "SYNTH_SUB_LEVEL", 0 },
                      { "SYNTH_SUB_WAVE", 0 }, { "s_hpf", 16 }, { "REVERB_MIX", 0.001 } })
            .expects ({ { "SYNTH_VEL_TO_FILTER", 4.5 }, { "SYNTH_ANALOG_DRIFT", 1.3 }, { "SYNTH_SUB_LEVEL", 1.8 },
                        { "SYNTH_SUB_WAVE", 1 }, { "s_hpf", 85 }, { "REVERB_SIZE", 5.5 }, { "REVERB_DAMP", 4.0 },
                        { "REVERB_MIX", 1.8 } }),
        when (keys(), "values just above unset stay", "KEY 95: Upright")
            .gives ({ { "SYNTH_VEL_TO_FILTER", 0.0011 }, { "SYNTH_ANALOG_DRIFT", 0.0011 }, { "SYNTH_SUB_LEVEL", 0.0011 },
                      { "SYNTH_SUB_WAVE", 0 }, { "s_hpf", 16.5 }, { "REVERB_MIX", 0.0011 } })
            .expects ({ { "SYNTH_VEL_TO_FILTER", 0.0011 }, { "SYNTH_ANALOG_DRIFT", 0.0011 },
                        { "SYNTH_SUB_LEVEL", 0.0011 }, { "SYNTH_SUB_WAVE", 0 }, { "s_hpf", 16.5 },
                        { "REVERB_SIZE", 7.0 }, { "REVERB_MIX", 0.0011 } }),
        when (keys(), "keywords in lower case match nothing", "KEY 96: organ rhodes clav grand")
            .expects ({ { "SYNTH_VCO1_WAVE", 0 }, { "SYNTH_VCF_MODE", 0 } }),
        when (keys(), "empty name", "").expects ({ { "SYNTH_VCO1_WAVE", 0 } }).files ("Keys"),
    };
}

// For seq, the pattern comes from the argument and replaces one already in the preset: 12 given
// and 3 passed ends as 3. The synth is switched on when all three outputs are off; with brass
// playing it stays off. A volume of 5.99 is lifted to 9.2 and 6.0 is kept. An acid name fills slot
// 0 alone, whereas other names get tape in slot 0 and a compressor in slot 1.
std::vector<Case> seqSplitModCases()
{
    // The split case gives values that other rules would replace, a reverb mix of 0 and a
    // high-pass of 10, to show that split leaves them alone. MOD 04 satisfies both conditions for
    // the resonator, by name and by category, yet nothing may change because its rack is already
    // on. The next cases pin the category test as exact: "Arp" gets the resonator, "Arp/Seq" and
    // "arp" get grains. The mod rule also keeps the category it was given, so filedAs and files
    // agree wherever both are set.
    return {
        when (seq (7), "acid with all outputs off", "SEQ 05: Acid Line")
            .gives ({ { "SYNTH_OUTPUT", 0 }, { "BRASS_OUTPUT", 0 }, { "STRINGS_OUTPUT", 0 }, { "SYNTH_VOLUME", 5.99 } })
            .expects ({ { "seq_on", 1 }, { "seq_pat", 7 }, { "SYNTH_OUTPUT", 1 }, { "SYNTH_VOLUME", 9.2 },
                        { "SYNTH_VCF_MODE", 5 }, { "s_hpf", 110 } })
            .fills ({ { 0, centaur, { 4.5f, 6.2f, 6.5f, 5.0f, 4.5f } } })
            .files ("SEQ"),
        when (seq (49), "plain keeps outputs and a volume of 6", "SEQ 02: Pulse Groove")
            .gives ({ { "SYNTH_OUTPUT", 0 }, { "BRASS_OUTPUT", 1 }, { "STRINGS_OUTPUT", 0 }, { "SYNTH_VOLUME", 6.0 },
                      { "s_hpf", 16.5 } })
            .expects ({ { "seq_pat", 49 }, { "SYNTH_OUTPUT", 0 }, { "BRASS_OUTPUT", 1 }, { "SYNTH_VOLUME", 6.0 },
                        { "SYNTH_VCF_MODE", 0 }, { "s_hpf", 16.5 } })
            .fills ({ { 0, tape, { 3.2f, 2.0f, 5.8f, 1.2f, 4.0f } }, { 1, comp, { 4.2f, 6.5f, 3.5f, 6.0f, 6.5f } } }),
        when (seq (3), "pattern index stored unchecked and lower case is no acid", "SEQ 03: acid squelch")
            .gives ({ { "seq_pat", 12 } })
            .expects ({ { "seq_pat", 3 }, { "SYNTH_VCF_MODE", 0 } })
            .fills ({ { 0, tape, { 3.2f, 2.0f, 5.8f, 1.2f, 4.0f } }, { 1, comp, { 4.2f, 6.5f, 3.5f, 6.0f, 6.5f } } }),
        when (split(), "one tape slot and nothing else", "SPL 01: Piano Bass")
            .gives ({ { "REVERB_MIX", 0 }, { "s_hpf", 10 } })
            .expects ({ { "REVERB_MIX", 0 }, { "s_hpf", 10 } })
            .fills ({ { 0, tape, { 2.8f, 1.8f, 5.8f, 1.5f, 3.8f } } })
            .files ("Split"),
        when (mod(), "rack already on passes unchanged", "MOD 04: Pluck Morph")
            .gives ({ { "FX_RACK_ON", 1 }, { "fx_2_t", 9 }, { "fx_2_on", 1 } })
            .filedAs ("Arp")
            .files ("Arp"),
        when (mod(), "category Arp chooses the resonator", "MOD 01: Motion")
            .filedAs ("Arp")
            .fills ({ { 0, rings, { 5.0f, 6.5f, 2.2f, 6.0f, 3.4f } } })
            .files ("Arp"),
        when (mod(), "category Arp/Seq is not Arp", "MOD 02: Motion")
            .filedAs ("Arp/Seq")
            .fills ({ { 0, clouds, { 6.8f, 5.8f, 5.0f, 7.5f, 3.2f } } })
            .files ("Arp/Seq"),
        when (mod(), "category arp in lower case is not Arp", "MOD 03: Motion")
            .filedAs ("arp")
            .fills ({ { 0, clouds, { 6.8f, 5.8f, 5.0f, 7.5f, 3.2f } } }),
        when (mod(), "kalimba name chooses the resonator", "MOD 05: Kalimba Drift")
            .filedAs ("Pad")
            .fills ({ { 0, rings, { 5.0f, 6.5f, 2.2f, 6.0f, 3.4f } } })
            .files ("Pad"),
        when (mod(), "other sounds get grains", "MOD 06: Evolving Texture")
            .filedAs ("FX/Texture")
            .fills ({ { 0, clouds, { 6.8f, 5.8f, 5.0f, 7.5f, 3.2f } } })
            .files ("FX/Texture"),
    };
}

// A pad rule makes one choice after another, and a later one may write over the module of an
// earlier one. PAD 90 keeps the choir wave 42 but ends with the phaser in slot 0, and PAD 09 does
// the same with wave 9. Within the wave choice the first match wins: PAD 13 fits choir and
// cathedral and takes 42, not 35. The strings category and the strings section are separate
// decisions, which is why PAD 04 is filed under Strings while its section stays off.
std::vector<Case> padCases()
{
    // The last two cases are a pair. With the synth output on, PAD 06 receives unison, a sub
    // oscillator, both LFOs and route 2 on oscillators 2 and 3. With the output off, PAD 02
    // receives none of these, yet routes of 0 and -1 still become 1. It also shows that a reverb
    // or delay mix of 1.0 counts as chosen and keeps size and time from being filled. PAD 93
    // guards a third oscillator that already plays: its wave 5 and scale 0 must survive the warm
    // branch.
    return {
        when (pad(), "choir before cathedral", "PAD 13: Cathedral Choir")
            .gives ({ { "SYNTH_EG_ATTACK", 1.0 }, { "SYNTH_EG_RELEASE", 2.0 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 42 }, { "SYNTH_VCO2_WAVE", 36 }, { "SYNTH_VCO3_ON", 1 },
                        { "SYNTH_VCO3_SCALE", 2 }, { "SYNTH_VCO3_WAVE", 46 }, { "SYNTH_VCO3_DETUNE", 0.08 },
                        { "SYNTH_VCO3_EG_ATTACK", 1.2 }, { "SYNTH_VCO3_EG_RELEASE", 3.0 } })
            .fills ({ { 0, clouds, { 7.2f, 6.2f, 6.5f, 8.0f, 3.8f } } })
            .files ("Pad"),
        when (pad(), "phaser overwrites the choir module", "PAD 90: Choir Phaser")
            .gives ({ { "SYNTH_VCF_RESO", 2.49 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 42 }, { "SYNTH_VCF_MODE", 4 }, { "SYNTH_VCF_RESO", 3.8 } })
            .fills ({ { 0, phaser, { 1.8f, 5.5f, 4.2f, 6.0f, 4.5f } } }),
        when (pad(), "solina switches strings on and still picks its wave", "PAD 91: Warm Solina")
            .gives ({ { "STRINGS_OUTPUT", 0 }, { "STRINGS_SCALE_16", 0 }, { "STRINGS_SCALE_8", 0 },
                      { "STRINGS_ENSEMBLE_ON", 0 } })
            .expects ({ { "STRINGS_OUTPUT", 1 }, { "STRINGS_VOLUME", 7.2 }, { "STRINGS_SCALE_16", 1 },
                        { "STRINGS_SCALE_8", 1 }, { "STRINGS_ENSEMBLE_ON", 1 }, { "SYNTH_VCO1_WAVE", 9 } })
            .fills ({ { 0, tape, { 2.4f, 1.2f, 5.5f, 2.5f, 3.8f } } })
            .files ("Strings"),
        when (pad(), "cello files as strings without the strings section", "PAD 04: Dark Cello Section")
            .gives ({ { "STRINGS_OUTPUT", 0 } })
            .expects ({ { "STRINGS_OUTPUT", 0 } })
            .files ("Strings"),
        when (pad(), "supersaw", "PAD 92: Super Trance")
            .expects ({ { "SYNTH_VCO1_WAVE", 6 }, { "SYNTH_VCO2_WAVE", 6 }, { "SYNTH_VCO3_ON", 1 },
                        { "SYNTH_VCO3_SCALE", 0 }, { "SYNTH_VCO3_WAVE", 35 }, { "SYNTH_VCO3_DETUNE", -0.05 } })
            .fills ({ { 0, dimension, { 2.0f, 3.5f, 6.0f, 8.5f, 5.0f } } }),
        when (pad(), "analog adds a triangle then sweep overwrites", "PAD 09: Analog Sweep Pad")
            .gives ({ { "SYNTH_VCO1_SCALE", 2 }, { "SYNTH_VCO3_ON", 0 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 9 }, { "SYNTH_VCO3_ON", 1 }, { "SYNTH_VCO3_SCALE", 2 },
                        { "SYNTH_VCO3_WAVE", 4 }, { "SYNTH_VCO3_DETUNE", -0.06 }, { "SYNTH_VCF_MODE", 4 } })
            .fills ({ { 0, phaser, { 1.8f, 5.5f, 4.2f, 6.0f, 4.5f } } }),
        when (pad(), "warm keeps a playing VCO3", "PAD 93: Warm Moog")
            .gives ({ { "SYNTH_VCO3_ON", 1 }, { "SYNTH_VCO3_WAVE", 5 }, { "SYNTH_VCO3_SCALE", 0 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 9 }, { "SYNTH_VCO3_WAVE", 5 }, { "SYNTH_VCO3_SCALE", 0 },
                        { "SYNTH_VCF_MODE", 1 } })
            .fills ({ { 0, tape, { 2.4f, 1.2f, 5.5f, 2.5f, 3.8f } } }),
        when (pad(), "glass", "PAD 11: Crystal Ethereal")
            .expects ({ { "SYNTH_VCO1_WAVE", 34 }, { "SYNTH_VCO2_WAVE", 16 } })
            .fills ({ { 0, clouds, { 7.5f, 6.5f, 7.5f, 8.5f, 4.0f } } }),
        when (pad(), "octave", "PAD 94: Octave Stack")
            .expects ({ { "SYNTH_VCO1_WAVE", 35 }, { "SYNTH_VCO3_ON", 1 }, { "SYNTH_VCO3_SCALE", 2 },
                        { "SYNTH_VCO3_WAVE", 34 } })
            .fills ({ { 0, tape, { 2.5f, 1.2f, 5.8f, 1.5f, 3.5f } } }),
        when (pad(), "composer word", "PAD 95: Quellmar Theme")
            .expects ({ { "SYNTH_VCF_MODE", 1 } })
            .fills ({ { 0, tape, { 2.2f, 1.2f, 5.5f, 2.2f, 3.8f } } }),
        when (pad(), "synth pad gets unison sub LFOs and effects", "PAD 06: Jupiter-8 Poly")
            .gives ({ { "SYNTH_OUTPUT", 1 }, { "SYNTH_VCO2_ON", 1 }, { "SYNTH_VCO3_ON", 1 }, { "SYNTH_UNISON_MODE", 0 },
                      { "SYNTH_SUB_LEVEL", 0 }, { "SYNTH_SUB_WAVE", 0 }, { "SYNTH_VCO1_LFO_ROUTE", 0 },
                      { "DELAY_PINGPONG", 0 }, { "SYNTH_ANALOG_DRIFT", 0 } })
            .expects ({ { "SYNTH_UNISON_MODE", 1 }, { "SYNTH_UNISON_DETUNE", 2.4 }, { "SYNTH_UNISON_SPREAD", 7.8 },
                        { "SYNTH_SUB_LEVEL", 2.6 }, { "SYNTH_SUB_WAVE", 1 }, { "SYNTH_ANALOG_DRIFT", 2.4 },
                        { "s_hpf", 190 }, { "LFO_ON", 1 }, { "LFO_WAVE", 1 }, { "LFO_TARGET", 1 }, { "LFO_SPEED", 0.3 },
                        { "LFO_DEPTH", 1.5 }, { "SYNTH_VCO1_LFO_ROUTE", 1 }, { "LFO2_ON", 1 }, { "LFO2_WAVE", 0 },
                        { "LFO2_TARGET", 0 }, { "LFO2_SPEED", 4.8 }, { "LFO2_DEPTH", 0.75 }, { "LFO2_DELAY", 0.45 },
                        { "LFO2_FADE_TIME", 0.4 }, { "SYNTH_VCO2_LFO_ROUTE", 2 }, { "SYNTH_VCO3_LFO_ROUTE", 2 },
                        { "REVERB_SIZE", 7.5 }, { "REVERB_DAMP", 3.5 }, { "REVERB_MIX", 3.2 }, { "DELAY_TIME", 420 },
                        { "DELAY_FEEDBACK", 3.8 }, { "DELAY_MIX", 2.0 }, { "DELAY_PINGPONG", 1 },
                        { "synth block AT cutoff", 5.2 }, { "synth block AT vibrato", 2.0 }, { "ARP_ON", 0 } }),
        when (pad(), "silent synth keeps its voices but routes fill", "PAD 02: Trident Ensemble")
            .gives ({ { "SYNTH_OUTPUT", 0 }, { "SYNTH_VCO2_ON", 1 }, { "SYNTH_UNISON_MODE", 0 }, { "SYNTH_SUB_LEVEL", 0 },
                      { "SYNTH_VCO1_LFO_ROUTE", 0 }, { "SYNTH_VCO2_LFO_ROUTE", -1 }, { "REVERB_MIX", 1.0 },
                      { "DELAY_MIX", 1.0 }, { "s_hpf", 40 } })
            .expects ({ { "SYNTH_UNISON_MODE", 0 }, { "SYNTH_SUB_LEVEL", 0 }, { "LFO_ON", 0 }, { "LFO2_ON", 0 },
                        { "SYNTH_VCO1_LFO_ROUTE", 1 }, { "SYNTH_VCO2_LFO_ROUTE", 1 }, { "REVERB_SIZE", 7.0 },
                        { "REVERB_MIX", 1.0 }, { "DELAY_TIME", 320 }, { "s_hpf", 40 } }),
    };
}

// Bass names often match several branches, and the cases record what remains of each. BAS 05 keeps
// wave 7, mode 5 and filter FM 1.9 from acid, while its slots hold the tape and compressor of the
// later branch. BAS 22 ends with the rotary module and not the compressor of a round bass. A round
// bass fills an empty sub with level 6.5 and wave 1, other basses with 4.5 and wave 0. Where a sub
// level of 3.0 is given, wave and octave stay too.
std::vector<Case> bassCases()
{
    // Unison has three outcomes. BAS 39 starts at mode 0 and gets mode 3 with the spread brought
    // from 6.0 to 5.0; BAS 15 already has mode 4 and keeps all its settings; BAS 02 has no unison
    // and no word for it, so its spread of 6.0 drops to 0. For the attack, 0.0001 becomes 0.006 on
    // a round bass and a slower 0.01 is kept. The acid branch sets the second oscillator's wave
    // only if that oscillator is on, as BAS 05 and BAS 40 show.
    return {
        when (bass(), "record label word is a round bass", "BAS 14: Larkfield Soul Bass")
            .gives ({ { "SYNTH_EG_ATTACK", 0.0001 }, { "SYNTH_SUB_LEVEL", 0 }, { "SYNTH_SUB_OCT", 1 },
                      { "SYNTH_SUB_WAVE", 0 }, { "s_hpf", 40 }, { "ARP_ON", 1 }, { "STRINGS_OUTPUT", 1 } })
            .expects ({ { "SYNTH_EG_ATTACK", 0.006 }, { "SYNTH_SUB_LEVEL", 6.5 }, { "SYNTH_SUB_OCT", 0 },
                        { "SYNTH_SUB_WAVE", 1 }, { "s_hpf", 18 }, { "SYNTH_ASSIGN_MODE", 1 }, { "ARP_ON", 0 },
                        { "STRINGS_OUTPUT", 0 }, { "SYNTH_VEL_TO_FILTER", 5.0 }, { "SYNTH_VCF_DRIVE", 2.5 },
                        { "synth block velocity curve", 2 } })
            .fills ({ { 0, comp, { 3.5f, 4.5f, 5.0f, 5.5f, 7.0f } } })
            .files ("Bass"),
        when (bass(), "record label finger sub takes the octave wave", "BAS 45: Larkfield Finger Sub")
            .expects ({ { "SYNTH_VCO1_WAVE", 35 } })
            .fills ({ { 0, comp, { 3.5f, 4.5f, 5.0f, 5.5f, 7.0f } } }),
        when (bass(), "round keeps a slower attack and a given sub", "BAS 32: Velvet Sine Sub")
            .gives ({ { "SYNTH_EG_ATTACK", 0.01 }, { "SYNTH_SUB_LEVEL", 3.0 }, { "SYNTH_SUB_WAVE", 0 },
                      { "SYNTH_SUB_OCT", 1 } })
            .expects ({ { "SYNTH_EG_ATTACK", 0.01 }, { "SYNTH_SUB_LEVEL", 3.0 }, { "SYNTH_SUB_WAVE", 0 },
                        { "SYNTH_SUB_OCT", 1 } })
            .fills ({ { 0, comp, { 3.5f, 4.5f, 5.0f, 5.5f, 7.0f } } }),
        when (bass(), "moog drive gets tape and compressor", "BAS 01: Moogish 16ft Punch")
            .gives ({ { "SYNTH_SUB_LEVEL", 0 }, { "SYNTH_SUB_WAVE", 1 }, { "SYNTH_EG_ATTACK", 0.00011 },
                      { "SYNTH_VEL_TO_FILTER", 0 }, { "SYNTH_VCO1_WAVEFOLD", 0 }, { "SYNTH_VCF_DRIVE", 0.001 } })
            .expects ({ { "SYNTH_SUB_LEVEL", 4.5 }, { "SYNTH_SUB_OCT", 0 }, { "SYNTH_SUB_WAVE", 0 },
                        { "SYNTH_EG_ATTACK", 0.00011 }, { "SYNTH_VEL_TO_FILTER", 0 }, { "SYNTH_WARP_MODE", 2 },
                        { "SYNTH_VCO1_WAVEFOLD", 2.2 }, { "SYNTH_VCF_DRIVE", 2.8 } })
            .fills ({ { 0, tape, { 3.6f, 2.0f, 5.5f, 1.0f, 4.2f } }, { 1, comp, { 4.8f, 6.0f, 4.0f, 6.0f, 6.5f } } }),
        when (bass(), "acid then moog overwrites the module", "BAS 05: Acid Moog")
            .gives ({ { "SYNTH_VCO2_ON", 1 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 7 }, { "SYNTH_VCO2_WAVE", 8 }, { "SYNTH_VCF_MODE", 5 },
                        { "SYNTH_FILTER_FM", 1.9 } })
            .fills ({ { 0, tape, { 3.6f, 2.0f, 5.5f, 1.0f, 4.2f } }, { 1, comp, { 4.8f, 6.0f, 4.0f, 6.0f, 6.5f } } }),
        when (bass(), "acid leaves a silent VCO2 alone", "BAS 40: Acid Resonance")
            .gives ({ { "SYNTH_VCO2_ON", 0 }, { "SYNTH_VCO2_WAVE", 2 } })
            .expects ({ { "SYNTH_VCO2_WAVE", 2 } })
            .fills ({ { 0, centaur, { 4.5f, 6.5f, 6.5f, 5.2f, 4.5f } } }),
        when (bass(), "rubber", "BAS 10: Rubber Band Bass")
            .expects ({ { "SYNTH_VCF_MODE", 5 } })
            .fills ({ { 0, centaur, { 4.0f, 6.0f, 6.2f, 5.0f, 4.0f } } }),
        when (bass(), "organ overwrites the round module", "BAS 22: Deep House Organ")
            .expects ({ { "SYNTH_VCO1_WAVE", 24 }, { "SYNTH_VCO2_WAVE", 25 } })
            .fills ({ { 0, rotary, { 5.5f, 4.5f, 3.0f, 7.5f, 6.0f } } }),
        when (bass(), "slap", "BAS 26: 80s Slap Bass")
            .gives ({ { "SYNTH_VCF_RESO", 2.99 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 15 }, { "SYNTH_VCF_MODE", 2 }, { "SYNTH_VCF_RESO", 5.2 },
                        { "SYNTH_CROSS_MOD", 2.4 } })
            .fills ({ { 0, centaur, { 3.8f, 6.5f, 6.5f, 4.8f, 4.0f } } }),
        when (bass(), "reese stacks mono unison", "BAS 39: Stereo Reese Bass")
            .gives ({ { "SYNTH_UNISON_MODE", 0 }, { "SYNTH_UNISON_SPREAD", 6.0 } })
            .expects ({ { "SYNTH_UNISON_MODE", 3 }, { "SYNTH_UNISON_DETUNE", 2.4 }, { "SYNTH_UNISON_SPREAD", 5.0 },
                        { "SYNTH_FILTER_FM", 1.9 } }),
        when (bass(), "given unison and cross mod stay", "BAS 15: Cyberpunk Fat Saw")
            .gives ({ { "SYNTH_UNISON_MODE", 4 }, { "SYNTH_UNISON_SPREAD", 4.0 }, { "SYNTH_UNISON_DETUNE", 1.0 },
                      { "SYNTH_CROSS_MOD", 1.0 } })
            .expects ({ { "SYNTH_UNISON_MODE", 4 }, { "SYNTH_UNISON_SPREAD", 4.0 }, { "SYNTH_UNISON_DETUNE", 1.0 },
                        { "SYNTH_CROSS_MOD", 1.0 } })
            .fills ({ { 0, tape, { 3.6f, 2.0f, 5.5f, 1.0f, 4.2f } }, { 1, comp, { 4.8f, 6.0f, 4.0f, 6.0f, 6.5f } } }),
        when (bass(), "no unison zeroes the spread", "BAS 02: Italo Octave Bass")
            .gives ({ { "SYNTH_UNISON_MODE", 0 }, { "SYNTH_UNISON_SPREAD", 6.0 } })
            .expects ({ { "SYNTH_UNISON_SPREAD", 0.0 } }),
        when (bass(), "lower case words are no acid and no sub", "BAS 90: acid sub")
            .gives ({ { "SYNTH_SUB_LEVEL", 0 } })
            .expects ({ { "SYNTH_VCF_MODE", 0 }, { "SYNTH_SUB_LEVEL", 4.5 }, { "SYNTH_SUB_WAVE", 0 },
                        { "SYNTH_VCO1_WAVE", 0 } }),
    };
}

// The ratchet words are tried as a chain that stops at the first hit, and they match inside longer
// words. "Glitch Roll" gets 7.5 and not 9.2; "Triangle Run" gets 7.5 because "Tri" is found before
// "Run"; "Trance Rolling Saw" gets 9.2 through "Roll", ahead of the 4.8 for "Trance". Moving a
// word between these groups changes presets that never spell it as a separate word. A ratchet of
// 0.0011 counts as given and stays.
std::vector<Case> brassArpCases()
{
    // BRS 02 gets its vibrato switched on but keeps LFO wave 3 and route 2, so both count as
    // choices already made. BRS 01 has the synth output off and therefore gets neither unison nor
    // LFO, and its velocity amount of 0 must stay 0 although its drift of 0 is filled. In the arp
    // filter cases the notch comes first: ARP 95 matches both branches and takes mode 4. The 12 dB
    // words act only on the default mode, so ARP 93 keeps its mode 3.
    return {
        when (brass(), "film word with vibrato and unison", "BRS 02: Neonfall CS-80 Brass")
            .gives ({ { "SYNTH_OUTPUT", 1 }, { "SYNTH_UNISON_MODE", 0 }, { "LFO_ON", 0 }, { "LFO_WAVE", 3 },
                      { "SYNTH_VCO1_LFO_ROUTE", 2 }, { "ARP_ON", 1 }, { "STRINGS_OUTPUT", 1 } })
            .expects ({ { "SYNTH_UNISON_MODE", 1 }, { "SYNTH_UNISON_DETUNE", 2.8 }, { "SYNTH_UNISON_SPREAD", 7.5 },
                        { "LFO_ON", 1 }, { "LFO_TARGET", 0 }, { "LFO_SPEED", 5.2 }, { "LFO_DEPTH", 1.0 },
                        { "LFO_DELAY", 0.5 }, { "LFO_FADE_TIME", 0.4 }, { "LFO_WAVE", 3 },
                        { "SYNTH_VCO1_LFO_ROUTE", 2 }, { "SYNTH_VEL_TO_FILTER", 5.2 }, { "SYNTH_ANALOG_DRIFT", 1.5 },
                        { "s_hpf", 110 }, { "REVERB_SIZE", 6.8 }, { "REVERB_DAMP", 4.0 }, { "REVERB_MIX", 2.4 },
                        { "synth block AT cutoff", 5.5 }, { "brass block AT cutoff", 6.5 }, { "ARP_ON", 0 },
                        { "STRINGS_OUTPUT", 0 } })
            .fills ({ { 0, tape, { 2.6f, 1.5f, 5.8f, 1.2f, 3.8f } } })
            .files ("Brass"),
        when (brass(), "film word alone", "BRS 90: Neonfall Horns").fills ({ { 0, tape, { 2.6f, 1.5f, 5.8f, 1.2f, 3.8f } } }),
        when (brass(), "brass section alone keeps a zero velocity amount", "BRS 01: Oberheim 80s")
            .gives ({ { "SYNTH_OUTPUT", 0 }, { "SYNTH_UNISON_MODE", 0 }, { "LFO_ON", 0 }, { "SYNTH_VEL_TO_FILTER", 0 },
                      { "SYNTH_ANALOG_DRIFT", 0 } })
            .expects ({ { "SYNTH_UNISON_MODE", 0 }, { "LFO_ON", 0 }, { "SYNTH_VEL_TO_FILTER", 0 },
                        { "SYNTH_ANALOG_DRIFT", 2.2 } }),
        when (arp(), "crystal harp", "ARP 12: Crystal Harp Glissando")
            .gives ({ { "SYNTH_VCO2_ON", 1 }, { "ARP_SYNC", 0 }, { "SYNTH_VCO1_WAVEFOLD", 0.001 } })
            .expects ({ { "ARP_ON", 1 }, { "ARP_SYNC", 1 }, { "SYNTH_VCO1_WAVE", 22 }, { "SYNTH_VCO2_WAVE", 16 },
                        { "SYNTH_WARP_MODE", 1 }, { "SYNTH_VCO1_WAVEFOLD", 2.6 }, { "SYNTH_CROSS_MOD", 2.5 },
                        { "ARP_RATCHET", 0 } })
            .fills ({ { 0, rings, { 5.2f, 6.8f, 2.2f, 6.2f, 3.4f } } })
            .files ("Arp"),
        when (arp(), "acid", "ARP 08: Acid Sequence")
            .expects ({ { "SYNTH_VCO1_WAVE", 7 }, { "SYNTH_VCF_MODE", 5 }, { "ARP_RATCHET", 4.8 },
                        { "SYNTH_CROSS_MOD", 2.5 }, { "SYNTH_FILTER_FM", 2.2 } })
            .fills ({ { 0, centaur, { 4.0f, 6.0f, 6.5f, 4.8f, 3.8f } } }),
        when (arp(), "8-bit", "ARP 25: Retro 8-Bit Arp")
            .gives ({ { "SYNTH_VCO1_WAVEFOLD", 0.5 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 17 }, { "SYNTH_WARP_MODE", 1 }, { "SYNTH_VCO1_WAVEFOLD", 0.5 },
                        { "ARP_RATCHET", 9.2 }, { "SYNTH_CROSS_MOD", 2.5 } }),
        when (arp(), "ratchet chain stops at glitch", "ARP 90: Glitch Roll").expects ({ { "ARP_RATCHET", 7.5 } }),
        when (arp(), "tri inside triangle beats run", "ARP 91: Triangle Run").expects ({ { "ARP_RATCHET", 7.5 } }),
        when (arp(), "given ratchet stays", "ARP 92: Glitch")
            .gives ({ { "ARP_RATCHET", 0.0011 } })
            .expects ({ { "ARP_RATCHET", 0.0011 } }),
        when (arp(), "trance rolling saw", "ARP 09: Trance Rolling Saw")
            .gives ({ { "SYNTH_UNISON_MODE", 0 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 6 }, { "ARP_RATCHET", 9.2 }, { "SYNTH_UNISON_MODE", 1 },
                        { "SYNTH_UNISON_DETUNE", 2.4 }, { "SYNTH_UNISON_SPREAD", 6.5 } }),
        when (arp(), "pluck", "ARP 06: Funky Pluck")
            .expects ({ { "SYNTH_VCO1_WAVE", 14 }, { "ARP_RATCHET", 2.2 } })
            .fills ({ { 0, rings, { 5.2f, 6.8f, 2.2f, 6.2f, 3.4f } } }),
        when (arp(), "flanged jet raises resonance", "ARP 27: Flanged Jet")
            .gives ({ { "SYNTH_VCF_RESO", 2.49 } })
            .expects ({ { "SYNTH_VCF_MODE", 4 }, { "SYNTH_VCF_RESO", 4.0 } }),
        when (arp(), "berlin school takes 12 dB", "ARP 02: Berlin School")
            .expects ({ { "SYNTH_VCF_MODE", 1 } }),
        when (arp(), "band word keeps a chosen mode", "ARP 93: Brannholt Pulse")
            .gives ({ { "SYNTH_VCF_MODE", 3 } })
            .expects ({ { "SYNTH_VCF_MODE", 3 }, { "ARP_RATCHET", 2.2 } }),
        when (arp(), "band word takes 12 dB", "ARP 94: Brannholt").expects ({ { "SYNTH_VCF_MODE", 1 } }),
        when (arp(), "phaser comes before berlin", "ARP 95: Berlin Phaser").expects ({ { "SYNTH_VCF_MODE", 4 } }),
        when (arp(), "defaults fill", "ARP 05: Ambient Random")
            .gives ({ { "SYNTH_OUTPUT", 1 }, { "SYNTH_SUB_LEVEL", 0 }, { "SYNTH_SUB_WAVE", 1 }, { "DELAY_PINGPONG", 0 },
                      { "REVERB_MIX", 0.001 } })
            .expects ({ { "SYNTH_SUB_LEVEL", 3.6 }, { "SYNTH_SUB_WAVE", 0 }, { "DELAY_TIME", 300 },
                        { "DELAY_FEEDBACK", 4.2 }, { "DELAY_DAMP", 5.5 }, { "DELAY_MIX", 2.8 }, { "DELAY_PINGPONG", 1 },
                        { "REVERB_SIZE", 6.5 }, { "REVERB_DAMP", 3.5 }, { "REVERB_MIX", 2.0 },
                        { "SYNTH_VEL_TO_FILTER", 5.2 }, { "SYNTH_ANALOG_DRIFT", 1.5 }, { "s_hpf", 135 },
                        { "ARP_RATCHET", 0 }, { "SYNTH_VCO1_WAVE", 0 } }),
    };
}

// In the lead cases a name such as "Scream Vocal" shows which choice wins: the sync wave 10 over
// the talk wave 41, and the centaur over the vocal tape, while warp, cross mod and filter FM each
// add their own store. The filter mode given as 3 is kept there, whereas LED 91 replaces the
// default 0 with 1. LED 14 also checks that an unset reverb mix is filled with 1.5 while a damping
// of 2.0, given beforehand, stays as it is.
std::vector<Case> leadExpCases()
{
    // LED 93 and LED 94 mirror each other for oscillators 2 and 3: with both LFOs already on, an
    // unset route becomes 1 only on an oscillator that plays. The silent one keeps its -1 or 0.
    // Each experimental case expects the same two modules, grains in slot 0 and the crusher in
    // slot 1, because that rule does not choose them by name. Its ratchet depends on the
    // arpeggiator: 6.0 when it is on in EXP 08, and 0 when it is off in EXP 02.
    return {
        when (lead(), "album word with lead defaults", "LED 14: Heliotrope Flute")
            .gives ({ { "SYNTH_VCF_RESO", 2.0 }, { "SYNTH_LEGATO", 0 }, { "SYNTH_ANALOG_DRIFT", 0 }, { "REVERB_DAMP", 2.0 },
                      { "DELAY_PINGPONG", 1 }, { "LFO_ON", 0 }, { "SYNTH_OUTPUT", 1 }, { "SYNTH_VCO1_LFO_ROUTE", 0 } })
            .expects ({ { "SYNTH_VCF_MODE", 4 }, { "SYNTH_VCF_RESO", 3.6 }, { "SYNTH_LEGATO", 1 }, { "s_hpf", 115 },
                        { "SYNTH_ANALOG_DRIFT", 1.6 }, { "SYNTH_VEL_TO_FILTER", 4.2 }, { "DELAY_TIME", 360 },
                        { "DELAY_FEEDBACK", 3.5 }, { "DELAY_MIX", 2.0 }, { "DELAY_PINGPONG", 1 },
                        { "REVERB_SIZE", 6.0 }, { "REVERB_DAMP", 2.0 }, { "REVERB_MIX", 1.5 }, { "LFO_ON", 1 },
                        { "LFO_WAVE", 0 }, { "LFO_TARGET", 0 }, { "LFO_SPEED", 5.2 }, { "LFO_DEPTH", 1.4 },
                        { "LFO_DELAY", 0.35 }, { "LFO_FADE_TIME", 0.3 }, { "SYNTH_VCO1_LFO_ROUTE", 1 },
                        { "synth block AT vibrato", 3.2 } })
            .files ("Lead")
            .tagged ("Lead, Solo, Expressive"),
        when (lead(), "scream before vocal keeps the filter mode", "LED 90: Scream Vocal")
            .gives ({ { "SYNTH_VCF_MODE", 3 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 10 }, { "SYNTH_VCF_MODE", 3 }, { "SYNTH_WARP_MODE", 2 },
                        { "SYNTH_VCO1_WAVEFOLD", 3.2 }, { "SYNTH_CROSS_MOD", 2.6 }, { "SYNTH_FILTER_FM", 2.1 } })
            .fills ({ { 0, centaur, { 5.8f, 6.5f, 7.0f, 5.0f, 5.2f } } }),
        when (lead(), "talk box", "LED 10: Funky Talkbox Lead")
            .gives ({ { "SYNTH_VCO2_ON", 1 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 41 }, { "SYNTH_VCO2_WAVE", 36 }, { "SYNTH_VCF_MODE", 2 },
                        { "SYNTH_FILTER_FM", 2.1 } })
            .fills ({ { 0, tape, { 3.2f, 1.8f, 5.8f, 2.0f, 4.0f } } }),
        when (lead(), "trance", "LED 18: Eurodance Trance")
            .expects ({ { "SYNTH_VCO1_WAVE", 6 }, { "SYNTH_VCO2_WAVE", 6 }, { "SYNTH_VCO3_ON", 1 },
                        { "SYNTH_VCO3_SCALE", 1 }, { "SYNTH_VCO3_WAVE", 35 }, { "SYNTH_VCO3_DETUNE", -0.06 } })
            .fills ({ { 0, dimension, { 2.0f, 3.8f, 6.0f, 8.5f, 4.8f } } }),
        when (lead(), "fm keeps a given fold", "LED 16: West Coast FM Lead")
            .gives ({ { "SYNTH_VCO1_WAVEFOLD", 0.5 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 12 }, { "SYNTH_WARP_MODE", 1 }, { "SYNTH_VCO1_WAVEFOLD", 0.5 },
                        { "SYNTH_CROSS_MOD", 2.6 } }),
        when (lead(), "acid", "LED 22: Acid Squelch").expects ({ { "SYNTH_VCF_MODE", 5 } }),
        when (lead(), "8-bit", "LED 24: Boss Battle 8-Bit").expects ({ { "SYNTH_VCO1_WAVE", 17 } }),
        when (lead(), "fusion takes 12 dB over the default", "LED 91: Smooth Fusion")
            .gives ({ { "SYNTH_VCF_MODE", 0 } })
            .expects ({ { "SYNTH_VCF_MODE", 1 } }),
        when (lead(), "warm lead with LFO 2 on both oscillators", "LED 92: Warm Moog")
            .gives ({ { "SYNTH_OUTPUT", 1 }, { "SYNTH_VCO2_ON", 1 }, { "SYNTH_VCO3_ON", 1 }, { "LFO2_ON", 0 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 9 }, { "LFO2_ON", 1 }, { "LFO2_WAVE", 1 }, { "LFO2_TARGET", 1 },
                        { "LFO2_SPEED", 0.85 }, { "LFO2_DEPTH", 1.6 }, { "SYNTH_VCO2_LFO_ROUTE", 2 },
                        { "SYNTH_VCO3_LFO_ROUTE", 2 } }),
        when (lead(), "route fill with the LFOs on", "LED 93: Silver")
            .gives ({ { "LFO_ON", 1 }, { "LFO2_ON", 1 }, { "SYNTH_VCO1_LFO_ROUTE", 0 }, { "SYNTH_VCO2_ON", 0 },
                      { "SYNTH_VCO2_LFO_ROUTE", -1 }, { "SYNTH_VCO3_ON", 1 }, { "SYNTH_VCO3_LFO_ROUTE", 0 } })
            .expects ({ { "SYNTH_VCO1_LFO_ROUTE", 1 }, { "SYNTH_VCO2_LFO_ROUTE", -1 }, { "SYNTH_VCO3_LFO_ROUTE", 1 } }),
        when (lead(), "route fill leaves a silent VCO3 alone", "LED 94: Silver")
            .gives ({ { "LFO_ON", 1 }, { "LFO2_ON", 1 }, { "SYNTH_VCO2_ON", 1 }, { "SYNTH_VCO2_LFO_ROUTE", 0 },
                      { "SYNTH_VCO3_ON", 0 }, { "SYNTH_VCO3_LFO_ROUTE", 0 } })
            .expects ({ { "SYNTH_VCO2_LFO_ROUTE", 1 }, { "SYNTH_VCO3_LFO_ROUTE", 0 } }),
        when (experimental(), "alien with both slots", "EXP 14: Alien Signal")
            .gives ({ { "SYNTH_VCO2_LFO_ON", 0 }, { "TEMPERAMENT", 2 } })
            .expects ({ { "SYNTH_VCO1_WAVE", 47 }, { "SYNTH_VCO1_LFO_ON", 0 }, { "SYNTH_VCO2_LFO_ON", 1 },
                        { "SYNTH_CROSS_MOD", 3.2 }, { "TEMPERAMENT", 1 }, { "SYNTH_ANALOG_DRIFT", 1.5 } })
            .fills ({ { 0, clouds, { 7.5f, 6.2f, 5.0f, 8.5f, 4.2f } }, { 1, crush, { 4.5f, 5.0f, 6.0f, 5.0f, 3.5f } } })
            .files ("Experimental")
            .tagged ("Cinematic, Sci-Fi, Ambient, Drone"),
        when (experimental(), "gong", "EXP 05: Temple Gong")
            .expects ({ { "SYNTH_VCO1_WAVE", 31 } })
            .fills ({ { 0, clouds, { 7.5f, 6.2f, 5.0f, 8.5f, 4.2f } }, { 1, crush, { 4.5f, 5.0f, 6.0f, 5.0f, 3.5f } } }),
        when (experimental(), "ghost choir", "EXP 21: Ghost Choir")
            .expects ({ { "SYNTH_VCO1_WAVE", 42 }, { "SYNTH_VCO2_WAVE", 38 }, { "SYNTH_VCO3_SCALE", 2 },
                        { "SYNTH_VCO3_WAVE", 46 }, { "SYNTH_VCO3_ON", 1 } })
            .fills ({ { 0, clouds, { 7.5f, 6.2f, 5.0f, 8.5f, 4.2f } }, { 1, crush, { 4.5f, 5.0f, 6.0f, 5.0f, 3.5f } } }),
        when (experimental(), "drone horizon", "EXP 03: Deep Drone Horizon")
            .expects ({ { "SYNTH_VCO1_WAVE", 35 }, { "SYNTH_VCO3_SCALE", 0 }, { "SYNTH_VCO3_WAVE", 33 },
                        { "SYNTH_VCO3_DETUNE", 0.07 }, { "SYNTH_VCO3_ON", 1 }, { "SYNTH_CROSS_MOD", 3.2 } })
            .fills ({ { 0, clouds, { 7.5f, 6.2f, 5.0f, 8.5f, 4.2f } }, { 1, crush, { 4.5f, 5.0f, 6.0f, 5.0f, 3.5f } } }),
        when (experimental(), "wormhole notch and arp ratchet", "EXP 08: Wormhole Crossing")
            .gives ({ { "SYNTH_VCF_RESO", 2.49 }, { "ARP_ON", 1 } })
            .expects ({ { "SYNTH_VCF_MODE", 4 }, { "SYNTH_VCF_RESO", 4.5 }, { "ARP_RATCHET", 6.0 } })
            .fills ({ { 0, clouds, { 7.5f, 6.2f, 5.0f, 8.5f, 4.2f } }, { 1, crush, { 4.5f, 5.0f, 6.0f, 5.0f, 3.5f } } }),
        when (experimental(), "foghorn with effects and LFOs", "EXP 02: Harbour Foghorn")
            .gives ({ { "ARP_ON", 0 }, { "SYNTH_OUTPUT", 1 }, { "SYNTH_VCO2_ON", 1 }, { "SYNTH_VCO3_ON", 0 } })
            .expects ({ { "SYNTH_FILTER_FM", 2.8 }, { "ARP_RATCHET", 0 }, { "REVERB_SIZE", 8.2 }, { "REVERB_DAMP", 3.0 },
                        { "REVERB_MIX", 3.5 }, { "LFO_ON", 1 }, { "LFO_WAVE", 1 }, { "LFO_TARGET", 1 },
                        { "LFO_SPEED", 0.18 }, { "LFO_DEPTH", 2.4 }, { "LFO2_ON", 1 }, { "LFO2_WAVE", 3 },
                        { "LFO2_TARGET", 1 }, { "LFO2_SPEED", 2.2 }, { "LFO2_DEPTH", 1.8 },
                        { "SYNTH_VCO2_LFO_ROUTE", 2 }, { "SYNTH_VCO3_LFO_ROUTE", 1 } })
            .fills ({ { 0, clouds, { 7.5f, 6.2f, 5.0f, 8.5f, 4.2f } }, { 1, crush, { 4.5f, 5.0f, 6.0f, 5.0f, 3.5f } } }),
    };
}

// The category passed to the arc rule, not the preset's name alone, decides the module: the bass
// cases share one tape setting whatever they are called, and brass gets none. The category is
// stored as passed and compared exactly, so "keys" is filed as "keys" and chooses nothing even for
// an organ. Circuit age moves only from 1 to 2, which is why 0 and 3 are tried as well. The three
// acid cases separate forcing from filling: with mode 2 given, "Detroit" still gives 5 and plain
// acid keeps 2; from the default, acid gives 5.
std::vector<Case> arcAstralCases()
{
    // The astral cases all expect the same grains in slot 0 and differ in the filter. The notch
    // needs a whole phrase in matching case: "Dark Nebula" gives mode 4, while "Nebula" alone
    // gives mode 1 and only adds filter FM. A mode of 2 chosen beforehand is kept. The second LFO
    // has a condition of its own: in AST 92 the synth plays but oscillator 2 is off, so LFO 2
    // stays off and the route stays 1, whereas AST 28 has that oscillator on and gets route 2.
    return {
        when (arc ("Keys"), "rhodes ages its circuit and gets the cassette", "ARC 01: Vintage Rhodes Stage 73")
            .gives ({ { "CIRCUIT_AGE", 1 }, { "SYNTH_ANALOG_DRIFT", 0 } })
            .expects ({ { "CIRCUIT_AGE", 2 }, { "s_hpf", 80 }, { "SYNTH_ANALOG_DRIFT", 1.5 }, { "REVERB_SIZE", 6.0 },
                        { "REVERB_MIX", 2.0 }, { "REVERB_DAMP", 4.0 } })
            .fills ({ { 0, cassette, { 2.5f, 1.8f, 1.8f, 5.0f, 4.2f } } })
            .files ("Keys"),
        when (arc ("Keys"), "organ", "ARC 90: Gospel Organ")
            .fills ({ { 0, rotary, { 6.2f, 5.0f, 3.2f, 8.0f, 7.2f } } }),
        when (arc ("Keys"), "clavinet", "ARC 03: Autowah Clav")
            .fills ({ { 0, spring, { 4.5f, 5.0f, 6.0f, 3.5f, 3.8f } } }),
        when (arc ("Pad"), "OB-8 pad", "ARC 12: OB-8 Golden Poly")
            .gives ({ { "SYNTH_VCF_MODE", 0 }, { "CIRCUIT_AGE", 1 }, { "s_hpf", 16 } })
            .expects ({ { "SYNTH_VCF_MODE", 1 }, { "CIRCUIT_AGE", 2 }, { "s_hpf", 180 } })
            .fills ({ { 0, dimension, { 1.0f, 3.5f, 6.0f, 8.0f, 5.0f } } })
            .files ("Pad"),
        when (arc ("Strings"), "jupiter keeps a chosen mode and age", "ARC 19: Jupiter-8 Lush")
            .gives ({ { "SYNTH_VCF_MODE", 2 }, { "CIRCUIT_AGE", 3 } })
            .expects ({ { "SYNTH_VCF_MODE", 2 }, { "CIRCUIT_AGE", 3 } })
            .fills ({ { 0, dimension, { 1.0f, 3.5f, 6.0f, 8.0f, 5.0f } } })
            .files ("Strings"),
        when (arc ("Bass"), "record label bass", "ARC 27: Larkfield Studio Bass")
            .gives ({ { "CIRCUIT_AGE", 1 }, { "s_hpf", 60 } })
            .expects ({ { "CIRCUIT_AGE", 2 }, { "s_hpf", 18 }, { "synth block velocity curve", 2 } })
            .fills ({ { 0, tape, { 3.5f, 2.0f, 5.5f, 1.0f, 4.5f } } })
            .files ("Bass"),
        when (arc ("Bass"), "only age 1 is aged", "ARC 21: Moog Minitaur")
            .gives ({ { "CIRCUIT_AGE", 0 } })
            .expects ({ { "CIRCUIT_AGE", 0 } })
            .fills ({ { 0, tape, { 3.5f, 2.0f, 5.5f, 1.0f, 4.5f } } }),
        when (arc ("Bass"), "detroit forces 18 dB over acid", "ARC 28: Detroit Techno Acid")
            .gives ({ { "SYNTH_VCF_MODE", 2 } })
            .expects ({ { "SYNTH_VCF_MODE", 5 }, { "SYNTH_FILTER_FM", 2.0 } })
            .fills ({ { 0, tape, { 3.5f, 2.0f, 5.5f, 1.0f, 4.5f } } }),
        when (arc ("Bass"), "acid keeps a chosen mode", "ARC 24: TB-303 Acid")
            .gives ({ { "SYNTH_VCF_MODE", 2 } })
            .expects ({ { "SYNTH_VCF_MODE", 2 } })
            .fills ({ { 0, tape, { 3.5f, 2.0f, 5.5f, 1.0f, 4.5f } } }),
        when (arc ("Bass"), "acid replaces the default mode", "ARC 91: Acid")
            .expects ({ { "SYNTH_VCF_MODE", 5 } })
            .fills ({ { 0, tape, { 3.5f, 2.0f, 5.5f, 1.0f, 4.5f } } }),
        when (arc ("Brass"), "brass chooses no module", "ARC 31: Funk Staccato")
            .gives ({ { "s_hpf", 10 } })
            .expects ({ { "s_hpf", 10 }, { "synth block velocity curve", 0 } })
            .files ("Brass"),
        when (arc ("Arp"), "arp ratchet", "ARC 36: Midnight Chase")
            .gives ({ { "ARP_ON", 1 } })
            .expects ({ { "ARP_RATCHET", 4.8 } })
            .files ("Arp"),
        when (arc ("keys"), "lower case category chooses nothing", "ARC 92: Organ")
            .expects ({ { "s_hpf", 15 } })
            .files ("keys"),
        when (arc ("Keys"), "bell cross mod", "ARC 07: 80s DX FM Bell")
            .gives ({ { "SYNTH_CROSS_MOD", 0.001 } })
            .expects ({ { "SYNTH_CROSS_MOD", 2.5 } })
            .fills ({ { 0, cassette, { 2.5f, 1.8f, 1.8f, 5.0f, 4.2f } } }),
        when (astral(), "song phrase takes the notch", "AST 28: Emerald Aurora")
            .gives ({ { "SYNTH_VCF_MODE", 0 }, { "SYNTH_VCF_RESO", 1.0 }, { "s_hpf", 12 }, { "ARP_ON", 1 },
                      { "SYNTH_OUTPUT", 1 }, { "LFO_ON", 0 }, { "SYNTH_VCO2_ON", 1 }, { "LFO2_ON", 0 },
                      { "SYNTH_VCO3_ON", 0 } })
            .expects ({ { "SYNTH_VCF_MODE", 4 }, { "SYNTH_VCF_RESO", 3.8 }, { "s_hpf", 190 }, { "ARP_RATCHET", 7.0 },
                        { "REVERB_SIZE", 6.8 }, { "REVERB_DAMP", 3.2 }, { "REVERB_MIX", 2.4 }, { "LFO_ON", 1 },
                        { "LFO_WAVE", 1 }, { "LFO_TARGET", 1 }, { "LFO_SPEED", 0.22 }, { "LFO_DEPTH", 1.8 },
                        { "LFO2_ON", 1 }, { "LFO2_WAVE", 0 }, { "LFO2_TARGET", 0 }, { "LFO2_SPEED", 4.8 },
                        { "LFO2_DEPTH", 0.7 }, { "LFO2_DELAY", 0.4 }, { "LFO2_FADE_TIME", 0.4 },
                        { "SYNTH_VCO2_LFO_ROUTE", 2 } })
            .fills ({ { 0, clouds, { 7.5f, 6.5f, 7.2f, 8.5f, 4.0f } } })
            .files ("Astral"),
        when (astral(), "LFO 2 needs VCO2", "AST 92: Drift")
            .gives ({ { "SYNTH_OUTPUT", 1 }, { "SYNTH_VCO2_ON", 0 }, { "LFO2_ON", 0 }, { "SYNTH_VCO2_LFO_ROUTE", 1 } })
            .expects ({ { "LFO2_ON", 0 }, { "SYNTH_VCO2_LFO_ROUTE", 1 } })
            .fills ({ { 0, clouds, { 7.5f, 6.5f, 7.2f, 8.5f, 4.0f } } }),
        when (astral(), "song phrase in lower case takes 12 dB", "AST 90: emerald aurora")
            .expects ({ { "SYNTH_VCF_MODE", 1 } })
            .fills ({ { 0, clouds, { 7.5f, 6.5f, 7.2f, 8.5f, 4.0f } } }),
        when (astral(), "nebula", "AST 20: Morning Nebula")
            .expects ({ { "SYNTH_VCF_MODE", 1 }, { "SYNTH_FILTER_FM", 2.2 }, { "SYNTH_CROSS_MOD", 0 } })
            .fills ({ { 0, clouds, { 7.5f, 6.5f, 7.2f, 8.5f, 4.0f } } }),
        when (astral(), "dark nebula flare", "AST 91: Dark Nebula Flare")
            .expects ({ { "SYNTH_VCF_MODE", 4 }, { "SYNTH_FILTER_FM", 2.2 }, { "SYNTH_CROSS_MOD", 2.6 } })
            .fills ({ { 0, clouds, { 7.5f, 6.5f, 7.2f, 8.5f, 4.0f } } }),
        when (astral(), "quasar keeps a chosen mode", "AST 21: Strobe Quasar")
            .gives ({ { "SYNTH_VCF_MODE", 2 }, { "ARP_ON", 0 } })
            .expects ({ { "SYNTH_VCF_MODE", 2 }, { "SYNTH_CROSS_MOD", 2.6 }, { "ARP_RATCHET", 0 } })
            .fills ({ { 0, clouds, { 7.5f, 6.5f, 7.2f, 8.5f, 4.0f } } }),
    };
}

// Joins the groups into one list for the test generator. The order affects only the order in which
// tests run, but labels have to be unique per rule across all groups, because the test name is
// made from the two. A new group of cases runs only once it is added here.
std::vector<Case> allCases()
{
    std::vector<Case> all;
    for (auto part : { keysCases(), seqSplitModCases(), padCases(), bassCases(), brassArpCases(), leadExpCases(),
                       arcAstralCases() })
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// Carries no state; each case builds its own presets inside the test body, so cases cannot
// influence each other.
class FinishingRules : public testing::TestWithParam<Case>
{
};

// Runs one case: prepare the preset, call the rule on a list that already has an entry, then
// compare fields, slots and rack settings. Preconditions use ASSERT and results use EXPECT, so one
// failing case reports all its wrong fields at once.
TEST_P (FinishingRules, StoresWhatTheBranchAsks)
{
    const auto& c = GetParam();

    Preset given;
    given.name = c.name;
    // Applied only if the case asks for it, so other cases run with the category a default preset
    // has.
    if (c.givenCategory)
        given.category = *c.givenCategory;
    // Stops the case on an unknown id. Going on with a partly prepared preset would report
    // differences that say nothing about the rule.
    for (const auto& v : c.given)
        ASSERT_TRUE (write (given, v.id, v.value)) << "no field " << v.id;

    // An entry already in the list makes the position visible: a rule that overwrote it or
    // inserted at the front would fail the name check below.
    Preset earlier;
    earlier.name = "earlier entry";
    std::vector<Preset> list { earlier };
    // The preset is passed by value, so given keeps its state from before the call and can serve
    // as the reference for everything the rule should leave alone.
    c.rule.run (list, given);

    // Has to be an ASSERT, since the lines below use the front and the back of the list as two
    // different entries.
    ASSERT_EQ (list.size(), 2u) << "one preset is appended";
    EXPECT_EQ (list.front().name, "earlier entry");
    // Not const, because read goes through locate, which needs a modifiable preset to form a field
    // even when nothing is written.
    auto& out = list.back();
    EXPECT_EQ (out.name, c.name);

    // Close enough for a float field, tight enough to tell 0.00011 from 0.0001.
    for (const auto& v : c.expected)
        EXPECT_NEAR (read (out, v.id), v.value, 1e-7 + 1e-5 * std::abs (v.value)) << v.id;
    // When the case names no category, the value is compared with itself and the check passes. The
    // tags work the same way.
    EXPECT_EQ (out.category, c.category.value_or (out.category));
    EXPECT_EQ (out.tags, c.tags.value_or (out.tags));

    // Visits all six slots and not just the listed ones, so a module put in the wrong place fails
    // twice: once where it is missing and once where it should not be.
    for (int n = 0; n < 6; ++n)
    {
        const auto& slot = out.fxSlots[(size_t) n];
        // Finds the expectation for this slot. If a case listed one slot twice, only the first
        // entry would be compared.
        const auto filled = std::find_if (c.slots.begin(), c.slots.end(), [n] (const Slot& s) { return s.slot == n; });
        if (filled == c.slots.end())
        {
            // The reference is the preset that went in and not a default one, so a module set
            // through gives() must still be there, with its type and on-state unchanged.
            const auto& before = given.fxSlots[(size_t) n];
            EXPECT_EQ (slot.typeId, before.typeId) << "slot " << n << " untouched";
            EXPECT_EQ (slot.enabled, before.enabled) << "slot " << n << " untouched";
            continue;
        }
        // A listed slot must match completely: type, switched on, serial, and all five knobs.
        EXPECT_EQ (slot.typeId, filled->type) << "slot " << n;
        EXPECT_TRUE (slot.enabled) << "slot " << n;
        EXPECT_FALSE (slot.parallel) << "slot " << n;
        for (size_t k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ (slot.params[k], filled->knobs[k]) << "slot " << n << " knob " << k + 1;
    }
    // The rack must be on if it was on before or if the rule filled a slot, and off otherwise. A
    // case without slots thus also shows that the rule does not switch on an empty rack.
    EXPECT_EQ (out.fxRackOn, given.fxRackOn || ! c.slots.empty());
    // Volume and soft clip belong to the rack as a whole; a rule that fills slots must hand them
    // through unchanged.
    EXPECT_EQ (out.fxRackVolume, given.fxRackVolume);
    EXPECT_EQ (out.fxRackSoftClip, given.fxRackSoftClip);
}

// The name joins rule and label, so a label may recur under another rule but not within one.
// GoogleTest rejects duplicate names within a suite.
INSTANTIATE_TEST_SUITE_P (Branches, FinishingRules, testing::ValuesIn (allCases()),
                          [] (const testing::TestParamInfo<Case>& row) {
                              return tyvtest::identifierWords (row.param.rule.name + " " + row.param.label, false);
                          });

// A slot chosen by the builder survives a rule that fills another slot, and a
// rule's slot replaces the builder's in the same place completely.
TEST (FinishingRuleSlots, KeepOtherSlotsAndReplaceTheirOwn)
{
    Preset p;
    // The acid word makes finishSeq fill slot 0 only, which leaves slot 3 as the one to survive. A
    // plain name would fill slots 0 and 1.
    p.name = "SEQ 09: Acid Chase";
    // Both slots are set to parallel so that the results differ visibly: the flag must be cleared
    // in slot 0, which the rule takes over, and kept in slot 3, which it does not touch.
    setPresetFxSlot (p, 0, 9, 1, 2, 3, 4, 5, true);
    setPresetFxSlot (p, 3, 11, 9, 8, 7, 6, 5, true);
    // Rack settings are set by hand here, so the checks at the end can tell "kept" from "set again
    // by the rule".
    p.fxRackVolume = 4.0f;
    p.fxRackSoftClip = false;

    std::vector<Preset> list;
    finishSeq (list, p, 0);
    const auto& out = list.back();

    // Type 20 has replaced the 9 chosen above, so the rule's module wins over the builder's in the
    // same place.
    EXPECT_EQ (out.fxSlots[0].typeId, 20);
    EXPECT_FALSE (out.fxSlots[0].parallel) << "the rule's slot runs in the serial chain";
    EXPECT_EQ (out.fxSlots[3].typeId, 11);
    EXPECT_TRUE (out.fxSlots[3].parallel);
    // Comparing with p works because finishSeq received a copy; p still holds the knobs 9, 8, 7,
    // 6, 5 as they were set.
    EXPECT_EQ (out.fxSlots[3].params, p.fxSlots[3].params);
    EXPECT_EQ (out.fxRackVolume, 4.0f);
    EXPECT_FALSE (out.fxRackSoftClip);
}

TEST (FinishingRuleList, EachCallAppendsOnePresetAtTheEnd)
{
    // One list is shared by all calls, so each rule but the first has to cope with entries left by
    // the others.
    std::vector<Preset> list;
    // Takes the rule as a generic argument, so that plain functions and the lambdas below both
    // fit. ASSERT_FALSE needs a function returning void, which this lambda is; on failure it
    // leaves only the lambda, and the calls after it still run.
    const auto call = [&list] (auto&& rule, const char* name) {
        Preset p;
        p.name = name;
        rule (list, p);
        ASSERT_FALSE (list.empty());
        EXPECT_EQ (list.back().name, name);
    };

    call (finishKeys, "KEY 01");
    call (finishPad, "PAD 01");
    call (finishBass, "BAS 01");
    call (finishBrass, "BRS 01");
    call (finishArp, "ARP 01");
    call (finishLead, "LED 01");
    call (finishExperimental, "EXP 01");
    // Lambdas are used where a rule takes one more argument, here the category and further down
    // the pattern index.
    call ([] (auto& l, Preset p) { finishArc (l, std::move (p), "Pad"); }, "ARC 01");
    call (finishAstral, "AST 01");
    call ([] (auto& l, Preset p) { finishSeq (l, std::move (p), 0); }, "SEQ 01");
    call (finishSplit, "SPL 01");
    call (finishMod, "MOD 01");
    // Twelve calls must give exactly twelve entries. The check on the last name alone would miss a
    // rule that appends its preset twice.
    EXPECT_EQ (list.size(), 12u);
}

TEST (NameOrTagsContain, NameThenTagsButNeverTheCategory)
{
    // Name, tags and category hold different words, so each search below can succeed through one
    // field only, and "Pad" could be found solely in the category.
    Preset p;
    p.name = "RIV 43: Lerins Silk Strings";
    p.tags = "ShoegazeSynth;Island";
    p.category = "Pad";

    EXPECT_TRUE (nameOrTagsContain (p, "Lerins"));
    EXPECT_TRUE (nameOrTagsContain (p, "Island")) << "tags only";
    EXPECT_TRUE (nameOrTagsContain (p, "Silk Str")) << "any run of bytes";
    EXPECT_TRUE (nameOrTagsContain (p, "")) << "an empty text is in every string";
    EXPECT_FALSE (nameOrTagsContain (p, "Pad")) << "category only";
    // Case matters to the finishing rules as well: their lower-case names match no branch, so a
    // search that ignored case would change which presets they touch.
    EXPECT_FALSE (nameOrTagsContain (p, "lerins")) << "case matters";
    EXPECT_FALSE (nameOrTagsContain (p, "Silk;Island")) << "name and tags are searched apart";

    // Name and tags are both cleared explicitly, so the result does not depend on what a default
    // preset holds. The empty text is still found, and a single letter is not.
    Preset empty;
    empty.name.clear();
    empty.tags.clear();
    EXPECT_TRUE (nameOrTagsContain (empty, ""));
    EXPECT_FALSE (nameOrTagsContain (empty, "S"));
}
} // namespace
