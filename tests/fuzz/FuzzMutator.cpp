/*
 * Picks a pool entry, copies it and stacks random edits on the copy; the caller runs the result
 * and may offer it back as a base for later ones. Every random choice comes from one generator, so
 * the same seed, the same pool order and the same sequence of next and offer calls repeat a run.
 * The pool keeps the seeds in front and the kept mutations behind them, and splicing draws on
 * both.
 */
#include "FuzzMutator.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
    constexpr size_t poolGrowth = 64;
    // Larger inputs are tried but not kept: stacking edits on them would make
    // most later inputs large and every run slow.
    constexpr size_t maxKeptSize = 4096;
    // Floor for the size cap, which only seeds above 128 KiB raise.
    constexpr size_t minMaxSize = 256 * 1024;
    constexpr int maxStackedEdits = 8;
    // With the longest opener, eight bytes, this depth makes 160000 bytes, which still fits under
    // minMaxSize.
    constexpr size_t maxDeepNesting = 20000;

    // Bytes that change how text readers see the input: quotes, brackets,
    // separators, invalid UTF-8 (0xFF, 0xC0, continuation bytes) and lead
    // bytes of two-, three- and four-byte sequences.
    constexpr uint8_t interestingBytes[] = {
        0x00, 0xFF, 0xFE, 0xC0, 0xC3, 0xE2, 0xED, 0xF0, 0xF4, 0xF8, 0x80, 0xBF, 0x7F, 0x01, 0x1B,
        '"', '\'', '\\', '{', '}', '[', ']', '<', '>', '&', ';', ',', ':', '=', '/', '?', '#', '@',
        '$', '`', '(', ')', '%', '0', '9', '-', '+', '.', 'e', '\n', '\r', '\t', ' ',
    };

    const char* const tokens[] = {
        // JSON: the keys the readers look for, and numbers and escapes they must survive.
        "\"ids\"", "\"version\"", "\"tooltips\"", "\"latestVersion\"", "\"artifacts\"", "\"downloads\"",
        "\"linux\"", "\"url\"", "true", "false", "null", "{}", "[]", "\"\"", ":", ",",
        "-9223372036854775808", "9223372036854775807", "9223372036854775808", "18446744073709551616",
        "-99999999999999999999999999", "1e308", "1e999", "-1e-999", "0.0000000000000000000001", "NaN",
        "Infinity", "-0", "\\u0000", "\\ud83d\\ude00", "\\ud800", "\\udfff", "\\u202e", "\\\"", "\\",
        // XML: declarations the safe reader refuses, entities, and the state's own names.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<!DOCTYPE a [<!ENTITY e \"xx\">]>", "<!ENTITY",
        "&e;", "&#0;", "&#x202E;", "&#1114112;", "&amp;", "&lt;", "<![CDATA[", "]]>", "<!--", "-->",
        "</", "/>", "=\"", "\"", "<a>", "</a>", " b=\"1\"", "PARAMETERS", "PatternLibrary", "Pattern",
        "PARAM", "id=\"", "value=\"", "presetId=\"", "presetPack=\"", "presetName=\"", "User", "..",
        // Links: the maker's host in its forms, user information, ports and shell syntax.
        "https://", "http://", "HTTPS://", "dorvane.example", "www.dorvane.example", "/dl/", "@", ":443",
        ":99999999999", "$(touch${IFS}/tmp/x)", "$(", "${IFS}", "`id`", "%00", "%2F", "%", "~", "?x=1",
        "#frag", "file:///", "javascript:", "\\\\", "//",
        // Versions.
        "1.0.60", "1.0.61", "v2", "999999999999.1", "1..2", ".", "Beta",
        // The state blob's header.
        "VC2!",
    };

    // Sequences cut short or otherwise invalid, for the end of an input.
    const std::string strayEndings[] = {
        "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xFF", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        std::string ("\0\xC3", 2), "\r\xC3",
    };

    // Only opening halves: nest adds nothing to close them.
    const char* const openers[] = { "[", "{\"a\":", "<a>", "(", "{", "[{\"ids\":" };
}

FuzzMutator::FuzzMutator (uint64_t seed, std::vector<Bytes> seeds)
    : random (seed), pool (std::move (seeds))
{
    // Without seeds, one empty input stands in, so that next and splice have an entry to index.
    if (pool.empty())
        pool.emplace_back();

    numSeeds = pool.size();

    size_t largest = 0;
    for (const auto& input : pool)
        largest = std::max (largest, input.size());

    largestSeed = largest;
    // Leaves room for edits to grow even the largest seed: one of 200 KiB gives a cap of 400 KiB.
    maxSize = std::max (minMaxSize, 2 * largest);
}

// Returns 0 to limit - 1. A limit of 0 also gives 0, avoiding a modulo by zero, so callers must
// check for an empty buffer before using the result as an index.
size_t FuzzMutator::below (size_t limit)
{
    return limit == 0 ? 0 : (size_t) (random() % limit);
}

FuzzMutator::Bytes FuzzMutator::next()
{
    auto bytes = pool[below (pool.size())];
    const auto numEdits = 1 + (int) below (maxStackedEdits);

    for (int i = 0; i < numEdits; ++i)
        mutate (bytes);

    // Checked once after all edits, so the buffer may pass the cap in between; the excess is cut
    // from the end.
    if (bytes.size() > maxSize)
        bytes.resize (maxSize);

    return bytes;
}

void FuzzMutator::offer (const Bytes& input)
{
    // About one offer in sixteen gets through. The size limit rises to the largest seed, since
    // otherwise mutations of a big seed could hardly ever be kept.
    if (below (16) != 0 || input.size() > std::max (maxKeptSize, largestSeed))
        return;

    // With 10 seeds the pool grows to 74 entries; after that a random one of slots 10 to 73 is
    // replaced.
    if (pool.size() < numSeeds + poolGrowth)
        pool.push_back (input);
    else
        pool[numSeeds + below (poolGrowth)] = input;
}

// Edits that need an existing byte skip an empty buffer, while the inserting ones still work, so
// an empty input can grow again.
void FuzzMutator::mutate (Bytes& bytes)
{
    // May equal the size, which means inserting at the end.
    const auto at = below (bytes.size() + 1);
    const auto interesting = interestingBytes[below (std::size (interestingBytes))];

    // Twelve equally likely draws: tokens hold two of them, and 11 falls to the default.
    switch (below (12))
    {
        case 0:
            if (! bytes.empty())
                bytes[below (bytes.size())] ^= (uint8_t) (1u << below (8));
            break;
        case 1:
            if (! bytes.empty())
                bytes[below (bytes.size())] = interesting;
            break;
        case 2:
            bytes.insert (bytes.begin() + (std::ptrdiff_t) at, 1 + below (4), interesting);
            break;
        case 3:
            if (! bytes.empty())
            {
                const auto start = below (bytes.size());
                // Clamped to the bytes left: with 10 bytes, start 8 and a draw of 5, two are
                // erased.
                const auto length = std::min (bytes.size() - start, 1 + below (16));
                bytes.erase (bytes.begin() + (std::ptrdiff_t) start, bytes.begin() + (std::ptrdiff_t) (start + length));
            }
            break;
        case 4:
            if (! bytes.empty())
            {
                const auto start = below (bytes.size());
                const auto length = std::min (bytes.size() - start, 1 + below (64));
                // Copied out first, because a vector's insert must not be given a range of its own
                // elements.
                const Bytes copy (bytes.begin() + (std::ptrdiff_t) start, bytes.begin() + (std::ptrdiff_t) (start + length));
                bytes.insert (bytes.begin() + (std::ptrdiff_t) below (bytes.size() + 1), copy.begin(), copy.end());
            }
            break;
        case 5:
            splice (bytes);
            break;
        case 6:
            bytes.resize (below (bytes.size() + 1));
            break;
        case 7:
        case 8:
            insertToken (bytes);
            break;
        case 9:
            nest (bytes);
            break;
        case 10:
        {
            // These are std::string with a length where needed, because one ending begins with a
            // zero byte that strlen would stop at.
            const auto& ending = strayEndings[below (std::size (strayEndings))];
            bytes.insert (bytes.end(), ending.begin(), ending.end());
            break;
        }
        default:
            if (! bytes.empty())
                bytes[below (bytes.size())] = (uint8_t) random();
            break;
    }
}

void FuzzMutator::insertToken (Bytes& bytes)
{
    const auto* token = tokens[below (std::size (tokens))];
    const auto length = std::strlen (token);
    // Overwriting is possible only where the token fits: four bytes at position 3 of a 5-byte
    // buffer would run past the end, so they are inserted instead.
    const auto at = below (bytes.size() + 1);

    // Either in between or over what is there, so a number can replace a number.
    if (below (2) == 0 || at + length > bytes.size())
        bytes.insert (bytes.begin() + (std::ptrdiff_t) at, token, token + length);
    else
        std::memcpy (bytes.data() + at, token, length);
}

void FuzzMutator::nest (Bytes& bytes)
{
    const std::string opener = openers[below (std::size (openers))];
    // Mostly depths around the readers' limits, sometimes far beyond the parsers' stack.
    const auto depth = below (4) == 0 ? 1 + below (maxDeepNesting) : 1 + below (80);

    Bytes run;
    run.reserve (opener.size() * depth);
    for (size_t i = 0; i < depth; ++i)
        run.insert (run.end(), opener.begin(), opener.end());

    bytes.insert (bytes.begin() + (std::ptrdiff_t) below (bytes.size() + 1), run.begin(), run.end());
}

void FuzzMutator::splice (Bytes& bytes)
{
    // The edited buffer is next's own copy, never a pool entry, so this reference stays valid
    // while it grows.
    const auto& other = pool[below (pool.size())];
    if (other.empty())
        return;

    const auto start = below (other.size());
    // At least one byte and never past the end: from start 7 of 10, one to three bytes.
    const auto length = 1 + below (other.size() - start);
    const auto at = below (bytes.size() + 1);

    // Half the time the tail is dropped, joining the head of one input to a piece of another;
    // otherwise the piece lands in between.
    if (below (2) == 0)
        bytes.resize (at);

    bytes.insert (bytes.begin() + (std::ptrdiff_t) at, other.begin() + (std::ptrdiff_t) start,
                  other.begin() + (std::ptrdiff_t) (start + length));
}
