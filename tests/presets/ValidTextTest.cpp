/*
 * Runs ValidText::clean and ValidText::isClean over a table of byte strings with exact expected
 * outputs. The shared test body also ties the two together: a text is clean exactly when cleaning
 * would not change it, and cleaned text is always clean. A separate test passes a juce::String
 * through the same functions.
 */
#include "presets/ValidText.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <string>

// Text on its way into the library: whatever bytes or characters it held,
// what comes out is UTF-8 that an XML file can carry and read back.
namespace
{
// The UTF-8 bytes of U+FFFD, the replacement character.
const std::string fffd = "\xef\xbf\xbd";

struct TextCase
{
    const char* description;
    std::string in;
    std::string out;
};

void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.description;
}

class ValidTextTest : public testing::TestWithParam<TextCase>
{
};
} // namespace

TEST_P (ValidTextTest, ReplacesWhatXmlCannotCarryAndKeepsTheRest)
{
    const auto& c = GetParam();
    EXPECT_EQ (ValidText::clean (c.in), c.out);
    EXPECT_EQ (ValidText::isClean (c.in), c.in == c.out);
    EXPECT_TRUE (ValidText::isClean (ValidText::clean (c.in)));
}

// The number of replacements is part of the contract. An encoded surrogate or a valid start cut
// short gives one for the whole run, while overlong and out-of-range forms give one per byte: C0
// AF gives two, F4 90 80 80 four. Literals such as "a\x01" "b" are split because a hex escape
// takes in every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P (
    ValidText, ValidTextTest,
    testing::Values (
        TextCase { "plain text", "Lead 01: Bright & <Wide>", "Lead 01: Bright & <Wide>" },
        TextCase { "accents, symbols and characters beyond the first plane", "Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbd",
                   "Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbd" },
        TextCase { "an encoded high surrogate", "Lead \xed\xa0\x80 X", "Lead " + fffd + " X" },
        TextCase { "an encoded low surrogate at the end", "Pad \xed\xbf\xbf", "Pad " + fffd },
        TextCase { "an encoded surrogate pair", "\xed\xa0\xbd\xed\xb8\x80", fffd + fffd },
        TextCase { "a stray continuation byte", "a\x80z", "a" + fffd + "z" },
        TextCase { "a sequence cut short by the end", "ab\xe2\x82", "ab" + fffd },
        TextCase { "a sequence cut short by a letter", "\xe2\x82z", fffd + "z" },
        TextCase { "an overlong slash", "\xc0\xaf", fffd + fffd },
        TextCase { "an overlong three-byte form", "\xe0\x80\xaf", fffd + fffd + fffd },
        TextCase { "beyond the last code point", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd },
        TextCase { "bytes no UTF-8 ever holds", "\xfe\xff\xf8", fffd + fffd + fffd },
        TextCase { "Latin-1 text", "Caf\xe9", "Caf" + fffd },
        TextCase { "control characters beside tab and line ends", "a\x01" "b\tc\nd\re\x1f" "f\x7f",
                   "a" + fffd + "b\tc\nd\re" + fffd + "f\x7f" },
        TextCase { "the two non-characters", "\xef\xbf\xbe-\xef\xbf\xbf", fffd + "-" + fffd },
        TextCase { "the replacement character itself", fffd, fffd },
        TextCase { "nothing", "", "" }),
    [] (const testing::TestParamInfo<TextCase>& row) { return tyvtest::identifierWords (row.param.description, true); });

// A lone surrogate that a JSON reader or a UTF-16 source put into a string.
TEST (ValidText, AStringHoldingALoneSurrogateComesOutReplaced)
{
    juce::String name ("Lead ");
    name += juce::String::charToString ((juce::juce_wchar) 0xd800);
    name += " X";
    EXPECT_FALSE (ValidText::isClean (name.toStdString()));
    EXPECT_EQ (ValidText::clean (name), juce::String::fromUTF8 ("Lead \xef\xbf\xbd X"));
}
