#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Makes new inputs from a pool of seed inputs, without coverage feedback: a
// handful of stacked byte-level edits (bit flips, inserted, erased and
// duplicated ranges, splices with other inputs, truncation) and edits aimed
// at text readers (invalid and partial UTF-8, deep brackets, numbers beyond
// 64 bits, JSON, XML and link tokens).
class FuzzMutator
{
public:
    using Bytes = std::vector<uint8_t>;

    FuzzMutator (uint64_t seed, std::vector<Bytes> seeds);

    // A mutated copy of one pool input.
    Bytes next();

    // Offers a mutated input back to the pool, which keeps some of them so
    // that later edits stack on earlier ones; the seeds always stay.
    void offer (const Bytes& input);

private:
    size_t below (size_t limit);
    void mutate (Bytes& bytes);
    void insertToken (Bytes& bytes);
    void nest (Bytes& bytes);
    void splice (Bytes& bytes);

    std::mt19937_64 random;
    std::vector<Bytes> pool;
    size_t numSeeds;
    size_t largestSeed;
    size_t maxSize;
};
