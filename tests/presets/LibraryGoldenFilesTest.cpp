/*
 * Compares the bytes the library writes with the texts held in tyvgolden. Each test writes into a
 * ScratchFolder of its own, through PresetLibrary, LibraryFolder or PresetFiles, and hands the
 * file with its golden to expectGolden. There withPlainLineEnds checks the "\r\n" line ends and
 * folds them to "\n", the form in which the goldens are kept. Files with presets in them are
 * expected as the declaration, a root tag where there is one, and element texts, so one element
 * text serves both single files and lists.
 */
#include "presets/LibraryFileTools.h"
#include "presets/LibraryFolder.h"
#include "presets/LibraryGoldens.h"
#include "presets/PresetFiles.h"
#include "presets/PresetLibrary.h"

namespace
{
// The written bytes with "\r\n" as "\n"; fails when any line ends otherwise.
std::string withPlainLineEnds (const std::string& written)
{
    std::string out;
    for (size_t i = 0; i < written.size(); ++i)
    {
        // Testing i == 0 first keeps written[i - 1] inside the string.
        if (written[i] == '\n' && (i == 0 || written[i - 1] != '\r'))
            ADD_FAILURE() << "a line ends in a bare \\n at byte " << i;
        // Only a "\r" directly before "\n" is dropped; a lone one stays in the result and makes it
        // differ from the golden.
        if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n')
            continue;
        out += written[i];
    }
    return out;
}

// An element's text as the child of another: two more blanks on every line.
std::string nested (const std::string& element)
{
    std::string out;
    size_t start = 0;
    while (start < element.size())
    {
        // Without a further line feed find gives npos, and min settles on the last byte, so the
        // loop still ends: for "a\nb" end is 1, then 2.
        const auto end = std::min (element.find ('\n', start), element.size() - 1);
        out += "  " + element.substr (start, end - start + 1);
        start = end + 1;
    }
    return out;
}

void expectGolden (const juce::File& file, const std::string& golden)
{
    EXPECT_EQ (withPlainLineEnds (tyvtest::readBytes (file)), golden) << file.getFullPathName();
}
} // namespace

TEST (LibraryGoldenFiles, TheUserPresetFilesAreWrittenAsBefore)
{
    tyvtest::ScratchFolder scratch;
    PresetLibrary library (std::make_unique<LibraryFolder> (scratch.get()));
    ASSERT_TRUE (library.addUserPresets ({ tyvgolden::defaultFromPadsAndStrings(), tyvgolden::padsAndStrings() }).wasOk());

    using namespace tyvgolden;
    expectGolden (scratch / "Tyvessa/user_presets.xml", std::string (declaration) + "<TYVESSA_USER_PRESETS>\n"
                                                            + nested (defaultElement) + nested (padsAndStringsElement)
                                                            + "</TYVESSA_USER_PRESETS>\n");
    expectGolden (scratch / "Tyvessa/UserPresets/Default.tyvpreset", std::string (declaration) + defaultElement);
    expectGolden (scratch / "Tyvessa/UserPresets/Pads & Strings.tyvpreset", std::string (declaration) + padsAndStringsElement);
}

TEST (LibraryGoldenFiles, TheFavouritesAreWrittenInByteOrder)
{
    tyvtest::ScratchFolder scratch;
    LibraryFolder folder (scratch.get());
    // The set orders strings by unsigned byte value, so "" comes first and the name that starts
    // with 0xc3 comes after "Zebra".
    const std::set<std::string> names { "Zebra", "Alpha", "\xc3\x84rger", "Pads & Strings", "" };
    ASSERT_TRUE (folder.writeFavorites ({ names, {}, {} }).wasOk());
    expectGolden (scratch / "Tyvessa/favorites.xml", tyvgolden::favourites);

    EXPECT_EQ (folder.readFavorites(), names);
}

TEST (LibraryGoldenFiles, ABankIsExportedAsBeforeAndReadsBack)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "golden.tyvbank";
    ASSERT_TRUE (PresetFiles::exportBank (file, { tyvgolden::padsAndStrings() }, "Golden Bank").wasOk());

    expectGolden (file, std::string (tyvgolden::declaration)
                            + "<TYVESSA_SOUND_BANK name=\"Golden Bank\" version=\"1.0\" count=\"1\">\n"
                            + nested (tyvgolden::padsAndStringsElement) + "</TYVESSA_SOUND_BANK>\n");

    std::vector<Preset> presets;
    juce::String bankName;
    ASSERT_TRUE (PresetFiles::importXmlBank (file, presets, bankName).wasOk());
    ASSERT_EQ (presets.size(), 1u);
    const auto expected = tyvgolden::padsAndStrings();
    EXPECT_EQ (presets[0].name, expected.name);
    // The comparison is exact: 0.1f is written as 0.1000000014901161 and must come back as the
    // same float.
    EXPECT_EQ (presets[0].synth.vcfResonance, expected.synth.vcfResonance);
    EXPECT_EQ (presets[0].synth.egAttack, expected.synth.egAttack);
    EXPECT_EQ (presets[0].fxSlots[2].params, expected.fxSlots[2].params);
    EXPECT_EQ (presets[0].seqPattern, 4);
}
