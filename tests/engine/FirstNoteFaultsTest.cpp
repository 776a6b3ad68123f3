#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/ResidentCode.h"
#include "support/ProcessorFixture.h"

#include <sys/resource.h>

#include <thread>

// The first chord after a load must not wait for the kernel: no page of code
// or stack may be mapped in while the audio thread renders it. Page faults
// are counted, not timed. The chord plays on an audio thread of its own, as
// in a host, after the silent blocks a host runs before anyone plays.
namespace
{
long threadPageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

class FirstNoteFaults : public tyvtest::ProcessorFixture
{
};

TEST_F (FirstNoteFaults, TheFirstChordOnANewAudioThreadMapsNothingIn)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer maps its shadow of each byte the first time it is touched:
    // those faults are the sanitizer's, and nothing of ours can avoid them.
    GTEST_SKIP() << "counts page faults, which a sanitizer's shadow memory adds";
#endif
    constexpr int block = 128;
    tyvtest::prepareProcessor (*processor, 48000.0, block);
    processor->timerCallback();

    long faultsInChord = -1;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3; ++b)
            processor->processBlock (buffer, midi);
        for (int k = 0; k < 8; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + k * 3, (juce::uint8) 100), 0);
        const long before = threadPageFaults();
        processor->processBlock (buffer, midi);
        faultsInChord = threadPageFaults() - before;
    });
    audio.join();

    EXPECT_EQ (faultsInChord, 0);
}

// The walk over the program's own segments runs once per process.
TEST (ResidentCode, MapsTheModuleOncePerProcess)
{
    const long first = residentCode::prefaultOnce();
    const long again = residentCode::prefaultOnce();
    EXPECT_EQ (again, 0);
    // A processor of this process may have walked it already.
    EXPECT_GE (first, 0);
}
} // namespace
