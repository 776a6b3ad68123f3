#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "support/MessageQueue.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Audio made in the test for sample matching: tones with a known pitch and
// envelope, written as real files through JUCE's own writers.
namespace tyvtest::samples
{
constexpr double twoPi = 6.283185307179586;

using tyvtest::drainMessages;

// A level contour: 0..1 at a time in seconds.
using Envelope = std::function<double (double seconds)>;

inline Envelope steady() { return [] (double) { return 1.0; }; }

// Linear attack, exponential-ish decay to a sustain level, held to the end.
inline Envelope adsr (double attack, double decay, double sustain)
{
    return [=] (double t) {
        if (t < attack)
            return t / attack;
        const double d = t - attack;
        return d < decay ? 1.0 - (1.0 - sustain) * d / decay : sustain;
    };
}

// A struck sound: instant onset, exponential decay with the time constant.
inline Envelope struck (double timeConstant)
{
    return [=] (double t) { return std::exp (-t / timeConstant); };
}

// Partials 1..count of `hz` with amplitudes from `partial(k)`, under an envelope.
inline std::vector<float> tone (double hz, double seconds, double rate, const std::function<double (int)>& partial,
                                int count, const Envelope& envelope, double level = 0.5)
{
    const int n = (int) std::lround (seconds * rate);
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        for (int k = 1; k <= count; ++k)
            if (k * hz < 0.45 * rate)
                v += partial (k) * std::sin (twoPi * k * hz * t);
        x[(size_t) i] = (float) (level * envelope (t) * v);
    }
    return x;
}

inline std::vector<float> sine (double hz, double seconds, double rate, const Envelope& envelope = steady())
{
    return tone (hz, seconds, rate, [] (int) { return 1.0; }, 1, envelope);
}

// A band-limited sawtooth (partials 1/k).
inline std::vector<float> saw (double hz, double seconds, double rate, const Envelope& envelope = steady())
{
    return tone (hz, seconds, rate, [] (int k) { return 0.6 / k; }, 40, envelope);
}

inline juce::AudioBuffer<float> bufferOf (const std::vector<float>& left, const std::vector<float>* right = nullptr)
{
    juce::AudioBuffer<float> b (right != nullptr ? 2 : 1, (int) left.size());
    b.copyFrom (0, 0, left.data(), (int) left.size());
    if (right != nullptr)
        b.copyFrom (1, 0, right->data(), (int) right->size());
    return b;
}

// A fresh folder for this test's files, inside the temporary home.
inline juce::File scratchFolder()
{
    const auto folder = juce::File (juce::String (tyvtest::useTemporaryHome())).getChildFile ("samples");
    folder.createDirectory();
    return folder;
}

// Writes `buffer` into `file` with one of JUCE's formats; true on success.
inline bool writeAudioFile (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer,
                            double rate, int bits, int quality = 0)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), rate, (unsigned int) buffer.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Offset of the first occurrence of `pattern` in `bytes`, or -1.
inline int findBytes (const juce::MemoryBlock& bytes, const char* pattern, size_t length)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 0; i + length <= bytes.getSize(); ++i)
        if (std::equal (pattern, pattern + length, data + i))
            return (int) i;
    return -1;
}

inline juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& buffer, double rate, int bits = 16)
{
    juce::WavAudioFormat format;
    const auto file = scratchFolder().getChildFile (name);
    EXPECT_TRUE (writeAudioFile (file, format, buffer, rate, bits)) << name;
    return file;
}
} // namespace tyvtest::samples
