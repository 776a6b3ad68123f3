#pragma once

#include <JuceHeader.h>

#include <random>
#include <string>
#include <vector>

// Damaged copies of a real saved state, as a fuzzer or a broken disk would
// hand them to the plug-in: flipped bits, cuts, lying length fields, deep
// nesting, numbers no parameter can hold, roots of other programs.
namespace tyvtest
{
struct MutatedState
{
    std::string kind;
    juce::MemoryBlock blob;
};

// The block copyXmlToBinary writes: "VC2!", the text length, the text and a NUL.
inline juce::MemoryBlock binaryXml (const std::string& text, juce::uint32 declaredLength)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) declaredLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return blob;
}

inline juce::MemoryBlock binaryXml (const std::string& text)
{
    return binaryXml (text, (juce::uint32) text.size());
}

// The text of a block written by copyXmlToBinary.
inline std::string textOfBinaryXml (const juce::MemoryBlock& blob)
{
    if (blob.getSize() <= 8)
        return {};
    const auto* bytes = static_cast<const char*> (blob.getData()) + 8;
    return std::string (bytes, strnlen (bytes, blob.getSize() - 8));
}

// `count` damaged copies of `valid` (a block written by copyXmlToBinary),
// the same ones for the same seed.
inline std::vector<MutatedState> mutateState (const juce::MemoryBlock& valid, int count, unsigned seed)
{
    std::mt19937 random (seed);
    const auto pick = [&random] (size_t n) { return n == 0 ? (size_t) 0 : (size_t) (random() % n); };
    const std::string text = textOfBinaryXml (valid);
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < 30000; ++i)
            s += "<a q=\"1\">";
        return s;
    }();
    const char* const numbers[] = { "1e308", "-1e308", "1e999", "-1e999", "nan", "-nan", "inf", "-inf",
                                    "99999999999999999999", "-2147483649", "4294967296", "0x7fffffff", "1e-320", "" };

    // Where each attribute value starts and the positions of tag openings.
    std::vector<size_t> valueStarts, tagStarts;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '=' && text[i + 1] == '"')
            valueStarts.push_back (i + 2);
        if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '?')
            tagStarts.push_back (i);
    }

    std::vector<MutatedState> out;
    for (int n = 0; n < count; ++n)
    {
        MutatedState m;
        switch (n % 9)
        {
            case 0: // bit flips anywhere, the header included
            {
                m.kind = "bit flips";
                m.blob = valid;
                const int flips = 1 + (int) pick (8);
                for (int f = 0; f < flips; ++f)
                    m.blob[pick (m.blob.getSize())] ^= (char) (1 << pick (8));
                break;
            }
            case 1: // cut anywhere
                m.kind = "cut";
                m.blob = juce::MemoryBlock (valid.getData(), pick (valid.getSize()));
                break;

            case 2: // the header's length lies
            {
                m.kind = "length field lies";
                const juce::uint32 lies[] = { 0u, 1u, 9u, (juce::uint32) text.size() / 2, (juce::uint32) text.size() + 1,
                                              (juce::uint32) text.size() + 100000, 0x7fffffffu, 0x80000000u,
                                              0xffffffffu, (juce::uint32) random() };
                m.blob = binaryXml (text, lies[pick (std::size (lies))]);
                break;
            }
            case 3: // deep nesting behind a tag
            {
                m.kind = "deep nesting";
                const auto at = tagStarts.empty() ? 0 : tagStarts[pick (tagStarts.size())];
                m.blob = binaryXml (text.substr (0, at) + deep + text.substr (at));
                break;
            }
            case 4: // a closing quote removed, deep nesting behind it
            {
                m.kind = "missing quote before deep nesting";
                std::string t = text;
                size_t at = 0;
                if (! valueStarts.empty())
                {
                    const auto start = valueStarts[pick (valueStarts.size())];
                    const auto close = t.find ('"', start);
                    if (close != std::string::npos)
                        t.erase (close, 1);
                    at = t.find ('<', start);
                }
                t.insert (at == std::string::npos ? t.size() : at, deep);
                m.blob = binaryXml (t);
                break;
            }
            case 5: // numbers no field can hold
            {
                m.kind = "huge and non-finite numbers";
                std::string t = text;
                for (int k = 0; k < 40 && ! valueStarts.empty(); ++k)
                {
                    const auto start = valueStarts[pick (valueStarts.size())];
                    const auto close = t.find ('"', start);
                    if (close == std::string::npos)
                        continue;
                    t.replace (start, close - start, numbers[pick (std::size (numbers))]);
                    // Replacing shifts what follows; refind the openings next time round.
                    valueStarts.clear();
                    for (size_t i = 0; i + 1 < t.size(); ++i)
                        if (t[i] == '=' && t[i + 1] == '"')
                            valueStarts.push_back (i + 2);
                }
                m.blob = binaryXml (t);
                break;
            }
            case 6: // a root element of another program, our content inside
            {
                m.kind = "foreign root";
                std::string t = text;
                const auto open = t.find ("<Parameters");
                const auto close = t.rfind ("</Parameters>");
                if (open != std::string::npos)
                    t.replace (open, 11, "<PLUGIN_STATE");
                if (close != std::string::npos && close > open)
                    t.replace (t.rfind ("</Parameters>"), 13, "</PLUGIN_STATE>");
                m.blob = binaryXml (t);
                break;
            }
            case 7: // a stretch of bytes overwritten with noise
            {
                m.kind = "noise";
                m.blob = valid;
                const auto start = pick (m.blob.getSize());
                const auto length = juce::jmin (m.blob.getSize() - start, 1 + pick (64));
                for (size_t i = start; i < start + length; ++i)
                    m.blob[i] = (char) random();
                break;
            }
            default: // a slice of the text moved elsewhere
            {
                m.kind = "moved slice";
                const auto from = pick (text.size());
                const auto length = juce::jmin (text.size() - from, 1 + pick (400));
                std::string t = text;
                const auto slice = t.substr (from, length);
                t.erase (from, length);
                t.insert (pick (t.size()), slice);
                m.blob = binaryXml (t);
                break;
            }
        }
        out.push_back (std::move (m));
    }
    return out;
}
} // namespace tyvtest
