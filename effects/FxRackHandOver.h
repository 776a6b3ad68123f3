#pragma once

#include "effects/FxRack.h"

#include <atomic>
#include <cstdint>

// What the audio thread plays in the rack: a bank of module states, the
// oversampling choice (0 off, 1 2x, 2 4x, 3 8x) and each slot's module type
// (-1 none prepared).
struct FxRackSetup
{
    int bank = 0;
    int oversampling = 0;
    int types[numFxRackSlots] { -1, -1, -1, -1, -1, -1 };

    bool sameAs (const FxRackSetup& other) const noexcept;
};

// Hands rack setups from the thread that prepares them (the engine timer, or
// prepareToPlay) to the audio thread, without either side ever waiting. One
// 64-bit word holds the offered setup, its sequence number and a "taken"
// mark. The audio thread takes an offer with one compare-exchange at the
// start of a rack pass; the preparing side replaces or withdraws an offer
// only while it is not taken. So the preparing side always knows which setup
// the audio thread may be playing, and what it may safely prepare: anything
// that setup, and the one before it while the two are crossfaded, do not use.
//
// The preparing side is not thread-safe in itself: its owner serialises it.
class FxRackHandOver
{
public:
    FxRackHandOver() noexcept { clear(); }

    //==========================================================================
    // Preparing side.

    // Nothing offered or taken. Only while the audio thread is stopped.
    void clear() noexcept;

    // Catches up with what the audio thread has done.
    void refresh() noexcept;

    // The setup the audio thread took last, if it took one since clear().
    bool audioHasSetup() const noexcept { return hasTaken; }
    const FxRackSetup& audioSetup() const noexcept { return taken; }

    // The audio thread plays only the setup it took last; whatever that one
    // replaced (a bank it still crossfades from) is free again.
    bool audioSettled() const noexcept { return settled; }

    // The offer the audio thread has not taken yet, or null.
    const FxRackSetup* pendingOffer() const noexcept { return pending ? &offered : nullptr; }

    // Offers a setup, in place of a pending offer. False when the audio
    // thread took the pending offer meanwhile: refresh and decide again.
    bool offer (const FxRackSetup& setup) noexcept;

    // Takes a pending offer back. False when the audio thread took it meanwhile.
    bool withdraw() noexcept;

    //==========================================================================
    // Audio thread.

    // Takes a new offer, if there is one.
    bool take (FxRackSetup& setup) noexcept;

    // Reports that the setup taken last now plays alone.
    void settle() noexcept;

private:
    static uint64_t pack (const FxRackSetup& setup, uint32_t sequence, bool isTaken) noexcept;
    static FxRackSetup unpack (uint64_t word) noexcept;
    static uint32_t sequenceOf (uint64_t word) noexcept;
    static bool isTaken (uint64_t word) noexcept;

    std::atomic<uint64_t> word { 0 };
    std::atomic<uint32_t> settledSequence { 0 };

    // Preparing side.
    uint64_t lastWord = 0;
    bool hasTaken = false, pending = false, settled = true;
    FxRackSetup taken, offered;
    uint32_t takenSequence = 0;
    uint32_t nextSequence = 1;

    // Audio side.
    uint32_t audioSequence = 0;
};
