#pragma once

#include <JuceHeader.h>

namespace TyvDSP
{
// True only for a plain file on a file system: not a folder, a pipe, a
// socket or a device, whose opening or reading can wait without end. Links
// count as what they point to. One look at the file's status, no opening.
bool isRegularFile (const juce::File& file);
} // namespace TyvDSP
