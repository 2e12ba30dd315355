/*
 * Starts a server on the loopback address, records what it logs and lets clients connect and send
 * to it. A ServerLines is attached before Start(), so lines logged while binding are kept too.
 * Appending and reading take the same lock, so a line may arrive from another thread while a test
 * counts.
 */
#pragma once
// The servers' tests: a server started on 127.0.0.1 with a port the system
// chooses and its lines kept, and clients that talk to it.

#include <mutex>

#include "Platform/NetKit/Servers/NetKitServers.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_servers_test
{
using namespace netkit_test;
using namespace NetKitServers;
using Bytes = std::vector<std::uint8_t>;

class ServerLines
{
public:
    // The handler keeps a bare this, so the ServerLines must outlive the server's use of it.
    void Attach(Server& server)
    {
        server.SetLogHandler([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Lines.push_back(line);
        });
    }
    std::size_t CountContaining(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::size_t count = 0;
        for (const std::string& line : m_Lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Lines;
    }

private:
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Lines;
};

// Null means Start() failed; the server is then already destroyed, but its lines remain.
template <class S, class... Args>
std::unique_ptr<S> StartServer(ServerLines& lines, Args&&... args)
{
    auto server = std::make_unique<S>(std::forward<Args>(args)...);
    lines.Attach(*server);
    if (!server->Start("127.0.0.1", 0))
        return nullptr;
    return server;
}

// The port comes from Address(), as StartServer() asks for port 0. A null password goes out as
// length 0.
inline bool ConnectTo(Peer* client, const Server& server, const char* password = nullptr)
{
    const int length = password != nullptr ? int(std::char_traits<char>::length(password)) : 0;
    return client->Connect("127.0.0.1", server.Address().port, password, length) &&
           WaitForId(client, kIdConnectionRequestAccepted);
}

inline void SendBytes(Peer* from, SystemAddress to, const Bytes& bytes)
{
    ASSERT_TRUE(from->Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), kHighPriority,
                           kReliableOrdered, 0, to, false));
}
}  // namespace netkit_servers_test
