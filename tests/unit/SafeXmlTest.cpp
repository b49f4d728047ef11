#include "Presets/SafeXml.h"

#include "Presets/PresetFile.h"
#include "Presets/PresetParameters.h"

#include "HostileXml.h"
#include "NamedPipe.h"
#include "SparseFile.h"
#include "Stopwatch.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
    juce::File writeTemporary (const juce::TemporaryFile& temp, const juce::String& text)
    {
        temp.getFile().replaceWithText (text, false, false, nullptr);
        return temp.getFile();
    }

    // Fails the test when a refusal took more than a second.
    template <typename Fn>
    void expectQuickRefusal (Fn&& fn, const char* what)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (fn(), nullptr) << what;
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1)) << what;
    }

    // The text in UTF-16 of either byte order, after a byte-order mark.
    std::string utf16Bytes (const juce::String& text, bool littleEndian)
    {
        std::string bytes;
        const auto put = [&] (juce::uint16 unit)
        {
            const auto low = (char) (unit & 0xff), high = (char) (unit >> 8);
            bytes += littleEndian ? low : high;
            bytes += littleEndian ? high : low;
        };

        put (0xfeff);
        for (auto* unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
            put ((juce::uint16) *unit);
        return bytes;
    }
}

TEST (SafeXml, ParsesAPresetDocument)
{
    const auto xml = SafeXml::parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                     "<PARAMETERS presetId=\"a&amp;b\"><PARAM id=\"swing\" value=\"0.5\"/>"
                                     "<!-- note --><PatternLibrary><Pattern index=\"0\"/></PatternLibrary></PARAMETERS>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetId"), "a&b");
    EXPECT_EQ (xml->getNumChildElements(), 2);
}

TEST (SafeXml, TrailingTerminatorIsIgnoredButInnerZeroBytesAreNot)
{
    const char terminated[] = "<PARAMETERS presetId=\"x\"/>\0\0";
    EXPECT_NE (SafeXml::parse (terminated, sizeof (terminated) - 1), nullptr);

    const char inner[] = "<PARAMETERS presetId=\"x\"/>\0<More/>";
    EXPECT_EQ (SafeXml::parse (inner, sizeof (inner) - 1), nullptr);
}

TEST (SafeXml, RefusesHostileOrBrokenText)
{
    juce::TemporaryFile secret;
    writeTemporary (secret, "TOP-SECRET");

    const juce::String billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<PARAMETERS presetId=\"&lol3;\"/>";

    const juce::String systemEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY x SYSTEM \"" + secret.getFile().getFullPathName() + "\">]>"
        "<PARAMETERS presetId=\"&x;\"/>";

    const juce::String cases[] = {
        billionLaughs,
        systemEntity,
        "<!doctype p><PARAMETERS/>",
        "<PARAMETERS presetId=\"&unknown;\"/>",
        "<PARAMETERS>",
        "<PARAMETERS",
        "<PARAMETERS></Other>",
        "<PARAMETERS/><Second/>",
        "<PARAMETERS><a></PARAMETERS></a>",
        "",
        "   ",
        "plain text",
        "<a><b><c><d><e><f><g><h><i/></h></g></f></e></d></c></b></a>",
        // JUCE's parser never returns from a processing instruction followed
        // by text inside an element. The fuzzer reached one through tags that
        // JUCE ends early, at a character no tag may hold.
        "<PARAMETERS><?p?>x</PARAMETERS>",
        // "<??>" is written in two halves, which no compiler reads as a trigraph.
        "<?" "?><PARAMETERS p=\"\"d=\"\"><PatternLibrary \"\"<?\"\"?>0</PatternLibrary></PARAMETERS>",
        "<?" "?><PARAMETERS e=\"\"><PatternLibrary><P \"<?\"\"?>\"\"\"/></PatternLibrary></PARAMETERS>",
        "<PARAMETERS\"a\"/>",
        "<PARAMETERS a=\"1\" <b/>",
        "<PARAMETERS a/>",
        "< PARAMETERS/>",
        "<PARAMETERS></PARAMETERS x=\"1\">",
        // References JUCE's reader reads past: malformed, or unknown, whose
        // ";" it looks for as far as the document goes.
        "<PARAMETERS a=\"&#x\" b=\"<?p?>x\"/>",
        "<PARAMETERS a=\"&#12z;\"/>",
        "<PARAMETERS a=\"&nbsp;\"/>",
        "<PARAMETERS>&</PARAMETERS>",
        "<PARAMETERS>&lt</PARAMETERS>",
    };

    for (const auto& text : cases)
        expectQuickRefusal ([&] { return SafeXml::parse (text); }, text.substring (0, 60).toRawUTF8());

    EXPECT_NE (SafeXml::parse ("<a><b><c><d><e><f><g><h/></g></f></e></d></c></b></a>"), nullptr);
    EXPECT_NE (SafeXml::parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS>x</PARAMETERS>"), nullptr);
    const auto escaped = SafeXml::parse ("<PARAMETERS a=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\"\n\tb = 'x' >&amp;<c/></PARAMETERS >");
    ASSERT_NE (escaped, nullptr);
    EXPECT_EQ (escaped->getStringAttribute ("a"), "&<>\"'AB");
}

// A character has one encoding. JUCE's decoder reads an overlong form as the
// short character, so such bytes could hide markup from the checks or end a
// value at a zero; both readers refuse them, with the other malformed forms.
TEST (SafeXml, BothReadersRefuseBytesThatAreNotUtf8)
{
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        { "overlong zero in a value", "<PARAMETERS presetId=\"a\xc0\x80" "b\"/>" },
        { "three-byte overlong zero", "<PARAMETERS presetId=\"a\xe0\x80\x80" "b\"/>" },
        { "overlong markup", "<PARAMETERS presetId=\"x\">\xc0\xbc!DOCTYPE p\xc0\xbe</PARAMETERS>" },
        { "four-byte overlong", "<PARAMETERS presetId=\"\xf0\x80\x81\x81\"/>" },
        { "surrogate", "<PARAMETERS presetId=\"\xed\xa0\x80\"/>" },
        { "above U+10FFFF", "<PARAMETERS presetId=\"\xf4\x90\x80\x80\"/>" },
        { "lone continuation byte", "<PARAMETERS presetId=\"\x80\"/>" },
        { "sequence cut short", "<PARAMETERS presetId=\"x\"/>\xe2\x82" },
    };

    const juce::TemporaryFile temp;
    for (const auto& c : cases)
    {
        EXPECT_EQ (SafeXml::parse (c.bytes.data(), c.bytes.size()), nullptr) << c.what;
        ASSERT_TRUE (temp.getFile().replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE (SafeXml::readValueTree (temp.getFile()).isValid()) << c.what;
    }

    const std::string valid = "<PARAMETERS presetId=\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\"/>";
    ASSERT_NE (SafeXml::parse (valid.data(), valid.size()), nullptr);
    ASSERT_TRUE (temp.getFile().replaceWithData (valid.data(), valid.size()));
    EXPECT_EQ (SafeXml::readValueTree (temp.getFile()).getProperty ("presetId").toString(),
               juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e")));
}

// A pipe named like a preset would block a plain open until some writer came;
// links to regular files are still read.
TEST (SafeXml, ReadsOnlyRegularFilesWithoutWaiting)
{
    const TemporaryDataRoot folder;
    const auto dir = folder.root();

    const NamedPipe pipe (dir.getChildFile ("pipe.preset"));
    ASSERT_TRUE (pipe.wasCreated());
    const auto regular = dir.getChildFile ("real.preset");
    ASSERT_TRUE (regular.replaceWithText ("<PARAMETERS presetId=\"x\"/>"));
    const auto linkToRegular = dir.getChildFile ("link.preset");
    const auto linkToPipe = dir.getChildFile ("pipe-link.preset");
    ASSERT_TRUE (regular.createSymbolicLink (linkToRegular, true));
    ASSERT_TRUE (pipe.getFile().createSymbolicLink (linkToPipe, true));

    for (const auto& path : { pipe.getFile(), linkToPipe })
    {
        std::unique_ptr<juce::XmlElement> xml;
        EXPECT_TRUE (pipe.returnsPromptly ([&] { xml = SafeXml::readFile (path); })) << path.getFileName();
        EXPECT_EQ (xml, nullptr) << path.getFileName();
    }

    const auto viaLink = SafeXml::readFile (linkToRegular);
    ASSERT_NE (viaLink, nullptr);
    EXPECT_EQ (viaLink->getStringAttribute ("presetId"), "x");
}

TEST (SafeXml, AttributesPerElementAndNamesPerDocumentAreCapped)
{
    const auto withAttributes = [] (int count)
    {
        juce::String text ("<PARAMETERS");
        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"v\"";
        return text + "/>";
    };
    const auto withNames = [] (int count)
    {
        return "<PARAMETERS>" + juce::String::repeatedString ("<c/>", count - 1) + "</PARAMETERS>";
    };

    EXPECT_NE (SafeXml::parse (withAttributes (SafeXml::maxAttributesPerElement)), nullptr);
    EXPECT_EQ (SafeXml::parse (withAttributes (SafeXml::maxAttributesPerElement + 1)), nullptr);
    EXPECT_NE (SafeXml::parse (withNames (SafeXml::maxNamesPerDocument)), nullptr);
    EXPECT_EQ (SafeXml::parse (withNames (SafeXml::maxNamesPerDocument + 1)), nullptr);

    // A repeated attribute would leave two properties of one name in the tree.
    EXPECT_NE (SafeXml::parse ("<PARAMETERS a = \"1\" ab='=' b=\"a=\"/>"), nullptr);
    EXPECT_EQ (SafeXml::parse ("<PARAMETERS a=\"1\" b=\"2\" a=\"3\"/>"), nullptr);
    EXPECT_EQ (SafeXml::parse ("<PARAMETERS><c x='1' x ='1'/></PARAMETERS>"), nullptr);
}

// New names and long property lists are what make JUCE's XML and tree code
// slow: within the size limit no document takes long, accepted or not.
TEST (SafeXml, HostileDocumentsWithinTheSizeLimitAreHandledQuickly)
{
    std::string spread ("<PARAMETERS>");
    for (int element = 0; spread.size() < (size_t) SafeXml::maxDocumentBytes - 200; ++element)
        spread += "<e" + std::to_string (element) + " a=\"\" b=\"\"/>";
    spread += "</PARAMETERS>";

    const std::pair<const char*, std::string> cases[] = {
        { "30,000 attributes on the root", HostileXml::rootWithAttributes ("x", 30000) },
        { "attributes on the root filling the document", HostileXml::rootWithAttributes ("x", 270000) },
        { "names spread over elements", spread },
        { "at the caps", HostileXml::documentAtTheCaps ("x") },
    };

    for (const auto& [what, text] : cases)
    {
        ASSERT_LE (text.size(), (size_t) SafeXml::maxDocumentBytes) << what;
        const auto seconds = secondsToRun ([&text = text]
        {
            if (const auto xml = SafeXml::parse (text.data(), text.size()))
                juce::ValueTree::fromXml (*xml).createXml();
        });
        EXPECT_LT (seconds, hostileInputSeconds) << what;
    }

    const auto atTheCaps = HostileXml::documentAtTheCaps ("x");
    EXPECT_NE (SafeXml::parse (atTheCaps.data(), atTheCaps.size()), nullptr);
}

TEST (SafeXml, RefusesDeepNestingWithoutRecursing)
{
    const auto deep = juce::String::repeatedString ("<n>", 50000) + juce::String::repeatedString ("</n>", 50000);

    expectQuickRefusal ([&] { return SafeXml::parse (deep); }, "50000 nested elements");
}

TEST (SafeXml, RefusesBinaryAndOversizedFiles)
{
    juce::TemporaryFile garbage, empty, huge, zeroByte;

    juce::MemoryBlock noise (4096);
    juce::Random random (1234);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    garbage.getFile().replaceWithData (noise.getData(), noise.getSize());
    empty.getFile().replaceWithData ("", 0);
    zeroByte.getFile().replaceWithData ("<a>\0</a>", 8);

    // A 100 MB document: refused from its size alone.
    ASSERT_TRUE (writeSparseFile (huge.getFile(), "<PARAMETERS presetId=\"x\" presetPack=\"User\">", 100 * 1024 * 1024,
                                  "</PARAMETERS>"));

    expectQuickRefusal ([&] { return SafeXml::readFile (garbage.getFile()); }, "binary garbage");
    expectQuickRefusal ([&] { return SafeXml::readFile (empty.getFile()); }, "empty file");
    expectQuickRefusal ([&] { return SafeXml::readFile (zeroByte.getFile()); }, "zero byte");
    expectQuickRefusal ([&] { return SafeXml::readFile (huge.getFile()); }, "100 MB file");
    expectQuickRefusal ([&] { return SafeXml::readFile (juce::File ("/nonexistent/trellum.preset")); }, "missing file");
    expectQuickRefusal ([&] { return SafeXml::readFile (juce::File::getSpecialLocation (juce::File::tempDirectory)); }, "folder");
    EXPECT_FALSE (SafeXml::readValueTree (huge.getFile()).isValid());
}

// Well-formed files that JUCE's own reader takes are read too, under the same
// checks: UTF-16 after a byte-order mark, and comments or processing
// instructions after the root element.
TEST (SafeXml, ReadsUtf16FilesAndCommentsAfterTheRootAsJuceDoes)
{
    const TemporaryDataRoot folder;
    const auto dir = folder.root();

    auto state = createDefaultPresetState();
    state.setProperty ("presetId", "user.wide", nullptr);
    state.setProperty ("presetPack", "User", nullptr);
    state.setProperty ("presetName", juce::String::fromUTF8 ("Caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9d\x84\x9e"), nullptr);
    const auto plain = dir.getChildFile ("plain.preset");
    ASSERT_TRUE (writePresetFile (plain, state));
    const auto plainTree = SafeXml::readValueTree (plain);
    ASSERT_TRUE (plainTree.isValid());
    const auto text = plain.loadFileAsString();

    const auto write = [&dir] (const char* name, const std::string& bytes)
    {
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    };

    const auto readAlike = [&plainTree] (const juce::File& file, const char* what)
    {
        EXPECT_TRUE (SafeXml::readValueTree (file).isEquivalentTo (plainTree)) << what;
        EXPECT_TRUE (readPresetTree (file).isEquivalentTo (plainTree)) << what;
        EXPECT_TRUE (readPresetListingTree (file).isValid()) << what;
        const auto xml = SafeXml::readFile (file);
        ASSERT_NE (xml, nullptr) << what;
        EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (plainTree)) << what;
        const auto juceRead = juce::parseXML (file);
        ASSERT_NE (juceRead, nullptr) << what;
        EXPECT_TRUE (juce::ValueTree::fromXml (*juceRead).isEquivalentTo (plainTree)) << what << ": as JUCE reads it";
    };

    readAlike (write ("le.preset", utf16Bytes (text, true)), "UTF-16 little-endian");
    readAlike (write ("be.preset", utf16Bytes (text, false)), "UTF-16 big-endian");

    const auto trailer = "<!-- kept by hand -->\r\n<?editor note=\"x\"?>\r\n  <!---->\r\n";
    readAlike (write ("trailer.preset", (text + trailer).toStdString()), "comment and instruction after the root");
    readAlike (write ("wide-trailer.preset", utf16Bytes (text + trailer, true)), "both");
    // A state the host hands back is read as the plug-in wrote it, nothing after its root.
    EXPECT_EQ (SafeXml::parse ("<PARAMETERS a=\"1\"/><!-- c --><?p x?>"), nullptr);

    // Anything else after the root, and UTF-16 that does not decode, is refused.
    const juce::String refusedAfterRoot[] = {
        "<PARAMETERS/><!-- c --><Second/>",
        "<PARAMETERS/><!-- unclosed",
        "<PARAMETERS/><?p",
        "<PARAMETERS/><!DOCTYPE p>",
        "<PARAMETERS></PARAMETERS><![CDATA[x]]>",
        "<PARAMETERS/></PARAMETERS>",
    };
    for (const auto& refused : refusedAfterRoot)
    {
        const auto file = write ("refused.preset", refused.toStdString());
        expectQuickRefusal ([&file] { return SafeXml::readFile (file); }, refused.toRawUTF8());
        EXPECT_FALSE (SafeXml::readValueTree (file).isValid()) << refused;
    }

    const auto wide = utf16Bytes ("<PARAMETERS presetId=\"x\" presetPack=\"User\"/>", true);
    const auto deep = juce::String::repeatedString ("<n>", 50) + juce::String::repeatedString ("</n>", 50);
    const std::pair<const char*, std::string> refusedWide[] = {
        { "odd byte count", wide + "<" },
        { "lone high surrogate", wide.substr (0, 4) + "\x3d\xd8" + wide.substr (4) },
        { "lone low surrogate", wide.substr (0, 4) + std::string ("\x00\xdc", 2) + wide.substr (4) },
        { "high surrogate at the end", wide + "\x3d\xd8" },
        { "entity declaration", utf16Bytes ("<!DOCTYPE p [<!ENTITY x \"y\">]><PARAMETERS presetId=\"&x;\"/>", true) },
        { "deep nesting", utf16Bytes (deep, false) },
        { "mark alone", utf16Bytes ({}, true) },
    };
    for (const auto& [what, bytes] : refusedWide)
    {
        const auto file = write ("refused.preset", bytes);
        expectQuickRefusal ([&file] { return SafeXml::readFile (file); }, what);
        EXPECT_FALSE (SafeXml::readValueTree (file).isValid()) << what;
    }
    EXPECT_TRUE (SafeXml::readValueTree (write ("wide.preset", wide)).isValid());
}
