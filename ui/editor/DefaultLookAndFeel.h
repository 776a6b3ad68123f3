#pragma once

#include <JuceHeader.h>

// JUCE has one default look-and-feel per process, but a host may keep several
// editors open at once, each with its own look-and-feel. Every open editor
// claims the default with its own; when one closes, the default passes to the
// editor that claimed it most recently among those still open, and only when
// the last one closes does JUCE fall back to its own. Message thread only.
namespace TyvUI::DefaultLookAndFeel
{
void claim (juce::LookAndFeel& lookAndFeel);
void release (juce::LookAndFeel& lookAndFeel);

// How many claims are held now.
int numClaims();
} // namespace TyvUI::DefaultLookAndFeel
