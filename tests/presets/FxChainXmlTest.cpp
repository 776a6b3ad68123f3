/*
 * Checks the XML form of an effects chain in both directions. Reader cases are rows of a table:
 * each is parsed, read by readFxChainXml into a record that is already filled, and compared with a
 * chain built from the row's expected fields. The remaining tests start from fxChainToXml, one
 * sending the result through text and back, the other looking at the written attributes
 * themselves.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "presets/FxChainPreset.h"
#include "support/TestNames.h"

#include <string>

namespace
{
// Returns null when the text is not well-formed XML, so callers assert on the result before using
// it.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return juce::parseXML (juce::String::fromUTF8 (text.c_str()));
}

// A record whose every field differs from what a reader would give it.
FxChainPreset marked()
{
    FxChainPreset chain;
    chain.name = "before";
    chain.category = "Mine";
    chain.masterOn = true;
    chain.outVolume = 1.5f;
    chain.softClip = false;
    FxSlot slot;
    slot.typeId = 3;
    slot.enabled = false;
    slot.parallel = true;
    slot.params = { 1, 2, 3, 4, 6 };
    // Two slots instead of six, and no knob at the default of 5, so that anything the reader
    // leaves in place cannot pass for a default.
    chain.slots.assign (2, slot);
    return chain;
}

bool sameSlot (const FxSlot& a, const FxSlot& b)
{
    // Knobs are compared exactly, without a tolerance, so a chain that went through text must come
    // back with the very same floats.
    return a.typeId == b.typeId && a.enabled == b.enabled && a.parallel == b.parallel && a.params == b.params;
}

std::string describeSlot (const FxSlot& s)
{
    return "type " + std::to_string (s.typeId) + (s.enabled ? " on" : " off") + (s.parallel ? " parallel" : " series")
           + " knobs " + std::to_string (s.params[0]) + " " + std::to_string (s.params[1]) + " "
           + std::to_string (s.params[2]) + " " + std::to_string (s.params[3]) + " " + std::to_string (s.params[4]);
}

void expectSameChain (const FxChainPreset& actual, const FxChainPreset& expected)
{
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.masterOn, expected.masterOn);
    EXPECT_EQ (actual.outVolume, expected.outVolume);
    EXPECT_EQ (actual.softClip, expected.softClip);
    // Protects the indexing below. A failed ASSERT leaves only this function; the calling test
    // carries on.
    ASSERT_EQ (actual.slots.size(), expected.slots.size());
    for (size_t n = 0; n < actual.slots.size(); ++n)
        EXPECT_TRUE (sameSlot (actual.slots[n], expected.slots[n]))
            << "slot " << n << ": " << describeSlot (actual.slots[n]) << ", expected " << describeSlot (expected.slots[n]);
}

//==============================================================================
// What a reader makes of chain elements that leave things out or say too much.
struct ReaderCase
{
    const char* description;
    const char* xml;
    bool accepted;
    // Expected when accepted: the chain's fields, then slot `slot` (the others empty).
    const char* name;
    const char* category;
    bool masterOn;
    float outVolume;
    bool softClip;
    int slot;
    FxSlot expected;
};

// GoogleTest finds this by its name and argument type and uses it in failure messages; without it
// the row would be printed as raw bytes.
void PrintTo (const ReaderCase& c, std::ostream* os)
{
    *os << c.description;
}

// The default arguments are the state of an empty slot, so slotOf (16) stands for one and a row
// names only what its XML changes.
FxSlot slotOf (int type, bool enabled = true, bool parallel = false, std::array<float, 5> knobs = { 5, 5, 5, 5, 5 })
{
    FxSlot s;
    s.typeId = type;
    s.enabled = enabled;
    s.parallel = parallel;
    s.params = knobs;
    return s;
}

// In the duplicate case the second SLOT starts from the defaults, not from the first: p0 is 5
// again instead of 1, and only its own p4 of 9.5 is taken. Text that is not a plain number counts
// as missing, so typeId "1e3" gives 16 rather than 1 or 1000, and enabled "yes" gives the default,
// on. Types are limited to 0 to 44 here, but knobs of -4 and 12.25 pass through;
// writeFxChainParameters limits those when a chain is applied.
const ReaderCase readerCases[] = {
    { "root only: six empty enabled series slots", "<TYVESSA_FX_CHAIN/>", true, "Untitled Chain", "User", false, 7.0f,
      true, 0, slotOf (16) },
    { "older root tag is read", "<TYV_FX_CHAIN name=\"Old\" masterOn=\"3\" softClip=\"0\" outVolume=\"6.5\"/>", true,
      "Old", "User", true, 6.5f, false, 0, slotOf (16) },
    { "duplicate index: the later element wins",
      "<TYVESSA_FX_CHAIN><SLOT index=\"2\" typeId=\"5\" p0=\"1\"/><SLOT index=\"2\" typeId=\"8\" parallel=\"1\" p4=\"9.5\"/>"
      "</TYVESSA_FX_CHAIN>",
      true, "Untitled Chain", "User", false, 7.0f, true, 2, slotOf (8, true, true, { 5, 5, 5, 5, 9.5f }) },
    { "type 99 reads as the last type", "<TYVESSA_FX_CHAIN><SLOT index=\"4\" typeId=\"99\"/></TYVESSA_FX_CHAIN>", true,
      "Untitled Chain", "User", false, 7.0f, true, 4, slotOf (44) },
    { "type -3 reads as the first type", "<TYVESSA_FX_CHAIN><SLOT index=\"1\" typeId=\"-3\" enabled=\"0\"/></TYVESSA_FX_CHAIN>",
      true, "Untitled Chain", "User", false, 7.0f, true, 1, slotOf (0, false) },
    { "index outside 0 to 5 and other children are skipped",
      "<TYVESSA_FX_CHAIN><SLOT index=\"6\" typeId=\"3\"/><SLOT typeId=\"3\"/><OTHER index=\"0\" typeId=\"3\"/>"
      "<SLOT index=\"-1\" typeId=\"3\"/></TYVESSA_FX_CHAIN>",
      true, "Untitled Chain", "User", false, 7.0f, true, 0, slotOf (16) },
    { "unreadable numbers take the defaults",
      "<TYVESSA_FX_CHAIN outVolume=\"loud\" softClip=\"x\"><SLOT index=\"3\" typeId=\"1e3\" p1=\"nan\" p2=\"1e99\" "
      "enabled=\"yes\"/></TYVESSA_FX_CHAIN>",
      true, "Untitled Chain", "User", false, 7.0f, true, 3, slotOf (16) },
    { "knob values are not limited by the reader",
      "<TYVESSA_FX_CHAIN><SLOT index=\"5\" typeId=\"2\" p0=\"-4\" p3=\"12.25\"/></TYVESSA_FX_CHAIN>", true,
      "Untitled Chain", "User", false, 7.0f, true, 5, slotOf (2, true, false, { -4, 5, 5, 12.25f, 5 }) },
    { "a foreign root is refused", "<TYVESSA_PRESET name=\"x\"/>", false, "", "", false, 0, false, 0, {} },
};

class FxChainReader : public testing::TestWithParam<ReaderCase>
{
};

TEST_P (FxChainReader, TakesWhatTheElementSaysAndDefaultsTheRest)
{
    const auto& c = GetParam();
    const auto element = parse (c.xml);
    ASSERT_NE (element, nullptr);

    // Starting from a filled record serves both outcomes: an accepted element must replace every
    // field, and a refused one must leave them alone.
    auto chain = marked();
    ASSERT_EQ (readFxChainXml (*element, chain), c.accepted);

    if (! c.accepted)
    {
        // Untouched.
        EXPECT_EQ (chain.name, "before");
        EXPECT_EQ (chain.slots.size(), 2u);
        EXPECT_TRUE (chain.masterOn);
        return;
    }

    FxChainPreset expected;
    expected.name = c.name;
    expected.category = c.category;
    expected.masterOn = c.masterOn;
    expected.outVolume = c.outVolume;
    expected.softClip = c.softClip;
    // An accepted chain always has six slots, however many SLOT elements the XML holds.
    expected.slots.assign (6, emptyChainSlot());
    // Rows that expect nothing but empty slots name slot 0 with type 16, which puts an equal slot
    // in its place.
    expected.slots[(size_t) c.slot] = c.expected;
    expectSameChain (chain, expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, FxChainReader, testing::ValuesIn (readerCases),
                          [] (const testing::TestParamInfo<ReaderCase>& row) {
                              // Test names may hold only letters, digits and underscores and must
                              // be unique, so two descriptions must not turn into the same
                              // identifier.
                              return tyvtest::identifierWords (row.param.description, false);
                          });

//==============================================================================
TEST (FxChainXml, WrittenChainReadsBackAsTheSameChain)
{
    FxChainPreset chain;
    // Quotes, ampersand and angle brackets need escaping in an attribute, and the last letter
    // takes more than one byte in UTF-8.
    chain.name = "Tape, \"quoted\" & <odd> Ä";
    chain.category = "User";
    chain.masterOn = true;
    chain.outVolume = 6.8f;
    chain.softClip = false;
    // Types are 2, 9, 16, 23, 30 and 37. Slot 2 is therefore an empty one whose first knob is
    // about 0.1, which shows that an empty slot's own knob values survive the trip as well.
    for (int n = 0; n < 6; ++n)
        chain.slots.push_back (slotOf (n * 7 + 2, n % 2 == 0, n % 3 == 0,
                                       { 0.05f * (float) n, 5.2f, 9.95f, 3.33f, 10.0f - (float) n }));

    const auto xml = fxChainToXml (chain);
    // Through text, as files hold it.
    const auto reparsed = parse (xml->toString().toStdString());
    ASSERT_NE (reparsed, nullptr);

    FxChainPreset back;
    ASSERT_TRUE (readFxChainXml (*reparsed, back));
    expectSameChain (back, chain);
}

TEST (FxChainXml, WritesEachSlotWithItsIndexTypeNameAndShortNumbers)
{
    FxChainPreset chain;
    // Only two slots, and two child elements are expected below: the writer does not fill up to
    // six, as the reader does.
    chain.slots = { slotOf (6, true, true, { 2.8f, 2.5f, 5, 0, 5.5f }), slotOf (16, false) };
    const auto xml = fxChainToXml (chain);

    EXPECT_EQ (xml->getTagName(), "TYVESSA_FX_CHAIN");
    EXPECT_EQ (xml->getStringAttribute ("masterOn"), "0");
    EXPECT_EQ (xml->getStringAttribute ("softClip"), "1");
    EXPECT_EQ (xml->getStringAttribute ("outVolume"), "7");
    ASSERT_EQ (xml->getNumChildElements(), 2);

    const auto* first = xml->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "SLOT");
    EXPECT_EQ (first->getStringAttribute ("index"), "0");
    // The type's name is written in addition to its number; the reader cases above carry the
    // number alone and are read without the name.
    EXPECT_EQ (first->getStringAttribute ("typeName"), "TAPE DELAY");
    EXPECT_EQ (first->getStringAttribute ("parallel"), "1");
    // The float nearest to 2.8 is about 2.79999995, so printing it at full precision would give a
    // long string. The text must be short and still read back as the same float.
    EXPECT_EQ (first->getStringAttribute ("p0"), "2.8");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("typeName"), "EMPTY SLOT");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("enabled"), "0");
}
} // namespace
