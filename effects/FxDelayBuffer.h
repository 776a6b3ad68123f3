#pragma once

#include "dsp/core/CubicRead.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A circular audio buffer for FX modules whose clear() costs nothing: it
// forgets what was written instead of zero-filling, and every read of a
// sample not written since then returns silence. A cleared buffer therefore
// sounds exactly like a zero-filled one, but resetting a rack full of long
// buffers on the audio thread stays cheap. Reads never reach audio older
// than the last clear.
class FxDelayBuffer
{
public:
    // Message thread: sizes (allocating) and clears.
    void prepare (int length)
    {
        data.assign ((size_t) (length > 0 ? length : 0), 0.0f);
        clear();
    }

    void clear() noexcept
    {
        writeIndex = 0;
        written = 0;
    }

    bool empty() const noexcept { return data.empty(); }
    int size() const noexcept { return (int) data.size(); }
    int writtenCount() const noexcept { return written; }

    // The ring itself and where the next push lands, for readers that work
    // out a stretch of frames' reads at once (fxtools::GrainTape, the chord
    // engine's taps). While every place holds fresh audio (writtenCount () ==
    // size ()), tap (d) is samples ()[writePosition () - 1 - d, wrapped].
    const float* samples() const noexcept { return data.data(); }
    int writePosition() const noexcept { return writeIndex; }

    void push (float x) noexcept
    {
        if (data.empty())
            return;
        data[(size_t) writeIndex] = x;
        if (++writeIndex >= size())
            writeIndex = 0;
        if (written < size())
            ++written;
    }

    // push (x[0]) .. push (x[count - 1]), with the ring written as straight runs.
    void pushRun (const float* x, int count) noexcept
    {
        const int n = size();
        if (n == 0)
            return;
        // Only the last n of a longer run stay; the ones before just move the head.
        for (; count > n; --count)
            push (*x++);
        if (count <= 0)
            return;
        const int first = std::min (count, n - writeIndex);
        std::copy (x, x + first, data.begin() + writeIndex);
        std::copy (x + first, x + count, data.begin());
        writeIndex += count;
        if (writeIndex >= n)
            writeIndex -= n;
        written = std::min (n, written + count);
    }

    // The sample pushed `delay` pushes before the latest one (0 = latest);
    // silence when it was not written since the last clear.
    float tap (int delay) const noexcept
    {
        if (delay < 0 || delay >= written)
            return 0.0f;
        int index = writeIndex - 1 - delay;
        if (index < 0)
            index += size();
        return data[(size_t) index];
    }

    // What tap (delay) will give after each of the next `count` pushes,
    // read before they happen: out[t] after t more pushes. Only for count up
    // to delay + 1, so that every sample read is one pushed already.
    void tapAhead (int delay, float* out, int count) const noexcept
    {
        const int n = size();
        if (delay < 0 || delay >= n)
        {
            std::fill (out, out + count, 0.0f);
            return;
        }
        int index = writeIndex - 1 - delay;
        if (index < 0)
            index += n;
        if (delay < written && count <= n)
        {
            // Every sample read was written since the last clear: straight
            // runs of the ring, wrapping at most once.
            const int first = std::min (count, n - index);
            std::copy (data.begin() + index, data.begin() + index + first, out);
            std::copy (data.begin(), data.begin() + (count - first), out + first);
            return;
        }
        for (int t = 0; t < count; ++t)
        {
            out[t] = delay < written + t ? data[(size_t) index] : 0.0f;
            if (++index >= n)
                index = 0;
        }
    }

    // tap (delay) and tap (delay + 1) at once: the pair a linear read needs.
    void tapPair (int delay, float& newer, float& older) const noexcept
    {
        if (delay >= 0 && delay < written - 1)
        {
            int index = writeIndex - 1 - delay;
            if (index < 0)
                index += size();
            newer = data[(size_t) index];
            older = data[(size_t) (index > 0 ? index - 1 : size() - 1)];
            return;
        }
        newer = tap (delay);
        older = tap (delay + 1);
    }

    // Catmull-Rom read `delay` samples behind the latest one. Below one
    // sample of delay there is no newer neighbour; the latest stands in.
    // Silence outside the buffer (and for a delay that is not a number).
    float tapCubic (double delay) const noexcept
    {
        if (! (delay >= 0.0) || ! (delay < (double) size() + 2.0) || data.empty())
            return 0.0f;
        const int i = (int) delay;
        const float t = (float) (delay - (double) i);
        if (i >= 1 && i < written - 2)
        {
            // All four neighbours written: read them straight, wrapping once.
            const int n = size();
            int index = writeIndex - i; // the newer neighbour, tap (i - 1)
            if (index < 0)
                index += n;
            const auto at = [this, n] (int k) { return data[(size_t) (k >= 0 ? k : k + n)]; };
            return catmullRom (at (index), at (index - 1), at (index - 2), at (index - 3), t);
        }
        const float y0 = tap (i);
        return catmullRom (i > 0 ? tap (i - 1) : y0, y0, tap (i + 1), tap (i + 2), t);
    }

    // tapCubic (delay) of this buffer and of `other` at once. Two buffers
    // written side by side (a module's left and right) hold their samples
    // at the same places, so the places are worked out once for both.
    void tapCubicPair (const FxDelayBuffer& other, double delay, float& mine, float& theirs) const noexcept
    {
        const int n = size();
        const bool alike = other.size() == n && other.writeIndex == writeIndex && other.written == written;
        const int i = alike && n > 0 && delay >= 0.0 && delay < (double) n + 2.0 ? (int) delay : 0;
        if (i < 1 || i >= written - 2)
        {
            mine = tapCubic (delay);
            theirs = other.tapCubic (delay);
            return;
        }
        const float t = (float) (delay - (double) i);
        int index = writeIndex - i; // the newer neighbour, tap (i - 1)
        if (index < 0)
            index += n;
        const auto wrapped = [n] (int k) { return (size_t) (k >= 0 ? k : k + n); };
        const size_t k0 = (size_t) index, k1 = wrapped (index - 1), k2 = wrapped (index - 2), k3 = wrapped (index - 3);
        mine = catmullRom (data[k0], data[k1], data[k2], data[k3], t);
        theirs = catmullRom (other.data[k0], other.data[k1], other.data[k2], other.data[k3], t);
    }

    // Absolute index access for modules that address positions directly;
    // positions not written since the last clear read as silence.
    float at (int index) const noexcept
    {
        if (data.empty())
            return 0.0f;
        index %= size();
        if (index < 0)
            index += size();
        return isWritten (index) ? data[(size_t) index] : 0.0f;
    }

    bool isWritten (int index) const noexcept
    {
        // After a clear, writing starts at 0 and moves up, so exactly the
        // first `written` positions hold fresh audio until the buffer wraps.
        return index >= 0 && index < written;
    }

private:
    std::vector<float> data;
    int writeIndex = 0;
    int written = 0;
};
