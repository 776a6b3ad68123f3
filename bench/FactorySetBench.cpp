#include "Bench.h"

#include "presets/PresetLibrary.h"

#include <algorithm>
#include <vector>

namespace
{
// A store with nothing in it, so the figure is the factory set alone.
struct EmptyStorage final : PresetLibraryStorage
{
    std::optional<std::vector<Preset>> readUserPresets() override { return std::nullopt; }
    std::optional<std::set<std::string>> readFavorites() override { return std::nullopt; }
    juce::Result writeUserPresets (const UserPresets&) override { return juce::Result::ok(); }
    juce::Result writeFavorites (const Favorites&) override { return juce::Result::ok(); }
};
} // namespace

// Every plug-in instance builds the 586 factory presets in its constructor:
// the series, the embedded texts, the final names and the level trims.
TYV_BENCH ("factory set: build 586 presets")
{
    const std::string name = "factory set: build 586 presets";
    constexpr int runs = 20;
    std::vector<double> seconds;
    int entries = 0;
    for (int i = 0; i < runs; ++i)
    {
        const double cpuStart = tyvbench::threadSeconds();
        PresetLibrary library (std::make_unique<EmptyStorage>());
        entries = library.size();
        seconds.push_back (tyvbench::threadSeconds() - cpuStart);
    }
    std::sort (seconds.begin(), seconds.end());
    tyvbench::report (name, "entries", entries, "");
    tyvbench::report (name, "median (thread cpu)", seconds[runs / 2] * 1000.0, "ms");
    tyvbench::report (name, "worst of 20 (thread cpu)", seconds.back() * 1000.0, "ms");
}
