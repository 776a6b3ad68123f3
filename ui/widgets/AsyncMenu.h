#pragma once

#include <JuceHeader.h>

#include <utility>

namespace TyvUI
{
// Shows a menu without blocking, aimed at `target`, and hands the chosen
// item (0 when dismissed) to handler(owner, item), unless the owner has gone
// by then. Menus are built and handled apart so that both can be tested
// without showing anything.
template <typename Owner, typename Handler>
void showMenuAt (Owner& owner, juce::Component& target, juce::PopupMenu menu, Handler handler)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe = juce::Component::SafePointer<Owner> (&owner), handler = std::move (handler)] (int result) {
                            if (safe != nullptr)
                                handler (*safe, result);
                        });
}

// The same, aimed at the owner itself, with owner.handleMenuResult as the handler.
template <typename Owner>
void showMenuFor (Owner& owner, juce::PopupMenu menu)
{
    showMenuAt (owner, owner, std::move (menu), [] (Owner& o, int result) { o.handleMenuResult (result); });
}
} // namespace TyvUI
