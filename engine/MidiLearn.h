#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

// One controller's binding: which parameter it drives and over which part of
// that parameter's normalised range.
struct MidiLearnMapping
{
    juce::String paramId; // empty = controller not bound
    float min = 0.0f;     // normalised value sent for controller value 0 (127 when inverted)
    float max = 1.0f;     // normalised value sent for controller value 127 (0 when inverted)
    bool invert = false;

    bool isBound() const noexcept { return paramId.isNotEmpty(); }

    // The normalised parameter value for a controller value 0..127.
    float valueFor (int controllerValue) const noexcept;
};

// The ranges the editor's learn menu offers, in menu order.
struct MidiLearnRangeChoice
{
    const char* name;
    float min;
    float max;
    bool invert;
};

constexpr MidiLearnRangeChoice midiLearnRangeChoices[] = {
    { "Full Range (0% -> 100%)", 0.0f, 1.0f, false },
    { "Inverted Range (100% -> 0%)", 0.0f, 1.0f, true },
    { "Lower Half (0% -> 50%)", 0.0f, 0.5f, false },
    { "Upper Half (50% -> 100%)", 0.5f, 1.0f, false },
    { "Center Range (25% -> 75%)", 0.25f, 0.75f, false },
};

constexpr int numMidiLearnRangeChoices = (int) (sizeof (midiLearnRangeChoices) / sizeof (midiLearnRangeChoices[0]));

// The controller-to-parameter bindings of one processor, one slot per
// controller number. The audio thread and the message thread both take the
// mutex, but only to copy or rewrite slots: parameters are written after it
// is released. Each slot remembers the parameter its ID names in the tree, so
// applying a controller needs neither a string nor a lookup.
class MidiLearnTable
{
public:
    static constexpr int numControllers = 128;

    MidiLearnTable() = default;

    // 120 (all sound off), 121 (reset all controllers) and 123 (all notes
    // off) always keep their meaning, so they can never be bound.
    static constexpr bool isLearnable (int cc) noexcept
    {
        return cc >= 0 && cc < numControllers && cc != 120 && cc != 121 && cc != 123;
    }

    // Set by prepareToPlay. Until then controllers are bound but drive nothing.
    void setParameterTree (juce::AudioProcessorValueTreeState* tree);

    // Audio thread, for every controller message. Completes a pending learn
    // request or applies the controller's binding. Returns true when the
    // controller was consumed and must have no built-in meaning; always false
    // for a controller that is not learnable. Never allocates.
    bool handleController (int cc, int value) noexcept;

    //==========================================================================
    // Editor operations (message thread).

    // Arms a learn request: the next controller that arrives is bound to paramId.
    void learn (const juce::String& paramId);
    void cancelLearn();

    // Every controller bound to paramId becomes unbound with the full range.
    void removeBindings (const juce::String& paramId);

    // Every controller bound to paramId gets this range and direction.
    void setMidiRangeForParameter (const juce::String& paramId, float min, float max, bool invert);
    // One of midiLearnRangeChoices; other indices are ignored.
    void setMidiRangeForParameter (const juce::String& paramId, int rangeChoice);

    // Binds cc directly (a controller that is not learnable is ignored). The
    // ID is taken from every other controller first (their ranges stay).
    void assignMidiCc (int cc, const juce::String& paramId, float min, float max, bool invert);

    //==========================================================================
    // Reads for the editor's menus and learn banner; safe from any thread
    // but the audio thread (they copy strings).

    MidiLearnMapping getMapping (int cc) const;
    // The lowest controller bound to paramId, or -1.
    int findController (const juce::String& paramId) const;
    // That controller with its binding, read together (cc -1 when unbound).
    struct Binding
    {
        int cc = -1;
        MidiLearnMapping mapping;
    };
    Binding findBinding (const juce::String& paramId) const;

    bool isLearnArmed() const noexcept { return learnArmed.load (std::memory_order_acquire); }
    juce::String getPendingParamId() const;
    // A learn request for paramId is armed (both read in one locked section).
    bool isLearnPendingFor (const juce::String& paramId) const;

    struct LearnResult
    {
        int cc = -1;          // controller bound by the last completed learn request
        juce::String paramId; // the parameter of that request
    };
    LearnResult getLastLearned() const;
    int getLastLearnedCc() const noexcept { return lastLearnedCc.load (std::memory_order_acquire); }

    //==========================================================================
    // Saved state: a MIDILearnState element with one Mapping child per bound controller.
    std::unique_ptr<juce::XmlElement> toXml() const;
    // Replaces every binding from such an element; any other tag changes nothing.
    void fromXml (const juce::XmlElement& element);

private:
    struct Slot
    {
        MidiLearnMapping mapping;
        juce::RangedAudioParameter* target = nullptr; // what mapping.paramId names in the tree
    };

    // The parts of a slot the audio thread needs, copied out under the lock.
    struct Resolved
    {
        juce::RangedAudioParameter* target = nullptr;
        float min = 0.0f;
        float max = 1.0f;
        bool invert = false;
    };

    juce::RangedAudioParameter* resolve (const juce::String& paramId) const noexcept;
    void bind (Slot& slot, juce::String paramId, float min, float max, bool invert);
    void unbindKeepingRange (Slot& slot) noexcept;
    // Hands a string the audio thread no longer needs to the message thread,
    // which frees it at its next edit.
    void retire (juce::String& text) noexcept;
    void freeRetired();

    std::atomic<int> lastLearnedCc { -1 };
    juce::String lastLearnedParamId; // guarded by mutex

    mutable std::mutex mutex;
    std::array<Slot, numControllers> slots;
    juce::String pendingParamId;
    std::atomic<bool> learnArmed { false };
    juce::AudioProcessorValueTreeState* parameters = nullptr; // guarded by mutex

    // A learn can release every slot's ID plus the previous learned ID.
    std::array<juce::String, numControllers + 2> retired;
    int numRetired = 0;

    JUCE_DECLARE_NON_COPYABLE (MidiLearnTable)
};
