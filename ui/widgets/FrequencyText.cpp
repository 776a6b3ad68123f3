/*
 * Converts a frequency to short display text and typed text back to hertz.
 */
#include "ui/widgets/FrequencyText.h"

#include <cmath>

namespace TyvUI
{
juce::String formatFrequencyText (double f)
{
    // From 999.5 rounding would give "1000 Hz", so kHz takes over.
    if (f < 999.5)
        return juce::String (std::lround (f)) + " Hz";
    return juce::String (f / 1000.0, f >= 9995.0 ? 1 : 2) + " kHz";
}

double parseFrequencyText (const juce::String& text)
{
    auto t = text.trim().toLowerCase();
    double scale = 1.0;
    // "Hz" goes before "k": "1.4 kHz" becomes "1.4 k", then 1.4 times 1000. Text without a leading
    // number gives 0.
    if (t.endsWith ("hz"))
        t = t.dropLastCharacters (2).trimEnd();
    if (t.endsWith ("k"))
    {
        scale = 1000.0;
        t = t.dropLastCharacters (1).trimEnd();
    }
    return t.initialSectionContainingOnly ("0123456789.-").getDoubleValue() * scale;
}
} // namespace TyvUI
