/*
 * Gives stored names and format numbers a shared definition, grouped by what carries them: host
 * parameters, plug-in state, presets and pattern nodes. The constants run no code; what ties them
 * together is text. A value saved under one string is found again only under the same string, so
 * saving and loading must agree on it. Some arrays are indexed by step or lane, and their order is
 * part of that agreement.
 */
#pragma once

// Host parameter IDs and state-tree keys. They are the literal strings of the
// state blob and the preset files: never rename one.
namespace ParameterIds
{
    // These are char pointers, so == between two of them compares addresses; go through
    // juce::String or juce::Identifier to compare the text.
    inline constexpr const char* activePattern = "active_pattern";
    inline constexpr const char* stepPatternPrefix = "step_pattern_";
    // Each entry is stepPatternPrefix followed by its own index, so stepPattern[3] is
    // step_pattern_3. The prefix and the list have to agree.
    inline constexpr const char* stepPattern[8] = { "step_pattern_0", "step_pattern_1", "step_pattern_2", "step_pattern_3",
                                                    "step_pattern_4", "step_pattern_5", "step_pattern_6", "step_pattern_7" };
    inline constexpr const char* globalVolume = "global_volume";
    inline constexpr const char* swing = "swing";
    inline constexpr const char* stepTimeDivision = "step_time_division";
    inline constexpr const char* stepSequencerEnabled = "step_sequencer_enabled";
    inline constexpr const char* sidechainEnabled = "sidechain_enabled";
    inline constexpr const char* sidechainRate = "sidechain_rate";
    inline constexpr const char* sidechainAmount = "sidechain_amount";
    inline constexpr const char* limiterEnabled = "limiter_enabled";
    inline constexpr const char* globalBypass = "global_bypass";
    inline constexpr const char* sequencerLiveEnabled = "sequencer_live_enabled";

    // Sizes the processor's array of raw step pointers. It must equal the length of stepPattern;
    // the processor's step slot arrays write the same 8 as a literal.
    inline constexpr int numStepPatterns = 8;
    // Eleven single parameters and eight steps make 19; stepPatternPrefix is no parameter itself.
    inline constexpr int numParameters = 19;
    inline constexpr int versionHint = 1;
}

namespace StateKeys
{
    inline constexpr const char* parametersType = "PARAMETERS";
    inline constexpr const char* sequencerShuffleBars = "sequencerShuffleBars";
    inline constexpr const char* sequencerLockedSteps = "sequencerLockedSteps";
    // Optional child of the plug-in state (never of presets): the editor's unsaved
    // pattern edits, as "Pattern" nodes carrying their slot as "index".
    inline constexpr const char* pendingPatternEdits = "PendingPatternEdits";
}

// Root keys of preset state trees and preset files.
namespace PresetKeys
{
    inline constexpr const char* presetName = "presetName";
    inline constexpr const char* presetVersion = "presetVersion";
    inline constexpr const char* presetId = "presetId";
    inline constexpr const char* presetDisplayId = "presetDisplayId";
    inline constexpr const char* presetDisplayOrder = "presetDisplayOrder";
    inline constexpr const char* presetPack = "presetPack";
    inline constexpr const char* presetType = "presetType";
    inline constexpr const char* presetDescription = "presetDescription";
    // One node can hold both presetName and currentPresetName: the strings differ, so neither
    // overwrites the other.
    inline constexpr const char* currentPresetName = "currentPresetName";
    inline constexpr const char* currentPresetSource = "currentPresetSource";
    inline constexpr const char* currentPresetIndex = "currentPresetIndex";
    inline constexpr const char* currentPresetId = "currentPresetId";
    inline constexpr const char* currentPresetDisplayId = "currentPresetDisplayId";
    inline constexpr const char* favoritePresetIds = "favoritePresetIds";
}

// Types and properties of the "Pattern" and "PatternLibrary" state-tree nodes.
namespace PatternNodeKeys
{
    inline constexpr const char* patternType = "Pattern";
    inline constexpr const char* libraryType = "PatternLibrary";

    inline constexpr const char* name = "name";
    inline constexpr const char* locked = "locked";
    inline constexpr const char* length = "length";
    // This list and laneTexts run in the same lane order: index 2 is panSteps here and panStepsCsv
    // there. Moving an entry in one list alone would pair a lane with another lane's key.
    inline constexpr const char* laneArrays[6] = { "steps", "widthSteps", "panSteps", "pitchSteps", "timeSteps", "grainSteps" };
    inline constexpr const char* laneTexts[6] = { "stepsCsv", "widthStepsCsv", "panStepsCsv",
                                                  "pitchStepsCsv", "timeStepsCsv", "grainStepsCsv" };
    inline constexpr const char* liveRandomEnabled = "liveRandomEnabled";
    inline constexpr const char* liveRandomMin = "liveRandomMin";
    inline constexpr const char* liveRandomMax = "liveRandomMax";
    inline constexpr const char* liveRandomLocked = "liveRandomLocked";
    // The four settings above under separate strings, so a node can hold both forms; the settings
    // from liveRandomIntervalBars on have one key each.
    inline constexpr const char* liveRandomEnabledCsv = "liveRandomEnabledCsv";
    inline constexpr const char* liveRandomMinCsv = "liveRandomMinCsv";
    inline constexpr const char* liveRandomMaxCsv = "liveRandomMaxCsv";
    inline constexpr const char* liveRandomLockedCsv = "liveRandomLockedCsv";
    inline constexpr const char* liveRandomIntervalBars = "liveRandomIntervalBars";
    inline constexpr const char* liveRandomPitchIntervals = "liveRandomPitchIntervals";
    inline constexpr const char* liveRandomPitchSmoothing = "liveRandomPitchSmoothing";
    inline constexpr const char* liveRandomTimeSmoothing = "liveRandomTimeSmoothing";
    inline constexpr const char* liveRandomSeed = "liveRandomSeed";
    inline constexpr const char* version = "version";
    // For a pending edit this is the slot, 0 to 31, as the processor keeps room for 32.
    inline constexpr const char* index = "index";
    inline constexpr const char* numPatterns = "numPatterns";

    // Patterns and the library are numbered apart, so either number can change without the other.
    inline constexpr int patternVersion = 9;
    inline constexpr int libraryVersion = 1;
}

// Root keys that only the plug-in state carries.
namespace PluginStateKeys
{
    inline constexpr const char* pluginVersion = "pluginVersion";

    inline constexpr int presetVersionValue = 1;
    inline constexpr int pluginVersionValue = 1;
}
