#include "presets/PresetLibraryStorage.h"

namespace
{
// Keeps nothing between runs: user presets and favourites live as long as the
// library does.
class SessionOnlyStorage final : public PresetLibraryStorage
{
public:
    std::vector<Preset> readUserPresets() override { return {}; }
    std::set<std::string> readFavorites() override { return {}; }
    void writeUserPresets (const std::vector<Preset>&) override {}
    void writeFavorites (const std::set<std::string>&) override {}
};
} // namespace

std::unique_ptr<PresetLibraryStorage> makeUserPresetStorage()
{
    return std::make_unique<SessionOnlyStorage>();
}
