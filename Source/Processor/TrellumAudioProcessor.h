#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Engine/AnalysisEngine.h"
#include "Engine/DuckingCurve.h"
#include "Engine/GateWidthPanEngine.h"
#include "Engine/GrainEngine.h"
#include "Engine/OutputLimiter.h"
#include "Engine/PitchEngine.h"
#include "Engine/SidechainDucker.h"
#include "Engine/StepSequencer.h"
#include "Engine/TimeEngine.h"
#include "Patterns/PatternLibrary.h"
#include "Patterns/PatternNodeFormat.h"
#include "Patterns/PatternSlotBank.h"
#include "Patterns/SignalChainSnapshot.h"
#include "Patterns/SnapshotMailbox.h"
#include "Platform/CoarseClock.h"
#include "Platform/ZeroPages.h"
#include "Presets/PresetListCheck.h"
#include "Presets/PresetManager.h"
#include "Presets/PresetTypeCache.h"
#include "Shared/ParameterIds.h"
#include "Processor/LibraryXmlCache.h"
#include "Processor/ParameterHistorySettler.h"

#include <array>
#include <atomic>
#include <optional>

// The plug-in object the host drives: owns everything that must outlive the
// editor and implements the processor callbacks. The audio callback and its
// helpers live in ProcessorAudio.cpp, step hand-over in ProcessorSteps.cpp,
// state and presets in ProcessorState.cpp, edits and undo in ProcessorEdits.cpp,
// the live-random poll in ProcessorLiveRandom.cpp.
class alignas (64) TrellumAudioProcessor : public juce::AudioProcessor,
                                           public juce::AudioProcessorValueTreeState::Listener,
                                           public juce::Timer,
                                           public juce::AsyncUpdater
{
public:
    TrellumAudioProcessor();
    ~TrellumAudioProcessor() override;

    const juce::String getName() const override { return "Trellum"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.1; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts reject a program without a name, so the one program is "Default".
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    // True while the host plays and blocks arrived within the last 100 ms; any thread.
    bool isPlaybackActive() const noexcept;

    // The millisecond counter that dates each block for isPlaybackActive:
    // Platform::coarseMilliseconds unless replaced (tests pass a clock they move themselves); null
    // restores JUCE's. Set it before blocks are processed.
    using MillisecondClock = juce::uint32 (*)() noexcept;
    void setMillisecondClock (MillisecondClock clock) noexcept;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    PatternLibrary& getPatternLibrary() noexcept { return library; }
    PatternSlotBank& getSlotBank() noexcept { return slotBank; }
    PresetManager& getPresetManager() noexcept { return presetManager; }
    StepSequencer& getSequencer() noexcept { return sequencer; }
    AnalysisEngine& getAnalysisEngine() noexcept { return analysis; }

    // ---- State (ProcessorState.cpp)
    juce::ValueTree createStateTree();
    // As createStateTree, with libraryChild in the place of the library's
    // node: libraryNode, the node it stands for, carries librarySerial.
    juce::ValueTree createStateTree (juce::ValueTree libraryChild, const juce::ValueTree& libraryNode, juce::uint64 librarySerial);
    bool applyStateTree (const juce::ValueTree& tree);
    void restorePresetIdentity (const juce::ValueTree& tree);
    void setDefaultPresetIdentity();
    void syncPresetIdentityFromState();
    bool loadPreset (const PresetInfo& info);
    void resetPendingEdits();

    // ---- Step hand-over (ProcessorSteps.cpp)
    void pushStepPattern (int step, int slot, const LaneSnapshot& snapshot);
    void applyStepPatterns (bool sequencerOn);
    void applyStepPatternParameters();
    void syncSlotBankFromLibrary();
    void randomizeStepPatterns();
    void randomizeStepPatternsWithSeed (juce::int64 seedState);
    void setLockedStep (int step, bool locked);
    bool isStepLocked (int step) const noexcept;
    void clearLockedSteps();
    void setLockedStepMask (int mask);
    void setShuffleBars (int bars);
    // Sets the interval and the lock mask as one undoable action of the current transaction.
    void performSequencerSettingsChange (int shuffleBars, int lockedMask);
    int getShuffleBars() const noexcept;
    int getLockedStepMask() const noexcept { return sequencerLockedSteps.load (std::memory_order_acquire); }
    int getStepSlot (int step) const noexcept;
    // Message thread: the snapshot a slot plays (preview, live variation or library).
    const LaneSnapshot& resolveSlotSnapshot (int slot) const;

    // ---- Pattern edits and undo (ProcessorEdits.cpp)
    void applyPatternEdit (int slot, const VolumePattern& pattern);
    void revertPatternSlot (int slot);
    void storePattern (int slot, const VolumePattern& pattern);
    void pushPatternEdit (int slot, const VolumePattern& before, const VolumePattern& after);
    void setPatternLocked (int slot, bool locked);
    void syncPlayersFromParameters();
    void setPendingEdit (int slot, const VolumePattern& pattern);
    void clearPendingEdit (int slot);
    // The slot's unsaved edit; an empty pattern when it has none.
    VolumePattern getPendingEdit (int slot) const;
    // Copies the slot's unsaved edit into `pattern`; false, leaving it alone, when it has none.
    bool copyPendingEdit (int slot, VolumePattern& pattern) const;
    bool hasPendingEdit (int slot) const;
    // The pending edits as a "PendingPatternEdits" node; invalid when there are none.
    juce::ValueTree writePendingEdits() const;
    // Makes every valid pattern of such a node a pending edit that plays at once.
    void restorePendingEdits (const juce::ValueTree& node);
    void beginUndoTransaction (const juce::String& name);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void suspendUndo();
    bool isUndoSuspended() const noexcept
    {
        return undoClearCountdown > 0 || undoClearRequest.load (std::memory_order_acquire);
    }
    void cancelUndoSuspension();
    void clearUndoHistory();

    // ---- Live random (ProcessorLiveRandom.cpp)
    void pollLiveRandom();
    int getBarsUntilLiveChange (int slot) const;

    // ---- What plays now, for the editor's views (message thread)
    // The cell the player the audio callback played last is at (unswung), its
    // pattern's step count and lane values there, and the global mix.
    SignalChainSnapshot getSignalChainSnapshot() const;
    VolumePattern getLivePattern (int slot) const { return slotBank.getLivePattern (slot); }
    bool isSlotLiveRandomActive (int slot) const noexcept { return slotBank.isLiveRandomActive (slot); }

    // ---- Counters and flags polled by the editor
    int getLiveChangeCount() const noexcept { return liveChangeCount.load (std::memory_order_acquire); }
    int getLibraryRevision() const noexcept { return libraryRevision.load (std::memory_order_acquire); }
    void setAnalysisEnabled (bool enabled) noexcept { analysisEnabled.store (enabled, std::memory_order_release); }
    bool isAnalysisEnabled() const noexcept { return analysisEnabled.load (std::memory_order_acquire); }
    int getCurrentStep() const noexcept { return currentStep.load (std::memory_order_acquire); }
    int getBarIndex() const noexcept { return barIndex.load (std::memory_order_acquire); }
    float getBarPhase() const noexcept { return barPhase.load (std::memory_order_acquire); }
    int getTimeSigNumerator() const noexcept { return timeSigNumerator.load (std::memory_order_acquire); }
    int getTimeSigDenominator() const noexcept { return timeSigDenominator.load (std::memory_order_acquire); }
    double getHostTempo() const noexcept { return hostTempo.load (std::memory_order_acquire); }
    int getAppliedActiveSlot() const noexcept { return appliedActiveSlot.load (std::memory_order_acquire); }
    int getPrepareCount() const noexcept { return prepareCount; }
    int getBypassLatencySamples() const noexcept;

    // The largest magnitude of each channel of a block, none a NaN (audio thread).
    struct ChannelPeaks
    {
        static constexpr int maxChannels = 2;
        int channels = 0;
        float peaks[maxChannels] {};
    };

private:
    // Lifts the suspension of undo after a load at the user's first step.
    void startFreshHistoryAfterLoad();

    struct RawParameters
    {
        std::atomic<float>* activePattern = nullptr;
        std::atomic<float>* stepSequencerEnabled = nullptr;
        std::atomic<float>* globalVolume = nullptr;
        std::atomic<float>* swing = nullptr;
        std::atomic<float>* stepTimeDivision = nullptr;
        std::atomic<float>* sidechainEnabled = nullptr;
        std::atomic<float>* sidechainRate = nullptr;
        std::atomic<float>* sidechainAmount = nullptr;
        std::atomic<float>* limiterEnabled = nullptr;
        std::atomic<float>* globalBypass = nullptr;
        std::atomic<float>* sequencerLiveEnabled = nullptr;
        std::atomic<float>* stepPattern[ParameterIds::numStepPatterns] {};
    };

    // Values the audio callback derives from the play head for one block.
    struct BlockTransport
    {
        double bpm = 120.0;
        int numerator = 4;
        int denominator = 4;
        bool playing = false;
        bool hostPositionValid = false;
        double hostPosition = 0.0;
    };

    void cacheRawParameterPointers();
    void loadInitialPreset();
    // loadPreset once the preset's file is read: applies it and makes it current.
    bool applyPreset (const PresetInfo& info, juce::ValueTree tree);
    // The same for a factory preset, from the catalogue's settings and shared patterns.
    bool applyFactoryPreset (const PresetInfo& info, const juce::ValueTree& settings);
    bool applyPresetContent (const PresetInfo& info, const juce::ValueTree& settings,
                             const PatternNodeFormat::LibraryPatterns& patterns);
    // Refills the slots from a loaded state's or preset's patterns (a slot
    // without one keeps its pattern) and has every step pushed again.
    void adoptLoadedPatterns (const PatternNodeFormat::LibraryPatterns& patterns);
    bool isSequencerOnFromParameter() const;
    void notifyHostOfStateChange();
    void resetTransportTracking() noexcept;

    // Audio thread (ProcessorAudio.cpp, ProcessorSteps.cpp).
    BlockTransport readTransport (double sampleRate) noexcept;
    double resolvePosition (const BlockTransport& transport, bool started, double blockSeconds, double sampleRate) noexcept;
    // Publishes the live-random variations scheduled for a bar and, at a new
    // bar, raises the live-shuffle request.
    void enterBar (int bar, bool anyLive, bool liveShuffle) noexcept;
    bool renderSequencedBlock (juce::AudioBuffer<float>& buffer, double position, double bpm, double sampleRate,
                               int numerator, int denominator, int divisionType, float swing, bool idle,
                               double tolerance, bool advance) noexcept;
    // Returns whether the three engines left the buffer as it was; `peaks`, when
    // given, receives each channel's peak as the silence check found it.
    bool renderPitchTimeGrain (juce::AudioBuffer<float>& buffer, int player, double position, double bpm,
                               int numerator, int denominator, float mix, bool advance,
                               ChannelPeaks* peaks = nullptr) noexcept;
    void applyBypassCrossfade (juce::AudioBuffer<float>& buffer, int numSamples, bool bypassOn, bool dryFits) noexcept;
    // Writes the block's input into the history ring, or leaves it owed when the
    // lanes before the pitch engine leave it untouched (the engine records it).
    void recordHistory (const juce::AudioBuffer<float>& buffer, bool untouchedByLanes) noexcept;
    // Copies the owed history that a crossfade could read from the pitch engine's
    // recording, whose `skip` newest samples are not the history's.
    void takeOwedHistory (int skip) noexcept;
    int historyReach() const noexcept;
    bool tryPushStepPattern (int step, int slot) noexcept;
    bool tryPushSnapshot (int step, int slot, const LaneSnapshot& snapshot) noexcept;
    bool pushLiveRandomSteps() noexcept;
    bool repushAllSteps() noexcept;
    bool resyncSteps (bool sequencerOn) noexcept;
    void flushPendingSteps() noexcept;
    void applyDeferredStep (int step) noexcept;
    int slotFromRaw (const std::atomic<float>* raw) const noexcept;

    // 1-2: undo history and parameters.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    ParameterHistorySettler historySettler { parameters, undoManager };
    // 3-13: patterns, engines and stores.
    PatternLibrary library;
    PresetTypeCache presetTypeCache;
    LibraryXmlCache libraryXmlCache;
    StepSequencer sequencer;
    GateWidthPanEngine gateWidthPan;
    PitchEngine pitchEngine;
    TimeEngine timeEngine;
    GrainEngine grainEngine;
    const DuckingCurve& duckingCurve = DuckingCurve::shared();
    SidechainDucker ducker;
    OutputLimiter limiter;
    AnalysisEngine analysis;
    PresetManager presetManager;
    // Looks a restored pack or user preset up in the list, off the host's thread.
    PresetListCheck presetListCheck { presetManager };
    PatternSlotBank slotBank;

    // 14: transport and clock state of the last block. Written by the audio
    // thread; the atomics are also read by the editor and the poll timer.
    double transportPosition = 0.0;
    double lastPosition = -1.0;
    double lastHostPosition = -1.0;
    bool wasPlaying = false;
    bool lastSequencerEnabled = false;
    std::atomic<int> currentStep { 0 };
    std::atomic<int> renderStep { 0 };
    std::atomic<bool> hostPlaying { false };
    std::atomic<bool> grainResetRequest { false };
    std::atomic<bool> transportResetRequest { false };
    std::atomic<juce::uint32> lastBlockMs { 0 };
    std::atomic<MillisecondClock> millisecondClock { &Platform::coarseMilliseconds };
    std::atomic<double> hostTempo { 120.0 };
    std::atomic<int> timeSigNumerator { 4 };
    std::atomic<int> timeSigDenominator { 4 };
    std::atomic<int> appliedActiveSlot { -1 };
    std::atomic<int> barIndex { 0 };
    std::atomic<float> barPhase { 0.0f };
    std::atomic<bool> shuffleRequest { false };
    std::atomic<int> liveChangeCount { 0 };
    std::atomic<int> libraryRevision { 0 };
    std::atomic<bool> analysisEnabled { false };
    int cachedInputChannels = 0;
    int cachedOutputChannels = 0;
    double cachedSampleRate = 44100.0;

    // 15: bypass path. Both buffers live on zero pages (ZeroPageBuffer).
    Platform::ZeroPages dryPages, historyPages;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> historyRing;
    int historyWritePos = 0;
    // The newest samples before historyWritePos that are still only in the pitch engine's recording.
    int historyOwed = 0;
    float bypassLevel = 0.0f;
    float bypassCoefficient = 0.0f;

    // 16: raw parameter values for the audio thread.
    RawParameters raw;

    // 17: sequencer settings kept in the plug-in state, not in presets.
    std::atomic<int> sequencerShuffleBars { 1 };
    std::atomic<int> sequencerLockedSteps { 0 };

    // 18: pattern-edit previews and unsaved edits.
    std::array<PendingEditMailbox, 32> pendingEditMailboxes;
    MailboxWrites pendingEditWrites;
    // The editor's unsaved copy of each slot, kept so the editor can close and
    // reopen without losing it. The editor writes these on the message thread
    // while a host may save or restore its state on another.
    std::array<std::optional<VolumePattern>, 32> pendingEdits;
    juce::CriticalSection pendingEditsLock;

    // 19: step hand-over between the message and the audio thread.
    std::array<std::atomic<int>, 8> pendingStepSlots;
    std::array<std::atomic<int>, 8> stepSlots;
    std::atomic<bool> resyncRequest { false };
    std::atomic<bool> pendingStepsFlag { false };
    std::atomic<bool> repushRequest { false };
    std::atomic<bool> retryLivePush { false };
    std::atomic<juce::uint8> deferredSlotSync { 0 };

    // 20: undo suspension after construction and loads.
    int undoClearCountdown = 0;
    std::atomic<bool> undoClearFlag { false };
    // Set by a restore on a host thread: the next asynchronous update starts the countdown.
    std::atomic<bool> undoClearRequest { false };

    // 21: bar tracking of the audio callback.
    int lastBar = -1;
    int seekBar = -1;
    // Near-silent samples in a row, up to the run that counts as silence.
    int silentRun = 0;

    // The bar's length in seconds, worked out again only when the metre or the
    // tempo it was worked out from changes: its divisions would otherwise sit
    // on every block's path from the position to the bar.
    struct BarLength
    {
        int numerator = 0;
        int denominator = 0;
        double bpm = 0.0;
        double seconds = 0.0;
    };
    BarLength cachedBarLength;
    double barLengthFor (const BlockTransport& t) noexcept;

    int prepareCount = 0;

    // Message thread: the millisecond seed of the last live shuffle.
    juce::int64 lastShuffleSeedMs = -1;

    // 22: the timer's ticks since favourites were last read again.
    int ticksSinceFavouritesRead = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrellumAudioProcessor)
};
