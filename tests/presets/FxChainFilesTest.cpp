/*
 * Exercises the storage of effect chains and of their favourites under a scratch folder that
 * stands in for the user's data folder. The chain tests choose the folder, scan it, build a file
 * from a name, and write and read chains back. The favourites tests save and load a set of names,
 * with an older folder as a source for reading only. Refused input runs through both halves: a
 * failed read must leave the caller's record or set as it was, so tests fill it with known values
 * first. A failed write must leave the old bytes in place.
 */
#include "presets/FxChainFiles.h"
#include "presets/LibraryFileTools.h"
#include "support/TestNames.h"

using tyvtest::readBytes;
using tyvtest::writeBytes;

namespace
{
// Builds a chain of six empty slots and gives only the first a type. That number and the name are
// the marks by which tests recognise the chain after a read.
FxChainPreset chainNamed (const juce::String& name, int firstType)
{
    FxChainPreset chain;
    chain.name = name;
    chain.category = "User";
    chain.slots.assign (6, emptyChainSlot());
    chain.slots[0].typeId = firstType;
    return chain;
}

// The "name" attributes of a favourites file, in file order.
std::vector<std::string> favouriteFileNames (const juce::File& file)
{
    std::vector<std::string> names;
    // Reads with JUCE's own parser rather than the loader under test. Children of any tag are
    // taken, and a file that does not parse gives an empty list.
    if (auto root = juce::parseXML (file))
        for (const auto* child : root->getChildIterator())
            names.push_back (child->getStringAttribute ("name").toStdString());
    return names;
}

//==============================================================================
TEST (FxChainFolder, OursWhenItExistsElseTheOlderOneElseOursCreated)
{
    tyvtest::ScratchFolder scratch;
    const auto ours = scratch / "Tyvessa/FXChains";
    const auto older = scratch / "TYV/FXChains";

    EXPECT_EQ (fxChainsFolder (scratch.get()), ours);
    EXPECT_TRUE (ours.isDirectory()) << "created when neither exists";

    // The first call has just created our folder, and it would win over the older one, so it must
    // go before the fallback can be tested.
    ours.deleteRecursively();
    older.createDirectory();
    EXPECT_EQ (fxChainsFolder (scratch.get()), older);
    EXPECT_FALSE (ours.exists()) << "the older folder is used as it is";

    // With both folders present ours is chosen, even though it is empty.
    ours.createDirectory();
    EXPECT_EQ (fxChainsFolder (scratch.get()), ours);
}

TEST (FxChainFolder, ScanListsOnlyChainFilesOfTheFolderItself)
{
    tyvtest::ScratchFolder scratch;
    const auto folder = fxChainsFolder (scratch.get());
    writeBytes (folder.getChildFile ("A.tyvfx"), "<TYVESSA_FX_CHAIN/>");
    writeBytes (folder.getChildFile ("B.tyvfx"), "<TYVESSA_FX_CHAIN/>");
    writeBytes (folder.getChildFile ("notes.txt"), "x");
    writeBytes (folder.getChildFile ("deeper/C.tyvfx"), "<TYVESSA_FX_CHAIN/>");
    // A folder with the right extension: matching on the name alone would list it as a chain.
    folder.getChildFile ("Folder.tyvfx").createDirectory();

    juce::StringArray names;
    for (const auto& file : scanUserFxChains (folder))
        names.add (file.getFileName());
    // Directory listings come in no promised order, so the names are sorted before they are
    // compared.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "A.tyvfx,B.tyvfx");
    EXPECT_TRUE (scanUserFxChains (scratch / "missing").isEmpty());
}

//==============================================================================
TEST (FxChainFile, WrittenFileReadsBackAndHoldsTheXmlDeclaration)
{
    tyvtest::ScratchFolder scratch;
    const auto file = userFxChainFile (fxChainsFolder (scratch.get()), "My Chain");
    EXPECT_EQ (file.getFileName(), "My Chain.tyvfx");

    ASSERT_TRUE (writeFxChainFile (file, chainNamed ("My Chain", 28)).wasOk());
    // With a start position of 0, rfind can match only at the very beginning, so the result 0
    // means the file starts with the declaration.
    EXPECT_EQ (readBytes (file).rfind ("<?xml", 0), 0u);

    FxChainPreset back;
    ASSERT_TRUE (readFxChainFile (file, back).wasOk());
    EXPECT_EQ (back.name, "My Chain");
    EXPECT_EQ (back.slots[0].typeId, 28);

    // Nothing but the file is left in the folder: the temporary went onto it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counted again with hidden files included, because a temporary file with a leading dot would
    // escape the count above.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (FxChainFile, NameThatReachesOutOfTheFolderStaysInIt)
{
    tyvtest::ScratchFolder scratch;
    const auto folder = fxChainsFolder (scratch.get());
    // The names cover relative and absolute paths, the parent folder itself, a subfolder and no
    // name at all. Whatever the name turns into, the file must lie directly in the folder, carry
    // the extension, and not start with a dot, which would make it hidden.
    for (const juce::String name : { "../../escape", "/etc/passwd", "..", "sub/dir", "" })
    {
        const auto file = userFxChainFile (folder, name);
        EXPECT_EQ (file.getParentDirectory(), folder) << name;
        EXPECT_TRUE (file.getFileName().endsWith (".tyvfx")) << name;
        EXPECT_FALSE (file.getFileName().startsWith (".")) << name;
    }
}

// Files that are not chains are refused with a message that names them, and
// the record keeps what it held.
struct RefusedFile
{
    const char* description;
    std::string bytes;
    // A fragment of the expected reason, so that a file refused on other grounds does not pass.
    const char* messagePart;
};

void PrintTo (const RefusedFile& c, std::ostream* os)
{
    *os << c.description;
}

// The row of 200 opening brackets is not well-formed XML, yet its expected message is about
// nesting: the depth has to be judged before a parse error can be reported. The foreign root is
// the opposite case, well-formed and shallow, and refused for its tag alone.
std::vector<RefusedFile> refusedFiles()
{
    return {
        { "foreign root", "<TYVESSA_PRESET name=\"x\"/>", "is not an FX chain" },
        { "not xml", "hello there", "not plain XML" },
        { "deeper than any chain", std::string (200, '<') + "a>", "nests" },
        { "nested elements beyond the depth limit", [] {
              // The root plus 100 slots makes 101 levels. Each tag is closed, so depth is the only
              // ground for refusal.
              std::string s = "<TYVESSA_FX_CHAIN>";
              for (int i = 0; i < 100; ++i)
                  s += "<SLOT>";
              for (int i = 0; i < 100; ++i)
                  s += "</SLOT>";
              return s + "</TYVESSA_FX_CHAIN>";
          }(),
          "nests" },
        { "not text", std::string ("<TYVESSA_FX_CHAIN name=\"\xff\xfe\"/>"), "not UTF-8" },
        { "empty", "", "is empty" },
    };
}

class FxChainFileRefusal : public testing::TestWithParam<RefusedFile>
{
};

TEST_P (FxChainFileRefusal, LeavesTheRecordAndSaysWhy)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "Bad.tyvfx";
    writeBytes (file, GetParam().bytes);

    // Filled before the read, so that a reader which clears or partly fills the record before it
    // finds the error is caught.
    auto chain = chainNamed ("kept", 7);
    const auto result = readFxChainFile (file, chain);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Bad.tyvfx")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains (GetParam().messagePart)) << result.getErrorMessage();
    EXPECT_EQ (chain.name, "kept");
    EXPECT_EQ (chain.slots[0].typeId, 7);
}

INSTANTIATE_TEST_SUITE_P (Cases, FxChainFileRefusal, testing::ValuesIn (refusedFiles()),
                          [] (const testing::TestParamInfo<RefusedFile>& row) {
                              return tyvtest::identifierWords (row.param.description, false);
                          });

TEST (FxChainFile, OversizedFileIsRefusedUnread)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "Huge.tyvfx";
    {
        // The block closes the stream, so the whole file is written out before it is read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.writeText ("<TYVESSA_FX_CHAIN name=\"", false, false, nullptr);
        const std::string block (1024 * 1024, 'a');
        // 17 blocks of 1 MiB form one long name attribute. Together with the text around them they
        // make a well-formed chain, so only the size speaks against it.
        for (int i = 0; i < 17; ++i)
            out.write (block.data(), block.size());
        out.writeText ("\"/>", false, false, nullptr);
    }

    FxChainPreset chain;
    const auto result = readFxChainFile (file, chain);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("larger than")) << result.getErrorMessage();
}

TEST (FxChainFile, FullDiskLeavesTheOldFileAndSaysSo)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "Chain.tyvfx";
    ASSERT_TRUE (writeFxChainFile (file, chainNamed ("First", 1)).wasOk());
    const auto before = readBytes (file);

    juce::Result written = juce::Result::ok();
    {
        // The limit equals the size of the old file, which therefore fits exactly, while anything
        // longer fails partway.
        tyvtest::FileSizeLimit full ((rlim_t) before.size());
        // "Longer " repeated 400 times is a name of 2800 characters against the 5 of "First",
        // which takes the new file well past the limit.
        written = writeFxChainFile (file, chainNamed (juce::String::repeatedString ("Longer ", 400), 2));
    }
    EXPECT_TRUE (written.failed());
    EXPECT_EQ (readBytes (file), before);
}

//==============================================================================
TEST (FxFavourites, FullDiskLeavesTheOldFileAndSaysSo)
{
    tyvtest::ScratchFolder scratch;
    ASSERT_TRUE (saveFxFavourites ({ "One" }, scratch.get()).wasOk());
    const auto file = scratch / "Tyvessa/fx_favorites.xml";
    const auto before = readBytes (file);

    // 200 names against the single one already saved make sure that the new file outgrows the
    // limit taken from the old one.
    std::set<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.insert ("Chain " + std::to_string (i));
    juce::Result written = juce::Result::ok();
    {
        tyvtest::FileSizeLimit full ((rlim_t) before.size());
        written = saveFxFavourites (many, scratch.get());
    }
    EXPECT_TRUE (written.failed());
    EXPECT_EQ (readBytes (file), before);
}

TEST (FxFavourites, WrittenInByteOrderOfTheNames)
{
    tyvtest::ScratchFolder scratch;
    const std::set<std::string> names { "Zeta", "alpha", "\xc3\x84rger", "Beta", "Bypass / Default Clean", "beta" };
    ASSERT_TRUE (saveFxFavourites (names, scratch.get()).wasOk());

    const auto file = scratch / "Tyvessa/fx_favorites.xml";
    EXPECT_EQ (readBytes (file).rfind ("<?xml", 0), 0u);
    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "FX_FAVORITES");
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "FAV");

    // In byte order the capitals come before the small letters ('Z' is 0x5a, 'a' is 0x61), and the
    // UTF-8 letter starting with 0xc3 comes last. A sort by locale or without regard to case would
    // put "alpha" first.
    const std::vector<std::string> byteOrder { "Beta", "Bypass / Default Clean", "Zeta", "alpha", "beta", "\xc3\x84rger" };
    EXPECT_EQ (favouriteFileNames (file), byteOrder);

    std::set<std::string> back;
    ASSERT_TRUE (loadFxFavourites (back, scratch.get()).wasOk());
    EXPECT_EQ (back, names);
    EXPECT_TRUE (isFxFavourite (back, juce::String::fromUTF8 ("\xc3\x84rger")));
    // The set holds "alpha", so this shows that the lookup respects case.
    EXPECT_FALSE (isFxFavourite (back, "ALPHA"));
}

TEST (FxFavourites, OlderFolderIsReadWhenOursHasNoneAndNeverWritten)
{
    tyvtest::ScratchFolder scratch;
    const auto older = scratch / "TYV/fx_favorites.xml";
    writeBytes (older, "<FX_FAVORITES><FAV name=\"Old One\"/><OTHER name=\"x\"/></FX_FAVORITES>");

    std::set<std::string> set { "stale" };
    ASSERT_TRUE (loadFxFavourites (set, scratch.get()).wasOk());
    // Loading replaces the set rather than adding to it, so "stale" is gone. The OTHER element is
    // passed over although it has a name.
    EXPECT_EQ (set, (std::set<std::string> { "Old One" }));

    set.insert ("New");
    ASSERT_TRUE (saveFxFavourites (set, scratch.get()).wasOk());
    // "x" appears here because the helper takes children of any tag. The older file still has its
    // two entries, so the save went to our folder alone.
    EXPECT_EQ (favouriteFileNames (older), (std::vector<std::string> { "Old One", "x" }));
    EXPECT_EQ (favouriteFileNames (scratch / "Tyvessa/fx_favorites.xml"), (std::vector<std::string> { "New", "Old One" }));
}

TEST (FxFavourites, MissingFileLeavesTheSet)
{
    tyvtest::ScratchFolder scratch;
    std::set<std::string> set { "kept" };
    // No file is not an error: the call succeeds and, unlike a load that finds a file, does not
    // empty the set.
    EXPECT_TRUE (loadFxFavourites (set, scratch.get()).wasOk());
    EXPECT_EQ (set, (std::set<std::string> { "kept" }));
}

TEST (FxFavourites, ForeignFileIsRefusedWithAMessageAndMovedAsideBeforeAWrite)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "Tyvessa/fx_favorites.xml";
    // Well-formed XML with the same FAV children but another root tag, so a loader that looked
    // only at the children would accept a list of a different kind.
    const std::string foreign = "<TYVESSA_FAVORITES><FAV name=\"a preset\"/></TYVESSA_FAVORITES>";
    writeBytes (file, foreign);

    std::set<std::string> set { "kept" };
    const auto read = loadFxFavourites (set, scratch.get());
    ASSERT_TRUE (read.failed());
    EXPECT_TRUE (read.getErrorMessage().contains ("fx_favorites.xml")) << read.getErrorMessage();
    EXPECT_TRUE (read.getErrorMessage().contains ("TYVESSA_FAVORITES")) << read.getErrorMessage();
    EXPECT_EQ (set, (std::set<std::string> { "kept" }));

    // The save succeeds even though a file it cannot read is in its way. That file is first
    // renamed, with its bytes unchanged, so its content is still there after the new list has
    // taken its place.
    ASSERT_TRUE (saveFxFavourites (set, scratch.get()).wasOk());
    EXPECT_EQ (favouriteFileNames (file), (std::vector<std::string> { "kept" }));
    EXPECT_EQ (readBytes (scratch / "Tyvessa/fx_favorites (unreadable).xml"), foreign);
}

TEST (FxFavourites, OversizedFileIsRefused)
{
    tyvtest::ScratchFolder scratch;
    std::string text = "<FX_FAVORITES>";
    // Grown past 17 MiB from valid entries under the right root, so the size is the only reason to
    // refuse the file.
    while (text.size() < (size_t) (17 * 1024 * 1024))
        text += "<FAV name=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"/>";
    writeBytes (scratch / "Tyvessa/fx_favorites.xml", text + "</FX_FAVORITES>");

    std::set<std::string> set { "kept" };
    const auto read = loadFxFavourites (set, scratch.get());
    ASSERT_TRUE (read.failed());
    EXPECT_TRUE (read.getErrorMessage().contains ("larger than")) << read.getErrorMessage();
    EXPECT_EQ (set.size(), 1u);
}
} // namespace
