/*
 * Builds the factory presets as recipes: parameter values, lanes that replace those of library
 * patterns, and live-random settings. createFactoryPresetRecipes appends them in a fixed order,
 * and the position in the returned vector becomes the catalogue index. The trance presets come
 * from one table through makeTrancePreset, Opening Groove has a builder of its own, and the rest
 * are set up in place with addLane, enableSequencer and enableLiveLane. A lane must have as many
 * values as its pattern has steps, so the generators that take a pattern index size it by the
 * library.
 */
#include "Presets/FactoryPresetData.h"

#include "Patterns/PatternLanes.h"
#include "Patterns/PatternLibrary.h"
#include "Presets/FactoryLaneGenerators.h"

namespace
{
    using Lane = juce::Array<float>;
    using Steps = std::array<int, 8>;

    constexpr int volumeLane = PatternLanes::volume;
    constexpr int widthLane = PatternLanes::width;
    constexpr int panLane = PatternLanes::pan;
    constexpr int pitchLane = PatternLanes::pitch;
    constexpr int timeLane = PatternLanes::time;
    constexpr int grainLane = PatternLanes::grain;

    void addLane (FactoryPreset& preset, int patternIndex, int lane, Lane values)
    {
        // The array is taken by value and moved in, so the recipe owns its steps. Two overrides of
        // the same pattern and lane would both be kept here; the recipes add at most one.
        preset.lanes.push_back ({ patternIndex, lane, std::move (values) });
    }

    void enableSequencer (FactoryPreset& preset, const Steps& steps, int division, float swing)
    {
        preset.sequencerEnabled = true;
        preset.sequencerSteps = steps;
        preset.stepTimeDivision = division;
        preset.swing = swing;
    }

    int stepCount (const PatternLibrary& library, int p)
    {
        return library.getFactoryPattern (p).length;
    }

    //==============================================================================
    struct TranceRow
    {
        const char* name;
        const char* id;
        const char* description;
        // 32 characters of "0" and "1", one per step of patterns 16 to 21.
        const char* gate;
        // Eight characters that replace steps 24 to 31 in pattern 21, the last of the chain.
        const char* tailB;
        float swing;
        // widthValue and panValue are read only when the flag before them is set, so the rows
        // leave them at 0.0f otherwise.
        bool widthOnHits;
        float widthValue;
        bool panOnHits;
        float panValue;
        bool wideFill;
        // Writes the same pan lane of pattern 19 as panOnHits, so a row sets at most one of the
        // two.
        bool risingPan;
        bool hitPan;
    };

    constexpr const char* tranceTailA = "11111111";

    // Row order is catalogue order: the rows land at index 2 to 9, right after Opening Groove, and
    // a row added here shifts the presets after it. Values are matched to the members by position.
    const TranceRow tranceRows[] = {
        { "Afterbeat Ladder", "factory.trance.afterbeat", "The second hit walks later across a bar of 32nds.",
          "10110100101100101001101010001101", "11111110", 0.51f, true, 1.45f, false, 0.0f, false, false, false },
        { "Five Across", "factory.trance.five", "A five-32nd cell drifting across the whole bar.",
          "11010110101101011010110101101011", "11111101", 0.50f, false, 0.0f, true, 0.34f, false, false, false },
        { "Late Pair", "factory.trance.late_pair", "A dry 32nd gate. The pair lands later every beat.",
          "11001100101100111101100110011011", "11111011", 0.54f, false, 0.0f, false, 0.0f, false, false, false },
        { "Broken Three", "factory.trance.broken", "Groups of three 32nds against the bar, so the accent drifts.",
          "11011011011011011011011011011011", "11110111", 0.48f, true, 1.55f, true, -0.40f, false, false, false },
        { "Gallop Flip", "factory.trance.gallop", "A 32nd gallop that turns over at the middle of the bar.",
          "10111011101110111101110111011101", "11111110", 0.53f, true, 0.62f, false, 0.0f, false, false, false },
        { "Hole Walk", "factory.trance.holes", "The holes change width. The hit after each one answers in the pan.",
          "11101100110001101011100111010011", "01111111", 0.50f, false, 0.0f, false, 0.0f, false, true, false },
        { "Push Beat", "factory.trance.push", "Sparse 32nds that get denser through the bar, then the fill opens.",
          "10010010101010101101101011101101", "11111100", 0.52f, false, 0.0f, false, 0.0f, true, false, false },
        { "Mirror Gate", "factory.trance.mirror", "32 steps that read the same forwards and back, until the turn.",
          "10110010011010011001011001001101", "11111110", 0.50f, false, 0.0f, false, 0.0f, false, false, true },
    };

    // Pan on each onset that follows a non-onset: left in the first half, right in the second.
    Lane risingPanLane (const Lane& gate)
    {
        Lane lane;
        lane.insertMultiple (0, 0.0f, gate.size());

        // Starting at 1 gives each step a step before it to compare with, so step 0 stays centred.
        // In the Hole Walk gate the hits after a gap are steps 4, 8 and 13, panned left, and 16,
        // 18, 23, 27 and 30, panned right.
        for (int j = 1; j < gate.size(); ++j)
            if (isFactoryOnset (gate[j]) && ! isFactoryOnset (gate[j - 1]))
                lane.set (j, j < 16 ? -0.38f : 0.38f);

        return lane;
    }

    // Pan on every onset: left in the first half, right in the second.
    Lane hitPanLane (const Lane& gate)
    {
        Lane lane;
        lane.insertMultiple (0, 0.0f, gate.size());

        // Unlike risingPanLane, runs count in full and step 0 is included: the Mirror Gate opening
        // 1011 pans steps 0, 2 and 3 to -0.36.
        for (int j = 0; j < gate.size(); ++j)
            if (isFactoryOnset (gate[j]))
                lane.set (j, j < 16 ? -0.36f : 0.36f);

        return lane;
    }

    // Spreads one 32-step gate over six patterns and chains them into eight steps. Only 18 and 21
    // differ in their last eight steps, for the fill and the turn; the row's flags then add width
    // or pan to 17, 18 and 19. The library is not consulted, so the lanes fit only if these
    // patterns have 32 steps.
    FactoryPreset makeTrancePreset (const TranceRow& row)
    {
        const auto g = bitsToSteps (row.gate);
        // For Afterbeat Ladder the gate ends in 10001101; ga ends in 11111111 and gb in 11111110,
        // while the first 24 steps stay as they were.
        const auto ga = patchTailSteps (g, tranceTailA);
        const auto gb = patchTailSteps (g, row.tailB);

        FactoryPreset preset (row.name, row.id, row.description, 16, 1.0f);
        preset.pack = "Trance";
        // 16 comes first and third and 17 second and sixth, so the plain gate returns between the
        // variations. The fill in 18 closes the first half, the turn in 21 the second.
        enableSequencer (preset, { 16, 17, 16, 18, 19, 17, 20, 21 }, 0, row.swing);

        // Each pattern in the chain needs the gate as its own override; without one it would keep
        // the volume lane of the library.
        addLane (preset, 16, volumeLane, g);
        addLane (preset, 17, volumeLane, g);
        addLane (preset, 18, volumeLane, ga);
        addLane (preset, 19, volumeLane, g);
        addLane (preset, 20, volumeLane, g);
        addLane (preset, 21, volumeLane, gb);

        if (row.widthOnHits)
            addLane (preset, 17, widthLane, onsetValueLane (g, 1.0f, row.widthValue));
        if (row.panOnHits)
            addLane (preset, 19, panLane, onsetValueLane (g, 0.0f, row.panValue));
        // Built from ga, not g: the hits added by the fill would otherwise stay at width 1.0.
        if (row.wideFill)
            addLane (preset, 18, widthLane, onsetValueLane (ga, 1.0f, 1.6f));
        if (row.risingPan)
            addLane (preset, 19, panLane, risingPanLane (g));
        if (row.hitPan)
            addLane (preset, 17, panLane, hitPanLane (g));

        return preset;
    }

    //==============================================================================
    FactoryPreset makeOpeningGroove (const PatternLibrary& library)
    {
        // The three gates agree on steps 0 to 11. Steps 12 to 15 are 0101 in a, 1111 in b for the
        // fill and 1110 in c for the turn.
        const Lane a { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1 };
        const Lane b { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1 };
        const Lane c { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0 };

        // One value on every step where A plays.
        const auto onA = [&a] (float value)
        {
            std::vector<std::pair<int, float>> pairs;

            for (int i = 0; i < a.size(); ++i)
                if (a[i] > 0.5f)
                    pairs.emplace_back (i, value);

            return pairs;
        };

        FactoryPreset preset ("Opening Groove", "factory.hybrid_max.opening",
                              "Eight-bar trance gate. The chop holds for three bars, fills on bar 4, holds again, and turns softly on bar 8.",
                              1, 1.0f);
        preset.pack = "Trance";
        // The chain of makeTrancePreset moved down by 15 patterns: plain gate on steps 1 and 3,
        // fill on 4, turn on 8.
        enableSequencer (preset, { 1, 2, 1, 3, 4, 2, 5, 6 }, 0, 0.52f);

        addLane (preset, 1, volumeLane, a);
        addLane (preset, 2, volumeLane, a);
        // Width is 1.35 where a hits and 1.0 in the gaps. The lane's length follows library
        // pattern 2, and hits beyond it are dropped.
        addLane (preset, 2, widthLane, fillWithPairs (library, 2, 1.0f, onA (1.35f)));
        addLane (preset, 3, volumeLane, b);
        addLane (preset, 4, volumeLane, a);
        addLane (preset, 4, panLane, fillWithPairs (library, 4, 0.0f, onA (-0.28f)));
        addLane (preset, 5, volumeLane, a);
        addLane (preset, 5, panLane, fillWithPairs (library, 5, 0.0f, onA (0.28f)));
        addLane (preset, 6, volumeLane, c);

        return preset;
    }

    //==============================================================================
    // Live presets: pattern 0 with live random on, every lane 16 values.
    constexpr int liveSteps = 16;
    // A lock mask holds one bit per step, bit 0 for step 0: 0x1111 is 1 + 16 + 256 + 4096.
    constexpr uint64_t liveDownbeats = 0x1111; // steps 0, 4, 8 and 12

    // Makes one lane live. The config's arrays are indexed by lane number, so a preset calls this
    // once for each lane it varies. intervalBars and, for pitch, pitchIntervals belong to the
    // whole preset and are set by the caller.
    void enableLiveLane (FactoryPreset& preset, int lane, float min, float max, uint64_t lockedSteps)
    {
        preset.liveRandom.enabled[(size_t) lane] = true;
        preset.liveRandom.min[(size_t) lane] = min;
        preset.liveRandom.max[(size_t) lane] = max;
        preset.liveRandom.locked[(size_t) lane] = lockedSteps;
    }
}

// The library is only read, for step counts and volumes. A lane replaced through addLane belongs
// to that preset alone.
std::vector<FactoryPreset> createFactoryPresetRecipes (const PatternLibrary& library)
{
    // The four helpers take the pattern index first, and it must be the pattern the lane is then
    // added to: step count and onsets come from it.
    const auto ramp = [&library] (int p, float a, float b) { return rampLane (a, b, stepCount (library, p)); };
    const auto alt = [&library] (int p, float a, float b) { return alternatingLane (a, b, stepCount (library, p)); };
    const auto hitElse = [&library] (int p, float h, float o) { return onsetOrElseLane (library, p, h, o); };
    const auto altHits = [&library] (int p, float f, float s) { return alternatingOnsetLane (library, p, f, s); };

    std::vector<FactoryPreset> presets;
    // Room for entries 0 to 52, so no later entry moves those already built.
    presets.reserve (53);

    const auto add = [&presets] (const char* name, const char* id, const char* description, int active, float vol) -> FactoryPreset&
    {
        presets.emplace_back (name, id, description, active, vol);
        return presets.back();
    };

    // 0
    add ("Default", "factory.default", "Clean, unlocked starting point.", 0, 1.0f);

    // 1 to 9
    presets.push_back (makeOpeningGroove (library));

    for (const auto& row : tranceRows)
        presets.push_back (makeTrancePreset (row));

    // 10 to 14: gates
    add ("Quarter Gate", "factory.basic.quarter_anchor", "Four-on-the-floor gate. A clean groove you can drop on any track.", 1, 1.0f);
    // These gates replace no lane and use the library patterns unchanged, also pattern 16, which
    // the trance presets override only for themselves.
    add ("Three On One", "factory.basic.three_on_one", "Three hits then a rest. Instant forward motion without a sequencer.", 4, 0.98f);
    add ("Offbeat Gate", "factory.basic.offbeat_gate", "Offbeat accents for a syncopated pocket under pads and bass.", 3, 0.97f);
    add ("Trance Gate", "factory.basic_extra.trance_lift", "Fine-grid trance gate for driving 32nd-note movement.", 16, 0.96f);
    add ("Fine Swell", "factory.basic_extra.fine_swell", "A 32-step V-swell: full at both ends, hollow in the middle.", 29, 0.97f);

    // 15 to 18: pan
    {
        auto& p = add ("Slow Orbit", "factory.pan.slow_orbit", "Wide left-to-right sweep across the whole bar.", 13, 0.96f);
        addLane (p, 13, panLane, ramp (13, -0.85f, 0.85f));
    }
    {
        auto& p = add ("Alternating 16s", "factory.pan.alternating_16s", "Classic ping-pong: hard sides alternating on every 16th.", 1, 0.96f);
        // Sides change on each step by its parity, hit or gap; altHits in the next preset changes
        // them on each onset and leaves the gaps at 0.
        addLane (p, 1, panLane, alt (1, -0.75f, 0.75f));
    }
    {
        auto& p = add ("Accent Sides", "factory.pan.accent_sides", "Accents jump hard left and right; ghost notes stay centred.", 8, 0.96f);
        addLane (p, 8, panLane, altHits (8, -0.95f, 0.95f));
    }
    {
        auto& p = add ("Fine Sweep", "factory.pan.fine_sweep", "A fine 32-step sweep for long pads and evolving textures.", 28, 0.95f);
        addLane (p, 28, panLane, ramp (28, -0.9f, 0.9f));
    }

    // 19 to 22: width
    {
        auto& p = add ("Wide Pulse", "factory.width.wide_pulse", "Hits bloom wide, gaps collapse to mono. Big but controlled.", 4, 0.96f);
        addLane (p, 4, widthLane, hitElse (4, 2.0f, 0.55f));
    }
    {
        auto& p = add ("Mono Base", "factory.width.mono_base", "Tight mono bed with narrow stereo accents. Glues a busy mix.", 1, 0.96f);
        addLane (p, 1, widthLane, hitElse (1, 1.35f, 0.4f));
    }
    {
        auto& p = add ("Stereo Stair", "factory.width.stereo_stair", "Width climbs from narrow to full alongside the volume ramp.", 12, 0.96f);
        addLane (p, 12, widthLane, ramp (12, 0.5f, 2.0f));
    }
    {
        auto& p = add ("Width Duck", "factory.width.width_duck", "Hits collapse to mono while the gaps open wide. A reverse bloom.", 1, 0.96f);
        addLane (p, 1, widthLane, hitElse (1, 0.45f, 1.9f));
    }

    // 23 to 27: pitch
    {
        auto& p = add ("Octave Lift", "factory.pitch.octave_lift", "Rises a full octave across the bar. A one-bar riser.", 12, 0.94f);
        // Pitch counts in semitones: 12 is the octave of the description, and 7 in the next preset
        // the fifth.
        addLane (p, 12, pitchLane, ramp (12, 0.0f, 12.0f));
    }
    {
        auto& p = add ("Falling Fifth", "factory.pitch.falling_fifth", "Descending fifth for tension and release.", 13, 0.94f);
        addLane (p, 13, pitchLane, ramp (13, 7.0f, 0.0f));
    }
    {
        auto& p = add ("Accent Stabs", "factory.pitch.accent_stabs", "Octave stabs on the accents only; the gaps stay at unity.", 8, 0.94f);
        addLane (p, 8, pitchLane, hitElse (8, 12.0f, 0.0f));
    }
    {
        auto& p = add ("Pitch Drift", "factory.pitch.pitch_drift", "A gentle semitone drift across the bar. Subtle movement without a riser.", 16, 0.95f);
        addLane (p, 16, pitchLane, ramp (16, -2.0f, 2.0f));
    }
    {
        auto& p = add ("Sub Relay", "factory.pitch.sub_relay", "Accents drop a full octave as the gates hand off. Deep, rolling movement.", 1, 0.95f);
        enableSequencer (p, { 1, 3, 4, 5, 1, 3, 4, 5 }, 3, 0.56f);
        // The chain names each of the four patterns twice, but an override belongs to a pattern,
        // so one lane for each is enough.
        for (int pattern : { 1, 3, 4, 5 })
            addLane (p, pattern, pitchLane, hitElse (pattern, -12.0f, 0.0f));
    }

    // 28 to 30: sequencer chains
    {
        auto& p = add ("Step Chain", "factory.seq.step_chain", "Walks four gates across one bar with a laid-back swing.", 1, 1.0f);
        // Only the chain is set, no lane. In the display sort these three chain presets share
        // category 4, and with equal tag bits their sums 23, 83 and 208 decide.
        enableSequencer (p, { 1, 3, 4, 3, 1, 3, 5, 3 }, 3, 0.58f);
    }
    {
        auto& p = add ("Eight Step Build", "factory.seq.eight_step_build", "Soft gates to stutters, ending on a swell and a build.", 6, 0.96f);
        enableSequencer (p, { 6, 7, 8, 10, 11, 12, 14, 15 }, 3, 0.5f);
    }
    {
        auto& p = add ("Euclid Relay", "factory.seq.euclid_relay", "Euclidean patterns hand off across the bar. Stays hypnotic.", 24, 0.95f);
        enableSequencer (p, { 24, 25, 26, 27, 24, 26, 25, 31 }, 3, 0.46f);
    }

    // 31 to 35: combined lanes
    {
        auto& p = add ("Full Spectrum", "factory.hybrid_max.full_spectrum", "The full showcase: sequencing, pan, width, pitch, time and grain together.", 16, 0.95f);
        enableSequencer (p, { 16, 20, 24, 28, 17, 21, 25, 31 }, 3, 0.42f);
        // Five of the eight patterns carry one altered lane each; 17, 21 and 25 stay as the
        // library has them.
        addLane (p, 16, panLane, ramp (16, -0.7f, 0.7f));
        addLane (p, 20, widthLane, hitElse (20, 1.9f, 0.6f));
        addLane (p, 24, pitchLane, hitElse (24, 7.0f, 0.0f));
        addLane (p, 28, grainLane, ramp (28, 0.12f, 0.85f));
        addLane (p, 31, timeLane, hitElse (31, 0.32f, 0.5f));
    }
    {
        auto& p = add ("Panning Relay", "factory.seq_pan.panning_relay", "PAN direction changes as the gates hand off. Wide, moving groove.", 1, 0.97f);
        enableSequencer (p, { 1, 2, 3, 4, 1, 2, 3, 4 }, 3, 0.54f);
        addLane (p, 1, panLane, altHits (1, -0.9f, 0.9f));
        addLane (p, 2, panLane, altHits (2, -0.7f, 0.7f));
        // Each altHits lane starts its own count, so the first hit of a pattern takes the first
        // value. Pattern 3 swaps the signs and opens on the right.
        addLane (p, 3, panLane, altHits (3, 0.8f, -0.8f));
        addLane (p, 4, panLane, altHits (4, -0.85f, 0.85f));
    }
    {
        auto& p = add ("Width Stairs", "factory.seq_width.width_stairs", "Width climbs and falls with each ramp pattern in the chain.", 12, 0.95f);
        enableSequencer (p, { 12, 13, 14, 15, 12, 13, 14, 15 }, 3, 0.5f);
        // The ramps join end to start: 12 climbs to 2.0 where 13 begins, and 14 climbs to 1.8
        // where 15 begins.
        addLane (p, 12, widthLane, ramp (12, 0.5f, 2.0f));
        addLane (p, 13, widthLane, ramp (13, 2.0f, 0.5f));
        addLane (p, 14, widthLane, ramp (14, 0.6f, 1.8f));
        addLane (p, 15, widthLane, ramp (15, 1.8f, 0.6f));
    }
    {
        auto& p = add ("Stereo Bloom", "factory.pan_width.stereo_bloom", "Sweep left to right while opening from mono to full width.", 14, 0.95f);
        addLane (p, 14, panLane, ramp (14, -0.8f, 0.8f));
        addLane (p, 14, widthLane, ramp (14, 0.5f, 2.0f));
    }
    {
        auto& p = add ("Wide Orbit", "factory.pan_width.wide_orbit", "Fine-grid trance gate with slow pan travel and wide hits.", 16, 0.95f);
        addLane (p, 16, panLane, ramp (16, -0.6f, 0.6f));
        addLane (p, 16, widthLane, hitElse (16, 1.9f, 0.7f));
    }

    // 36 to 40: time
    {
        auto& p = add ("Human Push", "factory.time.human_push", "A gentle slowdown on the hits gives a relaxed, human feel.", 4, 0.96f);
        // Time values below 0.5 slow a step and values above it speed it up: 0.38 holds the hits
        // back, 0.68 in Rush Grid pushes them.
        addLane (p, 4, timeLane, hitElse (4, 0.38f, 0.5f));
    }
    {
        auto& p = add ("Ghost Push", "factory.time.late_ghosts", "Strong beats stay locked; ghost notes push slightly ahead for an urgent feel.", 8, 0.95f);
        // ghostTimeLane reads pattern 8 and swingTimeLane, used next, pattern 1, so these lanes
        // must go on those patterns to fit their steps.
        addLane (p, 8, timeLane, ghostTimeLane (library));
    }
    {
        auto& p = add ("Swing Grid", "factory.time.swing_grid", "Alternating slow and fast rates shuffle the quarter gate.", 1, 0.96f);
        addLane (p, 1, timeLane, swingTimeLane (library, 0.42f, 0.62f));
    }
    {
        auto& p = add ("Fill Rush", "factory.time.fill_delay", "The rate climbs across the bar so the final fill rushes ahead of the beat.", 31, 0.95f);
        addLane (p, 31, timeLane, ramp (31, 0.5f, 0.72f));
    }
    {
        auto& p = add ("Rush Grid", "factory.time.rush_grid", "Hits push ahead of the beat while the gaps stay neutral. Urgent and driving.", 4, 0.96f);
        addLane (p, 4, timeLane, hitElse (4, 0.68f, 0.5f));
    }

    // 41 to 45: grain
    {
        auto& p = add ("Grain Veil", "factory.grain.grain_veil", "A soft grain cloud that blooms on the gate accents.", 4, 0.95f);
        addLane (p, 4, grainLane, hitElse (4, 0.7f, 0.08f));
    }
    {
        auto& p = add ("Cloud Steps", "factory.grain.cloud_steps", "The chain closes on a stair-down, where the grain blooms from soft to dense.", 13, 0.94f);
        enableSequencer (p, { 6, 7, 8, 9, 10, 11, 12, 13 }, 3, 0.5f);
        // Pattern 13 closes the chain; the seven patterns before it get no grain override.
        addLane (p, 13, grainLane, ramp (13, 0.15f, 0.9f));
    }
    {
        auto& p = add ("Texture Fill", "factory.grain.texture_fill", "A steady grain bed that clears on the final-beat stutter.", 31, 0.93f);
        addLane (p, 31, grainLane, hitElse (31, 0.85f, 0.0f));
    }
    {
        auto& p = add ("Grain Stairs", "factory.grain.grain_stairs", "Granular intensity climbs across the 16-step grid, then resets.", 16, 0.94f);
        addLane (p, 16, grainLane, ramp (16, 0.12f, 0.82f));
    }
    {
        auto& p = add ("Ghost Grain", "factory.grain.ghost_grain", "Grain blooms in the gaps between hits. A ghostly halo around the gate.", 1, 0.95f);
        addLane (p, 1, grainLane, hitElse (1, 0.0f, 0.55f));
    }

    // 46 to 52: live random on pattern 0
    {
        auto& p = add ("Live Gate", "factory.live.gate", "Random gates each bar; downbeats stay locked. The groove holds, the pattern moves.", 0, 0.96f);
        enableLiveLane (p, volumeLane, 0.0f, 1.0f, liveDownbeats);
        p.liveRandom.intervalBars = 1;
    }
    {
        auto& p = add ("Live Pan", "factory.live.pan", "Pan position morphs each bar; the downbeat stays on the sweep.", 0, 0.95f);
        // Live lanes are sized by liveSteps and not by the library, so they count only while
        // pattern 0 has 16 steps. This ramp rises 0.08 a step.
        addLane (p, 0, panLane, rampLane (-0.6f, 0.6f, liveSteps));
        // The last argument is a mask, not a count: 1 locks step 0 alone, where the ramp holds
        // -0.6.
        enableLiveLane (p, panLane, -0.8f, 0.8f, 1);
        p.liveRandom.intervalBars = 2;
    }
    {
        auto& p = add ("Live Melody", "factory.live.pitch", "A new pentatonic melody each bar; tonic on the downbeat.", 0, 0.95f);
        addLane (p, 0, pitchLane, rampLane (-3.0f, 3.0f, liveSteps));
        enableLiveLane (p, pitchLane, -5.0f, 5.0f, 1);
        // Set only by the presets that make the pitch lane live, this one and Live Hybrid.
        p.liveRandom.pitchIntervals = 3;
        p.liveRandom.intervalBars = 1;
    }
    {
        auto& p = add ("Live Feel", "factory.live.time", "Replay rate morphs each bar; the downbeat stays on time.", 0, 0.96f);
        addLane (p, 0, timeLane, rampLane (0.5f, 0.6f, liveSteps));
        enableLiveLane (p, timeLane, 0.35f, 0.65f, 1);
        p.liveRandom.intervalBars = 1;
    }
    {
        auto& p = add ("Live Width", "factory.live.width", "Stereo width breathes each bar; the downbeat stays mid-wide.", 0, 0.95f);
        addLane (p, 0, widthLane, rampLane (0.7f, 1.5f, liveSteps));
        enableLiveLane (p, widthLane, 0.6f, 1.6f, 1);
        p.liveRandom.intervalBars = 2;
    }
    {
        auto& p = add ("Live Hybrid", "factory.live.hybrid", "Volume, pan, pitch and grain all morph each bar; downbeats anchored.", 0, 0.94f);
        addLane (p, 0, panLane, rampLane (-0.4f, 0.4f, liveSteps));
        addLane (p, 0, pitchLane, rampLane (-2.0f, 2.0f, liveSteps));
        addLane (p, 0, grainLane, rampLane (0.1f, 0.8f, liveSteps));
        enableLiveLane (p, volumeLane, 0.0f, 1.0f, liveDownbeats);
        enableLiveLane (p, panLane, -0.6f, 0.6f, 1);
        enableLiveLane (p, pitchLane, -3.0f, 3.0f, 1);
        p.liveRandom.pitchIntervals = 2;
        // Mask 0 locks no step of the grain lane, while volume locks four steps and pan and pitch
        // lock step 0.
        enableLiveLane (p, grainLane, 0.1f, 0.8f, 0);
        p.liveRandom.intervalBars = 2;
    }
    {
        auto& p = add ("Live Grain", "factory.live.grain", "Grain texture morphs each bar; a soft-to-dense cloud that never repeats.", 0, 0.95f);
        addLane (p, 0, grainLane, rampLane (0.1f, 0.8f, liveSteps));
        enableLiveLane (p, grainLane, 0.1f, 0.9f, 0);
        p.liveRandom.intervalBars = 2;
    }

    // The recipes hold their own lane arrays and pointers to static texts, nothing of the library,
    // so the caller may destroy it.
    return presets;
}
