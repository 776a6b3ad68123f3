#include "Bench.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/TyvAudioProcessorEditor.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace juce
{
// JUCE's dispatcher of one message; modal loops, which would offer a public
// form, are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// What the open editor costs the message thread: a full repaint of the
// faceplate (no page open) at 100 % and 200 % zoom, and the CPU an open
// editor takes while nobody touches it.
namespace
{
double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

std::unique_ptr<TyvAudioProcessorEditor> openEditor (TyvAudioProcessor& processor)
{
    return std::unique_ptr<TyvAudioProcessorEditor> (dynamic_cast<TyvAudioProcessorEditor*> (processor.createEditor()));
}

// Runs the message loop for `seconds` of wall time and returns the process's
// CPU time in that span as a share of one core.
double idleCpuShare (double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processSeconds();
    while (tyvbench::secondsSince (start) < seconds)
        juce::dispatchNextMessageOnSystemQueue (false);
    return (processSeconds() - cpuStart) / tyvbench::secondsSince (start);
}

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}
} // namespace

TYV_BENCH ("editor.faceplateRepaint")
{
    const std::string name = "editor.faceplateRepaint";
    TyvAudioProcessor processor;
    auto editor = openEditor (processor);

    for (const int zoom : { 100, 200 })
    {
        const int width = 1560 * zoom / 100, height = 720 * zoom / 100;
        editor->setSize (width, height);
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

        const auto paintOnce = [&] {
            const double start = tyvbench::threadSeconds();
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
            return (tyvbench::threadSeconds() - start) * 1000.0;
        };

        // The first paint after a size change draws the cached faceplate art.
        const double first = paintOnce();
        constexpr int frames = 20;
        double total = 0.0, worst = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            const double ms = paintOnce();
            total += ms;
            worst = std::max (worst, ms);
        }

        const std::string label = std::to_string (zoom) + " % ";
        tyvbench::report (name, (label + "first paint").c_str(), first, "ms");
        tyvbench::report (name, (label + "repaint mean").c_str(), total / frames, "ms");
        tyvbench::report (name, (label + "repaint worst").c_str(), worst, "ms");
    }
}

TYV_BENCH ("editor.idleCpu")
{
    const std::string name = "editor.idleCpu";
    constexpr double seconds = 3.0;
    TyvAudioProcessor processor;

    // The processor's own engine timer runs either way: measured before the
    // editor opens and after it closes, the difference is the editor's.
    idleCpuShare (1.0);
    const double before = idleCpuShare (seconds);

    auto editor = openEditor (processor);
    const bool onScreen = hasDisplay();
    if (onScreen)
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }
    idleCpuShare (1.0);
    const double with = idleCpuShare (seconds);
    editor.reset();

    idleCpuShare (0.5);
    const double after = idleCpuShare (seconds);
    const double without = (before + after) * 0.5;

    tyvbench::report (name, "processor alone", without * 100.0, "% of a core");
    tyvbench::report (name, onScreen ? "open editor, on screen" : "open editor, no display", with * 100.0, "% of a core");
    tyvbench::report (name, "editor's share", (with - without) * 100.0, "% of a core");
}
