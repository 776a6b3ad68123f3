#include <gtest/gtest.h>

#include "presets/factory/FactoryNames.h"
#include "presets/factory/LegacyPresetNames.h"
#include "presets/factory/RuleSteps.h"

#include <string>
#include <string_view>

// The finishing rules test the names a preset carries while it is built: the
// entry's final name, or the older name the final name replaced. The words
// that name works, a company or people must sit in exactly the names whose
// sounds they are meant to shape.
namespace
{
std::string buildTimeName (int entry)
{
    const std::string finalName = factoryPresetNames[(size_t) entry].name;
    for (const auto& [older, current] : legacyPresetNameMap())
        if (current == finalName)
            return older;
    return finalName;
}

bool contains (const std::string& text, std::string_view word) { return text.find (word) != std::string::npos; }

struct Carrier
{
    std::string_view word;
    int entry;
    const char* prefix;
};

TEST (RuleTitleWords, SitInTheNamesTheyShape)
{
    const Carrier carriers[] = {
        { ruleSteps::titleWord::recordLabel, 129, "BAS 14:" },
        { ruleSteps::titleWord::recordLabel, 160, "BAS 45:" },
        { ruleSteps::titleWord::recordLabel, 312, "ARC 27:" },
        { ruleSteps::titleWord::filmTitle, 169, "BRS 02:" },
        { "CS-80", 169, "BRS 02:" },
        { ruleSteps::titleWord::albumTitle, 241, "LED 14:" },
        { ruleSteps::titleWord::songTitle, 353, "AST 28:" },
    };

    for (const auto& c : carriers)
    {
        const auto name = buildTimeName (c.entry);
        EXPECT_EQ (name.rfind (c.prefix, 0), 0u) << name;
        EXPECT_TRUE (contains (name, c.word)) << name << " lacks " << c.word;
    }
}

TEST (RuleTitleWords, ComposerAndBandWordsInNoPadOrArpeggioName)
{
    for (int entry = 86; entry <= 115; ++entry)
        EXPECT_FALSE (contains (buildTimeName (entry), ruleSteps::titleWord::composer)) << buildTimeName (entry);
    for (int entry = 198; entry <= 227; ++entry)
        EXPECT_FALSE (contains (buildTimeName (entry), ruleSteps::titleWord::band)) << buildTimeName (entry);
}
} // namespace
