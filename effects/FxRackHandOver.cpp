/*
 * Passes one rack setup at a time between two threads by packing it into a single atomic word, so
 * neither side can see half of one setup and half of another. The preparing side swaps in an
 * offer, the audio thread swaps in the same word with the taken mark added, and a swap that loses
 * leaves the word as it was. The preparing side works from its own copy of the last word it saw
 * and learns of a take through refresh(), called directly or by a failed offer() or withdraw().
 * settle() reports back through a separate sequence number.
 */
#include "effects/FxRackHandOver.h"

namespace
{
// The word: six types of six bits each (type + 1, so 0 is "none"), the bank,
// two bits of oversampling, the taken mark and a 24-bit sequence number.
constexpr int typeBits = 6;
constexpr int bankShift = typeBits * numFxRackSlots; // 36
constexpr int oversamplingShift = bankShift + 1;     // 37
constexpr int takenShift = oversamplingShift + 2;    // 39
constexpr int sequenceShift = takenShift + 1;        // 40
constexpr uint32_t sequenceMask = (1u << 24) - 1u;

// Codes run from 0 to numFxTypes, so 45 types use up to code 45 of the 63 that six bits can hold.
static_assert (numFxTypes < (1 << typeBits) - 1, "a type and the none mark fit six bits");
} // namespace

// Compares the raw fields, so types -1 and -2 differ here although pack() turns both into code 0.
bool FxRackSetup::sameAs (const FxRackSetup& other) const noexcept
{
    if (bank != other.bank || oversampling != other.oversampling)
        return false;
    for (int n = 0; n < numFxRackSlots; ++n)
        if (types[n] != other.types[n])
            return false;
    return true;
}

uint64_t FxRackHandOver::pack (const FxRackSetup& setup, uint32_t sequence, bool isTakenWord) noexcept
{
    uint64_t w = 0;
    for (int n = 0; n < numFxRackSlots; ++n)
    {
        const int t = setup.types[n];
        // A type out of range becomes code 0, which unpack() returns as -1. Type 2 in slot 1 gives
        // code 3 at bit 6, which adds 192 to the word.
        const uint64_t code = (t >= 0 && t < numFxTypes) ? (uint64_t) (t + 1) : 0u;
        w |= code << (typeBits * n);
    }
    w |= (uint64_t) (setup.bank & 1) << bankShift;
    w |= (uint64_t) (setup.oversampling & 3) << oversamplingShift;
    w |= (uint64_t) (isTakenWord ? 1u : 0u) << takenShift;
    w |= (uint64_t) (sequence & sequenceMask) << sequenceShift;
    return w;
}

FxRackSetup FxRackHandOver::unpack (uint64_t w) noexcept
{
    FxRackSetup setup;
    for (int n = 0; n < numFxRackSlots; ++n)
        setup.types[n] = (int) ((w >> (typeBits * n)) & ((1u << typeBits) - 1u)) - 1;
    setup.bank = (int) ((w >> bankShift) & 1u);
    setup.oversampling = (int) ((w >> oversamplingShift) & 3u);
    return setup;
}

uint32_t FxRackHandOver::sequenceOf (uint64_t w) noexcept
{
    return (uint32_t) (w >> sequenceShift) & sequenceMask;
}

bool FxRackHandOver::isTaken (uint64_t w) noexcept
{
    return ((w >> takenShift) & 1u) != 0;
}

//==============================================================================
void FxRackHandOver::clear() noexcept
{
    // Sequence 0, taken: the audio thread has nothing to take and plays nothing.
    lastWord = pack (FxRackSetup {}, 0, true);
    word.store (lastWord, std::memory_order_release);
    settledSequence.store (0, std::memory_order_release);

    hasTaken = pending = false;
    settled = true;
    taken = offered = FxRackSetup {};
    takenSequence = 0;
    nextSequence = 1;
    audioSequence = 0;
}

void FxRackHandOver::refresh() noexcept
{
    lastWord = word.load (std::memory_order_acquire);

    if (isTaken (lastWord))
    {
        pending = false;
        takenSequence = sequenceOf (lastWord);
        // Sequence 0 in a taken word is what clear() writes, so it does not count as a setup the
        // audio thread took.
        hasTaken = takenSequence != 0;
        taken = unpack (lastWord);
    }
    else
    {
        pending = true;
        offered = unpack (lastWord);
    }

    // The settled number is read after the word and may already belong to a later take. The two
    // then differ, and the rack counts as unsettled until the next refresh().
    settled = ! hasTaken || settledSequence.load (std::memory_order_acquire) == takenSequence;
}

bool FxRackHandOver::offer (const FxRackSetup& setup) noexcept
{
    // Sequence 0 is the empty word; skip it when the counter wraps.
    if ((nextSequence & sequenceMask) == 0)
        ++nextSequence;
    const uint64_t next = pack (setup, nextSequence, false);

    // Only take() changes the word from the other side, so a mismatch means the pending offer was
    // taken. The new sequence number makes the word differ even when an equal setup is offered
    // again.
    uint64_t expected = lastWord;
    if (! word.compare_exchange_strong (expected, next, std::memory_order_acq_rel))
    {
        refresh();
        return false;
    }

    // Replacing a taken word keeps what we knew about it.
    if (isTaken (lastWord))
    {
        takenSequence = sequenceOf (lastWord);
        hasTaken = takenSequence != 0;
        taken = unpack (lastWord);
    }

    ++nextSequence;
    lastWord = next;
    pending = true;
    offered = setup;
    return true;
}

bool FxRackHandOver::withdraw() noexcept
{
    if (! pending)
        return true;

    // Back to the word of the setup the audio thread plays, marked taken.
    const uint64_t restored = pack (taken, hasTaken ? takenSequence : 0, true);
    uint64_t expected = lastWord;
    if (! word.compare_exchange_strong (expected, restored, std::memory_order_acq_rel))
    {
        refresh();
        return false;
    }

    lastWord = restored;
    pending = false;
    return true;
}

//==============================================================================
bool FxRackHandOver::take (FxRackSetup& setup) noexcept
{
    uint64_t w = word.load (std::memory_order_acquire);
    if (isTaken (w) || sequenceOf (w) == audioSequence)
        return false;

    // The swap covers the whole word, so the setup unpacked below is exactly the one marked taken.
    // On failure the caller's setup stays unchanged.
    if (! word.compare_exchange_strong (w, w | ((uint64_t) 1 << takenShift), std::memory_order_acq_rel))
        return false; // replaced meanwhile; the next pass looks again

    audioSequence = sequenceOf (w);
    setup = unpack (w);
    return true;
}

void FxRackHandOver::settle() noexcept
{
    settledSequence.store (audioSequence, std::memory_order_release);
}
