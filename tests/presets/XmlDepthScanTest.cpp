#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "presets/XmlReading.h"
#include "support/TestNames.h"

#include <random>
#include <string>
#include <vector>

// The depth guard in front of JUCE's recursive XML reader: it must count
// what the reader will do, whatever the text, or refuse the text.

namespace
{
constexpr int limit = 64;

int depthOf (const std::string& text, int maxDepth = limit)
{
    return XmlReading::elementDepth (text.data(), text.data() + text.size(), maxDepth);
}

std::string repeated (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Element nesting of a parsed tree; text nodes do not nest.
int treeDepth (const juce::XmlElement& e)
{
    int deepest = 0;
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, treeDepth (*child));
    return deepest + 1;
}

struct GuardCase
{
    const char* name;
    std::string text;
    int expected; // -1: refused or beyond the limit
};

void PrintTo (const GuardCase& c, std::ostream* os) { *os << c.name; }

// A tail that would nest 30000 deep if the reader got to it.
const std::string deepTail = repeated ("<a q=\"1\">", 30000);

std::vector<GuardCase> guardCases()
{
    return {
        // Texts that are ours, or plain XML, are counted.
        { "a flat state", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Parameters a=\"1\">\n  <PARAM id=\"X\" value=\"1\"/>\n</Parameters>\n", 2 },
        { "self closing root", "<Parameters/>", 1 },
        { "every harmless construct",
          "<!-- c --><?pi x?>\n<a x='1' y = \"2\" z=\"&amp;&lt;&gt;&quot;&apos;&#233;&#xE9;\">text &amp; more"
          "<![CDATA[ <b><b><b> ]]><!-- </a> --><b\t/><c></c></a>trailing <junk",
          2 },
        { "closing tags hidden in comments", "<r>" + repeated ("<a><!-- </a></a> -->", 70) + "</r>", -1 },
        { "closing tags hidden in cdata", "<r>" + repeated ("<a><![CDATA[</a></a>]]>", 70) + "</r>", -1 },
        { "self closing marks inside quotes", "<r>" + repeated ("<a x=\"/>\">", 70) + repeated ("</a>", 70) + "</r>", -1 },
        { "depth exactly at the limit", repeated ("<a>", limit) + repeated ("</a>", limit), limit },
        { "one beyond the limit", repeated ("<a>", limit + 1) + repeated ("</a>", limit + 1), -1 },
        { "a self closing element beyond the limit", repeated ("<a>", limit) + "<b/>" + repeated ("</a>", limit), -1 },

        // Texts the reader would have to guess at are refused, so no quote,
        // entity or error path can hide the deep tail from the count.
        { "an attribute missing its closing quote", "<Parameters><b x=\"1 y=\"2\">" + deepTail, -1 },
        { "a value that runs to a quote of the other kind", "<Parameters><b x='1\" y=\"2'>" + deepTail, -1 },
        { "a value holding a tag", "<r>" + repeated ("<a x=\"</a>\">", 70), -1 },
        { "a value holding an opening", "<r><a x=\"<a>\"/></r>", -1 },
        { "an attribute without quotes", "<r><a x=1>" + deepTail, -1 },
        { "an attribute without a value", "<r><a x>" + deepTail, -1 },
        { "a comment inside a tag", "<r <!-- x -->></r>", -1 },
        { "an unknown entity swallowing closing tags", "<r>" + repeated ("<a>&x</a>;", 70), -1 },
        { "an unknown entity in a value", "<r><a x=\"&x\"><b>;\"/>" + deepTail, -1 },
        { "a character reference that swallows a quote", "<r><a x=\"&#x\"/>" + deepTail, -1 },
        { "a character reference beyond unicode", "<r>&#1114112;</r>", -1 },
        { "a character reference to nul", "<r>&#0;</r>", -1 },
        { "a bare ampersand", "<r>a & b</r>", -1 },
        { "a declaration", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", -1 },
        { "a declaration inside content", "<r><!ENTITY e \"x\"></r>", -1 },
        { "a tag without a name", "<r>< a>" + deepTail, -1 },
        { "an empty tag", "<r><>" + deepTail, -1 },
        { "an instruction followed by text, which the reader never gets past", "<r><?pi?>text</r>", -1 },
        { "an instruction inside an element", "<r><?pi?><a/></r>", -1 },
        { "an unterminated comment", "<r><!-- ", -1 },
        { "an unterminated cdata", "<r><![CDATA[ ", -1 },
        { "an unterminated instruction", "<?xml <r></r>", -1 },
        { "text ending inside an element", "<r><a>text", -1 },
        { "a closing tag without its end", "<r></r", -1 },
        { "a name with a byte outside ascii", "<r\xc3\xa9 x=\"1\"/>", -1 },
        { "nothing but text", "just text", -1 },
        { "empty", "", -1 },
        { "a nul before the end of the document", std::string ("<r><a/>\0</r>", 12), -1 },
    };
}

class XmlDepthGuard : public testing::TestWithParam<GuardCase>
{
};
} // namespace

TEST_P (XmlDepthGuard, CountsOrRefuses)
{
    const auto& c = GetParam();
    const int depth = depthOf (c.text);
    if (c.expected < 0)
    {
        EXPECT_GT (depth, limit);
        return;
    }

    EXPECT_EQ (depth, c.expected);
    // What the guard lets through, the reader reads without an error, as deep as counted.
    const auto parsed = juce::parseXML (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (treeDepth (*parsed), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Texts, XmlDepthGuard, testing::ValuesIn (guardCases()),
                          [] (const testing::TestParamInfo<GuardCase>& row)
                          { return tyvtest::identifierWords (row.param.name, false); });

// Whatever JUCE's own writer produces (every kind of character in names'
// values and texts) is plain XML to the guard.
TEST (XmlDepthScan, EverythingTheWriterProducesIsAccepted)
{
    juce::String awkward;
    for (juce::juce_wchar c = 1; c < 0x300; ++c)
        awkward += juce::String::charToString (c);
    awkward << "\xe2\x82\xac" << juce::String::charToString (0x1f3b9) << "]]> --> ?> </a> \"'";

    juce::XmlElement root ("Parameters");
    root.setAttribute ("odd", awkward);
    auto* child = root.createNewChildElement ("P");
    child->setAttribute ("name", awkward);
    child->addTextElement (awkward);
    auto* inner = child->createNewChildElement ("Q");
    inner->setAttribute ("x", "1");

    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().withoutHeader() })
    {
        const auto text = root.toString (format).toStdString();
        EXPECT_EQ (depthOf (text), 3);

        const auto parsed = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (parsed->getStringAttribute ("odd"), awkward);
    }
}

// Random texts of XML fragments: whatever the guard accepts, the reader reads
// without an error and exactly as deep as the guard counted.
TEST (XmlDepthScan, AcceptedTextsReadAsDeepAsCounted)
{
    const char* const pieces[] = {
        "<a",  "<b",  ">",  "/>",   "</a>", "</b>", " ",   "x=",  "\"",       "'",   "=",     "y=\"1\"",
        "&amp;", "&",  ";", "&#65;", "<!--", "-->", "<?",  "?>",  "<![CDATA[", "]]>", "text", "\n",
        "<",   "</",  "<!", "&lt;", "z='2'",
    };
    std::mt19937 random (20240518);
    int accepted = 0;

    for (int round = 0; round < 20000; ++round)
    {
        std::string text = "<r>";
        const int count = 2 + (int) (random() % 24);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size (pieces)];
        if (random() % 2 == 0)
            text += "</r>";

        const int depth = depthOf (text, 1000);
        if (depth > 1000)
            continue;

        ++accepted;
        const auto parsed = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (parsed, nullptr) << text;
        ASSERT_EQ (treeDepth (*parsed), depth) << text;
    }

    // The pieces make well-formed texts often enough for the comparison to mean something.
    EXPECT_GT (accepted, 200);
}
