/*
 * Prepares a processor at a fixed rate and pushes audio through it in blocks, moving the fake play
 * head on after each one. The render functions all end in processOneBlock(), which uses the rate
 * last stored by SetUp() or prepareAt(). Processor state and play head position carry over between
 * renders, so a second render in the same test continues where the first stopped.
 */
#include "ProcessorFixture.h"

#include "Processor/Parameters.h"

void ProcessorFixture::SetUp()
{
    playHead = FakePlayHead();
    renderRate = sampleRate;
    dataRoot = std::make_unique<TemporaryDataRoot>();
    processor = std::make_unique<TrellumAudioProcessor>();
    processor->setPlayHead (&playHead);
    // prepareToPlay() does not store the rate and block size in the base class, so they are set
    // separately, for code that asks the processor for them.
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor->prepareToPlay (sampleRate, maxBlock);
}

void ProcessorFixture::TearDown()
{
    // The processor goes while its data folder and the play head it points to still exist.
    processor.reset();
    dataRoot.reset();
}

// The play head keeps its position; only the rate at which it advances changes.
void ProcessorFixture::prepareAt (double rate)
{
    processor->setRateAndBufferSizeDetails (rate, maxBlock);
    processor->prepareToPlay (rate, maxBlock);
    renderRate = rate;
}

void ProcessorFixture::setParameter (const char* id, float normalisedValue)
{
    auto* parameter = processor->getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (normalisedValue);
}

void ProcessorFixture::setSlotPattern (int slot, const VolumePattern& pattern)
{
    processor->getPatternLibrary().setPattern (slot, pattern);
    // Reads the pattern back from the library, so the bank gets the stored entry rather than the
    // caller's object.
    processor->getSlotBank().replacePattern (slot, processor->getPatternLibrary().getPattern (slot));
    processor->applyStepPatternParameters();
}

void ProcessorFixture::makeNeutral()
{
    // Flattens all 32 slots, so switching the active pattern afterwards stays neutral too.
    for (int slot = 0; slot < 32; ++slot)
        setSlotPattern (slot, VolumePattern (16, "Flat"));
    setParameter (ParameterIds::globalVolume, 1.0f);
    setParameter (ParameterIds::swing, 0.5f);
    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    setParameter (ParameterIds::activePattern, 0.0f);
    setParameter (ParameterIds::sidechainEnabled, 0.0f);
    setParameter (ParameterIds::globalBypass, 0.0f);
}

void ProcessorFixture::processOneBlock (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    // Advanced only after processing, so the processor sees the position of the block's first
    // sample.
    playHead.advance (buffer.getNumSamples(), renderRate);
}

// The block size must be above zero, or the loop would not advance, and at most maxBlock, the size
// the processor was prepared for. The result is as long as the input.
std::vector<float> ProcessorFixture::render (const std::vector<float>& input, int blockSize, int channels)
{
    std::vector<float> output;
    output.reserve (input.size());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, input.size() - start);
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and 488. The final
        // argument keeps the existing memory when the buffer shrinks.
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, input[start + (size_t) i]);
        processOneBlock (buffer);
        for (int i = 0; i < n; ++i)
            output.push_back (buffer.getSample (0, i));
    }
    return output;
}

std::vector<float> ProcessorFixture::renderConstant (float value, int numSamples, int blockSize, int channels)
{
    return render (std::vector<float> ((size_t) numSamples, value), blockSize, channels);
}

// The pattern gets one step per value, so four gates make a pattern of length 4.
VolumePattern ProcessorFixture::gatePattern (std::initializer_list<float> gates)
{
    VolumePattern pattern ((int) gates.size(), "Gate");
    int i = 0;
    for (auto g : gates)
        pattern.steps.set (i++, g);
    return pattern;
}
