/*
 * Checks how a preset library and its files on disk stay in step: which folder is read, what older
 * files turn into, how two libraries share one folder, and what a failed write leaves behind.
 * Tests work in a scratch folder, often placing files there by hand before libraryOn opens a
 * library on it. What a library holds in memory is seen through userNames, favouritesOf and
 * indexOf. What really reached the disk is seen by reading the bytes or by opening another library
 * on the same folder, so the order of opening and writing matters in every test.
 */
#include "presets/LibraryFileTools.h"
#include "presets/LibraryFolder.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetXml.h"
#include "presets/factory/LegacyPresetNames.h"
#include "support/TestNames.h"

using tyvtest::namedPreset;
using tyvtest::readBytes;
using tyvtest::writeBytes;

namespace
{
// A library on the scratch folder, as a processor builds one.
std::unique_ptr<PresetLibrary> libraryOn (const tyvtest::ScratchFolder& scratch)
{
    // The second argument translates names that presets had earlier into today's; the test on
    // older favourite names depends on it. The library does not keep the scratch folder alive, so
    // the folder object must outlive it.
    return std::make_unique<PresetLibrary> (std::make_unique<LibraryFolder> (
        scratch.get(), [] (const std::string& name) { return currentPresetName (name); }));
}

std::vector<std::string> userNames (const PresetLibrary& library)
{
    // Held in a local so that the count and the entries come from the same list. Factory presets
    // come first, and the user's follow from factoryCount on.
    const auto list = library.view();
    std::vector<std::string> names;
    for (int i = list->factoryCount; i < list->size(); ++i)
        names.push_back (list->presets[(size_t) i].name);
    return names;
}

std::set<std::string> favouritesOf (const PresetLibrary& library)
{
    return library.view()->favorites;
}

// Gives the first match in the whole list, factory presets included, or -1. That is the numbering
// get and toggleFavorite take, and callers pass the result on directly, so the name has to be
// present.
int indexOf (const PresetLibrary& library, const std::string& name)
{
    const auto list = library.view();
    for (int i = 0; i < list->size(); ++i)
        if (list->presets[(size_t) i].name == name)
            return i;
    return -1;
}

// Uses the older preset tag unless told otherwise. The XML header is left out because the text is
// placed inside a larger document, where a second declaration would make it malformed.
std::string presetText (const Preset& p, const char* tag = "TYV_PRESET")
{
    auto e = presetToXml (p);
    e->setTagName (tag);
    return e->toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();
}
} // namespace

//==============================================================================
// Which files are read when only some of them exist, in our folder or in the
// folder of the earlier version.
namespace
{
struct FolderCase
{
    const char* description;
    // ourFolder is a flag of its own because an existing but empty folder changes what is read.
    bool ourFolder, ourUsers, ourFavourites, olderUsers, olderFavourites;
    std::vector<std::string> expectedUsers;
    std::set<std::string> expectedFavourites;
};

void PrintTo (const FolderCase& c, std::ostream* os)
{
    *os << c.description;
}

class OlderFolderTest : public testing::TestWithParam<FolderCase>
{
};
} // namespace

TEST_P (OlderFolderTest, ReadsTheRightFiles)
{
    const auto& c = GetParam();
    tyvtest::ScratchFolder scratch;

    if (c.ourFolder)
        (scratch / "Tyvessa").createDirectory();
    if (c.ourUsers)
        writeBytes (scratch / "Tyvessa/user_presets.xml",
                    "<TYVESSA_USER_PRESETS>" + presetText (namedPreset ("Ours"), "TYVESSA_PRESET") + "</TYVESSA_USER_PRESETS>");
    if (c.ourFavourites)
        writeBytes (scratch / "Tyvessa/favorites.xml", "<TYVESSA_FAVORITES><FAV name=\"Ours\"/></TYVESSA_FAVORITES>");
    if (c.olderUsers)
        writeBytes (scratch / "TYV/user_presets.xml",
                    "<TYV_USER_PRESETS>" + presetText (namedPreset ("Older")) + "</TYV_USER_PRESETS>");
    if (c.olderFavourites)
        writeBytes (scratch / "TYV/favorites.xml", "<TYV_FAVORITES><FAV name=\"Older\"/></TYV_FAVORITES>");

    // Taken before the library opens, so a file added or removed by opening or by saving would
    // show. An absent folder gives an empty list, so creating files there is noticed as well.
    const auto olderBefore = tyvtest::filesBelow (scratch / "TYV");
    const auto library = libraryOn (scratch);
    EXPECT_EQ (userNames (*library), c.expectedUsers);
    EXPECT_EQ (favouritesOf (*library), c.expectedFavourites);

    // Writing goes to our folder only, under today's tags.
    ASSERT_TRUE (library->saveUserPreset (namedPreset ("New")).wasOk());
    EXPECT_EQ (tyvtest::filesBelow (scratch / "TYV"), olderBefore);
    EXPECT_NE (readBytes (scratch / "Tyvessa/user_presets.xml").find ("<TYVESSA_USER_PRESETS>"), std::string::npos);
    // TYVESSA_PRESET does not contain TYV_PRESET, so a match could only come from an element still
    // written under the older tag.
    EXPECT_EQ (readBytes (scratch / "Tyvessa/user_presets.xml").find ("TYV_PRESET"), std::string::npos);
    // Searched without the closing bracket, because a list with no favourites may be written as a
    // self-closing element.
    EXPECT_NE (readBytes (scratch / "Tyvessa/favorites.xml").find ("<TYVESSA_FAVORITES"), std::string::npos);
}

// Without a folder of ours the older favourites are read but the older presets are not. Once our
// folder exists, even empty, each of the two files is looked up separately: ours if it is there,
// otherwise the older one. That is why the last two cases mix "Ours" and "Older".
INSTANTIATE_TEST_SUITE_P (
    LibraryFolder, OlderFolderTest,
    testing::Values (
        FolderCase { "nothing anywhere", false, false, false, false, false, {}, {} },
        FolderCase { "only the older folder", false, false, false, true, true, {}, { "Older" } },
        FolderCase { "our folder empty", true, false, false, true, true, { "Older" }, { "Older" } },
        FolderCase { "both folders full", true, true, true, true, true, { "Ours" }, { "Ours" } },
        FolderCase { "our presets and older favourites", true, true, false, true, true, { "Ours" }, { "Older" } },
        FolderCase { "our favourites and older presets", true, false, true, true, true, { "Older" }, { "Ours" } }),
    [] (const testing::TestParamInfo<FolderCase>& row) { return tyvtest::identifierWords (row.param.description, true); });

TEST (LibraryFolder, StoredEntriesReadAsTheyCome)
{
    tyvtest::ScratchFolder scratch;
    auto stored = namedPreset ("Default", 1.5f);
    // The root is in lower case and the presets carry the older tag, and both are accepted. The
    // OTHER element is skipped although it has a name. Default goes to entry 0 instead of the user
    // list, which leaves the two presets called Twin, both kept and in file order.
    writeBytes (scratch / "Tyvessa/user_presets.xml",
                "<tyvessa_user_presets>" + presetText (namedPreset ("Twin", 2.0f)) + "<OTHER name=\"Twin\"/>"
                    + presetText (stored) + presetText (namedPreset ("Twin", 3.0f)) + "</tyvessa_user_presets>");
    writeBytes (scratch / "Tyvessa/favorites.xml", "<TYVESSA_FAVORITES><FAV name=\"Twin\"/><FAV/><fav name=\"Default\"/></TYVESSA_FAVORITES>");

    const auto library = libraryOn (scratch);
    EXPECT_EQ (userNames (*library), (std::vector<std::string> { "Twin", "Twin" }));
    const auto first = library->get (0);
    EXPECT_EQ (first.synth.vcfCutoff, 1.5f) << "a stored Default replaces entry 0";
    EXPECT_EQ (first.category, "");
    EXPECT_TRUE (first.favorite);
    EXPECT_EQ (favouritesOf (*library), (std::set<std::string> { "", "Default", "Twin" }));
    // This is the second Twin. Favourites are stored by name, so one FAV entry marks every preset
    // of that name.
    EXPECT_TRUE (library->get (library->getFactoryCount() + 1).favorite);
}

TEST (LibraryFolder, UnreadableOrForeignFilesChangeNothing)
{
    // In turn: a root that is never closed, well-formed XML with a foreign root, bytes that are
    // not valid UTF-8, and a long run of opening brackets.
    for (const std::string& bytes : { std::string ("<TYVESSA_USER_PRESETS>"), std::string ("<OTHER/>"), std::string ("\xff\xff"),
                                       std::string (200, '<') })
    {
        tyvtest::ScratchFolder scratch;
        writeBytes (scratch / "Tyvessa/user_presets.xml", bytes);
        writeBytes (scratch / "Tyvessa/favorites.xml", bytes);
        const auto library = libraryOn (scratch);
        EXPECT_TRUE (userNames (*library).empty());
        EXPECT_TRUE (favouritesOf (*library).empty());
        EXPECT_EQ (readBytes (scratch / "Tyvessa/user_presets.xml"), bytes) << "reading never writes";
    }
}

TEST (LibraryFolder, OlderFavouriteNamesMarkTheirPresetUnderTheCurrentName)
{
    tyvtest::ScratchFolder scratch;
    const std::string older = "ARP 01: Other Side 16ths";
    const std::string current = "ARP 01: Upside Down 16th Synthwave";
    // Everything below relies on this pair being in the name table, so the test stops here if the
    // table changes.
    ASSERT_EQ (currentPresetName (older), current);

    // The preset is in the library when the favourites are read.
    ASSERT_TRUE (libraryOn (scratch)->addUserPresets ({ namedPreset (current), namedPreset ("Other") }).wasOk());
    writeBytes (scratch / "Tyvessa/favorites.xml",
                "<TYVESSA_FAVORITES><FAV name=\"" + older + "\"/><FAV name=\"Kept As It Is\"/></TYVESSA_FAVORITES>");

    const auto library = libraryOn (scratch);
    // A name without a translation stays a favourite even though no preset carries it.
    EXPECT_EQ (favouritesOf (*library), (std::set<std::string> { current, "Kept As It Is" }));
    EXPECT_TRUE (library->get (indexOf (*library, current)).favorite);

    // Toggling an unrelated preset is enough to have the whole favourites file written again.
    ASSERT_TRUE (library->toggleFavorite (indexOf (*library, "Other")).wasOk());
    const auto written = readBytes (scratch / "Tyvessa/favorites.xml");
    EXPECT_NE (written.find (current), std::string::npos);
    EXPECT_EQ (written.find (older), std::string::npos) << "the next write uses the current name";
}

//==============================================================================
// Two instances (two plug-ins, or a plug-in and the program) share the files:
// what one saves, the other's next write keeps.
TEST (LibraryFolder, TwoLibrariesSavingInTurnLoseNothing)
{
    tyvtest::ScratchFolder scratch;
    // Both are opened before anything is saved, so neither has seen the other's presets. Each must
    // therefore take up the other's changes from the files when it writes.
    const auto a = libraryOn (scratch);
    const auto b = libraryOn (scratch);

    ASSERT_TRUE (a->saveUserPreset (namedPreset ("A1", 1.0f)).wasOk());
    ASSERT_TRUE (b->saveUserPreset (namedPreset ("B1", 2.0f)).wasOk());
    ASSERT_TRUE (a->saveUserPreset (namedPreset ("A2", 3.0f)).wasOk());
    ASSERT_TRUE (a->toggleFavorite (indexOf (*a, "A1")).wasOk());
    ASSERT_TRUE (b->toggleFavorite (indexOf (*b, "B1")).wasOk());
    ASSERT_TRUE (b->addUserPresets ({ namedPreset ("B2"), namedPreset ("B3") }).wasOk());

    // B saves a new version of A's preset; A's next, unrelated save keeps it.
    ASSERT_TRUE (b->saveUserPreset (namedPreset ("A1", 9.0f)).wasOk());
    ASSERT_TRUE (a->saveUserPreset (namedPreset ("A3", 4.0f)).wasOk());

    // B saves its own Default; A's writes keep it too.
    ASSERT_TRUE (b->saveUserPreset (namedPreset ("Default", 6.0f)).wasOk());
    ASSERT_TRUE (a->toggleFavorite (indexOf (*a, "A2")).wasOk());
    ASSERT_TRUE (a->saveUserPreset (namedPreset ("A4")).wasOk());

    const auto fresh = libraryOn (scratch);
    // B's new version of A1 replaces the entry in place, so A1 stays first; new names are appended
    // in the order they were saved. Default is not listed because it replaces entry 0.
    EXPECT_EQ (userNames (*fresh), (std::vector<std::string> { "A1", "B1", "A2", "B2", "B3", "A3", "A4" }));
    // A still had its own A1 with a cutoff of 1 when it wrote again after B had saved 9. A library
    // may therefore write back only what it changed itself and must take the rest from the file.
    EXPECT_EQ (fresh->get (indexOf (*fresh, "A1")).synth.vcfCutoff, 9.0f);
    EXPECT_EQ (fresh->get (0).synth.vcfCutoff, 6.0f);
    // A marked A1 and A2, and B marked B1. B's later save of A1 passes a preset that is not a
    // favourite, yet A's mark on it stays.
    EXPECT_EQ (favouritesOf (*fresh), (std::set<std::string> { "A1", "A2", "B1" }));

    // The last save of a name wins, whoever made it.
    ASSERT_TRUE (a->saveUserPreset (namedPreset ("A1", 1.0f)).wasOk());
    // The index comes from fresh but is used on another library. That holds because saving an
    // existing name does not move it in the list.
    EXPECT_EQ (libraryOn (scratch)->get (indexOf (*fresh, "A1")).synth.vcfCutoff, 1.0f);
}

TEST (LibraryFolder, UnmarkingAFavouriteRemovesItOnlyWhereThisLibraryUnmarkedIt)
{
    tyvtest::ScratchFolder scratch;
    {
        // The inner block closes this library before A and B open, so both start from the same
        // files with X marked.
        const auto setup = libraryOn (scratch);
        ASSERT_TRUE (setup->addUserPresets ({ namedPreset ("X"), namedPreset ("Y") }).wasOk());
        ASSERT_TRUE (setup->toggleFavorite (indexOf (*setup, "X")).wasOk());
    }

    const auto a = libraryOn (scratch);
    const auto b = libraryOn (scratch);
    ASSERT_TRUE (a->toggleFavorite (indexOf (*a, "X")).wasOk()); // A unmarks X
    // If B wrote its whole set, X would come back. Only the mark on Y, the one change B made, may
    // be added to what the file holds, which leaves just Y.
    ASSERT_TRUE (b->toggleFavorite (indexOf (*b, "Y")).wasOk()); // B marks Y, still holding X as marked
    EXPECT_EQ (favouritesOf (*libraryOn (scratch)), (std::set<std::string> { "Y" }));

    // The reverse case: A's own set is empty at this point, and its write must not drop Y merely
    // because A does not know of it. Saving a preset with the favourite flag set marks its name as
    // well.
    ASSERT_TRUE (a->saveUserPreset (namedPreset ("Z", 5.0f, true)).wasOk()); // A never saw Y marked
    EXPECT_EQ (favouritesOf (*libraryOn (scratch)), (std::set<std::string> { "Y", "Z" }));
}

TEST (LibraryFolder, AFileThatCannotBeReadIsMovedAsideNotOverwritten)
{
    tyvtest::ScratchFolder scratch;
    const auto library = libraryOn (scratch);
    ASSERT_TRUE (library->saveUserPreset (namedPreset ("Mine")).wasOk());

    // Cut off in the middle of an attribute, like a write that was interrupted. The library
    // already has Mine in memory, which is why that preset can be written again although its file
    // is replaced by this text.
    const std::string junk = "<TYVESSA_USER_PRESETS><TYVESSA_PRESET name=\"Half";
    writeBytes (scratch / "Tyvessa/user_presets.xml", junk);
    writeBytes (scratch / "Tyvessa/favorites.xml", junk);
    ASSERT_TRUE (library->saveUserPreset (namedPreset ("More")).wasOk());
    ASSERT_TRUE (library->toggleFavorite (indexOf (*library, "More")).wasOk());

    // The moved file must hold the unreadable bytes unchanged, so whatever was in it can still be
    // recovered by hand.
    EXPECT_EQ (readBytes (scratch / "Tyvessa/user_presets (unreadable).xml"), junk);
    EXPECT_EQ (readBytes (scratch / "Tyvessa/favorites (unreadable).xml"), junk);
    const auto fresh = libraryOn (scratch);
    EXPECT_EQ (userNames (*fresh), (std::vector<std::string> { "Mine", "More" }));
    EXPECT_EQ (favouritesOf (*fresh), (std::set<std::string> { "More" }));
}

//==============================================================================
// A write that fails says so; the library keeps the change and writes it
// with the next one.
TEST (LibraryFolder, AWriteThatFailsIsReportedAndCarriedToTheNextWrite)
{
    tyvtest::ScratchFolder scratch;
    const auto library = libraryOn (scratch);
    // A plain file with the folder's name makes it impossible to create the folder, and this also
    // holds for root, whom file permissions would not stop.
    writeBytes (scratch / "Tyvessa", "a file where the folder belongs");

    const auto saved = library->saveUserPreset (namedPreset ("Kept", 2.0f, true));
    EXPECT_TRUE (saved.failed());
    EXPECT_TRUE (saved.getErrorMessage().isNotEmpty());
    EXPECT_EQ (userNames (*library), (std::vector<std::string> { "Kept" })) << "the library keeps the preset";
    // This toggle takes the mark away again; the write fails, but the change stays in memory like
    // the one before.
    EXPECT_TRUE (library->toggleFavorite (indexOf (*library, "Kept")).failed());

    (scratch / "Tyvessa").deleteFile();
    // Kept was saved as marked, unmarked by the failed toggle, and is marked again here, so the
    // set checked below contains it. Had the failed toggle been undone in memory, this call would
    // remove the mark instead.
    ASSERT_TRUE (library->toggleFavorite (indexOf (*library, "Kept")).wasOk());
    ASSERT_TRUE (library->saveUserPreset (namedPreset ("Next")).wasOk());

    const auto fresh = libraryOn (scratch);
    EXPECT_EQ (userNames (*fresh), (std::vector<std::string> { "Kept", "Next" }));
    EXPECT_EQ (fresh->get (indexOf (*fresh, "Kept")).synth.vcfCutoff, 2.0f);
    EXPECT_EQ (favouritesOf (*fresh), (std::set<std::string> { "Kept" }));
    // Each preset also has a file of its own, and the one whose writing failed at first must be
    // made up for too.
    EXPECT_TRUE ((scratch / "Tyvessa/UserPresets/Kept.tyvpreset").existsAsFile());
}

// A full disk halfway through the user-preset file leaves the old file whole.
TEST (LibraryFolder, AFullDiskLeavesTheUserFilesAsTheyWere)
{
    tyvtest::ScratchFolder scratch;
    const auto library = libraryOn (scratch);
    ASSERT_TRUE (library->addUserPresets ({ namedPreset ("One"), namedPreset ("Two") }).wasOk());
    const auto before = readBytes (scratch / "Tyvessa/user_presets.xml");

    // Declared outside the block so that the limit, which applies to every file the process
    // writes, is lifted before the outcome is checked.
    juce::Result saved = juce::Result::ok();
    {
        // The old contents plus 100 bytes would fit, but a third preset takes more than that, so
        // writing gets under way and fails before the end.
        tyvtest::FileSizeLimit limit (before.size() + 100);
        saved = library->saveUserPreset (namedPreset ("Three"));
    }
    EXPECT_TRUE (saved.failed());
    // Equal bytes mean the new contents were not written over the old file; writing in place would
    // have left it cut short.
    EXPECT_EQ (readBytes (scratch / "Tyvessa/user_presets.xml"), before);
    EXPECT_EQ (userNames (*libraryOn (scratch)), (std::vector<std::string> { "One", "Two" }));
}
