/*
 * Builds the processor, prepares its engines and buffers for a sample rate, and shuts it down
 * again. Construction gives the players a pattern, loads the first preset and only then attaches
 * the parameter listeners. From then on a listened parameter change merely raises atomic flags,
 * since it may arrive on the audio thread, while a timer on the message thread polls live random
 * and rereads favourites. Where no message loop exists at construction, prepareToPlay and
 * createEditor try to start that timer later.
 */
#include "Processor/TrellumAudioProcessor.h"

#include "Engine/ZeroPageBuffer.h"
#include "Processor/EditorFactory.h"
#include "Processor/Parameters.h"

#include <random>

namespace
{
    // The constructor and destructor both walk this list, so each listener added is also removed.
    // parameterChanged must handle any ID added here.
    const char* const listenedParameters[] = {
        ParameterIds::activePattern,
        ParameterIds::stepPattern[0], ParameterIds::stepPattern[1], ParameterIds::stepPattern[2], ParameterIds::stepPattern[3],
        ParameterIds::stepPattern[4], ParameterIds::stepPattern[5], ParameterIds::stepPattern[6], ParameterIds::stepPattern[7],
        ParameterIds::stepSequencerEnabled,
    };

    constexpr const char* initialPresetId = "factory.hybrid_max.opening";
    // One timer serves both: the live-random poll, and favourites read again
    // every 15 s for stars set in other instances.
    constexpr int timerMs = 100;
    // 150 ticks of 100 ms make the 15 seconds.
    constexpr int ticksPerFavouritesRead = 150;

    // Asks without creating a message manager as a side effect.
    bool messageLoopExists()
    {
        return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    }

    // Each thread seeds its generator once and draws on from it, so instances built on one thread
    // take successive numbers and no lock is needed.
    int drawInstanceSeed()
    {
        thread_local std::mt19937 generator { std::random_device {}() };
        return (int) generator();
    }
}

TrellumAudioProcessor::TrellumAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, StateKeys::parametersType, Parameters::createParameterLayout())
{
    for (auto& preview : pendingEditMailboxes)
        preview.mailbox.countWritesIn (pendingEditWrites);
    // -1 means that nothing is parked. It has to be set explicitly because 0 is a valid slot.
    for (auto& slot : pendingStepSlots)
        slot.store (-1, std::memory_order_relaxed);
    for (auto& slot : stepSlots)
        slot.store (-1, std::memory_order_relaxed);

    // Gives each player the first slot's pattern, so none is without one if the preset load below
    // fails.
    for (int step = 0; step < StepSequencer::numPlayers; ++step)
    {
        pushStepPattern (step, 0, library.getSnapshot (0));
        pendingStepSlots[(size_t) step].store (-1, std::memory_order_release);
    }

    cacheRawParameterPointers();
    loadInitialPreset();

    undoManager.setMaxNumberOfStoredUnits (100, 50);
    suspendUndo();

    if (messageLoopExists())
        startTimer (timerMs);

    slotBank.setInstanceSeed (drawInstanceSeed());
    // A load off the message thread leaves the slots to the live-random poll;
    // the new instance has them at once.
    if (deferredSlotSync.load (std::memory_order_acquire) != 0)
        syncSlotBankFromLibrary();

    // Attached after the initial preset load, so parameter changes made by that load do not come
    // back through parameterChanged.
    for (auto* id : listenedParameters)
        parameters.addParameterListener (id, this);
    historySettler.onGestureBegin = [this] { startFreshHistoryAfterLoad(); };
    addListener (&historySettler);
}

// Stops the pending update, the timer and the listeners first, as each could still call into
// members about to be destroyed.
TrellumAudioProcessor::~TrellumAudioProcessor()
{
    undoClearCountdown = 0;
    cancelPendingUpdate();
    stopTimer();
    removeListener (&historySettler);
    for (auto* id : listenedParameters)
        parameters.removeParameterListener (id, this);
}

void TrellumAudioProcessor::loadInitialPreset()
{
    // The catalogue hands out a copy of the settings each time: one copy serves
    // both the preset's identity and its load.
    const auto index = presetManager.indexOfFactoryPreset (initialPresetId);
    if (index >= 0)
    {
        const auto settings = presetManager.getFactoryPresetSettings (index);
        if (settings.isValid())
        {
            PresetInfo info;
            info.name = presetManager.getFactoryPresetName (index);
            info.source = PresetSource::factory;
            info.index = index;
            info.id = settings.getProperty ("presetId").toString();
            info.displayId = settings.getProperty ("presetDisplayId").toString();
            if (applyFactoryPreset (info, settings))
                return;
        }
    }

    // Fallback when the wanted preset is absent, invalid or fails to load: it names the first
    // factory preset as current but applies no settings from it.
    const auto first = presetManager.getFactoryPresetState (0);
    presetManager.setCurrentPreset ("Default", PresetSource::factory, 0, first.getProperty ("presetId").toString(),
                                    first.getProperty ("presetDisplayId").toString());
}

// Looks the atomics up once so the audio thread can read values without a search by name. An
// unknown ID leaves a null pointer, which is why the step code checks for one.
void TrellumAudioProcessor::cacheRawParameterPointers()
{
    raw.activePattern = parameters.getRawParameterValue (ParameterIds::activePattern);
    raw.stepSequencerEnabled = parameters.getRawParameterValue (ParameterIds::stepSequencerEnabled);
    raw.globalVolume = parameters.getRawParameterValue (ParameterIds::globalVolume);
    raw.swing = parameters.getRawParameterValue (ParameterIds::swing);
    raw.stepTimeDivision = parameters.getRawParameterValue (ParameterIds::stepTimeDivision);
    raw.sidechainEnabled = parameters.getRawParameterValue (ParameterIds::sidechainEnabled);
    raw.sidechainRate = parameters.getRawParameterValue (ParameterIds::sidechainRate);
    raw.sidechainAmount = parameters.getRawParameterValue (ParameterIds::sidechainAmount);
    raw.limiterEnabled = parameters.getRawParameterValue (ParameterIds::limiterEnabled);
    raw.globalBypass = parameters.getRawParameterValue (ParameterIds::globalBypass);
    raw.sequencerLiveEnabled = parameters.getRawParameterValue (ParameterIds::sequencerLiveEnabled);
    for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
        raw.stepPattern[step] = parameters.getRawParameterValue (ParameterIds::stepPattern[step]);
}

void TrellumAudioProcessor::resetTransportTracking() noexcept
{
    transportPosition = 0.0;
    lastPosition = -1.0;
    lastHostPosition = -1.0;
    wasPlaying = false;
}

void TrellumAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // An unusable rate leaves the earlier preparation untouched. The negated comparison catches
    // NaN as well as zero and negative rates, and isfinite catches infinity.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    ++prepareCount;
    maximumBlockSize = juce::jmax (1, maximumBlockSize);

    sequencer.setSampleRate (sampleRate);
    gateWidthPan.prepare (sampleRate);

    const auto channels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    pitchEngine.prepare (sampleRate, maximumBlockSize, channels);
    timeEngine.prepare (sampleRate, maximumBlockSize, channels);
    grainEngine.prepare (sampleRate, channels < 2 ? 1 : 2);

    // Outside this range the analysis is not prepared again and keeps its earlier state.
    if (sampleRate >= 1000.0 && sampleRate <= 384000.0)
        analysis.prepare (sampleRate);

    limiter.prepare (sampleRate);
    limiter.reset();
    ducker.reset();

    // The bypass reads the history a block plus both engines' latency back;
    // at the highest rates that latency passes the usual 16,384 samples.
    const auto dryLength = juce::jmax (maximumBlockSize + 4, 16384);
    const auto latencyReach = pitchEngine.getEngagedLatency() + timeEngine.getEngagedLatency() + 1;
    ZeroPageBuffer::allocate (dryBuffer, dryPages, channels, dryLength);
    ZeroPageBuffer::allocate (historyRing, historyPages, channels, dryLength + juce::jmax (16384, latencyReach));
    historyWritePos = 0;
    historyOwed = 0;
    silentRun = 0;
    // Applied once per sample, this covers about 63 % of a change in 5 ms: 240 samples at 48 kHz,
    // a coefficient of about 0.0042. The lower limit of one sample keeps the divisor away from
    // zero.
    bypassCoefficient = (float) (1.0 - std::exp (-1.0 / juce::jmax (sampleRate * 0.005, 1.0)));

    resetTransportTracking();
    seekBar = -1;

    cachedInputChannels = getTotalNumInputChannels();
    cachedOutputChannels = getTotalNumOutputChannels();
    cachedSampleRate = sampleRate;

    if (! isTimerRunning() && messageLoopExists())
        startTimer (timerMs);

    // If the sequencer is on and the host still counts as playing, the step last heard is parked,
    // not pushed.
    applyStepPatternParameters();
}

// Forgets the playback state but keeps the buffers allocated.
void TrellumAudioProcessor::releaseResources()
{
    resetTransportTracking();
    ducker.reset();
}

juce::AudioProcessorEditor* TrellumAudioProcessor::createEditor()
{
    if (! isTimerRunning() && messageLoopExists())
        startTimer (timerMs);
    return createTrellumEditor (*this);
}

// Accepts mono to mono and stereo to stereo. Mono in with stereo out is refused, and so is a
// disabled input.
bool TrellumAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void TrellumAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // May run on the audio thread (host automation): flag writes only.
    if (parameterID == ParameterIds::activePattern)
    {
        // Cleared before the request is raised, so a thread that sees the request also sees that
        // the active slot has to be applied again.
        appliedActiveSlot.store (-1, std::memory_order_release);
        resyncRequest.store (true, std::memory_order_release);
    }
    else if (parameterID == ParameterIds::stepSequencerEnabled || parameterID.startsWith (ParameterIds::stepPatternPrefix))
    {
        resyncRequest.store (true, std::memory_order_release);
    }
}

void TrellumAudioProcessor::timerCallback()
{
    pollLiveRandom();
    if (++ticksSinceFavouritesRead < ticksPerFavouritesRead)
        return;
    ticksSinceFavouritesRead = 0;
    presetManager.reloadFavorites (false);
}

// The playing flag alone isn't enough, since it stays set when the host simply stops calling for
// blocks. The last block must also be less than 100 ms old.
bool TrellumAudioProcessor::isPlaybackActive() const noexcept
{
    if (! hostPlaying.load (std::memory_order_acquire))
        return false;
    const auto age = millisecondClock.load (std::memory_order_acquire)() - lastBlockMs.load (std::memory_order_acquire);
    return age < 100u;
}

void TrellumAudioProcessor::setMillisecondClock (MillisecondClock clock) noexcept
{
    // Null brings back the platform clock, so isPlaybackActive can call the stored pointer without
    // a check.
    millisecondClock.store (clock != nullptr ? clock : &Platform::coarseMilliseconds, std::memory_order_release);
}

// Sums the latency the engines report now, whereas prepareToPlay sizes the history by their
// engaged latency.
int TrellumAudioProcessor::getBypassLatencySamples() const noexcept
{
    return pitchEngine.getLatency() + timeEngine.getLatency();
}
