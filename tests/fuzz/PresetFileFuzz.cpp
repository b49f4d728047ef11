// A .preset file as a download, another version or a damaged disk may leave
// it, once in the user folder and once in a pack folder: the safe XML reader,
// the folder scans, the store's readers (which may rewrite a user file in
// canonical form) and a save under the name the file gives.

#include "FuzzSandbox.h"

#include "Presets/PresetFile.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"
#include "Presets/PresetScanner.h"
#include "Presets/SafeXml.h"
#include "Shared/ParameterIds.h"

namespace
{
    constexpr const char* packName = "Fuzz";

    // A save reports success only for a file inside its folder that the readers accept.
    void checkSaved (bool saved, const juce::File& file, const juce::File& folder)
    {
        if (! saved)
            return;

        fuzzCheck (file.isAChildOf (folder), "a preset was saved outside its folder");
        fuzzCheck (hasPresetIdentity (readPresetTree (file)), "a saved preset is refused by the reader");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSandbox::get();
    static PresetManager store;

    const auto userFolder = getUserPresetsFolder();
    const auto packsFolder = getPacksFolder();
    userFolder.deleteRecursively();
    packsFolder.deleteRecursively();

    const auto userFile = userFolder.getChildFile ("Fuzz.preset");
    const auto packFile = packsFolder.getChildFile (packName).getChildFile ("Fuzz.preset");
    writeFuzzFile (userFile, data, size);
    writeFuzzFile (packFile, data, size);

    // Files in the plain form are built without JUCE's parser: the tree must be the one JUCE's gives.
    const auto parsed = SafeXml::parse (data, size);
    const auto read = readPresetTree (userFile);
    fuzzCheck (read.isValid() == (parsed != nullptr), "the file reader and the parser disagree on acceptance");
    fuzzCheck (parsed == nullptr || read.isEquivalentTo (juce::ValueTree::fromXml (*parsed)), "the file reader's tree differs from the parser's");

    // The scans list exactly the files the readers accept.
    const auto listedAsUser = scanUserPresetFolder (userFolder).size() == 1;
    const auto listedInPack = scanPackPresetFolder (packsFolder).size() == 1;

    juce::ValueTree userTree;
    fuzzCheck (store.readUserPresetFile (userFile, userTree) == listedAsUser, "the user scan and reader disagree");

    if (listedAsUser)
    {
        fuzzCheck (hasPresetIdentity (readPresetTree (userFile)), "a user preset is refused after its canonical rewrite");

        const auto name = userTree.getProperty (PresetKeys::presetName).toString();
        checkSaved (store.saveUserPreset (name, userTree), store.getPresetFile (name, userPackName), userFolder);
    }

    juce::ValueTree packTree;
    fuzzCheck (store.readPackPresetFile (packFile, packTree) == listedInPack, "the pack scan and reader disagree");

    if (listedInPack)
    {
        const auto name = packTree.getProperty (PresetKeys::presetName).toString();
        checkSaved (store.savePresetToPack (name, packName, packTree), store.getPresetFile (name, packName), packsFolder);
    }

    return 0;
}
