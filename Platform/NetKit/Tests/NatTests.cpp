// The NAT punch-through and NAT-type clients against a facilitator and a
// tester played by the test itself.

#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_nat
{
using namespace netkit_test;
using Bytes = std::vector<std::uint8_t>;

Bytes Go(bool initiator, SystemAddress other, Guid guid)
{
    Bytes bytes(16);
    bytes[0] = kIdNatPunchthroughSucceeded;
    bytes[1] = initiator ? 1 : 0;
    NetKit::Wire::PutU32(bytes.data() + 2, other.binaryAddress);
    NetKit::Wire::PutU16(bytes.data() + 6, other.port);
    NetKit::Wire::PutU64(bytes.data() + 8, guid.g);
    return bytes;
}

void SendBytes(Peer* from, SystemAddress to, const Bytes& bytes)
{
    ASSERT_TRUE(from->Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), kHighPriority,
                           kReliableOrdered, 0, to, false));
}

class NatClients : public testing::Test
{
protected:
    void SetUp() override
    {
        facilitator = StartPeer();
        initiator = StartPeer();
        target = StartPeer();
        ASSERT_TRUE(facilitator && initiator && target);
        initiator->AttachPlugin(&initiatorClient);
        target->AttachPlugin(&targetClient);
        ASSERT_TRUE(ConnectPair(initiator.get(), facilitator.get()));
        ASSERT_TRUE(ConnectPair(target.get(), facilitator.get()));
        at = facilitator->GetInternalID();
    }
    // The request arrives at the facilitator: [68][the target's GUID].
    void ExpectRequest(Guid guid)
    {
        Received request = WaitForId(facilitator.get(), kIdNatPunchthroughRequest);
        ASSERT_TRUE(request);
        ASSERT_EQ(request->length, 9u);
        EXPECT_EQ(NetKit::Wire::GetU64(request->data + 1), guid.g);
        EXPECT_EQ(request->systemAddress, initiator->GetInternalID());
    }
    PeerPtr facilitator;
    PeerPtr initiator;
    PeerPtr target;
    NatPunchthroughClient initiatorClient;
    NatPunchthroughClient targetClient;
    SystemAddress at;
};

TEST_F(NatClients, BothSidesPunchThroughAndLearnTheOthersAddress)
{
    ASSERT_TRUE(initiatorClient.OpenNAT(target->GetGuid(), at));
    ExpectRequest(target->GetGuid());
    SendBytes(facilitator.get(), initiator->GetInternalID(), Go(true, target->GetInternalID(), target->GetGuid()));
    SendBytes(facilitator.get(), target->GetInternalID(), Go(false, initiator->GetInternalID(), initiator->GetGuid()));
    Received done = WaitForId(initiator.get(), kIdNatPunchthroughSucceeded);
    ASSERT_TRUE(done);
    EXPECT_EQ(done.Bytes(), (Bytes{kIdNatPunchthroughSucceeded, 1}));
    EXPECT_EQ(done->systemAddress, target->GetInternalID());
    EXPECT_EQ(done->guid, target->GetGuid());
    Received accepted = WaitForId(target.get(), kIdNatPunchthroughSucceeded);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted.Bytes(), (Bytes{kIdNatPunchthroughSucceeded, 0}));
    EXPECT_EQ(accepted->systemAddress, initiator->GetInternalID());
    // The way is open: the initiator connects to what it learnt.
    target->SetMaximumIncomingConnections(1);
    ASSERT_TRUE(initiator->Connect(done->systemAddress.ToString(false).c_str(), done->systemAddress.port, nullptr, 0));
    EXPECT_TRUE(WaitForId(initiator.get(), kIdConnectionRequestAccepted));
}

TEST_F(NatClients, NoAnswerFromTheTargetFailsTheAttempt)
{
    RawSocket silent;
    const Guid nobody{4242, 0};
    ASSERT_TRUE(initiatorClient.OpenNAT(nobody, at));
    ExpectRequest(nobody);
    SendBytes(facilitator.get(), initiator->GetInternalID(), Go(true, silent.Address(), nobody));
    Received failed = WaitForId(initiator.get(), kIdNatPunchthroughFailed, 3000);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed.Bytes(), (Bytes{kIdNatPunchthroughFailed, 0x80}));
    EXPECT_EQ(failed->systemAddress, silent.Address());
    EXPECT_EQ(failed->guid, nobody);
    int pings = 0;
    for (Bytes bytes = silent.ReceiveOne(); !bytes.empty(); bytes = silent.ReceiveOne())
        pings += bytes.size() > 4 && bytes[4] == std::uint8_t(NetKit::Wire::Type::Ping) ? 1 : 0;
    EXPECT_EQ(pings, NatPunchthroughClient::kPunchPings);
}

TEST_F(NatClients, TheFacilitatorsRefusalsNameTheTarget)
{
    ASSERT_TRUE(initiatorClient.OpenNAT(Guid{77, 0}, at));
    for (std::uint8_t id : {std::uint8_t(kIdNatTargetNotConnected), std::uint8_t(kIdNatTargetConnectionLost)})
    {
        Bytes refusal(9);
        refusal[0] = id;
        NetKit::Wire::PutU64(refusal.data() + 1, 77);
        SendBytes(facilitator.get(), initiator->GetInternalID(), refusal);
        Received packet = WaitForId(initiator.get(), id);
        ASSERT_TRUE(packet) << int(id);
        EXPECT_EQ(packet->guid.g, 77u);
        EXPECT_EQ(packet.Bytes(), refusal);
    }
    Bytes failed = {kIdNatPunchthroughFailed, 0x80, 0, 0, 0, 0, 0, 0, 0, 77};
    SendBytes(facilitator.get(), initiator->GetInternalID(), failed);
    Received packet = WaitForId(initiator.get(), kIdNatPunchthroughFailed);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->guid.g, 77u);
    EXPECT_EQ(packet->systemAddress, at);
}

TEST_F(NatClients, RequestsNeedAFacilitatorConnection)
{
    PeerPtr stranger = StartPeer();
    EXPECT_FALSE(initiatorClient.OpenNAT(target->GetGuid(), stranger->GetInternalID()));
    NatPunchthroughClient loose;
    EXPECT_FALSE(loose.OpenNAT(target->GetGuid(), at));
    // A "go" of another shape is no instruction: it is handed on as it came.
    Bytes shorter = Go(false, initiator->GetInternalID(), initiator->GetGuid());
    shorter.pop_back();
    SendBytes(facilitator.get(), target->GetInternalID(), shorter);
    Received passed = WaitForId(target.get(), kIdNatPunchthroughSucceeded);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed.Bytes(), shorter);
    EXPECT_EQ(passed->systemAddress, at);
}

TEST_F(NatClients, NatTypeDetectionAsksTheTester)
{
    NatTypeDetectionClient detection;
    EXPECT_FALSE(detection.DetectNATType(at));
    initiator->AttachPlugin(&detection);
    ASSERT_TRUE(detection.DetectNATType(at));
    Received request = WaitForId(facilitator.get(), kIdNatTypeDetectionRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->length, 1u);
    SendBytes(facilitator.get(), initiator->GetInternalID(), {kIdNatTypeDetectionResult, kNatTypePortRestricted});
    Received result = WaitForId(initiator.get(), kIdNatTypeDetectionResult);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.Bytes(), (Bytes{kIdNatTypeDetectionResult, 3}));
    initiator->DetachPlugin(&detection);
}
}  // namespace netkit_nat
