// Addresses and GUIDs as text, name resolution through the seam, the
// message-id table.

#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_address
{
using namespace netkit_test;

struct ParseCase
{
    const char* text;
    std::uint16_t port;
    bool parses;
    std::uint32_t address;
    std::uint16_t expectedPort;
};

TEST(NetKitAddress, TextForms)
{
    const std::vector<ParseCase> cases = {
        {"127.0.0.1", 5000, true, 0x7F000001u, 5000},
        {"localhost", 7, true, 0x7F000001u, 7},
        {"10.1.2.3:23466", 0, true, 0x0A010203u, 23466},
        {"localhost:65535", 1, true, 0x7F000001u, 65535},
        {"255.255.255.255", 65535, true, 0xFFFFFFFFu, 65535},
        {"0.0.0.1", 1, true, 1u, 1},
        {"", 1, false, 0, 0},
        {"1.2.3", 1, false, 0, 0},
        {"1.2.3.256", 1, false, 0, 0},
        {"1.2.3.4:65536", 1, false, 0, 0},
        {"1.2.3.4:", 1, false, 0, 0},
        {"1.2.3.4:12a", 1, false, 0, 0},
    };
    // Names that are no dotted address go to the resolver: here one that
    // knows none, so nothing reaches the system's.
    NetKitTesting::SetNameResolver([](const char*, std::uint32_t*, void*) { return false; }, nullptr);
    for (const ParseCase& c : cases)
    {
        SystemAddress address;
        EXPECT_EQ(address.FromString(c.text, c.port), c.parses) << c.text;
        if (c.parses)
        {
            EXPECT_EQ(address.binaryAddress, c.address) << c.text;
            EXPECT_EQ(address.port, c.expectedPort) << c.text;
        }
        else
        {
            EXPECT_TRUE(address.IsUnassigned()) << c.text;
        }
    }
    // The resolver is set outside any address object, so it is put back for the tests that follow.
    NetKitTesting::SetNameResolver(nullptr, nullptr);

    SystemAddress address{0xC0A80001u, 80};
    EXPECT_EQ(address.ToString(), "192.168.0.1:80");
    EXPECT_EQ(address.ToString(false), "192.168.0.1");
    EXPECT_TRUE(kUnassignedSystemAddress.IsUnassigned());
    EXPECT_EQ(kUnassignedSystemAddress.ToString(), "255.255.255.255:65535");
    // Order goes by address first and port second: port 9 on address 1 still sorts before port 0
    // on address 2.
    EXPECT_TRUE((SystemAddress{1, 2} < SystemAddress{1, 3}));
    EXPECT_TRUE((SystemAddress{1, 9} < SystemAddress{2, 0}));
}

TEST(NetKitAddress, HostNamesGoThroughTheResolver)
{
    struct Asked
    {
        std::vector<std::string> names;
    } asked;
    // The lambda captures nothing and reaches the record through the user pointer. It answers one
    // name and refuses the others.
    NetKitTesting::SetNameResolver(
        [](const char* host, std::uint32_t* address, void* user) {
            static_cast<Asked*>(user)->names.emplace_back(host);
            if (std::string(host) != "master.test")
                return false;
            *address = 0x0A000002u;
            return true;
        },
        &asked);
    SystemAddress address;
    EXPECT_TRUE(address.FromString("master.test", 23466));
    EXPECT_EQ(address.ToString(), "10.0.0.2:23466");
    EXPECT_FALSE(address.FromString("unknown.test:1"));
    // A failed lookup leaves the earlier address and port as they were.
    EXPECT_EQ(address.ToString(), "10.0.0.2:23466");
    // Dotted addresses and "localhost" never ask.
    EXPECT_TRUE(address.FromString("localhost", 1));
    EXPECT_TRUE(address.FromString("1.2.3.4", 1));
    EXPECT_EQ(asked.names, (std::vector<std::string>{"master.test", "unknown.test"}));
    // asked lives on this stack frame, so the resolver that points to it must be gone before the
    // test returns.
    NetKitTesting::SetNameResolver(nullptr, nullptr);
}

TEST(NetKitAddress, GuidText)
{
    Guid guid;
    EXPECT_TRUE(guid.IsUnassigned());
    EXPECT_EQ(guid.systemIndex, 0xFFFF);
    // The unassigned value is all 64 bits set, 2^64 - 1 in decimal.
    EXPECT_EQ(guid.ToString(), "18446744073709551615");
    EXPECT_TRUE(guid.FromString("1234567890123"));
    EXPECT_EQ(guid.g, 1234567890123ull);
    EXPECT_EQ(guid.ToString(), "1234567890123");
    // 18446744073709551616 is 2^64, one more than fits, and must not wrap to 0; "-1" must not wrap
    // to the unassigned value. guid.g is checked after each to show that a refused text changes
    // nothing.
    for (const char* bad : {"", "12a", "-1", "18446744073709551616", "123456789012345678901"})
    {
        EXPECT_FALSE(guid.FromString(bad)) << bad;
        EXPECT_EQ(guid.g, 1234567890123ull) << bad;
    }
    // Equality is the 64-bit value: the index is the holder's own.
    EXPECT_EQ((Guid{5, 1}), (Guid{5, 2}));
    // Every peer has a GUID of its own.
    PeerPtr a(CreatePeer(Backend::Udp));
    PeerPtr b(CreatePeer(Backend::Udp));
    EXPECT_FALSE(a->GetGuid().IsUnassigned());
    EXPECT_NE(a->GetGuid(), b->GetGuid());
}

TEST(NetKitAddress, MessageIdsTheEngineNames)
{
    // The numbers are written out, so a shifted or renumbered enumerator fails here even if the
    // code that uses it still compiles.
    const std::vector<std::pair<int, std::uint8_t>> ids = {
        {1, kIdConnectedPing},
        {11, kIdRemoteProcedureCall},
        {14, kIdConnectionRequestAccepted},
        {15, kIdConnectionAttemptFailed},
        {16, kIdAlreadyConnected},
        {17, kIdNewIncomingConnection},
        {18, kIdNoFreeIncomingConnections},
        {19, kIdDisconnectionNotification},
        {20, kIdConnectionLost},
        {21, kIdPublicKeyMismatch},
        {22, kIdConnectionBanned},
        {23, kIdInvalidPassword},
        {26, kIdModifiedPacket},
        {27, kIdTimestamp},
        {28, kIdPong},
        {69, kIdNatTargetNotConnected},
        {71, kIdNatTargetConnectionLost},
        {73, kIdNatPunchthroughFailed},
        {74, kIdNatPunchthroughSucceeded},
        {75, kIdDatabaseQueryRequest},
        {76, kIdDatabaseUpdateRow},
        {77, kIdDatabaseRemoveRow},
        {78, kIdDatabaseQueryReply},
        {79, kIdDatabaseUnknownTable},
        {80, kIdDatabaseIncorrectPassword},
        {108, kIdNatTypeDetectionResult},
    };
    for (const auto& [value, id] : ids)
    {
        EXPECT_EQ(int(id), value);
        EXPECT_NE(MessageIdMeaning(value), nullptr) << value;
    }
    // Null marks an id without a meaning, so a caller has to test the result before printing it.
    EXPECT_EQ(MessageIdMeaning(127), nullptr);
    EXPECT_EQ(MessageIdMeaning(200), nullptr);
}
}  // namespace netkit_address
