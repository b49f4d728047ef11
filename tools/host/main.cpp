// trellum-host: a headless VST3 host for rendering audio through the plug-in.

#include "BackgroundPlayback.h"
#include "EditorWindow.h"
#include "HostSession.h"
#include "SignalSource.h"

#include "Shared/Utf8Text.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace
{
    // The defaults quoted here repeat the initialisers in Options, so a change to one needs the
    // same change to the other.
    const char* const usage =
        "usage: trellum-host --plugin PATH.vst3 [options]\n"
        "  --list                 print the parameters and exit\n"
        "  --input FILE.wav       audio to process (default: generated test signal)\n"
        "  --out FILE.wav         where to write the result (default: trellum-render.wav)\n"
        "  --rate HZ              sample rate for generated input (default 48000)\n"
        "  --block N              block size (default 512)\n"
        "  --channels N           1 or 2 (default 2)\n"
        "  --bpm BPM              transport tempo (default 120)\n"
        "  --timesig N/D          time signature (default 4/4)\n"
        "  --bars N               length of generated input in bars (default 4)\n"
        "  --stopped              transport not playing\n"
        "  --set ID=VALUE         set a parameter (normalised 0..1); repeatable\n"
        "  --load-state FILE      restore a state blob before rendering\n"
        "  --save-state FILE      save the state blob after rendering\n"
        "  --editor-shot FILE.png open the editor in a real window after rendering (needs an X\n"
        "                         display: xvfb-run) and write a picture of it; no WAV is\n"
        "                         written unless --out is given\n"
        "  --click X,Y            click the editor at X,Y before the picture; repeatable, in order\n"
        "  --double-click X,Y     double-click the editor at X,Y before the picture\n"
        "  --drag X,Y:X,Y         drag across the editor before the picture\n"
        "  --playing              keep playing the signal while the editor shows (with\n"
        "                         --editor-shot or --journey)\n"
        "  --settle MS            let the editor run this long before the picture (default 500)\n"
        "  --journey FILE         drive the editor through the steps of FILE, one a line (needs an X\n"
        "                         display); --journey-out names the folder for what it writes:\n"
        "                         state-before.xml, parameters-before.txt, then state.xml and\n"
        "                         parameters.txt after the journey (the plug-in's state as XML; each\n"
        "                         parameter's ID, name, normalised value and text, tab-separated), and the\n"
        "                         pictures its \"shot\" steps take. Steps (window coordinates):\n"
        "                           click X,Y | double-click X,Y | right-click X,Y | drag X,Y:X,Y\n"
        "                           hover X,Y\n"
        "                           key [ctrl+|shift+|alt+]NAME (X key names: Return, Escape, a)\n"
        "                           type TEXT (UTF-8) | shot NAME (NAME.png) | away (pointer off the window)\n"
        "                           state NAME (state-NAME.xml and parameters-NAME.txt, window open)\n"
        "                           reopen (close the window and open a new one)\n"
        "                           wait-change X,Y,W,H (until that area changes, at most 3 s)\n"
        "                         Each step waits until the window stops changing; with --playing,\n"
        "                         whose playheads never stop, it lets the window run for 300 ms.\n"
        "  --journey-out DIR      where a journey writes (default: the current folder)\n";

    // The command line after parsing. An empty juce::File stands for an option that was not given,
    // and run tests for that to decide which stages take place.
    struct Options
    {
        juce::File plugin, input, output { juce::File::getCurrentWorkingDirectory().getChildFile ("trellum-render.wav") };
        juce::File loadState, saveState;
        bool list = false, stopped = false;
        double rate = 48000.0, bpm = 120.0;
        int block = 512, channels = 2, bars = 4, numerator = 4, denominator = 4;
        // A StringPairArray ignores case in its keys by default, so a second --set for the same ID
        // replaces the first value and keeps its place in the order.
        juce::StringPairArray sets;
        juce::File editorShot, journey;
        juce::File journeyOut { juce::File::getCurrentWorkingDirectory() };
        // `output` holds a path even without --out, so `outGiven` is what tells an explicit
        // request from the default. run needs it to decide whether a picture or journey also gets
        // a WAV.
        bool outGiven = false, keepPlaying = false;
        int settleMs = 500;

        // What to do in the editor before the picture, in order.
        struct Gesture
        {
            enum Kind { click, doubleClick, drag } kind;
            // A click or double-click uses only `from`; `to` is the end point of a drag.
            juce::Point<int> from, to;
        };
        std::vector<Gesture> gestures;
    };

    // Accepts exactly two unsigned whole numbers and leaves `point` alone otherwise. "10, 20"
    // gives (10, 20), while "-1,5", "1.5,2" and "1,2,3" fail because the sign, the dot or the
    // second comma is not a digit.
    bool parsePoint (const juce::String& text, juce::Point<int>& point)
    {
        const auto x = text.upToFirstOccurrenceOf (",", false, false).trim();
        const auto y = text.fromFirstOccurrenceOf (",", false, false).trim();
        // containsOnly is true for an empty string, so the isEmpty tests are what refuse ",5" and
        // a text without a comma, whose second half comes out empty.
        if (! x.containsOnly ("0123456789") || ! y.containsOnly ("0123456789") || x.isEmpty() || y.isEmpty())
            return false;
        point = { x.getIntValue(), y.getIntValue() };
        return true;
    }

    // Walks the arguments once, then checks the options against each other. `error` must be empty
    // on entry, because the result is simply whether it still is at the end.
    bool parse (const juce::StringArray& args, Options& o, juce::String& error)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            // Steps `i` onto the value, so the loop does not see it as an option. At the end of
            // the list it yields an empty string, which a numeric option reads as 0: a trailing
            // --block is refused by the range check below.
            auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };
            // Relative paths are resolved against the current folder; getChildFile returns an
            // absolute path unchanged.
            auto file = [&]() { return juce::File::getCurrentWorkingDirectory().getChildFile (next()); };

            if (a == "--plugin") o.plugin = file();
            else if (a == "--list") o.list = true;
            else if (a == "--input") o.input = file();
            else if (a == "--out") { o.output = file(); o.outGiven = true; }
            else if (a == "--editor-shot") o.editorShot = file();
            else if (a == "--playing") o.keepPlaying = true;
            else if (a == "--settle") o.settleMs = next().getIntValue();
            else if (a == "--journey") o.journey = file();
            else if (a == "--journey-out") o.journeyOut = file();
            else if (a == "--click" || a == "--double-click" || a == "--drag")
            {
                const auto text = next();
                Options::Gesture gesture { a == "--click" ? Options::Gesture::click
                                           : a == "--double-click" ? Options::Gesture::doubleClick
                                                                   : Options::Gesture::drag, {}, {} };
                // A drag is cut at the first colon: "10,20:30,40" goes from (10, 20) to (30, 40).
                // Without a colon the second half is empty and parsePoint refuses it.
                const auto ok = gesture.kind == Options::Gesture::drag
                                    ? parsePoint (text.upToFirstOccurrenceOf (":", false, false), gesture.from)
                                          && parsePoint (text.fromFirstOccurrenceOf (":", false, false), gesture.to)
                                    : parsePoint (text, gesture.from);
                if (! ok)
                {
                    error = "bad position for " + a + ": " + text;
                    return false;
                }
                o.gestures.push_back (gesture);
            }
            else if (a == "--rate") o.rate = next().getDoubleValue();
            else if (a == "--block") o.block = next().getIntValue();
            else if (a == "--channels") o.channels = next().getIntValue();
            else if (a == "--bpm") o.bpm = next().getDoubleValue();
            else if (a == "--bars") o.bars = next().getIntValue();
            else if (a == "--stopped") o.stopped = true;
            else if (a == "--load-state") o.loadState = file();
            else if (a == "--save-state") o.saveState = file();
            else if (a == "--timesig")
            {
                // "6/8" gives 6 and 8. A value without a slash leaves the denominator at 0, which
                // the range check refuses.
                const auto sig = next();
                o.numerator = sig.upToFirstOccurrenceOf ("/", false, false).getIntValue();
                o.denominator = sig.fromFirstOccurrenceOf ("/", false, false).getIntValue();
            }
            else if (a == "--set")
            {
                const auto kv = next();
                o.sets.set (kv.upToFirstOccurrenceOf ("=", false, false), kv.fromFirstOccurrenceOf ("=", false, false));
            }
            else
            {
                error = "unknown option " + a;
                return false;
            }
        }
        // Only the first problem found is reported. Text that is not a number has been read as 0
        // by now, so the tests for values above zero refuse it too. These checks wait until all
        // arguments are read, so the order of the options does not matter.
        if (o.plugin == juce::File())
            error = "--plugin is required";
        else if (o.rate <= 0 || o.block <= 0 || o.bpm <= 0 || o.bars <= 0 || (o.channels != 1 && o.channels != 2)
                 || o.numerator <= 0 || o.denominator <= 0)
            error = "invalid numeric option";
        else if (! o.gestures.empty() && o.editorShot == juce::File())
            error = "--click, --double-click and --drag need --editor-shot";
        else if (o.settleMs < 0)
            error = "invalid numeric option";
        else if (o.journey != juce::File() && o.editorShot != juce::File())
            error = "--journey and --editor-shot do not go together";
        else if (o.journey != juce::File() && ! o.journey.existsAsFile())
            error = "no journey file " + o.journey.getFullPathName();
        return error.isEmpty();
    }

    // Opens the editor in a window, performs the gestures and writes the picture.
    bool shootEditor (HostSession& session, const Options& o, const juce::AudioBuffer<float>& input)
    {
        // Declared before the window, so that on an early return the window is destroyed first and
        // playback after it, the same order as the resets at the end.
        std::unique_ptr<BackgroundPlayback> playback;
        if (o.keepPlaying)
            playback = std::make_unique<BackgroundPlayback> (session, input, o.block);

        juce::String error;
        auto window = EditorWindow::open (session.plugin(), error);
        if (window == nullptr || ! window->waitUntilShown (5000) || ! window->waitUntilPainted (10000))
        {
            // An empty `error` here means that the window opened but was not shown or painted
            // within its limit, hence the fallback text.
            std::cerr << "trellum-host: cannot show the editor: " << (error.isEmpty() ? "time-out" : error) << "\n";
            return false;
        }
        EditorWindow::pump (200);

        for (const auto& gesture : o.gestures)
        {
            if (gesture.kind == Options::Gesture::drag)
                window->drag (gesture.from, gesture.to);
            else
                window->click (gesture.from, gesture.kind == Options::Gesture::doubleClick ? 2 : 1);
            EditorWindow::pump (100);
        }

        // The pointer leaves before the settle time starts, so anything the editor shows only
        // under the pointer has that time to disappear from the picture.
        window->movePointerAway();
        EditorWindow::pump (o.settleMs);
        if (! window->writePng (o.editorShot))
        {
            std::cerr << "trellum-host: cannot write " << o.editorShot.getFullPathName() << "\n";
            return false;
        }
        window.reset();
        playback.reset();
        return true;
    }

    // One line of a journey file, parsed.
    struct JourneyStep
    {
        // The verb decides which fields count: `from` for clicks and hover, `from` and `to` for a
        // drag, `area` for wait-change. The rest stay zero, and other verbs work from `argument`
        // alone.
        juce::String verb, argument;
        juce::Point<int> from, to;
        juce::Rectangle<int> area;
    };

    // Checks the whole file before anything is carried out, so a mistake in the last line stops
    // the journey before a window opens. On failure `steps` may already hold the lines before the
    // bad one.
    bool parseJourney (const juce::File& file, std::vector<JourneyStep>& steps, juce::String& error)
    {
        juce::StringArray lines;
        file.readLines (lines);
        // Counts from 1 and includes blank and comment lines, so the number in an error matches
        // the line in the file.
        for (int number = 1; number <= lines.size(); ++number)
        {
            const auto line = lines[number - 1].trim();
            if (line.isEmpty() || line.startsWithChar ('#'))
                continue;
            // Only the first space separates, so "type hello world" keeps "hello world" as its
            // argument. A line with no space, such as "reopen", becomes the verb with an empty
            // argument.
            JourneyStep step { line.upToFirstOccurrenceOf (" ", false, false),
                               line.fromFirstOccurrenceOf (" ", false, false).trimStart(), {}, {}, {} };
            auto ok = true;
            if (step.verb == "click" || step.verb == "double-click" || step.verb == "right-click" || step.verb == "hover")
                ok = parsePoint (step.argument, step.from);
            else if (step.verb == "drag")
                ok = parsePoint (step.argument.upToFirstOccurrenceOf (":", false, false), step.from)
                     && parsePoint (step.argument.fromFirstOccurrenceOf (":", false, false), step.to);
            else if (step.verb == "wait-change")
            {
                const auto numbers = juce::StringArray::fromTokens (step.argument, ",", "");
                ok = numbers.size() == 4;
                // Reading past the end of a StringArray gives an empty string, so fewer than four
                // numbers is harmless here and `ok` already records it.
                step.area = { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(),
                              numbers[3].getIntValue() };
                // Refuses a width or height of zero or less: "10,20,0,50" fails, "0,0,100,50"
                // passes. A position may be negative, unlike in parsePoint.
                ok = ok && ! step.area.isEmpty();
            }
            else if (step.verb == "key" || step.verb == "type" || step.verb == "shot" || step.verb == "state")
                ok = step.argument.isNotEmpty();
            else
                ok = step.verb == "reopen" || step.verb == "away";
            // An unknown verb ends up here too, since the last branch accepts only the two verbs
            // that need no argument.
            if (! ok)
            {
                error = file.getFileName() + ":" + juce::String (number) + ": bad step: " + line;
                return false;
            }
            steps.push_back (step);
        }
        return true;
    }

    // The plug-in's own state as XML, and every parameter's value, into a folder.
    bool writeStateAndParameters (HostSession& session, const juce::File& folder, const juce::String& suffix)
    {
        // `suffix` goes before the extension: "-before" gives state-before.xml and
        // parameters-before.txt, an empty one state.xml and parameters.txt. The XML is written
        // first, so it can be left behind when the second file fails.
        const auto component = session.getComponentState();
        // Gives null unless the blob has the form that JUCE's copyXmlToBinary writes, so a plug-in
        // that stores its state in another way makes this return false.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
        if (xml == nullptr || ! xml->writeTo (folder.getChildFile ("state" + suffix + ".xml")))
            return false;

        juce::String lines;
        // The list carries defaults and ranges but no current value, so each parameter is looked
        // up again by its ID to read that.
        for (const auto& p : session.listParameters())
            if (auto* parameter = session.findParameter (p.id))
                lines << p.id << "\t" << p.name << "\t" << juce::String (parameter->getValue(), 6) << "\t" << parameter->getCurrentValueAsText() << "\n";
        return folder.getChildFile ("parameters" + suffix + ".txt").replaceWithText (lines);
    }

    // Opens the editor, drives it through the journey's steps and writes what it found.
    bool runJourney (HostSession& session, const Options& o, const juce::AudioBuffer<float>& input)
    {
        std::vector<JourneyStep> steps;
        juce::String error;
        // The steps are parsed before the folder is created, so a bad journey file leaves no new
        // folder. An empty `error` in the message below therefore means that the folder was the
        // problem.
        if (! parseJourney (o.journey, steps, error) || ! o.journeyOut.createDirectory())
        {
            std::cerr << "trellum-host: " << (error.isEmpty() ? "cannot create " + o.journeyOut.getFullPathName() : error) << "\n";
            return false;
        }

        // Outlives the window on every return path because it is declared first. `settle` also
        // tests it to choose between a fixed wait and waiting for a still window.
        std::unique_ptr<BackgroundPlayback> playback;
        if (o.keepPlaying)
            playback = std::make_unique<BackgroundPlayback> (session, input, o.block);

        // While playing, the playheads keep the window changing: it runs for a while instead.
        const auto settle = [&] (EditorWindow& window, int timeoutMs)
        {
            if (playback != nullptr)
                EditorWindow::pump (300);
            else
                window.waitUntilSettled (timeoutMs);
        };

        // Used for the first window and again by the reopen step. It returns only once the window
        // is painted and settled with the pointer away, or returns null after printing the reason.
        auto open = [&]
        {
            auto window = EditorWindow::open (session.plugin(), error);
            if (window == nullptr || ! window->waitUntilShown (5000) || ! window->waitUntilPainted (10000))
            {
                std::cerr << "trellum-host: cannot show the editor: " << (error.isEmpty() ? "time-out" : error) << "\n";
                // The type is written out because both returns of a lambda without a declared
                // return type must have the same type, which a plain nullptr would not.
                return std::unique_ptr<EditorWindow>();
            }
            window->movePointerAway();
            settle (*window, 5000);
            return window;
        };

        auto window = open();
        // The files are taken with the editor already open, so anything that opening it changes
        // counts as part of the starting point and not of the journey.
        if (window == nullptr || ! writeStateAndParameters (session, o.journeyOut, "-before"))
            return false;

        for (const auto& step : steps)
        {
            // Stays true for wait-change, the one step that cannot fail.
            auto ok = true;
            if (step.verb == "click" || step.verb == "double-click")
                ok = window->click (step.from, step.verb == "click" ? 1 : 2);
            else if (step.verb == "right-click")
                ok = window->rightClick (step.from);
            else if (step.verb == "drag")
                ok = window->drag (step.from, step.to);
            else if (step.verb == "hover")
                ok = window->hover (step.from);
            else if (step.verb == "away")
                ok = window->movePointerAway();
            else if (step.verb == "key")
                ok = window->pressKey (step.argument);
            else if (step.verb == "type")
                ok = window->typeText (step.argument);
            else if (step.verb == "shot")
                ok = window->writePng (o.journeyOut.getChildFile (step.argument + ".png"));
            else if (step.verb == "state")
                ok = writeStateAndParameters (session, o.journeyOut, "-" + step.argument);
            else if (step.verb == "wait-change")
            {
                // A time-out is no error here: the journey's checks judge what the window shows.
                const auto before = window->capture();
                // `before` was captured when this step began, after the previous step had settled.
                // A change that was already over by then is part of it and is not waited for.
                window->waitForChange (before, step.area, 3000);
            }
            else if (step.verb == "reopen")
            {
                // The old window has to be closed explicitly: assigning the result of open() would
                // keep it alive until the new one was up.
                window.reset();
                window = open();
                ok = window != nullptr;
            }
            // Must come before the settle call, which dereferences `window`; after a failed reopen
            // that is null.
            if (! ok)
            {
                std::cerr << "trellum-host: journey step failed: " << step.verb << " " << step.argument << "\n";
                return false;
            }
            settle (*window, 3000);
        }

        // The window closes first, then playback ends, and the final files come last. They
        // therefore show the plug-in with its editor closed, whereas a "state" step records it
        // with the window open.
        window.reset();
        EditorWindow::pump (50);
        playback.reset();
        return writeStateAndParameters (session, o.journeyOut, {});
    }

    // Carries out the whole job in a fixed order: load, list or get the input, set the channels
    // and transport, prepare, restore state, apply --set, render, open the editor, save state. The
    // first failure prints one message and returns 1, so later stages do not run, but files
    // already written stay.
    int run (const Options& o)
    {
        juce::String error;
        auto session = HostSession::load (o.plugin, error);
        if (session == nullptr)
        {
            std::cerr << "trellum-host: " << error << "\n";
            return 1;
        }

        // Answered before any input is read or the plug-in is prepared, so the other options have
        // no effect on it beyond having to be valid.
        if (o.list)
        {
            for (const auto& p : session->listParameters())
                std::cout << p.id << "\t" << p.name << "\tdefault " << p.defaultValue << " (" << p.defaultText << ")\trange "
                          << p.minText << " .. " << p.maxText << "\tsteps " << p.numSteps
                          << (p.automatable ? "\tautomatable" : "\tnot automatable") << "\n";
            return 0;
        }

        juce::AudioBuffer<float> input;
        // readWav replaces this with the file's own rate, so everything below has to use `rate`
        // and not o.rate.
        double rate = o.rate;
        if (o.input != juce::File())
        {
            if (! SignalSource::readWav (o.input, input, rate, error))
            {
                std::cerr << "trellum-host: " << error << "\n";
                return 1;
            }
        }
        else
        {
            // The tempo counts quarter notes, so the bars are converted to quarters first. Four
            // bars of 6/8 are 4 * 6 * 4 / 8 = 12 quarters, which at 120 bpm last 6 seconds, or
            // 288000 samples at 48000 Hz.
            const auto beats = o.bars * o.numerator * 4.0 / o.denominator;
            input = SignalSource::generate (rate, o.channels, (int) (beats * 60.0 / o.bpm * rate), o.bpm);
        }

        // The layout is settled before prepare, since a JUCE processor's bus layout should not
        // change once it has been prepared.
        if (! session->setChannels (o.channels, o.channels))
        {
            std::cerr << "trellum-host: the plug-in refused " << o.channels << " channels\n";
            return 1;
        }
        session->transport.bpm = o.bpm;
        session->transport.numerator = o.numerator;
        session->transport.denominator = o.denominator;
        session->transport.playing = ! o.stopped;
        session->prepare (rate, o.block);

        if (o.loadState != juce::File())
        {
            juce::MemoryBlock state;
            if (! o.loadState.loadFileAsData (state))
            {
                std::cerr << "trellum-host: cannot read " << o.loadState.getFullPathName() << "\n";
                return 1;
            }
            session->setState (state);
        }

        // Applied after the loaded state, so --set overrides single values of it; in the other
        // order the state would overwrite them.
        for (const auto& key : o.sets.getAllKeys())
            if (! session->setParameter (key, o.sets[key].getFloatValue()))
            {
                std::cerr << "trellum-host: no parameter " << key << "\n";
                return 1;
            }

        // Rendering happens even when no WAV is wanted, so the editor opens on a plug-in that has
        // already processed the whole input.
        const auto output = session->render (input, o.block);
        // A picture or a journey suppresses the WAV unless --out was given, so the default output
        // file does not appear beside them.
        const auto writeAudio = (o.editorShot == juce::File() && o.journey == juce::File()) || o.outGiven;
        if (writeAudio && ! SignalSource::writeWav (o.output, output, rate))
        {
            std::cerr << "trellum-host: cannot write " << o.output.getFullPathName() << "\n";
            return 1;
        }

        // The editor gets the unprocessed input, because with --playing it is sent through the
        // plug-in again. render takes it by const reference, so it is still intact.
        if (o.editorShot != juce::File() && ! shootEditor (*session, o, input))
            return 1;
        if (o.journey != juce::File() && ! runJourney (*session, o, input))
            return 1;

        // Left until the end so that the blob includes what gestures or a journey changed in the
        // editor.
        if (o.saveState != juce::File())
        {
            const auto state = session->getState();
            o.saveState.replaceWithData (state.getData(), state.getSize());
        }

        // Prints one path, the WAV taking precedence: --editor-shot with --out prints the WAV's
        // path. It is the only output on stdout here, as errors go to stderr, so a script can read
        // it.
        std::cout << (writeAudio ? o.output : o.journey != juce::File() ? o.journeyOut : o.editorShot).getFullPathName() << "\n";
        return 0;
    }
}

// Returns 2 for arguments that cannot be used, together with the usage text, and otherwise
// whatever run returns: 0 for success, 1 for a failure.
int main (int argc, char* argv[])
{
    EditorWindow::prepareDisplay();
    // Has to outlive every JUCE object that needs the message manager; run destroys its session
    // before this goes. The variable may share the namespace's name because lookup in front of ::
    // ignores variables.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // JUCE sizes a string made from bytes that are not UTF-8 wrongly.
        const auto text = utf8TextFrom (argv[i], std::strlen (argv[i]));
        if (! text.has_value())
        {
            std::cerr << "trellum-host: argument " << i << " is not UTF-8\n" << usage;
            return 2;
        }
        args.add (*text);
    }

    Options options;
    juce::String error;
    if (! parse (args, options, error))
    {
        std::cerr << "trellum-host: " << error << "\n" << usage;
        return 2;
    }
    return run (options);
}
