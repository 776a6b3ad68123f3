/*
 * Checks that PresetFiles exports banks that read back whole, and that it takes presets from XML
 * and JSON only where there are some. Many tests go through importText, which writes bytes to a
 * scratch file and lets importFile gather outcome, presets, bank name and failure text in one
 * Imported. Tables of broken files, JSON shapes and element attributes drive the parameterised
 * tests, and smallBank gives an exported bank to cut, re-encode or lock. One rule runs through
 * both formats: an object is a preset only if at least one known sound key holds a usable value.
 */
#include "presets/FileAccess.h"
#include "presets/LibraryFileTools.h"
#include "presets/PresetFiles.h"
#include "presets/PresetXml.h"
#include "support/TestNames.h"

#include <sys/stat.h>

using tyvtest::namedPreset;
using tyvtest::namesOf;
using tyvtest::readBytes;
using tyvtest::writeBytes;

namespace
{
// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// that returns a string. After a failed export the caller therefore still gets whatever readBytes
// gives.
std::string bankText (const std::vector<Preset>& presets, const juce::String& name)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "bank.tyvbank";
    EXPECT_TRUE (PresetFiles::exportBank (file, presets, name).wasOk());
    return readBytes (file);
}

// The presets and bank name a file gives; the failure text when it gives none.
struct Imported
{
    bool ok = false;
    std::vector<Preset> presets;
    // Keeps this marker when an import sets no name, which an empty string could not tell apart
    // from a bank whose name is empty.
    juce::String bankName = "untouched";
    juce::String failure;
};

// Presets and bank name are handed on after a failure too, so tests can check that nothing was
// appended. The failure text is empty when the import went well.
Imported importFile (const juce::File& file)
{
    Imported out;
    const auto result = PresetFiles::importPresetFile (file, out.presets, out.bankName);
    out.ok = result.wasOk();
    out.failure = result.getErrorMessage();
    return out;
}

// The file name matters as much as the bytes: the importer sees its ending, and the corrupt-file
// test looks for the name in the failure text.
Imported importText (const std::string& bytes, const char* fileName)
{
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / fileName;
    writeBytes (file, bytes);
    return importFile (file);
}
} // namespace

//==============================================================================
TEST (PresetFiles, AnExportedBankReadsBackWhole)
{
    // The second name has a two-byte letter and the characters "<", "&" and ">", so it comes back
    // whole only if escaping and encoding both work.
    const std::vector<Preset> presets { namedPreset ("One", 2.5f), namedPreset ("Tw\xc3\xb6 <&>", 7.25f) };
    tyvtest::ScratchFolder scratch;
    // The ending in capitals has to be recognised on import as well.
    const auto file = scratch / "Mine.TYVBANK";
    ASSERT_TRUE (PresetFiles::exportBank (file, presets, "My \"Bank\"").wasOk());

    const auto back = importFile (file);
    ASSERT_TRUE (back.ok) << back.failure;
    EXPECT_EQ (back.bankName, "My \"Bank\"");
    // Equal name lists also mean equal sizes, so presets[1] below is there; hence ASSERT instead
    // of EXPECT.
    ASSERT_EQ (namesOf (back.presets), namesOf (presets));
    EXPECT_EQ (back.presets[1].synth.vcfCutoff, 7.25f);
    EXPECT_EQ (back.presets[1].category, "Pads");

    std::unique_ptr<juce::XmlElement> root;
    ASSERT_TRUE (FileAccess::readXml (file, root).wasOk());
    // Checked by position, since getStringAttribute finds an attribute wherever it stands and
    // would not notice a changed order.
    EXPECT_EQ (root->getAttributeName (0), "name");
    EXPECT_EQ (root->getAttributeName (1), "version");
    EXPECT_EQ (root->getAttributeName (2), "count");
    EXPECT_EQ (root->getStringAttribute ("version"), "1.0");
    EXPECT_EQ (root->getStringAttribute ("count"), "2");
}

TEST (PresetFiles, AnExportWithoutANameIsTheSoundPack)
{
    const auto text = bankText ({ namedPreset ("A") }, {});
    EXPECT_NE (text.find ("<TYVESSA_SOUND_BANK name=\"Tyvessa Sound Pack\" version=\"1.0\" count=\"1\">"), std::string::npos);
}

TEST (PresetFiles, AnExportThatCannotBeWrittenSaysSo)
{
    tyvtest::ScratchFolder scratch;
    // A plain file stands where the path needs a folder, so the export fails even for root, whom a
    // permission bit would not stop.
    writeBytes (scratch / "plain", "x");
    const auto result = PresetFiles::exportBank (scratch / "plain/bank.tyvbank", { namedPreset ("A") }, "B");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
}

TEST (PresetFiles, XmlBanksTakeOnlyPresetElements)
{
    // Written without the header because the element is placed inside other text, and XML allows a
    // declaration only at the very start of a document.
    const std::string element = presetToXml (namedPreset ("Kept"))->toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();
    auto older = element;
    // Position 1 steps over "<", and 14 is the length of "TYVESSA_PRESET". The element closes
    // itself with "/>", so there is no end tag to rename.
    older.replace (1, 14, "tyv_preset"); // the older tag, in another letter case

    // Of the five children, NOTE has no preset tag and the bare tyvessa_preset sets nothing, so
    // three remain. The last has s1="1" but no name and arrives as "Untitled"; the root has no
    // name either, which gives "Imported Bank".
    const auto bank = importText ("<TYV_SOUND_BANK><NOTE text=\"skip me\"/>" + element + older
                                      + "<tyvessa_preset/><tyvessa_preset s1=\"1\"/></TYV_SOUND_BANK>",
                                  "older.xml");
    ASSERT_TRUE (bank.ok) << bank.failure;
    EXPECT_EQ (bank.bankName, "Imported Bank");
    EXPECT_EQ (namesOf (bank.presets), (std::vector<std::string> { "Kept", "Kept", "Untitled" }))
        << "an element that sets no sound is no preset";

    // A lone preset element under a bank's file ending is still taken: the root element decides,
    // and the bank name then reads "Single Preset".
    const auto single = importText (element, "one.tyvbank");
    ASSERT_TRUE (single.ok);
    EXPECT_EQ (single.bankName, "Single Preset");
    EXPECT_EQ (namesOf (single.presets), (std::vector<std::string> { "Kept" }));

    const auto empty = importText ("<TYVESSA_SOUND_BANK name=\"Hollow\"><X/></TYVESSA_SOUND_BANK>", "hollow.tyvbank");
    EXPECT_FALSE (empty.ok);
    EXPECT_TRUE (empty.presets.empty());
    EXPECT_EQ (empty.bankName, "Hollow") << "a bank names itself even without presets";
    EXPECT_TRUE (empty.failure.contains ("without presets")) << empty.failure;
}

//==============================================================================
// Every way a bank or preset file can be broken ends in a failure that says
// what is wrong, with nothing appended.
namespace
{
struct CorruptCase
{
    const char* description;
    // A std::string, since some rows contain zero bytes, at which a C string would end.
    std::string bytes;
    const char* fileName;
    const char* reason; // a word the failure must contain
};

void PrintTo (const CorruptCase& c, std::ostream* os)
{
    *os << c.description;
}

// Exported on the first call and kept for the rest of the run. The table of corrupt cases needs it
// while GoogleTest registers the tests, before the first one runs, so it cannot be prepared in a
// test or a fixture.
const std::string& smallBank()
{
    static const std::string text = bankText ({ namedPreset ("A"), namedPreset ("B") }, "Small");
    return text;
}

// Puts a zero after each byte, which is UTF-16 with the low byte first: "A" becomes 41 00. That
// holds for ASCII only. With mark the text starts with the byte-order mark FF FE.
std::string utf16le (const std::string& ascii, bool mark)
{
    std::string out = mark ? std::string ("\xff\xfe") : std::string();
    // The braces make a string of the two characters; with round brackets c would be taken as a
    // count of zero bytes.
    for (const char c : ascii)
        out += std::string { c, '\0' };
    return out;
}

// The hundred start tags are matched by a hundred end tags, so the text is well-formed XML that
// reaches 101 levels, counting the bank element.
std::string deeplyNestedBank()
{
    std::string nest;
    for (int i = 0; i < 100; ++i)
        nest += "<n>";
    for (int i = 0; i < 100; ++i)
        nest += "</n>";
    return "<TYVESSA_SOUND_BANK name=\"Deep\">" + nest + "</TYVESSA_SOUND_BANK>";
}

class CorruptFileTest : public testing::TestWithParam<CorruptCase>
{
};
} // namespace

TEST_P (CorruptFileTest, IsRefusedWithAReason)
{
    const auto& c = GetParam();
    const auto result = importText (c.bytes, c.fileName);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.presets.empty());
    EXPECT_TRUE (result.failure.contains (c.reason)) << result.failure;
    EXPECT_TRUE (result.failure.contains (c.fileName)) << result.failure;
}

// The binary row gives its length, 16, because its bytes include zeros. The half bank comes from
// smallBank, so it starts out as a proper file and breaks off. UTF-16 is refused here for lack of
// a mark; the same bytes behind a mark are read in a later test. The long number is a 1 with 30
// zeros, 31 digits in all.
INSTANTIATE_TEST_SUITE_P (
    PresetFiles, CorruptFileTest,
    testing::Values (
        CorruptCase { "empty file", "", "empty.tyvbank", "empty" },
        CorruptCase { "only blanks", " \r\n\t", "blank.tyvbank", "XML" },
        CorruptCase { "html", "<html><body>hello</body></html>", "page.xml", "<html>" },
        CorruptCase { "the favourites file", "<TYVESSA_FAVORITES><FAV name=\"A\"/></TYVESSA_FAVORITES>", "f.xml", "TYVESSA_FAVORITES" },
        CorruptCase { "the user-preset file", "<TYVESSA_USER_PRESETS/>", "u.xml", "TYVESSA_USER_PRESETS" },
        CorruptCase { "an FX chain", "<TYVESSA_FX_CHAIN name=\"x\"><SLOT/></TYVESSA_FX_CHAIN>", "chain.tyvbank", "TYVESSA_FX_CHAIN" },
        CorruptCase { "a bank without its end", smallBank().substr (0, smallBank().size() / 2), "half.tyvbank", "XML" },
        CorruptCase { "UTF-16 without a byte-order mark", utf16le (smallBank(), false), "wide.tyvbank", "UTF-8" },
        CorruptCase { "binary noise", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image.json", "UTF-8" },
        CorruptCase { "nesting beyond the bound", deeplyNestedBank(), "deep.tyvbank", "deep" },
        CorruptCase { "an entity declaration",
                      "<!DOCTYPE b [<!ENTITY x \"<TYVESSA_PRESET/>\">]><TYVESSA_SOUND_BANK>&x;</TYVESSA_SOUND_BANK>",
                      "entity.tyvbank", "XML" },
        CorruptCase { "deeply nested JSON", std::string (5000, '[') + std::string (5000, ']'), "deep.json", "deep" },
        CorruptCase { "a JSON number too long", "{\"s10\": 1" + std::string (30, '0') + "}", "long.json", "number" },
        CorruptCase { "JSON that never closes", "{\"presets\":[{\"s10\":1}", "open.tyvessa", "JSON" }),
    [] (const testing::TestParamInfo<CorruptCase>& row) { return tyvtest::identifierWords (row.param.description, true); });

// A bank cut anywhere before its last preset is whole reads as nothing; cut
// after it, it reads whole or not at all, never as part of a bank.
TEST (PresetFiles, EveryCutOfASmallBankReadsAsNothingOrAsTheWholeBank)
{
    const auto& whole = smallBank();
    // The last "/>" closes the second preset, as the bank itself ends in a full end tag. Adding 2
    // steps past it, so a cut of this length or more holds both presets.
    const auto lastPresetEnd = whole.rfind ("/>") + 2;
    tyvtest::ScratchFolder scratch;
    const auto file = scratch / "cut.tyvbank";

    std::vector<size_t> wronglyRead;
    // Runs from the empty file up to and including the uncut one, which is the only length that
    // has to be read.
    for (size_t length = 0; length <= whole.size(); ++length)
    {
        writeBytes (file, whole.substr (0, length));
        const auto result = importFile (file);
        // A read that succeeds is wrong if the cut lies before lastPresetEnd or does not give two
        // presets. One that fails is wrong for the uncut file, or if it left presets behind. If
        // lastPresetEnd were 900 in a bank of 925 bytes, a cut at 899 would have to fail, one at
        // 910 could go either way as long as no part of a bank appears, and 925 would have to
        // succeed.
        const bool wrong = result.ok ? (length < lastPresetEnd || result.presets.size() != 2) : (length == whole.size() || ! result.presets.empty());
        if (wrong)
            wronglyRead.push_back (length);
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE (wronglyRead.empty()) << wronglyRead.size() << " cuts, the first at " << wronglyRead.front() << " of " << whole.size();
}

TEST (PresetFiles, ByteOrderMarksAndWideTextAreRead)
{
    // The same bank as UTF-8 behind the mark EF BB BF and as UTF-16 behind FF FE; both must give
    // what was exported.
    for (const auto& bytes : { "\xef\xbb\xbf" + smallBank(), utf16le (smallBank(), true) })
    {
        const auto result = importText (bytes, "marked.tyvbank");
        ASSERT_TRUE (result.ok) << result.failure;
        EXPECT_EQ (result.bankName, "Small");
        EXPECT_EQ (namesOf (result.presets), (std::vector<std::string> { "A", "B" }));
    }
}

TEST (PresetFiles, FoldersOversizedAndUnreadableFilesAreRefused)
{
    tyvtest::ScratchFolder scratch;
    (scratch / "bank.tyvbank").createDirectory();
    EXPECT_TRUE (importFile (scratch / "bank.tyvbank").failure.contains ("folder"));

    const auto big = scratch / "big.json";
    {
        // The inner block closes the stream, so its bytes are on file before the import looks at
        // the size.
        juce::FileOutputStream out (big);
        out.write ("{\"s1\":", 6);
        // Jumping ahead leaves a gap instead of writing megabytes. The two bytes written there
        // bring the file to maxFileBytes + 2, just over the limit.
        out.setPosition (FileAccess::maxFileBytes);
        out.write ("1}", 2);
    }
    EXPECT_TRUE (importFile (big).failure.contains ("16 MB"));

    // On Linux this file exists, but reading it from the start fails because nothing is mapped at
    // address 0. Only the refusal is checked, not its wording.
    EXPECT_FALSE (importFile (juce::File ("/proc/self/mem")).ok);

    // Root can open a file whatever its mode, so taking all permissions away would not make the
    // import fail.
    if (! tyvtest::runningAsRoot())
    {
        const auto locked = scratch / "locked.tyvbank";
        writeBytes (locked, smallBank());
        chmod (locked.getFullPathName().toRawUTF8(), 0);
        EXPECT_TRUE (importFile (locked).failure.contains ("cannot be opened"));
    }
}

//==============================================================================
namespace
{
struct JsonShape
{
    const char* description;
    std::string json;
    std::vector<std::string> names; // empty: refused
    // nullptr leaves the bank name unchecked for that row.
    const char* bankName;
};

void PrintTo (const JsonShape& c, std::ostream* os)
{
    *os << c.description;
}

class JsonShapeTest : public testing::TestWithParam<JsonShape>
{
};
} // namespace

TEST_P (JsonShapeTest, ReadsPresetsOnlyFromPresetObjects)
{
    const auto& c = GetParam();
    // Both endings lead to the JSON reader, the second in capitals, and must give the same
    // outcome.
    for (const char* fileName : { "shape.json", "shape.TYVESSA" })
    {
        const auto result = importText (c.json, fileName);
        EXPECT_EQ (result.ok, ! c.names.empty()) << result.failure;
        EXPECT_EQ (namesOf (result.presets), c.names);
        if (c.bankName != nullptr)
        {
            EXPECT_EQ (result.bankName, c.bankName);
        }
        if (! result.ok)
        {
            EXPECT_TRUE (result.failure.isNotEmpty());
        }
    }

    // The same text goes in once more as a string, with no file or file name to go by, and has to
    // give the same presets.
    std::vector<Preset> fromText;
    juce::String bankName;
    EXPECT_EQ (PresetFiles::importJsonBank (juce::String::fromUTF8 (c.json.data(), (int) c.json.size()), fromText, bankName).wasOk(),
               ! c.names.empty());
    EXPECT_EQ (namesOf (fromText), c.names);
}

// A number may also come as text, as in "s10":"4", and a truth value counts too, but "warm", null,
// objects and lists do not. {"s2":2} is a preset without a name and becomes "Untitled", while a
// name alone or an unknown key is none. An empty bank is refused and yet gives its name. A list at
// the top is refused although its entry would pass inside "presets".
INSTANTIATE_TEST_SUITE_P (
    PresetFiles, JsonShapeTest,
    testing::Values (
        JsonShape { "a named bank", R"({"bankName":"Mine","presets":[{"name":"A","s10":3.5},{"name":"B","s10":"4"}]})", { "A", "B" }, "Mine" },
        JsonShape { "a bank without a name", R"({"presets":[{"name":"A","s1":1}]})", { "A" }, "Imported Bank" },
        JsonShape { "a bank whose name is a number", R"({"bankName":7,"presets":[{"name":"A","s1":1}]})", { "A" }, "7" },
        JsonShape { "an empty bank", R"({"bankName":"Empty","presets":[]})", {}, "Empty" },
        JsonShape { "a bank of things that are no presets", R"({"presets":[1,"x",null,[],{},{"name":"only a name"},{"foo":2}]})", {}, nullptr },
        JsonShape { "a bank with some presets among other things", R"({"presets":[{"foo":1},{"s2":2},{"name":"B","mpe_on":true}]})", { "Untitled", "B" }, nullptr },
        JsonShape { "one preset object", R"({"name":"Solo","category":"Lead","s10":5,"fx_0_t":3})", { "Solo" }, "Imported Bank" },
        JsonShape { "one preset without a name", R"({"s10":5})", { "Untitled" }, nullptr },
        JsonShape { "a preset setting a switch by truth value", R"({"name":"T","s_hs":true})", { "T" }, nullptr },
        JsonShape { "an object of some other program", R"({"name":"my-package","version":"1.0.0","private":true})", {}, nullptr },
        JsonShape { "an empty object", "{}", {}, nullptr },
        JsonShape { "identity alone", R"({"name":"N","category":"Keys","tags":"Vintage"})", {}, nullptr },
        JsonShape { "sound keys holding no numbers", R"({"name":"N","s10":"warm","s11":null,"s12":{"a":1},"s13":[1]})", {}, nullptr },
        JsonShape { "presets that is no list", R"({"presets":{"s1":1}})", {}, nullptr },
        JsonShape { "a list at the top", R"([{"name":"A","s1":1}])", {}, nullptr },
        JsonShape { "a text at the top", R"("just text")", {}, nullptr },
        JsonShape { "a number at the top", "42", {}, nullptr },
        JsonShape { "truncated", R"({"name":"A","s1":)", {}, nullptr }),
    [] (const testing::TestParamInfo<JsonShape>& row) { return tyvtest::identifierWords (row.param.description, true); });

// A preset element is taken on the same terms as a JSON preset object: it
// must set some part of a sound with a number, or it is no preset.
namespace
{
struct ElementShape
{
    const char* description;
    std::string attributes; // of one preset element
    bool isPreset;
};

void PrintTo (const ElementShape& c, std::ostream* os)
{
    *os << c.description;
}

class ElementShapeTest : public testing::TestWithParam<ElementShape>
{
};

// The element's attributes as the members of a JSON preset object.
std::string asJsonObject (const std::string& attributes)
{
    // The XML parser splits the attributes, so both forms come from one source text. Values all
    // become JSON strings: s10="5" gives {"s10":"5"}. Nothing is escaped on the way, so the rows
    // must keep quotes and backslashes out of their values.
    auto element = juce::parseXML ("<TYVESSA_PRESET " + attributes + "/>");
    std::string json = "{";
    // parseXML gives null for text it cannot parse; the loop is then skipped and the result is
    // "{}".
    for (int i = 0; element != nullptr && i < element->getNumAttributes(); ++i)
        json += std::string (i > 0 ? "," : "") + "\"" + element->getAttributeName (i).toStdString() + "\":\""
                + element->getAttributeValue (i).toStdString() + "\"";
    return json + "}";
}
} // namespace

TEST_P (ElementShapeTest, IsAPresetExactlyWhenTheSameJsonObjectIs)
{
    const auto& c = GetParam();
    const auto element = "<TYVESSA_PRESET " + c.attributes + "/>";
    // The element is tried alone, inside a bank and as JSON; the three have to agree on whether it
    // is a preset.
    const auto single = importText (element, "one.tyvpreset");
    const auto inBank = importText ("<TYVESSA_SOUND_BANK name=\"B\">" + element + "</TYVESSA_SOUND_BANK>", "bank.tyvbank");
    const auto json = importText (asJsonObject (c.attributes), "one.json");

    EXPECT_EQ (single.ok, c.isPreset) << single.failure;
    EXPECT_EQ (inBank.ok, c.isPreset) << inBank.failure;
    EXPECT_EQ (json.ok, c.isPreset) << json.failure;
    EXPECT_EQ (single.presets.size(), c.isPreset ? 1u : 0u);
    EXPECT_EQ (inBank.presets.size(), c.isPreset ? 1u : 0u);

    tyvtest::ScratchFolder scratch;
    writeBytes (scratch / "one.tyvpreset", element);
    // Starts with a name no row uses, so a refused read that had already begun to fill the preset
    // would show.
    Preset kept = namedPreset ("Kept");
    EXPECT_EQ (PresetFiles::readPresetFile (scratch / "one.tyvpreset", kept).wasOk(), c.isPreset);
    if (! c.isPreset)
    {
        EXPECT_EQ (kept.name, "Kept");
    }
}

// One good number is enough, even next to s10="warm". Texts such as "1.2.3", "--1" and "" are no
// numbers, and volume or s99 do not count whatever they hold, because no preset has such keys.
INSTANTIATE_TEST_SUITE_P (
    PresetFiles, ElementShapeTest,
    testing::Values (
        ElementShape { "one number", R"(name="Solo" s10="5")", true },
        ElementShape { "one number among malformed ones", R"(name="Some" s10="warm" s11="0.5")", true },
        ElementShape { "every number malformed", R"(name="Bad" s10="warm" s11="1.2.3" s1="" fx_0_t="x" b12="--1")", false },
        ElementShape { "numbers only under keys of no preset", R"(name="N" volume="3" s99="1")", false },
        ElementShape { "identity alone", R"(name="N" category="Keys" tags="Vintage")", false },
        ElementShape { "no attributes", "", false }),
    [] (const testing::TestParamInfo<ElementShape>& row) { return tyvtest::identifierWords (row.param.description, true); });

TEST (PresetFiles, JsonValuesReachThePresetAsTheElementWouldReadThem)
{
    const auto result = importText (R"({"name":"Full","s10":3.25,"s_hs":true,"s_legato":false,"b12":"6.7","fx_2_t":5,"unknown":9,"s11":1e999})",
                                    "full.json");
    ASSERT_TRUE (result.ok) << result.failure;
    const auto& p = result.presets.front();
    EXPECT_EQ (p.synth.vcfCutoff, 3.25f);
    EXPECT_TRUE (p.synth.hardSync);
    EXPECT_FALSE (p.synth.legato);
    // The text "6.7" is read as a number and then cut to a whole one; rounding would give 7.
    EXPECT_EQ (p.brass.silenceNoteCount, 6);
    EXPECT_EQ (p.fxSlots[2].typeId, 5);
    EXPECT_TRUE (std::isfinite (p.synth.vcfResonance)) << "an infinite number is no value";
    // 1e999 is more than a double can hold, so s11 is passed over and the field keeps the value a
    // new Preset has.
    EXPECT_EQ (p.synth.vcfResonance, Preset().synth.vcfResonance);
}

//==============================================================================
TEST (PresetFiles, ReadingOnePresetRefusesBanksAndJunkAndKeepsThePreset)
{
    tyvtest::ScratchFolder scratch;
    Preset base = namedPreset ("Before", 1.0f);

    // Each call works on a fresh copy of base, so no check sees what an earlier one read. Where
    // the read must be refused, expectedName is "Before", the name base started with.
    const auto check = [&] (const std::string& bytes, const char* fileName, bool expectRead, const char* expectedName) {
        const auto file = scratch / fileName;
        writeBytes (file, bytes);
        Preset p = base;
        const auto result = PresetFiles::readPresetFile (file, p);
        EXPECT_EQ (result.wasOk(), expectRead) << fileName << ": " << result.getErrorMessage();
        EXPECT_EQ (p.name, expectedName) << fileName;
    };

    // The header stays on here, since the element is a document of its own.
    const auto element = presetToXml (namedPreset ("Single", 4.0f))->toString().toStdString();
    check (element, "one.tyvpreset", true, "Single");
    check (element, "one.xml", true, "Single");
    check (element, "one.json", true, "Single"); // XML under a JSON name
    check (R"({"name":"Json One","s10":2})", "two.json", true, "Json One");
    // Banks are refused here even though importPresetFile takes them: readPresetFile fills a
    // single preset and does not pick one from a list.
    check (smallBank(), "bank.tyvbank", false, "Before");
    check (R"({"presets":[{"name":"A","s1":1}]})", "bank.json", false, "Before");
    check ("<TYVESSA_FAVORITES/>", "favs.xml", false, "Before");
    check (R"({"name":"x","version":"2"})", "package.json", false, "Before");
    check ("", "empty.tyvpreset", false, "Before");
}

TEST (PresetFiles, AnImportMessageSaysHowManyOrWhyNone)
{
    // With nothing imported the object converts to false, and message passes the failure text on
    // unchanged.
    PresetFiles::PresetImport none;
    none.failure = "x.json is empty";
    EXPECT_FALSE ((bool) none);
    EXPECT_EQ (none.message(), "x.json is empty");

    PresetFiles::PresetImport some;
    some.imported = 3;
    some.skippedFiles = 1;
    // A failed save does not undo the import: the object still converts to true, and message puts
    // the save failure after the counts. The counts also choose the wording, 3 giving "presets"
    // and 1 giving "file".
    some.saveFailure = "user_presets.xml cannot be written: No space left on device";
    EXPECT_TRUE ((bool) some);
    EXPECT_EQ (some.message(), "Imported 3 presets (1 file without presets skipped); they are not saved to disk: "
                               "user_presets.xml cannot be written: No space left on device");
}
