// Remote procedure calls: registration by name, calls with and without a
// time stamp through two peers, the relayed form's bytes, and calls that
// cannot be run.

#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_rpc
{
using namespace netkit_test;

// Tests calls between two connected peers and calls built by hand as bytes. An arriving call comes
// out of the receiving peer as an ordinary packet, and the registered function runs when the test
// passes that packet to HandleRpcPacket, which returns null on success and an error text
// otherwise. Record is the function registered throughout; it copies what it is given into the
// Calls object whose address was handed to RegisterRpc as user data.
struct Call
{
    std::string name;
    std::vector<std::uint8_t> input;
    std::uint32_t bits = 0;
    SystemAddress sender;
    bool hasTimestamp = false;
    Time timestamp = 0;
    void* userData = nullptr;
};

struct Calls
{
    std::vector<Call> seen;
};

void Record(RpcParameters* parameters)
{
    Call call;
    call.name = parameters->functionName;
    // Rounds the bit count up to whole bytes: 33 bits copy 5 bytes, and 0 bits copy none.
    call.input.assign(parameters->input, parameters->input + (parameters->numberOfBitsOfData + 7) / 8);
    call.bits = parameters->numberOfBitsOfData;
    call.sender = parameters->sender;
    call.hasTimestamp = parameters->hasTimestamp;
    call.timestamp = parameters->remoteTimestamp;
    call.userData = parameters->userData;
    // The cast is unchecked, so Record may only be registered with the address of a Calls object
    // as its user data.
    static_cast<Calls*>(parameters->userData)->seen.push_back(call);
}

TEST(NetKitRpc, CallsArriveAsPacketsAndRunTheirFunction)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    Calls calls;
    server->RegisterRpc("__RPCNetworkInstantiate", &Record, &calls);
    BitStream parameters;
    parameters.Write(std::int32_t(7));
    parameters.Write(true);  // 33 bits: the last byte is partial
    const Time stamp = GetTime();
    ASSERT_TRUE(client->Rpc("__RPCNetworkInstantiate", &parameters, kHighPriority, kReliableOrdered, 0,
                            server->GetInternalID(), false, &stamp));
    ASSERT_TRUE(client->Rpc("__RPCNetworkInstantiate", nullptr, kHighPriority, kReliableOrdered, 0,
                            server->GetInternalID(), false, nullptr));
    for (int i = 0; i < 2; ++i)
    {
        // A stamped call begins with the time stamp id and eight bytes of time, which puts its own
        // id, 11, at byte 9. The length is tested first so that byte 9 is read only if it exists.
        Received packet = WaitFor(server.get(), [](const Packet& p) {
            return IdOf(&p) == kIdRemoteProcedureCall || (IdOf(&p) == kIdTimestamp && p.length > 9 && p.data[9] == 11);
        });
        ASSERT_TRUE(packet);
        EXPECT_EQ(server->HandleRpcPacket(packet->data, packet->length, packet->systemAddress), nullptr);
    }
    ASSERT_EQ(calls.seen.size(), 2u);
    const Call& stamped = calls.seen[0];
    EXPECT_EQ(stamped.name, "__RPCNetworkInstantiate");
    EXPECT_EQ(stamped.bits, 33u);
    // The 32-bit 7 arrives high byte first. The single true bit takes the top of the fifth byte
    // and the seven unused bits are zero, giving 0x80.
    EXPECT_EQ(stamped.input, (std::vector<std::uint8_t>{0, 0, 0, 7, 0x80}));
    EXPECT_EQ(stamped.sender, client->GetInternalID());
    EXPECT_TRUE(stamped.hasTimestamp);
    // One process, one clock: the translation leaves it within the round trip.
    EXPECT_LE(stamped.timestamp, GetTime() + 50);
    EXPECT_GE(stamped.timestamp + 50, stamp);
    EXPECT_EQ(stamped.userData, &calls);
    // The second call passed null for both the parameters and the time stamp: it still runs, with
    // no bits and no stamp.
    EXPECT_FALSE(calls.seen[1].hasTimestamp);
    EXPECT_EQ(calls.seen[1].bits, 0u);
}

TEST(NetKitRpc, CallsThatCannotRun)
{
    // The peer is created but not started or connected, since HandleRpcPacket works from the
    // bytes, the registered names and the sender address it is given.
    PeerPtr peer(CreatePeer(Backend::Udp));
    Calls calls;
    peer->RegisterRpc("known", &Record, &calls);
    const SystemAddress sender{0x7F000001u, 1};
    // The declared bit count and the bytes that follow are set separately, so a message can claim
    // more than it carries: 40 bits need 5 bytes, but that case supplies 2.
    auto call = [](const char* name, std::uint32_t bits, int extraBytes) {
        BitStream s;
        s.Write(std::uint8_t(kIdRemoteProcedureCall));
        s.WriteCompressedString(std::string(name));
        s.Write(bits);
        for (int i = 0; i < extraBytes; ++i)
            s.Write(std::uint8_t(0xEE));
        return std::vector<std::uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;  // a part of the text
    };
    // The control character in the unregistered name shows up as a question mark in the error
    // text. The cut time stamp is too short to reach an inner id, and is reported as message 0.
    const std::vector<Case> cases = {
        {"NotRegistered", call("unknown\x01name", 0, 0), "\"unknown?name\" is not registered"},
        {"BitsBeyondTheMessage", call("known", 40, 2), "malformed remote procedure call from 127.0.0.1:1"},
        {"BitCountCut", {kIdRemoteProcedureCall, 0, 1, 0xD6}, "malformed"},
        {"NotACall", {kIdPong, 1, 2}, "not a remote procedure call (message 28)"},
        {"TimestampCut", {kIdTimestamp, 1, 2, 3}, "not a remote procedure call (message 0)"},
        {"Empty", {}, "an empty remote procedure call"},
    };
    for (const Case& c : cases)
    {
        const char* error = peer->HandleRpcPacket(c.bytes.data(), std::uint32_t(c.bytes.size()), sender);
        // Has to stop the test on null, because the next line builds a std::string from the
        // pointer.
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_NE(std::string(error).find(c.error), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_TRUE(calls.seen.empty());
    // 16 bits in exactly 2 bytes is the accepted limit. The same bytes are used again after
    // UnregisterRpc, so the later error can only come from the missing name.
    const std::vector<std::uint8_t> good = call("known", 16, 2);
    EXPECT_EQ(peer->HandleRpcPacket(good.data(), std::uint32_t(good.size()), sender), nullptr);
    ASSERT_EQ(calls.seen.size(), 1u);
    EXPECT_EQ(calls.seen[0].input, (std::vector<std::uint8_t>{0xEE, 0xEE}));
    peer->UnregisterRpc("known");
    EXPECT_NE(peer->HandleRpcPacket(good.data(), std::uint32_t(good.size()), sender), nullptr);
}

TEST(NetKitRpc, TheRelayedFormGoesToTheProxyWithItsDestination)
{
    PeerPtr proxy = StartPeer();
    PeerPtr server = StartPeer();
    ASSERT_TRUE(proxy && server);
    ASSERT_TRUE(ConnectPair(server.get(), proxy.get()));
    BitStream parameters;
    parameters.Write(std::uint8_t(0x42));
    // No peer exists at this address; it is only carried inside the message for the proxy to read.
    const SystemAddress destination{0x0A000001u, 0x1234};
    const Time stamp = 77;
    ASSERT_TRUE(server->RpcRelayed("f", &parameters, kHighPriority, kReliableOrdered, 0, proxy->GetInternalID(),
                                   destination, &stamp));
    Received relayed = WaitForId(proxy.get(), kIdRelayToDestination);
    ASSERT_TRUE(relayed);
    const std::vector<std::uint8_t> bytes = relayed.Bytes();
    // 17 bytes are the relay id, 4 of address, 2 of port, the time stamp id, 8 of time and the
    // call's id, so the reads up to byte 16 stay in range.
    ASSERT_GE(bytes.size(), 17u);
    // The address travels with its bits inverted, 0x0A000001 as 0xF5FFFFFE, while the port is sent
    // as it is.
    EXPECT_EQ(NetKit::Wire::GetU32(bytes.data() + 1), ~destination.binaryAddress);
    EXPECT_EQ(NetKit::Wire::GetU16(bytes.data() + 5), destination.port);
    // The call itself from byte 7: [27][time][11]… as the proxy passes it on
    // (it is relayed as it is: the time stamp is the sender's).
    EXPECT_EQ(bytes[7], kIdTimestamp);
    EXPECT_EQ(NetKit::Wire::GetU64(bytes.data() + 8), 77u);
    EXPECT_EQ(bytes[16], kIdRemoteProcedureCall);
    Calls calls;
    proxy->RegisterRpc("f", &Record, &calls);
    // Skipping the 7 bytes of relay header leaves an ordinary stamped call that HandleRpcPacket
    // accepts unchanged.
    EXPECT_EQ(proxy->HandleRpcPacket(bytes.data() + 7, std::uint32_t(bytes.size() - 7), destination), nullptr);
    ASSERT_EQ(calls.seen.size(), 1u);
    // The stamp is still exactly 77, so HandleRpcPacket itself does not translate between clocks.
    EXPECT_EQ(calls.seen[0].timestamp, 77u);
    EXPECT_EQ(calls.seen[0].input, std::vector<std::uint8_t>{0x42});
}
}  // namespace netkit_rpc
