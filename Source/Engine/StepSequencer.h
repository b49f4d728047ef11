#pragma once

#include "Engine/StepPlayer.h"
#include "Engine/SwingWarp.h"
#include "Patterns/LaneSnapshot.h"

#include <atomic>
#include <cstdint>
#include <cstring>

// The length of one sequencer step and, when swung, how much the first step of
// each pair is lengthened and the second shortened.
struct StepTiming
{
    double stepSeconds = 0.0;
    double swingOffset = 0.0;
    bool swung = false;
};

// Step timing for a division (0 one bar, 1 two beats, 2 one beat, 3 half a
// beat); swing shifts steps in pairs only for the half-beat division.
StepTiming computeStepTiming (int divisionType, int numerator, int denominator, double bpm, float swing) noexcept;

// The sequencer step (0..7) at a position in seconds.
int stepIndexAt (double positionSeconds, const StepTiming& timing) noexcept;

struct StepCountdown
{
    double seconds = 0.0;
    int step = 0;
};

// Seconds from the position to the next step boundary, and the current step.
StepCountdown secondsToNextStep (double positionSeconds, const StepTiming& timing) noexcept;

// Like stepIndexAt, but keeps the current step while the position lies within
// the tolerance of the boundary to its neighbour (a held clock jittering there).
int stepIndexWithTolerance (double positionSeconds, const StepTiming& timing, int currentStep, double tolerance) noexcept;

// The current sequencer step after a block at the given position; with idle
// set and a positive tolerance the step is kept near its boundaries. Invalid
// positions or tempos give step 0.
int updateCurrentStep (int currentStep, double positionSeconds, double bpm, int numerator, int denominator,
                       int divisionType, float swing, bool idle, double tolerance) noexcept;

// What a step player is playing now: its current snapshot, phase, cycle length
// in samples and the snapshot's cell count (1..32).
struct PlayerState
{
    const LaneSnapshot* snapshot = nullptr;
    float phase = 0.0f;
    float cycleLength = 0.0f;
    int cellCount = 0;
    // The snapshot's lane summary when the sequencer keeps one, else null.
    const LaneSummary* summary = nullptr;
};

// The swung phase of a player, its cycle length and cell count, for playheads.
struct PlayerCell
{
    float swungPhase = 0.0f;
    float cycleLength = 0.0f;
    int cellCount = 0;
};

// Gate, width and pan of one cell, clamped to their ranges.
struct GateWidthPan
{
    float gate = 1.0f;
    float width = 1.0f;
    float pan = 0.0f;
};

// A lane value read at a phase and the cell it came from (-1 without a snapshot).
struct LaneValue
{
    float value = 0.0f;
    int cell = -1;
};

// The cell a (linear) phase falls in for a pattern of cellCount cells, after
// the swing warp. cellCount is clamped to 1..32.
int cellIndexAt (float phase, int cellCount, float swing) noexcept;

// cellIndexAt with the swing warp built once, for a count already within 1..32.
int cellIndexAt (float phase, int cells, const SwingWarp& warp) noexcept;

// The cell every sample of a block falls in when a double-precision phase
// starts at `phase` and grows by `increment` per sample (cellIndexAt of each
// phase in single precision), or -1 when the cell may change within the block
// or the phase wraps.
int uniformCellIndex (double phase, double increment, int numSamples, int cells, const SwingWarp& warp) noexcept;

// The value of one lane (PatternLanes::Index) of a snapshot at a phase, using
// the swung cell rule. Values are clamped to the lane's range, pitch rounded to
// whole semitones; without a snapshot the lane's neutral value and cell -1.
LaneValue laneValueAt (const LaneSnapshot* snapshot, int lane, float phase, float swing) noexcept;

// The tempo-locked step clock and its eight step players. A pattern spans one
// cycle (one bar) of the clock; each player keeps its own phase within it.
// Audio thread only, except where a member says otherwise.
class StepSequencer
{
public:
    static constexpr int numPlayers = 8;

    StepSequencer() noexcept;

    // The samples per beat at the current tempo and rate, as the clock's setters
    // last computed them (0 before any setter ran). Safe from any thread.
    float getSamplesPerBeat() const noexcept { return samplesPerBeat.load (std::memory_order_acquire); }

    // The callback passes the host's tempo, metre and swing every block: a value equal
    // to the one passed before changes nothing and returns at once.
    void setTempo (double bpm) noexcept
    {
        if (bpm != lastTempoPassed)
            applyTempo (bpm);
    }
    void setCycleBeats (double beats) noexcept
    {
        if (beats != lastCycleBeatsPassed)
            applyCycleBeats (beats);
    }
    void setSampleRate (double rate) noexcept;
    void setSwing (float newSwing) noexcept
    {
        // Compared bit for bit: a swing of -0 is stored as it comes.
        if (bitsOf (newSwing) != bitsOf (lastSwingPassed))
            applySwing (newSwing);
    }

    double getTempo() const noexcept { return tempo.load (std::memory_order_acquire); }
    double getCycleBeats() const noexcept { return cycleBeats.load (std::memory_order_acquire); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_acquire); }
    // Safe from any thread (the editor's playheads).
    float getSwing() const noexcept { return swing.load (std::memory_order_acquire); }
    bool isSwingActive() const noexcept;

    // Audio thread: writes the snapshot into the player's mailbox only when no
    // writer holds it; false when it was busy. Indices of 8 or more return true.
    bool tryAssignSnapshot (int player, const LaneSnapshot& snapshot) noexcept;
    // Message thread: waits for the mailbox's writer flag. Leaves the clock
    // alone: the audio thread owns the tempo, and a cycle length computed here
    // could land after a tempo change and outlive it.
    void assignSnapshot (int player, const LaneSnapshot& snapshot) noexcept;

    // Sets every player's cycle length from the cycle beats and samples per beat.
    void refreshCycleLengths() noexcept;

    // Sets the player's phase from a transport position in seconds; false, and
    // the phase left as it was, when the input is unreadable.
    bool rephase (int player, double positionSeconds, double bpm) noexcept;
    // Moves the player's phase on by a number of samples rendered at sampleRate.
    void advance (int numSamples, double rate, int player) noexcept;
    void setPhase (int player, float phase) noexcept;
    // Safe from any thread (the editor's playheads).
    float getPhase (int player) const noexcept;
    float getCycleLength (int player) const noexcept;

    // Makes each player's last written snapshot current; once per block and after
    // the audio thread's own pushes (nothing to do when none was written since).
    void commitMailboxes() noexcept;

    bool getPlayerState (int player, PlayerState& state) const noexcept;
    GateWidthPan getGateWidthPan (int player) const noexcept;
    GateWidthPan getGateWidthPanAt (const LaneSnapshot* snapshot, float phase) const noexcept;
    // Safe from any thread (the editor's playheads).
    bool getPlayerCell (int player, PlayerCell& cell) const noexcept;
    float warpPhase (float phase, int cellCount) const noexcept;

    StepPlayer& getPlayer (int player) noexcept { return players[player]; }
    const StepPlayer& getPlayer (int player) const noexcept { return players[player]; }

private:
    void applyTempo (double bpm) noexcept;
    void applyCycleBeats (double beats) noexcept;
    void applySwing (float newSwing) noexcept;

    static uint32_t bitsOf (float value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    // Computes and stores the samples per beat (nothing when the rate is not positive).
    void updateSamplesPerBeat() noexcept;

    // The last phase rephase worked out and what it was worked out from.
    struct Rephase
    {
        double position = -1.0;
        double rate = 0.0;
        double length = 0.0;
        float phase = 0.0f;
    };

    StepPlayer players[numPlayers];
    MailboxWrites playerWrites;
    Rephase lastRephase;
    double lastTempoPassed = -1.0;
    double lastCycleBeatsPassed = -1.0;
    float lastSwingPassed = -1.0f;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> tempo { 120.0 };
    const bool tempoSynced = true;
    std::atomic<float> samplesPerBeat { 0.0f };
    std::atomic<double> cycleBeats { 4.0 };
    std::atomic<float> swing { 0.5f };
};
