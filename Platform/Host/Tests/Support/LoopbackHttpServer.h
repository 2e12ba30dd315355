#pragma once
// A scripted HTTP/1.1 server for tests, on 127.0.0.1 at a port the system
// picks, with its own threads. Each route answers with a Response: status,
// header fields in order, a body (given, or generated as a pattern so that
// large bodies cost no memory), chunked or split into delayed pieces, a
// stall after some bytes, a wrong announced length. Every request is
// recorded. Stop (or the destructor) ends every connection, a stalled one
// included, and joins the threads.
//
// Bounded: a request's header block (16 KiB), its body (8 MiB) and the
// connections served at once (those beyond are closed at once). Requests
// without a route get a 404. Header only, so any test binary can use it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace loopback_http
{

using Fields = std::vector<std::pair<std::string, std::string>>;

inline bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct Request
{
    std::string method;
    std::string target;  // path and query as sent
    Fields headers;
    std::string body;

    const std::string* Header(std::string_view name) const
    {
        for (const auto& [fieldName, value] : headers)
            if (SameName(fieldName, name))
                return &value;
        return nullptr;
    }
    std::string Path() const { return target.substr(0, target.find('?')); }
};

struct Response
{
    int status = 200;
    std::string reason = "OK";
    Fields headers;
    std::string body;
    // When not 0: the body is this many bytes of PatternByte instead.
    uint64_t generatedSize = 0;
    bool chunked = false;
    // A Content-Length other than the body's size.
    std::optional<uint64_t> announcedLength;
    // Neither a length nor chunks: the body ends when the connection closes.
    bool noLength = false;
    // The body goes in pieces of this size, each after pieceDelay (0: at once).
    size_t pieceSize = 0;
    std::chrono::milliseconds pieceDelay{0};
    // After this many body bytes nothing more is sent until the server stops.
    std::optional<uint64_t> stallAfter;
    // No answer at all (not even the status line) until the server stops.
    bool silent = false;
    bool closeAfter = false;
};

using Handler = std::function<Response(const Request&)>;

// The generated body's byte at `index` (period 251, so offsets show).
inline uint8_t PatternByte(uint64_t index)
{
    return uint8_t(index % 251);
}

inline Response TextResponse(int status, std::string reason, std::string body, Fields headers = {})
{
    Response response;
    response.status = status;
    response.reason = std::move(reason);
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

inline Response RedirectResponse(int status, std::string location, std::string body = "moved")
{
    return TextResponse(status, "Redirect", std::move(body), {{"Location", std::move(location)}});
}

inline Response BasicChallengeResponse(std::string realm = "tests")
{
    return TextResponse(401, "Unauthorized", "who are you?",
                        {{"WWW-Authenticate", "Basic realm=\"" + std::move(realm) + "\""}});
}

inline std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const uint32_t a = uint8_t(bytes[i]);
        const uint32_t b = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0;
        const uint32_t c = i + 2 < bytes.size() ? uint8_t(bytes[i + 2]) : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        text.push_back(kDigits[(triple >> 18) & 63]);
        text.push_back(kDigits[(triple >> 12) & 63]);
        text.push_back(i + 1 < bytes.size() ? kDigits[(triple >> 6) & 63] : '=');
        text.push_back(i + 2 < bytes.size() ? kDigits[triple & 63] : '=');
    }
    return text;
}

inline std::string BasicAuthorization(std::string_view user, std::string_view password)
{
    return "Basic " + Base64(std::string(user) + ":" + std::string(password));
}

class Server
{
public:
    static constexpr size_t kMaxHeaderBlock = 16 * 1024;
    static constexpr size_t kMaxBody = 8 * 1024 * 1024;

    explicit Server(int maxConnections = 16) : m_MaxConnections(maxConnections)
    {
        m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_Listener, 64) != 0)
        {
            ADD_FAILURE() << "the loopback server could not listen on 127.0.0.1";
            return;
        }
        socklen_t length = sizeof address;
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~Server() { Stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Exact path (without query); the handler runs on the connection's thread.
    void Route(const std::string& path, Handler handler)
    {
        std::lock_guard lock(m_Mutex);
        m_Routes[path] = std::move(handler);
    }
    int Port() const { return m_Port; }
    std::string Url(std::string_view pathAndQuery) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + std::string(pathAndQuery);
    }
    std::vector<Request> Requests() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Requests;
    }
    size_t RequestCount() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Requests.size();
    }
    // Connections accepted and served so far (refused ones not counted).
    int ConnectionCount() const { return m_Served.load(); }

    void Stop()
    {
        {
            std::lock_guard lock(m_Mutex);
            if (m_Stopping)
                return;
            m_Stopping = true;
            for (int socket : m_Open)
                shutdown(socket, SHUT_RDWR);
        }
        m_StopSignal.notify_all();
        if (m_Listener >= 0)
            shutdown(m_Listener, SHUT_RDWR);
        if (m_Acceptor.joinable())
            m_Acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_Mutex);
            workers.swap(m_Workers);
        }
        for (std::thread& worker : workers)
            worker.join();
        if (m_Listener >= 0)
            close(m_Listener);
        m_Listener = -1;
    }

private:
    void AcceptLoop()
    {
        for (;;)
        {
            const int client = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
            {
                if (errno == EINTR)
                    continue;
                return;  // the listener was shut down
            }
            std::lock_guard lock(m_Mutex);
            if (m_Stopping || int(m_Open.size()) >= m_MaxConnections)
            {
                close(client);
                continue;
            }
            const int noDelay = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            m_Open.push_back(client);
            ++m_Served;
            m_Workers.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client)
    {
        std::string pending;
        for (bool more = true; more;)
        {
            std::optional<Request> request = ReadRequest(client, pending);
            if (!request)
                break;
            Response response = Answer(*request);
            more = WriteResponse(client, *request, response);
        }
        std::lock_guard lock(m_Mutex);
        m_Open.erase(std::find(m_Open.begin(), m_Open.end(), client));
        close(client);
    }

    Response Answer(const Request& request)
    {
        Handler handler;
        {
            std::lock_guard lock(m_Mutex);
            m_Requests.push_back(request);
            const auto route = m_Routes.find(request.Path());
            if (route != m_Routes.end())
                handler = route->second;
        }
        return handler ? handler(request) : TextResponse(404, "Not Found", "no such page");
    }

    // Reads up to the end of the header block and the body it announces.
    std::optional<Request> ReadRequest(int client, std::string& pending)
    {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos)
        {
            // A TLS handshake record (0x16): this server speaks plain HTTP only.
            if (pending.size() > kMaxHeaderBlock || (!pending.empty() && pending[0] == '\x16') ||
                !Receive(client, pending))
                return std::nullopt;
        }
        Request request;
        std::string_view block(pending.data(), end);
        const size_t lineEnd = block.find("\r\n");
        const std::string_view first = block.substr(0, lineEnd);
        const size_t space = first.find(' ');
        const size_t secondSpace = first.find(' ', space + 1);
        if (space == std::string_view::npos || secondSpace == std::string_view::npos)
            return std::nullopt;
        request.method = std::string(first.substr(0, space));
        request.target = std::string(first.substr(space + 1, secondSpace - space - 1));
        for (size_t at = lineEnd; at != std::string_view::npos && at < block.size();)
        {
            const size_t start = at + 2;
            const size_t next = block.find("\r\n", start);
            const std::string_view line = block.substr(start, next == std::string_view::npos ? next : next - start);
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos)
            {
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.remove_prefix(1);
                request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
            }
            at = next;
        }
        pending.erase(0, end + 4);
        size_t length = 0;
        if (const std::string* text = request.Header("Content-Length"))
            length = size_t(std::strtoull(text->c_str(), nullptr, 10));
        if (length > kMaxBody)
            return std::nullopt;
        while (pending.size() < length)
            if (!Receive(client, pending))
                return std::nullopt;
        request.body = pending.substr(0, length);
        pending.erase(0, length);
        return request;
    }

    static bool Receive(int client, std::string& into)
    {
        char buffer[16384];
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        into.append(buffer, size_t(got));
        return true;
    }

    static bool Send(int client, const void* bytes, size_t size)
    {
        const char* at = static_cast<const char*>(bytes);
        while (size > 0)
        {
            const ssize_t sent = send(client, at, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            at += sent;
            size -= size_t(sent);
        }
        return true;
    }

    // Sends body bytes [from, from + size) of the response.
    static bool SendBody(int client, const Response& response, uint64_t from, uint64_t size)
    {
        if (response.generatedSize == 0)
            return Send(client, response.body.data() + from, size_t(size));
        static const std::vector<uint8_t> pattern = [] {
            std::vector<uint8_t> bytes(251 * 4096);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = PatternByte(i);
            return bytes;
        }();
        while (size > 0)
        {
            const size_t offset = size_t(from % 251);
            const size_t chunk = size_t(std::min<uint64_t>(size, pattern.size() - offset));
            if (!Send(client, pattern.data() + offset, chunk))
                return false;
            from += chunk;
            size -= chunk;
        }
        return true;
    }

    // False when the connection is to close.
    bool WriteResponse(int client, const Request& request, const Response& response)
    {
        if (response.silent)
        {
            Hold(client);
            return false;
        }
        const uint64_t bodySize = response.generatedSize != 0 ? response.generatedSize : response.body.size();
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!response.noLength)
            head += "Content-Length: " + std::to_string(response.announcedLength.value_or(bodySize)) + "\r\n";
        const bool close = response.closeAfter || response.noLength;
        if (close)
            head += "Connection: close\r\n";
        head += "\r\n";
        if (!Send(client, head.data(), head.size()))
            return false;
        if (request.method == "HEAD")
            return !close;

        const uint64_t piece = response.pieceSize != 0 ? response.pieceSize : std::max<uint64_t>(bodySize, 1);
        for (uint64_t sent = 0; sent < bodySize;)
        {
            uint64_t size = std::min(piece, bodySize - sent);
            if (response.stallAfter && sent + size > *response.stallAfter)
                size = *response.stallAfter - sent;
            if (size > 0)
            {
                if (response.pieceDelay.count() > 0 && WaitForStop(response.pieceDelay))
                    return false;
                if (response.chunked)
                {
                    char line[32];
                    std::snprintf(line, sizeof line, "%llx\r\n", static_cast<unsigned long long>(size));
                    if (!Send(client, line, std::strlen(line)))
                        return false;
                }
                if (!SendBody(client, response, sent, size) || (response.chunked && !Send(client, "\r\n", 2)))
                    return false;
                sent += size;
            }
            if (response.stallAfter && sent >= *response.stallAfter)
            {
                Hold(client);
                return false;
            }
        }
        if (response.chunked && !Send(client, "0\r\n\r\n", 5))
            return false;
        return !close;
    }

    // Sends nothing more until the server stops or the client goes away.
    void Hold(int client)
    {
        while (!WaitForStop(std::chrono::milliseconds(20)))
        {
            pollfd watch{client, POLLIN | POLLRDHUP, 0};
            if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
                return;
        }
    }

    // Waits the given time; true when the server is stopping.
    bool WaitForStop(std::chrono::milliseconds time)
    {
        std::unique_lock lock(m_Mutex);
        return m_StopSignal.wait_for(lock, time, [this] { return m_Stopping; });
    }

    const int m_MaxConnections;
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Acceptor;
    mutable std::mutex m_Mutex;
    std::condition_variable m_StopSignal;
    bool m_Stopping = false;
    std::map<std::string, Handler> m_Routes;
    std::vector<Request> m_Requests;
    std::vector<int> m_Open;
    std::vector<std::thread> m_Workers;
    std::atomic<int> m_Served{0};
};

// Clears the proxy variables libcurl reads, so requests to 127.0.0.1 go
// straight to the server (the test's process only).
inline void ClearProxyEnvironment()
{
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
}

}  // namespace loopback_http
