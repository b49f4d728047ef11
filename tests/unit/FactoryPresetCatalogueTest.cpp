/*
 * Pins the factory presets to known values, so a change in a recipe, an id or the display order
 * shows up as a failed expectation. Most tests read the catalogue from
 * getFactoryPresetCatalogue(), where a preset's row number is its position in the records and in
 * each parallel column; the expected tables are keyed by that row. Lane checks go through
 * findLane, which picks one override out of a record, and expectSparseLane, which compares it with
 * a short list of exceptional steps. The remaining tests call the ordering functions and lane
 * generators directly with small inputs. The catalogue is only read here, so the tests do not
 * depend on running order.
 */
#include "Patterns/PatternLanes.h"
#include "Patterns/PatternLibrary.h"
#include "Presets/FactoryDisplayOrder.h"
#include "Presets/FactoryLaneGenerators.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/PresetTags.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{
    // Number of catalogue rows, so valid rows are 0 to 52. Adding or removing a preset means
    // changing this value, the tables sized by it and the row numbers written into the tests.
    constexpr int numFactoryPresets = 53;

    // Returns the first override that matches both pattern and lane, or nullptr if the preset
    // leaves that lane alone. The pointer refers into the preset itself, so it must not outlive
    // it, and callers assert on it before dereferencing.
    const juce::Array<float>* findLane (const FactoryPreset& preset, int patternIndex, int lane)
    {
        for (const auto& override : preset.lanes)
            if (override.patternIndex == patternIndex && override.lane == lane)
                return &override.values;

        return nullptr;
    }

    // Values expected at the listed steps, `otherwise` everywhere else.
    void expectSparseLane (const juce::Array<float>& lane, int size, std::initializer_list<std::pair<std::vector<int>, float>> groups,
                           float otherwise)
    {
        // A fatal assertion inside a helper leaves only the helper, not the calling test. Here it
        // keeps the comparison loop from running over a lane of the wrong length.
        ASSERT_EQ (lane.size(), size);
        std::vector<float> expected ((size_t) size, otherwise);

        // Groups are applied in order, so a step named twice would take the later value. Each step
        // indexes the vector directly and must therefore lie between 0 and size - 1.
        for (const auto& [steps, value] : groups)
            for (int step : steps)
                expected[(size_t) step] = value;

        // EXPECT_FLOAT_EQ allows a few units in the last place, so a lane may be computed rather
        // than copied from a literal. All steps are checked even after a mismatch, and the message
        // names the step.
        for (int i = 0; i < size; ++i)
            EXPECT_FLOAT_EQ (lane[i], expected[(size_t) i]) << "step " << i;
    }
}

TEST (FactoryPresetCatalogue, RecordsAndColumnsInCatalogueOrder)
{
    const auto& catalogue = getFactoryPresetCatalogue();

    // The sizes are asserted rather than expected because the loop further down indexes the
    // records and columns with the same row number.
    ASSERT_EQ (catalogue.presets.size(), (size_t) numFactoryPresets);
    ASSERT_EQ (catalogue.names.size(), numFactoryPresets);
    ASSERT_EQ (catalogue.ids.size(), numFactoryPresets);
    ASSERT_EQ (catalogue.displayIds.size(), numFactoryPresets);
    ASSERT_EQ (catalogue.displayOrders.size(), numFactoryPresets);

    for (const auto* column : { &catalogue.sequencerTags, &catalogue.panTags, &catalogue.widthTags,
                                &catalogue.pitchTags, &catalogue.timeTags, &catalogue.grainTags })
        EXPECT_EQ (column->size(), numFactoryPresets);

    // The first two rows and the last one are fixed by literal text. The loop below compares
    // columns with records and would still pass if both were shifted or reordered together; these
    // lines would not.
    EXPECT_EQ (catalogue.ids[0], "factory.default");
    EXPECT_EQ (catalogue.ids[1], "factory.hybrid_max.opening");
    EXPECT_EQ (catalogue.ids[52], "factory.live.grain");
    EXPECT_EQ (catalogue.names[0], "Default");
    EXPECT_EQ (catalogue.names[1], "Opening Groove");
    EXPECT_EQ (catalogue.names[52], "Live Grain");

    // A set drops duplicates, so it reaches 53 entries only if no two presets share an id.
    std::set<juce::String> distinctIds;

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& preset = catalogue.presets[(size_t) i];
        // The records hold their texts as UTF-8, so they are decoded explicitly before being
        // compared with the columns.
        EXPECT_EQ (catalogue.names[i], juce::String::fromUTF8 (preset.name));
        EXPECT_EQ (catalogue.ids[i], juce::String::fromUTF8 (preset.id));
        EXPECT_TRUE (catalogue.ids[i] == "factory.default" || catalogue.ids[i].startsWith ("factory.")) << i;
        EXPECT_NE (juce::String::fromUTF8 (preset.description), juce::String());
        // Rows 1 to 9 form the only named pack; elsewhere the record's pack is empty. The preset
        // state tests expect that empty pack to be written out as "Factory".
        EXPECT_EQ (preset.pack, (i >= 1 && i <= 9) ? "Trance" : "") << i;
        distinctIds.insert (catalogue.ids[i]);
    }

    EXPECT_EQ (distinctIds.size(), (size_t) numFactoryPresets);
}

// Every override must have exactly as many values as the pattern it replaces a lane of. An
// override with another length would be ignored when the state is built, as the lane write tests
// for preset states show.
TEST (FactoryPresetCatalogue, EveryLaneOverrideFitsItsPattern)
{
    const PatternLibrary library;

    for (const auto& preset : getFactoryPresetCatalogue().presets)
    {
        for (const auto& lane : preset.lanes)
        {
            // The pattern index is asserted because it is passed to the library a few lines below.
            // The lane number is not used for a lookup here, so a plain expectation is enough for
            // it.
            ASSERT_GE (lane.patternIndex, 0) << preset.id;
            ASSERT_LT (lane.patternIndex, 32) << preset.id;
            EXPECT_GE (lane.lane, 0) << preset.id;
            EXPECT_LT (lane.lane, PatternLanes::count) << preset.id;
            // The length is checked twice: against the fixed rule that patterns 0 to 15 have 16
            // steps and 16 to 31 have 32, and then against the library. A change in the library's
            // lengths alone would therefore fail here too.
            EXPECT_EQ (lane.values.size(), lane.patternIndex < 16 ? 16 : 32) << preset.id << " pattern " << lane.patternIndex;
            EXPECT_EQ (lane.values.size(), library.getFactoryPattern (lane.patternIndex).length) << preset.id;
        }
    }
}

TEST (FactoryPresetCatalogue, RecipeParameters)
{
    const auto& presets = getFactoryPresetCatalogue().presets;

    // One row of expected recipe settings. The fields are filled by position in the table below,
    // so their order must match the order of the values there.
    struct Expected
    {
        int row;
        int active;
        float volume;
        bool sequencer;
        std::array<int, 8> steps;
        int division;
        float swing;
    };

    // An empty steps list becomes eight zeros, so rows with the sequencer off also check that no
    // step pattern was left in the recipe. Row 42 is the odd one: its active pattern is 13
    // although its steps start at 6, and the recipe must keep both.
    const Expected cases[] = {
        { 0, 0, 1.0f, false, {}, 3, 0.5f },
        { 1, 1, 1.0f, true, { 1, 2, 1, 3, 4, 2, 5, 6 }, 0, 0.52f },
        { 4, 16, 1.0f, true, { 16, 17, 16, 18, 19, 17, 20, 21 }, 0, 0.54f },
        { 11, 4, 0.98f, false, {}, 3, 0.5f },
        { 27, 1, 0.95f, true, { 1, 3, 4, 5, 1, 3, 4, 5 }, 3, 0.56f },
        { 30, 24, 0.95f, true, { 24, 25, 26, 27, 24, 26, 25, 31 }, 3, 0.46f },
        { 42, 13, 0.94f, true, { 6, 7, 8, 9, 10, 11, 12, 13 }, 3, 0.5f },
        { 43, 31, 0.93f, false, {}, 3, 0.5f },
        { 51, 0, 0.94f, false, {}, 3, 0.5f },
    };

    // Volume and swing are compared exactly, without tolerance. The recipe has to hold the same
    // float as the literal here, for example 0.98f for row 11, and not a value that went through
    // rounding arithmetic.
    for (const auto& c : cases)
    {
        const auto& p = presets[(size_t) c.row];
        EXPECT_EQ (p.activePattern, c.active) << c.row;
        EXPECT_EQ (p.globalVolume, c.volume) << c.row;
        EXPECT_EQ (p.sequencerEnabled, c.sequencer) << c.row;
        EXPECT_EQ (p.sequencerSteps, c.steps) << c.row;
        EXPECT_EQ (p.stepTimeDivision, c.division) << c.row;
        EXPECT_EQ (p.swing, c.swing) << c.row;
    }
}

// Each block checks one preset, found by its row, with SCOPED_TRACE adding the preset's name to
// failures. The row numbers and names have to be kept in step by hand, since the name is not
// compared with the catalogue.
TEST (FactoryPresetCatalogue, LaneValuesOfNamedPresets)
{
    const auto& presets = getFactoryPresetCatalogue().presets;

    {
        SCOPED_TRACE ("Slow Orbit");
        // The 16 pan values are evenly spaced from -0.85 to 0.85, which is 1.7 / 15 or about
        // 0.1133 per step: step 1 is about -0.7367 and step 2 about -0.6233.
        const auto* lane = findLane (presets[15], 13, PatternLanes::pan);
        ASSERT_NE (lane, nullptr);
        ASSERT_EQ (lane->size(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR ((*lane)[i], -0.85 + i * 1.7 / 15.0, 1.0e-6) << i;
        // Inner steps may carry rounding errors, but both ends must be hit exactly.
        EXPECT_EQ ((*lane)[0], -0.85f);
        EXPECT_EQ ((*lane)[15], 0.85f);
    }
    {
        SCOPED_TRACE ("Hole Walk");
        const auto* lane = findLane (presets[7], 19, PatternLanes::pan);
        ASSERT_NE (lane, nullptr);
        // The listed steps of the first half, 0 to 15, go to the negative side and those of the
        // second half to the positive side. The remaining steps stay at 0.
        expectSparseLane (*lane, 32, { { { 4, 8, 13 }, -0.38f }, { { 16, 18, 23, 27, 30 }, 0.38f } }, 0.0f);
    }
    {
        SCOPED_TRACE ("Mirror Gate");
        const auto* lane = findLane (presets[9], 17, PatternLanes::pan);
        ASSERT_NE (lane, nullptr);
        // The second half mirrors the first: each step s on the negative side has a partner at 31
        // - s on the positive side, so 0 pairs with 31, 2 with 29 and 15 with 16.
        expectSparseLane (*lane, 32, { { { 0, 2, 3, 6, 9, 10, 12, 15 }, -0.36f }, { { 16, 19, 21, 22, 25, 28, 29, 31 }, 0.36f } }, 0.0f);
    }
    {
        SCOPED_TRACE ("Opening Groove");
        const auto* lane = findLane (presets[1], 2, PatternLanes::width);
        ASSERT_NE (lane, nullptr);
        // The same ten steps are used for the width of pattern 2 and the pan of pattern 5. Only
        // the value elsewhere differs: 1.0 for width and 0.0 for pan.
        expectSparseLane (*lane, 16, { { { 0, 2, 3, 5, 6, 8, 10, 11, 13, 15 }, 1.35f } }, 1.0f);
        const auto* pan5 = findLane (presets[1], 5, PatternLanes::pan);
        ASSERT_NE (pan5, nullptr);
        expectSparseLane (*pan5, 16, { { { 0, 2, 3, 5, 6, 8, 10, 11, 13, 15 }, 0.28f } }, 0.0f);
    }
    {
        SCOPED_TRACE ("Accent Sides");
        const auto* lane = findLane (presets[17], 8, PatternLanes::pan);
        ASSERT_NE (lane, nullptr);
        expectSparseLane (*lane, 16, { { { 0, 8 }, -0.95f }, { { 4, 12 }, 0.95f } }, 0.0f);
    }
    {
        SCOPED_TRACE ("Ghost Push");
        const auto* lane = findLane (presets[37], 8, PatternLanes::time);
        ASSERT_NE (lane, nullptr);
        // Three values share the lane: 0.5 on every fourth step, 0.62 on the odd steps, and 0.72
        // on what is left, which is steps 2, 6, 10 and 14.
        expectSparseLane (*lane, 16, { { { 0, 4, 8, 12 }, 0.5f }, { { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.62f } }, 0.72f);
    }
    {
        SCOPED_TRACE ("Swing Grid");
        const auto* lane = findLane (presets[38], 1, PatternLanes::time);
        ASSERT_NE (lane, nullptr);
        expectSparseLane (*lane, 16, { { { 0, 8 }, 0.42f }, { { 4, 12 }, 0.62f } }, 0.5f);
    }
    {
        SCOPED_TRACE ("Afterbeat Ladder");
        const auto& p = presets[2];
        const auto* gate = findLane (p, 16, PatternLanes::volume);
        const auto* tailB = findLane (p, 21, PatternLanes::volume);
        const auto* width = findLane (p, 17, PatternLanes::width);
        ASSERT_TRUE (gate != nullptr && tailB != nullptr && width != nullptr);
        // The gate and the width lane must open on the same sixteen steps, so one list serves both
        // and they cannot drift apart unnoticed.
        const std::vector<int> onsets { 0, 2, 3, 5, 8, 10, 11, 14, 16, 19, 20, 22, 24, 28, 29, 31 };
        expectSparseLane (*gate, 32, { { onsets, 1.0f } }, 0.0f);
        // Pattern 21 follows the gate up to step 23 and differs in the last eight steps: 24 to 30
        // are on and 31 is off, where the gate has only 24, 28, 29 and 31.
        expectSparseLane (*tailB, 32, { { { 0, 2, 3, 5, 8, 10, 11, 14, 16, 19, 20, 22, 24, 25, 26, 27, 28, 29, 30 }, 1.0f } }, 0.0f);
        expectSparseLane (*width, 32, { { onsets, 1.45f } }, 1.0f);
        // Three of the seven overrides are compared above; the count catches one being added or
        // dropped among the others.
        EXPECT_EQ (p.lanes.size(), (size_t) 7);
    }
}

TEST (FactoryPresetCatalogue, LiveRandomSettingsOfLivePresets)
{
    const auto& presets = getFactoryPresetCatalogue().presets;

    const auto& hybrid = presets[51].liveRandom;
    EXPECT_TRUE (hybrid.enabled[PatternLanes::volume]);
    EXPECT_TRUE (hybrid.enabled[PatternLanes::pan]);
    EXPECT_TRUE (hybrid.enabled[PatternLanes::pitch]);
    EXPECT_TRUE (hybrid.enabled[PatternLanes::grain]);
    EXPECT_FALSE (hybrid.enabled[PatternLanes::width]);
    EXPECT_FALSE (hybrid.enabled[PatternLanes::time]);
    // The locks are bit masks: 0x1111 has bits 0, 4, 8 and 12 set, while the value 1 has only bit
    // 0. A lane can be enabled and have no locks at all, as grain does here.
    EXPECT_EQ (hybrid.locked[PatternLanes::volume], 0x1111u);
    EXPECT_EQ (hybrid.locked[PatternLanes::pan], 1u);
    EXPECT_EQ (hybrid.locked[PatternLanes::grain], 0u);
    EXPECT_EQ (hybrid.min[PatternLanes::pitch], -3.0f);
    EXPECT_EQ (hybrid.max[PatternLanes::grain], 0.8f);
    EXPECT_EQ (hybrid.min[PatternLanes::width], 0.0f); // untouched bounds keep their defaults
    EXPECT_EQ (hybrid.max[PatternLanes::width], 2.0f);
    EXPECT_EQ (hybrid.pitchIntervals, 2);
    EXPECT_EQ (hybrid.intervalBars, 2);

    const auto& melody = presets[48].liveRandom;
    EXPECT_EQ (melody.pitchIntervals, 3);
    EXPECT_EQ (melody.min[PatternLanes::pitch], -5.0f);
    EXPECT_EQ (melody.intervalBars, 1);

    // Row 46 is the boundary: no earlier preset may enable live randomising, and every later one
    // must enable at least one lane.
    for (int row = 0; row < 46; ++row)
        EXPECT_FALSE (presets[(size_t) row].liveRandom.anyLaneEnabled()) << row;

    for (int row = 46; row < numFactoryPresets; ++row)
    {
        EXPECT_TRUE (presets[(size_t) row].liveRandom.anyLaneEnabled()) << row;
        // Overrides in live presets may touch pattern 0 only, the pattern whose live settings
        // these presets replace. A preset without overrides passes, since the loop then has
        // nothing to visit.
        for (const auto& lane : presets[(size_t) row].lanes)
        {
            EXPECT_EQ (lane.patternIndex, 0);
            EXPECT_EQ (lane.values.size(), 16);
        }
    }
}

TEST (FactoryPresetCatalogue, TagColumns)
{
    const auto& catalogue = getFactoryPresetCatalogue();

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        // The stored columns must agree with tags computed afresh from the same record. This alone
        // would accept a function that gives every preset the same tags, which the fixed rows
        // after the loop rule out.
        const auto tags = computeFactoryPresetTags (catalogue.presets[(size_t) i]);
        EXPECT_EQ (catalogue.sequencerTags[i], tags.sequencer) << i;
        EXPECT_EQ (catalogue.panTags[i], tags.pan) << i;
        EXPECT_EQ (catalogue.widthTags[i], tags.width) << i;
        EXPECT_EQ (catalogue.pitchTags[i], tags.pitch) << i;
        EXPECT_EQ (catalogue.timeTags[i], tags.time) << i;
        EXPECT_EQ (catalogue.grainTags[i], tags.grain) << i;
    }

    // Live Gate randomises only volume; Full Spectrum uses everything.
    for (const auto* column : { &catalogue.sequencerTags, &catalogue.panTags, &catalogue.widthTags,
                                &catalogue.pitchTags, &catalogue.timeTags, &catalogue.grainTags })
    {
        // Volume has no tag column of its own, so a preset that only randomises volume must come
        // out false in all six.
        EXPECT_FALSE ((*column)[46]);
        EXPECT_TRUE ((*column)[31]);
    }
}

// The type is worked out from the id text alone, without the record, so renaming an id can change
// the type shown for it.
TEST (FactoryPresetCatalogue, TypeOfEveryId)
{
    const auto& catalogue = getFactoryPresetCatalogue();

    // Rows 0 and 51 are the two with an empty type. The array is sized by the preset count: too
    // many entries would not compile, but missing ones would become null pointers, so the row
    // ranges noted at the side help when editing.
    const char* const expected[numFactoryPresets] = {
        "",                                                                             // 0
        "Phrase", "Phrase", "Phrase", "Phrase", "Phrase", "Phrase", "Phrase", "Phrase", "Phrase", // 1-9
        "Gate", "Gate", "Gate", "Gate", "Gate",                                        // 10-14
        "Pan", "Pan", "Pan", "Pan",                                                    // 15-18
        "Width", "Width", "Width", "Width",                                            // 19-22
        "Pitch", "Pitch", "Pitch", "Pitch", "Pitch",                                   // 23-27
        "Phrase", "Phrase", "Phrase", "Phrase",                                        // 28-31
        "Pan", "Width", "Width", "Width",                                              // 32-35
        "Time", "Time", "Time", "Time", "Time",                                        // 36-40
        "Grain", "Grain", "Grain", "Grain", "Grain",                                   // 41-45
        "Gate", "Pan", "Pitch", "Time", "Width", "", "Grain",                          // 46-52
    };

    for (int i = 0; i < numFactoryPresets; ++i)
        EXPECT_EQ (factoryPresetType (catalogue.ids[i]), expected[i]) << catalogue.ids[i];
}

//==============================================================================
TEST (FactoryDisplayOrder, OrderOfAllPresets)
{
    const auto& catalogue = getFactoryPresetCatalogue();

    // This table is keyed by display position, not by catalogue row. Opening Groove is row 1 but
    // sits at position 44, and Full Spectrum is row 31 but comes last at 52.
    const char* const byDisplayId[numFactoryPresets] = {
        "Default", "Quarter Gate", "Offbeat Gate", "Three On One", "Trance Gate", "Fine Swell", "Swing Grid",
        "Human Push", "Rush Grid", "Ghost Push", "Fill Rush", "Live Feel", "Live Gate", "Late Pair", "Step Chain",
        "Eight Step Build", "Euclid Relay", "Accent Stabs", "Octave Lift", "Falling Fifth", "Pitch Drift",
        "Live Melody", "Sub Relay", "Alternating 16s", "Accent Sides", "Slow Orbit", "Fine Sweep", "Live Pan",
        "Five Across", "Hole Walk", "Mirror Gate", "Panning Relay", "Mono Base", "Width Duck", "Wide Pulse",
        "Stereo Stair", "Live Width", "Afterbeat Ladder", "Gallop Flip", "Push Beat", "Width Stairs",
        "Stereo Bloom", "Wide Orbit", "Broken Three", "Opening Groove", "Ghost Grain", "Grain Veil",
        "Grain Stairs", "Texture Fill", "Live Grain", "Cloud Steps", "Live Hybrid", "Full Spectrum",
    };

    // Inverse of the displayOrders column: position to row, with -1 marking a position nobody has
    // claimed yet. 53 different values within 0 to 52 leave no -1 behind, which the second loop
    // relies on for its lookups.
    std::vector<int> indexOfOrder (numFactoryPresets, -1);

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const int order = catalogue.displayOrders[i];
        // The range is asserted before the order is used as an index into the vector.
        ASSERT_GE (order, 0);
        ASSERT_LT (order, numFactoryPresets);
        EXPECT_EQ (indexOfOrder[(size_t) order], -1) << "display order " << order << " given twice";
        indexOfOrder[(size_t) order] = i;
        EXPECT_EQ (catalogue.displayIds[i], juce::String (order));
    }

    for (int order = 0; order < numFactoryPresets; ++order)
        EXPECT_EQ (catalogue.names[indexOfOrder[(size_t) order]], byDisplayId[order]) << "display id " << order;
}

TEST (FactoryDisplayOrder, CategoryRanks)
{
    // The part after "factory." has to match as a whole: pan_width ranks 9 rather than 3 and
    // hybrid_max 11 rather than 10. Letter case is ignored for the default preset's id but matters
    // for categories, so "factory.Pan" counts as unknown. Unknown ids get the largest int, which
    // places them behind every known category.
    const std::pair<const char*, int> cases[] = {
        { "factory.default", 0 },
        { "FACTORY.Default", 0 },
        { "factory.basic.quarter_anchor", 1 },
        { "factory.volume.x", 1 },
        { "factory.trance.five", 2 },
        { "factory.basic_extra.fine_swell", 2 },
        { "factory.pan.slow_orbit", 3 },
        { "factory.sequencer.x", 4 },
        { "factory.seq_pan.panning_relay", 5 },
        { "factory.pitch.x", 6 },
        { "factory.width.x", 7 },
        { "factory.seq_width.x", 8 },
        { "factory.pan_width.x", 9 },
        { "factory.hybrid.x", 10 },
        { "factory.hybrid_max.full_spectrum", 11 },
        { "factory.time.x", 12 },
        { "factory.grain.x", 13 },
        { "factory.live.x", 14 },
        { "factory.Pan.slow_orbit", std::numeric_limits<int>::max() },
        { "user.thing", std::numeric_limits<int>::max() },
        { "", std::numeric_limits<int>::max() },
    };

    for (const auto& [id, rank] : cases)
        EXPECT_EQ (factoryCategoryOrder (id), rank) << id;
}

TEST (FactoryDisplayOrder, SortKeysAndPatternSums)
{
    const auto& presets = getFactoryPresetCatalogue().presets;
    // With the sequencer on, the sum runs over all eight steps and counts repeats, giving 24 for
    // row 1. With it off, as in row 43, the sum is just the active pattern, 31.
    EXPECT_EQ (factoryPatternSum (presets[1]), 1 + 2 + 1 + 3 + 4 + 2 + 5 + 6);
    EXPECT_EQ (factoryPatternSum (presets[2]), 144);
    EXPECT_EQ (factoryPatternSum (presets[43]), 31);

    // These two keys tie on everything except row and name, so the name decides.
    const FactorySortKey human { 36, 0, 12, 4, "Human Push" };
    const FactorySortKey rush { 40, 0, 12, 4, "Rush Grid" };
    EXPECT_TRUE (compareFactorySortKeys (human, rush));
    EXPECT_FALSE (compareFactorySortKeys (rush, human));
    // A key must not come before itself; sorting needs a strict ordering.
    EXPECT_FALSE (compareFactorySortKeys (human, human));
    // Row 0 does not win over row 1 here, so a lower row number does not settle the order.
    EXPECT_FALSE (compareFactorySortKeys ({ 0, 0, 1, 1, "a" }, { 1, 0, 1, 1, "A" }));
    EXPECT_TRUE (compareFactorySortKeys ({ 0, 5, 2, 144, "z" }, { 1, 5, 5, 20, "a" }));  // category before sum
    EXPECT_TRUE (compareFactorySortKeys ({ 0, 0, 14, 0, "z" }, { 1, 1, 0, 0, "a" }));    // tag bits first
}

TEST (FactoryDisplayOrder, DisplayPropertiesOfStateTrees)
{
    juce::ValueTree state ("PARAMETERS");
    // A tree without the properties reads as order -1 and an empty id.
    EXPECT_EQ (getPresetDisplayOrder (state), -1);
    EXPECT_EQ (getPresetDisplayId (state), "");

    state.setProperty ("presetDisplayOrder", -7, nullptr);
    // Any negative order is treated like a missing one, so -7 reads back as -1.
    EXPECT_EQ (getPresetDisplayOrder (state), -1);
    state.setProperty ("presetDisplayOrder", 12, nullptr);
    EXPECT_EQ (getPresetDisplayOrder (state), 12);
    state.setProperty ("presetDisplayOrder", "30", nullptr); // XML-read files hold text
    EXPECT_EQ (getPresetDisplayOrder (state), 30);
    state.setProperty ("presetDisplayId", "17", nullptr);
    EXPECT_EQ (getPresetDisplayId (state), "17");

    EXPECT_EQ (normalizeDisplayOrder (-5), -1);
    // Zero is a real position, the one held by the Default preset, so only values below zero may
    // collapse to -1.
    EXPECT_EQ (normalizeDisplayOrder (0), 0);
    EXPECT_EQ (displayIdFromOrder (-1), "");
    EXPECT_EQ (displayIdFromOrder (0), "0");
    EXPECT_EQ (displayIdFromOrder (52), "52");
}

//==============================================================================
TEST (FactoryLaneGenerators, RampsAndBits)
{
    // A single step takes the start value, as there is no distance to spread over. Zero or
    // negative lengths give an empty lane.
    EXPECT_EQ (rampLane (0.3f, 0.9f, 1), juce::Array<float> (0.3f));
    EXPECT_TRUE (rampLane (0.3f, 0.9f, 0).isEmpty());
    EXPECT_TRUE (rampLane (0.3f, 0.9f, -4).isEmpty());

    // 0.5 to 2.0 over 16 steps: a tenth per step.
    const auto ramp = rampLane (0.5f, 2.0f, 16);
    ASSERT_EQ (ramp.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (ramp[i], 0.5 + 0.1 * i, 1.0e-6) << i;
    EXPECT_EQ (ramp[0], 0.5f);
    EXPECT_EQ (ramp[15], 2.0f);
    // Ramps may also fall; the middle of 1 to -1 must be exactly 0.
    EXPECT_EQ (rampLane (1.0f, -1.0f, 3), juce::Array<float> (1.0f, 0.0f, -1.0f));

    // Characters other than 0 and 1 are skipped and take no step, so five characters yield three
    // values.
    EXPECT_EQ (bitsToSteps ("1 0x1"), juce::Array<float> (1.0f, 0.0f, 1.0f));
    EXPECT_EQ (alternatingLane (-1.0f, 1.0f, 3), juce::Array<float> (-1.0f, 1.0f, -1.0f));

    juce::Array<float> lane;
    for (int i = 0; i < 32; ++i)
        lane.add (0.5f);

    // Eight characters on a 32-step lane cover steps 24 to 31; everything before them keeps its
    // value.
    const auto patched = patchTailSteps (lane, "01111111");
    ASSERT_EQ (patched.size(), 32);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (patched[i], 0.5f) << i;
    EXPECT_EQ (patched[24], 0.0f);
    for (int i = 25; i < 32; ++i)
        EXPECT_EQ (patched[i], 1.0f) << i;

    // A text longer than the tail never grows the lane.
    EXPECT_EQ (patchTailSteps (lane, "1111111111").size(), 32);
}

TEST (FactoryLaneGenerators, OnsetLanesFollowFactoryPatterns)
{
    const PatternLibrary library;

    // Pattern 8 (1, 0.55, 0.35, 0.55 repeated): onsets only at the downbeats.
    expectSparseLane (onsetOrElseLane (library, 8, 2.0f, -1.0f), 16, { { { 0, 4, 8, 12 }, 2.0f } }, -1.0f);
    // Pattern 2 has an onset on every second step. The two values take turns from onset to onset,
    // so steps 0, 4, 8 and 12 get the first and 2, 6, 10 and 14 the second, with 0 in between.
    expectSparseLane (alternatingOnsetLane (library, 2, 0.3f, 0.7f), 16,
                      { { { 0, 4, 8, 12 }, 0.3f }, { { 2, 6, 10, 14 }, 0.7f } }, 0.0f);
    // Pairs naming a step outside the pattern are dropped: 32 is one past the end of this 32-step
    // pattern and -1 lies before its start.
    expectSparseLane (fillWithPairs (library, 20, 0.25f, { { 0, 1.0f }, { 31, 2.0f }, { 32, 3.0f }, { -1, 4.0f } }), 32,
                      { { { 0 }, 1.0f }, { { 31 }, 2.0f } }, 0.25f);
}
