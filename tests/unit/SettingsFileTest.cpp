/*
 * Checks how the tooltips choice is read from and written to settings.json. Each test makes a
 * TemporaryDataRoot first, so the data folder lies under a scratch root, then puts a file, pipe or
 * folder in place and compares results, file text and folder listing. Reading falls back to true
 * whenever the file gives no clear false. A failed write returns false but leaves its value in
 * memory for later reads, so the tests that provoke one go on to a write that succeeds.
 */
#include "Presets/PresetFolders.h"
#include "UI/Layout/SettingsFile.h"

#include "NamedPipe.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
    void writeSettings (const juce::String& text)
    {
        const auto file = SettingsFile::getFile();
        file.getParentDirectory().createDirectory();
        // Writes plain UTF-8 without a byte order mark and leaves line endings as they are, so the
        // file holds just the given text. A failed assertion leaves only this helper; the calling
        // test runs on with the failure recorded.
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    // Every entry of the folder, hidden ones included.
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        // Folder order depends on the file system, so the names are sorted before being compared.
        names.sort (false);
        return names;
    }

    // Files larger than a few bytes cannot be written while this lives, so
    // that a write fails even for root.
    struct FileSizeLimit
    {
        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored, the write returns an error instead.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered. Keeping the hard limit lets the destructor raise the
            // soft one again without special rights.
            const rlimit limited { bytes, previous.rlim_max };
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~FileSizeLimit()
        {
            // The limit is lifted before the handler returns, so the default action is never in
            // force while the small limit still holds.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };
}

TEST (SettingsFile, ReadsTheTooltipsSetting)
{
    struct Case
    {
        const char* text;
        bool expected;
    };

    // Only a real false, or the word in any letter case with blanks around it, turns tooltips off.
    // The \n in the raw string is a JSON escape, so the value ends in a newline that has to be
    // trimmed. Other types, a missing key, a different top-level value and a cut-off object all
    // read as true.
    const Case cases[] = {
        { R"({"tooltips": false})", false },
        { R"({"tooltips": true})", true },
        { R"({"tooltips": "false"})", false },
        { R"({"tooltips": "FALSE"})", false },
        { R"({"tooltips": "  False \n"})", false },
        { R"({"tooltips": "no"})", true },
        { R"({"tooltips": "0"})", true },
        { R"({"tooltips": ""})", true },
        { R"({"tooltips": 0})", true },
        { R"({"tooltips": null})", true },
        { R"({"tooltips": [false]})", true },
        { R"({"other": false})", true },
        { "{}", true },
        { "", true },
        { "[false]", true },
        { "false", true },
        { R"({"tooltips": false)", true },
        { "tooltips=false", true },
    };

    TemporaryDataRoot data;
    EXPECT_TRUE (SettingsFile::readTooltips()); // no file

    for (const auto& c : cases)
    {
        writeSettings (c.text);
        EXPECT_EQ (SettingsFile::readTooltips(), c.expected) << c.text;
    }

    // Damaged beyond what the parser could take.
    writeSettings ("{\"tooltips\": false, \"x\": " + juce::String::repeatedString ("[", 100000) + "}");
    // The false stands intact before the damage, so true shows that the text was refused as a
    // whole and not read as far as it went.
    EXPECT_TRUE (SettingsFile::readTooltips());

    // Over the 64 KiB a settings file may take.
    writeSettings ("{\"tooltips\": false, \"pad\": \"" + juce::String::repeatedString ("x", 70000) + "\"}");
    EXPECT_TRUE (SettingsFile::readTooltips());

    // A folder of that name is not a settings file.
    SettingsFile::getFile().deleteFile();
    SettingsFile::getFile().createDirectory();
    EXPECT_TRUE (SettingsFile::readTooltips());
}

TEST (SettingsFile, APipeInPlaceOfTheFileNeverHangsTheReader)
{
    TemporaryDataRoot data;
    ASSERT_TRUE (SettingsFile::getFile().getParentDirectory().createDirectory().wasOk());
    const NamedPipe pipe (SettingsFile::getFile());
    ASSERT_TRUE (pipe.wasCreated());

    // Starts as false, so the true expected below can only come from the reader.
    bool tooltips = false;
    // A plain open of a pipe for reading waits until someone opens it for writing, which nobody
    // does here.
    EXPECT_TRUE (pipe.returnsPromptly ([&] { tooltips = SettingsFile::readTooltips(); }));
    EXPECT_TRUE (tooltips);
}

TEST (SettingsFile, WriteKeepsOtherKeysAndLeavesNoTemporaryFile)
{
    TemporaryDataRoot data;
    writeSettings (R"({"theme": "dark", "tooltips": true, "recent": {"a": [1, 2]}})");

    EXPECT_TRUE (SettingsFile::writeTooltips (false));
    // Comparing the whole text shows that key order, spacing and nested values survive and only
    // the one value is replaced.
    EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), R"({"theme": "dark", "tooltips": false, "recent": {"a": [1, 2]}})");
    EXPECT_FALSE (SettingsFile::readTooltips());
    EXPECT_EQ (namesIn (getDataFolder()), juce::StringArray ("settings.json"));

    EXPECT_TRUE (SettingsFile::writeTooltips (true));
    EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), R"({"theme": "dark", "tooltips": true, "recent": {"a": [1, 2]}})");
    EXPECT_TRUE (SettingsFile::readTooltips());
}

TEST (SettingsFile, WriteCreatesTheFolderAndReplacesADamagedFile)
{
    TemporaryDataRoot data;
    ASSERT_FALSE (getDataFolder().exists());

    EXPECT_TRUE (SettingsFile::writeTooltips (false));
    EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), R"({"tooltips": false})");

    // An array, a cut-off object and a bare string: none gives an object whose keys could be kept,
    // so the result holds the one key alone.
    for (const auto* damaged : { "[1, 2]", "{\"tooltips\": tru", "\"text\"" })
    {
        writeSettings (damaged);
        EXPECT_TRUE (SettingsFile::writeTooltips (false)) << damaged;
        EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), R"({"tooltips": false})") << damaged;
    }
}

TEST (SettingsFile, FailedWriteKeepsTheOldFileAndTheValueInMemory)
{
    TemporaryDataRoot data;
    const juce::String old = R"({"tooltips": true, "theme": "dark"})";
    writeSettings (old);

    {
        // Eight bytes are fewer than the new text needs. The limit holds for the whole process, so
        // the inner scope keeps it to this one write.
        const FileSizeLimit limit (8);
        EXPECT_FALSE (SettingsFile::writeTooltips (false));
    }

    // The old text must be whole, so a write may not cut the file short before the new content is
    // complete.
    EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), old);
    EXPECT_EQ (namesIn (getDataFolder()), juce::StringArray ("settings.json"));
    EXPECT_FALSE (SettingsFile::readTooltips()); // an editor opened later still sees the choice

    // Once a write succeeds, the file is the truth again.
    EXPECT_TRUE (SettingsFile::writeTooltips (false));
    EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), R"({"tooltips": false, "theme": "dark"})");
    // The file now disagrees with the last value written. Reading true shows that the false kept
    // in memory is no longer used.
    writeSettings (R"({"tooltips": true})");
    EXPECT_TRUE (SettingsFile::readTooltips());
}

TEST (SettingsFile, DataFolderThatCannotBeMadeKeepsTheValueInMemory)
{
    TemporaryDataRoot data;
    // The maker's folder name is taken by a file.
    ASSERT_TRUE (data.root().getChildFile ("DORVANE").replaceWithText ("x"));

    // A folder can't be created where a file already has its name, so there is nowhere to write.
    EXPECT_FALSE (SettingsFile::writeTooltips (false));
    EXPECT_FALSE (SettingsFile::readTooltips());
    EXPECT_EQ (data.root().getChildFile ("DORVANE").loadFileAsString(), "x");

    ASSERT_TRUE (data.root().getChildFile ("DORVANE").deleteFile());
    // Writes the opposite of the remembered false, so the read below can't pass on the old value.
    EXPECT_TRUE (SettingsFile::writeTooltips (true));
    EXPECT_TRUE (SettingsFile::readTooltips());
}

// A file the reader cannot take in (not UTF-8, over the size cap, nested too
// deep, a number the parser cannot hold), or whose rewritten form the reader
// would refuse (raw control characters grow sixfold as JSON escapes), is kept
// beside a fresh file that holds the new choice, so that the next start reads
// it. A file found so again later is kept under a name of its own.
TEST (SettingsFile, AFileTheReaderCannotTakeIsKeptBesideAFreshOne)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        // What reading gives while the odd file is in place. The test then writes the opposite, so
        // the fresh file can't be mistaken for that earlier result.
        bool readsAs;
    };

    // The tail is added as raw bytes because these are not valid UTF-8 and so can't be part of the
    // text.
    const auto bytesOf = [] (const juce::String& text, std::initializer_list<unsigned char> tail = {})
    {
        juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
        for (auto byte : tail)
            block.append (&byte, 1);
        return block;
    };

    // All rows but the last store false and read as true, since the file is refused. The last can
    // be read: its 60000 control characters fit into 64 KiB, but as six-character escapes they
    // would take 360000 bytes.
    const Case cases[] = {
        { "trailing 0xFF", bytesOf (R"({"tooltips": false})", { 0xff }), true },
        { "lone lead byte at the end", bytesOf (R"({"tooltips": false, "x": "a"})", { 0xf0 }), true },
        { "lone lead byte inside a string", bytesOf (R"({"tooltips": false, "x": ")", { 0xe2, '"', '}' }), true },
        { "number beyond 64 bits", bytesOf (R"({"tooltips": false, "n": -9223372036854775808})"), true },
        { "over the size cap", bytesOf ("{\"tooltips\": false, \"pad\": \"" + juce::String::repeatedString ("x", 70000) + "\"}"), true },
        { "nested too deep", bytesOf ("{\"tooltips\": false, \"x\": " + juce::String::repeatedString ("[", 100000) + "}"), true },
        { "raw control characters", bytesOf ("{\"tooltips\": true, \"notes\": \"" + juce::String::repeatedString ("\x01", 60000) + "\"}"), true },
    };

    const auto bytesIn = [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    };

    for (const auto& c : cases)
    {
        // A new root for each row, so both names for kept files are free at the start.
        TemporaryDataRoot data;
        const auto file = SettingsFile::getFile();
        const auto kept = file.getSiblingFile ("settings-unreadable.json");
        const auto keptAgain = file.getSiblingFile ("settings-unreadable-2.json");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_EQ (SettingsFile::readTooltips(), c.readsAs) << c.what;
        EXPECT_FALSE (kept.exists()) << c.what << ": reading sets nothing aside";
        EXPECT_TRUE (SettingsFile::writeTooltips (! c.readsAs)) << c.what;

        // Compared byte by byte, as loading the file as text could alter the invalid bytes.
        EXPECT_TRUE (bytesIn (kept) == c.bytes) << c.what;
        EXPECT_EQ (file.loadFileAsString(), c.readsAs ? R"({"tooltips": false})" : R"({"tooltips": true})") << c.what;
        EXPECT_EQ (SettingsFile::readTooltips(), ! c.readsAs) << c.what;

        // The same bytes again, now with the first name taken, so the second copy has to go to the
        // name ending in 2.
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_TRUE (SettingsFile::writeTooltips (! c.readsAs)) << c.what;
        EXPECT_TRUE (bytesIn (keptAgain) == c.bytes) << c.what;
        EXPECT_TRUE (bytesIn (kept) == c.bytes) << c.what << ": the first kept file stays";
        EXPECT_EQ (SettingsFile::readTooltips(), ! c.readsAs) << c.what;
    }
}
