// The 53 factory presets as the catalogue lists them: every preset parameter,
// every one of the 116 lane overrides and the live-random settings, written out
// from the catalogue's own description (its tables and the rules of its lane
// generators), and checked against the catalogue's records and the state trees
// built from them.

#include "Patterns/PatternLanes.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/PresetParameters.h"
#include "Patterns/VolumePattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
    using Lane = std::vector<float>;

    // Both tests that index the catalogue by row first depend on this number: the table and the
    // record list are asserted to have exactly this size, so a preset added to one side stops a
    // test instead of reading past an end.
    constexpr int numFactoryPresets = 53;
    // Pattern indices run from 0 to 31. The expected parameters divide by 31, so pattern 31 maps
    // to 1.0 and pattern 1 to about 0.0323.
    constexpr int numPatterns = 32;

    //==========================================================================
    // Volume lanes of the factory patterns (pattern index = slot number - 1).

    Lane repeated (std::initializer_list<float> cell, int times)
    {
        // The result has cell size × times steps, and the caller has to make that match stepsOf: a
        // four-value cell repeated 4 times gives 16 steps, while the eight-value BEAT + UPBEAT
        // cell needs 4 repeats to give 32.
        Lane lane;
        for (int t = 0; t < times; ++t)
            lane.insert (lane.end(), cell.begin(), cell.end());
        return lane;
    }

    // One value per "0" or "1"; other characters are skipped.
    Lane bits (const char* text, int times = 1)
    {
        // Skipping other characters lets long gates be written in groups: "1000 1010 1100 1111"
        // gives 16 steps, not 19. Each pass over the text appends to the same lane.
        Lane lane;
        for (int t = 0; t < times; ++t)
            for (const char* c = text; *c != 0; ++c)
                if (*c == '0' || *c == '1')
                    lane.push_back (*c == '1' ? 1.0f : 0.0f);
        return lane;
    }

    // The generator is a plain function pointer, so only lambdas without captures can be passed,
    // and each step's value depends on its index alone.
    Lane fromFormula (int steps, float (*value) (int))
    {
        Lane lane;
        for (int i = 0; i < steps; ++i)
            lane.push_back (value (i));
        return lane;
    }

    // The position in this list is the pattern index used throughout the table, so the order must
    // not change. Entries 0 to 15 have 16 steps and entries 16 to 31 have 32, which is the split
    // stepsOf relies on. The list is built once, on the first call, and then shared by reference.
    const std::vector<Lane>& factoryVolumes()
    {
        static const std::vector<Lane> lanes {
            repeated ({ 1 }, 16),                                         // FLAT
            bits ("1000", 4),                                             // GATE 1/4
            bits ("10", 8),                                               // GATE 1/8
            bits ("01", 8),                                               // GATE OFFBEAT
            bits ("1110", 4),                                             // GATE 3:1
            bits ("1100", 4),                                             // GATE 2:2
            repeated ({ 0.4f, 1, 1, 1 }, 4),                              // SOFT 1/4
            repeated ({ 0.4f, 1 }, 8),                                    // SOFT 1/8
            repeated ({ 1, 0.55f, 0.35f, 0.55f }, 4),                     // ACCENT BEATS
            repeated ({ 0.5f, 1 }, 8),                                    // ACCENT OFFBEAT
            repeated ({ 1, 0.6f, 0.3f, 0.6f, 0, 0, 0, 0 }, 2),            // STUTTER BURST
            bits ("11000000", 2),                                         // DOUBLE HIT
            fromFormula (16, [] (int i) { return (float) i / 15.0f; }),   // STAIR UP
            fromFormula (16, [] (int i) { return 1.0f - (float) i / 15.0f; }), // STAIR DOWN
            fromFormula (16, [] (int i) { return (float) std::abs (i - 8) / 8.0f; }), // SWELL
            bits ("1000 1010 1100 1111"),                                 // BUILD
            bits ("1101101101101011", 2),                                 // TRANCE A
            bits ("1011011010110110", 2),                                 // TRANCE B
            bits ("1110111011101010", 2),                                 // TRANCE C
            bits ("1101101011011010", 2),                                 // GATE 3:3:2
            bits ("10", 16),                                              // GATE 1/16
            bits ("1110", 8),                                             // GATE 3:1 FAST
            bits ("11111000", 4),                                         // GATE 5:3
            repeated ({ 1, 0, 0, 0, 0.6f, 0, 0, 0 }, 4),                  // BEAT + UPBEAT
            bits ("10000010000001000001000001000000"),                    // EUCLID 5/32
            bits ("10000100010000100010000100010000"),                    // EUCLID 7/32
            bits ("10001001000100100010010001001000"),                    // EUCLID 9/32
            bits ("10010010010010010010010010010100"),                    // EUCLID 11/32
            fromFormula (32, [] (int i) { return (float) i / 31.0f; }),   // FINE STAIR UP
            fromFormula (32, [] (int i) { return (float) std::abs (i - 16) / 16.0f; }), // FINE SWELL
            bits ("1111111100001111", 2),                                 // BREAK
            bits ("1111 1111 1111 1010", 2),                              // LAST BEAT FILL
        };
        return lanes;
    }

    // Must agree with the lane lengths in factoryVolumes: 15 (BUILD) is the last 16-step pattern,
    // and 16 (TRANCE A) is the first with 32.
    int stepsOf (int pattern)
    {
        return pattern < 16 ? 16 : 32;
    }

    // The value a lane holds on each step when no override touches it. Volume also lands in the
    // default case, but expectedStateLane takes volume from factoryVolumes and never asks for it
    // here.
    float neutralValue (int lane)
    {
        switch (lane)
        {
            case PatternLanes::width: return 1.0f;
            case PatternLanes::time: return 0.5f;
            default: return 0.0f;
        }
    }

    //==========================================================================
    // The lane generators, as the catalogue describes them.

    bool isOnset (float volume)
    {
        // The threshold separates full hits from softer steps: in ACCENT BEATS (1, 0.55, 0.35,
        // 0.55) just the first step of each four counts. Lanes made only of 0 and 1 keep their
        // exact gate shape.
        return volume >= 0.9f;
    }

    // value i = a + i / (n - 1) × (b - a); compared with a tolerance, so the
    // exact single-precision rounding does not matter here.
    Lane ramp (float a, float b, int n)
    {
        // Both ends are included: ramp (0.5, 2.0, 16) starts at 0.5, reaches 1.0 at step 5 (5/15
        // of 1.5 added) and ends at 2.0. The single-step case is handled apart because n - 1 would
        // be a zero divisor.
        Lane lane;
        for (int i = 0; i < n; ++i)
            lane.push_back (n == 1 ? a : (float) ((double) a + (double) i / (n - 1) * ((double) b - (double) a)));
        return lane;
    }

    // Alternates by step position whatever the gate does, so even steps get a and odd steps get b.
    // alternatingHits is the variant that counts hits instead.
    Lane alternating (float a, float b, int n)
    {
        Lane lane;
        for (int i = 0; i < n; ++i)
            lane.push_back (i % 2 == 0 ? a : b);
        return lane;
    }

    // Takes the gate as a lane rather than a pattern index, because the trance presets replace the
    // factory volumes and their hits must be found in the replaced gate.
    Lane onsetOrElse (const Lane& gate, float hit, float other)
    {
        Lane lane;
        for (auto v : gate)
            lane.push_back (isOnset (v) ? hit : other);
        return lane;
    }

    // Finds the hits in the factory volume of the pattern. For pattern 4 (1110) with hit 2.0 and
    // other 0.55, each group of four becomes 2.0, 2.0, 2.0, 0.55.
    Lane hitElse (int pattern, float hit, float other)
    {
        return onsetOrElse (factoryVolumes()[(size_t) pattern], hit, other);
    }

    // The counter moves on only at an onset, so the sides swap from hit to hit however far apart
    // the hits are. Pattern 8 with -0.95 and 0.95 gives -0.95, 0, 0, 0, 0.95, 0, 0, 0, and so on.
    Lane alternatingHits (int pattern, float first, float second, float otherwise = 0.0f)
    {
        Lane lane;
        int count = 0;
        for (auto v : factoryVolumes()[(size_t) pattern])
            lane.push_back (isOnset (v) ? (count++ % 2 == 0 ? first : second) : otherwise);
        return lane;
    }

    // Pattern 1 has hits on steps 0, 4, 8 and 12, so (0.42, 0.62) puts 0.42 on steps 0 and 8 and
    // 0.62 on steps 4 and 12. The other steps stay at 0.5, the neutral time value, instead of the
    // default 0.
    Lane swingTime (float first, float second)
    {
        return alternatingHits (1, first, second, 0.5f);
    }

    // Sorts the three levels of pattern 8 into three time values: 1 gives 0.5, 0.55 gives 0.62 and
    // 0.35 gives 0.72, so each group of four reads 0.5, 0.62, 0.72, 0.62. A single onset test
    // could not tell the two softer levels apart.
    Lane ghostTime()
    {
        Lane lane;
        for (auto v : factoryVolumes()[8])
            lane.push_back (v >= 0.9f ? 0.5f : v >= 0.45f ? 0.62f : 0.72f);
        return lane;
    }

    //==========================================================================
    struct Override
    {
        // A zero-based index, as in factoryVolumes. It also fixes how many entries `values` must
        // have, which the first test checks through stepsOf.
        int pattern;
        int lane;
        Lane values;
    };

    // One preset as the table expects it. The record test compares these fields directly, while
    // the state test first converts them to normalised parameter values and to complete pattern
    // lanes.
    struct Row
    {
        // With the sequencer off this is also the pattern the state tree must select. With it on,
        // the state takes the first sequencer step instead, which can differ from this field.
        int active;
        float volume;
        std::vector<int> steps; // empty: sequencer off
        // Ranges from 0 to 3 in this table and is divided by 3 for the state tree.
        int division;
        float swing;
        // Empty means the preset names no pack of its own. The record keeps the empty text, but
        // the state tree must then say "Factory".
        const char* pack;
        // The order matters: the record test compares override i with record lane i, and in
        // expectedStateLane a later override of the same lane replaces an earlier one.
        std::vector<Override> lanes;
        LiveRandomConfig live;
    };

    // Division 3 and swing 0.5 are what the record must hold even though no sequence plays. The
    // state tree keeps the swing but must report the division, and all eight steps, as 0.
    Row off (int active, float volume, std::vector<Override> lanes = {})
    {
        return { active, volume, {}, 3, 0.5f, "", std::move (lanes), {} };
    }

    // `steps` must hold eight entries, because both the record and the state test read indices 0
    // to 7 as soon as the list is not empty.
    Row sequenced (int active, float volume, std::vector<int> steps, int division, float swing, std::vector<Override> lanes = {})
    {
        return { active, volume, std::move (steps), division, swing, "", std::move (lanes), {} };
    }

    // Pattern p: lane = ramp (a, b) over its step count.
    Override rampOn (int p, int lane, float a, float b)
    {
        // The length comes from the pattern, so the same ends give finer increments on a long
        // pattern: -0.7 to 0.7 is spread over 32 values on pattern 16 but would take 16 on pattern
        // 12.
        return { p, lane, ramp (a, b, stepsOf (p)) };
    }

    Override hitElseOn (int p, int lane, float hit, float other)
    {
        return { p, lane, hitElse (p, hit, other) };
    }

    // Steps without a hit get 0, the neutral pan value; the table uses this helper for pan lanes
    // only.
    Override alternatingHitsOn (int p, int lane, float first, float second)
    {
        return { p, lane, alternatingHits (p, first, second) };
    }

    // Opening Groove: one value on the steps where A is 1, `fill` elsewhere.
    Override openingPairs (int p, int lane, float fill, float value)
    {
        // The listed steps are the ten hits of lane a in catalogueTable, so the two must be
        // changed together. The fixed length of 16 limits this helper to patterns below 16.
        Lane values (16, fill);
        for (int step : { 0, 2, 3, 5, 6, 8, 10, 11, 13, 15 })
            values[(size_t) step] = value;
        return { p, lane, values };
    }

    // The parts in which the trance presets differ; trance() adds the shared sequence and volume
    // lanes. An unset optional or a false flag adds no override, so the number of lanes varies
    // from preset to preset.
    struct TranceRow
    {
        const char* gate;
        const char* tailB;
        float swing;
        // Width goes to the hits of pattern 17 and pan to the hits of pattern 19; the remaining
        // steps get 1.0 and 0.0.
        std::optional<float> widthOnHits, panOnHits;
        // wideFill adds width to pattern 18, risingPan adds pan to pattern 19, and hitPan adds pan
        // to pattern 17. No row sets both panOnHits and risingPan, which would give pattern 19 two
        // pan overrides.
        bool wideFill, risingPan, hitPan;
    };

    Row trance (const TranceRow& t)
    {
        const auto g = bits (t.gate);
        // Keeps the first 24 steps of the gate and overwrites the last eight. The gate therefore
        // needs 32 bits and the tail no more than eight, or the copy would run past the end of the
        // lane. In preset 2 the ending 10001101 becomes 11111110 for gb.
        auto withTail = [&] (const char* tail)
        {
            auto lane = g;
            const auto tailBits = bits (tail);
            std::copy (tailBits.begin(), tailBits.end(), lane.begin() + 24);
            return lane;
        };
        const auto ga = withTail ("11111111");
        const auto gb = withTail (t.tailB);

        // Division is 0 here, unlike the 3 of the other sequenced rows except row 1. Patterns 16
        // and 17 each play twice, so six patterns fill the eight steps.
        Row row { 16, 1.0f, { 16, 17, 16, 18, 19, 17, 20, 21 }, 0, t.swing, "Trance", {}, {} };
        // Patterns 16, 17, 19 and 20 carry the plain gate; 18 has its last eight steps all on, and
        // 21 ends in the preset's own tail. The volume lanes come first and the optional lanes
        // follow, which is the order the records are compared in.
        row.lanes = { { 16, PatternLanes::volume, g }, { 17, PatternLanes::volume, g }, { 18, PatternLanes::volume, ga },
                      { 19, PatternLanes::volume, g }, { 20, PatternLanes::volume, g }, { 21, PatternLanes::volume, gb } };

        if (t.widthOnHits)
            row.lanes.push_back ({ 17, PatternLanes::width, onsetOrElse (g, *t.widthOnHits, 1.0f) });
        if (t.panOnHits)
            row.lanes.push_back ({ 19, PatternLanes::pan, onsetOrElse (g, *t.panOnHits, 0.0f) });
        // Hits are looked up in ga rather than g, so the filled tail is widened as well: steps 24
        // to 31 all get 1.6.
        if (t.wideFill)
            row.lanes.push_back ({ 18, PatternLanes::width, onsetOrElse (ga, 1.6f, 1.0f) });
        if (t.risingPan)
        {
            Lane pan (32, 0.0f);
            // Starts at 1 because each step is compared with the one before it, so step 0 stays
            // centred even when it is a hit. Only a hit that follows a silent step is panned: in
            // preset 7 these are steps 4, 8 and 13 at -0.38, then 16, 18, 23, 27 and 30 at 0.38.
            for (int j = 1; j < 32; ++j)
                if (isOnset (g[(size_t) j]) && ! isOnset (g[(size_t) j - 1]))
                    pan[(size_t) j] = j < 16 ? -0.38f : 0.38f;
            row.lanes.push_back ({ 19, PatternLanes::pan, pan });
        }
        if (t.hitPan)
        {
            Lane pan (32, 0.0f);
            // Unlike the rising variant, this pans each hit, including step 0 and hits that
            // directly follow another: the first half goes to -0.36 and the second half to 0.36.
            for (int j = 0; j < 32; ++j)
                if (isOnset (g[(size_t) j]))
                    pan[(size_t) j] = j < 16 ? -0.36f : 0.36f;
            row.lanes.push_back ({ 17, PatternLanes::pan, pan });
        }
        return row;
    }

    struct LiveLane
    {
        int lane;
        float min, max;
        // Compared as a whole 64-bit value, never step by step. 0x1111 has bits 0, 4, 8 and 12
        // set, and 1 has only bit 0 set.
        uint64_t locked;
    };

    Row live (float volume, std::vector<Override> lanes, std::initializer_list<LiveLane> randomLanes, int intervalBars,
              int pitchIntervals = 0)
    {
        // Starts from a row with the sequencer off and pattern 0 active, so the lane overrides of
        // these presets are written for pattern 0. Lanes that are not listed keep the defaults of
        // LiveRandomConfig, and the tests expect those defaults too.
        auto row = off (0, volume, std::move (lanes));
        for (const auto& l : randomLanes)
        {
            row.live.enabled[(size_t) l.lane] = true;
            row.live.min[(size_t) l.lane] = l.min;
            row.live.max[(size_t) l.lane] = l.max;
            row.live.locked[(size_t) l.lane] = l.locked;
        }
        row.live.intervalBars = intervalBars;
        row.live.pitchIntervals = pitchIntervals;
        return row;
    }

    const std::vector<Row>& catalogueTable()
    {
        using L = PatternLanes::Index;
        // The three 16-step gates of preset 1 differ only at the end: a closes with 0101, b with
        // 1111 and c with 1110. The hits of a are also spelled out in openingPairs.
        const Lane a { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1 };
        const Lane b { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1 };
        const Lane c { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0 };
        const auto none = std::nullopt;

        // The position is the preset index, and both the records and the state trees are looked up
        // by it. Preset 1 holds 9 overrides, the eight trance presets 56 and the rest 51, which
        // makes the 116 that the first test counts.
        static const std::vector<Row> rows {
            /*  0 */ off (0, 1.0f),
            /*  1 */ [&]
            {
                // Built in a lambda that runs at once, because sequenced() leaves the pack empty
                // and this row has to set it before it enters the list.
                auto row = sequenced (1, 1.0f, { 1, 2, 1, 3, 4, 2, 5, 6 }, 0, 0.52f,
                                      { { 1, L::volume, a }, { 2, L::volume, a }, openingPairs (2, L::width, 1.0f, 1.35f),
                                        { 3, L::volume, b }, { 4, L::volume, a }, openingPairs (4, L::pan, 0.0f, -0.28f),
                                        { 5, L::volume, a }, openingPairs (5, L::pan, 0.0f, 0.28f), { 6, L::volume, c } });
                row.pack = "Trance";
                return row;
            }(),
            /*  2 */ trance ({ "10110100101100101001101010001101", "11111110", 0.51f, 1.45f, none, false, false, false }),
            /*  3 */ trance ({ "11010110101101011010110101101011", "11111101", 0.50f, none, 0.34f, false, false, false }),
            /*  4 */ trance ({ "11001100101100111101100110011011", "11111011", 0.54f, none, none, false, false, false }),
            /*  5 */ trance ({ "11011011011011011011011011011011", "11110111", 0.48f, 1.55f, -0.40f, false, false, false }),
            /*  6 */ trance ({ "10111011101110111101110111011101", "11111110", 0.53f, 0.62f, none, false, false, false }),
            /*  7 */ trance ({ "11101100110001101011100111010011", "01111111", 0.50f, none, none, false, true, false }),
            /*  8 */ trance ({ "10010010101010101101101011101101", "11111100", 0.52f, none, none, true, false, false }),
            /*  9 */ trance ({ "10110010011010011001011001001101", "11111110", 0.50f, none, none, false, false, true }),
            /* 10 */ off (1, 1.0f),
            /* 11 */ off (4, 0.98f),
            /* 12 */ off (3, 0.97f),
            /* 13 */ off (16, 0.96f),
            /* 14 */ off (29, 0.97f),
            /* 15 */ off (13, 0.96f, { rampOn (13, L::pan, -0.85f, 0.85f) }),
            /* 16 */ off (1, 0.96f, { { 1, L::pan, alternating (-0.75f, 0.75f, 16) } }),
            /* 17 */ off (8, 0.96f, { alternatingHitsOn (8, L::pan, -0.95f, 0.95f) }),
            /* 18 */ off (28, 0.95f, { rampOn (28, L::pan, -0.9f, 0.9f) }),
            /* 19 */ off (4, 0.96f, { hitElseOn (4, L::width, 2.0f, 0.55f) }),
            /* 20 */ off (1, 0.96f, { hitElseOn (1, L::width, 1.35f, 0.4f) }),
            /* 21 */ off (12, 0.96f, { rampOn (12, L::width, 0.5f, 2.0f) }),
            /* 22 */ off (1, 0.96f, { hitElseOn (1, L::width, 0.45f, 1.9f) }),
            /* 23 */ off (12, 0.94f, { rampOn (12, L::pitch, 0.0f, 12.0f) }),
            /* 24 */ off (13, 0.94f, { rampOn (13, L::pitch, 7.0f, 0.0f) }),
            /* 25 */ off (8, 0.94f, { hitElseOn (8, L::pitch, 12.0f, 0.0f) }),
            /* 26 */ off (16, 0.95f, { rampOn (16, L::pitch, -2.0f, 2.0f) }),
            /* 27 */ sequenced (1, 0.95f, { 1, 3, 4, 5, 1, 3, 4, 5 }, 3, 0.56f,
                                { hitElseOn (1, L::pitch, -12.0f, 0.0f), hitElseOn (3, L::pitch, -12.0f, 0.0f),
                                  hitElseOn (4, L::pitch, -12.0f, 0.0f), hitElseOn (5, L::pitch, -12.0f, 0.0f) }),
            /* 28 */ sequenced (1, 1.0f, { 1, 3, 4, 3, 1, 3, 5, 3 }, 3, 0.58f),
            /* 29 */ sequenced (6, 0.96f, { 6, 7, 8, 10, 11, 12, 14, 15 }, 3, 0.5f),
            /* 30 */ sequenced (24, 0.95f, { 24, 25, 26, 27, 24, 26, 25, 31 }, 3, 0.46f),
            /* 31 */ sequenced (16, 0.95f, { 16, 20, 24, 28, 17, 21, 25, 31 }, 3, 0.42f,
                                { rampOn (16, L::pan, -0.7f, 0.7f), hitElseOn (20, L::width, 1.9f, 0.6f),
                                  hitElseOn (24, L::pitch, 7.0f, 0.0f), rampOn (28, L::grain, 0.12f, 0.85f),
                                  hitElseOn (31, L::time, 0.32f, 0.5f) }),
            /* 32 */ sequenced (1, 0.97f, { 1, 2, 3, 4, 1, 2, 3, 4 }, 3, 0.54f,
                                { alternatingHitsOn (1, L::pan, -0.9f, 0.9f), alternatingHitsOn (2, L::pan, -0.7f, 0.7f),
                                  alternatingHitsOn (3, L::pan, 0.8f, -0.8f), alternatingHitsOn (4, L::pan, -0.85f, 0.85f) }),
            /* 33 */ sequenced (12, 0.95f, { 12, 13, 14, 15, 12, 13, 14, 15 }, 3, 0.5f,
                                { rampOn (12, L::width, 0.5f, 2.0f), rampOn (13, L::width, 2.0f, 0.5f),
                                  rampOn (14, L::width, 0.6f, 1.8f), rampOn (15, L::width, 1.8f, 0.6f) }),
            /* 34 */ off (14, 0.95f, { rampOn (14, L::pan, -0.8f, 0.8f), rampOn (14, L::width, 0.5f, 2.0f) }),
            /* 35 */ off (16, 0.95f, { rampOn (16, L::pan, -0.6f, 0.6f), hitElseOn (16, L::width, 1.9f, 0.7f) }),
            /* 36 */ off (4, 0.96f, { hitElseOn (4, L::time, 0.38f, 0.5f) }),
            /* 37 */ off (8, 0.95f, { { 8, L::time, ghostTime() } }),
            /* 38 */ off (1, 0.96f, { { 1, L::time, swingTime (0.42f, 0.62f) } }),
            /* 39 */ off (31, 0.95f, { rampOn (31, L::time, 0.5f, 0.72f) }),
            /* 40 */ off (4, 0.96f, { hitElseOn (4, L::time, 0.68f, 0.5f) }),
            /* 41 */ off (4, 0.95f, { hitElseOn (4, L::grain, 0.7f, 0.08f) }),
            /* 42 */ sequenced (13, 0.94f, { 6, 7, 8, 9, 10, 11, 12, 13 }, 3, 0.5f, { rampOn (13, L::grain, 0.15f, 0.9f) }),
            /* 43 */ off (31, 0.93f, { hitElseOn (31, L::grain, 0.85f, 0.0f) }),
            /* 44 */ off (16, 0.94f, { rampOn (16, L::grain, 0.12f, 0.82f) }),
            /* 45 */ off (1, 0.95f, { hitElseOn (1, L::grain, 0.0f, 0.55f) }),
            /* 46 */ live (0.96f, {}, { { L::volume, 0.0f, 1.0f, 0x1111 } }, 1),
            /* 47 */ live (0.95f, { rampOn (0, L::pan, -0.6f, 0.6f) }, { { L::pan, -0.8f, 0.8f, 1 } }, 2),
            /* 48 */ live (0.95f, { rampOn (0, L::pitch, -3.0f, 3.0f) }, { { L::pitch, -5.0f, 5.0f, 1 } }, 1, 3),
            /* 49 */ live (0.96f, { rampOn (0, L::time, 0.5f, 0.6f) }, { { L::time, 0.35f, 0.65f, 1 } }, 1),
            /* 50 */ live (0.95f, { rampOn (0, L::width, 0.7f, 1.5f) }, { { L::width, 0.6f, 1.6f, 1 } }, 2),
            /* 51 */ live (0.94f,
                           { rampOn (0, L::pan, -0.4f, 0.4f), rampOn (0, L::pitch, -2.0f, 2.0f), rampOn (0, L::grain, 0.1f, 0.8f) },
                           { { L::volume, 0.0f, 1.0f, 0x1111 }, { L::pan, -0.6f, 0.6f, 1 }, { L::pitch, -3.0f, 3.0f, 1 },
                             { L::grain, 0.1f, 0.8f, 0 } },
                           2, 2),
            /* 52 */ live (0.95f, { rampOn (0, L::grain, 0.1f, 0.8f) }, { { L::grain, 0.1f, 0.9f, 0 } }, 2),
        };
        return rows;
    }

    // What a preset state holds in one lane of one pattern: the last override
    // of it, else the factory pattern's lane; pitch as whole semitones.
    Lane expectedStateLane (const Row& row, int pattern, int lane)
    {
        Lane values = lane == PatternLanes::volume ? factoryVolumes()[(size_t) pattern]
                                                   : Lane ((size_t) stepsOf (pattern), neutralValue (lane));
        // The loop does not stop at the first match, so the last matching override wins. An
        // override replaces the whole lane, not single steps.
        for (const auto& o : row.lanes)
            if (o.pattern == pattern && o.lane == lane)
                values = o.values;
        // Only the state tree rounds pitch; the records keep the fractions. Preset 23 ramps from 0
        // to 12 over 16 steps, so step 1 is 0.8 in the record and 1 in the state, and step 2 is
        // 1.6 and then 2.
        if (lane == PatternLanes::pitch)
            for (auto& v : values)
                v = std::round (v);
        return values;
    }

    void expectLaneNear (const juce::Array<float>& actual, const Lane& expected, const juce::String& where)
    {
        // Stops this helper before the loop could read past the shorter lane. It returns only from
        // the helper, so the calling test goes on with its next lane.
        ASSERT_EQ ((size_t) actual.size(), expected.size()) << where;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[(int) i], expected[i], 1.0e-5) << where << " step " << i;
    }

    void expectLiveRandom (const LiveRandomConfig& actual, const LiveRandomConfig& expected, const juce::String& where)
    {
        // Covers disabled lanes as well: their ranges and lock masks must still equal the
        // defaults, so a stray setting on a lane that is switched off is reported.
        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            EXPECT_EQ (actual.enabled[(size_t) lane], expected.enabled[(size_t) lane]) << where << " lane " << lane;
            EXPECT_FLOAT_EQ (actual.min[(size_t) lane], expected.min[(size_t) lane]) << where << " lane " << lane;
            EXPECT_FLOAT_EQ (actual.max[(size_t) lane], expected.max[(size_t) lane]) << where << " lane " << lane;
            EXPECT_EQ (actual.locked[(size_t) lane], expected.locked[(size_t) lane]) << where << " lane " << lane;
        }
        EXPECT_EQ (actual.intervalBars, expected.intervalBars) << where;
        EXPECT_EQ (actual.pitchIntervals, expected.pitchIntervals) << where;
        // The table has no way to set smoothing or seed, so these three are checked against fixed
        // zeros for each preset.
        EXPECT_EQ (actual.pitchSmoothing, 0.0f) << where;
        EXPECT_EQ (actual.timeSmoothing, 0.0f) << where;
        EXPECT_EQ (actual.seed, 0u) << where;
    }

    juce::ValueTree patternNode (const juce::ValueTree& state, int pattern)
    {
        // The nodes are searched by their index property, so their order in the tree does not
        // matter. A node without the property reads as -1 and matches no pattern. If nothing
        // matches, the result is an invalid tree, which the caller asserts on.
        for (const auto& child : state.getChildWithName ("PatternLibrary"))
            if ((int) child.getProperty ("index", -1) == pattern)
                return child;
        return {};
    }
}

// Checks the table against itself without touching the catalogue. A mistyped gate or a lost
// override shows up here as a wrong length or total, rather than as a puzzling mismatch in the
// other tests.
TEST (FactoryPresetTable, TheTableListsAllHundredAndSixteenOverrides)
{
    ASSERT_EQ (catalogueTable().size(), (size_t) numFactoryPresets);
    size_t overrides = 0;
    for (const auto& row : catalogueTable())
    {
        overrides += row.lanes.size();
        for (const auto& o : row.lanes)
            EXPECT_EQ (o.values.size(), (size_t) stepsOf (o.pattern)) << "pattern " << o.pattern;
    }
    EXPECT_EQ (overrides, (size_t) 116);
}

TEST (FactoryPresetTable, RecordsHoldTheListedParametersLanesAndLiveRandom)
{
    const auto& presets = getFactoryPresetCatalogue().presets;
    ASSERT_EQ (presets.size(), (size_t) numFactoryPresets);

    for (int r = 0; r < numFactoryPresets; ++r)
    {
        const auto& row = catalogueTable()[(size_t) r];
        const auto& preset = presets[(size_t) r];
        const auto where = juce::String ("row ") + juce::String (r) + " (" + preset.id + ")";

        EXPECT_EQ (preset.activePattern, row.active) << where;
        // Volume and swing are compared exactly, since both sides are expected to hold the same
        // single-precision value and nothing is calculated in between.
        EXPECT_EQ (preset.globalVolume, row.volume) << where;
        EXPECT_EQ (preset.sequencerEnabled, ! row.steps.empty()) << where;
        // With the sequencer off, the record must hold zeros in all eight steps, not leftovers.
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ (preset.sequencerSteps[k], row.steps.empty() ? 0 : row.steps[k]) << where << " step " << k;
        EXPECT_EQ (preset.stepTimeDivision, row.division) << where;
        EXPECT_EQ (preset.swing, row.swing) << where;
        EXPECT_EQ (preset.pack, row.pack) << where;

        // An assertion here, because the loop below indexes both lists by i. A wrong count ends
        // the whole test, so later presets are not compared.
        ASSERT_EQ (preset.lanes.size(), row.lanes.size()) << where;
        for (size_t i = 0; i < row.lanes.size(); ++i)
        {
            const auto& expected = row.lanes[i];
            const auto& actual = preset.lanes[i];
            const auto which = where + ", override " + juce::String ((int) i);
            EXPECT_EQ (actual.patternIndex, expected.pattern) << which;
            EXPECT_EQ (actual.lane, expected.lane) << which;
            expectLaneNear (actual.values, expected.values, which);
        }

        expectLiveRandom (preset.liveRandom, row.live, where);
    }
}

TEST (FactoryPresetTable, StateTreesHoldTheListedParametersAndEveryLaneOfEveryPattern)
{
    auto& catalogue = getFactoryPresetCatalogue();

    for (int r = 0; r < numFactoryPresets; ++r)
    {
        const auto& row = catalogueTable()[(size_t) r];
        const auto state = catalogue.getPresetState (r);
        const auto where = juce::String ("row ") + juce::String (r) + " (" + catalogue.ids[r] + ")";
        ASSERT_TRUE (state.isValid()) << where;

        const bool sequencer = ! row.steps.empty();
        // Widened to double so that the divisions by 31 and 3 below are compared in double
        // precision, within 1.0e-6.
        auto parameter = [&] (const char* id) { return (double) getParameterValue (state, id); };
        EXPECT_EQ (parameter ("step_sequencer_enabled"), sequencer ? 1.0 : 0.0) << where;
        // Preset 42 shows the difference: its record has pattern 13 active, but its sequence
        // starts with 6, so the state must hold 6/31, about 0.1935, and not 13/31.
        EXPECT_NEAR (parameter ("active_pattern"), (sequencer ? row.steps[0] : row.active) / 31.0, 1.0e-6) << where;
        EXPECT_NEAR (parameter ("step_time_division"), sequencer ? row.division / 3.0 : 0.0, 1.0e-6) << where;
        EXPECT_NEAR (parameter ("swing"), row.swing, 1.0e-6) << where;
        EXPECT_NEAR (parameter ("global_volume"), row.volume, 1.0e-6) << where;
        // The temporary string with the parameter name lives until the end of the full expression,
        // so the raw pointer stays valid during the lookup.
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR (parameter (("step_pattern_" + juce::String (k)).toRawUTF8()), sequencer ? row.steps[(size_t) k] / 31.0 : 0.0,
                         1.0e-6)
                << where << " step " << k;
        EXPECT_EQ (state["presetPack"].toString(), juce::String (row.pack).isEmpty() ? "Factory" : row.pack) << where;

        // Goes through all 32 patterns, not just those the preset plays, so an override that leaks
        // into another pattern is found as well.
        for (int pattern = 0; pattern < numPatterns; ++pattern)
        {
            const auto node = patternNode (state, pattern);
            ASSERT_TRUE (node.isValid()) << where << " pattern " << pattern;
            // Reads the node back through VolumePattern, so what is compared is the stored pattern
            // after parsing, not the raw properties.
            const auto stored = VolumePattern::fromValueTree (node);
            ASSERT_EQ (stored.length, stepsOf (pattern)) << where << " pattern " << pattern;

            for (int lane = 0; lane < PatternLanes::count; ++lane)
                expectLaneNear (stored.getLane (lane), expectedStateLane (row, pattern, lane),
                                where + ", pattern " + juce::String (pattern) + ", lane " + juce::String (lane));

            // Live presets have pattern 0 active, so their settings are looked for in that node.
            // Rows with no lane enabled skip the comparison.
            if (pattern == 0 && row.live.anyLaneEnabled())
                expectLiveRandom (stored.liveRandom, row.live, where + ", pattern 0");
        }
    }
}
