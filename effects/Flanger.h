#pragma once

#include <vector>

// Stereo through-feedback flanger that works on each instrument section
// separately, before the sections are mixed. One triangle LFO sweeps the left
// delay and, a quarter cycle later, the right one; the delay centre glides
// after the manual knob; the delayed signal is low-passed and fed back
// through a saturating smoother.
//
// prepare() allocates; reset() and process() never do.
struct Flanger
{
    double sampleRate = 44100.0;
    std::vector<float> synthL, synthR, brassL, brassR, stringsL, stringsR;
    int writeIndex = 0;
    int length = 0;
    double lfoPhase = 0.0;
    double centreDelay = 0.0025; // seconds
    float feedbackState[6] {};   // synth L, R, brass L, R, strings L, R
    float toneCoefficient = 0.5f;
    float toneState[6] {};

    // Settings, written by the per-block refresh.
    float speed = 0.5f;     // Hz
    float intensity = 0.5f; // 0..1
    float feedback = 0.3f;  // 0..0.94
    float manual = 0.5f;    // 0..1
    bool routeSynth = false, routeBrass = false, routeStrings = false;

    void prepare (double rate);
    void reset() noexcept;

    // One sample of the three sections' stereo signals, in place. Sections
    // whose route is off are left untouched.
    void process (float& synthLeft, float& synthRight,
                  float& brassLeft, float& brassRight,
                  float& stringsLeft, float& stringsRight) noexcept;

    // Cubic read delaySamples behind the write position.
    float readTap (const std::vector<float>& line, double delaySamples) const noexcept;

private:
    void processSection (std::vector<float>& lineL, std::vector<float>& lineR, int stateIndex,
                         float& left, float& right, double delayL, double delayR) noexcept;
    void processLine (std::vector<float>& line, int stateIndex, float& x, double delay) noexcept;
};

// Triangle from -1 to 1 with its minimum at phase 0.
double flangerTriangle (double x) noexcept;
