/*
 * Turns files into text, XML trees or JSON values in stages, and writes files by building a
 * replacement beside the old one. Reading runs from readText, which judges size and encoding,
 * through parseXml, which measures nesting before the recursive parser runs, to readXmlWithRoot,
 * which checks the root tag. A stage that fails hands its juce::Result back, and parsed trees and
 * values reach the caller's variable only on success. writeXml goes through writeWhole with a
 * check that reads the temporary file back by the same readText and parseXml. The functions share
 * no state, only the limits.
 */
#include "presets/FileAccess.h"

#include "presets/XmlReading.h"

#include <cstring>
#include <filesystem>

namespace FileAccess
{
namespace
{
juce::Result failure (const juce::String& name, const juce::String& why)
{
    return juce::Result::fail (name + " " + why);
}

juce::String sizeLimitText()
{
    // Whole-number division gives 16 for the present limit, so the text is "is larger than 16 MB".
    // writeWhole cuts the leading "is " off to build its own sentence, so the wording must keep
    // that start.
    return "is larger than " + juce::String (maxFileBytes / (1024 * 1024)) + " MB";
}

bool isDigit (char c) noexcept
{
    // A plain range test, so the locale plays no part and bytes above 127, which may be negative
    // as char, are simply not digits.
    return c >= '0' && c <= '9';
}

// The JSON reader builds the digits before a number's point in a 64-bit
// integer and those of an exponent in a 32-bit one, without a check: 18 and
// 9 significant digits are what each holds whatever the digits are.
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 9;

// The digits from p on; returns the end of the run and counts its
// significant digits (leading zeros are skipped when `skipZeros`).
const char* digitRun (const char* p, const char* end, bool skipZeros, int& significant) noexcept
{
    significant = 0;
    // With skipZeros "007" counts as 1 and without it as 3. Zeros after the first counted digit
    // count too, so "100" is 3 either way.
    for (; p < end && isDigit (*p); ++p)
        if (significant > 0 || ! skipZeros || *p != '0')
            ++significant;
    return p;
}
} // namespace

juce::Result readText (const juce::File& file, juce::String& text)
{
    // A path with no last part, such as a root folder, is named by its full path so that the
    // message still has a subject.
    const auto name = file.getFileName().isNotEmpty() ? file.getFileName() : file.getFullPathName();

    if (file == juce::File() || ! file.exists())
        return failure (name, "does not exist");
    if (file.isDirectory())
        return failure (name, "is a folder, not a file");
    // A pipe or a device would keep the reader waiting, or never end.
    std::error_code error;
    // The overload with an error code returns false when the path cannot be examined, where the
    // other one would throw.
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return failure (name, "is not a regular file");
    // Turns an oversized file away before any of it is read. The count of bytes really read is
    // tested again below.
    if (file.getSize() > maxFileBytes)
        return failure (name, sizeLimitText());

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return failure (name, "cannot be opened: " + in.getStatus().getErrorMessage());

    // The size the folder reports may be out of date (or, for special files,
    // zero): read up to one byte past the limit whatever it says.
    juce::MemoryOutputStream bytes;
    bytes.writeFromInputStream (in, maxFileBytes + 1);
    if (in.getStatus().failed())
        return failure (name, "cannot be read: " + in.getStatus().getErrorMessage());
    // The one extra byte shows the overrun: 16777216 bytes pass, while a longer file delivers
    // 16777217 and fails.
    if ((juce::int64) bytes.getDataSize() > maxFileBytes)
        return failure (name, sizeLimitText());
    if (bytes.getDataSize() == 0)
        return failure (name, "is empty");

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    // The narrowing to int loses nothing, because the size is at most maxFileBytes by now.
    const auto size = (int) bytes.getDataSize();

    // UTF-16 must be recognised before the UTF-8 test below, which would refuse the zero bytes
    // that plain letters have in UTF-16.
    if (size >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
    {
        text = juce::String::createStringFromData (data, size);
        return juce::Result::ok();
    }

    const auto* start = reinterpret_cast<const char*> (data);
    int length = size;
    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        // Skips the mark so that the parsers start at the first real character. A file that holds
        // nothing but the mark goes on with length 0 and fails as empty at the end.
        start += 3;
        length -= 3;
    }
    // A zero byte ends the text for the readers, and is found in no text
    // file (it is how UTF-16 without a byte-order mark shows).
    if (std::memchr (start, 0, (size_t) length) != nullptr || ! juce::CharPointer_UTF8::isValidString (start, length))
        return failure (name, "is not UTF-8 text");

    text = juce::String::fromUTF8 (start, length);
    if (text.isEmpty())
        return failure (name, "is empty");
    return juce::Result::ok();
}

juce::Result parseXml (const juce::String& text, const juce::String& name, std::unique_ptr<juce::XmlElement>& root)
{
    const char* utf8 = text.toRawUTF8();
    const char* end = utf8 + text.getNumBytesAsUTF8();
    // The scan has to come before getDocumentElement, whose recursion would otherwise go as deep
    // as the text asks.
    if (XmlReading::elementDepth (utf8, end, XmlReading::maxElementDepth) > XmlReading::maxElementDepth)
        return failure (name, "is not plain XML or nests its elements more than "
                                  + juce::String (XmlReading::maxElementDepth) + " deep");

    juce::XmlDocument document (text);
    auto parsed = document.getDocumentElement();
    if (parsed == nullptr)
    {
        // The reason is kept by this document object, so it is asked for before the object goes
        // out of scope.
        const auto why = document.getLastParseError();
        return failure (name, "is not readable XML" + (why.isNotEmpty() ? ": " + why : juce::String()));
    }

    root = std::move (parsed);
    return juce::Result::ok();
}

juce::Result readXml (const juce::File& file, std::unique_ptr<juce::XmlElement>& root)
{
    juce::String text;
    const auto read = readText (file, text);
    if (read.failed())
        return read;
    return parseXml (text, file.getFileName(), root);
}

juce::Result readXmlWithRoot (const juce::File& file, std::initializer_list<const char*> tags, const juce::String& what,
                              std::unique_ptr<juce::XmlElement>& root)
{
    // Parsed into a local first, so a file with a foreign root leaves the caller's `root` as it
    // was.
    std::unique_ptr<juce::XmlElement> parsed;
    const auto read = readXml (file, parsed);
    if (read.failed())
        return read;

    // One matching tag is enough. The tree is handed over at the first match, and the message
    // below can still use `parsed` because no match has moved it.
    for (const char* tag : tags)
        if (hasTag (*parsed, tag))
        {
            root = std::move (parsed);
            return juce::Result::ok();
        }
    return failure (file.getFileName(), "is not " + what + ": its root element is " + parsed->getTagName().quoted());
}

// Walks the bytes once in a loop, without recursion, so deep nesting costs no stack here. It does
// not validate the JSON: brackets are counted without matching their kinds, and malformed text is
// left for the parser to refuse.
juce::Result checkJsonLimits (const juce::String& text, int depthLimit)
{
    const char* p = text.toRawUTF8();
    const char* const begin = p;
    const char* const end = p + text.getNumBytesAsUTF8();
    int depth = 0;

    while (p < end)
    {
        const char c = *p;

        if (c == '"' || c == '\'')
        {
            // A string runs to the same quote; a backslash takes the next
            // character whatever it is.
            for (++p; p < end && *p != c; ++p)
                if (*p == '\\' && p + 1 < end)
                    ++p;
            // Steps over the closing quote. When the string never closes, p ends up beyond `end`,
            // which is why the outer loop tests with < and not with !=.
            ++p;
            continue;
        }

        if (c == '{' || c == '[')
        {
            // Counted before the comparison, so with a limit of 16 the sixteenth open bracket
            // passes and the seventeenth fails.
            if (++depth > depthLimit)
                return juce::Result::fail ("nests more than " + juce::String (depthLimit) + " deep");
        }
        else if (c == '}' || c == ']')
        {
            // Held at zero so that stray closing brackets cannot buy extra depth. Without it "]]]"
            // would let three more levels through.
            depth = juce::jmax (0, depth - 1);
        }
        else if (isDigit (c))
        {
            // What stands before a run of digits tells its kind. In "1.5e-07" the "1" is an
            // integer part, the "5" follows a point and is a fraction, and "07" follows "e-" and
            // is an exponent with one significant digit. The tests against `begin` keep the look
            // back inside the text.
            const char before = p > begin ? p[-1] : ' ';
            const char twoBefore = p > begin + 1 ? p[-2] : ' ';
            const bool fraction = before == '.';
            const bool exponent = before == 'e' || before == 'E'
                                  || ((before == '+' || before == '-') && (twoBefore == 'e' || twoBefore == 'E'));

            int significant = 0;
            p = digitRun (p, end, exponent, significant);
            // Fractions have no limit here. Leading zeros count in an integer part but not in an
            // exponent, so "e0000000001" passes with one significant digit while a run of 19
            // integer digits fails.
            if ((exponent && significant > maxExponentDigits)
                || (! exponent && ! fraction && significant > maxIntegerDigits))
                return juce::Result::fail ("holds a number too long to read");
            // p already stands after the run. Stepping once more would miss the next character,
            // such as the bracket that closes "[1]", and upset the depth.
            continue;
        }
        ++p;
    }

    return juce::Result::ok();
}

juce::Result parseJson (const juce::String& text, const juce::String& name, juce::var& value)
{
    // The limit check knows no file name, so the name is put in front of its message here.
    const auto limits = checkJsonLimits (text);
    if (limits.failed())
        return failure (name, limits.getErrorMessage());

    // A local value keeps a failed parse from touching the caller's one.
    juce::var parsed;
    const auto result = juce::JSON::parse (text, parsed);
    if (result.failed())
        return failure (name, "is not readable JSON: " + result.getErrorMessage());

    value = parsed;
    return juce::Result::ok();
}

//==============================================================================
juce::Result writeWhole (const juce::File& target, const void* data, size_t numBytes, const WrittenCheck& check)
{
    const auto name = target.getFileName();

    if (target == juce::File())
        return juce::Result::fail ("No file was given to write");
    if (target.isDirectory())
        return failure (name, "cannot be written: a folder of that name is in the way");
    // What could not be read back is not written.
    if ((juce::int64) numBytes > maxFileBytes)
        return failure (name, "cannot be written: it would be " + sizeLimitText().fromFirstOccurrenceOf ("is ", false, false));

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();
        if (created.failed() || ! folder.isDirectory())
            return failure (name, "cannot be written: the folder " + folder.getFullPathName() + " cannot be created");
    }

    // Being in the target's folder, the file can be renamed without crossing to another disk. The
    // object deletes its file when destroyed, so the early returns below leave nothing behind.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // Unbuffered, so that a short write shows at once: a buffered one
        // that the disk cut short would pass unnoticed.
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (out.failedToOpen())
            return failure (name, "cannot be written: " + out.getStatus().getErrorMessage());

        // Zero bytes count as written without a call, so `data` may be null then and the result is
        // an empty file.
        const bool written = numBytes == 0 || out.write (data, numBytes);
        out.flush(); // on to the disk before the rename, so a crash leaves the old file or the new one
        if (! written || out.getStatus().failed())
        {
            const auto why = out.getStatus().failed() ? out.getStatus().getErrorMessage() : juce::String ("write failed");
            return failure (name, "cannot be written: " + why);
        }
    }

    // The stream was closed at the end of its block, so the size is final and no open handle of
    // ours stands in the way of the check or the rename.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return failure (name, "cannot be written: the disk kept only part of it");
    // The check is given the temporary file while the target still holds its old content.
    if (check)
        if (const auto checked = check (temporary.getFile()); checked.failed())
            return failure (name, "cannot be written: " + checked.getErrorMessage());
    if (! temporary.overwriteTargetFileWithTemporary())
        return failure (name, "cannot be replaced");
    return juce::Result::ok();
}

juce::Result writeXml (const juce::File& target, const juce::XmlElement& root)
{
    // The document is built in memory first, so writeWhole knows its full size before it touches
    // the disk.
    juce::MemoryOutputStream text;
    root.writeTo (text);
    // Capturing `root` by reference is enough, because writeWhole runs the check before it
    // returns.
    return writeWhole (target, text.getData(), text.getDataSize(), [&root] (const juce::File& written) {
        juce::String writtenText;
        if (readText (written, writtenText).failed())
            return juce::Result::fail ("what was written cannot be read again");
        std::unique_ptr<juce::XmlElement> back;
        if (const auto parsed = parseXml (writtenText, "what was written", back); parsed.failed())
            return parsed;
        // With false the order of attributes must match as well, not just their names and values.
        if (! back->isEquivalentTo (&root, false))
            return juce::Result::fail ("what was written would read back as something else");
        return juce::Result::ok();
    });
}

juce::Result moveAside (const juce::File& file)
{
    // "bank.xml" becomes "bank (unreadable).xml", and a number is added if that name is taken, so
    // an earlier copy is not overwritten.
    const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable)" + file.getFileExtension())
                           .getNonexistentSibling();
    if (! file.moveFileTo (aside))
        return juce::Result::fail (file.getFileName() + " cannot be read and cannot be moved aside");
    return juce::Result::ok();
}

// Used for root tags and for child elements alike, so both follow the same rule on letter case.
bool hasTag (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}
} // namespace FileAccess
