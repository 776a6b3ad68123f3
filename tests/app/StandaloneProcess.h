#pragma once

#include <JuceHeader.h>

#include "app/X11Windows.h"

#include <chrono>
#include <csignal>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// The built standalone program run by a test: started with the test's
// environment (plus any variables the test overrides), ended when the
// object goes if it is still running. Only the process it started is ever
// signalled, by its own id.
namespace tyvtest
{
class StandaloneProcess
{
public:
    using Clock = std::chrono::steady_clock;

    StandaloneProcess() = default;
    StandaloneProcess (const StandaloneProcess&) = delete;
    StandaloneProcess& operator= (const StandaloneProcess&) = delete;

    ~StandaloneProcess()
    {
        if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool start (const std::map<std::string, std::string>& overrides = {})
    {
        std::vector<std::string> variables;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto name = entry.substr (0, entry.find ('='));
            if (overrides.count (name) == 0)
                variables.push_back (entry);
        }
        for (const auto& [name, value] : overrides)
            variables.push_back (name + "=" + value);

        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        const std::string path (TYVESSA_STANDALONE_PATH);
        char* argv[] = { const_cast<char*> (path.c_str()), nullptr };
        return posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    }

    bool isRunning() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }
    pid_t id() const noexcept { return pid; }

    // The program's exit status once it has ended, within `limit`; -1 when it
    // is still running.
    int waitForExit (std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return -1;
    }

private:
    pid_t pid = 0;
};

inline juce::Image toImage (const x11::Capture& capture)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, capture.width), juce::jmax (1, capture.height), false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            pixels.setPixelColour (x, y, juce::Colour (capture.argb[(size_t) y * (size_t) capture.width + (size_t) x]));
    return image;
}

// The left wooden cheek of the faceplate, near the bottom of the window where
// no title bar can be: a warm brown; and the dark keyboard surround.
inline bool showsTheFaceplate (const juce::Image& image)
{
    const auto wood = image.getPixelAt (20, image.getHeight() - 40);
    const auto panel = image.getPixelAt (image.getWidth() / 2, image.getHeight() - 120);
    return wood.getRed() > wood.getBlue() + 25 && wood.getRed() > 40 && panel.getPerceivedBrightness() < 0.3f;
}
} // namespace tyvtest
