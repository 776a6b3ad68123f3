/*
 * Drives a table of branches through one parameterised test. Each row pairs a rule with the words
 * that should lead it into one branch, a probe that reads one field back, and the value that field
 * takes there. For each word a fresh preset is named, optionally prepared by the row's setup,
 * handed to the rule with an empty list, and the probe then reads the entry the rule appended. The
 * same path runs first with a neutral name, so a match on a keyword shows that the keyword made
 * the difference.
 */
#include <gtest/gtest.h>

#include "presets/factory/FinishingRules.h"
#include "presets/factory/RuleSteps.h"
#include "support/TestNames.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Every keyword a rule tests selects its branch on its own: a name that holds
// only that keyword makes the branch's telltale store, and a name with none of
// the row's keywords does not. A keyword dropped from a list or mistyped
// ("Electric piano") shows up here by name.
namespace
{
using RuleFn = void (*) (std::vector<Preset>&, Preset);
using Probe = double (*) (const Preset&);
using Setup = void (*) (Preset&);

// finishArc and finishSeq need an argument besides the list and the preset. These wrappers fix
// that argument so the rules fit RuleFn, which is a plain function pointer and can carry no state.
void arcKeys (std::vector<Preset>& l, Preset p) { finishArc (l, std::move (p), "Keys"); }
void arcPad (std::vector<Preset>& l, Preset p) { finishArc (l, std::move (p), "Pad"); }
void arcBrass (std::vector<Preset>& l, Preset p) { finishArc (l, std::move (p), "Brass"); }
void seqPattern0 (std::vector<Preset>& l, Preset p) { finishSeq (l, std::move (p), 0); }

// The probes return double whatever the field's own type is, so that one expected column serves
// wave numbers, modes and amounts alike. Each reads a single field, which keeps a row independent
// of the other branches the same word may trigger.
double vco1Wave (const Preset& p) { return p.synth.vco1Wave; }
double vcfMode (const Preset& p) { return p.synth.vcfMode; }
double warpMode (const Preset& p) { return p.synth.warpMode; }
double crossMod (const Preset& p) { return p.synth.crossMod; }
double filterFm (const Preset& p) { return p.synth.filterFm; }
double subLevel (const Preset& p) { return p.synth.subLevel; }
double unisonMode (const Preset& p) { return p.synth.unisonMode; }
double circuitAge (const Preset& p) { return p.synth.circuitAge; }
double arpRatchet (const Preset& p) { return p.arpRatchet; }
// A switch becomes 1 or 0, so a row expecting "on" writes 1 like any other number.
double stringsOn (const Preset& p) { return p.strings.output ? 1 : 0; }
// This is an exact comparison: a category that merely contains the word, or spells it in another
// case, reads as 0.
double filedAsStrings (const Preset& p) { return p.category == "Strings" ? 1 : 0; }
// Reads the module type alone. Whether the slot is enabled and how its knobs stand is not seen by
// a row that uses this probe.
double slot0Type (const Preset& p) { return p.fxSlots[0].typeId; }

void agedCircuit (Preset& p) { p.synth.circuitAge = 1; }
// Starts from a mode that was already chosen, which a rule filling in a default would leave alone.
// Ending at 5 from here therefore shows that the mode is forced.
void bandPassFilter (Preset& p) { p.synth.vcfMode = 2; }
// The probe reports 1 for an active strings section, so the section has to start switched off;
// otherwise the neutral name would already read as a match.
void stringsOff (Preset& p) { p.strings.output = false; }

// Rows fill this aggregate by position, so a row with a setup but no suffix must write "" in
// between, and reordering the members would break the table. The keywords are views that do not
// own their characters; their text must outlive the table, as string literals do.
struct Branch
{
    const char* rule;
    RuleFn run;
    const char* what;
    std::vector<std::string_view> keywords;
    Probe probe;
    // Has to be a value the probed field does not hold after the rule has run on the neutral name,
    // or the row could not tell the branch from its absence.
    double expected;
    const char* suffix = ""; // follows the keyword, for the organ family's waves
    // Null leaves the default preset as it is. Otherwise it runs before the rule and gives the
    // preset the state that the branch needs.
    Setup setup = nullptr;
};

// GoogleTest finds this overload through the namespace of Branch, so it must stay beside the
// struct. A failing row is then printed as readable text such as "bass: rubber".
void PrintTo (const Branch& b, std::ostream* os) { *os << b.rule << ": " << b.what; }

// Runs the row's rule once and returns the probed value. For the keyword "Church" with the suffix
// " Organ" the preset is called "XYZ 99: Church Organ". The fixed prefix must not contain a
// keyword of any row, since it is part of every name, the neutral one included. The rule has to
// append a preset, because back() needs a list that is not empty.
double runWithName (const Branch& b, const std::string& title)
{
    Preset p;
    p.name = std::string ("XYZ 99: ") + title + b.suffix;
    // Comes after the name is set and before the rule is called, so a setup sees the finished name
    // and the rule sees the prepared fields.
    if (b.setup != nullptr)
        b.setup (p);
    std::vector<Preset> list;
    b.run (list, p);
    return b.probe (list.back());
}

using namespace ruleSteps;

// One word may sit in several rows of a rule, because a rule makes several independent choices:
// "Crystal" in an arp name picks wave 22, warp mode 1, cross mod 2.5 and module 10, and each row
// probes one of them. Type 0 is a real module here, so the rows expecting 0 rely on an unfilled
// slot reading as something else. The church, transistor and gospel words carry a suffix because
// they choose waves within the organ family. A word added to a rule's list needs adding to its row
// as well.
const std::vector<Branch> branches {
    { "keys", finishKeys, "organ module", { "Organ", "B3", "Hammond" }, slot0Type, 31 },
    { "keys", finishKeys, "church organ waves", { "Church", "Pipe" }, vco1Wave, 27, " Organ" },
    { "keys", finishKeys, "transistor organ waves", { "Farfisa", "Transistor" }, vco1Wave, 11, " Organ" },
    { "keys", finishKeys, "gospel organ waves", { "Gospel" }, vco1Wave, 25, " Organ" },
    { "keys", finishKeys, "tine piano", { "Tine", "Rhodes", "Dyno", "Electric Piano", "DX" }, vco1Wave, 13 },
    { "keys", finishKeys, "reed piano", { "Wurlitzer", "Reed" }, vco1Wave, 26 },
    { "keys", finishKeys, "clavinet", { "Clav" }, vco1Wave, 7 },
    { "keys", finishKeys, "bells", { "Celesta", "Chime", "Glock", "Bell", "Crystal" }, vco1Wave, 16 },
    { "keys", finishKeys, "grand piano", { "Grand", "Piano" }, vco1Wave, 29 },
    { "seq", seqPattern0, "acid", { "Acid", "303", "Squelch" }, slot0Type, 20 },
    { "mod", finishMod, "plucked", { "Arp", "Kalimba", "Pluck" }, slot0Type, 10 },

    { "pad", finishPad, "string category", { "String", "Cello", "Solina" }, filedAsStrings, 1 },
    { "pad", finishPad, "choir", { "Choir", "Angelic", "Voice", "Vocal" }, vco1Wave, 42 },
    { "pad", finishPad, "supersaw", { "Super", "Trance", "Anthem" }, vco1Wave, 6 },
    { "pad", finishPad, "warm", { "Warm", "Moog", "Analog" }, vco1Wave, 9 },
    { "pad", finishPad, "shimmer", { "Shimmer", "Glass", "Crystal" }, vco1Wave, 34 },
    { "pad", finishPad, "octave", { "Octave", "Cathedral" }, vco1Wave, 35 },
    { "pad", finishPad, "vintage poly", { "CS-80", titleWord::composer, "Silk", "OB-8" }, slot0Type, 0 },
    { "pad", finishPad, "strings section", { "Solina", "Orchestral", "Quartet" }, stringsOn, 1, "", stringsOff },
    { "pad", finishPad, "phaser", { "Flang", "Sweep", "Phaser", "Hollow", "Rotary", "Nebula" }, slot0Type, 3 },

    { "bass", finishBass, "round",
      { "Sub", "Round", "Deep", "Sine", "Smooth", "R&B", "808", titleWord::recordLabel, "Dub", "Finger" }, subLevel, 6.5 },
    { "bass", finishBass, "acid", { "303", "Acid", "Squelch" }, vco1Wave, 7 },
    { "bass", finishBass, "rubber", { "Rubber", "Detroit", "Zap" }, vcfMode, 5 },
    { "bass", finishBass, "punch", { "Moog", "Punch", "Drive", "Solid", "Fat" }, warpMode, 2 },
    { "bass", finishBass, "sub wave", { "Sub", "30Hz", "808", "Dub" }, vco1Wave, 35 },
    { "bass", finishBass, "organ", { "Organ", "House" }, vco1Wave, 24 },
    { "bass", finishBass, "metallic", { "Metallic", "FM", "Slap" }, vco1Wave, 15 },
    { "bass", finishBass, "cross mod", { "Metallic", "FM", "Industrial", "Slap", "Iron", "Cyber" }, crossMod, 2.4 },
    { "bass", finishBass, "filter FM", { "Acid", "Growl", "Reese", "Raw", "Grit", "Monster" }, filterFm, 1.9 },
    { "bass", finishBass, "unison", { "Fat", "Reese", "Monster", "Growl", "Sync", "Saw" }, unisonMode, 3 },

    { "brass", finishBrass, "tape", { titleWord::filmTitle, "CS-80", "Fanfare", "Stadium" }, slot0Type, 0 },

    { "arp", finishArp, "glass wave", { "Chime", "Crystal", "Glass", "Glock", "Bell" }, vco1Wave, 22 },
    { "arp", finishArp, "acid wave", { "Acid", "303" }, vco1Wave, 7 },
    { "arp", finishArp, "8-bit wave", { "8-Bit", "Chiptune", "Arcade" }, vco1Wave, 17 },
    { "arp", finishArp, "supersaw wave", { "Trance", "Anthem", "Super" }, vco1Wave, 6 },
    { "arp", finishArp, "wood wave", { "Pluck", "Marimba", "Wood" }, vco1Wave, 14 },
    { "arp", finishArp, "notch", { "Flang", "Jet", "Phaser", "Swirl" }, vcfMode, 4 },
    { "arp", finishArp, "phase distortion", { "Crystal", "Chime", "Bell", "Glass", "8-Bit" }, warpMode, 1 },
    { "arp", finishArp, "ratchet 7.5", { "Glitch", "Burst", "IDM", "Drill", "Cascade", "Tri" }, arpRatchet, 7.5 },
    { "arp", finishArp, "ratchet 9.2", { "Roll", "Cyber", "Industrial", "8-Bit", "Chiptune", "Fast" }, arpRatchet, 9.2 },
    { "arp", finishArp, "ratchet 4.8", { "Acid", "Computer", "Techno", "Trance", "Anthem", "Run" }, arpRatchet, 4.8 },
    { "arp", finishArp, "ratchet 2.2", { "Disco", "Groove", "Funk", "Bounce", "Pluck", "Pulse" }, arpRatchet, 2.2 },
    { "arp", finishArp, "cross mod", { "Alien", "Sci-Fi", "Acid", "8-Bit", "Crystal" }, crossMod, 2.5 },
    { "arp", finishArp, "filter FM", { "Industrial", "Acid", "Alien", "Bubble" }, filterFm, 2.2 },
    { "arp", finishArp, "12 dB school", { "Berlin", titleWord::band, "School" }, vcfMode, 1 },
    { "arp", finishArp, "resonator", { "Chime", "Crystal", "Glass", "Bell", "Pluck", "Harp", "Marimba" }, slot0Type, 10 },
    { "arp", finishArp, "centaur", { "Acid", "Cyber", "Industrial", "Techno" }, slot0Type, 20 },
    { "arp", finishArp, "unison", { "Sync", "Trance", "Saw", "Monster", "Rave" }, unisonMode, 1 },

    { "lead", finishLead, "sync wave", { "Sync", "Scream", "Laser" }, vco1Wave, 10 },
    { "lead", finishLead, "talk wave", { "Talk", "Vocal", "Voice" }, vco1Wave, 41 },
    { "lead", finishLead, "supersaw wave", { "Super", "Trance", "Anthem" }, vco1Wave, 6 },
    { "lead", finishLead, "8-bit wave", { "8-Bit", "Chiptune", "Arcade" }, vco1Wave, 17 },
    { "lead", finishLead, "bell wave", { "FM", "Metal", "Bell" }, vco1Wave, 12 },
    { "lead", finishLead, "warm wave", { "Warm", "Moog" }, vco1Wave, 9 },
    { "lead", finishLead, "acid filter", { "Acid", "303", "Squelch" }, vcfMode, 5 },
    { "lead", finishLead, "notch filter", { titleWord::albumTitle, "E-Bow", "Phaser" }, vcfMode, 4 },
    { "lead", finishLead, "phase distortion", { "FM", "Bell", "80s", "Cyber" }, warpMode, 1 },
    { "lead", finishLead, "asymmetric warp", { "Fuzz", "Overdriven", "Scream", "Shredder" }, warpMode, 2 },
    { "lead", finishLead, "cross mod", { "Sync", "Laser", "Scream", "Metal", "FM", "Cutting" }, crossMod, 2.6 },
    { "lead", finishLead, "filter FM", { "Scream", "Raw", "Aggressive", "Vocal", "Talk" }, filterFm, 2.1 },
    { "lead", finishLead, "centaur", { "Fuzz", "Overdriven", "Scream", "Shredder", "Laser", "Sync" }, slot0Type, 20 },
    { "lead", finishLead, "vocal tape", { "Talk", "Vocal", "Voice", "Whistle" }, slot0Type, 0 },
    { "lead", finishLead, "dimension", { "Super", "Trance", "Anthem" }, slot0Type, 5 },
    { "lead", finishLead, "smooth 12 dB", { "Fusion", "Smooth", "Liquid" }, vcfMode, 1 },

    { "experimental", finishExperimental, "alien wave", { "Alien", "Extraterrestrial" }, vco1Wave, 47 },
    { "experimental", finishExperimental, "gong wave", { "Gong", "Metallic", "Plate" }, vco1Wave, 31 },
    { "experimental", finishExperimental, "choir wave", { "Choir", "Ghost", "Vocal" }, vco1Wave, 42 },
    { "experimental", finishExperimental, "drone wave", { "Drone", "Horizon", "Abyss" }, vco1Wave, 35 },
    { "experimental", finishExperimental, "notch", { "Wormhole", "Meteorite", "Laser Harp" }, vcfMode, 4 },
    { "experimental", finishExperimental, "cross mod", { "Alien", "Modular", "Ring", "Metallic", "Drone" }, crossMod, 3.2 },
    { "experimental", finishExperimental, "filter FM", { "Foghorn", "Noise", "Warp", "Chaos" }, filterFm, 2.8 },

    { "arc", arcBrass, "aged circuit",
      { "Rhodes", "Suitcase", "OB-8", "Jupiter", "Solina", "CS-80", "Minitaur", titleWord::recordLabel }, circuitAge, 2,
      "", agedCircuit },
    { "arc", arcKeys, "organ module", { "Organ", "Hammond", "Gospel" }, slot0Type, 31 },
    { "arc", arcKeys, "clavinet module", { "Clav" }, slot0Type, 11 },
    { "arc", arcPad, "12 dB poly", { "OB-8", "Jupiter", "Silk" }, vcfMode, 1 },
    { "arc", arcBrass, "cross mod", { "FM", "Ring", "Modular", "Metallic", "Bell" }, crossMod, 2.5 },
    { "arc", arcBrass, "filter FM", { "Acid", "Growl", "Vocal" }, filterFm, 2.0 },
    { "arc", arcBrass, "forced 18 dB", { "Detroit" }, vcfMode, 5, "", bandPassFilter },
    { "arc", arcBrass, "default to 18 dB", { "Acid" }, vcfMode, 5 },

    { "astral", finishAstral, "cross mod",
      { "Pulsar", "Flare", "Supernova", "Nova", "Quasar", "Starlight", "Crystal", "Neutron" }, crossMod, 2.6 },
    { "astral", finishAstral, "filter FM", { "Horizon", "Matter", "Wind", "Nebula", "Singularity", "Flare" }, filterFm, 2.2 },
    { "astral", finishAstral, "notch", { "Solar Wind", "Dark Nebula", titleWord::songTitle, "Space Echoes" }, vcfMode, 4 },
};

// Holds no state of its own; it ties the row type to the suite name that the macros below refer
// to.
class FinishingRuleKeywords : public testing::TestWithParam<Branch>
{
};

// Uses EXPECT throughout, so one failing keyword does not hide the ones after it in the same row.
TEST_P (FinishingRuleKeywords, EachKeywordSelectsTheBranch)
{
    const auto& b = GetParam();
    // Gives the checks below their meaning: if the field held the expected value anyway, every
    // keyword would pass without any branch being taken.
    EXPECT_NE (runWithName (b, "Plain"), b.expected) << "a name without the keywords must not take the branch";
    // Each pass builds a new preset and a new list, so nothing stored for one keyword reaches the
    // next. The tolerance leaves room for fields kept as float, where 2.4 is really about
    // 2.4000001.
    for (const auto keyword : b.keywords)
        EXPECT_NEAR (runWithName (b, std::string (keyword)), b.expected, 1e-5) << "keyword \"" << keyword << "\"";
}

// GoogleTest requires parameter names to be unique within a suite and limited to letters, digits
// and underscores. The name is built from the rule and the description, so two rows of the same
// rule need different descriptions.
INSTANTIATE_TEST_SUITE_P (Branches, FinishingRuleKeywords, testing::ValuesIn (branches),
                          [] (const testing::TestParamInfo<Branch>& row) {
                              return tyvtest::identifierWords (std::string (row.param.rule) + " " + row.param.what, false);
                          });
} // namespace
