/*
 * Web requests go out over real sockets here. LoopbackWWWScope swaps the Entries table into
 * g_WWWConnectionEntries; the table's create entry allocates a WWWConnection, and its start entry
 * launches a worker thread. That thread runs the blocking Get, and Run turns the Reply into
 * OmbraWWWReport calls carrying the request pointer given at creation. The finished flag is set
 * after the last report. RunWebRoutine drives a routine from the test's side while the worker
 * runs.
 */
#pragma once
// A connection table for the engine's web requests in the game's player
// tests: each request is one plain HTTP/1.1 GET to 127.0.0.1 (the loopback
// test server), carried out on a thread of its own and reported back through
// the engine's hand-offs, as the shell's connection does. Anything that is
// not "http://127.0.0.1:<port>/..." fails at once. Installed for the
// lifetime of a LoopbackWWWScope.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/Player/Platform/WWW/WWWConnectionEntries.h"
#include "ScriptingApi/Core/WWW.h"

// Owned through the entry table: the first entry allocates it and the last deletes it. The worker
// uses these fields without a lock, so only `finished` may be read while it runs.
struct WWWConnection
{
    void* request = nullptr;
    std::string url;
    std::thread worker;
    std::atomic<bool> finished{false};
};

namespace GameTests::loopback_www
{

// The reply of a GET, or status 0 when the exchange failed.
struct Reply
{
    int status = 0;
    std::string reason;
    std::string headers;
    std::string body;
};

inline Reply Get(const std::string& url)
{
    Reply reply;
    const std::string prefix = "http://127.0.0.1:";
    if (url.compare(0, prefix.size(), prefix) != 0)
        return reply;
    const std::size_t slash = url.find('/', prefix.size());
    const int port = std::atoi(url.substr(prefix.size(), slash - prefix.size()).c_str());
    const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        if (fd >= 0)
            close(fd);
        return reply;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
    // would end the test process.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
    {
        close(fd);
        return reply;
    }
    std::string received;
    std::size_t bodyStart = std::string::npos;
    std::size_t length = std::string::npos;
    char buffer[16384];
    for (;;)
    {
        // With a known length the loop ends as soon as the body is in; otherwise it reads until
        // the server closes.
        if (bodyStart != std::string::npos && length != std::string::npos && received.size() >= bodyStart + length)
            break;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, std::size_t(got));
        // The whole buffer is searched, so a blank line split across two reads is still found.
        if (bodyStart == std::string::npos && (bodyStart = received.find("\r\n\r\n")) != std::string::npos)
        {
            bodyStart += 4;
            const std::size_t field = received.find("Content-Length: ");
            // A match inside the body does not count. In "HTTP/1.1 200 OK\r\nContent-Length:
            // 5\r\n\r\nhello" the body starts at 38, so reading stops at 43 bytes.
            if (field != std::string::npos && field < bodyStart)
                length = std::strtoull(received.c_str() + field + 16, nullptr, 10);
        }
    }
    close(fd);
    if (bodyStart == std::string::npos)
        return reply;
    const std::size_t lineEnd = received.find("\r\n");
    const std::string statusLine = received.substr(0, lineEnd);
    reply.status = std::atoi(statusLine.c_str() + statusLine.find(' ') + 1);
    // The reason keeps the code: "HTTP/1.1 404 Not Found" gives status 404 and "404 Not Found".
    reply.reason = statusLine.substr(statusLine.find(' ') + 1);
    reply.headers = received.substr(0, bodyStart);
    reply.body = received.substr(bodyStart, length == std::string::npos ? std::string::npos : length);
    return reply;
}

inline void Run(WWWConnection* connection)
{
    const Reply reply = Get(connection->url);
    if (reply.status == 0)
    {
        OmbraWWWReportError(connection->request, -1004, "Could not connect to the server.");
    }
    else
    {
        OmbraWWWReportResponse(connection->request, reply.status, std::int64_t(reply.body.size()),
                               reply.headers.c_str());
        // From 400 up the body is not handed over, only its size in the response report.
        if (reply.status >= 400)
            OmbraWWWReportError(connection->request, reply.status, reply.reason.c_str());
        else
            OmbraWWWReportData(connection->request, reinterpret_cast<const std::uint8_t*>(reply.body.data()),
                               reply.body.size(), std::int64_t(reply.body.size()));
    }
    OmbraWWWReportFinished(connection->request);
    connection->finished.store(true);
}

// Does nothing before the start or after an earlier join, so several entries can call it on one
// connection.
inline void Join(WWWConnection* connection)
{
    if (connection->worker.joinable())
        connection->worker.join();
}

// The entries are filled by position, so their order must match the fields of
// WWWConnectionEntries.
inline const WWWConnectionEntries& Entries()
{
    static constexpr WWWConnectionEntries kEntries = {
        [](void* request, const char*, const WWWHeaders*, const char* url) -> WWWConnection* {
            auto* connection = new WWWConnection;
            connection->request = request;
            // Copied because the worker reads it later; a null URL becomes empty, which Get
            // rejects.
            connection->url = url ? url : "";
            return connection;
        },
        [](WWWConnection* connection, const void*, size_t, bool synchronous, uint64_t) {
            connection->worker = std::thread(&Run, connection);
            if (synchronous)
                Join(connection);
        },
        [](WWWConnection* connection) { Join(connection); },
        [](WWWConnection* connection) { return connection->finished.load(); },
        [](WWWConnection* connection) { Join(connection); },
        [](WWWConnection* connection) {
            // Destroying a joinable std::thread terminates the process, and the worker still uses
            // the connection.
            Join(connection);
            delete connection;
        },
    };
    return kEntries;
}

// Nested scopes must end in reverse order, since each puts back the table it replaced.
class LoopbackWWWScope
{
public:
    LoopbackWWWScope() : m_Previous(g_WWWConnectionEntries.Set(&Entries())) {}
    ~LoopbackWWWScope() { g_WWWConnectionEntries.Set(m_Previous); }
    LoopbackWWWScope(const LoopbackWWWScope&) = delete;
    LoopbackWWWScope& operator=(const LoopbackWWWScope&) = delete;

private:
    const WWWConnectionEntries* m_Previous;
};

// Steps a routine that downloads as the engine does: to its request, frames
// (runFrame) until the download is done, then to its end within three more
// steps.
template <class RunFrame>
void RunWebRoutine(quarn::Ref<quarn::Enumerator> routine, RunFrame runFrame)
{
    ASSERT_TRUE(routine->MoveNext());
    quarn::Ref<OmbraEngine::WWW> request = quarn::Cast<OmbraEngine::WWW>(routine->get_Current());
    ASSERT_TRUE(request);
    // Waits at least 5 seconds (500 times 10 ms) before giving up.
    for (int i = 0; i < 500 && !request->get_isDone(); ++i)
    {
        runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(request->get_isDone());
    for (int steps = 0; routine->MoveNext(); ++steps)
        ASSERT_LT(steps, 3);
}

}  // namespace GameTests::loopback_www
