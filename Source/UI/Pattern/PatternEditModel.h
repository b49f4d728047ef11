#pragma once

#include "Patterns/VolumePattern.h"

// The editing state of the lane editor: the slot's factory pattern, the baseline
// the edit is measured against, the pending edit and the live view shown while
// live-random variations play. Every operation that returns bool answers whether
// the pending edit changed, so the view knows when to report it.
class PatternEditModel
{
public:
    static constexpr int noStep = -1;

    // Starts an edit: the pending edit and the baseline become the normalised pattern.
    void loadPattern (const VolumePattern& pattern);
    void setBaselinePattern (const VolumePattern& pattern);
    // Kept as given apart from being snapped to 16 or 32 steps.
    void setFactoryPattern (const VolumePattern& pattern);
    void setSlotIndex (int slot) noexcept { slotIndex = slot; }

    // True when the flag changed. Turning PAN off while it is selected selects VOL.
    bool setPanAvailable (bool available);
    // True when the selection changed; an unavailable PAN lane and lanes outside 0..5 are refused.
    bool selectLane (int lane);

    // Writes a normalised value (0 bottom .. 1 top) into a step of the selected lane.
    bool setStepValue (int step, float value);
    bool toggleStepCount();
    bool restoreFactoryPattern();
    bool canResetLane() const;
    bool resetLane (int lane);
    bool toggleStepLock (int step);
    bool toggleLaneLiveRandom();
    bool setLiveRandomConfig (const LiveRandomConfig& config);

    // Shows the live-random lanes of `live` in place of the pending edit's.
    void showLivePattern (const VolumePattern& live, bool keepSelectedLane);
    // True when the live view was showing.
    bool clearLiveView();

    const VolumePattern& getFactoryPattern() const noexcept { return factoryPattern; }
    const VolumePattern& getPendingEdit() const noexcept { return pendingEdit; }
    // What the grid draws: the live view while it shows, else the pending edit.
    const VolumePattern& getShownPattern() const noexcept { return showingLive ? liveView : pendingEdit; }
    bool isShowingLive() const noexcept { return showingLive; }
    bool isEdited() const noexcept { return edited; }
    int getSelectedLane() const noexcept { return selectedLane; }
    bool isPanAvailable() const noexcept { return panAvailable; }
    int getSlotIndex() const noexcept { return slotIndex; }
    int getLastWrittenStep() const noexcept { return lastWrittenStep; }
    void clearLastWrittenStep() noexcept { lastWrittenStep = noStep; }
    // The pending edit's step count (the size of its volume lane).
    int getStepCount() const noexcept { return pendingEdit.steps.size(); }

    bool isLaneLiveRandom (int lane) const noexcept;
    bool isStepLocked (const VolumePattern& pattern, int lane, int step) const noexcept;
    // Whether a lane other than the selected one carries something worth drawing faintly.
    bool isGhostLane (int lane) const;
    bool canRestore() const { return ! pendingEdit.isEquivalentTo (factoryPattern); }
    // The subtitle reads "EDITED" when this holds.
    bool differsFromFactory() const { return edited || pendingEdit.differsFrom (factoryPattern); }

    // The first of 0, 0.25, 0.5, 0.75 and 1 closer than 0.04, else the value itself.
    static float snapValue (float value) noexcept;
    // Snapped to 16 or 32 steps; pan, width, pitch (whole semitones) and time clamped.
    static VolumePattern normalise (const VolumePattern& pattern);
    // The lane value that a normalised grid height 0..1 stands for.
    static float laneValueFor (int lane, float normalised) noexcept;
    // A step's value as a grid height 0..1; steps beyond the lane give its neutral height.
    static float normalisedValue (const VolumePattern& pattern, int lane, int step) noexcept;
    // Sets the volume lane's default locks of the slot's factory patterns.
    static void addDefaultGateLocks (LiveRandomConfig& config, int slot, int stepCount) noexcept;

private:
    void refreshEditedFlag();
    bool laneSettingsAtDefaults (int lane) const noexcept;

    VolumePattern factoryPattern;
    VolumePattern baselinePattern;
    VolumePattern pendingEdit;
    VolumePattern liveView;
    bool showingLive = false;
    bool edited = false;
    int lastWrittenStep = noStep;
    int slotIndex = -1;
    int selectedLane = 0;
    bool panAvailable = true;
};
