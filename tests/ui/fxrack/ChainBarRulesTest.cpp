/*
 * Runs the chain bar's rules on plain values, with no page open. Factory and user chains form one
 * ring, factory first, and step() moves along it from one Position to another. menuChoice() turns
 * a menu item's ID into a Position, and buildMenu() has to hand out the IDs that menuChoice()
 * reads. An empty optional means there is no chain to go to. planSave() settles a name, a file and
 * an action without writing, so a folder with one taken file is enough to test it.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "support/TestEnvironment.h"
#include "ui/fxrack/ChainBarRules.h"

#include <optional>

// The chain bar's stepping, its menu answers and where a typed save name
// puts the chain file.

namespace ChainBar = TyvUI::ChainBar;
using Position = ChainBar::Position;

namespace TyvUI::ChainBar
{
// Kept in the namespace of Position so that GoogleTest finds it by argument-dependent lookup.
void PrintTo (const Position& p, std::ostream* os)
{
    *os << (p.user ? "user " : "factory ") << p.index;
}
} // namespace TyvUI::ChainBar

TEST (ChainBarRules, StepWrapsThroughFactoryThenUserChains)
{
    struct Row
    {
        const char* what;
        Position from;
        int delta, factory, user;
        std::optional<Position> to;
    };
    // With 39 factory and 2 user chains the ring has 41 places, and user file 0 stands at place
    // 39. One back from there is 38, the last factory chain. The large step comes to 1000 % 41 =
    // 16 places back from 3, which is -13 and wraps to 28.
    const Row rows[] = {
        { "next on the last factory chain, no user files", { 38, false }, +1, 39, 0, Position { 0, false } },
        { "previous on the first, no user files", { 0, false }, -1, 39, 0, Position { 38, false } },
        { "next on the last factory chain, two user files", { 38, false }, +1, 39, 2, Position { 0, true } },
        { "previous on the first factory chain, two user files", { 0, false }, -1, 39, 2, Position { 1, true } },
        { "next on the last user file", { 1, true }, +1, 39, 2, Position { 0, false } },
        { "previous on the first user file", { 0, true }, -1, 39, 2, Position { 38, false } },
        { "only user files", { 0, true }, -1, 0, 2, Position { 1, true } },
        { "nothing to step through", { 0, false }, +1, 0, 0, std::nullopt },
        { "a large step still wraps", { 3, false }, -1000, 39, 2, Position { (3 - 1000 % 41 + 41) % 41, false } },
    };
    for (const auto& r : rows)
    {
        const auto got = ChainBar::step (r.from, r.delta, r.factory, r.user);
        ASSERT_EQ (got.has_value(), r.to.has_value()) << r.what;
        if (got)
        {
            EXPECT_EQ (*got, *r.to) << r.what;
        }
    }
}

TEST (ChainBarRules, MenuAnswersPickFactoryOrUserChains)
{
    struct Row
    {
        int result;
        std::optional<Position> choice;
    };
    // IDs count from 1001 for factory chains and from 2001 for user chains, so with 39 and 2 of
    // them 1039 is index 38, while 1040 and 2003 are past the end. A JUCE menu returns 0 when
    // dismissed, and -1 is the ID of the hint in an empty favourites list.
    const Row rows[] = {
        { 1001, Position { 0, false } }, { 1039, Position { 38, false } }, { 1040, std::nullopt },
        { 2001, Position { 0, true } },  { 2002, Position { 1, true } },   { 2003, std::nullopt },
        { 2000, std::nullopt },          { 0, std::nullopt },              { -1, std::nullopt },
    };
    for (const auto& r : rows)
    {
        const auto got = ChainBar::menuChoice (r.result, 39, 2);
        ASSERT_EQ (got.has_value(), r.choice.has_value()) << r.result;
        if (got)
        {
            EXPECT_EQ (*got, *r.choice) << r.result;
        }
    }
}

TEST (ChainBarRules, MenuListsFavouritesWithTheirHearts)
{
    const juce::StringArray factory { "Alpha", "Beta", "Gamma" };
    const juce::StringArray user { "Mine" };

    // The menus are kept in named variables because the iterators walk them in place.
    const auto fresh = ChainBar::buildMenu (factory, user, {}, { 0, false });
    juce::PopupMenu::MenuItemIterator top (fresh);
    ASSERT_TRUE (top.next());
    EXPECT_EQ (top.getItem().text, juce::String::fromUTF8 ("\xe2\x99\xa5 FAVORITES (0)"));
    juce::PopupMenu::MenuItemIterator hint (*top.getItem().subMenu);
    ASSERT_TRUE (hint.next());
    EXPECT_EQ (hint.getItem().itemID, -1);
    EXPECT_FALSE (hint.getItem().isEnabled);
    EXPECT_FALSE (hint.next()) << "a fresh installation lists only the hint";

    // Gamma is the third factory chain, hence 1003, and Mine the first user chain, hence 2001. The
    // current place is user chain 0, so the tick must fall on Mine.
    const auto marked = ChainBar::buildMenu (factory, user, { "Gamma", "Mine" }, { 0, true });
    juce::PopupMenu::MenuItemIterator it (marked);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, juce::String::fromUTF8 ("\xe2\x99\xa5 FAVORITES (2)"));
    juce::PopupMenu::MenuItemIterator favs (*it.getItem().subMenu);
    ASSERT_TRUE (favs.next());
    EXPECT_EQ (favs.getItem().itemID, 1003);
    ASSERT_TRUE (favs.next());
    EXPECT_EQ (favs.getItem().itemID, 2001);
    EXPECT_TRUE (favs.getItem().isTicked) << "the shown user chain";

    bool sawUser = false;
    while (it.next())
        if (it.getItem().text == "USER CHAINS")
            sawUser = true;
    EXPECT_TRUE (sawUser);
}

TEST (ChainBarRules, SaveNamesStayInsideTheChainFolder)
{
    const auto folder = juce::File (tyvtest::configHome()).getChildFile ("ChainSaveTest");
    // A file left by an earlier run could turn an expected write into a question about replacing.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Taken.tyvfx").replaceWithText ("<TYVESSA_FX_CHAIN/>"));

    struct Row
    {
        const char* typed;
        ChainBar::SavePlan::Action action;
        const char* name;
    };
    // Separators and leading dots go before existing files are looked for: "../../../etc/passwd"
    // becomes etcpasswd, and "Taken/" meets the file already there. Blank input saves nothing, but
    // "..", which cleaning empties, becomes Untitled. Both "a/b" and "a\b" expect a plain write to
    // ab.tyvfx, which holds only because planning creates no file.
    const Row rows[] = {
        { "My FX Chain", ChainBar::SavePlan::write, "My FX Chain" },
        { "  Lush Dimension & Plate  ", ChainBar::SavePlan::write, "Lush Dimension & Plate" },
        { "   ", ChainBar::SavePlan::nothing, "" },
        { "", ChainBar::SavePlan::nothing, "" },
        { "../x", ChainBar::SavePlan::write, "x" },
        { "../../../etc/passwd", ChainBar::SavePlan::write, "etcpasswd" },
        { "a/b", ChainBar::SavePlan::write, "ab" },
        { "a\\b", ChainBar::SavePlan::write, "ab" },
        { "..", ChainBar::SavePlan::write, "Untitled" },
        { ".hidden", ChainBar::SavePlan::write, "hidden" },
        { "Taken", ChainBar::SavePlan::confirmReplace, "Taken" },
        { "Taken/", ChainBar::SavePlan::confirmReplace, "Taken" },
    };
    for (const auto& r : rows)
    {
        const auto plan = ChainBar::planSave (folder, r.typed);
        EXPECT_EQ (plan.action, r.action) << r.typed;
        if (plan.action == ChainBar::SavePlan::nothing)
            continue;
        EXPECT_EQ (plan.name, r.name) << r.typed;
        EXPECT_EQ (plan.file.getParentDirectory(), folder) << r.typed;
        EXPECT_EQ (plan.file.getFileName(), juce::String (r.name) + ".tyvfx") << r.typed;
    }
}
