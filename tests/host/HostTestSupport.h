#pragma once

#include "HostSession.h"

#include <gtest/gtest.h>

#include <cstring>

// JUCE's message manager for the whole test process, and the bundle under test.
class JuceHostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

inline juce::File builtBundle()
{
    return bundleOfBinary (juce::File (TRELLUM_VST3_BINARY));
}

inline std::unique_ptr<HostSession> loadBuiltPlugin()
{
    juce::String error;
    auto session = HostSession::load (builtBundle(), error);
    EXPECT_NE (session, nullptr) << error;
    return session;
}

// Registers the environment once per test executable.
#define TRELLUM_HOST_TEST_ENVIRONMENT \
    static const auto* const trellumHostEnvironment = ::testing::AddGlobalTestEnvironment (new JuceHostEnvironment())

// The plug-in's "VC2!" blob inside the component state (the wrapper may append its own data).
inline juce::String stateXmlOf (const juce::MemoryBlock& component)
{
    if (component.getSize() < 9 || std::memcmp (component.getData(), "VC2!", 4) != 0)
        return {};
    juce::uint32 length = 0;
    std::memcpy (&length, static_cast<const char*> (component.getData()) + 4, 4);
    length = juce::ByteOrder::swapIfBigEndian (length);
    return juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + 8,
                                   (int) juce::jmin ((size_t) length, component.getSize() - 8));
}

// A "VC2!" blob whose header states length, whatever the text's size.
inline juce::MemoryBlock blobWithHeader (juce::uint32 length, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) length);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}
