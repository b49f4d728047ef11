// The preset library at scale: generates a library of user and pack presets
// of realistic size (a full state, all patterns) in a temporary folder and
// prints, in TargetReport's form, the cost of opening the editor with it
// against an empty library, the browser's listing on a first scan and later,
// and the restore of a state that names one of its presets. Run under
// xvfb-run (the editor needs a display). Arguments: [presets per kind].

#include "TargetReport.h"

#include "Platform/DataFolder.h"
#include "Presets/PresetFile.h"
#include "Presets/PresetFolderWatch.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"
#include "Presets/PresetScanCache.h"
#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Browser/PresetBrowser.h"
#include "UI/Browser/PresetListSignature.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <fstream>
#include <memory>

namespace
{
    double wallSeconds (const std::function<void()>& step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // One preset file's text with placeholders for its name, id and pack.
    std::string presetTemplate (TrellumAudioProcessor& processor)
    {
        auto state = processor.createStateTree();
        state.setProperty (PresetKeys::presetId, "@ID@", nullptr);
        const auto tree = preparePresetTree (state, "@NAME@", "@PACK@", "@SOURCE@");
        return tree.createXml()->toString().toStdString();
    }

    std::string filled (std::string text, const std::string& name, const std::string& id, const std::string& pack,
                        const std::string& source)
    {
        const auto replaceAll = [&text] (const std::string& from, const std::string& to)
        {
            for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
                text.replace (at, from.size(), to);
        };
        replaceAll ("@NAME@", name);
        replaceAll ("@ID@", id);
        replaceAll ("@PACK@", pack);
        replaceAll ("@SOURCE@", source);
        return text;
    }

    size_t generateLibrary (TrellumAudioProcessor& processor, int perKind)
    {
        const auto text = presetTemplate (processor);
        ensurePresetFolders();

        for (int i = 0; i < perKind; ++i)
        {
            const auto n = std::to_string (i);
            const auto pack = "Bench" + std::to_string (i % 20);
            const auto folder = createPackFolder (getPacksFolder(), pack);
            std::ofstream (folder.getChildFile ("P" + juce::String (i) + ".preset").getFullPathName().toStdString())
                << filled (text, "Pack Preset " + n, "bench.pack." + n, pack, "pack");
            std::ofstream (getUserPresetsFolder().getChildFile ("U" + juce::String (i) + ".preset").getFullPathName().toStdString())
                << filled (text, "User Preset " + n, "bench.user." + n, "User", "user");
        }

        return text.size();
    }

    juce::MemoryBlock stateNaming (TrellumAudioProcessor& processor, PresetSource source, const juce::String& id)
    {
        processor.getPresetManager().setCurrentPreset ("Named", source, 3, id, "");
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const int perKind = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 10000;

    const juce::TemporaryFile emptyRoot, libraryRoot;
    emptyRoot.getFile().createDirectory();
    libraryRoot.getFile().createDirectory();
    const auto useRoot = [] (const juce::TemporaryFile& root) { Platform::setRoamingFolderOverride (root.getFile()); };

    useRoot (libraryRoot);
    TrellumAudioProcessor withLibrary;
    size_t fileBytes = 0;
    const auto generating = wallSeconds ([&] { fileBytes = generateLibrary (withLibrary, perKind); });
    const auto size = std::to_string (perKind) + " user + " + std::to_string (perKind) + " pack presets of "
                      + std::to_string (fileBytes / 1024) + " KB";
    TargetReport::report ("library: generating " + size, generating, "s", "written once per run");

    // The browser's listing: what the list loader's thread does (the folder
    // watch, the scan and the list's signature), first with nothing known in
    // the process, then again (files unchanged), and what a browser in
    // another instance shows at once.
    juce::Array<PresetInfo> list;
    const auto sign = [&list] (const PresetManager& store)
    {
        buildPresetListSignature (list, [&store] (const juce::String& id) { return store.isFavorite (id); });
    };
    const auto loaderJob = [&]
    {
        PresetManager store;
        PresetFolderWatch watch;
        watch.hasChanged();
        list = store.getAllPresets();
        sign (store);
    };
    PresetScanCache::getInstance().clear();
    const auto firstScan = wallSeconds (loaderJob);
    TargetReport::target ("library: browser list, first scan of " + size, firstScan, 1.0, "s",
                          "wall clock, " + std::to_string (list.size()) + " rows, " + std::to_string (juce::SystemStats::getNumCpus()) + " cores");

    const auto rescan = wallSeconds (loaderJob);
    TargetReport::report ("library: background rescan, files unchanged", rescan * 1000.0, "ms", "wall clock, loader thread");

    PresetManager another;
    const auto known = wallSeconds ([&] { another.getKnownPresets (list); sign (another); });
    TargetReport::target ("library: browser list on a later open", known * 1000.0, 100.0, "ms",
                          "wall clock, message thread, " + std::to_string (list.size()) + " rows");

    // After the browser's own save, rename or delete, the list it shows is
    // taken again on the message thread, so that the change shows at once.
    {
        PresetBrowser browser (withLibrary);
        browser.reloadPresetList();
        std::vector<double> reloads;
        for (int i = 0; i < 5; ++i)
        {
            withLibrary.getPresetManager().saveUserPreset ("Saved " + juce::String (i), withLibrary.createStateTree());
            reloads.push_back (wallSeconds ([&] { browser.reloadPresetList(); }));
        }
        TargetReport::report ("library: browser list after its own save", TargetReport::median (reloads) * 1000.0, "ms",
                              "wall clock, message thread, median of 5 saves");
    }

    // A state naming a pack or user preset, present or gone, restored with the
    // folders known and with nothing known (a fresh process), beside one
    // naming a factory preset, which touches no folder.
    const auto factoryBlob = stateNaming (withLibrary, PresetSource::factory, "factory.default");
    std::vector<double> factoryRestores;
    for (int i = 0; i < 5; ++i)
        factoryRestores.push_back (wallSeconds ([&] { withLibrary.setStateInformation (factoryBlob.getData(), (int) factoryBlob.getSize()); }));
    TargetReport::report ("library: state restore naming a factory preset", TargetReport::median (factoryRestores) * 1000.0, "ms",
                          "wall clock, setStateInformation, median of 5");

    double worstRestore = 0.0;
    std::string worstCase;
    struct Case { const char* what; PresetSource source; juce::String id; };
    for (const auto& c : { Case { "pack present", PresetSource::pack, "bench.pack." + juce::String (perKind / 2) },
                           Case { "pack gone", PresetSource::pack, "bench.pack.gone" },
                           Case { "user present", PresetSource::user, "bench.user." + juce::String (perKind / 2) },
                           Case { "user gone", PresetSource::user, "bench.user.gone" } })
    {
        const auto blob = stateNaming (withLibrary, c.source, c.id);
        for (const bool cold : { false, true })
        {
            if (cold)
                PresetScanCache::getInstance().clear();
            else
                withLibrary.getPresetManager().getAllPresets();

            const auto seconds = wallSeconds ([&] { withLibrary.setStateInformation (blob.getData(), (int) blob.getSize()); });
            if (seconds > worstRestore)
            {
                worstRestore = seconds;
                worstCase = std::string (c.what) + (cold ? ", nothing scanned yet" : ", folders known");
            }
        }
    }
    TargetReport::target ("library: state restore naming a preset", worstRestore * 1000.0, 50.0, "ms",
                          "wall clock, setStateInformation, worst of 8 cases: " + worstCase);

    // Opening the editor with the library and with none, alternating, the
    // library known to the process as after the first browser open.
    withLibrary.getPresetManager().getAllPresets();
    useRoot (emptyRoot);
    TrellumAudioProcessor withoutLibrary;

    std::vector<double> opensWith, opensWithout;
    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round)
    {
        for (auto* processor : { &withLibrary, &withoutLibrary })
        {
            useRoot (processor == &withLibrary ? libraryRoot : emptyRoot);
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            const auto seconds = wallSeconds ([&] { editor.reset (processor->createEditor()); });
            (processor == &withLibrary ? opensWith : opensWithout).push_back (seconds);
            pumpMessages (50);
            editor.reset();
            pumpMessages (10);
        }
    }

    const auto with = TargetReport::median (opensWith), without = TargetReport::median (opensWithout);
    TargetReport::report ("library: editor open, empty library", without * 1000.0, "ms", "wall clock, median of " + std::to_string (rounds));
    TargetReport::report ("library: editor open, " + size, with * 1000.0, "ms", "wall clock, median of " + std::to_string (rounds));
    TargetReport::target ("library: editor open with the library / without", 100.0 * with / without, 110.0, "%",
                          "medians of " + std::to_string (rounds) + " alternating opens");

    Platform::setRoamingFolderOverride ({});
    libraryRoot.getFile().deleteRecursively();
    emptyRoot.getFile().deleteRecursively();
    return 0;
}
