#pragma once

#include <JuceHeader.h>

#include "analysis/SampleAnalysisResult.h"
#include "analysis/SampleMatchWorker.h"
#include "dsp/core/RelaxedAtomic.h"
#include "dsp/sequencing/Arpeggiator.h"
#include "dsp/brass/BrassSection.h"
#include "dsp/core/OnePoleSmoother.h"
#include "dsp/sequencing/StepSequencer.h"
#include "dsp/strings/StringsSection.h"
#include "dsp/synth/SynthSection.h"
#include "effects/Flanger.h"
#include "effects/FxRack.h"
#include "effects/FxRackHandOver.h"
#include "effects/MasterEqualizer.h"
#include "effects/MasterOutput.h"
#include "effects/PlateReverb.h"
#include "effects/RackOversampler.h"
#include "effects/StereoDelay.h"
#include "engine/EngineTypes.h"
#include "engine/HostThread.h"
#include "engine/MidiLearn.h"
#include "engine/NoteRouting.h"
#include "engine/ParameterCache.h"
#include "engine/ParameterLayout.h"
#include "engine/PerformPads.h"
#include "engine/SequencerStepsHandover.h"
#include "dsp/settings/SettingsBlocks.h"
#include "engine/UiNoteFifo.h"
#include "engine/UserEditHistory.h"
#include "presets/PresetFiles.h"
#include "presets/PresetLibrary.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

// The engine object: one per plug-in instance or standalone window. It owns
// every engine member by value; the editor holds a reference to it.
class TyvAudioProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          private juce::Timer
{
public:
    TyvAudioProcessor();
    ~TyvAudioProcessor() override;

    const juce::String getName() const override { return "Tyvessa"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 6.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // Makes the entry current without applying it (the editor, after saving
    // a sound under a new name); an index outside the list changes nothing.
    void setCurrentPresetIndex (int index);
    // The next or previous entry, wrapping; only favourites while browsing
    // them (and there are any).
    void nextProgram();
    void previousProgram();

    // Message thread: preset and bank files into the library, saved as user
    // presets in one write; the entry holding the file's last preset becomes
    // current. A file that yields no preset changes nothing and says why.
    // importPresetsFromFile takes banks and single presets (XML or JSON),
    // loadPresetFile only a single preset.
    PresetFiles::PresetImport importPresetsFromFile (const juce::File& file);
    PresetFiles::PresetImport loadPresetFile (const juce::File& file);
    // What the editor does with a dropped preset file or folder: a file as
    // importPresetsFromFile; from a folder, every bank and preset file
    // directly inside it, without changing the current program.
    PresetFiles::PresetImport importDroppedPresets (const juce::File& fileOrFolder);

    // Moves the mutable parameters at random around the snapshot of the sound
    // taken at the first call since a preset was applied or a control touched.
    void mutateParameters (float amount);
    // Uniform numbers in [0, 1) for mutate; the thread's own system generator
    // when empty. Tests put a seeded source here.
    std::function<float()> mutateRandom;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Makes the preset the current sound: writes its mapped parameters through
    // the tree (the FX rack and the sequencer unless locked), sets the preset
    // gain, starts the program-change fade and forgets the mutate snapshot.
    // The parameters (and the host) hold the new values at once; the audio
    // thread plays the fade-out with the values it read before the change
    // and takes the new ones, with the preset's pattern and rack modules,
    // once the fade-out has ended.
    void applyPreset (const Preset& preset);

    // Message thread: the current sound as a preset, named (empty: "My Custom
    // Patch") and filed under the category (empty: "Keys"), marked favourite.
    Preset capturePreset (const juce::String& name, const juce::String& category) const;

    // Forgets the mutate snapshot, so that the next mutate starts from the
    // sound as it then is. The editor calls it when a control is touched.
    void clearMutateSnapshot();

    // Returns every voice, effect tail and modulation state to silence.
    void resetAll();
    void snapSmoothers() noexcept;

    // The engine timer's tick: prepares the FX rack for changed settings and,
    // when it runs on the host's thread, reports the latency.
    void timerCallback() override;

    // The master stage over the finished block: output level, console
    // saturation, 5 Hz high-pass, guard and clamp, then the master equaliser.
    // Nothing that is not finite leaves it.
    void applyMasterStage (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Audio thread, after the instrument loop: the FX rack pass over the
    // output buffer in place (oversampled in chunks when chosen). Skipped for
    // this block when the rack is being reconfigured.
    void runFxRack (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Copies every engine parameter from the cache into the settings blocks
    // and the effects' own fields, converting units on the way. Runs at the
    // start of every processed block and in prepare.
    void updateEngineSettings() noexcept;

    //==========================================================================
    // MIDI input (audio thread): one message, with the flags of its block.
    void handleMidiMessage (const juce::MidiMessage& message, const MidiBlockContext& context) noexcept;

    // Releases a note in the sections the arpeggiator does not play; a
    // channel below 0 matches any channel.
    void routeNoteOff (int note, int channel) noexcept;

    // On-screen keyboard (message thread). Notes outside 0..127 are ignored;
    // a full queue drops the note.
    void keyboardNoteOn (int note, float velocity) noexcept;
    void keyboardNoteOff (int note) noexcept;

    // Polled by the editor for its key lights and hold badge; safe from any thread.
    bool isKeyHoldOn() const noexcept;
    bool isNoteDown (int note) const noexcept;

    // Whether an editor made by createEditor is alive; the audio block
    // writes the scope ring only then. Lock-free, unlike asking JUCE.
    bool hasLiveEditor() const noexcept { return editorPresence.count.load (std::memory_order_acquire) > 0; }

    // Message thread: writes a parameter in its own units, notifying the host.
    void setParameterValue (const char* id, float value);

    // Undo of the user's edits (message thread). undoManager holds only what
    // the user changed with the editor's controls, one step per gesture: a
    // control brackets its change in the parameter's beginChangeGesture /
    // endChangeGesture (JUCE's parameter attachments do), and those gestures
    // call beginUserEdit / endUserEdit. An editor action that changes a
    // parameter without a gesture calls the two itself around the change.
    // Nothing else that writes parameters (host automation, MIDI, pads,
    // presets, restored states) ever lands in the history; a restore empties it.
    void beginUserEdit (const juce::String& parameterId);
    void endUserEdit (const juce::String& parameterId);

    // Perform pads 0..3: moving a pad parameter drives the parameter its axis
    // targets. parameterChanged only records the move (on the thread that
    // moved the pad); forwardPadMoves writes the targets. The pad timer calls
    // it at 60 Hz on the message thread when that is the host's; otherwise
    // (see timersReachHost) each audio block calls it first, and the wrapper
    // hands the writes to the host with that block's output. Applying a
    // configuration sets all four pads' targets; the caller stores the
    // string in performXYConfig itself.
    void forwardPadMoves();
    void applyPerformXYConfig (const juce::String& config);
    void setPerformPadTarget (int pad, bool isX, const juce::String& paramId);
    PerformPadTargets getPerformPadTargets (int pad) const;
    // Message thread: sets a pad's own X or Y parameter, with host
    // notification, to where its target already is, without forwarding the
    // move to the target. Pads outside 0..3 are ignored.
    void syncPadParameter (int pad, bool isX, float normalised);

    //==========================================================================
    // Sample matching (message thread). Returns false when the file is not a
    // regular file (missing, a folder, a pipe or a device, whose reading
    // could wait for ever); otherwise starts matching it in the background,
    // replacing any match still running, and returns true. The outcome reaches
    // applyAnalysisResult (success) or onSampleAnalyzed (failure) later, on
    // the message thread.
    bool matchSampleFromFile (const juce::File& file);

    // Lays a successful match over the current sound through the parameter
    // tree (the FX rack stays as it is while fxRackLocked), then reports it.
    void applyAnalysisResult (const TyvDSP::SampleAnalysisResult& result);

    std::function<void (const TyvDSP::SampleAnalysisResult&)> onSampleAnalyzed;

    // Written by the audio thread, read by the editor's scope views while
    // the audio runs; each value is a single relaxed atomic word.
    static constexpr int scopeSize = 4096;
    RelaxedAtomic<float> scopeBuffer[2][scopeSize] {};
    RelaxedAtomic<int> scopeWriteIndex { 0 };

    // The editor's size, stored by the editor as the user resizes it and read
    // by a host thread that saves the state.
    std::atomic<int> uiWidth { 1540 };
    std::atomic<int> uiHeight { 720 };

    MidiLearnTable midiLearn;
    MasterEqualizer masterEq;
    PerformPadRouting performPads;
    PendingPadMoves padMoves;
    // The editor's saved pad configuration; empty until the editor stores one.
    SharedString performXYConfig;

    // Saved state. Hosts may save or restore on their own threads: stateLock
    // lets one thread at a time save or restore (recursive, so that a host
    // asking for the state from inside a restore's notifications cannot
    // deadlock), and programSlotsLock guards presetLibrary.programs, which a
    // restore writes while the editor may be reading them (the editor takes
    // it too). The audio thread takes neither.
    std::atomic<bool> restoringState { false }; // pad forwarding pauses while set
    std::recursive_mutex stateLock;
    std::mutex programSlotsLock;

    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    UserEditHistory userEdits { *this, undoManager };
    ParameterCache parameterCache;
    // The per-block reads' cells (audio thread, and prepare while it is stopped).
    ParameterReadMemo blockReads { parameterCache };
    PresetLibrary presetLibrary;

    SynthSection synthSection;
    BrassSection brassSection;
    StringsSection stringsSection;
    Flanger flanger;
    Arpeggiator arpeggiator;
    StereoDelay stereoDelay;
    // What the delay's coefficients were last computed for (settings refresh).
    float delayDampCache = -1.0f;
    double delayRateCache = 0.0;
    PlateReverb plateReverb;
    FxRack fxRack;
    StepSequencer stepSequencer;

    SupplySag supplySag;
    ConsoleSaturator consoleSaturator;

    std::unique_ptr<RackOversampler> fxOversamplers[3];

    SynthSettings synthSettings;
    BrassSettings brassSettings;
    StringsSettings stringsSettings;
    ArpSettings arpSettings;

    // Read by the host's program calls on threads of its own.
    std::atomic<int> currentProgram { 0 };
    std::atomic<bool> browsingFavorites { false };
    std::atomic<float> joystickX { 0.0f };
    std::atomic<float> joystickY { 0.0f };
    std::atomic<float> presetGain { 1.0f };
    double sampleRate = 44100.0;
    double joystickPhase = 0.0;
    double vibratoDelayTime = 0.0;
    double vibratoDelayPhase = 0.0;
    float lastMixLevel = 0.0f;
    float outputPeak = 0.0f;
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    bool sustainDown = false;
    bool keyHoldPrevious = false;
    std::atomic<bool> keyHoldActive { false };
    std::atomic<bool> seqLocked { false };
    std::atomic<bool> fxRackLocked { false };
    RelaxedAtomic<float> aftertouchDisplay { 0.0f };
    std::atomic<bool> programChangePending { false };
    std::map<juce::String, float> mutateSnapshot;
    bool mutateSnapshotTaken = false;
    // A preset's pattern with steps drawn over it, on its way to the sequencer.
    SequencerStepsHandover sequencerStepsHandover;
    RelaxedAtomic<float> lfoDisplay[2] {};
    // keyDown and keyLatched are polled by the editor (isNoteDown).
    RelaxedAtomic<bool> keyDown[128] {};
    RelaxedAtomic<bool> keyLatched[128] {};
    bool keySustained[128] {};
    int heldKeyCount = 0;
    OutputHighPass outputHighPass;
    float joystickTrill = 0.0f;
    float midiVolume = 1.0f;
    float midiExpression = 1.0f;
    int quietBlockCount = 0;
    bool sleeping = false;
    float envelopeCache[9] { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    UiNoteFifo uiNoteFifo;

    // Raw value cells of each FX slot's parameters, looked up once.
    struct FxSlotParams
    {
        std::atomic<float>* on = nullptr;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* knobs[5] {};
        std::atomic<float>* parallel = nullptr;
    };
    FxSlotParams fxSlotParams[numFxSlots];

    std::vector<ArpNoteEvent> arpEvents;
    NoteRouting noteRouting;

    static constexpr int numSmoothers = 13;
    OnePoleSmoother smoothers[numSmoothers];
    // The smoothed settings as the sections last took them on the span grid.
    float gridSettings[numSmoothers] {};

    int fadeOutLength = 0, fadeOutRemaining = 0, fadeInLength = 0, fadeInRemaining = 0;
    // Set when a program-change fade-out has ended and everything was reset:
    // the next block's smoothers start at the new sound's settings.
    bool soundStartsAfresh = false;

    // The rack pass tries fxBusy once per block and skips the rack while it
    // is held; only prepare and release hold it, and hosts never run those
    // beside a block. Module preparation takes fxConfigLock instead, which
    // the audio thread never touches: the engine timer (message thread) and
    // prepare (a host's thread) both reconfigure the rack, one at a time.
    // What they prepare reaches the audio thread through fxHandOver.
    juce::SpinLock fxBusy;
    std::mutex fxConfigLock;
    // One latency report at a time; the host may call back in from it.
    std::recursive_mutex latencyReportLock;
    FxRackHandOver fxHandOver;
    int fxOversamplingIndex = 0; // as prepared: 0 off, 1 2x, 2 4x, 3 8x; -1 not yet prepared
    std::atomic<bool> engineReady { false };
    // Whether the timers run on the host's own thread (HostThread), as each
    // tick finds. While they do not, nothing they do may call the host: pad
    // moves are forwarded by the audio blocks, and a new latency waits for
    // the host's next call on its own thread (prepare, save or restore).
    std::atomic<bool> timersReachHost { true };
    // The audio thread whose stack processBlock has mapped; audio thread only.
    juce::Thread::ThreadID stackTouchedOn = nullptr;
    double fxChunkSize = 512.0;
    double fxHostRate = 44100.0;   // the rate the rack was prepared under (44100 when not positive)
    std::vector<float> fxScratch;  // the outgoing bank's copy of a chunk while the rack crossfades
    bool fxRackWasOn = false;

    float mpeBendRange[17] {};
    int rpnMsb[17] {};
    int rpnLsb[17] {};
    int sagTickCounter = 0;
    int sagClock = 0; // samples since the sag's last tick, 0..15

    // The formats a user can drop. The matcher keeps a manager of its own, so
    // that a match held up in the system needs nothing of the processor.
    juce::AudioFormatManager formatManager;
    TyvDSP::SampleAnalysisResult lastAnalysis; // the latest outcome, written on the message thread
    // Declared after what its deliveries use, so it goes first.
    TyvDSP::SampleMatchWorker sampleMatcher { [this] (const TyvDSP::SampleAnalysisResult& r) {
        takeSampleMatch (r);
    } };

private:
    // Counts the editors createEditor made that are still alive.
    struct EditorPresence : juce::ComponentListener
    {
        std::atomic<int> count { 0 };
        void attach (juce::Component& editor)
        {
            editor.addComponentListener (this);
            count.fetch_add (1, std::memory_order_release);
        }
        void componentBeingDeleted (juce::Component&) override { count.fetch_sub (1, std::memory_order_release); }
    };
    EditorPresence editorPresence;

    // Forwards the recorded pad moves; often enough that a dragged pad moves
    // its target smoothly.
    struct PadTimer : juce::Timer
    {
        explicit PadTimer (TyvAudioProcessor& p) : owner (p) {}
        void timerCallback() override
        {
            const bool reachesHost = HostThread::messageThreadIsHosts();
            owner.timersReachHost.store (reachesHost, std::memory_order_relaxed);
            if (reachesHost)
                owner.forwardPadMoves();
        }
        TyvAudioProcessor& owner;
    };
    PadTimer padTimer { *this };

    // The settings fields that smoothers 0..11 move, in smoother order.
    std::array<float*, 12> smoothedFields() noexcept;

    // Key maps and held count: every key up.
    void clearKeyMaps() noexcept;
    // Releases a note in every section, whatever the arpeggiator plays.
    void releaseNoteEverywhere (int note) noexcept;
    // Releases a note in the given sections (NoteRouting bits).
    void releaseNoteIn (uint8_t sections, int note, int channel) noexcept;
    // Sends the arpeggiator's events to the sections; returns the sections
    // that were given a note-on.
    uint8_t routeArpEvents() noexcept;
    // Releases what the arpeggiator sounds, then lets it forget every key.
    void resetArpeggiator() noexcept;
    // The once-per-block key hold transitions.
    void applyKeyHold (bool hold, bool latch) noexcept;

    void handleNoteOn (int note, float velocity, int channel, const MidiBlockContext& context) noexcept;
    void handleNoteOff (int note, int releaseChannel, const MidiBlockContext& context) noexcept;
    void handleController (int controller, int value, int channel, const MidiBlockContext& context) noexcept;

    // The audio block's parts (ProcessBlock.cpp).
    struct BlockValues;
    void readBlockValues (BlockValues& values) noexcept;
    bool blockIsQuiet (bool hostMidi, bool uiNotesHandled, bool hold) const noexcept;
    void handleHostEvent (const juce::MidiMessageMetadata& event, const MidiBlockContext& context) noexcept;
    void renderInstrument (float* left, float* right, int numSamples, juce::MidiBuffer& midi,
                           const BlockValues& values, const MidiBlockContext& context) noexcept;
    void advanceSupplySag() noexcept;
    void applyProgramFade (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void beginProgramFade() noexcept;
    // The settings refresh and the block's own reads, held while a
    // program-change fade-out runs.
    void readBlockSettings (BlockValues& values) noexcept;
    void writeScope (const float* left, const float* right, int numSamples) noexcept;
    int programFadeLength() const noexcept;

    // The parts of updateEngineSettings, one per owner.
    void refreshSectionSettings() noexcept;
    void refreshEffectSettings() noexcept;
    void refreshRackSettings() noexcept;
    void refreshSequencerSettings() noexcept;

    // A finished match arriving on the message thread.
    void takeSampleMatch (const TyvDSP::SampleAnalysisResult& result);

    // The engine timer's FX rack work: prepares slots for changed module
    // types or rack rate, offers them to the audio thread and, when asked
    // to, reports the latency (ProcessorFxRack.cpp).
    void reconfigureFxRack (bool reportLatency);
    // The tick's work, also done at once by prepare (the host's own call).
    void runEngineTimerWork (bool reportLatency);
    bool rackIsPreparedFor (const FxRackSetup& wanted, double rackRate) const noexcept;
    void offerRackSetup (FxRackSetup wanted, double rackRate);
    // Tells the host the latency of the rack as prepared (or, asWanted, as
    // the parameters will have it prepared next), when it changed. Only
    // where the host may be called: its own thread.
    void reportRackLatency (bool asWanted = false);
    // A host's call on its own thread while the timers cannot reach the host
    // reports what they held back.
    void reportLatencyHeldBack();

    // The rack pass's parts (audio thread).
    RackOversampler* rackOversampler (int oversampling) const noexcept;
    void adoptRackSetup (const FxRackSetup& setup) noexcept;
    void restartRack() noexcept;
    void runRackView (FxChainView& view, float* left, float* right, int numChannels, int numSamples) noexcept;
    void runRackViews (float* left, float* right, int numChannels, int numSamples) noexcept;

    static const char* const performPadParameterIds[8];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TyvAudioProcessor)
};
