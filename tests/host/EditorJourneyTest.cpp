// Journeys through the editor of the built bundle, as a producer takes them in
// a host: the headless host opens the editor in a real window, drives it with
// pointer and keyboard events through the X server, and writes the plug-in's
// state, the host-visible parameter values and pictures of the window. Each
// journey is one host process; its checks compare what it wrote with what it
// found before it began (or with pictures taken along the way), and with the
// files in its own data folder.

#include "HostTestSupport.h"

#include <cstdlib>
#include <functional>
#include <map>

TRELLUM_HOST_TEST_ENVIRONMENT;

namespace
{
    // What one journey left behind.
    struct JourneyResult
    {
        juce::File folder, dataRoot;
        std::unique_ptr<juce::XmlElement> stateBefore, state;
        std::map<juce::String, float> parametersBefore, parameters;

        juce::Image shot (const juce::String& name) const
        {
            return juce::ImageFileFormat::loadFrom (folder.getChildFile (name + ".png"));
        }

        float before (const char* parameterId) const { return valueOf (parametersBefore, parameterId); }
        float after (const char* parameterId) const { return valueOf (parameters, parameterId); }

        static float valueOf (const std::map<juce::String, float>& values, const char* parameterId)
        {
            const auto found = values.find (HostSession::vst3IdFor (parameterId));
            return found != values.end() ? found->second : -1.0f;
        }
    };

    struct Journey
    {
        std::string name;
        // The host's journey steps, one a line (see trellum-host's usage).
        juce::String steps;
        std::function<void (const JourneyResult&)> check;
        // Files the data folder holds before the host starts.
        std::function<void (const juce::File& dataRoot)> prepare = {};
        // The transport plays while the editor shows (the host's --playing).
        bool playing = false;
    };

    void PrintTo (const Journey& journey, std::ostream* out) { *out << journey.name; }

    std::map<juce::String, float> readParameters (const juce::File& file)
    {
        std::map<juce::String, float> values;
        juce::StringArray lines;
        file.readLines (lines);
        for (const auto& line : lines)
        {
            const auto fields = juce::StringArray::fromTokens (line, "\t", "");
            if (fields.size() >= 3)
                values[fields[0]] = fields[2].getFloatValue();
        }
        return values;
    }

    // How many pixels of an area differ clearly (by more than 24 in a colour channel)
    // between two pictures; a changed word or a few steps of a thumbnail are dozens.
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        if (! a.isValid() || ! b.isValid())
            return area.getWidth() * area.getHeight();
        auto count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y);
                const auto q = b.getPixelAt (x, y);
                const auto most = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                              std::abs (p.getBlue() - q.getBlue()));
                count += most > 24 ? 1 : 0;
            }
        return count;
    }

    bool looksSame (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return differingPixels (a, b, area) <= 2;
    }

    bool looksDifferent (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return differingPixels (a, b, area) >= 12;
    }

    // The unsaved-pattern-edits prompt is the one dialog with a red-edged "Discard" there.
    bool showsDiscardButton (const juce::Image& image)
    {
        const juce::Rectangle<int> discardButton (688, 367, 63, 27);
        auto reddish = 0;
        for (int y = discardButton.getY(); y < discardButton.getBottom(); ++y)
            for (int x = discardButton.getX(); x < discardButton.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                reddish += c.getRed() > 110 && c.getRed() > 2 * c.getGreen() ? 1 : 0;
            }
        return reddish >= 20;
    }

    // Pixels of an area tinted by the browser's selected or current row (the
    // accent at alpha 0.68 over the dark panel): clearly blue-green, neither
    // grey nor the brighter lane badges.
    int highlightedPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        if (! image.isValid())
            return 0;
        auto count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getBlue() > c.getRed() + 40 && c.getGreen() > c.getRed() + 25 && c.getBlue() < 200 ? 1 : 0;
            }
        return count;
    }

    double brightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness() * 255.0;
        return sum / (double) juce::jmax (1, area.getWidth() * area.getHeight());
    }

    JourneyResult runJourney (const Journey& journey)
    {
        JourneyResult result;
        result.folder = juce::File::createTempFile ("trellum-journey");
        result.folder.createDirectory();
        result.dataRoot = result.folder.getChildFile ("data");
        result.dataRoot.createDirectory();
        if (journey.prepare)
            journey.prepare (result.dataRoot);

        const auto script = result.folder.getChildFile ("journey.txt");
        script.replaceWithText (journey.steps);

        // The child inherits the environment: its own data folder, no update check leaving the machine.
        setenv ("TRELLUM_DATA_ROOT", result.dataRoot.getFullPathName().toRawUTF8(), 1);
        setenv ("TRELLUM_UPDATE_MANIFEST_URL", "http://127.0.0.1:9/manifest.json", 1);
        juce::ChildProcess host;
        const auto started = host.start (juce::StringArray { TRELLUM_HOST_BINARY, "--plugin", builtBundle().getFullPathName(),
                                                             "--bars", "1", journey.playing ? "--playing" : "--stopped",
                                                             "--journey", script.getFullPathName(),
                                                             "--journey-out", result.folder.getFullPathName() });
        unsetenv ("TRELLUM_DATA_ROOT");
        EXPECT_TRUE (started);
        const auto output = host.readAllProcessOutput();
        EXPECT_TRUE (host.waitForProcessToFinish (60000));
        EXPECT_EQ (host.getExitCode(), 0u) << output;

        result.stateBefore = juce::parseXML (result.folder.getChildFile ("state-before.xml"));
        result.state = juce::parseXML (result.folder.getChildFile ("state.xml"));
        result.parametersBefore = readParameters (result.folder.getChildFile ("parameters-before.txt"));
        result.parameters = readParameters (result.folder.getChildFile ("parameters.txt"));
        return result;
    }
}

namespace
{
    juce::String area (juce::Rectangle<int> r)
    {
        return juce::String (r.getX()) + "," + juce::String (r.getY()) + "," + juce::String (r.getWidth()) + "," + juce::String (r.getHeight());
    }

    // Places in the 960 x 540 editor (window coordinates).
    namespace At
    {
        // The 32 pattern slots: 8 x 4 thumbnails of 84 pixels, 92 apart, from (216, 16).
        juce::Rectangle<int> slot (int index) { return { 216 + (index % 8) * 92, 16 + (index / 8) * 92, 84, 84 }; }
        juce::String slotCentre (int index) { const auto c = slot (index).getCentre(); return juce::String (c.x) + "," + juce::String (c.y); }

        const juce::Rectangle<int> panel (216, 16, 728, 360);

        // Toolbar.
        const char* const browser = "60,78";
        const char* const undo = "166,78";
        const char* const redo = "190,78";
        const juce::Rectangle<int> undoButton (156, 68, 20, 20);
        const juce::Rectangle<int> redoButton (180, 68, 20, 20);
        const char* const nextPreset = "50,102";

        // Sequencer block: the SEQ switch and the eight steps.
        const char* const seq = "44,414";
        juce::String step (int index) { return juce::String (24 + index * 157 / 2 + 39) + ",468"; }

        // The lane editor over the slots: its header's Save and Cancel, and a drag that
        // draws steps 2 to 4 of the VOL lane of a 16-step pattern low.
        const char* const saveEdit = "723,39";
        const char* const cancelEdit = "921,39";
        const char* const drawSteps2To4 = "drag 311,279:394,279";

        const char* const bypass = "930,510";

        // The sequencer's steps and the bar below them, where the playhead moves.
        const juce::Rectangle<int> sequencerSteps (20, 440, 640, 80);

        // The current preset's name in the header, the first row's name in the browser's
        // list and the start of a name dialog's text (short of where the caret blinks).
        const juce::Rectangle<int> headerName (60, 92, 140, 20);
        const juce::Rectangle<int> firstRowName (420, 108, 220, 24);
        const juce::Rectangle<int> dialogTextStart (140, 206, 16, 20);

        // Header logo (opens the information dialog on its Settings page) and that page's controls.
        const char* const logo = "34,34";
        const char* const tooltipsOn = "168,216";
        const char* const tooltipsOff = "236,216";
        const char* const done = "791,380";

        // The sequencer block's Random.
        const char* const sequencerRandom = "548,414";

        // The global block's knobs.
        const char* const swingKnob = "716,440";
        const char* const mixKnob = "788,440";

        // The preset browser's header buttons, its User source, its first row ("Default", no
        // sequencer) and the star of its second row, with the list at its top (the browser
        // opens on the current preset's row).
        const char* const saveAs = "723,39";
        const char* const rename = "795,39";
        const char* const deletePreset = "867,39";
        const char* const userSource = "306,83";
        const char* const searchField = "670,83";
        const char* const starOfRow1 = "662,153";
        // The hover help's panel, below the pointer on that star. Waiting on this area alone
        // waits for the help itself, not for the row's hover highlight that comes first.
        const juce::Rectangle<int> starHelp (676, 170, 170, 32);
        const char* const defaultPresetRow = "460,121";
        const juce::Rectangle<int> presetList (400, 104, 540, 270);

        // The "Discard" answer of the unsaved-pattern-edits prompt.
        const char* const discard = "719,380";

        // The toolbar's preset line ("Opening Groove", "... (edited)").
        const juce::Rectangle<int> presetLabel (68, 92, 132, 20);

        // The lane editor's PIT tab, and one quick stroke over its whole grid (16 steps of
        // about 41 pixels from x 249) at a height: 279 writes 0.25 (PIT -6), 150 writes 0.75 (PIT +6).
        const char* const pitchTab = "511,39";
        juce::String strokeAcrossGrid (int y) { return "drag 269," + juce::String (y) + ":891," + juce::String (y); }
    }

    // The library pattern of a slot in a state, as XML text; empty when there is none.
    juce::String libraryPattern (const juce::XmlElement* state, int slot)
    {
        if (state == nullptr)
            return {};
        for (auto* library : state->getChildWithTagNameIterator ("PatternLibrary"))
            for (auto* pattern : library->getChildWithTagNameIterator ("Pattern"))
                if (pattern->getIntAttribute ("index", -1) == slot)
                    return pattern->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return {};
    }

    // The unsaved edits the plug-in keeps in its state, one "Pattern" each.
    int pendingEdits (const juce::XmlElement* state)
    {
        if (state == nullptr)
            return -1;
        if (auto* pending = state->getChildByName ("PendingPatternEdits"))
            return pending->getNumChildElements();
        return 0;
    }

    juce::String presetId (const juce::XmlElement* state)
    {
        return state != nullptr ? state->getStringAttribute ("currentPresetId") : juce::String();
    }

    // One lane of a slot's library pattern in a state ("stepsCsv", "pitchStepsCsv", ...).
    juce::StringArray laneOf (const juce::XmlElement* state, int slot, const char* laneText)
    {
        if (state != nullptr)
            for (auto* library : state->getChildWithTagNameIterator ("PatternLibrary"))
                for (auto* pattern : library->getChildWithTagNameIterator ("Pattern"))
                    if (pattern->getIntAttribute ("index", -1) == slot)
                        return juce::StringArray::fromTokens (pattern->getStringAttribute (laneText), ",", "");
        return {};
    }

    juce::String stateText (const juce::File& file)
    {
        return file.loadFileAsString();
    }
}

namespace
{
    juce::String lines (std::initializer_list<juce::String> steps)
    {
        juce::StringArray all (steps.begin(), (int) steps.size());
        return all.joinIntoString ("\n") + "\n";
    }

    const int editedSlot = 2; // "PAT 3"

    const char* const stepPatternIds[] = { "step_pattern_0", "step_pattern_1", "step_pattern_2", "step_pattern_3",
                                           "step_pattern_4", "step_pattern_5", "step_pattern_6", "step_pattern_7" };

    // Opens the edited slot, draws on its VOL lane and saves the edit.
    // Ends with the pointer outside the window: resting where the closed editor
    // was, it would bring up a thumbnail's hover help over the slots a while later.
    // It rests on the SEQ button first, so that the thumbnail the closed editor
    // uncovered has been entered and left before the pointer goes: on a slow
    // build that entry could come after the pointer had left.
    juce::String editAndSave()
    {
        return lines ({ "double-click " + At::slotCentre (editedSlot), At::drawSteps2To4, juce::String ("click ") + At::saveEdit,
                        juce::String ("hover ") + At::seq, "away" });
    }

    std::vector<Journey> journeys()
    {
        std::vector<Journey> all;

        all.push_back ({ "SavedEditAsTheFirstUndoStepIsUndone",
                         lines ({ "shot before" }) + editAndSave() + lines ({ "shot saved", "state saved", juce::String ("click ") + At::undo, "away", "shot undone" }),
                         [] (const JourneyResult& r)
                         {
                             const auto before = r.shot ("before"), saved = r.shot ("saved"), undone = r.shot ("undone");
                             auto savedState = juce::parseXML (r.folder.getChildFile ("state-saved.xml"));
                             EXPECT_NE (libraryPattern (savedState.get(), editedSlot), libraryPattern (r.stateBefore.get(), editedSlot)) << "the edit was saved";
                             EXPECT_TRUE (looksDifferent (before, saved, At::undoButton)) << "Undo looks enabled after the save";
                             EXPECT_EQ (libraryPattern (r.state.get(), editedSlot), libraryPattern (r.stateBefore.get(), editedSlot)) << "Undo reverted the edit";
                             EXPECT_TRUE (looksSame (before, undone, At::slot (editedSlot))) << "the slot shows the old pattern again";
                         } });

        all.push_back ({ "UndoAndRedoOfASavedEditRepaintTheSlot",
                         lines ({ juce::String ("click ") + At::seq, juce::String ("click ") + At::seq, "shot before" }) + editAndSave()
                             + lines ({ "shot saved", juce::String ("click ") + At::undo, "away", "shot undone", "state undone",
                                        juce::String ("click ") + At::redo, "away", "shot redone" }),
                         [] (const JourneyResult& r)
                         {
                             const auto before = r.shot ("before"), saved = r.shot ("saved");
                             const auto area = At::slot (editedSlot);
                             ASSERT_TRUE (looksDifferent (before, saved, area)) << "the saved edit shows on its slot";
                             auto undoneState = juce::parseXML (r.folder.getChildFile ("state-undone.xml"));
                             EXPECT_EQ (libraryPattern (undoneState.get(), editedSlot), libraryPattern (r.stateBefore.get(), editedSlot));
                             EXPECT_TRUE (looksSame (before, r.shot ("undone"), area)) << "after Undo the slot shows the old pattern";
                             EXPECT_TRUE (looksDifferent (saved, r.shot ("undone"), At::redoButton)) << "Redo looks enabled after Undo";
                             EXPECT_NE (libraryPattern (r.state.get(), editedSlot), libraryPattern (r.stateBefore.get(), editedSlot)) << "Redo saved it again";
                             EXPECT_TRUE (looksSame (saved, r.shot ("redone"), area)) << "after Redo the slot shows the edit";
                         } });

        // The pattern grid hidden behind the browser or the lane editor while SEQ changes,
        // then shown again and clicked. As in editAndSave, the pointer rests on SEQ before
        // it leaves a slot it uncovered or clicked: on a loaded sanitizer build the slot's
        // hover help otherwise showed over the slots in the shot taken after it left.
        const std::pair<const char*, juce::String> covers[] = {
            { "Browser", lines ({ juce::String ("click ") + At::browser }) },
            { "LaneEditor", lines ({ "double-click " + At::slotCentre (editedSlot) }) },
        };
        const std::pair<const char*, juce::String> uncovers[] = {
            { "Browser", lines ({ juce::String ("click ") + At::browser }) },
            { "LaneEditor", lines ({ juce::String ("click ") + At::cancelEdit, juce::String ("hover ") + At::seq }) },
        };
        for (int i = 0; i < 2; ++i)
        {
            for (const auto seqOn : { false, true })
            {
                const int clicked = 12;
                all.push_back ({ (juce::String ("SequencerTurned") + (seqOn ? "On" : "Off") + "Behind" + covers[i].first + "ThenSlotClicked").toStdString(),
                                 // The opening preset has the sequencer on: to turn it on, it goes off first.
                                 lines ({ juce::String ("shot before") })
                                     + (seqOn ? lines ({ juce::String ("click ") + At::seq }) : juce::String())
                                     + covers[i].second + lines ({ "away", "shot covered", "state covered", juce::String ("click ") + At::seq })
                                     + uncovers[i].second
                                     + lines ({ "away", "shot uncovered", "state uncovered", "click " + At::slotCentre (clicked),
                                              juce::String ("hover ") + At::seq, "away", "shot clicked" }),
                                 [seqOn] (const JourneyResult& r)
                                 {
                                     const auto before = r.shot ("before"), covered = r.shot ("covered");
                                     const auto uncoveredShot = r.shot ("uncovered"), clickedShot = r.shot ("clicked");
                                     EXPECT_TRUE (looksDifferent (before, covered, At::slot (clicked))) << "the slots are covered";
                                     const auto atCover = readParameters (r.folder.getChildFile ("parameters-covered.txt"));
                                     EXPECT_EQ (JourneyResult::valueOf (atCover, "step_sequencer_enabled") > 0.5f, ! seqOn);
                                     EXPECT_EQ (r.after ("step_sequencer_enabled") > 0.5f, seqOn) << "SEQ was clicked behind the cover";

                                     // The slots show the mode SEQ took while they were covered: the opening
                                     // one again, or without the steps' badges.
                                     if (seqOn)
                                         EXPECT_TRUE (looksSame (before, uncoveredShot, At::panel)) << "the slots show the sequencer on";
                                     else
                                         EXPECT_TRUE (looksDifferent (before, uncoveredShot, At::panel)) << "the slots show the sequencer off";

                                     if (seqOn)
                                     {
                                         const auto uncovered = readParameters (r.folder.getChildFile ("parameters-uncovered.txt"));
                                         EXPECT_FLOAT_EQ (r.after ("active_pattern"), JourneyResult::valueOf (uncovered, "active_pattern"))
                                             << "the steps choose the patterns";
                                         EXPECT_TRUE (looksSame (uncoveredShot, clickedShot, At::slot (clicked))) << "the highlight stays";
                                     }
                                     else
                                     {
                                         EXPECT_NEAR (r.after ("active_pattern"), (float) clicked / 31.0f, 1.0e-4f) << "the click chose the pattern";
                                         EXPECT_TRUE (looksDifferent (uncoveredShot, clickedShot, At::slot (clicked))) << "the clicked slot is highlighted";
                                     }
                                 } });
            }
        }

        // A preset without the sequencer, loaded by a single click in the browser
        // (which opens on the current preset's row: Home goes to the first).
        all.push_back ({ "PresetWithoutSequencerLoadedBehindBrowserThenSlotClicked",
                         lines ({ juce::String ("click ") + At::browser, "key Home", juce::String ("click ") + At::defaultPresetRow,
                                  juce::String ("click ") + At::browser, "away", "shot uncovered", "click " + At::slotCentre (12), "away", "shot clicked" }),
                         [] (const JourneyResult& r)
                         {
                             ASSERT_LT (r.after ("step_sequencer_enabled"), 0.5f);
                             EXPECT_NEAR (r.after ("active_pattern"), 12.0f / 31.0f, 1.0e-4f) << "the click chose the pattern";
                             EXPECT_TRUE (looksDifferent (r.shot ("uncovered"), r.shot ("clicked"), At::slot (12))) << "the clicked slot is highlighted";
                         } });

        all.push_back ({ "PatternDraggedOntoAStep",
                         lines ({ "drag " + At::slotCentre (20) + ":" + At::step (2) }),
                         [] (const JourneyResult& r)
                         {
                             EXPECT_NEAR (r.after ("step_pattern_2"), 20.0f / 31.0f, 1.0e-4f);
                             EXPECT_FLOAT_EQ (r.after ("step_pattern_3"), r.before ("step_pattern_3"));
                         } });

        // With the sequencer off a slot click chooses the pattern, so only the scrim can stop it.
        all.push_back ({ "BypassScrimDimsAndSwallowsClicks",
                         lines ({ juce::String ("click ") + At::seq, "away", "shot before", juce::String ("click ") + At::bypass, "away",
                                  "shot bypassed", "click " + At::slotCentre (9), "state bypassed", juce::String ("click ") + At::bypass,
                                  "away", "shot restored", "click " + At::slotCentre (9), juce::String ("hover ") + At::seq, "away" }),
                         [] (const JourneyResult& r)
                         {
                             const auto before = r.shot ("before");
                             EXPECT_LT (brightness (r.shot ("bypassed"), At::panel), 0.8 * brightness (before, At::panel));
                             const auto bypassed = readParameters (r.folder.getChildFile ("parameters-bypassed.txt"));
                             ASSERT_LT (JourneyResult::valueOf (bypassed, "step_sequencer_enabled"), 0.5f);
                             EXPECT_FLOAT_EQ (JourneyResult::valueOf (bypassed, "global_bypass"), 1.0f);
                             EXPECT_FLOAT_EQ (JourneyResult::valueOf (bypassed, "active_pattern"), r.before ("active_pattern")) << "the scrim took the click";
                             EXPECT_FLOAT_EQ (r.after ("global_bypass"), 0.0f);
                             EXPECT_TRUE (looksSame (before, r.shot ("restored"), At::panel));
                             EXPECT_NEAR (r.after ("active_pattern"), 9.0f / 31.0f, 1.0e-4f) << "without the scrim the same click chooses the pattern";
                         } });

        // A pattern edit left open when the window closes is kept in the state; a new
        // window shows it on its slot, and loading another preset asks about it.
        all.push_back ({ "ParkedEditShowsOnItsSlotInANewWindow",
                         lines ({ "shot before", "double-click " + At::slotCentre (editedSlot), At::drawSteps2To4, "reopen", "away", "shot reopened" }),
                         [] (const JourneyResult& r)
                         {
                             EXPECT_EQ (pendingEdits (r.state.get()), 1);
                             EXPECT_TRUE (looksDifferent (r.shot ("before"), r.shot ("reopened"), At::slot (editedSlot)))
                                 << "the slot shows its pending edit";
                         } });

        enum class Answer { cancel, discard, save };
        const std::pair<Answer, const char*> answers[] = { { Answer::cancel, "Cancel" }, { Answer::discard, "Discard" }, { Answer::save, "Save" } };
        for (const auto parked : { false, true })
        {
            for (const auto& [answer, answerName] : answers)
            {
                const auto answerStep = answer == Answer::cancel ? juce::String ("key Escape")
                                      : answer == Answer::discard ? juce::String ("click ") + At::discard
                                                                  : juce::String ("key Return");
                all.push_back ({ (juce::String (parked ? "Parked" : "Open") + "EditAskedAboutBeforeNextPreset" + answerName).toStdString(),
                                 lines ({ "double-click " + At::slotCentre (editedSlot), At::drawSteps2To4 })
                                     + (parked ? lines ({ "reopen" }) : juce::String())
                                     + lines ({ "shot asking", juce::String ("click ") + At::nextPreset, "shot prompt", answerStep, "shot answered",
                                                "state answered" })
                                     // A saved edit leaves the preset edited: loading another asks once more.
                                     + (answer != Answer::cancel ? lines ({ "key Return" }) : juce::String()),
                                 [answer = answer] (const JourneyResult& r)
                                 {
                                     EXPECT_TRUE (showsDiscardButton (r.shot ("prompt"))) << "the unsaved pattern edits prompt shows";
                                     EXPECT_FALSE (showsDiscardButton (r.shot ("answered"))) << "the answer closed it";
                                     auto answered = juce::parseXML (r.folder.getChildFile ("state-answered.xml"));
                                     ASSERT_NE (answered, nullptr);
                                     const auto slotBefore = libraryPattern (r.stateBefore.get(), editedSlot);
                                     const auto samePreset = presetId (answered.get()) == presetId (r.stateBefore.get());

                                     switch (answer)
                                     {
                                         case Answer::cancel:
                                             EXPECT_TRUE (samePreset);
                                             EXPECT_EQ (pendingEdits (answered.get()), 1) << "the edit is kept";
                                             EXPECT_EQ (pendingEdits (r.state.get()), 1);
                                             EXPECT_EQ (libraryPattern (r.state.get(), editedSlot), slotBefore) << "and not saved";
                                             return;
                                         case Answer::discard:
                                             EXPECT_EQ (pendingEdits (answered.get()), 0);
                                             EXPECT_TRUE (! samePreset || libraryPattern (answered.get(), editedSlot) == slotBefore)
                                                 << "the edit was dropped, not saved";
                                             break;
                                         case Answer::save:
                                             EXPECT_EQ (pendingEdits (answered.get()), 0);
                                             EXPECT_TRUE (samePreset) << "the saved edit leaves the preset edited, which is asked about next";
                                             EXPECT_NE (libraryPattern (answered.get(), editedSlot), slotBefore) << "the edit was saved";
                                             break;
                                     }

                                     EXPECT_NE (presetId (r.state.get()), presetId (r.stateBefore.get())) << "the next preset loaded";
                                     EXPECT_EQ (pendingEdits (r.state.get()), 0);
                                 } });
            }
        }

        all.push_back ({ "StarAndUnstarWithTheirHoverHelp",
                         lines ({ juce::String ("click ") + At::browser, "key Home", juce::String ("hover ") + At::starOfRow1, "wait-change " + area (At::starHelp),
                                  "shot unstarredHelp", juce::String ("click ") + At::starOfRow1, "shot clicked", "state starred", "away",
                                  juce::String ("hover ") + At::starOfRow1, "wait-change " + area (At::starHelp), "shot starredHelp",
                                  juce::String ("click ") + At::starOfRow1, "shot unclicked" }),
                         [] (const JourneyResult& r)
                         {
                             const auto help = At::starHelp;
                             const auto unstarredHelp = r.shot ("unstarredHelp"), starredHelp = r.shot ("starredHelp");
                             ASSERT_TRUE (looksDifferent (unstarredHelp, starredHelp, help));
                             EXPECT_TRUE (looksSame (r.shot ("clicked"), starredHelp, help)) << "the help follows the star at once";
                             EXPECT_TRUE (looksSame (r.shot ("unclicked"), unstarredHelp, help)) << "and back";

                             auto starred = juce::parseXML (r.folder.getChildFile ("state-starred.xml"));
                             ASSERT_NE (starred, nullptr);
                             const auto id = starred->getStringAttribute ("favoritePresetIds");
                             EXPECT_TRUE (id.isNotEmpty());
                             const auto favorites = r.dataRoot.getChildFile ("DORVANE/Trellum/favorites.json");
                             EXPECT_TRUE (favorites.existsAsFile());
                             EXPECT_FALSE (favorites.loadFileAsString().contains (id)) << "unstarred again";
                             EXPECT_EQ (r.state->getStringAttribute ("favoritePresetIds"), "");
                         } });

        // No state is read between the gestures and Undo: that would settle the undo history itself.
        all.push_back ({ "TwoQuickGesturesOnTwoControlsAreTwoUndoSteps",
                         lines ({ juce::String ("drag ") + At::swingKnob + ":716,400", juce::String ("drag ") + At::mixKnob + ":788,480",
                                  juce::String ("click ") + At::undo }),
                         [] (const JourneyResult& r)
                         {
                             EXPECT_FLOAT_EQ (r.after ("global_volume"), r.before ("global_volume")) << "Undo took back the Mix gesture";
                             EXPECT_GT (r.after ("swing"), r.before ("swing") + 0.05f) << "and only that";
                         } });

        // A user preset saved under a name, then renamed or deleted.
        const auto userPresets = [] (const JourneyResult& r) { return r.dataRoot.getChildFile ("DORVANE/Trellum/Presets/User"); };
        const auto saveAsMyGroove = lines ({ juce::String ("click ") + At::browser, juce::String ("click ") + At::userSource, "shot emptyList",
                                             juce::String ("click ") + At::saveAs, "type My Groove", "key Return", "away", "shot saved" });
        all.push_back ({ "SaveAsAUserPreset", saveAsMyGroove,
                         [userPresets] (const JourneyResult& r)
                         {
                             EXPECT_TRUE (userPresets (r).getChildFile ("My Groove.preset").existsAsFile());
                             EXPECT_TRUE (looksDifferent (r.shot ("emptyList"), r.shot ("saved"), At::presetList)) << "the list shows it";
                             EXPECT_EQ (r.state->getStringAttribute ("currentPresetName"), "My Groove");
                         } });
        all.push_back ({ "RenameAUserPreset",
                         saveAsMyGroove + lines ({ juce::String ("click ") + At::rename, "key ctrl+a", "type Night Drive", "key Return", "away", "shot renamed" }),
                         [userPresets] (const JourneyResult& r)
                         {
                             EXPECT_FALSE (userPresets (r).getChildFile ("My Groove.preset").exists());
                             EXPECT_TRUE (userPresets (r).getChildFile ("Night Drive.preset").existsAsFile());
                             EXPECT_TRUE (looksDifferent (r.shot ("saved"), r.shot ("renamed"), At::presetList)) << "the list shows the new name";
                             EXPECT_EQ (r.state->getStringAttribute ("currentPresetName"), "Night Drive");
                         } });
        all.push_back ({ "DeleteAUserPreset",
                         saveAsMyGroove + lines ({ juce::String ("click ") + At::deletePreset, "shot confirming", "key Return", "away", "shot deleted" }),
                         [userPresets] (const JourneyResult& r)
                         {
                             EXPECT_FALSE (userPresets (r).getChildFile ("My Groove.preset").exists());
                             EXPECT_TRUE (looksSame (r.shot ("emptyList"), r.shot ("deleted"), At::presetList)) << "the list is empty again";
                         } });

        // The help stays away in a new window; turned on again there, the same hover brings it.
        all.push_back ({ "TooltipsSettingSurvivesANewWindow",
                         lines ({ juce::String ("click ") + At::logo, juce::String ("click ") + At::tooltipsOff, juce::String ("click ") + At::done,
                                  "reopen", "shot away", juce::String ("hover ") + At::swingKnob, "wait-change 600,300,360,240", "shot hovered",
                                  juce::String ("click ") + At::logo, juce::String ("click ") + At::tooltipsOn, juce::String ("click ") + At::done,
                                  "away", juce::String ("hover ") + At::swingKnob, "wait-change 600,300,360,240", "shot helped" }),
                         [] (const JourneyResult& r)
                         {
                             const juce::Rectangle<int> helpArea { 600, 300, 360, 240 };
                             EXPECT_TRUE (looksSame (r.shot ("away"), r.shot ("hovered"), helpArea)) << "no hover help shows";
                             EXPECT_TRUE (looksDifferent (r.shot ("away"), r.shot ("helped"), helpArea)) << "with the setting on again, it does";
                             const auto settings = juce::JSON::parse (r.dataRoot.getChildFile ("DORVANE/Trellum/settings.json"));
                             EXPECT_TRUE ((bool) settings.getProperty ("tooltips", false)) << "the switch wrote its setting";
                         } });

        // One quick stroke over the whole grid, as a hand sends it: a dozen pointer
        // events for sixteen steps. Every step takes the stroke's value, in VOL and in PIT,
        // but for the steps locked in that lane (the slot's beat steps in VOL), which keep theirs.
        all.push_back ({ "AQuickStrokeWritesEveryStepItCrosses",
                         lines ({ "double-click " + At::slotCentre (editedSlot), At::strokeAcrossGrid (279),
                                  juce::String ("click ") + At::pitchTab, At::strokeAcrossGrid (150),
                                  juce::String ("click ") + At::saveEdit, juce::String ("hover ") + At::seq, "away" }),
                         [] (const JourneyResult& r)
                         {
                             const auto locks = laneOf (r.stateBefore.get(), editedSlot, "liveRandomLockedCsv");
                             ASSERT_EQ (locks.size(), 6);
                             struct Lane { const char* text; int index; float stroke; };
                             for (const auto lane : { Lane { "stepsCsv", 0, 0.25f }, Lane { "pitchStepsCsv", 3, 6.0f } })
                             {
                                 const auto before = laneOf (r.stateBefore.get(), editedSlot, lane.text);
                                 const auto after = laneOf (r.state.get(), editedSlot, lane.text);
                                 ASSERT_EQ (before.size(), 16);
                                 ASSERT_EQ (after.size(), 16);
                                 const auto mask = locks[lane.index].getLargeIntValue();
                                 for (int step = 0; step < 16; ++step)
                                 {
                                     const bool locked = ((mask >> step) & 1) != 0;
                                     EXPECT_FLOAT_EQ (after[step].getFloatValue(), locked ? before[step].getFloatValue() : lane.stroke)
                                         << lane.text << ", step " << step + 1 << (locked ? " (locked)" : "");
                                 }
                             }
                         } });

        // A change taken back leaves the state as the preset has it: the preset line loses
        // its "(edited)" and Next loads the next preset without asking about unsaved changes.
        // For the opening factory preset and for a user preset saved first.
        struct Revert { const char* name; juce::String change, takeBack; };
        const Revert reverts[] = {
            { "LaneEditCancelled", lines ({ "double-click " + At::slotCentre (editedSlot), At::drawSteps2To4 }),
              lines ({ juce::String ("click ") + At::cancelEdit, juce::String ("hover ") + At::seq }) },
            { "LaneEditEscaped", lines ({ "double-click " + At::slotCentre (editedSlot), At::drawSteps2To4 }),
              lines ({ "key Escape", juce::String ("hover ") + At::seq }) },
            { "MixUndone", lines ({ juce::String ("drag ") + At::mixKnob + ":788,480" }), lines ({ juce::String ("click ") + At::undo }) },
        };
        const std::pair<const char*, juce::String> currents[] = {
            { "FactoryPreset", {} },
            { "UserPreset", saveAsMyGroove + lines ({ juce::String ("click ") + At::browser }) },
        };
        for (const auto& current : currents)
        {
            for (const auto& revert : reverts)
            {
                all.push_back ({ (juce::String (revert.name) + "On" + current.first + "LeavesNoEditedMark").toStdString(),
                                 current.second + lines ({ "away", "shot unedited", "state unedited" }) + revert.change
                                     + lines ({ "away", "shot edited" }) + revert.takeBack
                                     + lines ({ "away", "shot reverted", "state reverted", juce::String ("click ") + At::nextPreset,
                                                "away", "shot next", "state next" }),
                                 [] (const JourneyResult& r)
                                 {
                                     const auto unedited = r.shot ("unedited");
                                     ASSERT_TRUE (looksDifferent (unedited, r.shot ("edited"), At::presetLabel)) << "the change marks the preset";
                                     ASSERT_EQ (stateText (r.folder.getChildFile ("state-reverted.xml")),
                                                stateText (r.folder.getChildFile ("state-unedited.xml")))
                                         << "the change was taken back";
                                     EXPECT_TRUE (looksSame (unedited, r.shot ("reverted"), At::presetLabel)) << "the mark is gone";
                                     auto uneditedState = juce::parseXML (r.folder.getChildFile ("state-unedited.xml"));
                                     auto next = juce::parseXML (r.folder.getChildFile ("state-next.xml"));
                                     EXPECT_NE (presetId (next.get()), presetId (uneditedState.get())) << "Next loaded without asking";
                                 } });
            }
        }

        // Names in scripts the embedded font lacks are saved, listed and renamed, and draw
        // as glyphs: the unassigned U+0378 draws as the font's box, so each name of four such
        // characters would look like "boxes" if it drew as boxes too.
        {
            const juce::String chinese = juce::CharPointer_UTF8 ("\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe4\xbd\x93");
            const juce::String boxes = juce::String::repeatedString (juce::String::charToString (0x0378), 4);
            const juce::String arabic = juce::CharPointer_UTF8 ("\xd9\x84\xd9\x8a\xd9\x84\xd8\xa9");
            const juce::String hebrew = juce::CharPointer_UTF8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
            const juce::String emoji = juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb8\xf0\x9f\x8e\xb7\xf0\x9f\x8e\xba");
            const auto renameTo = [] (const juce::String& name, const juce::String& shot, bool shotDialog)
            {
                return lines ({ juce::String ("click ") + At::rename, "key ctrl+a", "type " + name })
                       + (shotDialog ? lines ({ "shot " + shot + "Dialog" }) : juce::String())
                       + lines ({ "key Return", "away", "shot " + shot });
            };
            all.push_back ({ "NonLatinNamesSavedListedAndRenamedDrawAsGlyphs",
                             lines ({ juce::String ("click ") + At::browser, juce::String ("click ") + At::userSource,
                                      juce::String ("click ") + At::saveAs, "type " + chinese, "shot chineseDialog", "key Return", "away",
                                      "shot chinese", "state saved" })
                                 + renameTo (boxes, "boxes", true) + renameTo (arabic, "arabic", false)
                                 + renameTo (hebrew, "hebrew", false) + renameTo (emoji, "emoji", true),
                             [=] (const JourneyResult& r)
                             {
                                 auto saved = juce::parseXML (r.folder.getChildFile ("state-saved.xml"));
                                 ASSERT_NE (saved, nullptr);
                                 EXPECT_EQ (saved->getStringAttribute ("currentPresetName"), chinese);
                                 EXPECT_EQ (r.state->getStringAttribute ("currentPresetName"), emoji);
                                 const auto folder = userPresets (r);
                                 EXPECT_TRUE (folder.getChildFile (emoji + ".preset").existsAsFile());
                                 EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.preset"), 1) << "each rename moved the one file";

                                 const auto boxesShot = r.shot ("boxes");
                                 for (const auto* name : { "chinese", "arabic", "hebrew", "emoji" })
                                 {
                                     EXPECT_TRUE (looksDifferent (boxesShot, r.shot (name), At::firstRowName)) << name << " in the list";
                                     EXPECT_TRUE (looksDifferent (boxesShot, r.shot (name), At::headerName)) << name << " in the header";
                                 }
                                 const auto boxesDialog = r.shot ("boxesDialog");
                                 EXPECT_TRUE (looksDifferent (boxesDialog, r.shot ("chineseDialog"), At::dialogTextStart)) << "Chinese in the dialog";
                                 EXPECT_TRUE (looksDifferent (boxesDialog, r.shot ("emojiDialog"), At::dialogTextStart)) << "emoji in the dialog";
                             } });
        }

        // With the transport playing, a right-click on a step locks it and the playhead moves on.
        all.push_back ({ "StepLockedByRightClickWhilePlaying",
                         lines ({ "right-click " + At::step (2), "away", "state locked", "shot locked",
                                  "wait-change " + area (At::sequencerSteps), "shot later" }),
                         [] (const JourneyResult& r)
                         {
                             const auto lockedStep = [] (const juce::XmlElement* state)
                             { return state != nullptr && ((state->getIntAttribute ("sequencerLockedSteps") >> 2) & 1) != 0; };
                             EXPECT_FALSE (lockedStep (r.stateBefore.get()));
                             auto locked = juce::parseXML (r.folder.getChildFile ("state-locked.xml"));
                             EXPECT_TRUE (lockedStep (locked.get())) << "the right-click locked step 3";
                             EXPECT_TRUE (lockedStep (r.state.get()));
                             EXPECT_TRUE (looksDifferent (r.shot ("locked"), r.shot ("later"), At::sequencerSteps)) << "the playhead moved on";
                         },
                         {}, true });
        // Keys with a dialog up reach only the dialog: Tab cycles its buttons and Return
        // presses the focused one; nothing behind it (Init, Previous, the browser's
        // Random) runs. A state dump is not taken between the gesture and the Undo
        // that shows the undo history kept: that would settle the history itself.
        all.push_back ({ "SettingsTabTabTabReturnKeepsTheSoundAndTheUndoHistory",
                         lines ({ juce::String ("drag ") + At::swingKnob + ":716,400", "away", "shot before", juce::String ("click ") + At::logo,
                                  "key Tab", "key Tab", "key Tab", "key Return", "away", "shot answered", "key Tab", "key Return",
                                  juce::String ("click ") + At::undo }),
                         [] (const JourneyResult& r)
                         {
                             EXPECT_TRUE (looksSame (r.shot ("before"), r.shot ("answered"), At::panel)) << "Return closed the page";
                             EXPECT_EQ (presetId (r.state.get()), presetId (r.stateBefore.get())) << "Init did not run";
                             EXPECT_FLOAT_EQ (r.after ("swing"), r.before ("swing")) << "Undo still took back the gesture";
                             for (const auto* id : stepPatternIds)
                                 EXPECT_FLOAT_EQ (r.after (id), r.before (id)) << id;
                         } });

        all.push_back ({ "DeleteQuestionTabThreeTimesReturnLoadsNothingBehindIt",
                         saveAsMyGroove + lines ({ "state saved", juce::String ("click ") + At::deletePreset, "key Tab", "key Tab",
                                                   "key Tab", "key Return", "away", "state answered" }),
                         [userPresets] (const JourneyResult& r)
                         {
                             auto saved = juce::parseXML (r.folder.getChildFile ("state-saved.xml"));
                             auto answered = juce::parseXML (r.folder.getChildFile ("state-answered.xml"));
                             ASSERT_TRUE (saved != nullptr && answered != nullptr);
                             EXPECT_EQ (presetId (answered.get()), presetId (saved.get())) << "nothing loaded behind the question";
                             EXPECT_EQ (answered->getStringAttribute ("currentPresetName"), "My Groove");
                             EXPECT_EQ (readParameters (r.folder.getChildFile ("parameters-answered.txt")),
                                        readParameters (r.folder.getChildFile ("parameters-saved.txt")));
                             EXPECT_TRUE (userPresets (r).getChildFile ("My Groove.preset").existsAsFile()) << "Cancel had the focus";
                         } });

        all.push_back ({ "RandomClickedThenReturnDoesNotRandomiseAgain",
                         lines ({ juce::String ("click ") + At::sequencerRandom, "away", "state clicked", "key Return", "key Return",
                                  "key Return" }),
                         [] (const JourneyResult& r)
                         {
                             const auto clicked = readParameters (r.folder.getChildFile ("parameters-clicked.txt"));
                             auto changed = 0;
                             for (const auto* id : stepPatternIds)
                             {
                                 changed += JourneyResult::valueOf (clicked, id) != r.before (id) ? 1 : 0;
                                 EXPECT_FLOAT_EQ (r.after (id), JourneyResult::valueOf (clicked, id)) << id << ": Return randomised again";
                             }
                             EXPECT_GT (changed, 0) << "the click randomised the steps";
                         } });

        // Two user presets saved before the window opens. The browser, never
        // opened, still knows them: Next from the last factory preset (eight
        // after the opening preset, the factory list's 45th of 53) reaches the first.
        const auto twoUserPresets = [] (const juce::File& dataRoot)
        {
            const auto folder = dataRoot.getChildFile ("DORVANE/Trellum/Presets/User");
            folder.createDirectory();
            for (const auto* name : { "Alpha", "Beta" })
                folder.getChildFile (juce::String (name) + ".preset")
                    .replaceWithText ("<PARAMETERS presetId=\"user." + juce::String (name).toLowerCase()
                                      + "\" presetPack=\"User\" presetName=\"" + name + "\"/>");
        };
        juce::StringArray nexts;
        for (int i = 0; i < 8; ++i)
            nexts.add (juce::String ("click ") + At::nextPreset);
        all.push_back ({ "NextFromTheLastFactoryPresetReachesAUserPreset",
                         nexts.joinIntoString ("\n") + "\n" + lines ({ "state lastFactory", juce::String ("click ") + At::nextPreset }),
                         [] (const JourneyResult& r)
                         {
                             auto lastFactory = juce::parseXML (r.folder.getChildFile ("state-lastFactory.xml"));
                             ASSERT_NE (lastFactory, nullptr);
                             ASSERT_EQ (lastFactory->getStringAttribute ("currentPresetSource"), "factory");
                             ASSERT_NE (presetId (lastFactory.get()), presetId (r.stateBefore.get()));
                             EXPECT_EQ (r.state->getStringAttribute ("currentPresetSource"), "user");
                             EXPECT_EQ (r.state->getStringAttribute ("currentPresetName"), "Alpha");
                         },
                         twoUserPresets });

        // The opening preset lies below the list's first screenful: the browser
        // opens with its row (highlighted) in view.
        all.push_back ({ "BrowserOpensWithTheCurrentPresetInView",
                         lines ({ juce::String ("click ") + At::browser, "away", "shot open", juce::String ("click ") + At::searchField,
                                  "type no such preset", "away", "shot searched" }),
                         [] (const JourneyResult& r)
                         {
                             const auto open = highlightedPixels (r.shot ("open"), At::presetList);
                             const auto searched = highlightedPixels (r.shot ("searched"), At::presetList);
                             EXPECT_GE (open, 6000) << "a highlighted row shows in the list";
                             EXPECT_LT (searched, 500) << "and nothing else in the list counts as one";
                         } });

        return all;
    }
}

class EditorJourney : public ::testing::TestWithParam<Journey>
{
};

TEST_P (EditorJourney, EndsAsAProducerExpects)
{
    const auto& journey = GetParam();
    const auto result = runJourney (journey);
    ASSERT_NE (result.stateBefore, nullptr);
    ASSERT_NE (result.state, nullptr);
    journey.check (result);
    if (! HasFailure())
        result.folder.deleteRecursively();
    else
        ADD_FAILURE() << "what the journey wrote: " << result.folder.getFullPathName();
}

INSTANTIATE_TEST_SUITE_P (Journeys, EditorJourney, ::testing::ValuesIn (journeys()),
                          [] (const ::testing::TestParamInfo<Journey>& journey) { return journey.param.name; });
