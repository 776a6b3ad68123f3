#include "engine/TyvAudioProcessor.h"

#include <algorithm>
#include <optional>

int TyvAudioProcessor::getNumPrograms()
{
    // Hosts expect at least one program even when the library is empty.
    return juce::jmax (1, presetLibrary.size());
}

int TyvAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String TyvAudioProcessor::getProgramName (int index)
{
    return juce::String::fromUTF8 (presetLibrary.nameOf (index).c_str());
}

void TyvAudioProcessor::setCurrentProgram (int index)
{
    Preset preset;
    {
        const auto list = presetLibrary.view();
        if (! list->isValidIndex (index))
            return;
        preset = list->presets[(size_t) index];
    }

    programChangePending = true;
    currentProgram = index;
    applyPreset (preset);
}

void TyvAudioProcessor::setCurrentPresetIndex (int index)
{
    if (presetLibrary.isValidIndex (index))
        currentProgram = index;
}

namespace
{
// The entry one step from current, forwards or back, wrapping: among the
// favourites while browsing them (the nearest favourite beyond current when
// current is not one), else among all entries. Browsing without favourites
// stops and walks the whole list. Nothing for an empty list.
std::optional<int> steppedEntry (const PresetList& list, int current, bool forward,
                                 std::atomic<bool>& browsingFavorites)
{
    const int n = list.size();
    if (n <= 0)
        return std::nullopt;

    const auto favourites = browsingFavorites ? list.favoriteIndices() : std::vector<int> {};
    if (browsingFavorites && favourites.empty())
        browsingFavorites = false;

    if (favourites.empty())
        return (((current % n) + n) % n + (forward ? 1 : n - 1)) % n;

    if (forward)
    {
        const auto above = std::upper_bound (favourites.begin(), favourites.end(), current);
        return above != favourites.end() ? *above : favourites.front();
    }
    const auto below = std::lower_bound (favourites.begin(), favourites.end(), current);
    return below != favourites.begin() ? *std::prev (below) : favourites.back();
}
} // namespace

void TyvAudioProcessor::nextProgram()
{
    const auto target = steppedEntry (*presetLibrary.view(), currentProgram, true, browsingFavorites);
    if (target)
        setCurrentProgram (*target);
}

void TyvAudioProcessor::previousProgram()
{
    const auto target = steppedEntry (*presetLibrary.view(), currentProgram, false, browsingFavorites);
    if (target)
        setCurrentProgram (*target);
}
