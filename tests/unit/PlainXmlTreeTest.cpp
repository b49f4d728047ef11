/*
 * Feeds XML text to the fast plain reader, to the normal file reading path and to JUCE's parser,
 * and requires that they agree. buildsPlainly tells whether the plain reader takes a text itself,
 * while expectSameAsJuce writes the text to a file and compares both the full read and the shorter
 * listing read with JUCE's result. The texts go from hand-written fragments and documents at the
 * size limits to whole presets written by the plug-in, and end with random edits of such a preset.
 */
#include "Presets/PlainXmlTree.h"
#include "Presets/PresetFile.h"
#include "Presets/PresetParameters.h"
#include "Presets/PresetTags.h"
#include "Presets/SafeXml.h"
#include "Processor/TrellumAudioProcessor.h"

#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

// Files in the plain form are read without JUCE's parser. Whatever the text,
// reading a file must give what JUCE's parser gives: the same tree, or none.
namespace
{
    // createXml gives null for an invalid tree, so the placeholder keeps the comparison and its
    // message usable.
    juce::String textOf (const juce::ValueTree& tree)
    {
        const auto xml = tree.createXml();
        return xml != nullptr ? xml->toString() : juce::String ("(no tree)");
    }

    // What JUCE's parser, behind the same checks, makes of the bytes.
    juce::ValueTree throughJuce (const std::string& bytes)
    {
        // A refused text gives a null element and so an invalid tree, which is how
        // expectSameAsJuce recognises that there is nothing to read.
        const auto element = SafeXml::parse (bytes.data(), bytes.size());
        return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
    }

    // Only the answer matters here; the tree is thrown away, and its content is checked through
    // the file by expectSameAsJuce.
    bool buildsPlainly (const std::string& bytes)
    {
        juce::ValueTree tree;
        return PlainXmlTree::build (bytes.data(), bytes.data() + bytes.size(), tree);
    }

    class PlainXmlTreeTest : public ::testing::Test
    {
    protected:
        // Each call overwrites the same file, so a result must be read before the next call. The
        // check is an EXPECT because an ASSERT can only be used in a function that returns void.
        juce::File file (const std::string& bytes)
        {
            const auto f = data.root().getChildFile ("doc.preset");
            EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
            return f;
        }

        void expectSameAsJuce (const std::string& bytes, const std::string& what)
        {
            const auto read = SafeXml::readValueTree (file (bytes));
            const auto expected = throughJuce (bytes);
            // Both readers must agree on whether there is a document at all before the contents
            // are compared. A failed ASSERT leaves this helper only; the calling test goes on.
            ASSERT_EQ (read.isValid(), expected.isValid()) << what << "\n" << bytes;
            if (expected.isValid())
            {
                EXPECT_TRUE (read.isEquivalentTo (expected)) << what;
                // isEquivalentTo accepts the same properties in another order, so the text is
                // compared as well to hold the order.
                EXPECT_EQ (textOf (read), textOf (expected)) << what;
            }

            // A listing reads less of each pattern, and must learn the same.
            auto listed = readPresetListingTree (file (bytes));
            ASSERT_EQ (listed.isValid(), expected.isValid()) << what;
            if (expected.isValid())
            {
                // A ValueTree is a shared handle, so the copy keeps the canonical form out of
                // expected. Both trees must be in canonical form before their tags are analysed.
                auto full = expected.createCopy();
                canonicalisePresetParameters (full);
                canonicaliseOwnPresetParameters (listed);
                EXPECT_EQ (packPresetTagBits (analysePresetTags (listed)), packPresetTagBits (analysePresetTags (full))) << what;
                EXPECT_EQ (analysePresetTags (listed).time, analysePresetTags (full).time) << what;
                EXPECT_EQ (listed.getNumProperties(), full.getNumProperties()) << what;
                // With equal counts, finding every property of the full tree in the listing with
                // the same value means that the listing has no others.
                for (int i = 0; i < full.getNumProperties(); ++i)
                    EXPECT_EQ (listed.getProperty (full.getPropertyName (i)), full.getProperty (full.getPropertyName (i))) << what;
            }
        }

        // The test framework makes a new fixture for each test, so the folder behind this is not
        // shared between them.
        TemporaryDataRoot data;
    };

    // A whole preset as the plug-in writes it, with a name full of characters
    // that the writer escapes.
    std::string writtenPreset (const juce::String& name)
    {
        TrellumAudioProcessor processor;
        auto pattern = processor.getPatternLibrary().getPattern (2);
        pattern.name = name;
        // The values vary from step to step so that the lanes are not uniform: step 5 gets a pan
        // of 2 * 0.25 = 0.5 and a pitch of 1.
        for (int i = 0; i < pattern.length; ++i)
        {
            pattern.panSteps.set (i, (float) (i % 3) * 0.25f);
            pattern.pitchSteps.set (i, (float) (i % 4));
        }
        // The edited pattern is a local copy and has to be stored before createStateTree, or the
        // preset would be written without the name and the lanes.
        processor.storePattern (2, pattern);

        const auto tree = preparePresetTree (processor.createStateTree(), name, "User", "user");
        juce::TemporaryFile temporary;
        EXPECT_TRUE (writePresetFile (temporary.getFile(), tree));
        // The text is read back before the temporary file goes out of scope and is deleted.
        return temporary.getFile().loadFileAsString().toStdString();
    }
}

TEST_F (PlainXmlTreeTest, SmallDocumentsReadAsJuceReadsThem)
{
    const char* const plain[] = {
        "<A/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<A b=\"1\" c=\"two words\"/>\n",
        "<A\n   b=\"1\"\r\n\tc = \"2\"><B/>  <C d=\"&amp;&lt;&gt;&quot;&apos;\"></C>\n</A>",
        "<A b=\"&#10;&#x1F600;&#233;&#9;\" c=\"raw > and '\"/>",
        "<A b=\"\"/>trailing text after the document",
        "<A.b_c-d e.f=\"1\"/>",
        "<A b=\"1\"c=\"2\"/>",
    };
    // Both checks are needed: the comparison alone would also pass if the plain reader refused a
    // text and JUCE's parser read it.
    for (const auto* text : plain)
    {
        EXPECT_TRUE (buildsPlainly (text)) << text;
        expectSameAsJuce (text, text);
    }

    // Other forms go to JUCE's parser, which accepts some of them.
    const char* const others[] = {
        "<!-- note --><A/>",
        "<A><!-- note --></A>",
        "<A>text</A>",
        "<A><![CDATA[x]]></A>",
        "<?xml version=\"1.0\"?><?other?><A/>",
        "<A b='1'/>",
        "<A b=1/>",
        "<A b=\"&AMP;\"/>",
        "<A b=\"&nbsp;\"/>",
        "<A b=\"&#0;\"/>",
        "<A b=\"&#xD800;\"/>",
        "<A b=\"&#1114112;\"/>",
        "<A b=\"&#00000065;\"/>",
        "<A b=\"&#6a;\"/>",
        "<A b=\"&#;\"/>",
        "<A b=\"&\"/>",
        "<a:b/>",
        "<A base64:b=\"AAAA\"/>",
        "<A\x0b" "b=\"1\"/>",
        "<A b=\"1\"/ >",
        "< A/>",
        "<A b=\"unterminated/>",
        "<A b=\"raw < in a value\"/>",
    };
    // Refusal is the required answer even where JUCE's parser would succeed. Among the character
    // references, D800 is a surrogate and 1114112 is 0x110000, one past the last Unicode code
    // point. The vertical tab literal is split in two because the b after it would otherwise be
    // read as another hex digit.
    for (const auto* text : others)
    {
        EXPECT_FALSE (buildsPlainly (text)) << text;
        expectSameAsJuce (text, text);
    }
}

// The plain reader stands in for the markup check for what it builds: every
// document the check refuses, the plain reader refuses too.
TEST_F (PlainXmlTreeTest, DocumentsTheMarkupCheckRefusesAreNeverBuiltPlainly)
{
    const auto nested = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<E>";
        for (int i = 0; i < depth; ++i)
            text += "</E>";
        return text;
    };
    // The numbered names keep the attributes distinct, so that only their count can cause a
    // refusal and not a repeated name.
    const auto attributes = [] (int count)
    {
        std::string text = "<A";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"1\"";
        return text + "/>";
    };
    const auto elements = [] (int count)
    {
        std::string text = "<A>";
        for (int i = 0; i < count; ++i)
            text += "<B/>";
        return text + "</A>";
    };

    // Each limit is tried at its last accepted value and one beyond. The enclosing A counts as a
    // name too, so maxNamesPerDocument - 1 children reach the limit exactly. A repeated attribute
    // is refused within one element but allowed on a parent and its child.
    const std::pair<std::string, bool> cases[] = {
        { nested (SafeXml::maxElementDepth), true },
        { nested (SafeXml::maxElementDepth + 1), false },
        { attributes (SafeXml::maxAttributesPerElement), true },
        { attributes (SafeXml::maxAttributesPerElement + 1), false },
        { elements (SafeXml::maxNamesPerDocument - 1), true },
        { elements (SafeXml::maxNamesPerDocument), false },
        { "<A b=\"1\" c=\"2\" b=\"3\"/>", false },
        { "<A b=\"1\"><B b=\"2\"/></A>", true },
        { "<A><B></C></A>", false },
        { "<A></A >", true },
        { "<A></AB>", false },
        { "<A b=\"<!DOCTYPE x>\"/>", false },
        { "<A b=\"<!entity x>\"/>", false },
        { "<?xml version=\"1.0\" <!DOCTYPE x>?><A/>", false },
        { "<A/><!DOCTYPE x>", false },
        { "<A/>\n<B/>", false },
        { "<A/>\n", true },
    };
    for (const auto& [text, plain] : cases)
    {
        // The generated documents can be very long, so only the first 80 characters label a
        // failure.
        const auto what = text.substr (0, 80);
        EXPECT_EQ (buildsPlainly (text), plain) << what;
        expectSameAsJuce (text, what);
    }
}

TEST_F (PlainXmlTreeTest, WrittenPresetsAreReadPlainlyAndAsJuceReadsThem)
{
    for (const auto* name : { "Plain", "Amp & <Angles> \"Quotes\" 'Apostrophes'", "Caf\xc3\xa9 \xf0\x9f\x98\x80", "Tab\there\nand line" })
    {
        // The name holds UTF-8 bytes for an accented letter and an emoji; fromUTF8 decodes them,
        // which the plain String constructor does not do for text beyond ASCII.
        const auto bytes = writtenPreset (juce::String::fromUTF8 (name));
        EXPECT_TRUE (buildsPlainly (bytes)) << name;
        expectSameAsJuce (bytes, name);
    }
}

// Random edits of a written preset with the characters that matter to XML:
// whatever either reader makes of the result, the file reads as JUCE reads it.
TEST_F (PlainXmlTreeTest, EditedPresetsReadAsJuceReadsThem)
{
    const auto original = writtenPreset ("Edited & \"Quoted\"");
    const std::string alphabet = "<>/=\"'&;#x0123456789 \t\r\nAaZ_-.:!?[]";
    // The fixed seed makes every run produce the same edits, so a failing round can be repeated.
    juce::Random random (16122026);

    int plainEdits = 0;
    for (int round = 0; round < 600; ++round)
    {
        auto bytes = original;
        const int edits = 1 + random.nextInt (3);
        for (int e = 0; e < edits; ++e)
        {
            // The size is taken again for each edit because the edit before may have changed it.
            // The text must not become empty; a whole preset is far longer than the three
            // characters that one round can erase.
            const auto at = (size_t) random.nextInt ((int) bytes.size());
            const auto c = alphabet[(size_t) random.nextInt ((int) alphabet.size())];
            switch (random.nextInt (3))
            {
                case 0:  bytes[at] = c; break;
                case 1:  bytes.insert (at, 1, c); break;
                default: bytes.erase (at, 1); break;
            }
        }

        plainEdits += buildsPlainly (bytes) ? 1 : 0;
        expectSameAsJuce (bytes, "round " + std::to_string (round));
        // A failed ASSERT inside the helper does not end this loop, so the failure is looked up
        // here and the run stops at the first bad round.
        if (HasFailure())
            break;
    }

    // Without enough texts that stay plain, the rounds would mostly compare JUCE's parser with
    // itself and say little about the plain reader.
    EXPECT_GT (plainEdits, 100) << "most edits keep the plain form";
}
