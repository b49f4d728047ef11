#pragma once

#include "HostSession.h"

#include <gtest/gtest.h>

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
