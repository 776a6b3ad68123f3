#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "presets/Preset.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace tyvtest
{
// A fresh, empty folder inside the test's application-data folder, removed
// again at the end of its scope.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        static std::atomic<int> counter { 0 };
        folder = juce::File (configHome()).getChildFile ("scratch-" + juce::String (counter++));
        folder.deleteRecursively();
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const char* relative) const { return folder.getChildFile (relative); }

private:
    juce::File folder;
};

// Plain writes without a flush to the disk, so loops over many files stay quick.
inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile(); // a new file, not a truncated one, which the file system would flush on closing
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), (std::streamsize) bytes.size());
    ASSERT_TRUE (out.good()) << file.getFullPathName();
}

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return {};
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

inline Preset namedPreset (const std::string& name, float cutoff = 5.0f, bool favourite = false)
{
    Preset p;
    p.name = name;
    p.favorite = favourite;
    p.category = "Pads";
    p.tags = "Warm;Test";
    p.synth.vcfCutoff = cutoff;
    p.delayMix = 1.25f;
    return p;
}

inline std::vector<std::string> namesOf (const std::vector<Preset>& presets)
{
    std::vector<std::string> names;
    for (const auto& p : presets)
        names.push_back (p.name);
    return names;
}

// Every file below the folder, as paths relative to it.
inline std::vector<std::string> filesBelow (const juce::File& folder)
{
    std::vector<std::string> out;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true))
        out.push_back (f.getRelativePathFrom (folder).toStdString());
    std::sort (out.begin(), out.end());
    return out;
}

// While it lives, no file of this process may grow beyond `bytes`: a write
// past that fails as on a full disk (the signal that would end the process
// is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

inline bool runningAsRoot()
{
    return geteuid() == 0;
}
} // namespace tyvtest
