// Performance figures of the built bundle as a host sees it, each beside a
// do-nothing reference plug-in with the same parameters and buses: the neutral
// patch through the VST3 boundary, the resident size of prepared instances,
// the cost of creating, preparing and destroying one, opening the editor
// again, and the editor's CPU (process, message thread and X server) and
// painted area in a real window while audio plays on another thread at
// real-time pace, on a chord, pink noise and white noise (and the reference's
// generic editor stopped and on white noise). Prints TargetReport lines.

#include "BackgroundPlayback.h"
#include "EditorWindow.h"
#include "HostSession.h"
#include "PaintMeter.h"
#include "SignalSource.h"
#include "TargetReport.h"

#include <unistd.h>
#include <algorithm>

#include <fstream>
#include <iostream>
#include <optional>
#include <random>

namespace
{
    // Every session, the test signal and the noise use this rate, and Player::play turns seconds
    // into blocks with it. The report texts spell out "48 kHz" as plain words, so a change here
    // has to be carried into those strings by hand.
    constexpr double sampleRate = 48000.0;
    // 128 samples last about 2.7 ms at 48 kHz. The editor and reopening measurements use this size
    // too, not only the boundary one, and the boundary reports name 128 in their text.
    constexpr int boundaryBlock = 128;
    constexpr double mebibyte = 1024.0 * 1024.0;
    // Rounds of the editor figures, each with and without the editor. A
    // round's difference moves by about a percent of a core with the
    // machine's load, even for a window that draws nothing: the median of
    // nine holds still where that of five did not.
    constexpr int editorRounds = 9;

    // The round count and defaults in this text are typed by hand: "9 rounds" has to follow
    // editorRounds, and 15 and 18 the initial values in Options.
    const char* const usage =
        "usage: trellum_host_benchmarks [options]\n"
        "  --plugin PATH.vst3      the bundle to measure (default: the one built with this program)\n"
        "  --reference PATH.vst3   the do-nothing reference plug-in (default: the one built with it)\n"
        "  --neutral-state FILE    state blob of the neutral patch (for --boundary)\n"
        "  --live-state FILE       state blob with live random on every lane (for --editor)\n"
        "  --boundary              the neutral patch through the VST3 boundary, times the reference\n"
        "  --memory                resident size of prepared instances, before and after playing, and of the reference\n"
        "  --lifecycle             creating, preparing and destroying an instance, times the reference\n"
        "  --editor                the editor in a real window (needs an X display), and the reference's generic one stopped and on white noise\n"
        "  --editor-reopen         opening, painting and closing the editor, beside the reference's generic editor (X display)\n"
        "  --rounds N              paired rounds of the boundary, lifecycle and reopening measurements (default 15)\n"
        "  --seconds S             how long each editor case is measured with the editor, in 9 rounds (default 18)\n"
        "  --editor-cases TEXT     only the editor cases whose names contain TEXT (for example \"white\")\n";

    // The values parse starts from and overwrites. The two state files have no default, and
    // loadState fails on an empty path: --boundary without --neutral-state counts as a failed
    // measurement, while --editor without --live-state fails in its live random cases alone.
    struct Options
    {
        juce::File plugin { bundleOfBinary (juce::File (TRELLUM_VST3_BINARY)) };
        juce::File reference { bundleOfBinary (juce::File (TRELLUM_REFERENCE_BINARY)) };
        juce::File neutralState, liveState;
        juce::String editorFilter;
        bool boundary = false, memory = false, lifecycle = false, editor = false, editorReopen = false;
        int rounds = 15;
        // Divided among editorRounds, so 18 s gives rounds of 2 s. The loop without the editor
        // runs as long again, which makes 36 s of measuring for each case.
        double editorSeconds = 18.0;
    };

    // Resident size of the whole process, from the second number in statm, which counts pages:
    // 25600 pages of 4096 bytes are 100 MiB. If the file cannot be read both counts stay 0 and the
    // result is 0.
    double residentBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return (double) resident * (double) sysconf (_SC_PAGESIZE);
    }

    // CPU time of all threads in the process together, so it includes the audio thread that plays
    // during the editor cases. That is why the editor's process share is only usable as a
    // difference between two loops with the same playback.
    double processSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    // A stereo session prepared at 48 kHz with the transport playing at 120 BPM.
    std::unique_ptr<HostSession> openSession (const juce::File& bundle, int blockSize, bool playing = true)
    {
        juce::String error;
        auto session = HostSession::load (bundle, error);
        // The channel layout is settled before prepare, because a VST3's bus arrangement is
        // negotiated while the plug-in is inactive. A failed load and a refused stereo layout both
        // end as a null session, which callers have to test for.
        if (session == nullptr || ! session->setChannels (2, 2))
        {
            std::cerr << "trellum_host_benchmarks: cannot load " << bundle.getFullPathName() << ": " << error << "\n";
            return nullptr;
        }
        session->transport.playing = playing;
        session->prepare (sampleRate, blockSize);
        return session;
    }

    // False means the file could not be read, and the callers then give up the measurement. It is
    // called on a session that openSession has already prepared, and before any audio has been
    // played through it.
    bool loadState (HostSession& session, const juce::File& file)
    {
        juce::MemoryBlock state;
        if (! file.loadFileAsData (state))
        {
            std::cerr << "trellum_host_benchmarks: cannot read " << file.getFullPathName() << "\n";
            return false;
        }
        session.setComponentState (state);
        return true;
    }

    // Plays a looping signal through a session block by block on the calling thread.
    struct Player
    {
        // The session and the signal are held by reference and must outlive the player. The signal
        // needs at least two channels and at least blockSize samples, since block() reads both
        // channels without checking.
        Player (HostSession& s, const juce::AudioBuffer<float>& input, int blockSize) : session (s), signal (input), buffer (2, blockSize) {}

        void block()
        {
            // A block that would run past the end starts again at sample 0 and the short tail is
            // dropped. A signal of 96000 samples holds exactly 750 blocks of 128, but with blocks
            // of 512 it gives 187 and leaves the last 256 samples unplayed.
            const auto n = buffer.getNumSamples();
            if (position + n > signal.getNumSamples())
                position = 0;
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal, ch, position, n);
            position += n;
            // The session gets the player's own buffer, so the shared signal stays as it was for
            // other players. The copy above is therefore part of each timed call, for the plug-in
            // and the reference alike.
            session.processBlock (buffer);
        }

        // Runs as fast as the session allows, without waiting for real time. The number of blocks
        // is rounded down: 4 s in blocks of 128 is 192000 / 128 = 1500 calls, and 10 s in blocks
        // of 512 is 937.
        void play (double seconds)
        {
            for (int i = 0; i < (int) (seconds * sampleRate) / buffer.getNumSamples(); ++i)
                block();
        }

        HostSession& session;
        const juce::AudioBuffer<float>& signal;
        juce::AudioBuffer<float> buffer;
        int position = 0;
    };

    // Drives the plug-in and the reference with the same signal and block size, so the ratio of
    // their costs shows what the plug-in adds to the price of the host call itself. Only the
    // plug-in gets a state; the reference stays as it loads.
    int measureBoundary (const Options& o, const juce::AudioBuffer<float>& signal)
    {
        auto trellum = openSession (o.plugin, boundaryBlock);
        auto reference = openSession (o.reference, boundaryBlock);
        if (trellum == nullptr || reference == nullptr || ! loadState (*trellum, o.neutralState))
            return 1;

        Player plugin (*trellum, signal, boundaryBlock), yardstick (*reference, signal, boundaryBlock);
        // Four seconds of audio go through both before timing starts, which keeps the costs of the
        // first blocks, such as touching memory for the first time, out of the rounds.
        plugin.play (4.0);
        yardstick.play (4.0);

        std::vector<double> ratios, pluginTimes, referenceTimes;
        for (int round = 0; round < o.rounds; ++round)
        {
            // Each round yields one ratio from two costs taken close together, so a change in the
            // machine's load affects both sides. The median is taken over these ratios; dividing
            // the two medians would pair costs from different rounds.
            const auto costs = TargetReport::pairedSecondsPerCall ([&] { plugin.block(); }, [&] { yardstick.block(); }, 0.02);
            pluginTimes.push_back (costs.a);
            referenceTimes.push_back (costs.b);
            ratios.push_back (pluginTimes.back() / referenceTimes.back());
            TargetReport::pauseBetweenRounds();
        }

        TargetReport::target ("neutral patch through the VST3 boundary, 48 kHz, 128-sample blocks, times a do-nothing VST3 with the same parameters and buses",
                              TargetReport::median (ratios), 2.0, "x",
                              "median of " + TargetReport::spreadRounds (o.rounds, "paired rounds") + TargetReport::turnsNote + " in one host, thread CPU time; best round "
                                  + juce::String (TargetReport::minimum (ratios), 2).toStdString());
        // The absolute times use the cheapest round, the one least disturbed by other load,
        // whereas the target above uses the median ratio. Dividing these two printed times
        // therefore need not give the printed ratio.
        TargetReport::report ("neutral patch through the VST3 boundary, 128-sample block", TargetReport::minimum (pluginTimes) * 1.0e9,
                              "ns", "best round, with the host's copy of the block");
        TargetReport::report ("do-nothing VST3 with the same parameters and buses, 128-sample block", TargetReport::minimum (referenceTimes) * 1.0e9,
                              "ns", "best round, with the host's copy of the block");
        return 0;
    }

    // The resident size an instance adds, prepared at 48 kHz with 512-sample
    // blocks: `count` instances of each plug-in, all kept alive, measured
    // after a first one of each has loaded the libraries and shared tables.
    double residentPerInstance (const juce::File& bundle, int count, std::vector<std::unique_ptr<HostSession>>& sessions)
    {
        // The instances go into the caller's vector so that they stay alive after the return. If
        // they were freed here, the next measurement could reuse their memory and show too little
        // growth.
        const auto before = residentBytes();
        for (int i = 0; i < count; ++i)
        {
            // The session is stored before it is tested, so after a failure the vector ends in a
            // null pointer. The negative result tells the caller to stop before using the
            // sessions.
            sessions.push_back (openSession (bundle, 512));
            if (sessions.back() == nullptr)
                return -1.0;
        }
        return (residentBytes() - before) / count;
    }

    int measureMemory (const Options& o, const juce::AudioBuffer<float>& signal)
    {
        // Each vector ends up with 21 sessions: the first one, which brings in what is shared, at
        // index 0, and these 20 behind it, over which the average is taken.
        constexpr int instances = 20;
        constexpr double playedSeconds = 10.0;
        const auto before = residentBytes();
        std::vector<std::unique_ptr<HostSession>> referenceSessions, sessions;
        sessions.push_back (openSession (o.plugin, 512));
        if (sessions.back() == nullptr)
            return 1;
        // Read before the reference is opened, so that the reference's library does not count
        // towards the size of the plug-in's first instance.
        const auto afterFirst = residentBytes();
        referenceSessions.push_back (openSession (o.reference, 512));
        if (referenceSessions.back() == nullptr)
            return 1;

        // Both first instances exist by now, so neither average includes loading a library. With
        // shared costs left in, 20 MiB of them would add 1 MiB to the average over 20 instances.
        const auto reference = residentPerInstance (o.reference, instances, referenceSessions);
        const auto prepared = residentPerInstance (o.plugin, instances, sessions);
        if (reference < 0.0 || prepared < 0.0)
            return 1;

        const auto beforePlaying = residentBytes();
        // Starts at 1 because index 0 is the first instance, which is not part of the average. The
        // instances play one after another, and the growth over all of them is shared out: 40 MiB
        // more would add 2 MiB to the figure for each.
        for (int i = 1; i <= instances; ++i)
            Player (*sessions[(size_t) i], signal, 512).play (playedSeconds);
        const auto played = prepared + (residentBytes() - beforePlaying) / instances;

        const auto how = "/proc/self/statm, average of " + std::to_string (instances) + " instances kept alive, 48 kHz, 512-sample blocks";
        // The target applies to the difference, which leaves out what the host and JUCE spend on
        // any instance with these parameters and buses. The full sizes follow as plain reports.
        TargetReport::target ("resident size of a prepared instance that has not played, minus the do-nothing VST3's",
                              (prepared - reference) / mebibyte, 2.0, "MiB", how);
        TargetReport::report ("resident size of a prepared instance that has not played", prepared / mebibyte, "MiB", how);
        TargetReport::report ("resident size of a prepared do-nothing VST3 with the same parameters and buses", reference / mebibyte, "MiB", how);
        TargetReport::report ("resident size of an instance after 10 s of playing", played / mebibyte, "MiB",
                              how + ", the opening preset on the test signal");
        TargetReport::report ("resident size of the first instance, with the library and the tables all instances share",
                              (afterFirst - before) / mebibyte, "MiB", "/proc/self/statm around loading and preparing");
        return 0;
    }

    // One instance made, prepared, released and destroyed, as a host does on
    // adding and removing a plug-in (the module stays loaded).
    void instanceLifecycle (juce::VST3PluginFormat& format, const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, 512, error);
        // The instance is owned by a local pointer, so its destruction at the end of this function
        // falls inside the timed call. Moving ownership out would remove that part from the
        // measured cost.
        if (instance == nullptr)
            return;
        instance->setRateAndBufferSizeDetails (sampleRate, 512);
        instance->prepareToPlay (sampleRate, 512);
        instance->releaseResources();
    }

    int measureLifecycle (const Options& o)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> plugin, reference;
        format.findAllTypesForFile (plugin, o.plugin.getFullPathName());
        format.findAllTypesForFile (reference, o.reference.getFullPathName());
        // Kept open so that the modules stay loaded between instances.
        auto pluginSession = openSession (o.plugin, 512, false);
        auto referenceSession = openSession (o.reference, 512, false);
        // Has to come before the rounds, which take the first description of each list without
        // another test. The two sessions are not used again; holding them until the function
        // returns is their whole purpose.
        if (plugin.isEmpty() || reference.isEmpty() || pluginSession == nullptr || referenceSession == nullptr)
            return 1;

        std::vector<double> ratios, pluginTimes, referenceTimes;
        for (int round = 0; round < o.rounds; ++round)
        {
            // One call is a complete life of an instance, so nothing is carried from one call to
            // the next except what the open modules and the shared format object keep.
            const auto costs = TargetReport::pairedSecondsPerCall ([&] { instanceLifecycle (format, *plugin[0]); },
                                                                   [&] { instanceLifecycle (format, *reference[0]); }, 0.1);
            pluginTimes.push_back (costs.a);
            referenceTimes.push_back (costs.b);
            ratios.push_back (costs.a / costs.b);
            TargetReport::pauseBetweenRounds();
        }

        const auto how = "median of " + TargetReport::spreadRounds (o.rounds, "paired rounds") + ", thread CPU time (page faults included)";
        TargetReport::target ("creating, preparing and destroying an instance, times the do-nothing VST3", TargetReport::median (ratios), 2.0,
                              "x", how + "; best round " + juce::String (TargetReport::minimum (ratios), 2).toStdString());
        // These times are medians, unlike the best rounds printed by the boundary measurement,
        // because they share the text in `how`, which says median.
        TargetReport::report ("creating, preparing and destroying an instance", TargetReport::median (pluginTimes) * 1.0e3, "ms", how);
        TargetReport::report ("creating, preparing and destroying a do-nothing VST3 instance", TargetReport::median (referenceTimes) * 1.0e3,
                              "ms", how);
        return 0;
    }

    // Full-level noise, independent per channel: white (uniform in -1..1) or
    // pink (white through a filter falling 3 dB an octave, scaled to the same peak).
    juce::AudioBuffer<float> noise (bool pink, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // Fixed seeds give the same noise in every run, so figures from different runs compare.
        // One generator runs on from the first channel into the second, which is what makes the
        // two channels differ.
        std::mt19937 rng (pink ? 2u : 1u);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = buffer.getWritePointer (ch);
            // The filter's memory starts from zero for each channel; carried over, the second
            // channel would begin with the tail of the first.
            float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f, b4 = 0.0f, b5 = 0.0f, b6 = 0.0f;
            for (int i = 0; i < numSamples; ++i)
            {
                const float w = white (rng);
                if (! pink)
                {
                    out[i] = w;
                    continue;
                }
                // Six one-pole filters with different corner frequencies, all fed the same white
                // sample. Their sum approximates the pink slope, which no single pole of this kind
                // can follow.
                b0 = 0.99886f * b0 + w * 0.0555179f;
                b1 = 0.99332f * b1 + w * 0.0750759f;
                b2 = 0.96900f * b2 + w * 0.1538520f;
                b3 = 0.86650f * b3 + w * 0.3104856f;
                b4 = 0.55000f * b4 + w * 0.5329522f;
                b5 = -0.7616f * b5 - w * 0.0168980f;
                // b6 still holds the previous white sample's share here and is renewed only
                // afterwards. Updating it first would turn the one-sample delay into a plain gain
                // on the current sample.
                out[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f;
                b6 = w * 0.115926f;
            }
        }
        // One gain for both channels, taken from the larger peak of the two, so their balance is
        // kept: a peak of 4 gives a gain of 0.25. The lower bound prevents a division by zero for
        // a silent buffer.
        if (pink)
            buffer.applyGain (1.0f / juce::jmax (buffer.getMagnitude (0, numSamples), 1.0e-6f));
        return buffer;
    }

    // The CPU time of the X server that shows this program's windows: the
    // Xvfb or Xorg process serving $DISPLAY, found in /proc. Negative when
    // there is none to be read.
    class XServerClock
    {
    public:
        XServerClock()
        {
            // Drops the screen number, since a server's arguments name only the display: ":99.0"
            // becomes ":99", and ":99" stays as it is.
            const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).upToLastOccurrenceOf (".", false, false);
            // A display name with a host in front may belong to a server on another machine, whose
            // process would not be in this /proc. The clock then stays without a process and
            // found() is false.
            if (! display.startsWithChar (':'))
                return;
            for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
            {
                // Directories in /proc with purely numeric names are processes; the others hold
                // system information.
                if (! entry.getFileName().containsOnly ("0123456789"))
                    continue;
                const auto name = entry.getChildFile ("comm").loadFileAsString().trim();
                if (name != "Xvfb" && name != "Xorg")
                    continue;
                // The arguments, each ended by a zero byte.
                juce::MemoryBlock cmdline;
                entry.getChildFile ("cmdline").loadFileAsData (cmdline);
                juce::StringArray args;
                const auto* bytes = static_cast<const char*> (cmdline.getData());
                // Cuts the arguments at their zero bytes: "Xvfb", zero, ":99", zero gives the two
                // strings "Xvfb" and ":99". Bytes after the last zero would not become an
                // argument.
                for (size_t start = 0, i = 0; i < cmdline.getSize(); ++i)
                    if (bytes[i] == 0)
                    {
                        args.add (juce::String::fromUTF8 (bytes + start, (int) (i - start)));
                        start = i + 1;
                    }
                // The whole argument has to match, so ":9" does not pick the server of ":99". A
                // server started without its display among its arguments is not found.
                if (args.contains (display))
                    stat = entry.getChildFile ("stat");
            }
        }

        bool found() const { return stat != juce::File(); }

        double seconds() const
        {
            // With no server both readings in measureWhilePumping are -1 and their difference is
            // 0, so the shares stay at 0. Callers ask found() before reporting, as a 0 would look
            // like a measured result.
            if (! found())
                return -1.0;
            // utime and stime, fields 14 and 15, after the name in parentheses.
            const auto fields = juce::StringArray::fromTokens (stat.loadFileAsString().fromLastOccurrenceOf (")", false, false), true);
            if (fields.size() < 13)
                return -1.0;
            return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
        }

    private:
        juce::File stat;
    };

    // The shares are percentages of one core, so processShare can go above 100 when several
    // threads are busy. pixelsPerSecond stays 0 when no meter was passed.
    struct EditorFigures
    {
        double messageThreadShare = 0.0, processShare = 0.0, xServerShare = 0.0, pixelsPerSecond = 0.0;
    };

    // Pumps the message loop for `seconds`. JUCE's loop looks for messages
    // every millisecond; the editor's events are served in those looks, so
    // its share is its own work more than the cost of waking the thread for
    // it. The painted area is read once the times are taken: the X round trip
    // of reading it is the meter's cost, not the editor's.
    EditorFigures measureWhilePumping (double seconds, PaintMeter* meter, const XServerClock& xServer)
    {
        if (meter != nullptr)
        {
            // Collecting before the reset takes in what was painted up to now and clears it
            // together with the older count, so that it does not appear in the coming interval.
            meter->collect();
            meter->reset();
        }
        const auto threadStart = TargetReport::threadSeconds();
        const auto processStart = processSeconds();
        // Reading /proc costs this thread some time inside its own measured interval. The same
        // reading happens in the loop without the editor, so it drops out of the difference.
        const auto xServerStart = xServer.seconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();

        EditorWindow::pump ((int) (seconds * 1000.0));

        // The shares are divided by the time that really passed, as the pump may run longer than
        // asked: 0.05 s of CPU time in 2.0 s is 2.5 %.
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        EditorFigures figures;
        figures.messageThreadShare = (TargetReport::threadSeconds() - threadStart) / wall * 100.0;
        figures.processShare = (processSeconds() - processStart) / wall * 100.0;
        figures.xServerShare = (xServer.seconds() - xServerStart) / wall * 100.0;
        if (meter != nullptr)
        {
            meter->collect();
            figures.pixelsPerSecond = (double) meter->getPixels() / wall;
        }
        return figures;
    }

    // main fills this by position, so the order of the fields matters. The label names the case in
    // the reports and is also what --editor-cases searches. The signal is not owned and must
    // outlive the case; for a stopped case only its size is used.
    struct EditorCase
    {
        std::string label;
        const juce::AudioBuffer<float>* signal = nullptr;
        bool playing = true, liveRandom = false;
        // The do-nothing plug-in in place of the measured one: what any JUCE
        // window costs in this host, reported beside the targets.
        bool yardstick = false;
    };

    // Stopped, the host still calls the plug-in at real-time pace, with the
    // silence of a track that plays nothing; playing, with the case's signal,
    // on the opening preset or with live random on every lane. The editor's
    // share is the median over paired rounds, each the loop without the
    // editor and then with it, opened afresh: on a shared machine the load
    // drifts more over ten seconds than within a round.
    int measureEditorCase (const Options& o, const EditorCase& c, const XServerClock& xServer)
    {
        const auto& signal = *c.signal;
        const auto playing = c.playing;
        const auto& label = c.label;
        auto session = openSession (c.yardstick ? o.reference : o.plugin, boundaryBlock, playing);
        if (session == nullptr || (c.liveRandom && ! loadState (*session, o.liveState)))
            return 1;

        juce::AudioBuffer<float> silence (signal.getNumChannels(), signal.getNumSamples());
        silence.clear();
        // Declared after the session and the silent buffer, so it is destroyed before them on
        // every return. Audio goes through the session on another thread while it exists, which is
        // why the state is loaded before this line.
        BackgroundPlayback playback (*session, playing ? signal : silence, boundaryBlock);
        EditorWindow::pump (1000);

        const auto roundSeconds = o.editorSeconds / editorRounds;
        std::vector<double> threadShares, processShares;
        // The X server's clock counts in hundredths of a second: its share is
        // taken over all rounds together rather than per round.
        double xServerWith = 0.0, xServerWithout = 0.0;
        double pixelsPerSecond = 0.0, area = 0.0, residentExtra = 0.0;
        for (int round = 0; round < editorRounds; ++round)
        {
            // The loop without the editor comes first in each round, with the same session and the
            // same audio already playing. What remains after the subtraction is the window's
            // share.
            const auto alone = measureWhilePumping (roundSeconds, nullptr, xServer);
            const auto residentBefore = residentBytes();

            juce::String error;
            auto window = EditorWindow::open (session->plugin(), error);
            if (window == nullptr || ! window->waitUntilShown (5000))
            {
                std::cerr << "trellum_host_benchmarks: cannot show the editor: " << (error.isEmpty() ? "time-out" : error) << "\n";
                return 1;
            }
            // A pointer resting over the window could set off hover drawing, which would then be
            // counted as the editor's own work.
            window->movePointerAway();
            // Lets the opening settle before measuring. The first round waits longer, and its 2 s
            // are quoted in the text of the resident size report below.
            EditorWindow::pump (round == 0 ? 2000 : 1000);
            // Only the first opening shows the full growth; later ones can reuse memory that the
            // earlier windows left in the process.
            if (round == 0)
                residentExtra = residentBytes() - residentBefore;

            // On Linux the native handle of a JUCE peer is the X window's number, which the meter
            // needs as an integer. Without a peer the number is 0.
            auto* peer = window->getEditor().getPeer();
            auto meter = PaintMeter::watch (peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0);
            const auto figures = measureWhilePumping (roundSeconds, meter.get(), xServer);
            // A difference of two noisy shares can be slightly negative when the editor costs
            // almost nothing. It is kept as it is, since cutting it off at 0 would push the median
            // up.
            threadShares.push_back (figures.messageThreadShare - alone.messageThreadShare);
            processShares.push_back (figures.processShare - alone.processShare);
            // Adding a ninth of each round's share builds the mean over all rounds, so no list is
            // needed for the X server or the painted area.
            xServerWith += figures.xServerShare / editorRounds;
            xServerWithout += alone.xServerShare / editorRounds;
            pixelsPerSecond += figures.pixelsPerSecond / editorRounds;
            area = (double) window->getEditor().getWidth() * window->getEditor().getHeight();

            if (meter != nullptr && round == editorRounds - 1 && juce::SystemStats::getEnvironmentVariable ("TRELLUM_BENCH_RECTANGLES", {}).isNotEmpty())
                std::cerr << label << ":\n" << meter->describeRectangles();
            // The window goes before the pump, which then handles the messages left by the
            // closing. Otherwise they would fall into the next round's loop without the editor and
            // make the difference too small.
            window.reset();
            EditorWindow::pump (500);
        }

        const auto rounds = std::to_string (editorRounds) + " paired rounds of " + juce::String (roundSeconds, 0).toStdString() + " s";
        const auto threadHow = "thread CPU time of the message thread with the editor minus the same loop without it, median of " + rounds
                               + "; audio at real-time pace on another thread";
        const auto spread = [] (const std::vector<double>& shares)
        {
            // The smallest and largest rounds show how far the median can be relied on. The list
            // must not be empty, which holds because each completed round adds an entry.
            const auto [low, high] = std::minmax_element (shares.begin(), shares.end());
            return " (rounds from " + juce::String (*low, 2).toStdString() + " to " + juce::String (*high, 2).toStdString() + ")";
        };
        const auto processHow = "process CPU time with the editor minus the same loop without it, median of " + rounds + spread (processShares)
                                + "; audio at real-time pace on another thread";
        // Stopped, the editor's target is its message thread; playing, the whole process's.
        if (c.yardstick)
        {
            // The reference has no target: its figures only show what a window costs in this host,
            // to be read beside the plug-in's.
            TargetReport::report ("editor, " + label + ": process, % of one core", TargetReport::median (processShares), "%", processHow);
            TargetReport::report ("editor, " + label + ": message thread, % of one core", TargetReport::median (threadShares), "%", threadHow);
        }
        else if (playing)
        {
            TargetReport::target ("editor, " + label + ": process, % of one core", TargetReport::median (processShares), 3.0, "%", processHow);
            TargetReport::report ("editor, " + label + ": message thread, % of one core", TargetReport::median (threadShares), "%", threadHow);
        }
        else
        {
            TargetReport::target ("editor, " + label + ": message thread, % of one core", TargetReport::median (threadShares), 0.5, "%", threadHow);
            TargetReport::report ("editor, " + label + ": process, % of one core", TargetReport::median (processShares), "%", processHow);
        }
        if (xServer.found())
            TargetReport::report ("editor, " + label + ": X server, % of one core", xServerWith - xServerWithout, "%",
                                  "CPU time of the X server showing the window with the editor minus without it, over all "
                                      + std::to_string (editorRounds) + " paired rounds");
        // Painted pixels in units of the window's area: 1.5 means that the window was painted over
        // one and a half times a second, whatever its size.
        TargetReport::report ("editor, " + label + ": painted area per second, in windows of its size", pixelsPerSecond / area,
                              "windows/s", juce::String (pixelsPerSecond / 1000.0, 0).toStdString() + " kilopixels/s, X damage reports");
        if (! playing)
            TargetReport::report ("editor's extra resident size", residentExtra / mebibyte, "MiB",
                                  "/proc/self/statm before opening and 2 s after");

        // This warning does not change the result: the case still counts as measured.
        if (playback.sawNonFiniteOutput())
            std::cerr << "trellum_host_benchmarks: the plug-in produced non-finite samples\n";
        return 0;
    }

    // The time to open the editor, see it painted and close it again: from
    // asking for the editor until the plug-in's own view (inside the host's
    // frame) has been drawn over its whole area, plus closing it, in wall time
    // and the message thread's CPU time. Null when the editor cannot be shown.
    struct Reopening
    {
        double wallMs = 0.0, threadMs = 0.0;
    };

    std::optional<Reopening> reopen (juce::AudioPluginInstance& plugin)
    {
        constexpr double timeoutMs = 5000.0;
        const auto threadStart = TargetReport::threadSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        auto window = EditorWindow::open (plugin, error);
        auto* peer = window != nullptr ? window->getEditor().getPeer() : nullptr;
        auto meter = PaintMeter::watchInnermost (peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0);
        // This one test stands for a failed opening as well as a window that cannot be watched. It
        // needs the meter to be null for handle 0, because the window is used below without a test
        // of its own.
        if (meter == nullptr)
        {
            std::cerr << "trellum_host_benchmarks: cannot watch the editor: " << error << "\n";
            return {};
        }

        // Nine tenths of the area count as drawn, so a thin strip that is never reported does not
        // hold the loop until the time-out. For 400000 pixels the limit is 360000.
        const auto drawn = meter->getWatchedArea() * 9 / 10;
        while (meter->getPixels() < drawn)
        {
            // The limit runs from before the opening, so a slow opening uses up part of the 5 s.
            if (juce::Time::getMillisecondCounterHiRes() - start > timeoutMs)
            {
                std::cerr << "trellum_host_benchmarks: the editor was not painted in time\n";
                return {};
            }
            // Pumping in steps of 1 ms lets the editor paint between looks at the meter and keeps
            // the error in the measured time to about that size.
            EditorWindow::pump (1);
            meter->collect();
        }
        window->close();
        // Taken after close() and before the window object is deleted, so the closing is timed and
        // the deletion is not.
        const Reopening elapsed { juce::Time::getMillisecondCounterHiRes() - start, (TargetReport::threadSeconds() - threadStart) * 1000.0 };
        window.reset();
        return elapsed;
    }

    int measureEditorReopen (const Options& o)
    {
        auto trellum = openSession (o.plugin, boundaryBlock, false);
        auto reference = openSession (o.reference, boundaryBlock, false);
        if (trellum == nullptr || reference == nullptr)
            return 1;

        // The first opening of each loads what every later one shares.
        if (! reopen (trellum->plugin()) || ! reopen (reference->plugin()))
            return 1;

        std::vector<double> pluginTimes, pluginThreadTimes, referenceTimes;
        for (int round = 0; round < o.rounds; ++round)
        {
            // Works off messages left by the previous editor, outside the timed part, so that
            // neither plug-in pays for the other's closing.
            EditorWindow::pump (200);
            const auto a = reopen (trellum->plugin());
            EditorWindow::pump (200);
            const auto b = reopen (reference->plugin());
            // One failed opening ends the measurement without any figures, as a round needs both
            // sides.
            if (! a || ! b)
                return 1;
            pluginTimes.push_back (a->wallMs);
            pluginThreadTimes.push_back (a->threadMs);
            referenceTimes.push_back (b->wallMs);
        }

        const auto how = "median of " + std::to_string (o.rounds) + " rounds in turn with the do-nothing VST3, wall time from asking for the editor "
                         "until the plug-in's view has been drawn over, plus closing it; host stopped";
        TargetReport::target ("opening the editor again (open, first paint, close)", TargetReport::median (pluginTimes), 80.0, "ms",
                              how + "; best " + juce::String (TargetReport::minimum (pluginTimes), 1).toStdString() + " ms");
        TargetReport::report ("opening the do-nothing VST3's generic editor again (open, first paint, close)",
                              TargetReport::median (referenceTimes), "ms", how);
        // Large wall times with little CPU time here point to waiting, for instance for the X
        // server, rather than to work on the message thread.
        TargetReport::report ("opening the editor again: the message thread's CPU time", TargetReport::median (pluginThreadTimes), "ms",
                              "median of the same rounds; the rest of the wall time the thread waited");
        return 0;
    }

    bool parse (const juce::StringArray& args, Options& o)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            // Takes the following argument and moves the loop past it. At the end of the list it
            // gives an empty string, so a final --rounds reads as 0 and is raised to 1, and a
            // final --seconds becomes 1.0.
            auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };
            // Relative paths are resolved against the current directory, and absolute ones are
            // kept as they are.
            auto file = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (next()); };

            if (a == "--plugin") o.plugin = bundleOfBinary (file());
            else if (a == "--reference") o.reference = bundleOfBinary (file());
            else if (a == "--neutral-state") o.neutralState = file();
            else if (a == "--live-state") o.liveState = file();
            else if (a == "--boundary") o.boundary = true;
            else if (a == "--memory") o.memory = true;
            else if (a == "--lifecycle") o.lifecycle = true;
            else if (a == "--editor-reopen") o.editorReopen = true;
            else if (a == "--editor") o.editor = true;
            else if (a == "--rounds") o.rounds = juce::jmax (1, next().getIntValue());
            else if (a == "--seconds") o.editorSeconds = juce::jmax (1.0, next().getDoubleValue());
            else if (a == "--editor-cases") o.editorFilter = next();
            else
                return false;
        }
        // At least one measurement has to be chosen: "--rounds 5" alone is understood but still
        // ends in the usage text.
        return o.boundary || o.memory || o.lifecycle || o.editor || o.editorReopen;
    }
}

int main (int argc, char* argv[])
{
    // Stands before the JUCE initialiser so that whatever it arranges for the display is in place
    // when JUCE's GUI side starts.
    EditorWindow::prepareDisplay();
    // Lives until main returns, so the sessions and windows made by the measurements are gone
    // before JUCE shuts down.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options o;
    if (! parse (args, o))
    {
        std::cerr << usage;
        // A wrong command line exits with 2, and a measurement that could not be carried out with
        // 1, so a script can tell them apart.
        return 2;
    }

    const auto signal = SignalSource::generate (sampleRate, 2, (int) sampleRate * 2, 120.0);
    // Counts measurements that returned 1 because something could not be loaded, read or shown.
    // The remaining ones still run after a failure, and nothing here adds to the count for a
    // figure that misses its target.
    int failures = 0;
    if (o.boundary)
        failures += measureBoundary (o, signal);
    if (o.memory)
        failures += measureMemory (o, signal);
    if (o.lifecycle)
        failures += measureLifecycle (o);
    if (o.editorReopen)
        failures += measureEditorReopen (o);
    if (o.editor)
    {
        const XServerClock xServer;
        if (! xServer.found())
            std::cerr << "trellum_host_benchmarks: the X server's process is not to be found; its time is not reported\n";
        // Both buffers are declared before the cases, which keep pointers to them. They are as
        // long as the test signal, so all inputs loop at the same length.
        const auto pink = noise (true, signal.getNumSamples()), white = noise (false, signal.getNumSamples());
        std::vector<EditorCase> cases { { "host stopped", &signal, false, false },
                                        { "host stopped, do-nothing VST3's generic editor", &signal, false, false, true } };
        // Three inputs, each with and without live random, make six cases; with the two stopped
        // ones and the reference on white noise there are nine.
        for (const auto& [name, input] : { std::pair { "chord", &signal }, std::pair { "pink noise", &pink }, std::pair { "white noise", &white } })
            for (const auto liveRandom : { false, true })
                cases.push_back ({ std::string ("host playing ") + name + (liveRandom ? ", live random on" : ", opening preset"), input, true, liveRandom });
        cases.push_back ({ "host playing white noise, do-nothing VST3's generic editor", &white, true, false, true });
        // At the default length a case pumps for about 51.5 s: 36 s of measuring and 15.5 s of
        // settling, or nearly eight minutes for all nine. The filter ignores upper and lower case,
        // and text that matches no label runs nothing and is not a failure.
        for (const auto& c : cases)
            if (o.editorFilter.isEmpty() || juce::String (c.label).containsIgnoreCase (o.editorFilter))
                failures += measureEditorCase (o, c, xServer);
    }
    return failures == 0 ? 0 : 1;
}
