#include "Bench.h"

#include <JuceHeader.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace tyvbench
{
std::vector<Case>& registry()
{
    static std::vector<Case> cases;
    return cases;
}

namespace
{
    // Points HOME and XDG_CONFIG_HOME at a fresh temporary folder, so that the
    // figures never depend on (or write to) the developer's own files.
    std::string useTemporaryHome()
    {
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/tyvessa-bench-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
        {
            std::fprintf (stderr, "cannot create a temporary home folder\n");
            std::exit (1);
        }

        const std::string config = pattern + "/.config";
        mkdir (config.c_str(), 0700);
        setenv ("HOME", pattern.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
        return pattern;
    }
} // namespace
} // namespace tyvbench

// Usage: tyvessa_bench [substring]   runs the cases whose name contains it;
// a filter ending in '$' runs only the case of exactly that name (for a
// profile of one case whose name begins another's).
int main (int argc, char** argv)
{
    // Before JUCE or any case looks up the application-data folder.
    const std::string home = tyvbench::useTemporaryHome();
    std::string filter = argc > 1 ? argv[1] : "";
    const bool exact = ! filter.empty() && filter.back() == '$';
    if (exact)
        filter.pop_back();

    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        for (const auto& c : tyvbench::registry())
            if (exact ? c.name == filter : c.name.find (filter) != std::string::npos)
                c.run();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return 0;
}
