#include "Bench.h"

#include <JuceHeader.h>

#include <cstring>

namespace tyvbench
{
std::vector<Case>& registry()
{
    static std::vector<Case> cases;
    return cases;
}
} // namespace tyvbench

// Usage: tyvessa_bench [substring]   runs the cases whose name contains it.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const char* filter = argc > 1 ? argv[1] : "";

    for (const auto& c : tyvbench::registry())
        if (std::strstr (c.name.c_str(), filter) != nullptr)
            c.run();

    return 0;
}
