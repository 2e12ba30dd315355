// What every server shares: its peer, its thread and its limits.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Servers/NetKitServers.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace NetKitServers
{
// Runs one peer on a worker thread until it is told to quit or reaches a limit. Start opens the
// peer and launches the thread, which enters Run through Entry; Run hands non-empty packets to
// Handle and calls OnPass after each drain of the queue. Stop joins that thread, and it must come
// before the peer is destroyed or started again. The two threads meet in m_StopReason: Start sets
// it to Running before the launch, and Run replaces it as its last step.
struct Server::Runner
{
    Thread thread;
    static void* Entry(void* server)
    {
        static_cast<Server*>(server)->Run();
        return nullptr;
    }
};

const char* StopReasonText(StopReason reason)
{
    switch (reason)
    {
    case StopReason::NotStarted: return "not started";
    case StopReason::Running: return "running";
    case StopReason::Asked: return "asked to stop";
    case StopReason::MessageLimit: return "its message limit";
    case StopReason::TimeLimit: return "its time limit";
    }
    return "unknown";
}

Server::Server(const char* name, const ServerLimits& limits) : m_Name(name), m_Limits(limits)
{
    m_Limits.maxConnections = std::clamp(m_Limits.maxConnections, 1u, 8u);
    m_Limits.maxMessages = std::clamp(m_Limits.maxMessages, 1u, 1000u);
    // Zero seconds is kept, and such a run ends with TimeLimit on its first pass, before it
    // receives a packet.
    m_Limits.maxSeconds = std::clamp(m_Limits.maxSeconds, 0.0, 3600.0);
    m_Runner = std::make_unique<Runner>();
    m_Runner->thread.SetName("NetKitServer");
}

Server::~Server()
{
    // Every derived server stops in its own destructor, before its members
    // go: the thread calls into it.
    Stop();
    if (m_Peer != nullptr)
        NetKit::DestroyPeer(m_Peer);
}

bool Server::Start(const std::string& host, std::uint16_t port)
{
    if (IsRunning())
        return false;
    // A run that ended by itself is joined before the next begins.
    Stop();
    if (m_Peer == nullptr)
        m_Peer = NetKit::CreatePeer(NetKit::Backend::Udp);
    NetKit::SocketDescriptor socket;
    socket.hostAddress = host;
    socket.port = port;
    // On failure the stop reason stays as it was, so IsRunning remains false, and the peer is kept
    // for the next Start.
    if (!m_Peer->Startup(m_Limits.maxConnections, 5, &socket, 1))
    {
        Log("cannot listen on " + (host.empty() ? std::string("every interface") : host) + " port " +
            std::to_string(port));
        return false;
    }
    m_Peer->SetMaximumIncomingConnections(m_Limits.maxConnections);
    m_Address = m_Peer->GetInternalID();
    // The count, the reason and OnStarted all come before the launch. Stored after it, Running
    // could overwrite the final reason of a run that ended at once, and IsRunning would stay true.
    m_Messages.store(0);
    m_StopReason.store(StopReason::Running);
    OnStarted();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", m_Limits.maxSeconds);
    Log("listening on " + m_Address.ToString() + " (at most " + std::to_string(m_Limits.maxConnections) +
        " connections, " + std::to_string(m_Limits.maxMessages) + " messages, " + seconds + " s)");
    m_Runner->thread.Run(&Runner::Entry, this);
    return true;
}

// Joins the thread also when it ended by itself (at a limit): it still
// touches its Thread on the way out, and an unjoined thread is never reaped.
void Server::Stop()
{
    m_Runner->thread.WaitForExit(true);
}

// On a timeout the server goes on running. The deadline is looked at only while it runs, so zero
// seconds still gives true for a server that has ended.
bool Server::WaitUntilStopped(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (IsRunning())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Stop();
    return true;
}

bool Server::IsRunning() const
{
    // Stays true while Run shuts the peer down and logs its last line; whoever sees false can
    // count on both being done.
    return m_StopReason.load() == StopReason::Running;
}

NetKit::Guid Server::GetGuid() const
{
    return m_Peer != nullptr ? m_Peer->GetGuid() : NetKit::kUnassignedGuid;
}

void Server::Log(const std::string& line) const
{
    // Start logs on its caller's thread and Run on the worker, so m_Log is called from both.
    const std::string text = std::string(m_Name) + ": " + line;
    if (m_Log)
    {
        m_Log(text);
        return;
    }
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

bool Server::SendTo(NetKit::SystemAddress to, const NetKit::BitStream& message)
{
    if (m_Peer->Send(&message, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, to, false))
        return true;
    // The message number is its first byte. An empty message has none and is logged as 0.
    Log("could not send message " + std::to_string(message.GetNumberOfBytesUsed() ? message.GetData()[0] : 0) + " to " +
        to.ToString());
    return false;
}

void Server::Run()
{
    const double start = GetTimeSinceStartup();
    // Asked doubles as "no limit reached yet": a limit changes it and so ends the outer loop,
    // while a quit signal leaves it as the answer.
    StopReason reason = StopReason::Asked;
    while (!m_Runner->thread.IsQuitSignaled() && reason == StopReason::Asked)
    {
        if (GetTimeSinceStartup() - start >= m_Limits.maxSeconds)
        {
            reason = StopReason::TimeLimit;
            break;
        }
        while (NetKit::Packet* packet = m_Peer->Receive())
        {
            if (packet->length != 0)
                Handle(*packet);
            m_Peer->DeallocatePacket(packet);
            // Empty packets count too. With a limit of 3 the third packet makes fetch_add return
            // 2, and 2 + 1 ends the run, after that packet was handled and given back.
            if (m_Messages.fetch_add(1) + 1 >= m_Limits.maxMessages)
            {
                reason = StopReason::MessageLimit;
                break;
            }
        }
        OnPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_Peer->Shutdown(200);
    Log(std::string("stopped (") + StopReasonText(reason) + ") after " + std::to_string(m_Messages.load()) +
        " messages");
    m_StopReason.store(reason);
}
}  // namespace NetKitServers
