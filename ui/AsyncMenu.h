#pragma once

#include <JuceHeader.h>

namespace TyvUI
{
// Shows a menu without blocking, aimed at `owner`, and hands the chosen item
// (0 when dismissed) to owner.handleMenuResult, unless the owner has gone by
// then. Menus are built and handled apart so that both can be tested
// without showing anything.
template <typename Owner>
void showMenuFor (Owner& owner, juce::PopupMenu menu)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner),
                        [safe = juce::Component::SafePointer<Owner> (&owner)] (int result) {
                            if (safe != nullptr)
                                safe->handleMenuResult (result);
                        });
}
} // namespace TyvUI
