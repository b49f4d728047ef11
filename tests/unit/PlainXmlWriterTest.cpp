/*
 * Builds value trees, serialises each one with PlainXmlWriter and with JUCE's own XML classes, and
 * compares the two blocks of bytes. The shared check, expectSameBytes, does this with and without
 * the XML header. The trees come from a real processor state, from hand-picked edge values and
 * from random generators with fixed seeds, so a failing tree turns up again on the next run of the
 * same build.
 */
#include "Presets/PlainXmlWriter.h"
#include "Processor/TrellumAudioProcessor.h"

#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The writer must give, byte for byte, what JUCE's XmlElement writes of the
// same tree: hosts keep those bytes in their projects.
namespace
{
    // The reference side. A tree that is not valid has no XML element, so nothing is written and
    // the block comes back empty.
    juce::MemoryBlock throughJuce (const juce::ValueTree& tree, bool withHeader)
    {
        juce::MemoryOutputStream out;
        auto format = juce::XmlElement::TextFormat().singleLine();
        if (! withHeader)
            format = format.withoutHeader();
        if (const auto xml = tree.createXml())
            xml->writeTo (out, format);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock throughWriter (const juce::ValueTree& tree, bool withHeader)
    {
        juce::MemoryOutputStream out;
        PlainXmlWriter::write (tree, out, withHeader);
        return out.getMemoryBlock();
    }

    // Compares size and content of the blocks. The failure message shows only the first 300
    // characters of the writer's output, as a state can be long.
    void expectSameBytes (const juce::ValueTree& tree, const std::string& what)
    {
        for (const bool withHeader : { true, false })
        {
            const auto expected = throughJuce (tree, withHeader);
            const auto written = throughWriter (tree, withHeader);
            EXPECT_EQ (written, expected) << what << (withHeader ? ", with header: " : ", without header: ")
                                          << written.toString().substring (0, 300);
        }
    }

    juce::String everyCharacterUpTo (juce::juce_wchar last)
    {
        juce::String text;
        // Starts at 1 because a zero character would end the string. Surrogates are skipped
        // because they are not characters on their own.
        for (juce::juce_wchar c = 1; c <= last; ++c)
            if (c < 0xd800 || c > 0xdfff)
                text += c;
        return text;
    }

    // Draws one of six kinds of value: int, int64, double, bool, void or text.
    juce::var randomValue (std::mt19937& rng)
    {
        const auto text = [&rng]
        {
            static const juce::juce_wchar pool[] = { 'a', 'Z', '0', ' ', '&', '<', '>', '"', '\'', '\n', '\r', '\t', 0x7f,
                                                     0xe9, 0x20ac, 0x1f3b5, ';', '#', '\\', '=', '%', 1, 31 };
            juce::String s;
            // 0 to 11 characters, so empty text comes up too.
            for (int n = (int) (rng() % 12); n > 0; --n)
                s += pool[rng() % std::size (pool)];
            return s;
        };
        switch (rng() % 6)
        {
            // The remainder is 0 to 2000000000, which still fits an int, so the result runs from
            // -1000000000 to 1000000000.
            case 0:  return (int) (rng() % 2000000001u) - 1000000000;
            // 32 random bits moved up by 31 stay below 2^63; taking off 2^62 then gives both signs
            // without overflow.
            case 1:  return (juce::int64) ((std::uint64_t) rng() << 31) - ((juce::int64) 1 << 62);
            // A signed 32-bit number scaled by 2^-60 to 2^19, so both tiny fractions and large
            // whole values occur.
            case 2:  return std::ldexp ((double) (int) rng(), (int) (rng() % 80) - 60);
            case 3:  return rng() % 2 == 0;
            case 4:  return juce::var();
            default: return text();
        }
    }

    juce::ValueTree randomTree (std::mt19937& rng, int depth)
    {
        static const char* const types[] = { "PARAMETERS", "PARAM", "Library", "pattern", "x", "A.b-c_d" };
        static const char* const names[] = { "id", "value", "presetName", "v1", "a-b", "a.b", "_x", "lane0" };
        juce::ValueTree tree (types[rng() % std::size (types)]);
        // Setting a name twice replaces its value, so fewer properties than draws may remain. The
        // compiler chooses whether the name or the value draws from rng first, so the trees can
        // differ between compilers.
        for (int n = (int) (rng() % 5); n > 0; --n)
            tree.setProperty (names[rng() % std::size (names)], randomValue (rng), nullptr);
        // Called with depth 0, this gives at most four levels and 1 + 3 + 9 + 27 = 40 nodes.
        if (depth < 3)
            for (int n = (int) (rng() % 4); n > 0; --n)
                tree.appendChild (randomTree (rng, depth + 1), nullptr);
        return tree;
    }
}

TEST (PlainXmlWriter, WritesWhatJuceWritesOfAState)
{
    // Declared before the processor so that it exists first and is destroyed last.
    TemporaryDataRoot data;
    TrellumAudioProcessor processor;
    expectSameBytes (processor.createStateTree(), "the opening state");
}

TEST (PlainXmlWriter, WritesWhatJuceWritesOfAnyText)
{
    juce::ValueTree tree ("T");
    tree.setProperty ("basic", everyCharacterUpTo (0x3000), nullptr);
    // Four-byte UTF-8 sequences, for characters far above the 0x3000 where the property before
    // stops.
    tree.setProperty ("beyond", juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5 \xf4\x8f\xbf\xbf")), nullptr);
    tree.setProperty ("empty", "", nullptr);
    tree.setProperty ("numbers", juce::var (0.1), nullptr);
    tree.setProperty ("nan", std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.setProperty ("infinite", -std::numeric_limits<double>::infinity(), nullptr);
    tree.setProperty ("negativeZero", -0.0, nullptr);
    // The cast binds before the shift, so the shift is done in 64 bits; an int could not hold it.
    tree.setProperty ("big", (juce::int64) 1 << 62, nullptr);
    tree.setProperty ("flag", true, nullptr);
    tree.appendChild (juce::ValueTree ("Empty"), nullptr);
    expectSameBytes (tree, "every character");

    std::mt19937 rng (36);
    for (int i = 0; i < 500; ++i)
        expectSameBytes (randomTree (rng, 0), "random tree " + std::to_string (i));
}

// Doubles are written by the writer's own formatting where parameters lie:
// every magnitude's number of places, its edges, whole values, values that
// were floats, and random bit patterns, which mostly go to JUCE.
TEST (PlainXmlWriter, WritesDoublesAsJuceWritesThem)
{
    std::vector<double> values { 1.0e-5, 1.0e6, 0.1, 1.0, 10.0, 0.5, 0.52, 1.0 / 3.0, 2.0 / 31.0, 123456.789, 999999.9999999 };
    for (int exponent = -6; exponent <= 7; ++exponent)
    {
        const auto edge = std::pow (10.0, exponent);
        // The nearest doubles below and above the power of ten, where rounding can change the
        // number of digits. With both signs, 14 exponents give 84 values.
        for (const auto v : { edge, std::nextafter (edge, 0.0), std::nextafter (edge, 1.0e9) })
            values.insert (values.end(), { v, -v });
    }

    std::mt19937_64 rng (1036);
    std::uniform_real_distribution<double> exponent (-6.0, 7.0), unit (0.0, 1.0);
    for (int i = 0; i < 20000; ++i)
    {
        const auto v = std::pow (10.0, exponent (rng));
        values.push_back (i % 2 == 0 ? v : -v);
        // A widened float carries a long tail of digits: 0.1f becomes about 0.100000001490116.
        values.push_back ((double) (float) v);
        values.push_back (std::round (v * 1000.0) / 1000.0);
        values.push_back ((double) (rng() % 2000000) / 2.0);
        double bits;
        const auto pattern = rng();
        // Copies the raw bits, so NaN, infinities and denormal numbers can come up as well.
        std::memcpy (&bits, &pattern, sizeof (bits));
        values.push_back (bits);
        values.push_back ((double) (float) unit (rng));
    }

    // 11 + 84 + 6 * 20000 = 120095 values make 121 trees, the last with 95 properties. Stopping at
    // the first failing tree keeps the output short.
    for (size_t first = 0; first < values.size(); first += 1000)
    {
        juce::ValueTree tree ("T");
        for (size_t i = first; i < std::min (values.size(), first + 1000); ++i)
            tree.setProperty ("v" + juce::String (i - first), values[i], nullptr);
        expectSameBytes (tree, "doubles from " + std::to_string (first));
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST (PlainXmlWriter, BinaryPropertiesAndNoTreeGoAsJuceWritesThem)
{
    juce::ValueTree tree ("T");
    tree.setProperty ("blob", juce::var (juce::MemoryBlock ("\x01\x02zz", 4)), nullptr);
    // JUCE writes a binary property under its name with the prefix base64:, so this text competes
    // with the blob for the same attribute, and the writer must settle the clash as JUCE does.
    tree.setProperty ("base64:blob", "taken", nullptr);
    juce::ValueTree parent ("P");
    parent.appendChild (tree, nullptr);
    expectSameBytes (parent, "binary data");

    // Without a tree not even the header is written, though it is asked for.
    EXPECT_EQ (throughWriter (juce::ValueTree(), true).getSize(), 0u);
}
