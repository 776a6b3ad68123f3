#include "Bench.h"

#include "engine/TyvAudioProcessor.h"
#include "tests/ui/HeadlessWindow.h"
#include "tests/ui/ScopeChord.h"
#include "ui/editor/TyvAudioProcessorEditor.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// What each page costs the message thread, frame by frame: the editor with
// one page open, at 100 % and 200 % zoom, in a window of its own that needs
// no display. The message loop runs as it does on screen (every timer at its
// own rate) and at each 60 Hz frame the window paints what was marked for
// repainting into an image of its size, as a window's peer does. Reported:
// the message thread's CPU time per frame (timers and paint), its worst
// frame, its share of a core over the time that passed, and how many frames
// painted anything. Idle, the output ring is still
// and the sequencer stopped; with sound a chord with fresh onsets fills the
// ring at the pace of real time and the sequencer runs.
namespace
{
constexpr int framesPerSecond = 60;
constexpr int frames = 180, warmUpFrames = 6 * framesPerSecond;
constexpr double sampleRate = 44100.0;

struct Page
{
    const char* name;
    void (*open) (TyvAudioProcessorEditor&);
};

const Page pages[] = {
    { "faceplate", [] (TyvAudioProcessorEditor&) {} },
    { "zen", [] (TyvAudioProcessorEditor& e) { e.setZenPageVisible (true); } },
    { "seq", [] (TyvAudioProcessorEditor& e) { e.setSeqPageVisible (true); } },
    { "osc", [] (TyvAudioProcessorEditor& e) { e.setScopePageVisible (true); } },
    { "fx", [] (TyvAudioProcessorEditor& e) { e.setFxPageVisible (true); } },
    { "perf", [] (TyvAudioProcessorEditor& e) { e.setPerformPageVisible (true); } },
};

struct Figures
{
    double meanMs = 0.0, worstMs = 0.0, share = 0.0;
    int painted = 0;
};

// Stands in for the window system's frame clock: JUCE's window peers paint
// what was marked for repainting from a timer at the display's rate.
class FrameClock : public juce::Timer
{
public:
    std::function<void()> onFrame;

private:
    void timerCallback() override { onFrame(); }
};

Figures runPage (const Page& page, int zoom, bool withSound)
{
    TyvAudioProcessor processor;
    std::unique_ptr<TyvAudioProcessorEditor> editor (dynamic_cast<TyvAudioProcessorEditor*> (processor.createEditor()));
    const int width = 1560 * zoom / 100, height = 720 * zoom / 100;
    editor->setSize (width, height);

    tyvtest::HeadlessWindow window (*editor);
    page.open (*editor);

    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    auto& peer = window.peer();
    auto& sequencer = processor.stepSequencer;
    long long t = 0;
    const int samplesPerFrame = (int) (sampleRate / framesPerSecond);
    const int framesPerStep = framesPerSecond / 8; // sixteenths at 120 BPM

    // Six seconds of frames before the figures start: the opening paint
    // settles, and the cover's first swirl, which every new editor seeds,
    // fades to black within five.
    Figures figures;
    int frame = -warmUpFrames;
    double total = 0.0, last = tyvbench::threadSeconds(), wallStart = 0.0;
    FrameClock clock;
    clock.onFrame = [&] {
        const double soundStart = tyvbench::threadSeconds();
        if (withSound)
        {
            tyvtest::writeScopeChord (processor, t, samplesPerFrame, sampleRate);
            sequencer.on = true;
            if (frame % framesPerStep == 0)
                sequencer.activeStep = (sequencer.activeStep.load() + 1) % 16;
        }
        const double soundEnd = tyvbench::threadSeconds();

        const bool painted = peer.paintInto (image);
        const double now = tyvbench::threadSeconds();
        const double ms = (now - last - (soundEnd - soundStart)) * 1000.0;
        last = now;
        if (frame == 0)
            wallStart = juce::Time::getMillisecondCounterHiRes();
        if (frame >= 0 && frame < frames)
        {
            figures.painted += painted ? 1 : 0;
            total += ms;
            figures.worstMs = std::max (figures.worstMs, ms);
        }
        ++frame;
    };
    clock.startTimerHz (framesPerSecond);
    while (frame < frames)
        juce::dispatchNextMessageOnSystemQueue (false);
    clock.stopTimer();
    figures.meanMs = total / frames;
    // A thread that cannot keep up stretches the frames: the share is of the
    // time that really passed.
    figures.share = total / (juce::Time::getMillisecondCounterHiRes() - wallStart) * 100.0;

    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
    return figures;
}

void reportPage (const Page& page)
{
    const std::string name = std::string ("editor-page/") + page.name;
    for (const int zoom : { 100, 200 })
        for (const bool withSound : { false, true })
        {
            const auto figures = runPage (page, zoom, withSound);
            const std::string label = std::to_string (zoom) + " % " + (withSound ? "sound " : "idle ");
            tyvbench::report (name, (label + "ms per frame").c_str(), figures.meanMs, "ms");
            tyvbench::report (name, (label + "message thread").c_str(), figures.share, "% of a core");
            tyvbench::report (name, (label + "worst frame").c_str(), figures.worstMs, "ms");
            tyvbench::report (name, (label + "frames painted").c_str(), figures.painted, ("of " + std::to_string (frames)).c_str());
        }
}

// One case per page, "editor-page/<page>".
[[maybe_unused]] const bool registered = [] {
    for (const auto& page : pages)
        tyvbench::registry().push_back ({ std::string ("editor-page/") + page.name, [&page] { reportPage (page); } });
    return true;
}();
} // namespace
