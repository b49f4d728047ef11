/*
 * Builds the state tree of a factory recipe by laying its properties, scaled parameter values and
 * pattern overrides over the default state, and serves the results through two caches that fill on
 * demand. The pattern writers swap a whole pattern node inside the tree they are given, so the
 * "PatternLibrary" child has to be attached before they run. The catalogue's getters all start
 * from one cached state per entry and return detached copies or a shared const pattern set, so a
 * caller's edits do not reach the cache. One lock covers both caches and is not held while an
 * entry is being made.
 */
#include "Presets/FactoryPresetState.h"

#include "Patterns/PatternLibrary.h"
#include "Patterns/VolumePattern.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/PresetParameters.h"
#include "Presets/PresetTags.h"
#include "Shared/ParameterIds.h"

namespace
{
    // The "Pattern" child of the state's "PatternLibrary" whose "index" is patternIndex.
    juce::ValueTree findPatternNode (const juce::ValueTree& state, int patternIndex)
    {
        const auto library = state.getChildWithName (PatternNodeKeys::libraryType);

        if (! library.isValid())
            return {};

        // A child without an "index" reads as -1, so it cannot match a slot number from 0 up.
        for (const auto& child : library)
            if (static_cast<int> (child.getProperty (PatternNodeKeys::index, -1)) == patternIndex)
                return child;

        return {};
    }

    // A ValueTree is a handle to shared data, so the swap shows in the caller's tree although node
    // is passed by value. Afterwards node itself is detached and no longer part of the library.
    void replacePatternNode (juce::ValueTree node, const VolumePattern& pattern, int patternIndex)
    {
        auto library = node.getParent();
        const int position = library.indexOf (node);

        auto replacement = pattern.toValueTree();
        // Lookups go by this property, so a second write to the same slot finds the replacement
        // only if it carries the index.
        replacement.setProperty (PatternNodeKeys::index, patternIndex, nullptr);

        library.removeChild (position, nullptr);
        library.addChild (replacement, position, nullptr);
    }
}

juce::ValueTree createDetachedCopy (const juce::ValueTree& source, const juce::Identifier& leftOutChildType)
{
    if (! source.isValid())
        return {};

    juce::ValueTree copy (source.getType());

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        copy.setProperty (name, source.getProperty (name).clone(), nullptr);
    }

    // The recursive call passes no type, so only direct children are filtered; a deeper child of
    // that type is still copied.
    for (const auto& child : source)
        if (! child.hasType (leftOutChildType))
            copy.appendChild (createDetachedCopy (child), nullptr);

    return copy;
}

void writePresetPatternLane (juce::ValueTree state, int patternIndex, int lane, const juce::Array<float>& values)
{
    auto node = findPatternNode (state, patternIndex);

    if (! node.isValid())
        return;

    auto pattern = VolumePattern::fromValueTree (node);

    if (! pattern.isValid() || values.size() != pattern.length)
        return;

    if (lane >= 0 && lane < PatternLanes::count)
        pattern.getLane (lane) = values;

    // Sanitised after the lane is set, so that the new values are covered too before the node is
    // rebuilt from the pattern.
    pattern.sanitise();
    replacePatternNode (node, pattern, patternIndex);
}

void writePresetPatternLiveRandom (juce::ValueTree state, int patternIndex, const LiveRandomConfig& config)
{
    auto node = findPatternNode (state, patternIndex);

    if (! node.isValid())
        return;

    auto pattern = VolumePattern::fromValueTree (node);

    if (! pattern.isValid())
        return;

    pattern.liveRandom = config;
    // Fitted to the length of this pattern, which the caller's config knows nothing of; config
    // itself stays as it was.
    pattern.liveRandom.sanitise (pattern.length);
    pattern.locked = false;
    replacePatternNode (node, pattern, patternIndex);
}

juce::ValueTree createFactoryPresetState (const FactoryPreset& preset, const juce::String& pack,
                                          const PatternLibrary& library, int displayOrder,
                                          const juce::String& displayId)
{
    auto state = createDefaultPresetState();
    const auto id = juce::String::fromUTF8 (preset.id);

    state.setProperty (PresetKeys::presetName, juce::String::fromUTF8 (preset.name), nullptr);
    state.setProperty (PresetKeys::presetDescription, juce::String::fromUTF8 (preset.description), nullptr);
    state.setProperty (PresetKeys::presetVersion, 1, nullptr);
    state.setProperty (PresetKeys::presetId, id, nullptr);
    state.setProperty (PresetKeys::presetPack, pack, nullptr);

    const bool sequencer = preset.sequencerEnabled;
    // With the sequencer on, the active pattern is that of its first step, and
    // preset.activePattern does not reach the parameter.
    const int firstPattern = sequencer ? preset.sequencerSteps[0] : preset.activePattern;

    setParameterValue (state, ParameterIds::stepSequencerEnabled, sequencer ? 1.0f : 0.0f);
    // Slot numbers are scaled to the range 0 to 1: slot 0 gives 0.0, slot 8 about 0.258 and slot
    // 31 gives 1.0.
    setParameterValue (state, ParameterIds::activePattern, static_cast<float> (firstPattern) / 31.0f);

    // Scaled the same way, so 1 gives about 0.333 and 3 gives 1.0. With the sequencer off, this
    // and the step patterns keep their values from the default state.
    if (sequencer)
        setParameterValue (state, ParameterIds::stepTimeDivision, static_cast<float> (preset.stepTimeDivision) / 3.0f);

    setParameterValue (state, ParameterIds::swing, juce::jlimit (0.0f, 1.0f, preset.swing));
    setParameterValue (state, ParameterIds::globalVolume, juce::jlimit (0.0f, 1.0f, preset.globalVolume));

    if (sequencer)
        for (int k = 0; k < ParameterIds::numStepPatterns; ++k)
            setParameterValue (state, ParameterIds::stepPattern[k], static_cast<float> (preset.sequencerSteps[(size_t) k]) / 31.0f);

    state.setProperty (PresetKeys::presetType, factoryPresetType (id), nullptr);

    juce::ValueTree patterns (PatternNodeKeys::libraryType);
    patterns.setProperty (PatternNodeKeys::version, PatternNodeKeys::libraryVersion, nullptr);
    patterns.setProperty (PatternNodeKeys::numPatterns, PatternLibrary::numSlots, nullptr);

    for (int i = 0; i < PatternLibrary::numSlots; ++i)
    {
        auto node = library.getFactoryPattern (i).toValueTree();
        node.setProperty (PatternNodeKeys::index, i, nullptr);
        patterns.appendChild (node, nullptr);
    }

    // Has to come before the writes below: they look for the library inside state and would return
    // without doing anything if it were not there yet.
    state.appendChild (patterns, nullptr);

    for (const auto& lane : preset.lanes)
        writePresetPatternLane (state, lane.patternIndex, lane.lane, lane.values);

    // Runs after the lanes and reads the pattern back from the tree, so the lane overrides just
    // written are carried over into the new node.
    if (preset.liveRandom.anyLaneEnabled())
        writePresetPatternLiveRandom (state, preset.activePattern, preset.liveRandom);

    state.setProperty (PresetKeys::presetDisplayOrder, displayOrder, nullptr);
    state.setProperty (PresetKeys::presetDisplayId, displayId, nullptr);

    return state;
}

namespace
{
    // For a ValueTree this non-template overload wins over the template below, which serves the
    // cache of shared pointers.
    bool isFilled (const juce::ValueTree& entry) { return entry.isValid(); }
    template <typename Pointer>
    bool isFilled (const Pointer& entry) { return entry != nullptr; }

    // Entry `index` of one of the catalogue's caches (guarded by its lock),
    // made by `make` on first request. Made without the lock, so that a slow
    // one never holds up readers of other entries; the first made is kept.
    template <typename Entry, typename Make>
    Entry cachedEntry (FactoryPresetCatalogue& catalogue, std::vector<Entry>& cache, int index, Make&& make)
    {
        // Read without the lock, so presets must not change while entries are being requested. The
        // caller must already have checked that index is below this count.
        const auto count = catalogue.presets.size();
        {
            const std::lock_guard<std::mutex> lock (*catalogue.cacheLock);
            if (cache.size() == count && isFilled (cache[(size_t) index]))
                return cache[(size_t) index];
        }

        // Two threads may both get here for the same entry. The later one then finds it filled,
        // drops its own result and returns the stored one.
        auto made = make();

        const std::lock_guard<std::mutex> lock (*catalogue.cacheLock);
        if (cache.size() != count)
            cache.resize (count);

        auto& entry = cache[(size_t) index];
        if (! isFilled (entry))
            entry = std::move (made);
        // Returned by value: the copy is made while the lock is still held, and it stays valid if
        // the vector is resized later.
        return entry;
    }

    // The catalogue's own state tree of entry `index`, built on first request:
    // read here, never handed out.
    juce::ValueTree cachedPresetState (FactoryPresetCatalogue& catalogue, int index)
    {
        if (index < 0 || index >= static_cast<int> (catalogue.presets.size()))
            return {};

        return cachedEntry (catalogue, catalogue.stateCache, index, [&catalogue, index]
        {
            const auto& preset = catalogue.presets[(size_t) index];
            const auto pack = preset.pack.isEmpty() ? juce::String ("Factory") : preset.pack;
            const PatternLibrary library;
            return createFactoryPresetState (preset, pack, library, catalogue.displayOrders[index], catalogue.displayIds[index]);
        });
    }
}

juce::ValueTree FactoryPresetCatalogue::getPresetState (int index)
{
    return createDetachedCopy (cachedPresetState (*this, index));
}

juce::ValueTree FactoryPresetCatalogue::getPresetSettings (int index)
{
    return createDetachedCopy (cachedPresetState (*this, index), PatternNodeKeys::libraryType);
}

std::shared_ptr<const PatternNodeFormat::LibraryPatterns> FactoryPresetCatalogue::getPresetPatterns (int index)
{
    // Fetched before the second cachedEntry call, never under the lock, as a std::mutex must not
    // be locked twice by one thread. An index out of range gives an invalid state, so the check
    // below also guards the cache access.
    const auto state = cachedPresetState (*this, index);
    if (! state.isValid())
        return nullptr;

    return cachedEntry (*this, patternsCache, index, [&state]
    {
        return std::make_shared<const PatternNodeFormat::LibraryPatterns> (
            PatternNodeFormat::readLibraryPatterns (state.getChildWithName (PatternNodeKeys::libraryType)));
    });
}
