// trellum-host: a headless VST3 host for rendering audio through the plug-in.

#include "HostSession.h"
#include "SignalSource.h"

#include <iostream>

namespace
{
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
        "  --save-state FILE      save the state blob after rendering\n";

    struct Options
    {
        juce::File plugin, input, output { juce::File::getCurrentWorkingDirectory().getChildFile ("trellum-render.wav") };
        juce::File loadState, saveState;
        bool list = false, stopped = false;
        double rate = 48000.0, bpm = 120.0;
        int block = 512, channels = 2, bars = 4, numerator = 4, denominator = 4;
        juce::StringPairArray sets;
    };

    bool parse (const juce::StringArray& args, Options& o, juce::String& error)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };
            auto file = [&]() { return juce::File::getCurrentWorkingDirectory().getChildFile (next()); };

            if (a == "--plugin") o.plugin = file();
            else if (a == "--list") o.list = true;
            else if (a == "--input") o.input = file();
            else if (a == "--out") o.output = file();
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
        if (o.plugin == juce::File())
            error = "--plugin is required";
        else if (o.rate <= 0 || o.block <= 0 || o.bpm <= 0 || o.bars <= 0 || (o.channels != 1 && o.channels != 2)
                 || o.numerator <= 0 || o.denominator <= 0)
            error = "invalid numeric option";
        return error.isEmpty();
    }

    int run (const Options& o)
    {
        juce::String error;
        auto session = HostSession::load (o.plugin, error);
        if (session == nullptr)
        {
            std::cerr << "trellum-host: " << error << "\n";
            return 1;
        }

        if (o.list)
        {
            for (const auto& p : session->listParameters())
                std::cout << p.id << "\t" << p.name << "\tdefault " << p.defaultValue << " (" << p.defaultText << ")\trange "
                          << p.minText << " .. " << p.maxText << "\tsteps " << p.numSteps
                          << (p.automatable ? "\tautomatable" : "\tnot automatable") << "\n";
            return 0;
        }

        juce::AudioBuffer<float> input;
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
            const auto beats = o.bars * o.numerator * 4.0 / o.denominator;
            input = SignalSource::generate (rate, o.channels, (int) (beats * 60.0 / o.bpm * rate), o.bpm);
        }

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

        for (const auto& key : o.sets.getAllKeys())
            if (! session->setParameter (key, o.sets[key].getFloatValue()))
            {
                std::cerr << "trellum-host: no parameter " << key << "\n";
                return 1;
            }

        const auto output = session->render (input, o.block);
        if (! SignalSource::writeWav (o.output, output, rate))
        {
            std::cerr << "trellum-host: cannot write " << o.output.getFullPathName() << "\n";
            return 1;
        }

        if (o.saveState != juce::File())
        {
            const auto state = session->getState();
            o.saveState.replaceWithData (state.getData(), state.getSize());
        }

        std::cout << o.output.getFullPathName() << "\n";
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String error;
    if (! parse (args, options, error))
    {
        std::cerr << "trellum-host: " << error << "\n" << usage;
        return 2;
    }
    return run (options);
}
