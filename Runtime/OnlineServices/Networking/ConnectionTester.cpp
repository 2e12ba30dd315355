#include "Runtime/OnlineServices/Networking/ConnectionTester.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"

namespace
{
constexpr unsigned kConnectAttempts = 12;
constexpr unsigned kConnectIntervalMs = 500;
}  // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, NetKit::SystemAddress testerAddress)
    : m_Manager(manager), m_TesterAddress(testerAddress)
{
    m_Peer = NetKit::CreatePeer();
    m_NATClient = OMBRA_NEW(NetKit::NatPunchthroughClient, kMemNetwork)();
    m_NATTypeDetection = OMBRA_NEW(NetKit::NatTypeDetectionClient, kMemNetwork)();
    m_Peer->AttachPlugin(m_NATClient);
    m_Peer->AttachPlugin(m_NATTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(m_NATTypeDetection);
    OMBRA_DELETE(m_NATTypeDetection, kMemNetwork);
    m_Peer->DetachPlugin(m_NATClient);
    OMBRA_DELETE(m_NATClient, kMemNetwork);
    NetKit::DestroyPeer(m_Peer);
}

double ConnectionTester::Now() const
{
    return double(NetKit::GetTime()) / 1000.0;
}

int32_t ConnectionTester::StatusForNatType(int natType)
{
    switch (natType)
    {
    case NetKit::kNatTypeNone: return 2;
    case NetKit::kNatTypeFullCone: return 7;
    case NetKit::kNatTypeAddressRestricted: return 8;
    case NetKit::kNatTypePortRestricted: return 5;
    case NetKit::kNatTypeSymmetric: return 6;
    default: return -2;
    }
}

bool ConnectionTester::Begin(int32_t phase)
{
    m_Testing = phase;
    m_StartTime = Now();
    m_Status = -1;
    NetKit::SocketDescriptor descriptor;
    const bool started = m_Peer->IsActive() || m_Peer->Startup(2, 30, &descriptor, 1);
    const std::string host = m_TesterAddress.ToString(false);
    if (!started || !m_Peer->Connect(host.c_str(), m_TesterAddress.port, "", 0, kConnectAttempts, kConnectIntervalMs))
    {
        m_Manager.ErrorLine("Failed to connect to connection tester at %s", m_TesterAddress.ToString().c_str());
        Finish(-2);
        return false;
    }
    return true;
}

void ConnectionTester::StartTest()
{
    if (m_Testing == kNatTypeDetection)
    {
        m_Manager.InfoLine("Starting NAT connection test.");
        m_NATTypeDetection->DetectNATType(m_TesterAddress);
        return;
    }
    NetKit::BitStream request;
    request.Write(kTestRequest);
    request.Write(int32_t(m_Manager.GetListenPort()));
    m_Peer->Send(&request, NetKit::kHighPriority, NetKit::kReliable, 0, m_TesterAddress, false);
    m_Manager.InfoLine("Connection Tester requesting test on external IP and port %d", int(m_Manager.GetListenPort()));
}

void ConnectionTester::Finish(int32_t status)
{
    m_Status = status;
    m_Testing = kIdle;
    m_Peer->Shutdown(kShutdownWaitMs, 0, NetKit::kLowPriority);
}

void ConnectionTester::ReachedDirectly()
{
    Finish(2);
}

int32_t ConnectionTester::Update()
{
    if (m_Testing != kIdle && Now() - m_StartTime > kTimeoutSeconds)
    {
        ReportMessage("Timeout during connection test", 0, "", __LINE__, kModeLog, 0);
        m_Testing = kIdle;
        m_Status = -2;
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_Testing == kIdle)
        return m_Status;
    for (NetKit::Packet* packet = m_Peer->Receive(); packet != nullptr; packet = m_Peer->Receive())
    {
        const int identifier = packet->length > 0 ? packet->data[0] : -1;
        const std::string sender = packet->systemAddress.ToString();
        switch (identifier)
        {
        case NetKit::kIdConnectionRequestAccepted: StartTest(); break;
        case NetKit::kIdAlreadyConnected:
            m_Manager.InfoLine("Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case NetKit::kIdConnectionAttemptFailed:
            m_Manager.InfoLine("Failed to connect to connection tester at %s", sender.c_str());
            Finish(-2);
            break;
        case NetKit::kIdNoFreeIncomingConnections:
            m_Manager.ErrorLine("The connection tester is not accepting new connections, test finished.");
            Finish(-2);
            break;
        case NetKit::kIdDisconnectionNotification:
            m_Manager.InfoLine("Disconnected from connection tester.");
            Finish(-2);
            break;
        case NetKit::kIdConnectionLost:
            m_Manager.ErrorLine("Lost connection to connection tester.");
            Finish(-2);
            break;
        case NetKit::kIdConnectionBanned:
            m_Manager.InfoLine("The connection tester has banned this connection.");
            Finish(-2);
            break;
        case NetKit::kIdNatTypeDetectionResult: {
            const int natType = packet->length > 1 ? packet->data[1] : -1;
            const int32_t status = StatusForNatType(natType);
            if (status == -2)
                m_Manager.ErrorLine("Connection Tester returned invalid NAT type.");
            Finish(status);
            break;
        }
        case kTestAnswer: Finish(3); break;
        default:
            m_Manager.InfoLine("Received invalid message type %d from connection tester at %s", identifier,
                               sender.c_str());
            break;
        }
        m_Peer->DeallocatePacket(packet);
        // A finished test's peer is shut down: what it still held is gone.
        if (!m_Peer->IsActive())
            break;
    }
    return m_Status;
}
