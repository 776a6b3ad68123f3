#pragma once

#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>
#include <random>
#include <vector>

// A note event that the arpeggiator emits within a block.
struct ArpNoteEvent
{
    int32_t type = 0; // 0 note-on, 1 note-off
    int32_t note = 0;
    float velocity = 0.0f;
};

// One key the arpeggiator knows about.
struct ArpHeldNote
{
    int32_t note = 0;
    float velocity = 0.0f;  // 0..1
    uint64_t order = 0;     // insertion stamp
};

// Turns the held (or latched) keys into a stepped sequence of notes or
// repeated chords, clocked per sample by the host tempo or a free rate.
// It only emits note events; the owner routes them to the sections.
//
// Every list is reserved for its largest possible size at construction, so
// neither key handling nor processing allocates.
class Arpeggiator
{
public:
    enum Mode
    {
        modeUp = 0,
        modeDown = 1,
        modeUpDown = 2,
        modeRandom = 3,
        modeOrder = 4,
        modeChord = 5
    };

    static constexpr int maxOctaves = 4;
    static constexpr int maxSourceNotes = 128;

    // Every key 0..127 in every octave, less the transpositions above 127.
    static constexpr int maxOrderNotes = 128 + 116 + 104 + 92;

    // The most events one process call can append: the note-offs of a full
    // chord and the note-ons of the next one, when a short gate ends on the
    // sample where the next step begins. The events vector handed to
    // process must have at least this capacity; appends beyond its capacity
    // are dropped rather than allowed to allocate.
    static constexpr int maxEventsPerSample = 2 * maxOrderNotes;

    Arpeggiator();

    // Sets the rate (44100 when not positive) and resets.
    void prepare (double newSampleRate);

    // One sample: appends the events due now. Also call it while the
    // arpeggiator is off, so that it releases what still sounds.
    void process (const ArpSettings& newSettings, double bpm, double ppqPosition, bool hostPlaying,
                  std::vector<ArpNoteEvent>& events);

    // When process (next, ...) would only take next as its settings and do
    // nothing else (the arpeggiator is off, stays off, sounds nothing and
    // next changes nothing it orders by), takes next and returns true; then
    // further calls with next do nothing until keys or settings change.
    // Otherwise changes nothing and returns false.
    bool takeSettingsIfIdle (const ArpSettings& next) noexcept;

    // Key press and release, for every key whether the arpeggiator is on or not.
    void addNote (int note, float velocity);
    void removeNote (int note);

    // Latches the keys held now (key hold switched on).
    void latchHeldNotes();

    void rebuildNoteOrder();

    // Forgets every key and sounding note without emitting events; an owner
    // that routed the sounding notes releases them first.
    void reset();

    // Appends a note-off for every note it sounds now and forgets them.
    void releaseSoundingNotes (std::vector<ArpNoteEvent>& events);

    //==========================================================================
    double sampleRate = 44100.0;
    ArpSettings settings;
    std::vector<ArpHeldNote> heldNotes;
    std::vector<ArpHeldNote> latchedNotes;
    std::vector<int32_t> noteOrder;
    std::vector<int32_t> soundingNotes;
    int32_t stepIndex = 0;
    uint64_t stepCount = 0;
    int32_t stepSamples = 4410;
    int32_t gateSamples = 3300;
    int32_t ratchetCount = 1;
    int32_t ratchetIndex = 0;
    int32_t subStepSamples = 4410;
    int32_t sampleCounter = 0;
    std::vector<int32_t> lastStepNotes;
    float lastVelocity = 0.85f;
    bool ascending = true;
    bool notesSounding = false;
    bool latchRestart = false;
    uint64_t insertionCounter = 0;
    std::minstd_rand random { 4242 };

private:
    const std::vector<ArpHeldNote>& sourceNotes() const noexcept;
    void updateTiming (double bpm);
    void playStep (std::vector<ArpNoteEvent>& events);
    void playRatchet (std::vector<ArpNoteEvent>& events);
    void advanceStep() noexcept;
    void sound (int note, float velocity, std::vector<ArpNoteEvent>& events);
    int randomIndex (int size);

    // Keys pressed or released while the arpeggiator is off change nothing
    // it plays, so a chord of key presses does not sort its keys once per
    // key: the order is rebuilt once, when the arpeggiator next plays.
    void keysChanged();
    int orderSize() const noexcept;

    std::vector<ArpHeldNote> sortScratch;
    bool orderStale = false;
};
