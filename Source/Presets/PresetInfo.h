#pragma once

#include "Presets/PresetSource.h"
#include "Presets/PresetTags.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// One preset's entry in the preset lists and browser rows. A value type.
struct PresetInfo
{
    juce::String name;
    juce::String pack;        // "Factory" or the catalogue pack, the pack path, or "User"
    juce::String id;
    juce::String displayId;   // trimmed
    juce::String description;
    juce::String type;        // "Phrase", "Gate", "Pan", "Width", "Pitch", "Time", "Grain" or empty
    PresetSource source = PresetSource::user;
    int32_t index = 0;        // catalogue index, or position in its own scan
    int32_t displayOrder = -1; // -1 means none
    juce::String file;        // full path; empty for factory presets
    PresetTags tags;

    PresetInfo() = default;

    // Trims the display id; every negative display order becomes -1.
    PresetInfo (const juce::String& name, const juce::String& pack, PresetSource source, int index,
                const juce::String& file, const juce::String& id, const juce::String& displayId, int displayOrder,
                bool sequencerTag, bool panTag, bool widthTag, bool pitchTag, bool timeTag, bool grainTag,
                const juce::String& description, const juce::String& type);

    PresetInfo (const PresetInfo&) = default;
    PresetInfo (PresetInfo&&) = default;
    PresetInfo& operator= (const PresetInfo&) = default;

    // Exchanges the seven texts with the source's and copies its source kind,
    // index, display order and tags.
    PresetInfo& operator= (PresetInfo&& other) noexcept;

    ~PresetInfo() = default;
};

// Whether two entries' file texts name the same preset file; two empty texts
// (factory presets) match. Pack and user presets are told apart by their file,
// not by id alone: a user preset saved from a pack preset keeps the pack
// preset's id, and a preset file copied beside its original keeps its id too.
bool isSamePresetFile (const juce::String& a, const juce::String& b);

// The entry that stands for a preset known by source and non-empty id: the
// one with this file when one has it, else one with this name at this index,
// else one with this name, else the first with the id; -1 when none has both.
int findPresetEntry (const juce::Array<PresetInfo>& entries, PresetSource source, const juce::String& id,
                     const juce::String& file, const juce::String& name, int index);
