/*
 * Loads a VST3 plug-in and drives it as a host would: bus layout, preparation, audio, parameters
 * and state. load() makes the session, then prepare() must come before processBlock() or render(),
 * and again after setChannels(), which releases the plug-in. The plug-in reads its musical
 * position from the session's transport, which moves on after each processed block. Parameter and
 * state calls go straight to the hosted instance.
 */
#include "HostSession.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> HostSession::Transport::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { numerator, denominator });
    info.setIsPlaying (playing);
    info.setPpqPosition (ppq);
    info.setTimeInSeconds (seconds);
    info.setTimeInSamples (samples);
    // PPQ counts quarter notes, so a 6/8 bar is 6 * 4 / 8 = 3 long. At ppq 7.5 the bar started at
    // floor (2.5) * 3 = 6.
    const auto beatsPerBar = numerator * 4.0 / juce::jmax (1, denominator);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / beatsPerBar) * beatsPerBar);
    return info;
}

void HostSession::Transport::advance (int numSamples, double rate)
{
    if (! playing)
        return;
    // At 120 bpm and 48000 Hz, 24000 samples add 0.5 seconds and one quarter note. A stopped
    // transport keeps its position.
    const auto blockSeconds = numSamples / rate;
    seconds += blockSeconds;
    ppq += blockSeconds * bpm / 60.0;
    samples += numSamples;
}

std::unique_ptr<HostSession> HostSession::load (const juce::File& bundle, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // Only the first type found is used. The rate and block size here are starting values that
    // prepare() replaces.
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (plugin == nullptr)
        return nullptr;
    return std::unique_ptr<HostSession> (new HostSession (std::move (plugin)));
}

HostSession::HostSession (std::unique_ptr<juce::AudioPluginInstance> plugin)
    : instance (std::move (plugin))
{
    instance->setPlayHead (&transport);
}

HostSession::~HostSession()
{
    // The instance holds a plain pointer to the transport, so it is cleared before the transport
    // goes away.
    release();
    instance->setPlayHead (nullptr);
}

bool HostSession::setChannels (int inputs, int outputs)
{
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;
    // Only the first bus on each side changes; further buses keep their layout.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (inputs);
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (outputs);
    // A layout may change only while the plug-in is not prepared. It stays released afterwards,
    // even when the layout is refused.
    release();
    return instance->setBusesLayout (layout);
}

void HostSession::prepare (double rate, int maximumBlockSize)
{
    sampleRate = rate;
    maxBlock = maximumBlockSize;
    instance->setRateAndBufferSizeDetails (rate, maximumBlockSize);
    instance->prepareToPlay (rate, maximumBlockSize);
    prepared = true;
}

void HostSession::release()
{
    // The flag makes a second release() harmless, as when the destructor follows setChannels().
    if (prepared)
        instance->releaseResources();
    prepared = false;
}

void HostSession::processBlock (juce::AudioBuffer<float>& buffer)
{
    // The plug-in gets no MIDI, and events it wrote during the previous block are dropped here.
    midi.clear();
    instance->processBlock (buffer, midi);
    // Advancing after the call means the plug-in sees the position of the block's first sample.
    transport.advance (buffer.getNumSamples(), sampleRate);
}

juce::AudioBuffer<float> HostSession::render (const juce::AudioBuffer<float>& input, int blockSize)
{
    // The plug-in works in place, so the block needs room for whichever side has more channels.
    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (instance->getTotalNumOutputChannels(), input.getNumSamples());
    juce::AudioBuffer<float> block (channels, blockSize);

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 end with one of 488.
        // blockSize must be above zero, or start would never move.
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        block.setSize (channels, n, false, false, true);
        block.clear();
        // When the input has fewer channels than the plug-in, its last one is repeated, so a mono
        // signal feeds both sides of a stereo plug-in.
        for (int ch = 0; ch < juce::jmin (channels, instance->getTotalNumInputChannels()); ++ch)
            block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), start, n);
        processBlock (block);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    return output;
}

std::vector<HostSession::ParameterInfo> HostSession::listParameters() const
{
    std::vector<ParameterInfo> result;
    for (auto* parameter : instance->getParameters())
    {
        ParameterInfo info;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            info.id = hosted->getParameterID();
        info.name = parameter->getName (128);
        info.defaultValue = parameter->getDefaultValue();
        info.defaultText = parameter->getText (info.defaultValue, 64);
        info.minText = parameter->getText (0.0f, 64);
        info.maxText = parameter->getText (1.0f, 64);
        info.numSteps = parameter->getNumSteps();
        info.automatable = parameter->isAutomatable();
        result.push_back (info);
    }
    return result;
}

juce::String HostSession::vst3IdFor (const juce::String& parameterId)
{
    // The wrapper hashes the string ID and clears the top bit.
    const auto hash = static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
    // The ID is the hash in decimal: "a" hashes to 97 and gives "97".
    return juce::String (hash);
}

juce::AudioProcessorParameter* HostSession::findParameter (const juce::String& id) const
{
    const auto wanted = vst3IdFor (id);
    // Accepts either form of ID, the hashed one or the one given.
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == wanted || hosted->getParameterID() == id)
                return parameter;
    return nullptr;
}

bool HostSession::setParameter (const juce::String& id, float normalisedValue)
{
    if (auto* parameter = findParameter (id))
    {
        parameter->setValueNotifyingHost (normalisedValue);
        return true;
    }
    return false;
}

float HostSession::getParameter (const juce::String& id) const
{
    if (auto* parameter = findParameter (id))
        return parameter->getValue();
    // Normalised values lie between 0 and 1, so -1 can only mean that the parameter was not found.
    return -1.0f;
}

juce::MemoryBlock HostSession::getState()
{
    juce::MemoryBlock block;
    instance->getStateInformation (block);
    return block;
}

void HostSession::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

namespace
{
    constexpr const char* vst3StateTag = "VST3PluginState";
    constexpr const char* componentTag = "IComponent";
}

juce::MemoryBlock HostSession::getComponentState()
{
    const auto state = getState();
    juce::MemoryBlock component;
    // JUCE's VST3 hosting wraps the state in XML with the component's part as base64 text. If the
    // XML or the child is absent, the block stays empty.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* child = xml->getChildByName (componentTag))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

void HostSession::setComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement xml (vst3StateTag);
    // MemoryBlock's base64 is JUCE's own format with the size in front, so it pairs only with
    // fromBase64Encoding. No other child is written.
    xml.createNewChildElement (componentTag)->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    setState (state);
}

juce::File bundleOfBinary (const juce::File& binary)
{
    auto folder = binary;
    // Climbs from a binary such as X.vst3/Contents/x86_64-linux/X.so up to X.vst3. The root is its
    // own parent, which ends the loop, and the binary itself is then returned.
    while (folder != folder.getParentDirectory())
    {
        if (folder.hasFileExtension ("vst3") && folder.isDirectory())
            return folder;
        folder = folder.getParentDirectory();
    }
    return binary;
}
