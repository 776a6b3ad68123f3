/*
 * Holds the decisions behind a chain selector, apart from any component: where a step lands, what
 * the menu offers, what an answer means and what a save would do. Factory and user chains form one
 * run, factory first, and a Position names a place in it. buildMenu and menuChoice share the item
 * numbering, so the two must change together. planSave only looks at the disk; writing, and asking
 * before a replacement, is left to the caller.
 */
#include "ui/fxrack/ChainBarRules.h"

#include "presets/FxChainFiles.h"

namespace TyvUI::ChainBar
{
std::optional<Position> step (Position current, int delta, int factoryCount, int userCount) noexcept
{
    // Wide arithmetic keeps the sum of counts, and index plus delta below, from overflowing an
    // int.
    const long long n = (long long) juce::jmax (0, factoryCount) + juce::jmax (0, userCount);
    if (n == 0)
        return std::nullopt;
    const long long at = (long long) current.index + (current.user ? factoryCount : 0);
    // The remainder keeps the sign of its left side, so a step back from the start needs n added.
    // With 3 factory and 2 user chains, stepping -1 from factory 0 gives -1, then 4, which is user
    // chain 1.
    long long next = (at + (long long) delta) % n;
    if (next < 0)
        next += n;
    if (next < factoryCount)
        return Position { (int) next, false };
    return Position { (int) (next - factoryCount), true };
}

namespace
{
const juce::String heartMark = juce::String::fromUTF8 ("  \xe2\x99\xa5");
} // namespace

juce::PopupMenu buildMenu (const juce::StringArray& factoryNames, const juce::StringArray& userNames,
                           const Favourites& favourites, Position shown)
{
    juce::PopupMenu favouritesMenu;
    int count = 0;
    for (int i = 0; i < factoryNames.size(); ++i)
        if (isFxFavourite (favourites, factoryNames[i]))
        {
            // Favourites reuse the item IDs of the main lists, so menuChoice need not know which
            // submenu was clicked.
            favouritesMenu.addItem (1001 + i, factoryNames[i] + heartMark, true, ! shown.user && shown.index == i);
            ++count;
        }
    for (int j = 0; j < userNames.size(); ++j)
        if (isFxFavourite (favourites, userNames[j]))
        {
            favouritesMenu.addItem (2001 + j, userNames[j] + heartMark, true, shown.user && shown.index == j);
            ++count;
        }
    // A disabled line keeps the submenu from being empty; its ID lies outside both ranges.
    if (count == 0)
        favouritesMenu.addItem (-1, juce::String::fromUTF8 ("(No favorites yet - click \xe2\x99\xa1 to favorite)"), false, false);

    juce::PopupMenu factoryMenu;
    for (int i = 0; i < factoryNames.size(); ++i)
        factoryMenu.addItem (1001 + i, factoryNames[i] + (isFxFavourite (favourites, factoryNames[i]) ? heartMark : juce::String()),
                             true, ! shown.user && shown.index == i);

    juce::PopupMenu menu;
    menu.addSubMenu (juce::String::fromUTF8 ("\xe2\x99\xa5 FAVORITES (") + juce::String (count) + ")", favouritesMenu);
    menu.addSeparator();
    menu.addSubMenu ("FACTORY CHAINS", factoryMenu);
    if (! userNames.isEmpty())
    {
        juce::PopupMenu userMenu;
        for (int j = 0; j < userNames.size(); ++j)
            userMenu.addItem (2001 + j, userNames[j] + (isFxFavourite (favourites, userNames[j]) ? heartMark : juce::String()), true,
                              shown.user && shown.index == j);
        menu.addSubMenu ("USER CHAINS", userMenu);
    }
    return menu;
}

std::optional<Position> menuChoice (int result, int factoryCount, int userCount) noexcept
{
    // The counts are checked too, so an index past the end of a list picks nothing. A dismissed
    // menu answers 0 and falls through both tests.
    if (result >= 1001 && result <= 1999 && result - 1001 < factoryCount)
        return Position { result - 1001, false };
    if (result > 2000 && result - 2001 < userCount)
        return Position { result - 2001, true };
    return std::nullopt;
}

SavePlan planSave (const juce::File& chainFolder, const juce::String& typedName)
{
    SavePlan plan;
    const auto typed = typedName.trim();
    if (typed.isEmpty())
        return plan;

    // The name only ever picks a file among the folder's own children: no
    // separators, no "..", no hidden files, nothing the file system refuses.
    plan.file = userFxChainFile (chainFolder, typed);
    // The name is read back from the file, so it agrees with what is on disk even where the typed
    // text had to be altered.
    plan.name = plan.file.getFileNameWithoutExtension();
    plan.action = plan.file.exists() ? SavePlan::confirmReplace : SavePlan::write;
    return plan;
}
} // namespace TyvUI::ChainBar
