/*
 * Checks the table of final preset names and the function applyFinalNames that writes it onto a
 * list. The helpers at the top turn a row index into its series and its number there, and cut a
 * tag text into words; the table tests build on them to check names, categories and tags row by
 * row. The last tests run applyFinalNames on small or overlong lists, to show that it goes by
 * position, leaves the sound alone and treats entry 0 specially.
 */
#include <gtest/gtest.h>

#include "presets/factory/FactoryNames.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Cuts at every semicolon and keeps empty pieces: "A;;B" gives three words with an empty one in
// the middle, and an empty text gives one empty word. The check for well-formed tags relies on
// this to find doubled or trailing semicolons.
std::vector<std::string> splitTags (const std::string& tags)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;)
    {
        const auto end = tags.find (';', start);
        out.push_back (tags.substr (start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return out;
        // After a trailing semicolon start equals the length of the text. Both find and substr
        // accept that position, so the next round adds an empty word and returns.
        start = end + 1;
    }
}

// compare shortens its range to the text's length, so a text shorter than the prefix gives a plain
// mismatch and no error.
bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.compare (0, prefix.size(), prefix) == 0;
}

// Pads to at least two digits, as the names do: 4 becomes "04", 36 stays "36", and RIV needs the
// three digits of "100".
std::string seriesNumber (int number)
{
    return number < 10 ? "0" + std::to_string (number) : std::to_string (number);
}

// One stretch of rows in the name table, running from first up to but not including first + count.
struct Series
{
    const char* code;
    // Index into factoryPresetNames. Each series starts where the one before it ends, for example
    // 50 + 36 = 86 for PAD, so changing one count means moving every later start.
    int first;
    int count;
};

// The code-built series in list order; the 27 vintage presets follow them.
constexpr Series series[] = {
    { "SYN", 1, 49 },   { "KEY", 50, 36 },  { "PAD", 86, 30 },  { "BAS", 116, 52 }, { "BRS", 168, 30 },
    { "ARP", 198, 30 }, { "LED", 228, 28 }, { "EXP", 256, 30 }, { "ARC", 286, 40 }, { "AST", 326, 35 },
    { "SEQ", 361, 40 }, { "SPL", 401, 28 }, { "MOD", 429, 30 }, { "RIV", 459, 100 },
};

// Returns a pointer into the constant table above, or nullptr for row 0 and for rows from 559 on.
// Callers must allow for nullptr.
const Series* seriesOf (int row)
{
    for (const auto& s : series)
        if (row >= s.first && row < s.first + s.count)
            return &s;
    return nullptr;
}

// Counts from 1, so row 471 gives 471 - 459 + 1 = 13, the number in RIV 13. A row outside the
// series gives 0, which no member has.
int numberInSeries (int row)
{
    const auto* s = seriesOf (row);
    return s == nullptr ? 0 : row - s->first + 1;
}

std::vector<Preset> presetsNamed (std::initializer_list<const char*> names)
{
    std::vector<Preset> list;
    for (const char* n : names)
    {
        Preset p;
        p.name = n;
        // Category and tags start with values that differ from those of the rows used in the
        // tests, so one can see afterwards whether applyFinalNames replaced them.
        p.category = "Synths";
        p.tags = "Vintage";
        list.push_back (p);
    }
    return list;
}
} // namespace

TEST (FactoryNameTable, EveryRowNamesItsSeriesMemberOnce)
{
    std::set<std::string> seen;
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const std::string name = factoryPresetNames[(size_t) i].name;
        // insert reports false when the name was already there. The whole name must be unique, not
        // the series number: BAS 52 occurs inside the series at row 167 and again with another
        // title at row 560.
        EXPECT_TRUE (seen.insert (name).second) << "row " << i << " repeats " << name;

        // Rows without a series are only checked for uniqueness here. For the others the expected
        // start is put together from the row, so row 53 must begin with "KEY 04: ".
        if (const auto* s = seriesOf (i))
        {
            EXPECT_TRUE (startsWith (name, std::string (s->code) + " " + seriesNumber (numberInSeries (i)) + ": "))
                << "row " << i << ": " << name;
        }
    }
    EXPECT_STREQ (factoryPresetNames[0].name, "Default");
    EXPECT_STREQ (factoryPresetNames[559].name, "Abstractions");
    EXPECT_STREQ (factoryPresetNames[560].name, "BAS 52: SH-101 Low Bass 2");
    EXPECT_STREQ (factoryPresetNames[561].name, "BAS 53: SH-101 Long Bass");
    EXPECT_STREQ (factoryPresetNames[585].name, "Revenge");
}

TEST (FactoryNameTable, CategoryCounts)
{
    std::map<std::string, int> counts;
    // The category becomes a std::string key, so equal words are counted together wherever their
    // text is stored. A misspelt category would appear as a key of its own and fail the comparison
    // of the maps.
    for (const auto& row : factoryPresetNames)
        ++counts[row.category];

    const std::map<std::string, int> expected = {
        { "Pad", 108 },       { "Arp/Seq", 93 }, { "Bass", 89 },  { "Keys", 86 },    { "Lead", 53 }, { "FX/Texture", 44 },
        { "Brass", 40 },      { "Pluck", 29 },   { "Split", 29 }, { "Strings", 14 }, { "", 1 },
    };
    EXPECT_EQ (counts, expected);
    EXPECT_STREQ (factoryPresetNames[0].category, "");
}

TEST (FactoryNameTable, TagsAreWellFormed)
{
    std::set<std::string> distinct;
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const std::string tags = factoryPresetNames[(size_t) i].tags;
        const auto words = splitTags (tags);
        // Both limits are reached: the LED rows have three words, and row 560 has ten.
        EXPECT_GE (words.size(), 3u) << "row " << i << ": " << tags;
        EXPECT_LE (words.size(), 10u) << "row " << i << ": " << tags;
        for (const auto& w : words)
        {
            EXPECT_FALSE (w.empty()) << "row " << i << ": " << tags;
            EXPECT_EQ (w.find (' '), std::string::npos) << "row " << i << ": " << tags;
            // Collects the words of all rows, with upper and lower case told apart. The total
            // below changes as soon as a tag brings in a word that no other row uses.
            distinct.insert (w);
        }
    }
    EXPECT_EQ (distinct.size(), 788u);
}

// Each series builds its tags the same way: a lead-in fixed by the series or
// the category, then descriptive words, within the series' count.
TEST (FactoryNameTable, TagsFollowTheirSeriesConstruction)
{
    // The pairs end with a semicolon so that the comparison of beginnings covers two whole words;
    // "Deep;" would not accept a longer word starting with Deep.
    const std::map<std::string, std::string> categoryPair = {
        { "Keys", "Dynamic;Polyphonic;" }, { "Pluck", "Snappy;Percussive;" }, { "Pad", "Evolving;Atmospheric;" },
        { "Strings", "Ensemble;Lush;" },   { "Bass", "Punchy;Deep;" },         { "Brass", "Majestic;Powerful;" },
        { "Arp/Seq", "Rhythmic;Driving;" },
    };
    const std::set<std::string> astralStyles = { "CinematicIDM",     "OrganicFolktronica", "PostRave",
                                                 "PsychedelicDance", "MicroHouse",         "NeoModular",
                                                 "WarmSoul",         "ArtRock",            "Outrun" };
    std::map<std::string, int> stylePairs, timbres;
    int sevenWordSynths = 0;

    // Row 0 is left out because it has an empty category and belongs to no series, so none of the
    // patterns below fits it.
    for (int i = 1; i < numFactoryPresets; ++i)
    {
        const auto& row = factoryPresetNames[(size_t) i];
        const std::string tags = row.tags;
        const auto words = splitTags (tags);
        const auto n = words.size();
        const auto* s = seriesOf (i);
        const std::string code = s != nullptr ? s->code : "";
        const int number = numberInSeries (i);
        // Adds the name and tags to each failure in this round of the loop, which is why the
        // expectations below carry no messages of their own.
        SCOPED_TRACE (std::string (row.name) + " | " + tags);

        // The order of the branches matters. KEY from 31 and BAS from 46 follow patterns of their
        // own and must be caught before the general branch for the remaining series, which insists
        // on exactly five words.
        if (code == "SYN")
        {
            EXPECT_EQ (words[0], "Synth");
            EXPECT_TRUE (n >= 6 && n <= 8);
            sevenWordSynths += n == 7 ? 1 : 0;
        }
        else if (code == "AST")
        {
            EXPECT_EQ (words[0], "Astral");
            EXPECT_EQ (astralStyles.count (words[1]), 1u);
            EXPECT_TRUE (n == 6 || n == 7);
        }
        else if (code == "SEQ")
        {
            EXPECT_TRUE (startsWith (tags, "SEQ;Sequencer;"));
            EXPECT_TRUE (n == 7 || n == 8);
        }
        else if (code == "SPL")
        {
            EXPECT_EQ (words[0], "Split");
            EXPECT_TRUE (n >= 5 && n <= 7);
        }
        else if (code == "LED")
            EXPECT_EQ (tags, "Lead;Solo;Expressive");
        else if (code == "EXP")
            EXPECT_EQ (tags, "Cinematic;Sci-Fi;Ambient;Drone");
        else if (code == "MOD" || code == "RIV")
            EXPECT_TRUE (n >= 6 && n <= 9);
        else if (code == "KEY" && number >= 31)
        {
            EXPECT_EQ (words[0], "Rhodes");
            // Compares two truth values: KEY 31 to 35 must end in ElectricPiano, and KEY 36 must
            // not.
            EXPECT_EQ (words.back() == "ElectricPiano", number != 36);
        }
        else if (code == "BAS" && number >= 46)
            EXPECT_TRUE (startsWith (tags, "Roland;SH101;"));
        else if (s != nullptr)
        {
            // KEY, PAD, BAS, BRS, ARP and ARC: category pair, style pair, timbre word.
            ASSERT_EQ (n, 5u);
            // Stops the test for a category without a pair, because at() on the next line would
            // throw for it.
            ASSERT_EQ (categoryPair.count (row.category), 1u);
            EXPECT_TRUE (startsWith (tags, categoryPair.at (row.category)));
            ++stylePairs[words[2] + ";" + words[3]];
            ++timbres[words[4]];
        }
        else if (i == 560 || i == 561)
            EXPECT_TRUE (startsWith (tags, "Roland;SH101;"));
        else
            EXPECT_EQ (words[0], row.category);
    }

    EXPECT_EQ (sevenWordSynths, 46);
    // Both tables add up to 205, the number of rows that reach the general branch: 30 each from
    // KEY, PAD, BRS and ARP, 45 from BAS and 40 from ARC. Moving one row to another style or
    // timbre changes two counts.
    const std::map<std::string, int> expectedStyles = {
        { "SynthPop;Electronic", 145 }, { "Funk;Disco", 19 },     { "Ambient;Cinematic", 12 },
        { "Synthwave;80s", 9 },         { "Electronic;Club", 9 }, { "Jazz;Fusion", 4 },
        { "Cinematic;Score", 4 },       { "Indie;PsychRock", 3 },
    };
    const std::map<std::string, int> expectedTimbres = {
        { "Warm", 154 }, { "Dark", 22 },    { "Glassy", 7 },   { "Bright", 7 },
        { "Hollow", 7 }, { "Metallic", 6 }, { "Saturated", 2 },
    };
    EXPECT_EQ (stylePairs, expectedStyles);
    EXPECT_EQ (timbres, expectedTimbres);
}

TEST (FactoryNameTable, TellingRows)
{
    struct Row
    {
        int index;
        const char* name;
        const char* category;
        // nullptr means that only the name and category of this row are checked.
        const char* tags;
    };
    const Row rows[] = {
        { 0, "Default", "", "Classic;Analog;SynthPop;Electronic;Warm" },
        { 1, "SYN 01: Jupiter Great Red Spot", "Pad", "Synth;Jupiter;Warm;Poly;Chords;JunoChorus;Analog" },
        { 15, "SYN 15: Venusian Shimmer", "Pad", nullptr },
        { 53, "KEY 04: Funky D6 Clavinet", "Keys", "Dynamic;Polyphonic;Funk;Disco;Warm" },
        { 87, "PAD 02: Trident Ensemble", "Strings", "Ensemble;Lush;SynthPop;Electronic;Warm" },
        { 228, "LED 01: Cyberpunk Expressive Solo Lead", "Lead", "Lead;Solo;Expressive" },
        { 253, "LED 26: Prophet Sync", "Lead", nullptr },
        { 361, "SEQ 01: Cyberpunk Gate Saw", "Arp/Seq", "SEQ;Sequencer;Cyberpunk;Saw;Unison;Gate;Sidechain;Industrial" },
        { 471, "RIV 13: Cap Camarat", "Bass", "Synthwave;FrenchTouch;Dark;Cinematic;Drive;Bass;Brooding;Retro" },
        { 558, "RIV 100: Cote d'Azur", "Pad", nullptr },
        { 559, "Abstractions", "Keys", "Keys;Vintage;Analog;Warm;Melodic" },
        { 560, "BAS 52: SH-101 Low Bass 2", "Bass",
          "Roland;SH101;LowBass;SubBass;Pulse;Saw;Resonant;Solid;Analog;Classic" },
        { 576, "Right ?", "Keys", nullptr },
        { 581, "Gelato 1970's", "Keys", nullptr },
    };
    for (const auto& r : rows)
    {
        const auto& row = factoryPresetNames[(size_t) r.index];
        EXPECT_STREQ (row.name, r.name) << r.index;
        EXPECT_STREQ (row.category, r.category) << r.index;
        // EXPECT_STREQ takes nullptr as different from any text, so rows without expected tags
        // have to be passed over.
        if (r.tags != nullptr)
        {
            EXPECT_STREQ (row.tags, r.tags) << r.index;
        }
    }
}

TEST (ApplyFinalNames, RenamesByPositionAndKeepsTheSound)
{
    auto list = presetsNamed ({ "Default", "SYN 01: build name", "SYN 02: build name" });
    // Values set apart from the names, so the test can see that only name, category and tags are
    // exchanged. The build names themselves play no part: entry 1 takes row 1 because of its
    // position.
    list[1].gainTrimDb = 3.0f;
    list[1].favorite = true;
    list[2].fxRackOn = true;

    applyFinalNames (list);

    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[1].name, factoryPresetNames[1].name);
    EXPECT_EQ (list[1].category, "Pad");
    EXPECT_EQ (list[1].tags, factoryPresetNames[1].tags);
    EXPECT_EQ (list[2].name, factoryPresetNames[2].name);
    EXPECT_EQ (list[1].gainTrimDb, 3.0f);
    EXPECT_TRUE (list[1].favorite);
    EXPECT_TRUE (list[2].fxRackOn);
}

// An entry 0 already called Default loses its category, as row 0 has an empty one, but keeps its
// tags: "Vintage" stays although the table has other words there.
TEST (ApplyFinalNames, EntryZeroNamedDefaultKeepsNameAndTags)
{
    auto list = presetsNamed ({ "Default" });
    list[0].tags = "Vintage";
    list[0].category = "Keys";

    applyFinalNames (list);

    EXPECT_EQ (list[0].name, "Default");
    EXPECT_EQ (list[0].category, "");
    EXPECT_EQ (list[0].tags, "Vintage");
}

TEST (ApplyFinalNames, EntryZeroWithAnyOtherNameTakesRowZero)
{
    // The name must match exactly. A small first letter or a trailing space is enough for the
    // entry to count as a different one and take name, category and tags from row 0.
    for (const char* name : { "default", "Default ", "Init" })
    {
        auto list = presetsNamed ({ name });
        applyFinalNames (list);
        EXPECT_EQ (list[0].name, "Default") << name;
        EXPECT_EQ (list[0].category, "") << name;
        EXPECT_EQ (list[0].tags, "Classic;Analog;SynthPop;Electronic;Warm") << name;
    }
}

TEST (ApplyFinalNames, EntriesBeyondTheTableStayAsTheyAre)
{
    // Two entries more than the table has rows, so the last covered entry, the first one beyond it
    // and the end of the list can be checked separately.
    std::vector<Preset> list ((size_t) numFactoryPresets + 2);
    list.back().name = "My Pad";
    list.back().category = "Pad";
    list.back().tags = "Mine";

    applyFinalNames (list);

    EXPECT_EQ (list[(size_t) numFactoryPresets - 1].name, factoryPresetNames.back().name);
    EXPECT_EQ (list[(size_t) numFactoryPresets].name, "");
    EXPECT_EQ (list.back().name, "My Pad");
    EXPECT_EQ (list.back().category, "Pad");
    EXPECT_EQ (list.back().tags, "Mine");

    // An empty list has no entry 0, so the special treatment of that entry must not read it
    // unasked.
    std::vector<Preset> empty;
    applyFinalNames (empty);
    EXPECT_TRUE (empty.empty());
}
