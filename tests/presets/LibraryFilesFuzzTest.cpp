/*
 * Damages copies of three intact files and imports each copy through
 * PresetFiles::importPresetFile. The function seeds builds the intact bytes, and FileMutator
 * alters them from a fixed random seed, so a failing mutation number can be reached again by
 * rerunning. A refused file must yield no presets and leave the stored files byte for byte the
 * same. The first accepted ones of each seed are also saved through the library, after which the
 * test takes new reference copies of the stored files.
 */
#include "presets/LibraryFileTools.h"
#include "presets/LibraryFolder.h"
#include "presets/PresetFiles.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetTestTools.h"

#include <random>

// A bounded, repeatable mutation loop over real bank, preset and JSON files
// brought into a library that already holds the user's presets: whatever the
// file holds, the import finishes, takes presets only from what still is a
// preset, and leaves what the user had on disk as it was.
namespace
{
constexpr int mutationsPerSeed = 250;
constexpr int storesPerSeed = 12; // successful imports also saved through the library

struct Seed
{
    const char* fileName;
    std::string bytes;
    // Serves as the upper limit for an import: damage may lose presets but must not add any.
    size_t presets; // how many presets the intact file holds
};

std::string jsonNumber (float v)
{
    return juce::String (v, 6).toStdString();
}

std::vector<Seed> seeds()
{
    std::mt19937 rng (11u);
    std::vector<Preset> bank;
    for (int i = 0; i < 3; ++i)
    {
        auto p = tyvtest::randomPreset (rng);
        p.name = "Fuzz " + std::to_string (i);
        bank.push_back (p);
    }

    tyvtest::ScratchFolder scratch;
    PresetFiles::exportBank (scratch / "seed.tyvbank", bank, "Seed Bank");

    // Put together by hand, with no space after the colons: replaceANumber finds a digit only
    // directly behind a colon or a quote.
    std::string json = R"({"bankName":"Seed","presets":[)";
    for (size_t i = 0; i < bank.size(); ++i)
        json += std::string (i > 0 ? "," : "") + R"({"name":"Json )" + std::to_string (i) + R"(","s10":)"
                + jsonNumber (bank[i].synth.vcfCutoff) + R"(,"s_hs":true,"fx_0_t":)" + std::to_string (bank[i].fxSlots[0].typeId)
                + R"(,"ef_dt":)" + jsonNumber (bank[i].delayTime) + "}";
    json += "]}";

    // The bytes are copied into the result before scratch goes out of scope and deletes its
    // folder.
    return { { "seed.tyvbank", tyvtest::readBytes (scratch / "seed.tyvbank"), bank.size() },
             { "seed.tyvpreset", presetToXml (bank[0])->toString().toStdString(), 1 },
             { "seed.json", json, bank.size() } };
}

class FileMutator
{
public:
    explicit FileMutator (unsigned seed) : rng (seed) {}

    std::string mutate (std::string text)
    {
        switch (pick (6))
        {
            case 0:  return flipBits (text);
            case 1:  return text.substr (0, (size_t) pick ((int) text.size()));
            case 2:  return insertAt (text, nesting());
            case 3:  return replaceANumber (text);
            case 4:  return insertAt (text, noise());
            default: return flipBits (replaceANumber (text));
        }
    }

private:
    // Results serve directly as an index into n entries, so they have to run from 0 to n - 1.
    int pick (int n) { return tyvtest::pick (rng, n); }
    std::string flipBits (std::string text) { return tyvtest::flipBits (std::move (text), rng, 8); }

    std::string insertAt (const std::string& text, const std::string& piece)
    {
        // The added 1 allows a position behind the last character, so a piece can also be
        // appended.
        const auto at = (size_t) pick ((int) text.size() + 1);
        return text.substr (0, at) + piece + text.substr (at);
    }

    std::string noise()
    {
        // 1 to 64 bytes of any value, zero bytes and invalid UTF-8 included; they reach the file
        // intact because writeBytes goes by the string's size.
        std::string s ((size_t) (1 + pick (64)), ' ');
        for (auto& c : s)
            c = (char) pick (256);
        return s;
    }

    std::string nesting()
    {
        // 20 to 3019 levels that are opened and not closed, which strains parsers that recurse for
        // each level.
        const int depth = 20 + pick (3000);
        switch (pick (3))
        {
            case 0:  return std::string ((size_t) depth, '[');
            case 1:  return std::string ((size_t) depth, '{') + "\"a\":";
            default:
            {
                std::string s;
                for (int i = 0; i < depth; ++i)
                    s += "<a>";
                return s;
            }
        }
    }

    // A number of the text (after a quote or a colon) becomes a huge or odd one.
    std::string replaceANumber (const std::string& text)
    {
        // Some overflow or underflow, some are not numbers in JSON at all. 1e39 fits a double but
        // lies beyond the largest float, about 3.4e38, so it tests the narrowing step.
        static const char* const values[] = { "1e999999999999", "-1e-99999", "NaN", "Infinity", "1e39", "0x10", "--5" };
        std::vector<size_t> starts;
        // Starts at 1 because each step looks at the character before it. The digits of a negative
        // number are not found, as a minus sign precedes them.
        for (size_t i = 1; i < text.size(); ++i)
            if (std::isdigit ((unsigned char) text[i]) && (text[i - 1] == '"' || text[i - 1] == ':'))
                starts.push_back (i);
        if (starts.empty())
            return text;

        const auto at = starts[(size_t) pick ((int) starts.size())];
        auto end = at;
        // Takes in the whole number: in "s10":5.000000, the match starts at the 5 and stops at the
        // comma.
        while (end < text.size() && (std::isdigit ((unsigned char) text[end]) || text[end] == '.' || text[end] == 'e' || text[end] == '-'))
            ++end;
        // About half the time a run of 20 to 5019 nines, otherwise one of the odd values.
        const auto replacement = pick (2) == 0 ? std::string ((size_t) (20 + pick (5000)), '9') : values[pick ((int) std::size (values))];
        return text.substr (0, at) + replacement + text.substr (end);
    }

    // Shared by all choices, so adding or removing a single draw changes every later mutation and
    // not just the current one.
    std::mt19937 rng;
};
} // namespace

TEST (LibraryFilesFuzz, MutatedFilesNeverCrashNeverImportJunkAndNeverTouchTheUsersFiles)
{
    // Declared before the library so that the library is gone before the folder is deleted.
    tyvtest::ScratchFolder scratch;
    auto library = std::make_unique<PresetLibrary> (std::make_unique<LibraryFolder> (scratch.get()));
    ASSERT_TRUE (library->addUserPresets ({ tyvtest::namedPreset ("Existing 1", 1.0f, true), tyvtest::namedPreset ("Existing 2", 2.0f) })
                     .wasOk());

    const auto userFile = scratch / "Tyvessa/user_presets.xml";
    const auto favouritesFile = scratch / "Tyvessa/favorites.xml";
    std::string userBytes = tyvtest::readBytes (userFile);
    std::string favouriteBytes = tyvtest::readBytes (favouritesFile);
    // Saving imported presets rightly changes the file as a whole, so only the elements of the two
    // original presets are compared, as text. If the file no longer parses the list is empty,
    // which fails the comparison too.
    const auto existingElements = [&] {
        std::vector<std::string> out;
        const auto root = juce::parseXML (userFile);
        if (root != nullptr)
            for (const auto* e : root->getChildIterator())
                if (e->getStringAttribute ("name").startsWith ("Existing"))
                    out.push_back (e->toString().toStdString());
        return out;
    };
    const auto existingBefore = existingElements();
    ASSERT_EQ (existingBefore.size(), 2u);

    FileMutator mutator (2024u);
    const auto input = scratch / "input";
    int imported = 0, refused = 0;

    for (const auto& seed : seeds())
    {
        int stored = 0;
        for (int i = 0; i < mutationsPerSeed; ++i)
        {
            const auto bytes = mutator.mutate (seed.bytes);
            const auto file = input.getChildFile (seed.fileName);
            tyvtest::writeBytes (file, bytes);

            // New for each mutation, so the check for an empty list after a refusal is not
            // disturbed by an earlier import.
            std::vector<Preset> presets;
            juce::String bankName;
            const auto result = PresetFiles::importPresetFile (file, presets, bankName);
            const auto what = std::string (seed.fileName) + " mutation " + std::to_string (i);

            if (result.failed())
            {
                ++refused;
                EXPECT_TRUE (presets.empty()) << what;
                EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << what;
                EXPECT_EQ (tyvtest::readBytes (userFile), userBytes) << what;
                EXPECT_EQ (tyvtest::readBytes (favouritesFile), favouriteBytes) << what;
                continue;
            }

            ++imported;
            ASSERT_GE (presets.size(), 1u) << what;
            EXPECT_LE (presets.size(), seed.presets) << what << ": more presets than the file held";
            for (auto& p : presets)
                tyvtest::expectSaneAfterReading (p, what);

            // Counts every accepted file of this seed but saves only the first twelve, when stored
            // is 0 to 11 before the increment.
            if (stored++ < storesPerSeed)
            {
                EXPECT_TRUE (library->addUserPresets (presets).wasOk()) << what;
                EXPECT_EQ (existingElements(), existingBefore) << what << ": the user's own presets changed";
                // A save legitimately rewrites the stored files, so later refusals are measured
                // against the new contents.
                userBytes = tyvtest::readBytes (userFile);
                favouriteBytes = tyvtest::readBytes (favouritesFile);
            }
        }
    }

    // Both outcomes were exercised.
    EXPECT_GT (imported, 0);
    EXPECT_GT (refused, 0);

    // Opened on the same folder, it knows only what reached the disk, whereas library still holds
    // its presets in memory.
    const PresetLibrary fresh (std::make_unique<LibraryFolder> (scratch.get()));
    EXPECT_EQ (fresh.size(), library->size()) << "everything saved reads back";
}
