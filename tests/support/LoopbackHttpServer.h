#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests of code that
// fetches over the network: nothing leaves the machine. Each connection gets
// one reply, chosen by the handler from the request path; replies can be
// delayed, withheld, or trickled so that they never end. Destroying the server
// closes every connection, which releases any client still waiting on it.
class LoopbackHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        juce::String headers;  // extra header lines, each ending in "\r\n"
        juce::MemoryBlock body;
        int delayMs = 0;       // wait this long after the request before answering
        bool silent = false;   // accept and read the request, never answer
        // After the body, send this many more bytes every 100 ms until the
        // server stops; the declared length is never reached.
        int trickleBytesPerTick = 0;

        static Reply text (int status, const juce::String& body);
        static Reply redirect (const juce::String& location);
    };

    using Handler = std::function<Reply (const juce::String& path)>;

    explicit LoopbackHttpServer (Handler handler);
    ~LoopbackHttpServer();

    LoopbackHttpServer (const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator= (const LoopbackHttpServer&) = delete;

    // http://127.0.0.1:<port> followed by the path.
    juce::URL getUrl (const juce::String& path) const;

    // Requests whose header has been read completely.
    int getNumRequests() const { return numRequests.load(); }

    // Replies whose last byte has been written (or which ended because the client left).
    int getNumRepliesEnded() const { return numRepliesEnded.load(); }

private:
    void acceptLoop();
    void serve (juce::StreamingSocket& connection);
    bool sendAll (juce::StreamingSocket& connection, const void* data, size_t size);

    Handler handler;
    juce::StreamingSocket listener;
    juce::WaitableEvent stopEvent { true };
    std::atomic<bool> stopping { false };
    std::atomic<int> numRequests { 0 };
    std::atomic<int> numRepliesEnded { 0 };

    std::vector<std::unique_ptr<juce::StreamingSocket>> connections;
    std::vector<std::thread> workers;
    std::thread acceptThread;
};
