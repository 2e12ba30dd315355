// The connection tester against the kit's connection tester on loopback (a
// connection back, the answer 254, NAT types, no answer for 60 s of the kit's
// clock), the echo request's bytes and checksum, and the ping routine's
// refusals. Pings that reach the network run in a private network namespace
// (NetworkPingNamespace.sh sets OMBRA_PING_NAMESPACE); elsewhere they skip.

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Platform/NetKit/NetKitTesting.h"
#include "Platform/NetKit/Servers/NetKitServers.h"
#include "Runtime/OnlineServices/Networking/ConnectionTester.h"
#include "Runtime/OnlineServices/Networking/NetworkPing.h"
#include "Runtime/OnlineServices/Networking/Tests/NetworkTestSupport.h"

namespace connection_tester_tests
{
using namespace network_test;

// Pairs the kit's tester on loopback with a manager pointed at it, so that a test drives the whole
// exchange through TestConnection and watches m_ConnectionTestStatus.
class ConnectionTest : public NetworkTest
{
protected:
    std::unique_ptr<NetKitServers::ConnectionTester> StartTester(NetKitServers::ConnectionTesterScript script)
    {
        auto tester = std::make_unique<NetKitServers::ConnectionTester>(NetKitServers::ServerLimits{}, script);
        tester->SetLogHandler([](const std::string&) {});
        // Port 0 lets the system pick a free port; the tests take the real one from Address().
        EXPECT_TRUE(tester->Start("127.0.0.1", 0));
        return tester;
    }

    // A listening manager whose tests go to `tester`, on UDP peers.
    NetworkManager* Manager(NetKit::SystemAddress tester)
    {
        NetworkManager* manager = MakeManager(NetKit::Backend::Udp);
        StartPeer(*manager, true);
        manager->m_ConnectionTesterAddress = tester;
        manager->m_DebugLevel = 1;
        return manager;
    }

    // Sets the default backend to Null before pumping, which ends the Udp default a test chose for
    // its TestConnection call. Returns what Pump returns, so callers assert on it.
    static bool PumpUntilStatus(NetworkManager& manager, int32_t status)
    {
        NetKit::SetDefaultBackend(NetKit::Backend::Null);
        return Pump({&manager}, [&] { return manager.m_ConnectionTestStatus == status; });
    }
};

TEST_F(ConnectionTest, NatTypesGiveTheirStatuses)
{
    // NAT type, then the expected status. Types 0 to 4 each have a status of their own; 9 and -1
    // lie outside that range and give -2, the status a time-out also ends in.
    const std::pair<int, int32_t> cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {9, -2}, {-1, -2}};
    for (const auto& [type, status] : cases)
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(ConnectionTester::StatusForNatType(type), status);
    }
}

TEST_F(ConnectionTest, TheServiceAnswersEachWay)
{
    struct Case
    {
        const char* name;
        // The first member says whether the tester connects back, the second is the NAT type it
        // answers with.
        NetKitServers::ConnectionTesterScript script;
        bool natTypeDetection;
        int32_t status;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a connection back", {true, 0}, false, 2, ""},
        {"the answer 254", {false, 0}, false, 3, ""},
        {"a full-cone NAT", {true, 1}, true, 7, "Starting NAT connection test."},
        {"a symmetric NAT", {true, 4}, true, 6, "Starting NAT connection test."},
        {"an unknown NAT type", {true, 9}, true, -2, "Connection Tester returned invalid NAT type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new tester and manager, so no status or peer carries over from the case
        // before.
        std::unique_ptr<NetKitServers::ConnectionTester> tester = StartTester(c.script);
        NetworkManager* manager = Manager(tester->Address());
        ReportCapture capture;
        // Udp is the default only around TestConnection, since PumpUntilStatus changes it again.
        NetKit::SetDefaultBackend(NetKit::Backend::Udp);
        manager->TestConnection(c.natTypeDetection);
        // A failed ASSERT leaves the whole test, so the later cases do not run after a status that
        // never came.
        ASSERT_TRUE(PumpUntilStatus(*manager, c.status));
        ASSERT_NE(manager->GetConnectionTester(), nullptr);
        EXPECT_EQ(manager->GetConnectionTester()->GetPhase(), ConnectionTester::kIdle);
        // The tester's peer goes once a status is set.
        EXPECT_FALSE(manager->GetConnectionTester()->GetPeer()->IsActive());
        if (!c.line.empty())
        {
            // Looks for one exact line among those captured; other lines may come before or after
            // it.
            const std::vector<std::string> lines = capture.Messages();
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        }
        // Picks out the case of the answer 254. Its line is built at run time because it contains
        // the port the manager listens on.
        if (!c.natTypeDetection && c.status == 3)
        {
            const std::vector<std::string> lines = capture.Messages();
            const std::string request =
                "Connection Tester requesting test on external IP and port " + std::to_string(manager->GetListenPort());
            EXPECT_NE(std::find(lines.begin(), lines.end(), request), lines.end());
        }
        // The manager goes before the tester it talked to, which lives until the end of the
        // iteration.
        DestroySingleObject(manager);
    }
}

TEST_F(ConnectionTest, ATestWithoutAnAnswerTimesOutAfterSixtySeconds)
{
    // Time is moved by hand, so the test need not wait out the real 60 seconds.
    NetKitTesting::VirtualClock clock;
    // Nothing listens there: the connection never comes up.
    NetworkManager* manager = Manager(Address("127.0.0.1:9"));
    NetKit::SetDefaultBackend(NetKit::Backend::Udp);
    manager->TestConnection(false);
    NetKit::SetDefaultBackend(NetKit::Backend::Null);
    // -1 is the status while the test is still running; it must not have failed already before the
    // clock moves.
    EXPECT_EQ(manager->m_ConnectionTestStatus, -1);
    ReportCapture capture;
    // The time-out is judged before any packet of the frame.
    clock.Advance(61000);
    manager->NetworkUpdate();
    EXPECT_EQ(manager->m_ConnectionTestStatus, -2);
    const std::vector<std::string> lines = capture.Messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Timeout during connection test"), lines.end());
}

// --- ping ----------------------------------------------------------------------------------------

TEST(NetworkPing, TheEchoRequestIs64BytesWithItsChecksum)
{
    // RFC 1071's example: 0001 f203 f4f5 f6f7 sums to ddf2, complemented 220d.
    const uint8_t words[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(InternetChecksum(words, sizeof words), 0x220d);
    const uint8_t odd[] = {0x01, 0x02, 0x03};
    // An odd last byte counts as the high half of a word: 0x0102 + 0x0300 is 0x0402, whose
    // complement is 0xfbfd. The cast is needed because ~ works on int and would set the upper bits
    // too.
    EXPECT_EQ(InternetChecksum(odd, sizeof odd), uint16_t(~(0x0102 + 0x0300)));

    uint8_t packet[kPingPacketSize];
    BuildEchoRequest(packet, false, 0x1234, 1);
    // Type 8 with code 0 is an ICMP echo request.
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    // The identifier is stored high byte first, so 0x1234 puts 0x12 in byte 4; byte 7 is the low
    // byte of the sequence number.
    EXPECT_EQ(packet[4], 0x12);
    EXPECT_EQ(packet[7], 1);
    for (size_t i = kPingHeaderSize; i < kPingPacketSize; ++i)
        ASSERT_EQ(packet[i], 'X') << i;
    // A packet with its checksum in place sums to zero.
    EXPECT_EQ(InternetChecksum(packet, sizeof packet), 0);
    BuildEchoRequest(packet, true, 0x1234, 1);
    // 128 is the ICMPv6 echo request. Its checksum also covers the IP addresses, which
    // BuildEchoRequest is not given, so the field stays zero.
    EXPECT_EQ(packet[0], 128);
    EXPECT_EQ(packet[2], 0);
    EXPECT_EQ(packet[3], 0);
}

// Has the signature of getaddrinfo so it can take its place, and fails without writing the result
// pointer.
int FailingResolver(const char*, const char*, const struct addrinfo*, struct addrinfo**)
{
    return EAI_NONAME;
}

// The fixture has the same name as the function under test, so inside it the function has to be
// called with a leading ::.
class PingRoutine : public NetworkTest
{
protected:
    void TearDown() override
    {
        // The resolver outlives a single test; without this reset, FailingResolver could still be
        // set when the next one starts.
        SetPingResolver(nullptr);
        NetworkTest::TearDown();
    }

    // Runs the routine on this thread; the lines it reported.
    static std::vector<std::string> Run(PingRecord* record)
    {
        // Takes a further reference for the run, so the caller can still read the record
        // afterwards and release its own.
        AcquirePingRecord(record);
        ReportCapture capture;
        ::PingRoutine(record);
        return capture.Messages();
    }

    // Only the presence of the variable counts, not its value.
    static bool InNamespace() { return std::getenv("OMBRA_PING_NAMESPACE") != nullptr; }
};

TEST_F(PingRoutine, AddressesThatCannotBePingedSendNothing)
{
    struct Case
    {
        const char* address;
        bool failingResolver;
        const char* line;
    };
    // The third address is well formed, so its refusal can come only from the failing resolver,
    // though the line is the same as for malformed text.
    const Case cases[] = {
        {"", false, "No IP present in PingTime structure."},
        {"not an address", false, "Incorrectly formatted IP address."},
        {"127.0.0.1", true, "Incorrectly formatted IP address."},
        {"::ffff:127.0.0.1", false, "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        SetPingResolver(c.failingResolver ? &FailingResolver : nullptr);
        PingRecord* record = NewPingRecord(c.address);
        // Compares the whole list, so a second reported line would fail the case as well.
        EXPECT_EQ(Run(record), std::vector<std::string>{c.line});
        // A refused address never becomes done, so code that waits on IsPingDone alone would wait
        // forever.
        EXPECT_FALSE(IsPingDone(record));
        EXPECT_EQ(GetPingTime(record), -1);
        ReleasePingRecord(record);
    }
}

TEST_F(PingRoutine, ALoopbackPingIsAnsweredOnThePingThread)
{
    if (!InNamespace())
        GTEST_SKIP() << "needs a private network namespace (NetworkPingNamespace.sh)";
    NetworkManager* manager = MakeManager();
    PingRecord* record = manager->QueuePing("127.0.0.1");
    ASSERT_TRUE(Pump({manager}, [&] { return IsPingDone(record); }));
    // Zero is allowed because a loopback answer can take less than a millisecond.
    EXPECT_GE(GetPingTime(record), 0);
    EXPECT_LT(GetPingTime(record), 1000);
    ReleasePingRecord(record);
    // Queued pings the thread never took are released with the manager.
    ReleasePingRecord(manager->QueuePing("127.0.0.1"));
    ReleasePingRecord(manager->QueuePing("127.0.0.1"));
    DestroySingleObject(manager);
}

TEST_F(PingRoutine, APingWithoutAnAnswerStoresMinusOneAfterASecond)
{
    if (std::getenv("OMBRA_PING_NO_ECHO") == nullptr)
        GTEST_SKIP() << "needs a network namespace that ignores echo requests (NetworkPingNamespace.sh)";
    PingRecord* record = NewPingRecord("127.0.0.1");
    const auto start = std::chrono::steady_clock::now();
    Run(record);
    // The bound is 900 ms and not the full second, which leaves room for a wait that ends slightly
    // early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // Unlike a refused address, a ping that was sent and got no answer is done; the time is -1 in
    // both cases, so only this flag tells them apart.
    EXPECT_TRUE(IsPingDone(record));
    EXPECT_EQ(GetPingTime(record), -1);
    ReleasePingRecord(record);
}
}  // namespace connection_tester_tests
