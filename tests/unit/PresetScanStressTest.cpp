#include "Presets/PresetFile.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"
#include "Presets/PresetScanCache.h"
#include "Presets/PresetScanner.h"
#include "Processor/TrellumAudioProcessor.h"

#include "Stopwatch.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

// A first scan of a large folder shares its files among several threads. The
// listing must be what reading the files one by one gives: every fact of every
// file, in path order, broken files left out.
namespace
{
    struct Expected
    {
        juce::String name, type;
        bool pitch = false;
    };

    // Whole presets (all 32 patterns), every fifth with a pitch lane, every
    // seventh broken in a different way.
    std::map<juce::String, Expected> writeMixedPack (const juce::File& pack, int count)
    {
        TrellumAudioProcessor processor;
        const auto plain = processor.createStateTree();

        auto pattern = processor.getPatternLibrary().getPattern (4);
        for (int i = 0; i < pattern.length; ++i)
            pattern.pitchSteps.set (i, (float) (i % 5));
        processor.storePattern (4, pattern);
        const auto pitched = processor.createStateTree();

        std::map<juce::String, Expected> expected;
        for (int i = 0; i < count; ++i)
        {
            const auto file = pack.getChildFile ("p" + juce::String (i).paddedLeft ('0', 4) + ".preset");
            if (i % 7 == 3)
            {
                file.replaceWithText (i % 2 == 0 ? "<PARAMETERS presetId=\"x\" presetPack=\"Mixed\"" : "<!DOCTYPE a><PARAMETERS/>");
                continue;
            }

            const bool pitch = i % 5 == 0;
            const auto name = "Preset " + juce::String (i);
            auto tree = preparePresetTree (pitch ? pitched : plain, name, "Mixed", "pack");
            tree.setProperty ("presetId", "mixed." + juce::String (i), nullptr);
            EXPECT_TRUE (writePresetFile (file, tree));
            expected["mixed." + juce::String (i)] = { name, tree.getProperty ("presetType").toString(), pitch };
        }

        return expected;
    }
}

TEST (PresetScanStress, AFirstScanOnSeveralThreadsListsWhatEachFileSays)
{
    TemporaryDataRoot data;
    const auto pack = getPacksFolder().getChildFile ("Mixed");
    ASSERT_TRUE (pack.createDirectory().wasOk());
    const auto expected = writeMixedPack (pack, 300);

    PresetScanCache::getInstance().clear();
    const auto list = scanPackPresetFolder (getPacksFolder());
    ASSERT_EQ ((size_t) list.size(), expected.size());

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& entry = list.getReference (i);
        const auto found = expected.find (entry.id);
        ASSERT_NE (found, expected.end()) << entry.id;
        EXPECT_EQ (entry.name, found->second.name);
        EXPECT_EQ (entry.type, found->second.type) << entry.id;
        EXPECT_EQ (entry.tags.pitch, found->second.pitch) << entry.id;
        if (i > 0)
        {
            EXPECT_LT (list.getReference (i - 1).file.compareIgnoreCase (entry.file), 0) << "path order";
        }
    }
}

// A scan asked to stop leaves files unread; the next scan reads them.
TEST (PresetScanStress, AScanStoppedHalfWayIsCompletedByTheNext)
{
    TemporaryDataRoot data;
    const auto pack = getPacksFolder().getChildFile ("Mixed");
    ASSERT_TRUE (pack.createDirectory().wasOk());
    const auto expected = writeMixedPack (pack, 300);
    PresetScanCache::getInstance().clear();

    struct Scan : juce::Thread
    {
        Scan() : juce::Thread ("scan") {}
        void run() override { scanPackPresetFolder (getPacksFolder()); }
    } scan;

    scan.startThread();
    juce::Thread::sleep (20);
    EXPECT_TRUE (scan.stopThread (10000));

    const auto list = scanPackPresetFolder (getPacksFolder());
    EXPECT_EQ ((size_t) list.size(), expected.size());
}

// The pack folder is scanned on a helper thread beside the user folder: a stop
// asked of the thread that lists both must stop the helper's scan too, and
// what either scan learned by then is not kept as a listing.
TEST (PresetScanStress, AStopReachesTheFolderScannedBesideTheCaller)
{
    TemporaryDataRoot data;
    const auto pack = getPacksFolder().getChildFile ("Mixed");
    ASSERT_TRUE (pack.createDirectory().wasOk());
    const auto expected = writeMixedPack (pack, 150);
    ASSERT_TRUE (getUserPresetsFolder().createDirectory().wasOk());
    TrellumAudioProcessor processor;
    const auto user = preparePresetTree (processor.createStateTree(), "Mine", "User", "user");
    ASSERT_TRUE (writePresetFile (getUserPresetsFolder().getChildFile ("Mine.preset"), user));
    PresetScanCache::getInstance().clear();

    PresetManager manager;
    const auto factoryCount = manager.getAllPresets().size() - (int) expected.size() - 1;
    PresetScanCache::getInstance().clear();
    manager.invalidatePresetList();

    struct StoppedScan : juce::Thread
    {
        explicit StoppedScan (PresetManager& m) : juce::Thread ("stopped scan"), manager (m) {}
        void run() override
        {
            signalThreadShouldExit();
            listed = manager.getAllPresets().size();
        }
        PresetManager& manager;
        int listed = -1;
    } scan (manager);

    ASSERT_TRUE (scan.startThread());
    EXPECT_TRUE (scan.stopThread (10000));
    EXPECT_EQ (scan.listed, factoryCount) << "neither folder's files were read";
    juce::Array<PresetInfo> entries;
    EXPECT_FALSE (findKnownPresetListing (getPacksFolder(), entries));
    EXPECT_FALSE (findKnownPresetListing (getUserPresetsFolder(), entries));

    const auto all = manager.getAllPresets();
    EXPECT_EQ (all.size(), factoryCount + (int) expected.size() + 1);
    EXPECT_TRUE (findKnownPresetListing (getPacksFolder(), entries));
    EXPECT_EQ ((size_t) entries.size(), expected.size());
    EXPECT_EQ (all.getLast().name, "Mine") << "the user's presets follow the packs'";
}

// A host restores a project in a new process, with no editor open, in a
// library of 20,000 presets: the restore stays quick, checking only the one
// file a user preset of the state's name is saved in, and the first listing,
// on a thread of the processor's own, puts the preset in its place or finds it
// gone, so that the next saved state says so.
TEST (PresetScanStress, ARestoreInALargeLibraryIsPlacedByTheFirstListingWithoutAnEditor)
{
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    constexpr double restoreTargetMs = 500.0;
    constexpr juce::uint32 listingTimeoutMs = 300000;
#else
    constexpr double restoreTargetMs = 50.0;
    constexpr juce::uint32 listingTimeoutMs = 30000;
#endif
    constexpr int libraryFiles = 20000;

    const juce::ScopedJuceInitialiser_GUI messageLoop;
    const TemporaryDataRoot data;
    const auto user = getUserPresetsFolder();
    ASSERT_TRUE (user.createDirectory().wasOk());
    for (int i = 0; i < libraryFiles; ++i)
    {
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 5);
        std::ofstream (user.getChildFile (name + ".preset").getFullPathName().toStdString())
            << "<PARAMETERS presetId=\"user." << i << "\" presetPack=\"User\" presetName=\"" << name << "\"/>";
    }

    struct Case { const char* id; const char* nameInState; bool gone; const char* nameAfterList; int indexAfterList; };
    const Case cases[] = {
        { "user.5", "Preset 00005", false, "Preset 00005", 5 },
        { "user.7", "Renamed Since", false, "Preset 00007", 7 }, // saved under another name since
        { "user.gone", "Gone", true, "Default", 0 },              // deleted since
    };

    for (const auto& c : cases)
    {
        TrellumAudioProcessor processor;
        auto& presets = processor.getPresetManager();
        const auto defaultId = presets.getFactoryPresetState (0).getProperty ("presetId").toString();

        presets.setCurrentPreset (c.nameInState, PresetSource::user, 3, c.id, {});
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);

        const auto saved = [&processor]
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8));
        };
        const auto placed = [&] (const juce::XmlElement& state)
        {
            return state.getStringAttribute ("currentPresetName") == c.nameAfterList
                   && state.getIntAttribute ("currentPresetIndex") == c.indexAfterList;
        };

        // The fastest of up to three restores, each as in a new process and
        // each left to its listing before the next: a loaded machine may
        // stall any one of them.
        auto fastestMs = 1.0e9;
        for (int attempt = 0; attempt < 3 && fastestMs >= restoreTargetMs; ++attempt)
        {
            presets.setCurrentPreset ("Elsewhere", PresetSource::factory, 1, defaultId, {});
            PresetScanCache::getInstance().clear();
            presets.invalidatePresetList();
            const auto restoreMs = 1000.0 * secondsToRun ([&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
            fastestMs = juce::jmin (fastestMs, restoreMs);
            EXPECT_EQ (presets.getCurrentId(), c.id) << "the state's word while the listing is under way";

            const auto deadline = juce::Time::getMillisecondCounter() + listingTimeoutMs;
            while (! placed (*saved()) && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (10);
        }
        EXPECT_LT (fastestMs, restoreTargetMs) << c.id;

        const auto state = saved();
        EXPECT_EQ (state->getStringAttribute ("currentPresetName"), c.nameAfterList) << c.id;
        EXPECT_EQ (state->getStringAttribute ("currentPresetId"), c.gone ? defaultId : juce::String (c.id)) << c.id;
        EXPECT_EQ (state->getIntAttribute ("currentPresetIndex"), c.indexAfterList) << c.id;
    }
}
