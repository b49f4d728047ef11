#include "Presets/FavoritesFile.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"

#include "NamedPipe.h"
#include "ReadOnlyFolder.h"
#include "Stopwatch.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <unistd.h>

namespace
{
    // Writes the favourites file and pins its time, so that a change can only
    // be seen from its size or content (as on a file system with 1 s times).
    void writeFavoritesFile (const juce::String& text, juce::Time time = juce::Time (2020, 5, 1, 12, 0))
    {
        const auto file = getFavoritesFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, nullptr);
        file.setLastModificationTime (time);
    }

    juce::String fileText()
    {
        return getFavoritesFile().loadFileAsString();
    }
}

TEST (Favorites, RoundTripAndFileFormat)
{
    TemporaryDataRoot data;
    PresetManager manager;

    EXPECT_TRUE (manager.saveFavorites());
    EXPECT_EQ (fileText(), "{\"version\": 1, \"ids\": []}");

    EXPECT_TRUE (manager.setFavorite ("  factory.pan.fine_sweep ", true));
    EXPECT_TRUE (manager.isFavorite ("factory.pan.fine_sweep  "));
    EXPECT_FALSE (manager.setFavorite ("factory.pan.fine_sweep", true));
    EXPECT_TRUE (manager.setFavorite ("user.\"quoted\"", true));
    EXPECT_EQ (fileText(), "{\"version\": 1, \"ids\": [\"factory.pan.fine_sweep\", \"user.\\\"quoted\\\"\"]}");

    PresetManager other;
    EXPECT_EQ (other.getFavorites(), juce::StringArray ("factory.pan.fine_sweep", "user.\"quoted\""));
    EXPECT_EQ (other.getFavoritesCsv(), "factory.pan.fine_sweep,user.\"quoted\"");

    EXPECT_TRUE (manager.setFavorite ("factory.pan.fine_sweep", false));
    EXPECT_FALSE (manager.isFavorite ("factory.pan.fine_sweep"));
}

// A star set twice (or cleared where there is none) changes nothing, and the
// file is not written again: its time stays where the test put it.
TEST (Favorites, SettingTheSameStarTwiceWritesTheFileOnce)
{
    TemporaryDataRoot data;
    PresetManager manager;
    ASSERT_TRUE (manager.setFavorite ("a", true));
    const auto written = fileText();
    const auto file = getFavoritesFile();
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (2020, 1, 1, 0, 0)));

    EXPECT_FALSE (manager.setFavorite ("a", true));
    EXPECT_FALSE (manager.setFavorite (" a ", true));
    EXPECT_FALSE (manager.setFavorite ("b", false));

    EXPECT_EQ (file.getLastModificationTime().getYear(), 2020);
    EXPECT_EQ (fileText(), written);
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("a"));
}

TEST (Favorites, DefaultPresetAndBlankIdsAreNeverFavourites)
{
    TemporaryDataRoot data;
    PresetManager manager;

    for (const auto* id : { "factory.default", "FACTORY.Default", "", "   " })
    {
        EXPECT_FALSE (manager.setFavorite (id, true)) << id;
        EXPECT_FALSE (manager.isFavorite (id)) << id;
    }

    EXPECT_FALSE (getFavoritesFile().exists());
}

// A star or un-star that cannot be written is not kept in memory either, and
// the file keeps its old content, whole.
TEST (Favorites, FailedWriteLeavesListAndFileAsTheyWere)
{
    TemporaryDataRoot data;
    PresetManager manager;
    ASSERT_TRUE (manager.setFavorite ("a", true));
    ASSERT_TRUE (manager.setFavorite ("b", true));
    ASSERT_TRUE (manager.setFavorite ("c", true));
    const auto before = fileText();

    ReadOnlyFolder readOnly (getDataFolder());
    if (! readOnly.refusesWrites())
        GTEST_SKIP() << ReadOnlyFolder::skipReason;

    EXPECT_FALSE (manager.setFavorite ("d", true));
    EXPECT_FALSE (manager.setFavorite ("b", false));
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("a", "b", "c"));
    EXPECT_EQ (fileText(), before);
    EXPECT_EQ (getDataFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// A host state may bring a list whose text fits the state's limit but whose
// file would pass the reader's: nothing of it is written or kept, and the
// stars already saved survive into the next session.
TEST (Favorites, AListTooLongForTheFileIsNeitherWrittenNorKept)
{
    TemporaryDataRoot data;
    {
        PresetManager manager;
        ASSERT_TRUE (manager.setFavorite ("user.real", true));
        const auto before = fileText();

        juce::StringArray ids;
        for (int i = 0, length = 0; length < (int) FavoritesFile::maxFileBytes - 50000; ++i)
        {
            ids.add ("user.host-" + juce::String (i));
            length += ids[i].length() + 1;
        }
        const auto csv = ids.joinIntoString (",");
        ASSERT_LE (csv.getNumBytesAsUTF8(), (size_t) FavoritesFile::maxFileBytes);
        ASSERT_GT (FavoritesFile::toJson (ids).getNumBytesAsUTF8(), (size_t) FavoritesFile::maxFileBytes);

        manager.mergeFavoritesCsv (csv);
        EXPECT_EQ (manager.getFavorites().size(), 1);
        EXPECT_TRUE (fileText() == before) << "the file was rewritten";
        EXPECT_TRUE (manager.setFavorite ("user.other", true));
    }

    PresetManager nextSession;
    EXPECT_EQ (nextSession.getFavorites(), juce::StringArray ("user.real", "user.other"));
}

TEST (Favorites, ReadingTheFile)
{
    struct Case
    {
        const char* what;
        const char* text;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "comma-separated", "a, b, a, factory.default", { "a", "b" } },
        { "number element", "{\"version\": 1, \"ids\": [7, \" x \", \"\", \"Factory.Default\", \"x\"]}", { "7", "x" } },
        { "object without ids", "{\"version\": 1}", {} },
        { "empty text", "", {} },
        { "nested elements skipped", "{\"ids\": [[\"a\"], {\"b\": 1}, \"c\"]}", { "c" } },
    };

    for (const auto& c : cases)
    {
        TemporaryDataRoot data;
        writeFavoritesFile (c.text);
        PresetManager manager;
        EXPECT_EQ (manager.getFavorites(), c.expected) << c.what;
    }
}

// Text that looks like JSON but is not our object does not change a list
// already read; a later start takes only the ids that can be recovered from
// it, and stars them. The next star keeps the file beside a fresh one, which
// holds the list and those ids.
TEST (Favorites, DamagedFilesGiveNoJunk)
{
    const std::pair<const char*, juce::StringArray> damaged[] = {
        { "[\"a\", \"b\"]", { "a", "b" } },
        { "{\"version\": 1, \"ids\": [\"a\", \"b", { "a" } },
        { "{\"version\": 1, \"ids\": [\"a\"],", { "a" } },
    };

    for (const auto& [text, recovered] : damaged)
    {
        TemporaryDataRoot data;
        PresetManager manager;
        ASSERT_TRUE (manager.setFavorite ("kept", true));

        writeFavoritesFile (text, juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
        EXPECT_FALSE (manager.reloadFavorites (false)) << text;
        EXPECT_EQ (manager.getFavorites(), juce::StringArray ("kept")) << text;

        {
            PresetManager fresh;
            EXPECT_EQ (fresh.getFavorites(), recovered) << text;
            for (const auto& id : recovered)
                EXPECT_TRUE (fresh.isFavorite (id)) << text << " " << id;
        }

        EXPECT_TRUE (manager.setFavorite ("new", true)) << text;
        auto expected = juce::StringArray ("kept", "new");
        expected.addArray (recovered);
        EXPECT_EQ (fileText(), FavoritesFile::toJson (expected)) << text;
        EXPECT_EQ (getDataFolder().getChildFile ("favorites-unreadable.json").loadFileAsString(), text);
    }

    TemporaryDataRoot data;
    writeFavoritesFile (juce::String::repeatedString ("[", 100000));
    PresetManager deep;
    EXPECT_TRUE (deep.getFavorites().isEmpty());
}

// JUCE's JSON parser recurses once per level and also reads single-quoted
// strings: nesting hidden from a check that knows only double quotes would
// overflow the stack in the constructor.
TEST (Favorites, NestingHiddenInsideQuotesIsRefused)
{
    const auto opens = juce::String::repeatedString ("[", 200000);
    const juce::String hostile[] = {
        "{\"ids\": ['\"', " + opens,
        "{\"ids\": [\"'\", '\\'', " + opens,
        "['" + juce::String::repeatedString ("]", 100000) + opens,
        "{\"ids\": [\"a\"]" + juce::String::repeatedString ("]", 100000) + opens,
    };

    for (const auto& text : hostile)
    {
        TemporaryDataRoot data;
        writeFavoritesFile (text);
        PresetManager manager;
        EXPECT_TRUE (manager.getFavorites().isEmpty()) << text.substring (0, 24);

        ASSERT_TRUE (getFavoritesFile().deleteFile());
        ASSERT_TRUE (manager.setFavorite ("kept", true));
        writeFavoritesFile (text, juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
        EXPECT_FALSE (manager.reloadFavorites (false));
        EXPECT_EQ (manager.getFavorites(), juce::StringArray ("kept"));
    }

    // Brackets inside either kind of string are text, not nesting.
    TemporaryDataRoot data;
    writeFavoritesFile ("{\"version\": 1, \"ids\": [\"" + opens.substring (0, 20) + "\", '" + opens.substring (0, 20) + "', \"b\"]}");
    PresetManager manager;
    EXPECT_EQ (manager.getFavorites(), juce::StringArray (opens.substring (0, 20), "b"));
}

// A pipe in place of the favourites file never blocks the constructor, a
// reload or a save; it is read as unreadable, and a save replaces it.
TEST (Favorites, APipeInPlaceOfTheFileIsNeverWaitedOn)
{
    TemporaryDataRoot data;
    {
        const NamedPipe pipe (getFavoritesFile());
        ASSERT_TRUE (pipe.wasCreated());
        std::unique_ptr<PresetManager> fresh;
        EXPECT_TRUE (pipe.returnsPromptly ([&] { fresh = std::make_unique<PresetManager>(); }));
        EXPECT_TRUE (fresh->getFavorites().isEmpty());
    }

    PresetManager manager;
    ASSERT_TRUE (manager.setFavorite ("kept", true));
    ASSERT_TRUE (getFavoritesFile().deleteFile());
    const NamedPipe pipe (getFavoritesFile());
    ASSERT_TRUE (pipe.wasCreated());

    bool changed = true;
    EXPECT_TRUE (pipe.returnsPromptly ([&] { changed = manager.reloadFavorites (true); }));
    EXPECT_FALSE (changed);
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("kept"));

    EXPECT_TRUE (pipe.returnsPromptly ([&] { manager.setFavorite ("new", true); }));
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("kept", "new"));
    EXPECT_EQ (fileText(), "{\"version\": 1, \"ids\": [\"kept\", \"new\"]}");
}

// Files built to be slow, within the size limit: many short ids, or 6,000
// long ones that share a prefix. Reading them and saving a star are quick.
TEST (Favorites, LargeFilesAreReadAndMergedQuickly)
{
    juce::MemoryOutputStream many, wide;
    many << "{\"version\": 1, \"ids\": [";
    int count = 0;
    for (; many.getDataSize() < (size_t) FavoritesFile::maxFileBytes - 100; ++count)
        many << (count > 0 ? ", " : "") << "\"f" << count << "\"";
    many << "]}";

    const auto prefix = juce::String::repeatedString ("p", 160);
    wide << "{\"version\": 1, \"ids\": [";
    for (int i = 0; i < 6000; ++i)
        wide << (i > 0 ? ", " : "") << "\"" << prefix << i << "\"";
    wide << "]}";

    const std::pair<juce::String, int> files[] = { { many.toString(), count }, { wide.toString(), 6000 } };

    for (const auto& [text, ids] : files)
    {
        TemporaryDataRoot data;
        writeFavoritesFile (text);

        std::unique_ptr<PresetManager> manager;
        EXPECT_LT (secondsToRun ([&] { manager = std::make_unique<PresetManager>(); }), hostileInputSeconds) << ids;
        EXPECT_EQ (manager->getFavorites().size(), ids);

        writeFavoritesFile (text.replace ("[", "[\"other\", "), juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
        EXPECT_LT (secondsToRun ([&] { manager->setFavorite ("new", true); }), hostileInputSeconds) << ids;
        EXPECT_EQ (manager->getFavorites().size(), ids + 2);
        EXPECT_LT (secondsToRun ([&] { manager->mergeFavoritesCsv (manager->getFavoritesCsv() + ",merged"); }), hostileInputSeconds) << ids;
        EXPECT_EQ (manager->getFavorites().size(), ids + 3);
    }
}

// One id as long as the size limit allows, with a character outside the
// basic plane in the file and escaped commas in a project's list: each is
// rebuilt a character at a time, which must not cost the square of its length.
TEST (Favorites, OneIdAsLongAsTheLimitIsReadQuickly)
{
    TemporaryDataRoot data;
    const auto body = juce::String::repeatedString ("a", FavoritesFile::maxFileBytes / 2);

    writeFavoritesFile ("{\"version\": 1, \"ids\": [\"\\ud83c\\udfb5" + body + "\"]}");
    std::unique_ptr<PresetManager> manager;
    EXPECT_LT (secondsToRun ([&] { manager = std::make_unique<PresetManager>(); }), hostileInputSeconds);
    ASSERT_EQ (manager->getFavorites().size(), 1);
    EXPECT_EQ (manager->getFavorites()[0], juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5")) + body);

    const auto escapedCommas = juce::String::repeatedString ("b%2C", FavoritesFile::maxFileBytes / 8);
    EXPECT_LT (secondsToRun ([&] { manager->mergeFavoritesCsv (escapedCommas); }), hostileInputSeconds);
    ASSERT_EQ (manager->getFavorites().size(), 2);
    EXPECT_EQ (manager->getFavorites()[1], juce::String::repeatedString ("b,", FavoritesFile::maxFileBytes / 8));
}

TEST (Favorites, ChangeDetectionWithCoarseFileTimes)
{
    TemporaryDataRoot data;
    writeFavoritesFile ("{\"version\": 1, \"ids\": [\"a\"]}");
    PresetManager manager;
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("a"));

    EXPECT_FALSE (manager.reloadFavorites (false)); // unchanged

    // Same time, different content.
    writeFavoritesFile ("{\"version\": 1, \"ids\": [\"b\"]}");
    EXPECT_TRUE (manager.reloadFavorites (false));
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("b"));

    // Same ids rewritten with a new time: reloaded, but no change reported.
    writeFavoritesFile ("{\"version\": 1, \"ids\": [\"b\"]}", juce::Time (2021, 1, 1, 0, 0));
    EXPECT_FALSE (manager.reloadFavorites (false));

    // Same ids in another order: the file's order wins.
    writeFavoritesFile ("b,c");
    EXPECT_TRUE (manager.reloadFavorites (false));
    writeFavoritesFile ("c,b");
    EXPECT_TRUE (manager.reloadFavorites (false));
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("c", "b"));

    getFavoritesFile().deleteFile();
    EXPECT_TRUE (manager.reloadFavorites (false));
    EXPECT_TRUE (manager.getFavorites().isEmpty());
    EXPECT_FALSE (manager.reloadFavorites (false));
}

// Two instances share the file: a star set by one survives the other's next
// save, even when the file time did not move.
TEST (Favorites, SavesKeepChangesMadeByAnotherInstance)
{
    TemporaryDataRoot data;
    PresetManager first;
    PresetManager second;

    ASSERT_TRUE (first.setFavorite ("a", true));
    ASSERT_TRUE (first.setFavorite ("b", true));
    getFavoritesFile().setLastModificationTime (juce::Time (2020, 1, 1, 0, 0));

    ASSERT_TRUE (second.reloadFavorites (false));
    ASSERT_TRUE (first.setFavorite ("c", true));      // second has not seen this
    getFavoritesFile().setLastModificationTime (juce::Time (2020, 1, 1, 0, 0));
    ASSERT_TRUE (second.setFavorite ("a", false));    // second removes a

    EXPECT_EQ (second.getFavorites(), juce::StringArray ("b", "c"));
    EXPECT_EQ (fileText(), "{\"version\": 1, \"ids\": [\"b\", \"c\"]}");

    ASSERT_TRUE (first.reloadFavorites (false));
    EXPECT_EQ (first.getFavorites(), juce::StringArray ("b", "c"));
    EXPECT_FALSE (first.isFavorite ("a"));
}

// A file whose content cannot be read at save time is kept beside the new
// one, and the list keeps what it held; something that is not a file at all
// (a pipe) is replaced, keeping every id this instance last saw rather than
// merging with an empty list.
TEST (Favorites, ASaveOverAnUnreadableFileLosesNothing)
{
    for (const juce::String what : { "not UTF-8", "over the size cap", "a pipe" })
    {
        TemporaryDataRoot data;
        PresetManager manager;
        ASSERT_TRUE (manager.setFavorite ("a", true));
        ASSERT_TRUE (manager.setFavorite ("b", true));

        const auto file = getFavoritesFile();
        std::unique_ptr<NamedPipe> pipe;
        if (what == "not UTF-8")
        {
            ASSERT_TRUE (file.replaceWithData ("{\"ids\": [\"\xff\xfe\"]}", 15));
        }
        else if (what == "over the size cap")
        {
            ASSERT_TRUE (file.replaceWithText ("{\"version\": 1, \"ids\": [\"a\"]}"));
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), FavoritesFile::maxFileBytes + 1), 0);
        }
        else
        {
            ASSERT_TRUE (file.deleteFile());
            pipe = std::make_unique<NamedPipe> (file);
            ASSERT_TRUE (pipe->wasCreated());
        }

        juce::MemoryBlock before;
        if (pipe == nullptr)
        {
            ASSERT_TRUE (file.loadFileAsData (before));
        }

        EXPECT_TRUE (manager.setFavorite ("c", true)) << what;
        EXPECT_EQ (manager.getFavorites(), juce::StringArray ("a", "b", "c")) << what;
        EXPECT_EQ (fileText(), "{\"version\": 1, \"ids\": [\"a\", \"b\", \"c\"]}") << what;

        const auto kept = manager.takeSetAsideFavoritesFile();
        if (pipe != nullptr)
        {
            EXPECT_EQ (kept, juce::File()) << what;
        }
        else
        {
            juce::MemoryBlock after;
            ASSERT_TRUE (kept.loadFileAsData (after)) << what;
            EXPECT_TRUE (after == before) << what;
        }
    }
}

// A file that cannot be decoded when the plug-in starts gives the ids that can
// still be read from it, starred. The first star keeps it beside a fresh file
// that holds those ids and the star, and the store tells of it once. A file
// found unreadable again later is kept under a name of its own.
TEST (Favorites, AFileThatCannotBeDecodedIsKeptBesideAFreshOne)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::StringArray recovered;
    };

    const auto bytesOf = [] (const char* text, std::initializer_list<unsigned char> tail = {})
    {
        juce::MemoryBlock block (text, strlen (text));
        for (auto byte : tail)
            block.append (&byte, 1);
        return block;
    };

    const Case cases[] = {
        { "valid JSON and two stray brackets", bytesOf (R"({"version": 1, "ids": ["a", "b"]})", { ']', '}' }), { "a", "b" } },
        { "valid JSON and two stray bytes", bytesOf (R"({"version": 1, "ids": ["a", "b"]})", { 0xff, 0xfe }), { "a", "b" } },
        { "a lone lead byte at the end", bytesOf (R"({"version": 1, "ids": ["a"]})", { 0xf0 }), { "a" } },
        { "a top-level array", bytesOf (R"(["a", "b", 7])"), { "a", "b", "7" } },
        { "a truncated object", bytesOf (R"({"version": 1, "ids": ["a", "b")"), { "a", "b" } },
        { "an object cut inside an id", bytesOf (R"({"version": 1, "ids": ["a", "b", "c)"), { "a", "b" } },
        { "an object cut after a comma", bytesOf (R"({"version": 1, "ids": ["a", )"), { "a" } },
        { "an object cut before its ids", bytesOf (R"({"version": 1, "ids)"), {} },
        { "a truncated array", bytesOf (R"(["a", "b")"), { "a", "b" } },
        { "nesting deeper than 8", bytesOf (R"({"version": 1, "ids": [[[[[[[[["a"]]]]]]]]]})"), {} },
        { "a number the parser cannot hold", bytesOf (R"({"version": 1, "ids": ["a", -9223372036854775808]})"), {} },
        { "an integer beyond 64 bits", bytesOf (R"({"version": 1, "ids": [123456789012345678901234567890]})"), {} },
    };

    const auto bytesIn = [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    };

    for (const auto& c : cases)
    {
        TemporaryDataRoot data;
        const auto file = getFavoritesFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        PresetManager manager;
        EXPECT_EQ (manager.getFavorites(), c.recovered) << c.what;
        for (const auto& id : c.recovered)
            EXPECT_TRUE (manager.isFavorite (id)) << c.what << " " << id;
        EXPECT_EQ (manager.takeSetAsideFavoritesFile(), juce::File()) << c.what << ": reading sets nothing aside";

        EXPECT_TRUE (manager.setFavorite ("new", true)) << c.what;
        const auto kept = manager.takeSetAsideFavoritesFile();
        EXPECT_EQ (kept, getDataFolder().getChildFile ("favorites-unreadable.json")) << c.what;
        EXPECT_TRUE (bytesIn (kept) == c.bytes) << c.what;
        auto expected = c.recovered;
        expected.add ("new");
        EXPECT_EQ (fileText(), FavoritesFile::toJson (expected)) << c.what;

        EXPECT_TRUE (manager.saveFavorites()) << c.what;
        manager.mergeFavoritesCsv ("merged");
        expected.add ("merged");
        EXPECT_EQ (manager.takeSetAsideFavoritesFile(), juce::File()) << c.what << ": told once";

        PresetManager next;
        EXPECT_EQ (next.getFavorites(), expected) << c.what;

        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_TRUE (next.setFavorite ("later", true)) << c.what;
        const auto keptAgain = next.takeSetAsideFavoritesFile();
        EXPECT_EQ (keptAgain, getDataFolder().getChildFile ("favorites-unreadable-2.json")) << c.what;
        EXPECT_TRUE (bytesIn (keptAgain) == c.bytes) << c.what;
        EXPECT_TRUE (bytesIn (kept) == c.bytes) << c.what << ": the first kept file stays";
        EXPECT_TRUE (next.isFavorite ("later")) << c.what;
    }
}

// Ids outside the Basic Multilingual Plane are written as JSON surrogate
// pairs; they read back as the characters they were.
TEST (Favorites, IdsOutsideTheBasicPlaneRoundTrip)
{
    const juce::StringArray ids {
        juce::String (juce::CharPointer_UTF8 ("user.\xf0\x9f\x98\x80")),
        juce::String (juce::CharPointer_UTF8 ("user.\xf0\x9d\x84\x9e clef \xe2\x82\xac")),
        juce::String (juce::CharPointer_UTF8 ("\xf4\x8f\xbf\xbf")),
    };

    TemporaryDataRoot data;
    PresetManager manager;
    for (const auto& id : ids)
        ASSERT_TRUE (manager.setFavorite (id, true));

    EXPECT_TRUE (fileText().contains ("\\ud83d\\ude00"));

    PresetManager next;
    ASSERT_EQ (next.getFavorites(), ids);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_STREQ (next.getFavorites()[i].toRawUTF8(), ids[i].toRawUTF8());
    EXPECT_TRUE (next.isFavorite (ids[0]));

    ASSERT_TRUE (next.setFavorite ("other", true));
    ASSERT_TRUE (manager.reloadFavorites (true));
    EXPECT_EQ (manager.getFavorites(), juce::StringArray (ids[0], ids[1], ids[2], "other"));
}

TEST (Favorites, MergeFromState)
{
    TemporaryDataRoot data;
    PresetManager manager;
    ASSERT_TRUE (manager.setFavorite ("a", true));
    getFavoritesFile().setLastModificationTime (juce::Time (2020, 1, 1, 0, 0));
    ASSERT_FALSE (manager.reloadFavorites (false));

    manager.mergeFavoritesCsv ("a, ,factory.default,a");
    EXPECT_EQ (getFavoritesFile().getLastModificationTime().getYear(), 2020); // nothing new, nothing written

    manager.mergeFavoritesCsv (" b ,a,c,b");
    EXPECT_EQ (manager.getFavorites(), juce::StringArray ("a", "b", "c"));
    EXPECT_EQ (fileText(), "{\"version\": 1, \"ids\": [\"a\", \"b\", \"c\"]}");
}

TEST (Favorites, MergeIsThreeWay)
{
    using FavoritesFile::merge;
    const juce::StringArray base { "a", "b" };

    EXPECT_EQ (merge (base, { "a", "b", "x" }, { "a", "b", "y" }), juce::StringArray ("a", "b", "x", "y"));
    EXPECT_EQ (merge (base, { "a" }, { "a", "b" }), juce::StringArray ("a"));     // removed here
    EXPECT_EQ (merge (base, { "a", "b" }, { "b" }), juce::StringArray ("b"));     // removed there
    EXPECT_EQ (merge (base, { "b", "a" }, { "a", "b" }), juce::StringArray ("b", "a"));
}
