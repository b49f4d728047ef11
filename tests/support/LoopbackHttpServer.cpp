/*
 * Serves canned HTTP replies on this machine, including slow, silent and never-ending ones. One
 * thread accepts connections and gives each its own worker, which reads a request head, asks the
 * handler for a reply and sends it. Waits on sockets are cut into short slices so that the threads
 * notice the stop flag, and the destructor joins them all before the sockets are destroyed.
 */
#include "LoopbackHttpServer.h"

#include <cerrno>
#include <sys/socket.h>

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::text (int status, const juce::String& body)
{
    Reply reply;
    reply.status = status;
    reply.headers = "Content-Type: text/plain; charset=utf-8\r\n";
    // The size is in UTF-8 bytes, not characters, because Content-Length is taken from it: "é"
    // counts as 2.
    reply.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::redirect (const juce::String& location)
{
    Reply reply;
    reply.status = 302;
    reply.headers = "Location: " + location + "\r\n";
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer (Handler replyHandler)
    : handler (std::move (replyHandler))
{
    // Port 0 lets the system pick a free port, so servers can run side by side; getUrl reports the
    // one chosen. A failure throws before the thread exists, so there is nothing to join.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("no loopback listener");

    acceptThread = std::thread ([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stopping = true;
    stopEvent.signal();
    // The accept thread adds to both lists without a lock, so it must have ended before they are
    // walked below.
    acceptThread.join();

    // Shutting a socket down releases a worker blocked in send or recv on it.
    for (auto& connection : connections)
        ::shutdown (connection->getRawSocketHandle(), SHUT_RDWR);

    for (auto& worker : workers)
        worker.join();

    // Workers hold plain references to these sockets, so they are destroyed only after every
    // worker has been joined.
    connections.clear();
    listener.close();
}

juce::URL LoopbackHttpServer::getUrl (const juce::String& path) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path);
}

void LoopbackHttpServer::acceptLoop()
{
    while (! stopping)
    {
        if (listener.waitUntilReady (true, 20) != 1 || stopping)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection == nullptr)
            continue;

        // The worker's pointer stays valid when the list grows, because only the owning pointers
        // move, not the sockets.
        auto* raw = connection.get();
        connections.push_back (std::move (connection));
        workers.emplace_back ([this, raw] { serve (*raw); });
    }
}

bool LoopbackHttpServer::sendAll (juce::StreamingSocket& connection, const void* data, size_t size)
{
    // send with MSG_NOSIGNAL: a client that has gone must not raise SIGPIPE.
    // JUCE's accepted sockets do not block, so a full buffer waits here.
    auto* bytes = static_cast<const char*> (data);

    while (size > 0 && ! stopping)
    {
        const auto sent = ::send (connection.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL);

        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (connection.waitUntilReady (false, 20) < 0)
                return false;
            continue;
        }

        if (sent <= 0)
            return false;

        // send may take only part of the data, so the rest goes out in the next round.
        bytes += sent;
        size -= (size_t) sent;
    }

    return size == 0;
}

void LoopbackHttpServer::serve (juce::StreamingSocket& connection)
{
    juce::MemoryBlock request;

    // Reading stops at the blank line that ends the headers; a request body is not waited for.
    while (! stopping && ! request.toString().contains ("\r\n\r\n"))
    {
        const auto ready = connection.waitUntilReady (true, 20);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;

        char piece[1024];
        // The last argument asks for whatever has arrived; blocking for a full 1024 bytes would
        // hang on a short request.
        const auto numRead = connection.read (piece, (int) sizeof (piece), false);
        if (numRead <= 0)
            return;

        request.append (piece, (size_t) numRead);
    }

    if (stopping)
        return;

    ++numRequests;
    const auto requestLine = request.toString().upToFirstOccurrenceOf ("\r\n", false, false);
    // The path is the text between the first two spaces: "GET /a?b HTTP/1.1" gives "/a?b", query
    // included.
    const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    // The handler runs on the worker's thread, so connections served at once may call it
    // concurrently.
    const auto reply = handler (path);

    // A silent reply holds the connection open without sending a byte until the server stops.
    if (reply.silent || (reply.delayMs > 0 && stopEvent.wait (reply.delayMs)))
    {
        stopEvent.wait (-1);
        return;
    }

    // A trickling reply promises far more than it sends, so the client keeps waiting: a 5-byte
    // body declares 100,000,005 bytes.
    const auto declaredLength = (juce::int64) reply.body.getSize() + (reply.trickleBytesPerTick > 0 ? 100'000'000 : 0);
    const auto head = "HTTP/1.1 " + juce::String (reply.status) + " Reply\r\n"
                    + reply.headers
                    + "Content-Length: " + juce::String (declaredLength) + "\r\n"
                    + "Connection: close\r\n\r\n";

    if (sendAll (connection, head.toRawUTF8(), head.getNumBytesAsUTF8())
        && sendAll (connection, reply.body.getData(), reply.body.getSize()))
    {
        const juce::MemoryBlock trickle ((size_t) juce::jmax (0, reply.trickleBytesPerTick), true);

        // Sends one chunk of zero bytes about every 100 ms, until the server stops or the client
        // goes away.
        while (reply.trickleBytesPerTick > 0 && ! stopEvent.wait (100))
            if (! sendAll (connection, trickle.getData(), trickle.getSize()))
                break;
    }

    ::shutdown (connection.getRawSocketHandle(), SHUT_WR);
    // Also reached when sending failed midway, but not by silent replies.
    ++numRepliesEnded;
}
