#include "Processor/TrellumAudioProcessor.h"

#include "Processor/Parameters.h"

namespace
{
    const char* const listenedParameters[] = {
        ParameterIds::activePattern,
        ParameterIds::stepPattern[0], ParameterIds::stepPattern[1], ParameterIds::stepPattern[2], ParameterIds::stepPattern[3],
        ParameterIds::stepPattern[4], ParameterIds::stepPattern[5], ParameterIds::stepPattern[6], ParameterIds::stepPattern[7],
        ParameterIds::stepSequencerEnabled,
    };

    bool messageLoopExists()
    {
        return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    }
}

TrellumAudioProcessor::TrellumAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, StateKeys::parametersType, Parameters::createParameterLayout())
{
    cacheRawParameterPointers();

    undoManager.setMaxNumberOfStoredUnits (100, 50);
    undoManager.clearUndoHistory();

    if (messageLoopExists())
        startTimer (15000);

    for (auto* id : listenedParameters)
        parameters.addParameterListener (id, this);
}

TrellumAudioProcessor::~TrellumAudioProcessor()
{
    cancelPendingUpdate();
    stopTimer();
    for (auto* id : listenedParameters)
        parameters.removeParameterListener (id, this);
}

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

void TrellumAudioProcessor::prepareToPlay (double sampleRate, int)
{
    if (! (sampleRate > 0.0))
        return;

    cachedInputChannels = getTotalNumInputChannels();
    cachedOutputChannels = getTotalNumOutputChannels();
    cachedSampleRate = sampleRate;
}

void TrellumAudioProcessor::releaseResources() {}

void TrellumAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    if (buffer.getNumSamples() <= 0 || buffer.getNumChannels() <= 0)
        return;

    bool playing = false;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            playing = position->getIsPlaying();

    hostPlaying.store (playing, std::memory_order_release);
    lastBlockMs.store (juce::Time::getMillisecondCounter(), std::memory_order_release);
}

juce::AudioProcessorEditor* TrellumAudioProcessor::createEditor()
{
    if (! isTimerRunning() && messageLoopExists())
        startTimer (15000);
    return new juce::GenericAudioProcessorEditor (*this);
}

void TrellumAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TrellumAudioProcessor::setStateInformation (const void*, int) {}

bool TrellumAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void TrellumAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == ParameterIds::activePattern)
    {
        appliedActiveSlot.store (-1, std::memory_order_release);
        resyncRequest.store (true, std::memory_order_release);
    }
    else if (parameterID == ParameterIds::stepSequencerEnabled || parameterID.startsWith (ParameterIds::stepPatternPrefix))
    {
        resyncRequest.store (true, std::memory_order_release);
    }
}

void TrellumAudioProcessor::timerCallback() {}

void TrellumAudioProcessor::handleAsyncUpdate() {}

bool TrellumAudioProcessor::isPlaybackActive() const noexcept
{
    if (! hostPlaying.load (std::memory_order_acquire))
        return false;
    const auto age = juce::Time::getMillisecondCounter() - lastBlockMs.load (std::memory_order_acquire);
    return age < 100u;
}
