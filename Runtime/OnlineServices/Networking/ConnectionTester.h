#pragma once
// ConnectionTester: asks an outside connection-testing service, over a kit
// peer of its own, how this system can be reached, and turns the answer into
// a status code the network manager keeps (m_ConnectionTestStatus).
//
// Contract:
// - Status codes: -1 not tested, -2 an error or no answer within 60 s of the
//   kit's clock, 2 the service reached this system directly (a connection
//   from the tester's address on the manager's peer), 3 the service's answer
//   254, and from a NAT-type answer [108][type]: 0 -> 2, 1 -> 7, 2 -> 8,
//   3 -> 5, 4 -> 6 (any other type -2, reported).
// - Phase 0 idle, 1 NAT-type detection, any other positive value: the
//   service is asked for a test with [253][int32 the manager's listen port]
//   (priority 1, reliable, channel 0) once the connection is up.
// - Every outcome that sets a status ends the test and shuts the tester's
//   peer down (200 ms); connection accepted (14), already connected (16) and
//   unknown identifiers do not.
// - Main thread only; the peer's own thread is reached through the peer.

#include <cstdint>

#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"

class NetworkManager;

class ConnectionTester
{
public:
    static constexpr double kTimeoutSeconds = 60.0;
    static constexpr unsigned kShutdownWaitMs = 200;
    static constexpr uint8_t kTestRequest = 253;
    static constexpr uint8_t kTestAnswer = 254;

    enum Phase : int32_t
    {
        kIdle = 0,
        kNatTypeDetection = 1,
        kServiceTest = 2,
    };

    // Makes the tester's peer (the kit's default back end) and attaches its
    // two plug-ins; nothing is started.
    ConnectionTester(NetworkManager& manager, NetKit::SystemAddress testerAddress);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts the peer and connects to the tester in `phase`; false (status
    // -2) when the peer does not start or the connection cannot begin.
    bool Begin(int32_t phase);
    // Once a frame: the time-out, then every packet of the tester's peer.
    int32_t Update();
    // Sends the phase's request; called when the connection is up.
    void StartTest();
    // A connection from the tester reached the manager's peer.
    void ReachedDirectly();

    int32_t GetStatus() const { return m_Status; }
    int32_t GetPhase() const { return m_Testing; }
    NetKit::Peer* GetPeer() const { return m_Peer; }
    NetKit::SystemAddress GetAddress() const { return m_TesterAddress; }

    // The status a NAT-type answer gives; -2 for an unknown type.
    static int32_t StatusForNatType(int natType);

private:
    void Finish(int32_t status);
    double Now() const;

    NetworkManager& m_Manager;
    int32_t m_Status = -1;
    int32_t m_Testing = kIdle;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::NatPunchthroughClient* m_NATClient = nullptr;
    NetKit::NatTypeDetectionClient* m_NATTypeDetection = nullptr;
    NetKit::SystemAddress m_TesterAddress;
    double m_StartTime = 0.0;
};
