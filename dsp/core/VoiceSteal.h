#pragma once

#include <algorithm>
#include <cstdint>

// The voice-steal rule of the synth and brass sections. Released and quiet
// voices give way first, then older notes; a held voice on the lowest held
// key (the bass note) is protected, and a voice already on the new note is
// the least audible one to take. Equal scores go to the lower index.

// What the rule reads of one voice.
template <typename Score>
struct StealView
{
    bool sounding;      // not idle
    bool gate;          // its key is still down
    int note;
    Score level;        // how loud it is now, about 0..1
    uint64_t noteStamp; // the section's note count when it started
};

// The voice to take for a new note among count voices, all of them busy.
// viewOf (i) gives voice i's StealView<Score>; skip (i) leaves a voice out
// (it still counts when finding the lowest held key). -1 when every voice is
// skipped. Score sets the arithmetic (float or double) so that each section
// keeps its own precision.
template <typename Score, typename ViewOf, typename Skip>
int pickVoice (int count, int note, uint64_t noteCounter, ViewOf viewOf, Skip skip) noexcept
{
    int lowestHeld = 128;
    for (int i = 0; i < count; ++i)
    {
        const StealView<Score> v = viewOf (i);
        if (v.sounding && v.gate)
            lowestHeld = std::min (lowestHeld, v.note);
    }

    int first = -1;
    int best = -1;
    Score bestScore = (Score) 1.0e9;
    for (int i = 0; i < count; ++i)
    {
        if (skip (i))
            continue;
        if (first < 0)
            first = i;

        const StealView<Score> v = viewOf (i);
        const Score age = noteCounter > v.noteStamp ? (Score) (noteCounter - v.noteStamp) : (Score) 0;
        Score score;
        if (v.gate)
        {
            score = (Score) 200 + (Score) 50 * v.level - std::min ((Score) 0.1 * age, (Score) 50);
            if (v.note == lowestHeld)
                score += (Score) 500;
        }
        else
        {
            score = (Score) 10 + (Score) 100 * v.level - std::min ((Score) 0.05 * age, (Score) 5);
        }

        if (v.note == note)
            score -= (Score) 15;

        if (score < bestScore)
        {
            bestScore = score;
            best = i;
        }
    }

    // Only broken levels (not a number) leave no best.
    return best >= 0 ? best : first;
}
