/*
 * Damages serialized presets in 3000 repeatable ways and checks that each text that still parses
 * is read into sane fields. The corpus texts are taken in turn; the mutator edits one per round,
 * as raw bytes or as parsed attributes, and the result is read twice, into a fresh preset and over
 * a random one. All generators have fixed seeds, so a failing input number can be reproduced with
 * the same standard library, but adding or reordering a draw changes the inputs after it.
 */
#include <gtest/gtest.h>

#include "presets/PresetTestTools.h"

#include <random>
#include <string>
#include <vector>

// A bounded, repeatable mutation loop over real preset elements: whatever a
// damaged or crafted file holds, reading it finishes and leaves a preset the
// engine can take.
namespace
{
constexpr int numInputs = 3000;

std::vector<std::string> seedCorpus()
{
    std::vector<std::string> corpus;
    corpus.push_back (presetToXml (Preset {})->toString().toStdString());

    std::mt19937 rng (7u);
    for (int i = 0; i < 4; ++i)
        corpus.push_back (presetToXml (tyvtest::randomPreset (rng))->toString().toStdString());

    // A program slot as the saved state carries it.
    auto slot = presetToXml (tyvtest::randomPreset (rng));
    slot->setTagName ("P");
    slot->setAttribute ("i", 3);
    slot->setAttribute ("n", "Program A-4");
    slot->removeAttribute ("name");
    corpus.push_back (slot->toString().toStdString());
    return corpus;
}

const char* const extremeValues[] = { "1e39", "-1e39", "inf", "-inf", "nan", "1e308", "-1e308", "4294967296",
                                      "-2147483649", "1e-45", "-0", "", "0x7f", "1.5.5", "--1", "+7" };

class Mutator
{
public:
    explicit Mutator (unsigned seed) : rng (seed) {}

    // The text of a mutated element, or empty when the mutation left no XML.
    std::string mutate (const std::string& seed)
    {
        // Picks 0 and 1 damage the raw text and may leave no XML. Picks 2 to 4 edit attributes and
        // write the element out again, so about three inputs in five stay well formed, which
        // carries the parsed count past half.
        switch (pick (5))
        {
            case 0:  return flipBits (seed);
            case 1:  return seed.substr (0, (size_t) pick ((int) seed.size()));
            default: break;
        }

        auto element = juce::parseXML (juce::String (seed));
        if (element == nullptr || element->getNumAttributes() == 0)
            return seed;

        const int rounds = 1 + pick (8);
        for (int r = 0; r < rounds; ++r)
        {
            // Counted anew each round because a removal shrinks the list. At most eight rounds
            // run, far fewer than the attributes of a corpus element, so the list cannot run out.
            const int n = element->getNumAttributes();
            const auto a = element->getAttributeName (pick (n));
            switch (pick (4))
            {
                case 0: // two values change places: a text lands in a number and the other way round
                {
                    const auto b = element->getAttributeName (pick (n));
                    const auto va = element->getStringAttribute (a);
                    element->setAttribute (a, element->getStringAttribute (b));
                    element->setAttribute (b, va);
                    break;
                }
                case 1:
                    element->setAttribute (a, extremeValues[pick ((int) std::size (extremeValues))]);
                    break;
                case 2:
                    // One to 4000 nines: 39 of them already exceed a float, and 309 exceed a
                    // double.
                    element->setAttribute (a, juce::String (std::string ((size_t) (1 + pick (4000)), '9')));
                    break;
                default:
                    element->removeAttribute (a);
                    break;
            }
        }
        return element->toString().toStdString();
    }

private:
    // Gives 0 to n - 1. The early return also keeps an empty range, such as (0, -1), away from the
    // distribution, which does not allow it.
    int pick (int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int> (0, n - 1) (rng); }

    std::string flipBits (std::string text)
    {
        const int flips = 1 + pick (16);
        for (int i = 0; i < flips && ! text.empty(); ++i)
            text[(size_t) pick ((int) text.size())] ^= (char) (1 << pick (8));
        return text;
    }

    std::mt19937 rng;
};
} // namespace

TEST (PresetXmlFuzz, MutatedElementsReadIntoFiniteInRangePresets)
{
    const auto corpus = seedCorpus();
    Mutator mutator (20240611u);
    // A separate generator, so the mutator's sequence does not depend on how many inputs parsed.
    std::mt19937 overlays (99u);
    int parsed = 0;

    for (int i = 0; i < numInputs && ! testing::Test::HasFailure(); ++i)
    {
        const auto text = mutator.mutate (corpus[(size_t) i % corpus.size()]);
        const auto element = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        if (element == nullptr)
            continue;
        ++parsed;

        Preset fresh;
        presetFromXml (*element, fresh);
        tyvtest::expectSaneAfterReading (fresh, "input " + std::to_string (i));

        // Overlaying, as the factory's embedded texts are read over built presets.
        Preset overlaid = tyvtest::randomPreset (overlays);
        presetFromXml (*element, overlaid);
        tyvtest::expectSaneAfterReading (overlaid, "overlay of input " + std::to_string (i));
    }

    EXPECT_GT (parsed, numInputs / 2) << "most mutations should still be XML, or the loop tests little";
}
