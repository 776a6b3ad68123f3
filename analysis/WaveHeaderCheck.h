#pragma once

#include <JuceHeader.h>

#include <atomic>

namespace TyvDSP
{
// What the chunk walk of a wave file found before the framework's reader is
// let at it. That reader walks the chunks itself, eight bytes at a time
// through whatever stream it is given, and some headers stop it for good: a
// format chunk whose byte rate divided by its rate traps the processor, a
// list of cue texts that runs past the end of the file (its walk then makes
// no progress), or a text whose length underflows (it reads the whole rest
// of the file, once per text).
enum class WaveHeaderVerdict
{
    readable,      // not a wave file, or nothing in it stops the reader
    harmful,       // a header the reader would trap or spin on
    tooManyChunks, // more chunks than any real file has: not walked to the end
    cancelled      // the cancel flag went up during the walk
};

// No real wave file comes near this many chunks; the walk, the reader's and
// ours, stays short whatever follows the audio.
constexpr int maximumWaveChunks = 4096;

// Walks the chunks from the stream's current position as the framework's
// wave reader will, reading only chunk headers (give it a buffered stream),
// at most maximumWaveChunks of them, and looking at `cancel` before each.
WaveHeaderVerdict checkWaveHeader (juce::InputStream& in, const std::atomic<bool>* cancel = nullptr);
} // namespace TyvDSP
