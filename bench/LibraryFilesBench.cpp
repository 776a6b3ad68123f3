/*
 * Measures the disk cost of the preset library in one scratch folder, using wall-clock time. Each
 * stage feeds on the one before: the exported bank is read into a vector, the vector is stored in
 * a library, one more preset is saved, and a second library loads the folder. The stages therefore
 * can't be reordered or run singly.
 */
#include "Bench.h"

#include "presets/LibraryFolder.h"
#include "presets/PresetFiles.h"
#include "presets/PresetLibrary.h"

#include <JuceHeader.h>

#include <chrono>

namespace
{
constexpr int bankSize = 1000;

std::vector<Preset> bankOfPresets()
{
    std::vector<Preset> presets;
    // A fixed seed yields the same values each run, so file sizes and times can be compared.
    juce::Random random (1000);
    for (int i = 0; i < bankSize; ++i)
    {
        Preset p;
        p.name = "Bench " + std::to_string (i);
        p.category = "Pads";
        p.synth.vcfCutoff = random.nextFloat() * 10.0f;
        p.synth.egAttack = random.nextFloat() * 3.0f;
        p.delayMix = random.nextFloat() * 10.0f;
        // Every tenth preset is a favourite, 100 of the 1,000, so the store also has favourites to
        // write.
        p.favorite = i % 10 == 0;
        presets.push_back (p);
    }
    return presets;
}

double megabytes (const juce::File& file)
{
    return (double) file.getSize() / (1024.0 * 1024.0);
}
} // namespace

// A bank of 1,000 presets exported, imported into a library (one write of
// the user-preset file, the favourites and 1,000 single-preset files) and
// read back by the next library that starts.
TYV_BENCH ("library files: 1000-preset bank")
{
    const std::string name = "library files: 1000-preset bank";
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("bench-library");
    // Clears leftovers of a run that ended early, so that the library starts without user presets
    // from before. Everything under bench-library is lost, so nothing else may be kept there.
    folder.deleteRecursively();
    const auto bankFile = folder.getChildFile ("bench.tyvbank");
    const auto presets = bankOfPresets();

    auto start = std::chrono::steady_clock::now();
    const auto exported = PresetFiles::exportBank (bankFile, presets, "Bench");
    tyvbench::report (name, "export", tyvbench::secondsSince (start), "s");
    // The later stages need the bank file, so a failed export ends the case here.
    if (exported.failed())
    {
        std::printf ("%s\n", exported.getErrorMessage().toRawUTF8());
        return;
    }
    tyvbench::report (name, "bank file size", megabytes (bankFile), "MB");

    PresetLibrary library (std::make_unique<LibraryFolder> (folder));

    start = std::chrono::steady_clock::now();
    std::vector<Preset> imported;
    juce::String bankName;
    PresetFiles::importPresetFile (bankFile, imported, bankName);
    tyvbench::report (name, "read bank", tyvbench::secondsSince (start), "s");

    start = std::chrono::steady_clock::now();
    const auto stored = library.addUserPresets (imported);
    tyvbench::report (name, "store in library (all files)", tyvbench::secondsSince (start), "s");
    if (stored.failed())
        std::printf ("%s\n", stored.getErrorMessage().toRawUTF8());
    tyvbench::report (name, "user-preset file size", megabytes (folder.getChildFile ("Tyvessa/user_presets.xml")), "MB");

    start = std::chrono::steady_clock::now();
    // Comes after the bulk store so that it times a single save into a full library. The preset is
    // "Bench 0", a name already among those imported.
    library.saveUserPreset (presets.front());
    tyvbench::report (name, "save one more preset", tyvbench::secondsSince (start), "s");

    start = std::chrono::steady_clock::now();
    // The timing covers the constructor. This library gets its own LibraryFolder on the same path
    // while the first one is still alive.
    const PresetLibrary next (std::make_unique<LibraryFolder> (folder));
    tyvbench::report (name, "next start reads it back", tyvbench::secondsSince (start), "s");
    // Factory presets are subtracted, leaving the user entries to hold against the 1,000 exported.
    tyvbench::report (name, "entries after reading back", (double) (next.size() - next.getFactoryCount()), "presets");

    folder.deleteRecursively();
}
