#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The ".preset" file: the XML of a canonical state tree, and the checks that
// decide whether a file is an acceptable user or pack preset. The readers and
// the scans share these checks, so every listed preset can be loaded.

// XML with the default declaration, wrap length 60 and "\r\n" line ends,
// written through a temporary file. False, with nothing written, when the
// text would be refused by readPresetTree, or when the write failed.
bool writePresetFile (const juce::File& target, const juce::ValueTree& tree);

// The file through the safe XML reader as a value tree; invalid when refused.
juce::ValueTree readPresetTree (const juce::File& file);

// readPresetTree for a listing: the same tree, accepted or refused alike, but
// the patterns of the "PatternLibrary" hold only their lanes' text and version,
// all that the preset's tags are worked out from.
juce::ValueTree readPresetListingTree (const juce::File& file);

// A non-empty "presetId" and a "presetPack" property.
bool hasPresetIdentity (const juce::ValueTree& tree);

// normalizePackName of "presetPack" is exactly "User".
bool isUserPresetTree (const juce::ValueTree& tree);
// The same test on a "presetPack" text.
bool isUserPackText (const juce::String& packText);

// The pack of a file below the packs folder: the path of its parent folder
// from there, the folders' names as they are on disk joined with "/"; empty
// when the file is not below the packs folder, lies directly in it, or its
// folder normalises to "User".
juce::String folderPackOfFile (const juce::File& file, const juce::File& packsFolder);

// The file's folder pack when its "presetPack" names the same pack (both
// normalised, letter case ignored); empty otherwise.
juce::String acceptedPackOf (const juce::File& file, const juce::ValueTree& tree, const juce::File& packsFolder);
// The same for a file whose "presetPack" text is packText (the tree has one).
juce::String acceptedPackFor (const juce::File& file, const juce::String& packText, const juce::File& packsFolder);
// The same with the file's folder pack (folderPackOfFile) already known.
juce::String acceptedPackGiven (const juce::String& folderPack, const juce::String& packText);

// A deep copy of state prepared for writing: the globals that presets do not
// carry removed, the identity properties set, the parameters canonicalised.
juce::ValueTree preparePresetTree (const juce::ValueTree& state, const juce::String& name,
                                   const juce::String& packPath, const juce::String& sourceText);
