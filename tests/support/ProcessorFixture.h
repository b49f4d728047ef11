#pragma once

#include "FakePlayHead.h"
#include "TemporaryDataRoot.h"

#include "Processor/TrellumAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A processor prepared at a fixed rate, driven block by block through a fake
// play head, with its data folder redirected to a temporary folder.
class ProcessorFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlock = 512;

    void SetUp() override;
    void TearDown() override;

    // Prepares the processor at another rate; the play head then advances at it.
    void prepareAt (double rate);
    void setParameter (const char* id, float normalisedValue);
    // Stores a pattern in a slot as an edit would, and re-points the players.
    void setSlotPattern (int slot, const VolumePattern& pattern);
    // Makes the processor neutral: every slot flat, globals at their defaults.
    void makeNeutral();

    // Renders `numSamples` of a constant input in blocks of `blockSize`; returns channel 0.
    std::vector<float> renderConstant (float value, int numSamples, int blockSize, int channels = 2);
    // Renders the given input (one channel, copied to every channel) in blocks; returns channel 0.
    std::vector<float> render (const std::vector<float>& input, int blockSize, int channels = 2);
    void processOneBlock (juce::AudioBuffer<float>& buffer);

    static VolumePattern gatePattern (std::initializer_list<float> gates);

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<TemporaryDataRoot> dataRoot;
    std::unique_ptr<TrellumAudioProcessor> processor;
    FakePlayHead playHead;
    double renderRate = sampleRate;
};
