/*
 * Imports preset files through the processor and checks four things: the resulting user list, the
 * program that then plays, the message for the user and the files left in the library folder. The
 * fixture writes banks into a scratch folder, and the tests hand these to the processor's import
 * and load calls. User presets are addressed as factory + n, because they follow the factory ones
 * in the list. An inotify watch counts how often a library file is put in place, so it has to
 * exist before the import it measures. A second processor built afterwards shows what really
 * reached the disk.
 */
#include "presets/FileAccess.h"
#include "presets/LibraryFileTools.h"
#include "presets/PresetFiles.h"
#include "presets/PresetXml.h"
#include "support/ProcessorFixture.h"
#include "support/TestNames.h"

#include <set>

#include <sys/inotify.h>
#include <unistd.h>

using tyvtest::engineValue;
using tyvtest::namedPreset;
using tyvtest::readBytes;
using tyvtest::writeBytes;

namespace
{
// Builds the path on each call and creates nothing, so a test may delete the folder, or put a
// plain file in its place, and still name it through here.
juce::File libraryFolder()
{
    return juce::File (tyvtest::configHome()).getChildFile ("Tyvessa");
}

// Counts how often each file of a folder is put in place (written whole
// and renamed onto its name) while it lives.
class ReplacementCounter
{
public:
    // The folder is created first because inotify_add_watch fails with -1 on a path that does not
    // exist. Changes made before construction are not counted.
    explicit ReplacementCounter (const juce::File& folder)
    {
        folder.createDirectory();
        // Without IN_NONBLOCK the read in drain() would wait for further events once the queue is
        // empty, and the test would hang.
        fd = inotify_init1 (IN_NONBLOCK);
        // A rename is reported under its target name, a file written directly when its writer
        // closes it. A temporary file written in the same folder therefore counts under its own
        // name and does not add to the count of the final one.
        watch = inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    // Closing the inotify descriptor also drops its watch, so no separate removal is needed.
    ~ReplacementCounter() { close (fd); }

    bool watching() const { return fd >= 0 && watch >= 0; }

    // Renames onto `name` (and files written in place under it) so far.
    int count (const std::string& name)
    {
        // Events wait in the kernel's queue until they are read, so the tally is brought up to
        // date before each answer. It accumulates over the counter's life and is not reset by
        // asking.
        drain();
        return counts[name];
    }

private:
    // Empties the queue into the tally. One read can return several events packed one after the
    // other, hence the inner walk over the buffer.
    void drain()
    {
        // The bytes are read back as inotify_event structures, so the buffer needs that type's
        // alignment.
        alignas (inotify_event) char buffer[64 * 1024];
        for (;;)
        {
            const auto length = read (fd, buffer, sizeof (buffer));
            // An empty queue gives -1 here because the descriptor does not block. A real read
            // error ends the loop the same way.
            if (length <= 0)
                return;
            for (char* p = buffer; p < buffer + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                // An event about the watched folder itself carries no name and has len 0, so there
                // is nothing to count.
                if (event->len > 0)
                    ++counts[event->name];
                // Records vary in size: len is the space taken by the name including its zero
                // padding, so header plus len leads to the next record.
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

    int fd = -1, watch = -1;
    std::map<std::string, int> counts;
};

// Adds to the processor fixture a scratch folder for the files to import and the index at which
// user presets begin.
class PresetFileImportTest : public tyvtest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        factory = processor->presetLibrary.getFactoryCount();
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which a
    // function returning a file cannot do. Calls that keep the default name write to the same
    // path, so a second bank takes the place of the first.
    juce::File bank (const std::vector<Preset>& presets, const char* fileName = "bank.tyvbank")
    {
        const auto file = scratch / fileName;
        EXPECT_TRUE (PresetFiles::exportBank (file, presets, "Test").wasOk());
        return file;
    }

    std::vector<std::string> userNames() const
    {
        // The view is held in a local for the whole walk, so that size and names come from one and
        // the same list.
        const auto list = processor->presetLibrary.view();
        std::vector<std::string> names;
        for (int i = list->factoryCount; i < list->size(); ++i)
            names.push_back (list->presets[(size_t) i].name);
        return names;
    }

    tyvtest::ScratchFolder scratch;
    // Index of the first user preset: factory is the first entry, factory + 1 the second.
    int factory = 0;
};
} // namespace

TEST_F (PresetFileImportTest, ABankBecomesUserPresetsAndItsLastPresetPlays)
{
    const auto result = processor->importPresetsFromFile (bank ({ namedPreset ("First", 2.0f), namedPreset ("Last", 7.5f) }));
    ASSERT_TRUE (result) << result.message();
    EXPECT_EQ (result.imported, 2);
    EXPECT_EQ (result.message(), "Imported 2 presets");
    EXPECT_EQ (userNames(), (std::vector<std::string> { "First", "Last" }));
    // Two presets were added, at factory and factory + 1, so the last one of the bank is the
    // current program.
    EXPECT_EQ (processor->getCurrentProgram(), factory + 1);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 7.5f);

    // On disk for the next instance.
    TyvAudioProcessor next;
    EXPECT_EQ (next.presetLibrary.size(), factory + 2);
}

// However many presets a bank holds, each user file is written once.
TEST_F (PresetFileImportTest, AnImportWritesEachUserFileOnce)
{
    ReplacementCounter counter (libraryFolder());
    ASSERT_TRUE (counter.watching());

    std::vector<Preset> presets;
    // The third argument is true for seven of the twenty (0, 3, 6 up to 18), which gives the
    // favourites check below something to refuse.
    for (int i = 0; i < 20; ++i)
        presets.push_back (namedPreset ("Imported " + std::to_string (i), (float) i / 4.0f, i % 3 == 0));
    ASSERT_TRUE (processor->importPresetsFromFile (bank (presets)));

    EXPECT_EQ (counter.count ("user_presets.xml"), 1);
    EXPECT_EQ (counter.count ("favorites.xml"), 1);
    EXPECT_TRUE (processor->presetLibrary.getFavoriteIndices().empty()) << "files carry no favourite marks";
}

TEST_F (PresetFileImportTest, ASinglePresetReplacesTheUserEntryOfItsName)
{
    // This leaves "Other", at factory + 1, as the current program. The later check for factory
    // therefore proves that loading "Lead" moved the selection back to the replaced entry.
    ASSERT_TRUE (processor->importPresetsFromFile (bank ({ namedPreset ("Lead", 1.0f), namedPreset ("Other") })));
    const auto file = scratch / "Lead.tyvpreset";
    writeBytes (file, presetToXml (namedPreset ("Lead", 8.0f))->toString().toStdString());

    const auto result = processor->loadPresetFile (file);
    ASSERT_TRUE (result) << result.message();
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Lead", "Other" })) << "the list does not grow";
    EXPECT_EQ (processor->getCurrentProgram(), factory);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 8.0f);

    EXPECT_FALSE (processor->loadPresetFile (bank ({ namedPreset ("A"), namedPreset ("B") })))
        << "a bank is no single preset";
}

TEST_F (PresetFileImportTest, AFileWithoutPresetsChangesNothingAndSaysWhy)
{
    // A good import first gives the failing ones something to damage: a user file with known
    // bytes, a current program and a cutoff of 3.
    ASSERT_TRUE (processor->importPresetsFromFile (bank ({ namedPreset ("Before", 3.0f) })));
    const auto userFile = readBytes (libraryFolder().getChildFile ("user_presets.xml"));
    const int current = processor->getCurrentProgram();
    const auto sizeBefore = processor->presetLibrary.size();

    // The extensions are ones an import reads, but the contents hold no preset: unrelated JSON, an
    // array at the root, foreign XML roots and a file of zero bytes.
    const std::pair<const char*, std::string> junk[] = {
        { "package.json", R"({"name":"my-package","version":"1.0.0"})" },
        { "list.json", R"([{"name":"A","s10":1}])" },
        { "page.xml", "<html/>" },
        { "chain.tyvbank", "<TYVESSA_FX_CHAIN/>" },
        { "empty.tyvessa", "" },
    };
    for (const auto& [name, bytes] : junk)
    {
        const auto file = scratch / name;
        writeBytes (file, bytes);
        // All three entry points run before the loop body sees the first result, since the list is
        // built in full beforehand.
        for (const auto& result : { processor->importPresetsFromFile (file), processor->loadPresetFile (file),
                                    processor->importDroppedPresets (file) })
        {
            EXPECT_FALSE (result) << name;
            EXPECT_EQ (result.imported, 0);
            EXPECT_TRUE (result.message().contains (name)) << result.message();
        }
    }

    EXPECT_EQ (processor->presetLibrary.size(), sizeBefore);
    EXPECT_EQ (processor->getCurrentProgram(), current);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 3.0f);
    EXPECT_EQ (readBytes (libraryFolder().getChildFile ("user_presets.xml")), userFile);
}

TEST_F (PresetFileImportTest, ADroppedFolderBringsInEveryPresetFileInsideAndKeepsTheCurrentProgram)
{
    const auto dropped = scratch / "Dropped";
    // The upper-case extension checks that files are matched without regard to case.
    PresetFiles::exportBank (dropped.getChildFile ("Two.TYVBANK"), { namedPreset ("Bank A"), namedPreset ("Bank B") }, "Two");
    writeBytes (dropped.getChildFile ("one.json"), R"({"name":"Json One","s10":2})");
    writeBytes (dropped.getChildFile ("bank.tyvessa"), R"({"bankName":"J","presets":[{"name":"Json A","s1":1},{"name":"Json B","s1":2}]})");
    writeBytes (dropped.getChildFile ("Solo.tyvpreset"), presetToXml (namedPreset ("Solo"))->toString().toStdString());
    // An XML declaration may stand only at the very start of a document, so it is left out of an
    // element that is wrapped in another one below.
    const auto olderElement = presetToXml (namedPreset ("Older Bank"))->toString (juce::XmlElement::TextFormat().withoutHeader());
    writeBytes (dropped.getChildFile ("Older.xml"), "<TYV_SOUND_BANK name=\"Older\">" + olderElement.toStdString() + "</TYV_SOUND_BANK>");
    writeBytes (dropped.getChildFile ("junk.json"), R"({"hello":"world"})");
    writeBytes (dropped.getChildFile ("settings.xml"), "<SETTINGS volume=\"3\"/>");
    // The content would make a valid preset, so only the extension keeps it out. The next file is
    // kept out only by lying in a subfolder.
    writeBytes (dropped.getChildFile ("notes.txt"), R"({"name":"Not Read","s10":2})");
    writeBytes (dropped.getChildFile ("Inner/deeper.json"), R"({"name":"Not Read Either","s10":2})");

    processor->setCurrentProgram (0);
    ReplacementCounter counter (libraryFolder());
    const auto result = processor->importDroppedPresets (dropped);

    ASSERT_TRUE (result) << result.message();
    // Two.TYVBANK gives 2, one.json 1, bank.tyvessa 2, Solo 1 and Older.xml 1, together 7. The 2
    // skipped files are junk.json and settings.xml; the text file and the subfolder do not enter
    // that count.
    EXPECT_EQ (result.imported, 7);
    EXPECT_EQ (result.skippedFiles, 2);
    EXPECT_EQ (result.message(), "Imported 7 presets (2 files without presets skipped)");
    auto names = userNames();
    // The order in which a folder's files are found is not fixed, so the names are compared
    // sorted.
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "Bank A", "Bank B", "Json A", "Json B", "Json One", "Older Bank", "Solo" }));
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (counter.count ("user_presets.xml"), 1);

    const auto empty = scratch / "Empty";
    empty.createDirectory();
    const auto none = processor->importDroppedPresets (empty);
    EXPECT_FALSE (none);
    EXPECT_TRUE (none.message().contains ("Empty")) << none.message();
}

TEST_F (PresetFileImportTest, PresetsThatCannotBeSavedAreKeptForTheSessionAndTheUserIsTold)
{
    libraryFolder().deleteRecursively();
    // A plain file at the folder's path makes it impossible to create the folder or write anything
    // inside it.
    writeBytes (libraryFolder(), "in the way");

    const auto result = processor->importPresetsFromFile (bank ({ namedPreset ("Session Only") }));
    // The import counts as a success although saving failed; the failure is reported separately in
    // saveFailure and in the message.
    EXPECT_TRUE (result);
    EXPECT_TRUE (result.saveFailure.isNotEmpty());
    EXPECT_TRUE (result.message().contains ("not saved")) << result.message();
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Session Only" }));
    // Frees the path again, so that the library folder can be created there later.
    libraryFolder().deleteFile();
}

//==============================================================================
// Names that hold what XML cannot carry: the import cleans them, so that the
// library's files stay readable and nothing the user had is lost.
namespace
{
// One row of the parameterised test: the raw bytes of a file, the name to write it under and a
// description that also becomes the test's name.
struct BrokenNameCase
{
    const char* description;
    const char* fileName;
    std::string bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenNameCase. Without it a failure would print the object as raw bytes.
void PrintTo (const BrokenNameCase& c, std::ostream* os)
{
    *os << c.description;
}

class BrokenNameImportTest : public PresetFileImportTest, public testing::WithParamInterface<BrokenNameCase>
{
};
} // namespace

TEST_P (BrokenNameImportTest, IsStoredUnderAValidNameAndEveryUserFileStaysReadable)
{
    const auto& c = GetParam();
    // The three bytes are U+FFFD, the replacement character, in UTF-8. Both rows must end at this
    // same name, one replacement character for the whole surrogate.
    const std::string cleaned = "Lead \xef\xbf\xbd X";
    ASSERT_TRUE (processor->importPresetsFromFile (bank ({ namedPreset ("Before", 3.0f) })));
    // Creates a favourites file before the broken name arrives, so the test can see that the
    // earlier mark survives.
    ASSERT_EQ (processor->presetLibrary.toggleFavorite (factory).wasOk(), true);

    const auto file = scratch / c.fileName;
    writeBytes (file, c.bytes);
    const auto result = processor->importPresetsFromFile (file);
    ASSERT_TRUE (result) << result.message();
    EXPECT_TRUE (result.saveFailure.isEmpty()) << result.message();
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Before", cleaned }));
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 2.5f);

    // Marked as a favourite, the name reaches the favourites file too.
    EXPECT_TRUE (processor->presetLibrary.toggleFavorite (factory + 1).wasOk());

    for (const char* name : { "user_presets.xml", "favorites.xml" })
    {
        std::unique_ptr<juce::XmlElement> root;
        const auto read = FileAccess::readXml (libraryFolder().getChildFile (name), root);
        EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
    }

    // The next instance has every user preset and favourite; its next save
    // finds nothing it cannot read to move aside.
    TyvAudioProcessor next;
    const auto list = next.presetLibrary.view();
    // Fatal, because the next lines index into the list up to factory + 1.
    ASSERT_EQ (list->size(), factory + 2);
    EXPECT_EQ (list->presets[(size_t) factory].name, "Before");
    EXPECT_EQ (list->presets[(size_t) factory + 1].name, cleaned);
    EXPECT_EQ (list->favorites, (std::set<std::string> { "Before", cleaned }));
    // Saving is what would move an unreadable file aside, so the search for such a file comes
    // after it.
    EXPECT_TRUE (next.presetLibrary.saveUserPreset (namedPreset ("After")).wasOk());
    for (const auto& f : libraryFolder().findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_FALSE (f.getFileName().contains ("unreadable")) << f.getFileName();
}

// In the JSON row the raw string keeps the backslash, so the parser meets an escape for U+D800;
// the XML row holds the same code point as three UTF-8-style bytes. The generator at the end turns
// descriptions into identifiers, because GoogleTest rejects test names with spaces.
INSTANTIATE_TEST_SUITE_P (
    PresetFileImport, BrokenNameImportTest,
    testing::Values (
        BrokenNameCase { "a JSON preset whose name holds a lone surrogate", "lead.json", R"({"name":"Lead \ud800 X","s10":2.5})" },
        BrokenNameCase { "an XML bank whose name holds an encoded surrogate", "lead.tyvbank",
                         "<TYVESSA_SOUND_BANK name=\"B\"><TYVESSA_PRESET name=\"Lead \xed\xa0\x80 X\" s10=\"2.5\"/></TYVESSA_SOUND_BANK>" }),
    [] (const testing::TestParamInfo<BrokenNameCase>& row) { return tyvtest::identifierWords (row.param.description, true); });

// A bank that repeats one name many times adds one entry, the last of them,
// and says so.
TEST_F (PresetFileImportTest, ABankRepeatingANameCountsTheEntriesItReallyAdds)
{
    std::string bytes = "<TYVESSA_SOUND_BANK name=\"Same\">";
    for (int i = 0; i < 1000; ++i)
        bytes += "<TYVESSA_PRESET name=\"Same\" s10=\"" + std::to_string (i % 10) + "\"/>";
    // The bank now holds 1002 presets under two names: 1001 times "Same" and once "Other". Two
    // entries remain, so 1000 gave way.
    bytes += "<TYVESSA_PRESET name=\"Other\" s10=\"1\"/><TYVESSA_PRESET name=\"Same\" s10=\"8.5\"/></TYVESSA_SOUND_BANK>";
    const auto file = scratch / "same.tyvbank";
    writeBytes (file, bytes);

    const auto result = processor->importPresetsFromFile (file);
    ASSERT_TRUE (result) << result.message();
    EXPECT_EQ (result.imported, 2);
    EXPECT_EQ (result.message(), "Imported 2 presets (1000 more gave way to a later preset of the same name)");
    // "Same" keeps the place of its first appearance although its last version comes after
    // "Other". That is why the current program below is factory and not factory + 1.
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Same", "Other" }));
    EXPECT_EQ (processor->getCurrentProgram(), factory);
    EXPECT_EQ (engineValue (*processor, "SYNTH_VCF_CUTOFF"), 8.5f);
}
