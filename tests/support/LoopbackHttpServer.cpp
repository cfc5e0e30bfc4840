#include "support/LoopbackHttpServer.h"

#include <algorithm>
#include <sys/socket.h>

namespace glorvak::test
{
namespace
{
// Every wait polls at this step, so exit and release are noticed within about 20 ms.
constexpr int pollMs = 20;
constexpr int requestTimeoutMs = 10000;

// Position of needle in the bytes from start on, or -1.
int find (const juce::MemoryBlock& bytes, const juce::String& needle, int start = 0)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int)bytes.getSize();
    const auto* text = needle.toRawUTF8();
    const auto length = (int)needle.getNumBytesAsUTF8();

    for (int i = juce::jmax (0, start); i + length <= size; ++i)
        if (memcmp (data + i, text, (size_t)length) == 0)
            return i;

    return -1;
}

// Each byte becomes the character of that code, so header bytes above 127 cannot break the text as
// UTF-8 would.
juce::String latin1 (const juce::MemoryBlock& bytes, int start, int end)
{
    juce::String text;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());

    for (int i = start; i < end; ++i)
        text += (juce::juce_wchar)data[i];

    return text;
}

juce::StringPairArray parseHeaderLines (const juce::StringArray& lines)
{
    // true makes key lookups ignore case, so "content-length" answers "Content-Length". A repeated
    // header keeps its last value.
    juce::StringPairArray headers (true);

    for (const auto& line : lines)
        if (line.containsChar (':'))
            headers.set (line.upToFirstOccurrenceOf (":", false, false).trim(),
                         line.fromFirstOccurrenceOf (":", false, false).trim());

    return headers;
}

// Decodes a chunked body; false while it is not complete yet.
bool decodeChunked (const juce::MemoryBlock& raw, int start, juce::MemoryBlock& body)
{
    body.reset();
    auto pos = start;

    for (;;)
    {
        const auto lineEnd = find (raw, "\r\n", pos);

        if (lineEnd < 0)
            return false;

        const auto size =
            latin1 (raw, pos, lineEnd).upToFirstOccurrenceOf (";", false, false).getHexValue32();
        pos = lineEnd + 2;

        if (size == 0)
            return find (raw, "\r\n", pos) >= 0;

        // The chunk's data and its CR LF are not all in yet.
        if (pos + size + 2 > (int)raw.getSize())
            return false;

        body.append (static_cast<const char*> (raw.getData()) + pos, (size_t)size);
        pos += size + 2;
    }
}
// juce::StreamingSocket::write sends with no flags, and a client that has gone (a program that
// cancelled its request) would end the test's process with SIGPIPE instead of failing the write.
int sendWithoutSignal (juce::StreamingSocket& connection, const void* data, size_t size)
{
    return (int)::send (connection.getRawSocketHandle(), data, size, MSG_NOSIGNAL);
}

// A socket may take less than it is given; the rest waits until it can take more.
void writeAll (juce::StreamingSocket& connection, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        // At most 64 KiB per send. A failed send abandons the rest, and so does a socket that is
        // not writable again within a second.
        const auto written = sendWithoutSignal (connection, bytes, juce::jmin (size, (size_t)65536));

        if (written < 0)
            return;

        bytes += written;
        size -= (size_t)written;

        if (size > 0 && connection.waitUntilReady (false, 1000) < 0)
            return;
    }
}
} // namespace

LoopbackHttpServer::Response LoopbackHttpServer::Response::text (int status, const juce::String& body)
{
    Response response;
    response.status = status;
    // Only 200 is "OK"; the default constructor below replaces "Failed" for its 404.
    response.reason = status == 200 ? "OK" : "Failed";
    response.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    return response;
}

juce::String LoopbackHttpServer::Request::getPath() const
{
    return target.upToFirstOccurrenceOf ("?", false, false);
}

LoopbackHttpServer::LoopbackHttpServer()
    : LoopbackHttpServer (
          []
          {
              auto notFound = Response::text (404, "not found");
              notFound.reason = "Not Found";
              return notFound;
          }())
{
}

LoopbackHttpServer::LoopbackHttpServer (Response otherPaths)
    : juce::Thread ("LoopbackHttpServer")
    , fallback (std::move (otherPaths))
{
    // Port 0 lets the system choose a free port. The thread starts only if the listener exists.
    listening = listener.createListener (0, "127.0.0.1");

    if (listening)
        startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Exit and release are signalled first so held answers end. stopThread then waits for run,
    // which checks the signal at each poll. The answering threads are joined only after run has
    // stopped, so the vector no longer grows.
    signalThreadShouldExit();
    release();
    stopThread (requestTimeoutMs);

    // Each answer ends by itself: a held one on the exit signal, a request read within its time.
    for (auto& thread : answering)
        thread.join();

    listener.close();
}

int LoopbackHttpServer::getPort() const
{
    return listener.getBoundPort();
}

juce::String LoopbackHttpServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (getPort());
}

juce::String LoopbackHttpServer::url (const juce::String& path) const
{
    return getBaseUrl() + path;
}

void LoopbackHttpServer::setResponse (Response otherPaths)
{
    // serve reads routes and fallback under this lock on the answering threads.
    const juce::ScopedLock sl (lock);
    fallback = std::move (otherPaths);
}

void LoopbackHttpServer::setRoute (const juce::String& path, Response response)
{
    const juce::ScopedLock sl (lock);
    routes[path] = std::move (response);
}

void LoopbackHttpServer::release()
{
    // Wakes every held answer at its next poll.
    released = true;
}

int LoopbackHttpServer::getNumRequests() const
{
    const juce::ScopedLock sl (lock);
    return (int)requests.size();
}

int LoopbackHttpServer::getNumRequests (const juce::String& path) const
{
    const juce::ScopedLock sl (lock);
    // Compares paths without the query, so "/a?x=1" counts for "/a".
    return (int)std::count_if (requests.begin(), requests.end(),
                               [&] (const Request& r) { return r.getPath() == path; });
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

// Binds a free port and closes it again, so a connection to that port is most likely refused.
// Returns 0 when no listener could be made.
int LoopbackHttpServer::findRefusingPort()
{
    juce::StreamingSocket probe;

    if (!probe.createListener (0, "127.0.0.1"))
        return 0;

    const auto port = probe.getBoundPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::run()
{
    while (!threadShouldExit())
    {
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        // The serving thread shares ownership, so the socket lives until its answer ends.
        std::shared_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr)
            answering.emplace_back ([this, connection] { serve (*connection); });
    }
}

// False when the connection broke or the time ran out before the whole request was in.
bool LoopbackHttpServer::readRequest (juce::StreamingSocket& connection, Request& request)
{
    auto& raw = request.raw;
    int headEnd = -1;
    int bodyStart = -1;
    bool interimSent = false;
    // One deadline for the whole request, 10 s from its start.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)requestTimeoutMs;

    const auto bodyComplete = [&]
    {
        // Content-Length comes first and chunked is checked only without it. With neither, the
        // request ends at its head and the body stays empty.
        if (request.headers.containsKey ("Content-Length"))
        {
            const auto length = request.headers["Content-Length"].getIntValue();

            // With bodyStart 120 and a length of 50, raw must hold at least 170 bytes.
            if ((int)raw.getSize() - bodyStart < length)
                return false;

            request.body.replaceAll (static_cast<const char*> (raw.getData()) + bodyStart, (size_t)length);
            return true;
        }

        if (request.headers["Transfer-Encoding"].equalsIgnoreCase ("chunked"))
            return decodeChunked (raw, bodyStart, request.body);

        return true;
    };

    for (;;)
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() > deadline)
            return false;

        // -1 means an error and 0 a timeout. After a timeout, the checks below still run on the
        // bytes already in.
        const auto ready = connection.waitUntilReady (true, pollMs);

        if (ready < 0)
            return false;

        if (ready == 1)
        {
            char buffer[4096];
            const auto got = connection.read (buffer, (int)sizeof (buffer), false);

            if (got <= 0)
                return false;

            raw.append (buffer, (size_t)got);
        }

        if (headEnd < 0)
        {
            // The head is parsed once, as soon as its blank line has arrived.
            headEnd = find (raw, "\r\n\r\n");

            if (headEnd < 0)
                continue;

            bodyStart = headEnd + 4;
            auto lines = juce::StringArray::fromLines (latin1 (raw, 0, headEnd));
            // "POST /up?x=1 HTTP/1.1" gives method "POST" and target "/up?x=1".
            const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
            request.method = requestLine[0];
            request.target = requestLine[1];
            lines.remove (0);
            request.headers = parseHeaderLines (lines);
        }

        // curl holds back a larger body until it hears that the server wants it.
        if (!interimSent && request.headers["Expect"].equalsIgnoreCase ("100-continue"))
        {
            const juce::String interim ("HTTP/1.1 100 Continue\r\n\r\n");
            writeAll (connection, interim.toRawUTF8(), interim.getNumBytesAsUTF8());
            interimSent = true;
        }

        if (bodyComplete())
            return true;
    }
}

// False when the client closed the connection first. With sendBlanks, a few blanks go out at each
// poll: 16 every 20 ms is well above curl's low-speed limit of 100 bytes a second.
bool LoopbackHttpServer::waitForRelease (juce::StreamingSocket& connection, bool sendBlanks)
{
    // Sixteen spaces; sizeof - 1 leaves out the terminator.
    static constexpr char blanks[] = "                ";

    while (!released && !threadShouldExit())
    {
        if (sendBlanks && sendWithoutSignal (connection, blanks, sizeof (blanks) - 1) < 0)
        {
            gaveUp = true;
            return false;
        }

        const auto ready = connection.waitUntilReady (true, pollMs);
        char probe;

        // A readable socket that yields no byte means the client closed it. A byte that does
        // arrive is discarded.
        if (ready < 0 || (ready == 1 && connection.read (&probe, 1, false) <= 0))
        {
            gaveUp = true;
            return false;
        }
    }

    return true;
}

void LoopbackHttpServer::serve (juce::StreamingSocket& connection)
{
    Request request;

    if (!readRequest (connection, request))
        return;

    Response response;

    {
        const juce::ScopedLock sl (lock);
        const auto route = routes.find (request.getPath());
        // The response is copied under the lock, so a later setRoute doesn't change an answer
        // already under way. getPath is read before the request is moved into the log.
        response = route != routes.end() ? route->second : fallback;
        requests.push_back (std::move (request));
    }

    using Hold = Response::Hold;

    if (response.hold == Hold::beforeAnswer && !waitForRelease (connection))
        return;

    const auto bodySize = response.body.getSize();
    // announcedLength lets a test declare a length other than the body's, such as 1000 for a
    // 10-byte body.
    const auto length = response.announcedLength >= 0 ? response.announcedLength : (juce::int64)bodySize;
    juce::MemoryOutputStream out;
    out << "HTTP/1.1 " << response.status << " " << response.reason << "\r\n";

    // The blanks become the first bytes of the body the client reads, so no length is declared,
    // and the body ends when the connection closes.
    if (response.sendContentLength && response.hold != Hold::blanksBeforeBody)
        out << "Content-Length: " << juce::String (length) << "\r\n";

    // extraHeaders is copied as is before the blank line, so each of its headers needs its own CR
    // LF.
    out << "Connection: close\r\n" << response.extraHeaders << "\r\n";

    // midBody sends the first half now and the rest after release: 11 bytes go out as 5, then 6.
    const auto firstPart = response.hold == Hold::midBody ? bodySize / 2 : bodySize;

    if (response.hold == Hold::blanksBeforeBody)
    {
        writeAll (connection, out.getData(), out.getDataSize());

        if (waitForRelease (connection, true))
            writeAll (connection, response.body.getData(), bodySize);

        return;
    }

    out.write (response.body.getData(), firstPart);
    writeAll (connection, out.getData(), out.getDataSize());

    if (firstPart < bodySize && waitForRelease (connection))
        writeAll (connection, static_cast<const char*> (response.body.getData()) + firstPart,
                  bodySize - firstPart);
}

std::vector<LoopbackHttpServer::FormPart> LoopbackHttpServer::parseMultipart (const Request& request)
{
    std::vector<FormPart> parts;
    const auto contentType = request.headers["Content-Type"];

    if (!contentType.startsWithIgnoreCase ("multipart/form-data"))
        return parts;

    // "multipart/form-data; boundary=\"xyz\"" gives "--xyz". The "boundary=" key is matched
    // ignoring case.
    const auto boundary = "--" + contentType.fromFirstOccurrenceOf ("boundary=", false, true).unquoted();
    const auto& body = request.body;
    auto pos = find (body, boundary);

    while (pos >= 0)
    {
        const auto partStart = pos + (int)boundary.getNumBytesAsUTF8();

        // "--" right after the boundary closes the body.
        if (find (body, "--", partStart) == partStart)
            break;

        const auto headStart = partStart + 2; // past CR LF
        const auto headEnd = find (body, "\r\n\r\n", headStart);
        // A part ends at the CR LF before the next boundary; a head that runs past that point
        // stops the parse.
        const auto next = find (body, "\r\n" + boundary, headStart);

        if (headEnd < 0 || next < 0 || headEnd > next)
            break;

        FormPart part;
        part.headers = parseHeaderLines (juce::StringArray::fromLines (latin1 (body, headStart, headEnd)));
        part.content.append (static_cast<const char*> (body.getData()) + headEnd + 4,
                             (size_t)(next - headEnd - 4));
        parts.push_back (std::move (part));

        // Moves past the CR LF, so that pos sits on the next boundary.
        pos = next + 2;
    }

    return parts;
}
} // namespace glorvak::test
