/*
 * Keeps the claimed look-and-feels as raw pointers, oldest first, with the newest at the back as
 * the current choice, so an object must be released before it is destroyed.
 */
#include "ui/editor/DefaultLookAndFeel.h"

#include <algorithm>
#include <vector>

namespace TyvUI::DefaultLookAndFeel
{
namespace
{
    std::vector<juce::LookAndFeel*>& claims()
    {
        static std::vector<juce::LookAndFeel*> list;
        return list;
    }
} // namespace

void claim (juce::LookAndFeel& lookAndFeel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& list = claims();
    // Claiming again moves the entry instead of doubling it, so one release is enough: claims A,
    // B, A leave B, A.
    list.erase (std::remove (list.begin(), list.end(), &lookAndFeel), list.end());
    list.push_back (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

void release (juce::LookAndFeel& lookAndFeel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& list = claims();
    list.erase (std::remove (list.begin(), list.end(), &lookAndFeel), list.end());

    // Someone else may have set a default of their own meanwhile: leave theirs.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (list.empty() ? nullptr : list.back());
}

int numClaims()
{
    return (int) claims().size();
}
} // namespace TyvUI::DefaultLookAndFeel
