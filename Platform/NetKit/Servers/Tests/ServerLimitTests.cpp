// What every server shares: it binds where asked, stops by itself at its
// limits and says goodbye to its connections.

#include "Platform/NetKit/Servers/Tests/ServerTestSupport.h"

namespace netkit_server_limits
{
using namespace netkit_servers_test;

TEST(NetKitServers, StopAtTheMessageLimitAndNotifyTheirConnections)
{
    // Declared before the server: the log handler keeps a pointer to lines, so lines must be
    // destroyed last.
    ServerLines lines;
    ServerLimits limits;
    limits.maxMessages = 3;
    auto tester = StartServer<ConnectionTester>(lines, limits, ConnectionTesterScript{});
    ASSERT_TRUE(tester);
    EXPECT_TRUE(tester->IsRunning());
    EXPECT_EQ(tester->Address().ToString(false), "127.0.0.1");
    PeerPtr client = StartPeer();
    ASSERT_TRUE(ConnectTo(client.get(), *tester));  // message 1: the connection
    const SystemAddress at = tester->Address();
    // With the connection as message 1, these two requests are messages 2 and 3. The third reaches
    // maxMessages and the server stops itself; nothing here calls Stop().
    SendBytes(client.get(), at, {kIdNatTypeDetectionRequest});
    SendBytes(client.get(), at, {kIdNatTypeDetectionRequest});
    EXPECT_TRUE(tester->WaitUntilStopped(5));
    EXPECT_EQ(tester->GetStopReason(), StopReason::MessageLimit);
    EXPECT_EQ(tester->MessagesHandled(), 3u);
    // A stop at a limit must still tell the connected client, not just drop it.
    EXPECT_TRUE(WaitForId(client.get(), kIdDisconnectionNotification));
    EXPECT_EQ(lines.CountContaining("tester: stopped (its message limit) after 3 messages"), 1u);
}

TEST(NetKitServers, StopAtTheTimeLimitAndHoldTheirLimitsToTheBounds)
{
    ServerLines lines;
    ServerLimits limits;
    limits.maxSeconds = 0.2;
    limits.maxConnections = 50;
    limits.maxMessages = 100000;
    auto master = StartServer<MasterServer>(lines, limits, MasterServerScript{});
    ASSERT_TRUE(master);
    // The 50 connections and 100000 messages asked for come down to 8 and 1000. The 0.2 s lies
    // within its bound and stays, so the time limit is the one that ends this run.
    EXPECT_EQ(lines.CountContaining("at most 8 connections, 1000 messages, 0.2 s"), 1u);
    EXPECT_TRUE(master->WaitUntilStopped(5));
    EXPECT_EQ(master->GetStopReason(), StopReason::TimeLimit);
    // Asked to stop, and started again.
    ASSERT_TRUE(master->Start("127.0.0.1", 0));
    EXPECT_FALSE(master->Start("127.0.0.1", 0)) << "runs already";
    master->Stop();
    EXPECT_FALSE(master->IsRunning());
}

TEST(NetKitServers, AServerThatCannotBindSaysSo)
{
    ServerLines lines;
    // Built directly, because StartServer() returns null when Start() fails and the server could
    // not be examined afterwards.
    NatFacilitator facilitator(ServerLimits{}, PunchOutcome::Punch);
    lines.Attach(facilitator);
    // An address of a documentation network: no interface here has it.
    EXPECT_FALSE(facilitator.Start("192.0.2.1", 0));
    EXPECT_FALSE(facilitator.IsRunning());
    EXPECT_EQ(lines.CountContaining("facilitator: cannot listen on 192.0.2.1 port 0"), 1u);
}
}  // namespace netkit_server_limits
