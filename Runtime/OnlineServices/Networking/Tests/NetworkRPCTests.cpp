// Remote procedure calls: a server's relay and buffer by call mode, the
// buffer's limits, its removal (locally and by message 130), and arriving
// calls decoded into script methods by their parameter types.

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCInvoke.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/OnlineServices/Networking/Tests/NetworkScriptTestSupport.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"

// Checks remote calls at two levels and judges both by recorded text. The `NetworkRPC` tests fill
// in a manager's fields by hand, call its relay, buffer and removal functions or push message
// bytes and run `NetworkUpdate`, then compare the captured report lines and the buffer. The
// `NetworkRPCInvoke` tests write parameters into a bit stream and let `InvokeArrivingRPC` call a
// method of the `NetworkProbe` script, which adds a line to `g_Calls` when it runs. In those tests
// the stream must be written in the order of the method's parameters.
QUARN_IMAGE("NetworkingTests.dll", "NetworkingTests");
QUARN_TEST_ENVIRONMENT(64);

namespace network_rpc_tests
{
using namespace network_test;

// On the null peer every send fails, so each attempt is one error line: the
// lines name exactly the players a call was sent to.
class NetworkRPC : public NetworkTest
{
protected:
    // Each call asks for a separate manager, so buffered calls of one test case do not count in
    // the next.
    NetworkManager* Server()
    {
        NetworkManager* manager = MakeManager();
        manager->m_PeerType = kNetworkServer;
        manager->m_PlayerID = 0;
        manager->m_DebugLevel = 1;
        // Player n sits in slot n - 1: `m_Players[1]` is player 2, while buffered calls and
        // removals use the player ID.
        manager->m_Players = {PlayerAt(1, 0, Address("10.0.0.2:7000")), PlayerAt(2, 1, Address("10.0.0.3:7000")),
                              PlayerAt(3, 2, Address("10.0.0.4:7000"))};
        return manager;
    }

    // A payload of one 32-bit value. The relay and buffer tests look at names, owners and counts
    // and do not read it back.
    static NetKit::BitStream Call(int32_t value)
    {
        NetKit::BitStream stream;
        stream.Write(value);
        return stream;
    }
};

TEST_F(NetworkRPC, ModesChooseRelayAndBuffer)
{
    struct Case
    {
        int32_t mode;
        bool relayed;
        bool buffered;
    };
    // Modes 4 to 7 repeat the relay column of 0 to 3 and add buffering. Mode 5 is 4 + 1, so it
    // relays like mode 1 and is buffered as well.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, false, false},
                          {4, false, true},  {5, true, true},  {6, true, true},  {7, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        NetworkManager* manager = Server();
        ReportCapture capture;
        // The address is that of player 1, the sender, so a relay tries players 2 and 3 and gives
        // two error lines.
        manager->RelayRPC("Move", c.mode, NetworkViewID{0, 7, 0}, 0, nullptr, Address("10.0.0.2:7000"), Call(1));
        // The vectors are compared in order, so relaying has to come before buffering: mode 6
        // expects two failed sends, then the "Added" line.
        std::vector<std::string> expected;
        if (c.relayed)
            expected = {"Couldn't send RPC function 'Move'\n", "Couldn't send RPC function 'Move'\n"};
        if (c.buffered)
            expected.push_back("Added RPC 'Move' to buffer.");
        EXPECT_EQ(capture.Messages(), expected);
        // An ASSERT, because `front()` below must not run on an empty buffer.
        ASSERT_EQ(manager->GetRPCBuffer().size(), c.buffered ? 1u : 0u);
        if (c.buffered)
        {
            // The caller passed an address and no player ID; the 1 stored here was found from that
            // address.
            EXPECT_EQ(manager->GetRPCBuffer().front().playerID, 1);
            EXPECT_EQ(manager->GetRPCBuffer().front().viewID, (NetworkViewID{0, 7, 0}));
        }
    }
}

TEST_F(NetworkRPC, AClientNeitherRelaysNorBuffers)
{
    NetworkManager* manager = Server();
    manager->m_PeerType = kNetworkClient;
    ReportCapture capture;
    // On a server, mode 6 gives two failed sends and one buffered call, so silence and an empty
    // buffer here come from the peer type alone.
    manager->RelayRPC("Move", 6, NetworkViewID{}, 0, nullptr, Address("10.0.0.2:7000"), Call(1));
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_TRUE(manager->GetRPCBuffer().empty());
}

TEST_F(NetworkRPC, MarkedPlayersAndClosedGroupsGetNoRelays)
{
    NetworkManager* manager = Server();
    manager->m_Players[1].disconnected = 1;
    // Clears bit 3 and leaves the other bits set, so player 3 is closed to group 3, the group
    // passed as the last argument of the sends below.
    manager->m_Players[2].sendGroups = ~(1 << 3);
    ReportCapture capture;
    // The unassigned address excludes nobody. Player 2 drops out by its mark and player 3 by its
    // group, which leaves player 1.
    manager->SendRPCToAllExcept("Move", Call(1), NetKit::kHighPriority, NetKit::kUnassignedSystemAddress, nullptr, 3);
    // Only player 1 was tried; a relayed player goes through the proxy.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Couldn't send RPC function 'Move'\n"});
    // The flag changes the route and not the choice of players: there is still one attempt,
    // reported with the proxy's wording.
    manager->m_Players[0].relayed = 1;
    ReportCapture relayed;
    manager->SendRPCToAllExcept("Move", Call(1), NetKit::kHighPriority, NetKit::kUnassignedSystemAddress, nullptr, 3);
    EXPECT_EQ(relayed.Messages(), std::vector<std::string>{"Couldn't send RPC function 'Move' through proxy\n"});
}

TEST_F(NetworkRPC, RemovalMatchesGroupViewAndPlayer)
{
    struct Case
    {
        const char* name;
        // -1 stands for any player. In the same way a default view ID matches any view, and bit n
        // of the mask selects group n.
        int32_t player;
        NetworkViewID view;
        uint32_t mask;
        std::vector<std::string> left;  // names of the calls kept
    };
    const NetworkViewID seven{0, 7, 0};
    // A call is removed only if player, view and mask all match. "view 7 of player 2" removes
    // nothing, since view 7 belongs to call A of player 1; the mask `1u << 1` takes only C, the
    // one call in group 1.
    const std::vector<Case> cases = {
        {"everything", -1, NetworkViewID{}, 0xFFFFFFFFu, {}},
        {"player 2", 2, NetworkViewID{}, 0xFFFFFFFFu, {"A", "C"}},
        {"view 7", -1, seven, 0xFFFFFFFFu, {"B", "C"}},
        {"group 1 only", -1, NetworkViewID{}, 1u << 1, {"A", "B"}},
        {"no group", -1, NetworkViewID{}, 0, {"A", "B", "C"}},
        {"view 7 of player 2", 2, seven, 0xFFFFFFFFu, {"A", "B", "C"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager* manager = Server();
        manager->AddRPCToBuffer("A", 1, seven, 0, Call(1));
        manager->AddRPCToBuffer("B", 2, NetworkViewID{0, 8, 0}, 0, Call(2));
        manager->AddRPCToBuffer("C", 1, NetworkViewID{0, 9, 0}, 1, Call(3));
        ReportCapture capture;
        manager->RemoveBufferedRPCs(c.player, c.view, c.mask);
        std::vector<std::string> left;
        for (const BufferedRPC& call : manager->GetRPCBuffer())
            left.push_back(call.name.c_str());
        EXPECT_EQ(left, c.left);
        // The count is reported even when it is zero: "no group" keeps all three calls, so 3 - 3
        // gives "0 RPC function were removed with RemoveRPC".
        EXPECT_EQ(capture.Messages().back(),
                  std::to_string(3 - c.left.size()) + " RPC function were removed with RemoveRPC");
        if (c.left.empty())
        {
            // The byte total has to fall with the calls. If it kept a remainder, an empty buffer
            // would reach its byte limit too early.
            EXPECT_EQ(manager->GetBufferedRPCBytes(), 0u);
        }
    }
}

TEST_F(NetworkRPC, TheBufferKeepsAtMostItsCallsAndBytes)
{
    NetworkManager* manager = Server();
    manager->m_DebugLevel = 0;
    for (size_t i = 0; i < NetworkManager::kMaxBufferedRPCs; ++i)
        ASSERT_TRUE(manager->AddRPCToBuffer("A", 1, NetworkViewID{}, 0, Call(1)));
    // Opened after the filling loop, so the one line it holds is the refusal of the call past the
    // limit.
    ReportCapture capture;
    EXPECT_FALSE(manager->AddRPCToBuffer("A", 1, NetworkViewID{}, 0, Call(1)));
    ASSERT_EQ(capture.Messages().size(), 1u);
    // `rfind` with position 0 compares only the start of the line; the streamed message shows the
    // whole line if that fails.
    EXPECT_EQ(capture.Messages()[0].rfind("The RPC buffer is full (4096 calls", 0), 0u) << capture.Messages()[0];
    EXPECT_EQ(manager->GetRPCBuffer().size(), NetworkManager::kMaxBufferedRPCs);

    // A few large calls reach the byte limit first.
    NetworkManager* bytes = Server();
    bytes->m_DebugLevel = 0;
    NetKit::BitStream large;
    // One block is 1 << 20 = 1048576 bytes, so the byte limit is met after a handful of calls and
    // far below 4096.
    const std::vector<uint8_t> block(1 << 20, 0xAB);
    large.WriteBytes(block.data(), block.size());
    int kept = 0;
    // Only a refusal ends this loop. The fourth call is the one refused, which leaves `kept` at 3.
    while (bytes->AddRPCToBuffer("Big", 1, NetworkViewID{}, 0, large))
        ++kept;
    EXPECT_EQ(kept, 3);
    EXPECT_LE(bytes->GetBufferedRPCBytes(), NetworkManager::kMaxBufferedRPCBytes);
}

TEST_F(NetworkRPC, ARemovalMessageRemovesOnlyTheSendersOwnCalls)
{
    NetworkManager* manager = Server();
    manager->AddRPCToBuffer("Mine", 1, NetworkViewID{}, 0, Call(1));
    manager->AddRPCToBuffer("Theirs", 2, NetworkViewID{}, 0, Call(2));
    // Builds the removal message in its wire order: message number, player, view ID, group mask.
    // The bytes are copied into a vector because the stream ends with the lambda.
    const auto removal = [](int32_t player) {
        Message message(kNetRemoveRPCs);
        message.I32(player);
        NetKit::BitStream stream(message.Stream());
        WriteViewId(stream, NetworkViewID{});
        stream.Write(uint32_t(0xFFFFFFFFu));
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    };
    ReportCapture refused;
    // Without an address the message comes from player 1. It names player 2, so it is refused and
    // both calls are still buffered for the next step.
    Push(*manager, removal(2));
    manager->NetworkUpdate();
    EXPECT_EQ(refused.Messages(), std::vector<std::string>{"Refused network message 130 from 10.0.0.2:7000: a removal "
                                                           "of another player's calls"});
    ReportCapture removed;
    // In a message, -1 covers the sender's calls only, so "Theirs" stays. Passed directly to
    // `RemoveBufferedRPCs` on a server, the same -1 covers the calls of every player.
    Push(*manager, removal(-1));
    manager->NetworkUpdate();
    ASSERT_EQ(manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(manager->GetRPCBuffer().front().name, "Theirs");
    EXPECT_EQ(removed.Messages().back(), "1 RPC function were removed with RemoveRPC");
    ReportCapture stranger;
    // This address belongs to none of the three players, so there is no sender whose calls the -1
    // could mean.
    Push(*manager, removal(-1), Address("10.9.9.9:1"));
    manager->NetworkUpdate();
    EXPECT_EQ(stranger.Messages(), std::vector<std::string>{"Refused network message 130 from 10.9.9.9:1: a removal "
                                                            "request from a system that is no player"});
}

TEST_F(NetworkRPC, AClientSendsItsRemovalToTheServer)
{
    NetworkManager* manager = Server();
    manager->m_PeerType = kNetworkClient;
    // Put straight into the client's buffer so that there is something a local removal could
    // wrongly take.
    manager->AddRPCToBuffer("Kept", 1, NetworkViewID{}, 0, Call(1));
    ReportCapture capture;
    manager->RemoveBufferedRPCs(-1, NetworkViewID{}, 0xFFFFFFFFu);
    // The null peer cannot send; the local buffer is not the client's to change.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Failed to send remove RPCs command to network"});
    EXPECT_EQ(manager->GetRPCBuffer().size(), 1u);
}

// --- script methods ------------------------------------------------------------------------------

class NetworkRPCInvoke : public NetworkScriptTest
{
protected:
    void SetUp() override
    {
        // The base class must go first: it sets up the scripting side that the object and its
        // script need.
        NetworkScriptTest::SetUp();
        GameObject& gameObject = MakeGameObject("Receiver");
        m_Script = &AddScript<NetworkingTests::NetworkProbe>(gameObject);
    }

    // Finds a method by name. The -1 sets no parameter count, as it finds `Count` with one
    // parameter and `Everything` with nine.
    ScriptingMethodPtr Method(const char* name) const
    {
        return quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<NetworkingTests::NetworkProbe>(), name, -1);
    }

    // Takes the stream by value, so reading the parameters does not use up the caller's stream.
    // `lines`, if given, receives what was reported during the call.
    bool Invoke(const char* method, NetKit::BitStream stream, std::vector<std::string>* lines = nullptr)
    {
        ArrivingRPCInfo info;
        // Milliseconds here, seconds in the script: 2500.0 arrives as the 2.5 in "info 2.5 4
        // 1/9/1".
        info.timestampMs = 2500.0;
        info.senderPlayerID = 4;
        info.viewID = NetworkViewID{1, 9, NetworkViewID::kScene};
        ReportCapture capture;
        const bool invoked = InvokeArrivingRPC(*m_Script, Method(method), stream, info, nullptr);
        if (lines != nullptr)
            *lines = capture.Messages();
        return invoked;
    }

    QuarnBehaviour* m_Script = nullptr;
};

TEST_F(NetworkRPCInvoke, EveryParameterKindArrives)
{
    NetKit::BitStream stream;
    StatePacker packer(stream, nullptr, nullptr, 0, false);
    bool flag = true;
    int32_t number = -12, player = 3;
    float ratio = 0.5f;
    packer.SerializeBool(flag);
    packer.SerializeInt(number);
    packer.SerializeFloat(ratio, 0.0f);
    // The string goes into the stream directly, between two packer calls. Both write to the same
    // stream, so it lands in fourth place, where `name` is expected.
    stream.WriteCompressedString("Bank");
    // A player travels as a plain integer and reaches the script as `NetworkPlayer` with index 3.
    packer.SerializeInt(player);
    NetworkViewID view{0, 42, NetworkViewID::kAllocated};
    packer.SerializeViewId(view);
    Vector3f at(1.0f, 2.0f, 3.0f);
    Quaternionf turn(0.0f, 0.0f, 0.0f, 1.0f);
    packer.SerializeVector3(at, 0.0f);
    packer.SerializeQuaternion(turn, 0.0f);
    // Eight values were written for nine parameters. The last, `NetworkMessageInfo`, takes nothing
    // from the stream and is filled from the `ArrivingRPCInfo` in `Invoke`.
    EXPECT_TRUE(Invoke("Everything", stream));
    EXPECT_EQ(NetworkingTests::g_Calls,
              std::vector<std::string>{"true -12 0.5 Bank player 3 view 0/42/0 at 1,2,3 turn 1 info 2.5 4 1/9/1"});
}

TEST_F(NetworkRPCInvoke, ArraysArriveAsCountAndBlob)
{
    NetKit::BitStream stream;
    const int32_t numbers[] = {5, -6, 7};
    // Each array is a 32-bit count followed by its raw elements: 3 integers take 12 bytes, and the
    // 2 points below take 2 * 3 floats, or 24 bytes.
    stream.Write(int32_t(3));
    stream.WriteBytes(numbers, sizeof numbers);
    const float points[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    stream.Write(int32_t(2));
    stream.WriteBytes(points, sizeof points);
    const bool flags[] = {true, false};
    stream.Write(int32_t(2));
    stream.WriteBytes(flags, sizeof flags);
    // A count of zero has no bytes after it and must still arrive as an array object, because
    // `Arrays` asks it for its length.
    stream.Write(int32_t(0));
    EXPECT_TRUE(Invoke("Arrays", stream));
    EXPECT_EQ(NetworkingTests::g_Calls, std::vector<std::string>{"numbers 5 -6 7 points 1,2,3 4,5,6 flags 2 bytes 0"});
}

TEST_F(NetworkRPCInvoke, WhatDoesNotMatchIsReportedAndNotCalled)
{
    const std::string mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the "
                                 "function declaration. '%s' of 'NetworkProbe'.";
    const auto line = [&](const char* method) {
        std::string text = mismatch;
        // The "%s" is only a marker, replaced as text: its two characters give way to the method
        // name.
        text.replace(text.find("%s"), 2, method);
        return text;
    };
    // Count and data size are set separately so that they can disagree.
    const auto arrays = [](int32_t count, size_t bytes) {
        NetKit::BitStream stream;
        stream.Write(count);
        std::vector<uint8_t> data(bytes, 1);
        stream.WriteBytes(data.data(), data.size());
        return stream;
    };
    struct Case
    {
        const char* name;
        const char* method;
        NetKit::BitStream stream;
    };
    // Each stream fails at a different check. For example, 100 integers would need 400 bytes where
    // only 12 follow, and `Name` gets one 32-bit value with no characters behind it.
    const std::vector<Case> cases = {
        {"string arrays", "Names", arrays(1, 8)},
        {"no bits at all", "Count", NetKit::BitStream()},
        {"a negative count", "Arrays", arrays(-1, 0)},
        {"a count past the bits left", "Arrays", arrays(100, 12)},
        {"a count beyond the limit", "Arrays", arrays(kMaxRPCArrayLength + 1, 0)},
        {"a string cut short", "Name", arrays(0x7FFF0000, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        EXPECT_FALSE(Invoke(c.method, c.stream, &lines));
        EXPECT_EQ(lines, std::vector<std::string>{line(c.method)});
    }
    // Decoding has to finish before the script runs: a method entered with part of its parameters
    // would have left a line here.
    EXPECT_TRUE(NetworkingTests::g_Calls.empty());
}

TEST_F(NetworkRPCInvoke, ALongStringArrivesCutAndARaisedExceptionFails)
{
    NetKit::BitStream stream;
    const std::string text(5000, 'x');
    // Written past the kit's limit by hand: count, 7-bit flag, characters.
    stream.Write(uint16_t(5000));
    // The flag announces 7-bit characters, so the loop must write exactly 7 bits for each; 'x' is
    // 120 and fits.
    stream.Write(true);
    for (char c : text)
        stream.WriteBits(uint8_t(c), 7);
    EXPECT_TRUE(Invoke("Name", stream));
    // An overlong string is shortened and not refused: 5000 characters were sent, 4096 arrive, and
    // the call still succeeds.
    EXPECT_EQ(NetworkingTests::g_Calls, std::vector<std::string>{"name 4096"});

    NetworkingTests::g_RaiseInCall = true;
    NetKit::BitStream count;
    count.Write(int32_t(1));
    std::vector<std::string> lines;
    // The one integer decodes correctly, so the false result comes from the exception, which ends
    // up as a report line and does not leave `InvokeArrivingRPC`.
    EXPECT_FALSE(Invoke("Count", count, &lines));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("the call failed"), std::string::npos) << lines[0];
}
}  // namespace network_rpc_tests
