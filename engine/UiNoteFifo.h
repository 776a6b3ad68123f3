#pragma once

#include <JuceHeader.h>

#include <array>
#include <cstdint>

// The on-screen keyboard's hand-over to the audio thread: three-byte MIDI
// messages in a lock-free ring. One producer (the message thread, through
// the keyboard entry points) and one consumer (the audio block). The ring
// always keeps one entry free, so at most capacity - 1 messages wait.
class UiNoteFifo
{
public:
    static constexpr int capacity = 512;

    struct Entry
    {
        uint8_t status = 0;
        uint8_t data1 = 0;
        uint8_t data2 = 0;
    };

    // Producer side. False, and nothing written, when the ring is full.
    bool push (uint8_t status, uint8_t data1, uint8_t data2) noexcept
    {
        bool written = false;
        const auto scope = fifo.write (1);
        scope.forEach ([&] (int index) {
            entries[(size_t) index] = { status, data1, data2 };
            written = true;
        });
        return written;
    }

    // Either side: messages waiting now.
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    // Consumer side: hands every waiting message to handle, oldest first,
    // then marks them read. Returns how many were handled.
    template <typename Handler>
    int drain (Handler&& handle) noexcept
    {
        const int ready = fifo.getNumReady();
        if (ready <= 0)
            return 0;

        const auto scope = fifo.read (ready);
        scope.forEach ([&] (int index) { handle (entries[(size_t) index]); });
        return ready;
    }

    // Drops whatever waits. Only while nobody pushes or drains.
    void clear() noexcept { fifo.reset(); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<Entry, capacity> entries {};
};
