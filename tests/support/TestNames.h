#pragma once

#include "effects/FxTypes.h"

#include <cctype>
#include <string>
#include <string_view>

// Readable names for parameterised cases, so a test run lists behaviours
// ("type6_TapeDelay_p1Is0EchoesAfter40Ms") instead of parameter dumps.
namespace tyvtest
{
// The words of `text` run together as one identifier: every run of letters
// and digits is a word, each capitalised except (optionally) the first; "=" reads
// "Is"; any other character only separates words. "p1 = 0 echoes" ->
// "p1Is0Echoes".
inline std::string identifierWords (std::string_view text, bool capitaliseFirst)
{
    std::string out;
    bool startOfWord = true;
    for (const char raw : text)
    {
        const auto c = (unsigned char) raw;
        if (c == '=' && ! out.empty())
        {
            out += "Is";
            startOfWord = true;
            continue;
        }
        if (! std::isalnum (c))
        {
            startOfWord = true;
            continue;
        }
        const bool capitalise = startOfWord && (capitaliseFirst || ! out.empty());
        out += capitalise ? (char) std::toupper (c) : (char) (startOfWord ? std::tolower (c) : c);
        startOfWord = false;
    }
    return out.empty() ? std::string ("unnamed") : out;
}

// A row description without the module prefix its table repeats
// ("tape delay: p1 = 0 ..." -> "p1 = 0 ..."), as one identifier.
inline std::string behaviourName (std::string_view description)
{
    if (const auto colon = description.find (": "); colon != std::string_view::npos)
        description.remove_prefix (colon + 2);
    return identifierWords (description, false);
}

// "type38_GrainStutter": the module type's number and name.
inline std::string fxTypeTestName (int type)
{
    std::string name = fxTypeName (type);
    for (auto& c : name)
        c = (char) std::tolower ((unsigned char) c);
    return "type" + std::to_string (type) + "_" + identifierWords (name, true);
}
} // namespace tyvtest
