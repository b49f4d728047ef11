#pragma once

#include "Patterns/LiveRandomConfig.h"
#include "Patterns/PatternNodeFormat.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

// One lane override of a factory preset: replaces lane `lane` of pattern
// `patternIndex` of the default library. `values` must hold exactly as many
// values as that factory pattern has steps, or the override is ignored.
struct FactoryLaneSteps
{
    int patternIndex = 0;
    int lane = 0;
    juce::Array<float> values;
};

// The recipe of one factory preset: parameter values, lane overrides of the
// default pattern library and live-random settings for the active pattern.
// The three texts point at static strings and are never copied or freed.
struct FactoryPreset
{
    FactoryPreset (const char* presetName, const char* presetId, const char* presetDescription,
                   int activePatternIndex, float volume);

    const char* name;
    const char* id;
    const char* description;
    int activePattern = 0;
    float globalVolume = 1.0f;
    bool sequencerEnabled = false;
    int stepTimeDivision = 3;
    float swing = 0.5f;
    std::array<int, 8> sequencerSteps { 0, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<FactoryLaneSteps> lanes;
    LiveRandomConfig liveRandom;
    juce::String pack; // empty means "Factory" to every consumer

    // Whether any override of `lane` (in any pattern) has a value more than 1e-4 from `neutral`.
    bool laneDiffers (int lane, float neutral) const;
};

// The process-wide catalogue of the factory presets, shared by every plug-in
// instance. Everything but the state cache is written only while it is built.
struct FactoryPresetCatalogue
{
    std::vector<FactoryPreset> presets; // position = catalogue index
    juce::StringArray names;
    juce::StringArray ids;
    juce::StringArray displayIds;
    juce::Array<int> displayOrders;

    // Tag columns in PresetTags order, indexed by catalogue index.
    juce::Array<bool> sequencerTags;
    juce::Array<bool> panTags;
    juce::Array<bool> widthTags;
    juce::Array<bool> pitchTags;
    juce::Array<bool> timeTags;
    juce::Array<bool> grainTags;

    std::shared_ptr<std::mutex> cacheLock = std::make_shared<std::mutex>();
    std::vector<juce::ValueTree> stateCache; // guarded by cacheLock; invalid = not built yet
    // Guarded by cacheLock; null = not read yet.
    std::vector<std::shared_ptr<const PatternNodeFormat::LibraryPatterns>> patternsCache;

    // A private deep copy of the state tree of entry `index`, built on first request and
    // cached; an invalid tree for an index outside the catalogue. The cached tree itself
    // is never handed out, so no caller can change what later loads and comparisons see.
    juce::ValueTree getPresetState (int index);
    // The same copy without the "PatternLibrary" node: what a load reads besides the patterns.
    juce::ValueTree getPresetSettings (int index);
    // The patterns a load of entry `index` stores (PatternNodeFormat::readLibraryPatterns
    // of its state), read once per process and shared; null for an index outside the catalogue.
    std::shared_ptr<const PatternNodeFormat::LibraryPatterns> getPresetPatterns (int index);
};

// The process-wide catalogue; the first call builds it, concurrent first calls wait
// for that one build. A build that throws leaves no catalogue and the next call retries.
FactoryPresetCatalogue& getFactoryPresetCatalogue();

// Fills a fresh catalogue: the records, names, ids, display order and tag columns.
void buildFactoryPresetCatalogue (FactoryPresetCatalogue& catalogue);
