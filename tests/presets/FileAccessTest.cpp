/*
 * Checks whole-file writing, text reading, and the XML and JSON limits of FileAccess against real
 * files in a scratch folder. The write tests put known bytes in place, provoke a failure, and then
 * compare the bytes and count the folder's entries, so both damage and leftovers show. The read
 * tests use tables of byte strings and special files, and look for the file's name or the reason
 * in the error message. Parsing is tested on strings, where depth and number length are bounded
 * before a parser result is accepted. Failures come back as juce::Result, with the output passed
 * by reference.
 */
#include "presets/FileAccess.h"
#include "presets/LibraryFileTools.h"
#include "support/TestNames.h"

#include <sys/stat.h>

using tyvtest::readBytes;
using tyvtest::writeBytes;

//==============================================================================
TEST (FileAccess, AWholeWriteReplacesTheFileAndLeavesNothingBeside)
{
    tyvtest::ScratchFolder scratch;
    const auto target = scratch / "deep/er/file.xml";

    ASSERT_TRUE (FileAccess::writeWhole (target, "first", 5).wasOk()) << "missing folders are created";
    ASSERT_TRUE (FileAccess::writeWhole (target, "second", 6).wasOk());
    EXPECT_EQ (readBytes (target), "second");

    // The search flags do not exclude hidden files, so a temporary file whose name starts with a
    // dot would be counted too.
    const auto beside = target.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    EXPECT_EQ (beside.size(), 1) << "no temporary file is left behind";
}

// A disk that fills up halfway through must leave the old file as it was and
// say so; a writer that truncates first, or renames whatever it managed to
// write, loses the user's file.
TEST (FileAccess, AWriteThatFailsHalfwayLeavesTheOldFileWholeAndSaysSo)
{
    tyvtest::ScratchFolder scratch;
    const auto target = scratch / "user_presets.xml";
    const std::string old (1000, 'o');
    writeBytes (target, old);

    // 64 KiB against a limit of 4096 bytes makes the write stop partway, while the old 1000 bytes
    // lie well below the limit.
    const std::string bigger (64 * 1024, 'n');
    juce::Result result = juce::Result::ok();
    {
        // The inner block ends the limit's life before the checks, so they run with normal file
        // access. The result is declared outside to survive it.
        tyvtest::FileSizeLimit limit (4096);
        result = FileAccess::writeWhole (target, bigger.data(), bigger.size());
    }

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("user_presets.xml")) << result.getErrorMessage();
    EXPECT_EQ (readBytes (target), old);
    EXPECT_EQ (scratch.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "the half-written temporary file is removed";
}

TEST (FileAccess, NothingTooLargeToReadBackIsWritten)
{
    tyvtest::ScratchFolder scratch;
    const auto target = scratch / "huge.tyvbank";
    writeBytes (target, "old");
    // One byte past the limit is the smallest size that must be refused, so an off-by-one in the
    // comparison shows here.
    const std::vector<char> huge ((size_t) FileAccess::maxFileBytes + 1, 'x');

    const auto result = FileAccess::writeWhole (target, huge.data(), huge.size());
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("16 MB")) << result.getErrorMessage();
    EXPECT_EQ (readBytes (target), "old");
}

TEST (FileAccess, AFolderInTheWayIsNeverReplaced)
{
    tyvtest::ScratchFolder scratch;
    const auto target = scratch / "favorites.xml";
    // Writing a file below the target turns favorites.xml itself into a folder. Its content is
    // compared afterwards, because a replace that deletes the target first would take the folder's
    // files with it.
    writeBytes (target.getChildFile ("inside.txt"), "keep");

    EXPECT_TRUE (FileAccess::writeWhole (target, "x", 1).failed());
    EXPECT_EQ (readBytes (target.getChildFile ("inside.txt")), "keep");

    // A file where the folder should be.
    const auto blocked = scratch / "file/below.xml";
    // Here the parent of the target is a plain file, so the missing folder cannot be created. The
    // write has to fail without removing that file to make room.
    writeBytes (scratch / "file", "plain");
    EXPECT_TRUE (FileAccess::writeWhole (blocked, "x", 1).failed());
    EXPECT_EQ (readBytes (scratch / "file"), "plain");
}

//==============================================================================
namespace
{
struct TextCase
{
    const char* description;
    // A std::string rather than a C string, because UTF-16 input contains zero bytes that would
    // cut a C string short.
    std::string bytes;
    const char* expectedText; // nullptr: the read fails
};

// GoogleTest finds this overload by the argument's type and prints the description in its output
// instead of a dump of the struct's bytes.
void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.description;
}

// Encodes zero-terminated text as UTF-16 bytes behind a byte-order mark, whatever the byte order
// of the machine. The letter é, 0x00e9, becomes 00 e9 in big-endian order and e9 00 in
// little-endian order. The text cannot contain U+0000, since that ends the loop.
std::string utf16 (const char16_t* text, bool bigEndian)
{
    std::string out = bigEndian ? std::string ("\xfe\xff") : std::string ("\xff\xfe");
    for (const char16_t* p = text; *p != 0; ++p)
    {
        const char hi = (char) (*p >> 8), lo = (char) (*p & 0xff);
        out += bigEndian ? std::string { hi, lo } : std::string { lo, hi };
    }
    return out;
}

class ReadTextTest : public testing::TestWithParam<TextCase>
{
};
} // namespace

TEST_P (ReadTextTest, ReadsTextOrSaysWhyNot)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "input.txt";
    writeBytes (file, GetParam().bytes);

    juce::String text;
    const auto result = FileAccess::readText (file, text);
    if (GetParam().expectedText == nullptr)
    {
        EXPECT_TRUE (result.failed());
        // The message has to open with the bare file name and a space, so it reads as a sentence
        // about the file.
        EXPECT_TRUE (result.getErrorMessage().startsWith ("input.txt ")) << result.getErrorMessage();
    }
    else
    {
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (text, juce::String::fromUTF8 (GetParam().expectedText));
    }
}

// The last row passes its length of 8 explicitly, because the literal holds zero bytes and would
// otherwise end after the first character. It has no mark, so nothing announces UTF-16 and the
// read is expected to fail. A lone mark counts as no text, just like an empty file. The
// description also becomes the test's name, so it must stay unique among the rows once turned into
// an identifier.
INSTANTIATE_TEST_SUITE_P (
    FileAccess, ReadTextTest,
    testing::Values (TextCase { "plain UTF-8", "<a/>", "<a/>" },
                     TextCase { "UTF-8 with a byte-order mark", "\xef\xbb\xbf<a n=\"\xc3\xa9\"/>", "<a n=\"\xc3\xa9\"/>" },
                     TextCase { "UTF-16 little-endian with a mark", utf16 (u"<a n=\"\u00e9\"/>", false), "<a n=\"\xc3\xa9\"/>" },
                     TextCase { "UTF-16 big-endian with a mark", utf16 (u"<a/>", true), "<a/>" },
                     TextCase { "empty", "", nullptr },
                     TextCase { "only a byte-order mark", "\xef\xbb\xbf", nullptr },
                     TextCase { "not UTF-8", "<a n=\"\xff\xfe\x80\"/>", nullptr },
                     TextCase { "UTF-16 without a mark", std::string ("<\0a\0/\0>\0", 8), nullptr }),
    [] (const testing::TestParamInfo<TextCase>& row) { return tyvtest::identifierWords (row.param.description, true); });

TEST (FileAccess, ReadingRefusesFoldersMissingOversizedAndUnreadableFiles)
{
    tyvtest::ScratchFolder scratch;
    juce::String text;

    // The second argument does two jobs: it must occur in the error message, and it labels the
    // failure. A refusal for the wrong reason therefore fails the test as well.
    const auto expectFailure = [&] (const juce::File& file, const char* why) {
        const auto result = FileAccess::readText (file, text);
        EXPECT_TRUE (result.failed()) << why;
        EXPECT_TRUE (result.getErrorMessage().contains (why)) << result.getErrorMessage();
    };

    expectFailure (scratch / "missing.tyvbank", "does not exist");

    (scratch / "folder.tyvbank").createDirectory();
    expectFailure (scratch / "folder.tyvbank", "folder");

    // One byte over the limit, stored sparse.
    const auto big = scratch / "big.tyvbank";
    {
        // The stream is closed at the end of this block, so the last byte is on file before the
        // size is checked and the read begins.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (FileAccess::maxFileBytes);
        out.writeByte ('x');
    }
    ASSERT_EQ (big.getSize(), FileAccess::maxFileBytes + 1);
    expectFailure (big, "larger than 16 MB");

    // A pipe would keep a reader waiting for a writer that never comes.
    const auto pipe = scratch / "pipe.json";
    // Nothing ever opens the other end, so a reader that opened the pipe in blocking mode would
    // hang the test rather than fail it.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    expectFailure (pipe, "not a regular file");

    // A file that opens but whose every read fails.
    expectFailure (juce::File ("/proc/self/mem"), "cannot be read");

    // Root may open a file whatever its permission bits say, so mode 0 would refuse nothing and
    // the case would fail.
    if (! tyvtest::runningAsRoot())
    {
        const auto locked = scratch / "locked.tyvbank";
        writeBytes (locked, "<a/>");
        ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
        expectFailure (locked, "cannot be opened");
    }
}

//==============================================================================
TEST (FileAccess, XmlIsParsedOnlyWithinTheNestingBound)
{
    // The 200 elements are correctly closed, so the document is well formed and only its depth can
    // be the reason for the refusal.
    juce::String nested;
    for (int i = 0; i < 200; ++i)
        nested << "<e>";
    for (int i = 0; i < 200; ++i)
        nested << "</e>";

    std::unique_ptr<juce::XmlElement> root;
    const auto deep = FileAccess::parseXml (nested, "deep.xml", root);
    EXPECT_TRUE (deep.failed());
    EXPECT_TRUE (deep.getErrorMessage().startsWith ("deep.xml ")) << deep.getErrorMessage();
    EXPECT_EQ (root, nullptr);

    // The same pointer is used again, which shows that the refused document does not stand in the
    // way of a later success.
    EXPECT_TRUE (FileAccess::parseXml ("<a><b c=\"1\"/></a>", "fine.xml", root).wasOk());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "a");

    // Both inputs are shallow, so these failures come from the parse and not from the nesting
    // bound: one has a closing tag that does not match, the other has no element at all.
    EXPECT_TRUE (FileAccess::parseXml ("<a><b></a>", "broken.xml", root).failed());
    EXPECT_TRUE (FileAccess::parseXml ("just words", "words.xml", root).failed());
}

namespace
{
struct JsonCase
{
    const char* description;
    std::string text;
    // The expected answer of checkJsonLimits alone. True does not promise that the text is valid
    // JSON.
    bool withinLimits;
};

void PrintTo (const JsonCase& c, std::ostream* os)
{
    *os << c.description;
}

// A depth of 3 gives "[[[]]]": balanced, so depth is the only thing wrong with it when it is
// refused.
std::string nestedArrays (int depth)
{
    return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']');
}

class JsonLimitsTest : public testing::TestWithParam<JsonCase>
{
};
} // namespace

TEST_P (JsonLimitsTest, JsonReachesTheReaderOnlyWithinItsLimits)
{
    const auto& c = GetParam();
    EXPECT_EQ (FileAccess::checkJsonLimits (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())).wasOk(),
               c.withinLimits);

    // Whatever passes is safe to parse and fails or succeeds as JSON would.
    if (c.withinLimits)
    {
        // The outcome is dropped on purpose: text within the limits may still be bad JSON. The
        // call has to come back without crashing, which is what the limits are for.
        juce::var value;
        (void) FileAccess::parseJson (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), "x.json", value);
    }
}

// The rows pin what the check counts. An object around maxJsonDepth arrays is one level too deep,
// so braces and brackets share one count. Brackets and digits inside either kind of quotes are
// skipped, and an escaped quote does not close a string. Eighteen digits pass; nineteen nines
// exceed the largest 64-bit integer, 9223372036854775807, and are refused. Digits after the point
// are free, while an integer part of twenty is refused even with a fraction. Leading zeros of an
// exponent do not count, so thirty of them before a 5 pass.
INSTANTIATE_TEST_SUITE_P (
    FileAccess, JsonLimitsTest,
    testing::Values (
        JsonCase { "nesting at the bound", nestedArrays (FileAccess::maxJsonDepth), true },
        JsonCase { "nesting one past the bound", nestedArrays (FileAccess::maxJsonDepth + 1), false },
        JsonCase { "deep nesting that never closes", std::string (100000, '['), false },
        JsonCase { "objects count like lists", "{\"a\":" + nestedArrays (FileAccess::maxJsonDepth) + "}", false },
        JsonCase { "brackets inside a string do not count", "{\"name\":\"" + std::string (100, '[') + "\"}", true },
        JsonCase { "an escaped quote does not end the string", "{\"n\":\"a\\\"" + std::string (100, '{') + "\"}", true },
        JsonCase { "single quotes make a string too", "['" + std::string (100, '[') + "\"']", true },
        JsonCase { "a double quote inside single quotes hides nothing", "['\"'," + nestedArrays (40) + "]", false },
        JsonCase { "eighteen digits", "[123456789012345678]", true },
        JsonCase { "nineteen digits", "[9999999999999999999]", false },
        JsonCase { "a long integer part before a point", "[12345678901234567890.5]", false },
        JsonCase { "a long fraction", "[0." + std::string (400, '1') + "]", true },
        JsonCase { "a long exponent", "[1e" + std::string (12, '9') + "]", false },
        JsonCase { "a signed long exponent", "[1E-" + std::string (12, '9') + "]", false },
        JsonCase { "an exponent with leading zeros", "[1e" + std::string (30, '0') + "5]", true },
        JsonCase { "digits inside a string", "{\"s\":\"" + std::string (400, '9') + "\"}", true }),
    [] (const testing::TestParamInfo<JsonCase>& row) { return tyvtest::identifierWords (row.param.description, true); });

// An element holding a character XML cannot carry (here a lone surrogate,
// which the writer turns into a reference no reader takes) would make an
// unreadable file: the write fails and the old file stays as it was.
TEST (FileAccess, AnXmlDocumentThatWouldNotReadBackNeverReplacesTheOldOne)
{
    tyvtest::ScratchFolder scratch;
    const auto target = scratch / "user_presets.xml";
    juce::XmlElement good ("TYVESSA_USER_PRESETS");
    good.createNewChildElement ("TYVESSA_PRESET")->setAttribute ("name", "Kept");
    ASSERT_TRUE (FileAccess::writeXml (target, good).wasOk());
    // The bytes are taken from the first successful write, so the later comparison catches even a
    // rewrite that means the same.
    const auto before = readBytes (target);

    juce::XmlElement bad ("TYVESSA_USER_PRESETS");
    bad.createNewChildElement ("TYVESSA_PRESET")
        ->setAttribute ("name", "Lead " + juce::String::charToString ((juce::juce_wchar) 0xd800) + " X");
    const auto result = FileAccess::writeXml (target, bad);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("user_presets.xml")) << result.getErrorMessage();
    EXPECT_EQ (readBytes (target), before);
    EXPECT_EQ (scratch.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "the temporary file is removed";

    std::unique_ptr<juce::XmlElement> back;
    ASSERT_TRUE (FileAccess::readXml (target, back).wasOk());
    // Passing false makes the order of attributes count in the comparison as well.
    EXPECT_TRUE (back->isEquivalentTo (&good, false));
}
