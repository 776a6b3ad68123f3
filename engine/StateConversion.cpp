/*
 * Turns saved state into values the engine can take today, refusing damaged input instead of
 * repairing most of it. The binary wrapper, size, encoding and nesting are checked before any XML
 * is parsed. Entries are then translated one at a time, with the state's version deciding how a
 * value is read when its ID has stayed the same. An empty optional or null pointer means refusal,
 * which callers must keep apart from a value that was merely absent.
 */
#include "engine/StateConversion.h"

#include "presets/XmlReading.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace SavedState
{
namespace
{
// "VC2!", the tag copyXmlToBinary puts ahead of the text.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
} // namespace

std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes)
{
    // Tag and length take four bytes each, so a block of 8 bytes or fewer holds no text.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return {};

    const auto declared = juce::ByteOrder::littleEndianInt (bytes + 4);
    const int available = sizeInBytes - 8;
    if (declared == 0 || declared > (juce::uint32) std::numeric_limits<int>::max())
        return {};

    // A block cut short is judged by the bytes really present: 100 declared with 60 available
    // checks 60.
    const int length = juce::jmin (available, (int) declared);
    if (length > maxDocumentBytes)
        return {};

    // The checks stop at the first zero byte, so a terminator counted in the length is not taken
    // for text.
    const char* text = bytes + 8;
    const char* end = text + length;
    const char* terminator = static_cast<const char*> (std::memchr (text, 0, (size_t) length));
    if (terminator != nullptr)
        end = terminator;

    if (! juce::CharPointer_UTF8::isValidString (text, (int) (end - text)))
        return {};

    // Depth has to be measured before parsing, because the parser itself recurses.
    if (XmlReading::elementDepth (text, end, maxElementDepth) > maxElementDepth)
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

int readVersion (const juce::XmlElement& root)
{
    // The fallback of 1 lies below voiceOversamplingIndexVersion, so a state without a version has
    // its oversampling read as a factor.
    return readInt (root, "stateVersion").value_or (1);
}

std::optional<int> readUiSize (const juce::XmlElement& root, const juce::String& name, int missing)
{
    if (! root.hasAttribute (name))
        return missing;

    // Both limits are themselves accepted: 100 and 16384 pass, 99 and 16385 do not.
    const auto size = readInt (root, name);
    if (! size || *size < minUiSize || *size > maxUiSize)
        return std::nullopt;
    return size;
}

//==============================================================================
namespace
{
// Older switches that stored the opposite sense under their own ID.
struct InvertedSwitch
{
    const char* olderId;
    const char* currentId;
    double missingValue; // what the older version meant when it wrote no value
};

// missingValue is in the old, inverted sense: an absent STRINGS_VIBRATO_OFF reads as 1.0 and
// writes STRINGS_VIBRATO_ON 0.0, while an absent STRINGS_ENSEMBLE_OFF writes 1.0.
constexpr InvertedSwitch invertedSwitches[] = {
    { "STRINGS_VIBRATO_OFF", "STRINGS_VIBRATO_ON", 1.0 },
    { "STRINGS_ENSEMBLE_OFF", "STRINGS_ENSEMBLE_ON", 0.0 },
};

// Before version 3 the voice oversampling stored its factor (1, 2 or 4)
// rather than today's choice index.
constexpr const char* voiceOversamplingId = "SYNTH_VOICE_OVERSAMPLING";
constexpr int voiceOversamplingIndexVersion = 3;

// Only absent text takes the fallback; text that fails to parse stays empty, so the caller drops
// the entry.
std::optional<double> valueOr (const std::optional<juce::String>& text, double missing)
{
    return text ? parseNumber (*text) : std::optional<double> (missing);
}
} // namespace

bool isOlderParameterId (const juce::String& id)
{
    // The voice oversampling is not looked for here, since its ID is still in use.
    for (const auto& s : invertedSwitches)
        if (id == s.olderId)
            return true;
    return false;
}

std::optional<ParameterWrite> convertParameter (const juce::String& id, const std::optional<juce::String>& valueText,
                                                int version)
{
    for (const auto& s : invertedSwitches)
    {
        if (id != s.olderId)
            continue;

        const auto v = valueOr (valueText, s.missingValue);
        if (! v)
            return std::nullopt;
        return ParameterWrite { s.currentId, *v < 0.5 ? 1.0 : 0.0 };
    }

    // The ID did not change, so only the version tells a stored factor from an index.
    if (id == voiceOversamplingId && version < voiceOversamplingIndexVersion)
    {
        const auto factor = valueOr (valueText, 1.0);
        if (! factor)
            return std::nullopt;
        // Factors 1 and 2 became "2x Standard" (0), 4 became "4x Ultra HD" (1).
        return ParameterWrite { id, std::round (*factor) < 2.0 ? 0.0 : 1.0 };
    }

    if (! valueText)
        return ParameterWrite { id, std::nullopt };

    const auto v = parseNumber (*valueText);
    if (! v)
        return std::nullopt;
    return ParameterWrite { id, *v };
}

//==============================================================================
void limitPresetTexts (Preset& preset)
{
    for (auto* text : { &preset.category, &preset.tags })
    {
        // Length is counted in characters, not bytes, so the cut cannot split a multi-byte
        // character.
        const auto s = juce::String::fromUTF8 (text->c_str(), (int) text->size());
        if (s.length() > maxPresetTextLength)
            *text = s.substring (0, maxPresetTextLength).toStdString();
    }
}

//==============================================================================
std::optional<std::array<int, numFxOrderEntries>> parseFxOrder (const juce::String& text)
{
    // Six numbers of at most 11 characters ("-2147483648") and five commas need 71 bytes, within
    // the limit of 72.
    if (text.getNumBytesAsUTF8() > (size_t) maxFxOrderLength)
        return std::nullopt;

    juce::StringArray items;
    // Empty items are kept, so "0,1,2,3,4,5," gives seven and is refused.
    items.addTokens (text, ",", "");
    if (items.size() != numFxOrderEntries)
        return std::nullopt;

    std::array<int, numFxOrderEntries> order {};
    for (int i = 0; i < numFxOrderEntries; ++i)
    {
        const auto value = parseInteger (items[i]);
        // The range is checked before the cast, which could otherwise turn a huge number into a
        // plausible slot index.
        if (! value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
            return std::nullopt;
        order[(size_t) i] = (int) *value;
    }
    return order;
}

// The caller must pass at least numFxOrderEntries readable ints; the result, such as
// "0,1,2,3,4,5", reads back through parseFxOrder.
juce::String fxOrderText (const int* order)
{
    juce::StringArray items;
    for (int i = 0; i < numFxOrderEntries; ++i)
        items.add (juce::String (order[i]));
    return items.joinIntoString (",");
}
} // namespace SavedState
