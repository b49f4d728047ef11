/*
 * Tests the logic behind the preset list as functions over in-memory PresetInfo values, with no
 * window and no file on disk. One shared catalogue and one favorites predicate feed the filter
 * cases, and both serve again in later tests. The filter tests compare names in order, the
 * signature tests compare whole texts before and after a change, and the row tests check exact
 * rectangles and labels. The predicate is passed in by the caller, so favorite status reaches the
 * filter and the signature as an answer per id, not as a field of the entry.
 */
#include "UI/Browser/PresetIdentity.h"
#include "UI/Browser/PresetListFilter.h"
#include "UI/Browser/PresetListSignature.h"
#include "UI/Browser/PresetRowLayout.h"

#include "Stopwatch.h"

#include <gtest/gtest.h>

namespace
{
    // Unnamed arguments fall back to pack "Factory", type "Gate" and an empty display id. File,
    // description, display order and tags keep whatever PresetInfo starts with, so a test that
    // depends on them must set them itself.
    PresetInfo entry (const juce::String& name, PresetSource source, const juce::String& id,
                      const juce::String& pack = "Factory", const juce::String& type = "Gate",
                      const juce::String& displayId = {})
    {
        PresetInfo info;
        info.name = name;
        info.source = source;
        info.id = id;
        info.pack = pack;
        info.type = type;
        info.displayId = displayId;
        return info;
    }

    // The order matters, because the expected lists below name entries in this order. "Dub" and
    // "DUB" differ only in letter case, which lets one test show them matched together and another
    // show them kept apart.
    const juce::Array<PresetInfo> catalogue {
        entry ("Default", PresetSource::factory, "factory.default", "Factory", "Gate", "0"),
        entry ("Pump House", PresetSource::factory, "factory.house.pump", "House", "Gate", "12"),
        entry ("Wide Dub", PresetSource::factory, "factory.dub.wide", "Dub", "Width", "7"),
        entry ("Dub Chords", PresetSource::factory, "factory.dub2.chords", "DUB", "Phrase", "8"),
        entry ("Pack Gate", PresetSource::pack, "pack-1", "Mine/Drums", "Gate"),
        entry ("My Pump", PresetSource::user, "user-1", "User", "Pan"),
    };

    // Picks one id from each source, so the favorites tab can be seen to cross factory, pack and
    // user entries.
    const FavoriteTest favorites = [] (const juce::String& id)
    {
        return id == "factory.dub.wide" || id == "pack-1" || id == "user-1";
    };

    // Keeps the list's order and any duplicates, so comparing the result also catches a reordered
    // or doubled entry.
    juce::StringArray namesOf (const juce::Array<PresetInfo>& list)
    {
        juce::StringArray names;
        for (const auto& e : list)
            names.add (e.name);
        return names;
    }
}

TEST (PresetListFilter, Table)
{
    struct Case { const char* what; PresetListFilter filter; juce::StringArray expected; };
    // The filter's fields are tab, type, genre and search text. The search "12" finds Pump House
    // through its display id alone, and "dub2" finds Dub Chords through its id alone, since
    // neither text occurs in a name. "Gate" on the user tab drops My Pump, whose type is "Pan",
    // and tab 7 yields an empty list rather than falling back to another tab.
    const Case cases[] = {
        { "factory tab", { PresetListFilter::factoryTab, {}, {}, {} },
          { "Default", "Pump House", "Wide Dub", "Dub Chords" } },
        { "blank search filters nothing", { PresetListFilter::factoryTab, {}, {}, "   \t" },
          { "Default", "Pump House", "Wide Dub", "Dub Chords" } },
        { "search ignores case and blanks around", { PresetListFilter::factoryTab, {}, {}, "  pUMp " }, { "Pump House" } },
        { "display id search", { PresetListFilter::factoryTab, {}, {}, "12" }, { "Pump House" } },
        { "id search", { PresetListFilter::factoryTab, {}, {}, "dub2" }, { "Dub Chords" } },
        { "favorites across sources", { PresetListFilter::favoritesTab, {}, {}, {} }, { "Wide Dub", "Pack Gate", "My Pump" } },
        { "user tab holds packs and user", { PresetListFilter::userTab, {}, {}, {} }, { "Pack Gate", "My Pump" } },
        { "gate in any case", { PresetListFilter::factoryTab, "gATE", {}, {} }, { "Default", "Pump House" } },
        { "gate on the user tab", { PresetListFilter::userTab, "Gate", {}, {} }, { "Pack Gate" } },
        { "genre ignores letter case", { PresetListFilter::factoryTab, {}, "dub", {} }, { "Wide Dub", "Dub Chords" } },
        { "genre and search", { PresetListFilter::factoryTab, {}, "Dub", "chord" }, { "Dub Chords" } },
        { "unknown tab", { 7, {}, {}, {} }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (namesOf (filterPresets (catalogue, c.filter, favorites)), c.expected);
    }
}

TEST (PresetListFilter, GenreNamesAndCaptions)
{
    auto list = catalogue;
    // Each addition probes one rule: reserved words in another letter case, an empty pack, a
    // repeated "House", a pack entry whose "Techno" must not count as a genre, and a lower-case
    // name for the sort.
    list.add (entry ("A", PresetSource::factory, "a", "user"));
    list.add (entry ("B", PresetSource::factory, "b", "FACTORY"));
    list.add (entry ("C", PresetSource::factory, "c", "All"));
    list.add (entry ("D", PresetSource::factory, "d", ""));
    list.add (entry ("E", PresetSource::factory, "e", "House"));
    list.add (entry ("F", PresetSource::pack, "f", "Techno"));
    list.add (entry ("G", PresetSource::factory, "g", "ambient"));

    // "ambient" comes before "Dub", so the sort ignores letter case, yet "Dub" and "DUB" both stay
    // because duplicates are dropped only on an exact match.
    EXPECT_EQ (collectGenreNames (list), juce::StringArray ({ "ambient", "Dub", "DUB", "House" }));
    EXPECT_TRUE (collectGenreNames ({}).isEmpty());

    struct Case { const char* type; const char* genre; const char* caption; };
    // A genre wins over a type: "Gate" with "House" is captioned "House", while "Gate" alone
    // becomes "Volume" in either letter case.
    const Case cases[] = {
        { "", "", "All" }, { "Gate", "", "Volume" }, { "gate", "", "Volume" }, { "PHRASE", "", "Sequencer" },
        { "Width", "", "Width" }, { "", "House", "House" }, { "Gate", "House", "House" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (filterCaption (c.type, c.genre), c.caption) << c.type << "/" << c.genre;

    // Tab texts match by exact letter case, so "user" falls back to the factory tab, just as the
    // out-of-range tab 9 gives "Factory".
    EXPECT_EQ (sourceTabFromText ("Favorites"), PresetListFilter::favoritesTab);
    EXPECT_EQ (sourceTabFromText ("User"), PresetListFilter::userTab);
    EXPECT_EQ (sourceTabFromText ("user"), PresetListFilter::factoryTab);
    EXPECT_EQ (sourceTabText (9), "Factory");
}

TEST (PresetListSignature, EveryShownFieldFlipsIt)
{
    auto base = entry ("Pump", PresetSource::user, "user-1", "User", "Gate", "4");
    base.description = "Four on the floor";
    base.file = "/tmp/User/Pump.preset";
    base.displayOrder = 3;

    // Signs a list of one entry with a fixed favorite answer, so two results can differ only
    // through the entry or that answer.
    const auto signatureOf = [] (const PresetInfo& e, bool favourite)
    {
        return buildPresetListSignature ({ e }, [favourite] (const juce::String&) { return favourite; });
    };
    const auto original = signatureOf (base, false);

    struct Case { const char* what; std::function<void (PresetInfo&)> change; };
    const Case cases[] = {
        { "source", [] (PresetInfo& e) { e.source = PresetSource::pack; } },
        { "id", [] (PresetInfo& e) { e.id = "user-2"; } },
        { "display id", [] (PresetInfo& e) { e.displayId = "5"; } },
        { "display order", [] (PresetInfo& e) { e.displayOrder = -1; } },
        { "name", [] (PresetInfo& e) { e.name = "Pumps"; } },
        { "pack", [] (PresetInfo& e) { e.pack = "Other"; } },
        { "sequencer", [] (PresetInfo& e) { e.tags.sequencer = true; } },
        { "pan", [] (PresetInfo& e) { e.tags.pan = true; } },
        { "width", [] (PresetInfo& e) { e.tags.width = true; } },
        { "pitch", [] (PresetInfo& e) { e.tags.pitch = true; } },
        { "time", [] (PresetInfo& e) { e.tags.time = true; } },
        { "grain", [] (PresetInfo& e) { e.tags.grain = true; } },
        { "file", [] (PresetInfo& e) { e.file = "/tmp/User/Pump2.preset"; } },
        { "type", [] (PresetInfo& e) { e.type = "Pan"; } },
        { "description", [] (PresetInfo& e) { e.description = "Four on the floor."; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh copy for each case keeps changes from piling up; otherwise one field that works
        // would hide a later one missing from the signature.
        auto changed = base;
        c.change (changed);
        EXPECT_NE (signatureOf (changed, false), original);
    }

    EXPECT_NE (signatureOf (base, true), original);
    // Equal input must give equal text, or the inequality checks above would pass for any
    // signature that merely varies from call to call.
    EXPECT_EQ (signatureOf (base, false), original);
    EXPECT_EQ (buildPresetListSignature ({}, favorites), juce::String());
    // The same entry listed twice signs differently from once, so a change in the number of rows
    // is noticed too.
    EXPECT_NE (buildPresetListSignature ({ base, base }, favorites), buildPresetListSignature ({ base }, favorites));
}

// The browser signs the whole library on its loader's thread before it shows
// a row, and again on the message thread at each poll: the text must grow in
// proportion to the library, not be copied whole at every line.
TEST (PresetListSignature, ALibraryOfFiftyThousandIsSignedInAMomentAndInFull)
{
    juce::Array<PresetInfo> library;
    for (int i = 0; i < 50000; ++i)
    {
        auto e = entry ("User Preset " + juce::String (i), PresetSource::user, "bench.user." + juce::String (i), "User");
        e.file = "/home/producer/.config/DORVANE/Trellum/Presets/User/U" + juce::String (i) + ".preset";
        e.description = "Clean, unlocked starting point.";
        library.add (e);
    }

    juce::String signature;
    // Tens of milliseconds; the text grown by appending to a juce::String took
    // a minute and a half.
    EXPECT_LT (secondsToRun ([&] { signature = buildPresetListSignature (library, favorites); }), hostileInputSeconds);
    // Counts one line per entry, so a description or name may not add line breaks here.
    EXPECT_EQ (juce::StringArray::fromLines (signature.trimEnd()).size(), library.size());
    // The final entry's file, type and description close the text, which shows that the speed does
    // not come from cutting the list short.
    EXPECT_TRUE (signature.endsWith ("|-|/home/producer/.config/DORVANE/Trellum/Presets/User/U49999.preset|Gate|Clean, unlocked starting point.\n"));
}

TEST (PresetRowLayout, NumbersGeometryAndTooltips)
{
    auto user = entry ("Mine", PresetSource::user, "u-1", "User");
    auto pack = entry ("Packed", PresetSource::pack, "p-1", "Drums");
    auto shown = entry ("Shown", PresetSource::pack, "p-2", "Drums", "Gate", "17");

    // The second argument is a zero-based row: a pack entry without a display id shows 5 + 1 = 6,
    // while one with "17" shows that instead. The default preset shows "D" even though its display
    // id is "0".
    EXPECT_EQ (PresetRowLayout::numberText (catalogue[0], 5), "D");
    EXPECT_EQ (PresetRowLayout::numberText (catalogue[1], 5), "12");
    EXPECT_EQ (PresetRowLayout::numberText (user, 5), "U");
    EXPECT_EQ (PresetRowLayout::numberText (pack, 5), "6");
    EXPECT_EQ (PresetRowLayout::numberText (shown, 5), "17");

    EXPECT_FALSE (PresetRowLayout::isWideRow (350));
    EXPECT_TRUE (PresetRowLayout::isWideRow (351));
    EXPECT_TRUE (PresetRowLayout::getStarBounds ({ 0, 0, 350, 32 }).isEmpty());
    // The row is 32 high from y 64, so a 16-high item is centred at 64 + (32 - 16) / 2 = 72. Badge
    // 0 starts at 267 + 16 + 8 = 291, and badge 9 ends at 507 + 28 = 535, which is 16 short of the
    // row's right edge at 551.
    EXPECT_EQ (PresetRowLayout::getStarBounds ({ 10, 64, 541, 32 }), juce::Rectangle<int> (267, 72, 16, 16));
    EXPECT_EQ (PresetRowLayout::getBadgeBounds ({ 10, 64, 541, 32 }, 0), juce::Rectangle<int> (291, 72, 28, 16));
    EXPECT_EQ (PresetRowLayout::getBadgeBounds ({ 10, 64, 541, 32 }, 9), juce::Rectangle<int> (507, 72, 28, 16));

    PresetTags tags;
    tags.grain = true;
    // With grain as the sole tag set here, badges 0 and 5 are both active and badge 6 is not.
    EXPECT_TRUE (PresetRowLayout::isBadgeActive (0, tags));
    EXPECT_TRUE (PresetRowLayout::isBadgeActive (5, tags));
    EXPECT_FALSE (PresetRowLayout::isBadgeActive (6, tags));
    EXPECT_EQ (PresetRowLayout::badgeLabel (6), "SEQ");
    EXPECT_EQ (PresetRowLayout::badgeLane (6), PresetRowLayout::badgeLane (0));

    user.description = "Made at night";
    EXPECT_EQ (PresetRowLayout::nameTooltip (user), "Mine. Made at night");
    EXPECT_EQ (PresetRowLayout::nameTooltip (pack), "Packed");

    // The id is compared by exact letter case, so only the first spelling is refused as the
    // default preset; an empty id is refused as well.
    EXPECT_FALSE (isFavoritablePresetId ("factory.default"));
    EXPECT_TRUE (isFavoritablePresetId ("Factory.Default"));
    EXPECT_FALSE (isFavoritablePresetId (""));
    EXPECT_TRUE (isSamePreset (user, user));
    EXPECT_FALSE (isSamePreset (pack, shown));
    // Same id, different source: identity needs both to agree.
    auto packAsUser = pack;
    packAsUser.source = PresetSource::user;
    EXPECT_FALSE (isSamePreset (pack, packAsUser));
    // Two default-built entries are not the same preset, so identity is more than equal fields.
    EXPECT_FALSE (isSamePreset (PresetInfo(), PresetInfo()));
}
