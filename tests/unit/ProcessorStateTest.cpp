/*
 * Round-trips the processor's whole state through the blob a host stores, and checks which input
 * is taken, corrected or refused. The usual path is createStateTree, a change to the tree, its XML
 * text wrapped by makeBlob, then setStateInformation; the result is read from the getters or by
 * saving again and comparing bytes. Equal bytes show that nothing changed, while the library
 * revision shows whether a load took place at all. Preset loading and the restoring of a preset's
 * identity are checked on the same processor state.
 */
#include "HostileXml.h"
#include "Stopwatch.h"
#include "TemporaryDataRoot.h"

#include "Patterns/PatternNodeFormat.h"
#include "Presets/FavoritesFile.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetScanCache.h"
#include "Presets/PresetTags.h"
#include "Processor/TrellumAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>


namespace
{
    class ProcessorState : public ::testing::Test
    {
    protected:
        const juce::ScopedJuceInitialiser_GUI messageLoop;
        TemporaryDataRoot data;
    };

    juce::MemoryBlock blobOf (TrellumAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void setState (TrellumAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Lays out the magic, a little-endian 32-bit length, the text and one zero byte, so a blob is
    // numBytes + 9 bytes long with a four-character magic. The length field is passed separately
    // from numBytes, which lets a test claim more or less text than there is.
    juce::MemoryBlock makeBlob (const void* text, size_t numBytes, juce::uint32 lengthField, const char* magic = "VC2!")
    {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        out.writeInt ((int) lengthField);
        out.write (text, numBytes);
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock makeBlob (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        return makeBlob (utf8.data(), utf8.size(), (juce::uint32) utf8.size());
    }

    juce::String xmlTextOf (const juce::ValueTree& tree)
    {
        return tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
    }

    void setParameter (TrellumAudioProcessor& processor, const char* id, float normalised)
    {
        processor.getParameterState().getParameter (id)->setValueNotifyingHost (normalised);
    }

    float parameterValue (TrellumAudioProcessor& processor, const char* id)
    {
        return processor.getParameterState().getParameter (id)->getValue();
    }

    // Reads the value in the parameter's own range, unlike parameterValue: after setting
    // sidechain_rate to 1/3 this gives 1, as its range is 0 to 3.
    float rawValue (TrellumAudioProcessor& processor, const char* id)
    {
        return processor.getParameterState().getRawParameterValue (id)->load();
    }

    // Passes over the opening preset and the default one, so that loading the result is a real
    // change for a fresh processor. If there is no other factory preset the info comes back with
    // an empty id.
    PresetInfo anotherFactoryPreset (TrellumAudioProcessor& processor)
    {
        for (const auto& info : processor.getPresetManager().getAllPresets())
            if (info.source == PresetSource::factory && info.id != "factory.hybrid_max.opening" && info.id != "factory.default")
                return info;
        return {};
    }

    // Nineteen ids. The last six, from sidechain_enabled on, are also properties of the state's
    // root; the first thirteen match the PARAM children in number.
    const char* const allParameterIds[] = {
        "active_pattern", "step_pattern_0", "step_pattern_1", "step_pattern_2", "step_pattern_3", "step_pattern_4",
        "step_pattern_5", "step_pattern_6", "step_pattern_7", "global_volume", "swing", "step_time_division",
        "step_sequencer_enabled", "sidechain_enabled", "sidechain_rate", "sidechain_amount", "limiter_enabled",
        "global_bypass", "sequencer_live_enabled",
    };
}

TEST_F (ProcessorState, FreshInstanceStartsOnTheOpeningPresetAndWritesTheDocumentedBlob)
{
    TrellumAudioProcessor processor;
    const auto tree = processor.createStateTree();

    EXPECT_TRUE (tree.hasType ("PARAMETERS"));
    EXPECT_EQ (tree.getProperty ("currentPresetId").toString(), "factory.hybrid_max.opening");
    EXPECT_EQ (tree.getProperty ("presetId").toString(), "factory.hybrid_max.opening");
    EXPECT_EQ (tree.getProperty ("currentPresetSource").toString(), "factory");

    // Order matters as well as presence: XML attributes are written in property order, so moving
    // one would change the bytes of every saved state.
    const char* const rootOrder[] = {
        "presetName", "presetVersion", "presetId", "presetDisplayId", "currentPresetName", "currentPresetSource",
        "currentPresetIndex", "currentPresetId", "currentPresetDisplayId", "favoritePresetIds", "pluginVersion",
        "sidechain_enabled", "sidechain_rate", "sidechain_amount", "limiter_enabled", "global_bypass",
        "sequencer_live_enabled", "sequencerShuffleBars", "sequencerLockedSteps", "presetType",
    };
    ASSERT_EQ (tree.getNumProperties(), (int) std::size (rootOrder));
    for (int i = 0; i < tree.getNumProperties(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), rootOrder[i]);

    // Thirteen parameters sit at 0 to 12 and the library at 13.
    // LoadingAPresetKeepsTheGlobalsAndCountsEachLoad relies on the parameters coming first, as it
    // reads children 0 to 12 by position.
    ASSERT_EQ (tree.getNumChildren(), 14);
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE (tree.getChild (i).hasType ("PARAM"));
    EXPECT_TRUE (tree.getChild (13).hasType ("PatternLibrary"));
    EXPECT_EQ (tree.getChild (13).getNumChildren(), 32);

    const auto blob = blobOf (processor);
    const auto* bytes = static_cast<const char*> (blob.getData());
    // Nine bytes are framing: four of magic, four of length and the final zero. The check comes
    // first because the unsigned subtraction of 9 below would wrap for a smaller blob.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST_F (ProcessorState, SaveRestoreSaveIsByteIdentical)
{
    TrellumAudioProcessor fresh;
    const auto freshBlob = blobOf (fresh);
    {
        TrellumAudioProcessor other;
        setState (other, freshBlob);
        EXPECT_EQ (blobOf (other), freshBlob);
    }

    TrellumAudioProcessor edited;
    // The active pattern runs over 32 slots, so 7/31 picks slot 7. The steps get 1/31, 4/31 and so
    // on up to 22/31, all different, so two swapped steps would show.
    setParameter (edited, "active_pattern", 7.0f / 31.0f);
    for (int step = 0; step < 8; ++step)
        setParameter (edited, ParameterIds::stepPattern[step], (float) (step * 3 + 1) / 31.0f);
    setParameter (edited, "global_volume", 0.37f);
    setParameter (edited, "swing", 0.615f);
    setParameter (edited, "step_time_division", 2.0f / 3.0f);
    setParameter (edited, "step_sequencer_enabled", 1.0f);
    setParameter (edited, "sidechain_enabled", 1.0f);
    setParameter (edited, "sidechain_rate", 1.0f / 3.0f);
    setParameter (edited, "sidechain_amount", 0.43f);
    setParameter (edited, "limiter_enabled", 0.0f);
    setParameter (edited, "global_bypass", 1.0f);
    setParameter (edited, "sequencer_live_enabled", 1.0f);

    auto pattern = edited.getPatternLibrary().getPattern (5);
    for (int i = 0; i < pattern.length; ++i)
    {
        // Thirds and tenths have no exact binary form, so this also tests that floats written as
        // text survive the trip. Steps cycle through 0, 1/3 and 2/3, and pans run from -0.3 to
        // 0.3.
        pattern.steps.set (i, (float) (i % 3) / 3.0f);
        pattern.panSteps.set (i, 0.1f * (float) (i % 7) - 0.3f);
        pattern.timeSteps.set (i, 0.123f);
    }
    edited.storePattern (5, pattern);
    edited.setShuffleBars (5);
    edited.setLockedStep (2, true);
    edited.setLockedStep (7, true);

    const auto editedBlob = blobOf (edited);
    EXPECT_NE (editedBlob, freshBlob);

    TrellumAudioProcessor restored;
    setState (restored, editedBlob);
    EXPECT_EQ (blobOf (restored), editedBlob);

    for (auto* id : allParameterIds)
        EXPECT_FLOAT_EQ (parameterValue (restored, id), parameterValue (edited, id)) << id;
    EXPECT_TRUE (restored.getPatternLibrary().getPattern (5).equals (edited.getPatternLibrary().getPattern (5)));
    EXPECT_EQ (restored.getShuffleBars(), 5);
    EXPECT_EQ (restored.getLockedStepMask(), (1 << 2) | (1 << 7));
    EXPECT_EQ (restored.getPresetManager().getCurrentId(), "factory.hybrid_max.opening");
}

// Patterns of 17 to 31 steps are snapped as the pattern model snaps them, and
// their live-random locks follow: a second round trip changes nothing.
TEST_F (ProcessorState, OddPatternLengthsSettleOnTheFirstRestore)
{
    TrellumAudioProcessor source;
    auto state = source.createStateTree();
    auto library = state.getChildWithName ("PatternLibrary");

    // Each pair is the length written and the length it should settle on: up to 24 steps become
    // 16, and 25 or more become 32.
    const std::pair<int, int> lengths[] = { { 17, 16 }, { 20, 16 }, { 24, 16 }, { 25, 32 }, { 28, 32 }, { 31, 32 } };
    for (int i = 0; i < (int) std::size (lengths); ++i)
    {
        VolumePattern pattern (lengths[i].first, "odd");
        pattern.liveRandom.enabled[1] = true;
        // Sets the lowest bits, one for each step: 17 steps give 0x1ffff. The cast to 64 bits
        // matters, since shifting a plain int by 31 would leave its positive range.
        for (auto& mask : pattern.liveRandom.locked)
            mask = ((juce::uint64) 1 << lengths[i].first) - 1;
        auto node = pattern.toValueTree();
        node.setProperty ("index", i, nullptr);
        library.removeChild (library.getChild (i), nullptr);
        library.addChild (node, i, nullptr);
    }

    TrellumAudioProcessor first;
    setState (first, makeBlob (xmlTextOf (state)));
    const auto once = blobOf (first);

    TrellumAudioProcessor second;
    setState (second, once);
    EXPECT_EQ (blobOf (second), once);

    for (int i = 0; i < (int) std::size (lengths); ++i)
    {
        const auto stored = second.getPatternLibrary().getPattern (i);
        const auto expected = lengths[i].second;
        EXPECT_TRUE (stored.isValidForCount (expected)) << lengths[i].first;
        // Shortening drops the locks past the end, and lengthening leaves the new steps unlocked:
        // 20 steps cut to 16 keep 16 bits, while 25 grown to 32 keep 25 bits and steps 25 to 31
        // stay free.
        for (const auto mask : stored.liveRandom.locked)
            EXPECT_EQ (mask, ((juce::uint64) 1 << juce::jmin (lengths[i].first, expected)) - 1) << lengths[i].first;
        EXPECT_TRUE (stored.equals (first.getPatternLibrary().getPattern (i))) << lengths[i].first;
    }
}

// Ids holding the list's separator or its escape come back whole from the
// state, and nothing is added to the favourites file.
TEST_F (ProcessorState, FavouriteIdsWithCommasSurviveTheState)
{
    TrellumAudioProcessor processor;
    auto& presets = processor.getPresetManager();
    ASSERT_TRUE (presets.setFavorite ("user.drums, heavy", true));
    // This id contains the very characters that stand for an escaped comma, so it shows whether
    // the escape sign is itself escaped.
    ASSERT_TRUE (presets.setFavorite ("user.50%2C off", true));
    ASSERT_TRUE (presets.setFavorite ("user.plain", true));
    const juce::StringArray expected { "user.drums, heavy", "user.50%2C off", "user.plain" };
    const auto file = getFavoritesFile().loadFileAsString();

    const auto blob = blobOf (processor);
    // The state goes back into the processor it came from, so every id is already a favourite: a
    // duplicate or a split id would change the list, and the file with it.
    setState (processor, blob);
    EXPECT_EQ (presets.getFavorites(), expected);
    EXPECT_EQ (getFavoritesFile().loadFileAsString(), file);
    EXPECT_EQ (blobOf (processor), blob);

    // An older state's list is read as it always was.
    ASSERT_TRUE (presets.setFavorite ("user.drums, heavy", false));
    auto older = processor.createStateTree();
    // The list is merged into the favourites left, not put in their place. The space before user.x
    // is trimmed, user.plain is already there and is not repeated, and the two new ids go to the
    // end.
    older.setProperty ("favoritePresetIds", "user.plain, user.x,user.y", nullptr);
    setState (processor, makeBlob (xmlTextOf (older)));
    EXPECT_EQ (presets.getFavorites(), juce::StringArray ("user.50%2C off", "user.plain", "user.x", "user.y"));
}

TEST_F (ProcessorState, MalformedBlobsChangeNothing)
{
    TrellumAudioProcessor processor;
    processor.setShuffleBars (3);

    // Would visibly change the state if it were accepted.
    auto accepted = processor.createStateTree();
    accepted.setProperty ("sequencerShuffleBars", 7, nullptr);
    accepted.setProperty ("global_bypass", true, nullptr);
    const auto good = xmlTextOf (accepted).toStdString();

    // Twenty thousand open elements with none closed. A parser that recurses into each would use
    // up stack before finding the text incomplete.
    juce::String deep;
    for (int i = 0; i < 20000; ++i)
        deep << "<a>";

    const juce::String entityBomb =
        "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<PARAMETERS sequencerShuffleBars=\"&b;\"/>";
    const juce::String externalEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<PARAMETERS presetName=\"&x;\" sequencerShuffleBars=\"7\"/>";
    const char invalidUtf8[] = "<PARAMETERS sequencerShuffleBars=\"7\" presetName=\"\xff\xfe\"/>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };

    // The length cases keep the text whole and alter only the header: zero is refused, and so are
    // values with the top bit set, which are negative as signed numbers. In the truncated case the
    // length is right for the full text but half of it is gone, so what remains is not
    // well-formed. The terminator case passes its size by hand, 40 bytes, because its text starts
    // with a zero byte that would end a C string at once.
    const Case cases[] = {
        { "header only", juce::MemoryBlock ("VC2!\x10\0\0\0", 8) },
        { "wrong magic", makeBlob (good.data(), good.size(), (juce::uint32) good.size(), "VC3!") },
        { "length zero", makeBlob (good.data(), good.size(), 0) },
        { "length top bit set", makeBlob (good.data(), good.size(), 0x80000000u | (juce::uint32) good.size()) },
        { "length -1", makeBlob (good.data(), good.size(), 0xffffffffu) },
        { "truncated text", makeBlob (good.data(), good.size() / 2, (juce::uint32) good.size()) },
        { "not xml", makeBlob ("this is no state at all") },
        { "unclosed element", makeBlob ("<PARAMETERS sequencerShuffleBars=\"7\">") },
        { "trailing garbage", makeBlob (juce::String (good) + "<x/>") },
        { "terminator first", makeBlob ("\0<PARAMETERS sequencerShuffleBars=\"7\"/>", 40, 40) },
        { "invalid utf-8", makeBlob (invalidUtf8, sizeof (invalidUtf8) - 1, (juce::uint32) sizeof (invalidUtf8) - 1) },
        { "entity expansion", makeBlob (entityBomb) },
        { "external entity", makeBlob (externalEntity) },
        { "deep nesting", makeBlob (deep) },
    };

    const auto before = blobOf (processor);
    const auto revision = processor.getLibraryRevision();

    // A null pointer with a size, and good text with a negative size, both have to be turned away
    // before anything is read.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.data(), -5);
    EXPECT_EQ (blobOf (processor), before);

    for (const auto& c : cases)
    {
        setState (processor, c.blob);
        EXPECT_EQ (blobOf (processor), before) << c.name;
        EXPECT_EQ (processor.getLibraryRevision(), revision) << c.name;
        EXPECT_EQ (processor.getShuffleBars(), 3) << c.name;
    }
}

// States built to be slow, each within the size limit, are restored or
// refused quickly, and the state saved afterwards is too.
TEST_F (ProcessorState, HostileStatesAreHandledQuickly)
{
    // Makes prefix0,prefix1,prefix2 and so on, stopping once the text has at least the given
    // number of bytes, so the last id may run over it.
    const auto idList = [] (const char* prefix, size_t bytes)
    {
        juce::MemoryOutputStream list;
        for (int i = 0; list.getDataSize() < bytes; ++i)
            list << (i > 0 ? "," : "") << prefix << i;
        return list.toString();
    };
    // With the short ones merged before them, their file nears its 1 MB limit.
    const auto longIds = idList (juce::String::repeatedString ("p", 160).toRawUTF8(), 5000 * 165);

    TrellumAudioProcessor processor;
    const auto withFavourites = [&processor] (const juce::String& ids)
    {
        auto tree = processor.createStateTree();
        tree.setProperty ("favoritePresetIds", ids, nullptr);
        return xmlTextOf (tree).toStdString();
    };

    // The trees are all built here from the fresh processor, before any case has run. The cases
    // then run on that same processor, so accepted favourites add up from one to the next.
    const std::pair<const char*, std::string> cases[] = {
        { "30,000 root attributes", HostileXml::rootWithAttributes ("x", 30000) },
        { "root attributes filling the state", HostileXml::rootWithAttributes ("x", 270000) },
        { "at the caps", HostileXml::documentAtTheCaps ("x") },
        { "many short favourites", withFavourites (idList ("f", FavoritesFile::maxFileBytes / 16)) },
        { "favourites filling the state", withFavourites (idList ("g", 4000000)) },
        { "5,000 long favourites", withFavourites (longIds) },
    };

    for (const auto& [what, text] : cases)
    {
        const auto blob = makeBlob (text.data(), text.size(), (juce::uint32) text.size());
        juce::MemoryBlock saved;
        // Restoring and saving are timed together, since work put off by the restore would
        // otherwise fall outside the measured time.
        const auto seconds = secondsToRun ([&]
        {
            setState (processor, blob);
            processor.getStateInformation (saved);
        });
        EXPECT_LT (seconds, hostileInputSeconds) << what;
    }

    // Being quick is not enough, so each favourites list is also checked for its outcome. An id of
    // 160 letters and up to four digits takes at most 165 bytes with its comma, so 5000 * 165
    // bytes hold every number to 4999. g12345 was in the 4,000,000-byte list, so its absence shows
    // that this list was not merged.
    auto& presets = processor.getPresetManager();
    EXPECT_TRUE (presets.isFavorite ("f1234"));
    EXPECT_FALSE (presets.isFavorite ("g12345")) << "no list of ours is that long";
    EXPECT_TRUE (presets.isFavorite (juce::String::repeatedString ("p", 160) + "4999"));
}

TEST_F (ProcessorState, LengthPastTheEndReadsUpToTheEndOfTheData)
{
    TrellumAudioProcessor processor;
    auto tree = processor.createStateTree();
    tree.setProperty ("sequencerShuffleBars", 6, nullptr);
    const auto text = xmlTextOf (tree).toStdString();

    const auto revision = processor.getLibraryRevision();
    // 0x7fffffff is the largest length that is still positive as a signed number, far past the
    // data. The whole text is there, so the load succeeds, unlike the truncated case of
    // MalformedBlobsChangeNothing.
    setState (processor, makeBlob (text.data(), text.size(), 0x7fffffffu));

    EXPECT_EQ (processor.getShuffleBars(), 6);
    EXPECT_EQ (processor.getLibraryRevision(), revision + 1);
}

TEST_F (ProcessorState, RootValuesAreClampedOrDefaulted)
{
    // Each row changes a single key, and the other three results have to keep their starting
    // values. Shuffle bars are held to 1 to 8 and the lock mask to 0 to 255, so 12 gives 8 and 300
    // gives 255. A missing key gives the default, not the value in place: 1 bar, limiter on, rate
    // 2. Exponents of eleven digits do not count as huge numbers: 1e99 gives 8, but 1e99999999999
    // gives 1.
    struct Case
    {
        const char* key;
        const char* value; // nullptr: the key is removed
        int shuffleBars;
        int lockMask;
        float limiter;
        float sidechainRate;
    };

    // Before each case: shuffle 3, mask 5, limiter off, sidechain rate 0.
    const Case cases[] = {
        { "sequencerShuffleBars", "12", 8, 5, 0.0f, 0.0f },
        { "sequencerShuffleBars", "-3", 1, 5, 0.0f, 0.0f },
        { "sequencerShuffleBars", "1e99", 8, 5, 0.0f, 0.0f },
        { "sequencerShuffleBars", "1e99999999999", 1, 5, 0.0f, 0.0f },
        { "sequencerShuffleBars", "7e-99999999999", 1, 5, 0.0f, 0.0f },
        { "sequencerLockedSteps", "-1e99999999999", 3, 0, 0.0f, 0.0f },
        { "sequencerShuffleBars", nullptr, 1, 5, 0.0f, 0.0f },
        { "sequencerLockedSteps", "300", 3, 255, 0.0f, 0.0f },
        { "sequencerLockedSteps", "-4", 3, 0, 0.0f, 0.0f },
        { "limiter_enabled", nullptr, 3, 5, 1.0f, 0.0f },
        { "sidechain_rate", nullptr, 3, 5, 0.0f, 2.0f },
        { "sidechain_rate", "9", 3, 5, 0.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        TrellumAudioProcessor processor;
        processor.setShuffleBars (3);
        processor.setLockedStep (0, true);
        processor.setLockedStep (2, true);
        setParameter (processor, "limiter_enabled", 0.0f);
        setParameter (processor, "sidechain_rate", 0.0f);

        auto tree = processor.createStateTree();
        if (c.value == nullptr)
            tree.removeProperty (c.key, nullptr);
        else
            tree.setProperty (c.key, c.value, nullptr);

        setState (processor, makeBlob (xmlTextOf (tree)));

        const auto label = juce::String (c.key) + "=" + (c.value != nullptr ? c.value : "(missing)");
        EXPECT_EQ (processor.getShuffleBars(), c.shuffleBars) << label;
        EXPECT_EQ (processor.getLockedStepMask(), c.lockMask) << label;
        EXPECT_EQ (rawValue (processor, "limiter_enabled"), c.limiter) << label;
        EXPECT_EQ (rawValue (processor, "sidechain_rate"), c.sidechainRate) << label;
    }
}

TEST_F (ProcessorState, PresetIdentityComesFromTheCatalogueAndTheScans)
{
    TrellumAudioProcessor processor;
    auto& presets = processor.getPresetManager();

    // A factory id with a hand-edited name still shows the catalogue name.
    auto tree = processor.createStateTree();
    const auto catalogueName = presets.getCurrentName();
    tree.setProperty ("currentPresetName", "Renamed", nullptr);
    processor.restorePresetIdentity (tree);
    EXPECT_EQ (presets.getCurrentName(), catalogueName);

    // "PACK" in capitals reads as a user preset.
    ASSERT_TRUE (presets.saveUserPreset ("Mine", [&] { auto s = processor.createStateTree(); s.setProperty ("presetId", "user.mine", nullptr); return s; }()));
    tree.setProperty ("currentPresetSource", "PACK", nullptr);
    tree.setProperty ("currentPresetId", "user.mine", nullptr);
    // The tree still carries the name Renamed, so Mine can only come from the saved preset, found
    // by its id.
    processor.restorePresetIdentity (tree);
    EXPECT_EQ (presets.getCurrentSource(), PresetSource::user);
    EXPECT_EQ (presets.getCurrentId(), "user.mine");
    EXPECT_EQ (presets.getCurrentName(), "Mine");

    // An id that matches nothing falls back to the default identity.
    tree.setProperty ("currentPresetSource", "factory", nullptr);
    tree.setProperty ("currentPresetId", "factory.no_such.preset", nullptr);
    processor.restorePresetIdentity (tree);
    EXPECT_EQ (presets.getCurrentName(), "Default");
    EXPECT_EQ (presets.getCurrentIndex(), 0);
    EXPECT_EQ (presets.getCurrentId(), presets.getFactoryPresetState (0).getProperty ("presetId").toString());

    // A factory identity with index -1 is written as index 0.
    presets.setCurrentPreset ("Odd", PresetSource::factory, -1, "factory.default", "");
    EXPECT_EQ ((int) processor.createStateTree().getProperty ("currentPresetIndex"), 0);
}

// A restore never walks a large folder on the host's thread: before the
// folder's first scan it takes the state's word, and the next list checks it.
TEST_F (ProcessorState, APresetRestoredBeforeItsFolderIsScannedIsCheckedByTheNextList)
{
    TrellumAudioProcessor processor;
    auto& presets = processor.getPresetManager();
    const auto user = getUserPresetsFolder();
    ASSERT_TRUE (user.createDirectory().wasOk());
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (user.getChildFile ("u" + juce::String (i) + ".preset")
                         .replaceWithText ("<PARAMETERS presetId=\"user." + juce::String (i) + "\" presetPack=\"User\" presetName=\"N"
                                           + juce::String (i) + "\"/>"));

    const auto restore = [&] (const char* id, const char* name)
    {
        auto tree = processor.createStateTree();
        tree.setProperty ("currentPresetSource", "user", nullptr);
        tree.setProperty ("currentPresetId", id, nullptr);
        tree.setProperty ("currentPresetName", name, nullptr);
        processor.restorePresetIdentity (tree);
    };

    struct Case { const char* id; const char* nameInState; const char* nameAfterList; };
    for (const auto& c : { Case { "user.7", "Seven", "N7" }, Case { "user.gone", "Gone", "Default" } })
    {
        // The scan cache is one object for the whole process, and the manager's own list is
        // separate from it. Both are reset, or the second case would start with the folder already
        // known.
        PresetScanCache::getInstance().clear();
        presets.invalidatePresetList();
        restore (c.id, c.nameInState);
        EXPECT_EQ (presets.getCurrentId(), c.id);
        EXPECT_EQ (presets.getCurrentName(), c.nameInState);

        // The list is asked for only for its effect: it scans the folder and checks the current
        // preset against it. user.7 takes the file's name, N7; user.gone has no file and falls
        // back to Default.
        presets.getAllPresets();
        EXPECT_EQ (presets.getCurrentName(), c.nameAfterList) << c.id;
    }

    // Once the folder is known, a restore finds the preset, or its absence, at once.
    restore ("user.8", "Old name");
    EXPECT_EQ (presets.getCurrentName(), "N8");
    restore ("user.gone", "Gone");
    EXPECT_EQ (presets.getCurrentName(), "Default");
}

TEST_F (ProcessorState, LoadingAPresetKeepsTheGlobalsAndCountsEachLoad)
{
    TrellumAudioProcessor processor;
    setParameter (processor, "global_bypass", 1.0f);
    setParameter (processor, "limiter_enabled", 0.0f);
    setParameter (processor, "sidechain_enabled", 1.0f);
    setParameter (processor, "sidechain_rate", 1.0f / 3.0f);
    setParameter (processor, "sidechain_amount", 0.25f);
    setParameter (processor, "sequencer_live_enabled", 1.0f);
    processor.setShuffleBars (6);
    processor.setLockedStep (0, true);
    processor.setLockedStep (7, true);

    const auto info = anotherFactoryPreset (processor);
    ASSERT_TRUE (info.id.isNotEmpty());
    const auto revision = processor.getLibraryRevision();

    ASSERT_TRUE (processor.loadPreset (info));
    EXPECT_EQ (processor.getLibraryRevision(), revision + 1);
    EXPECT_EQ (processor.getPresetManager().getCurrentId(), info.id);

    EXPECT_EQ (rawValue (processor, "global_bypass"), 1.0f);
    EXPECT_EQ (rawValue (processor, "limiter_enabled"), 0.0f);
    EXPECT_EQ (rawValue (processor, "sidechain_enabled"), 1.0f);
    // A third of the range 0 to 3 is 1, so this is the value set above, not the default of 2.
    EXPECT_EQ (rawValue (processor, "sidechain_rate"), 1.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "sidechain_amount"), 0.25f);
    EXPECT_EQ (rawValue (processor, "sequencer_live_enabled"), 1.0f);
    EXPECT_EQ (processor.getShuffleBars(), 6);
    EXPECT_EQ (processor.getLockedStepMask(), 0x81);

    // The preset's parameters and patterns are what the processor now holds.
    const auto state = processor.getPresetManager().getFactoryPresetState (info.index);
    const auto loaded = processor.createStateTree();
    // The six global settings are root properties of the state, so comparing the 13 PARAM children
    // leaves out what the load is meant to keep.
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ ((float) loaded.getChild (i).getProperty ("value"), (float) state.getChild (i).getProperty ("value"));
    const auto library = state.getChildWithName ("PatternLibrary");
    // The library and the live patterns in the slot bank are both checked. On the message thread,
    // as here, the bank follows at once, while a restore from another thread leaves it to a later
    // poll.
    for (int slot = 0; slot < 32; ++slot)
    {
        const auto expected = VolumePattern::fromValueTree (library.getChild (slot));
        EXPECT_TRUE (processor.getPatternLibrary().getPattern (slot).isEquivalentTo (expected)) << slot;
        EXPECT_TRUE (processor.getSlotBank().getLivePattern (slot).isEquivalentTo (expected)) << slot;
    }

    const auto once = blobOf (processor);
    ASSERT_TRUE (processor.loadPreset (info));
    EXPECT_EQ (processor.getLibraryRevision(), revision + 2);
    EXPECT_EQ (blobOf (processor), once);
}

TEST_F (ProcessorState, FailedLoadsChangeNothing)
{
    TrellumAudioProcessor processor;
    const auto before = blobOf (processor);
    const auto revision = processor.getLibraryRevision();

    PresetInfo missing;
    missing.name = "Gone";
    missing.source = PresetSource::user;
    missing.id = "user.gone";
    missing.file = getUserPresetsFolder().getChildFile ("Gone.preset").getFullPathName();

    // The next two infos copy the missing one and change one field, so each tries its own way to
    // fail: a path that is not absolute, then a pack source whose file is not there.
    PresetInfo relative = missing;
    relative.file = "Gone.preset";

    PresetInfo pack = missing;
    pack.source = PresetSource::pack;

    PresetInfo outsideCatalogue;
    outsideCatalogue.source = PresetSource::factory;
    outsideCatalogue.index = 10000;

    for (const auto& info : { missing, relative, pack, outsideCatalogue })
    {
        EXPECT_FALSE (processor.loadPreset (info));
        EXPECT_EQ (blobOf (processor), before);
        EXPECT_EQ (processor.getLibraryRevision(), revision);
    }
}

TEST_F (ProcessorState, EveryStateLoadAdvancesTheRevisionEvenWithoutPatterns)
{
    TrellumAudioProcessor processor;
    auto pattern = processor.getPatternLibrary().getPattern (4);
    pattern.steps.set (0, 0.25f);
    processor.getPatternLibrary().setPattern (4, pattern);

    auto tree = processor.createStateTree();
    tree.removeChild (tree.getChildWithName ("PatternLibrary"), nullptr);

    const auto revision = processor.getLibraryRevision();
    ASSERT_TRUE (processor.applyStateTree (tree));
    ASSERT_TRUE (processor.applyStateTree (tree));
    EXPECT_EQ (processor.getLibraryRevision(), revision + 2);

    // With no patterns in the tree the library keeps its own, and after the loads the saved
    // version equals the working one, with step 0 at 0.25 in both. An invalid tree is refused and
    // does not count, so the revision stays at two more than before.
    VolumePattern working, saved;
    processor.getPatternLibrary().getPatternWithSaved (4, working, saved);
    EXPECT_FLOAT_EQ (working.steps[0], 0.25f);
    EXPECT_TRUE (saved.equals (working));
    EXPECT_FALSE (processor.applyStateTree (juce::ValueTree()));
    EXPECT_EQ (processor.getLibraryRevision(), revision + 2);
}

// The state keeps what it wrote of the library for the next write: after each
// kind of change the blob stays the framework's own writing of the state tree,
// with the library and the preset type worked out afresh.
TEST_F (ProcessorState, TheBlobIsTheFrameworksWritingOfTheStateAfterEveryChange)
{
    TrellumAudioProcessor processor;
    // Builds the expected blob without the processor's own save: the tree comes from
    // createStateTree, and the two parts that might be kept from an earlier write, the library and
    // presetType, are replaced by fresh ones.
    const auto expectedBlob = [&processor]
    {
        auto tree = processor.createStateTree();
        // The position is noted before the removal, because the new library has to go back in the
        // same place for the bytes to match.
        const auto at = tree.indexOf (tree.getChildWithName ("PatternLibrary"));
        tree.removeChild (at, nullptr);

        std::array<VolumePattern, PatternLibrary::numSlots> patterns;
        for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
            patterns[(size_t) slot] = processor.getPatternLibrary().getPattern (slot);
        tree.addChild (PatternNodeFormat::writeLibrary (patterns.data(), PatternLibrary::numSlots), at, nullptr);
        // Worked out once the new library is in the tree, so that it cannot rest on the old one.
        // Setting a property that already exists keeps its place in the order.
        tree.setProperty ("presetType", presetTypeFromTags (tree), nullptr);

        // Pending edits are not part of createStateTree, so they are added here, after the
        // library, and only when there are some.
        if (const auto pending = processor.writePendingEdits(); pending.isValid())
            tree.appendChild (pending, nullptr);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    };

    const auto pitchedPattern = [&processor] (int slot)
    {
        auto pattern = processor.getPatternLibrary().getPattern (slot);
        for (int i = 0; i < pattern.length; ++i)
            pattern.pitchSteps.set (i, (float) (i % 5));
        return pattern;
    };

    // The changes build up on one processor, in this order, so a part kept from an earlier write
    // has a chance to be out of date after each. The row with other instances writes two more
    // libraries in between, one of them edited, to show that theirs do not end up in this blob.
    // The favourite with markup puts the library's own tag into an attribute, where it must not be
    // taken for the real element.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "fresh", [] {} },
        { "sequencer off", [&] { setParameter (processor, "step_sequencer_enabled", 0.0f); } },
        { "pattern stored", [&] { processor.storePattern (3, pitchedPattern (3)); } },
        { "other instances written", [&] {
              TrellumAudioProcessor fresh, edited;
              edited.storePattern (1, pitchedPattern (1));
              blobOf (fresh);
              blobOf (edited);
          } },
        { "pending edit", [&] { processor.setPendingEdit (6, pitchedPattern (6)); } },
        { "markup in a value", [&] { processor.getPresetManager().mergeFavoritesCsv ("<PatternLibrary/>,factory.pan.x"); } },
        { "preset loaded", [&] { ASSERT_TRUE (processor.loadPreset (anotherFactoryPreset (processor))); } },
        { "state restored", [&] {
              TrellumAudioProcessor other;
              other.storePattern (9, pitchedPattern (9));
              setState (processor, blobOf (other));
          } },
    };

    for (const auto& [name, change] : changes)
    {
        change();
        EXPECT_EQ (blobOf (processor), expectedBlob()) << name;
    }
}
