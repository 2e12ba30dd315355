// The master-server client: construction and the idle frame, the service's
// messages (scripted packets), the host list, internal addresses, the
// registration guards, and a host registered with the kit's master server on
// loopback and found again by a query, on the kit's virtual clock.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <limits>
#include <memory>

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetKitTesting.h"
#include "Platform/NetKit/Servers/NetKitServers.h"
#include "Runtime/OnlineServices/Networking/MasterServerInterface.h"
#include "Runtime/OnlineServices/Networking/Tests/NetworkTestSupport.h"

namespace master_server_tests
{
using namespace network_test;

// One fake interface of a list CollectAddressSlots walks.
struct FakeInterface
{
    // The members point at each other: entry.ifa_name refers to name's buffer and entry.ifa_addr
    // to address. A node must therefore stay where it was built; copying or moving one would leave
    // the pointers aimed at the old object.
    ifaddrs entry{};
    sockaddr_in address{};
    std::string name;
};

// Builds a linked list like the one getifaddrs returns, one node per pair of address and up flag,
// in the order given. The returned vector owns the nodes, so it must outlive any walk that starts
// at interfaces[0]->entry. Holding each node by unique_ptr keeps its address fixed while the
// vector grows.
std::vector<std::unique_ptr<FakeInterface>> Interfaces(const std::vector<std::pair<const char*, bool>>& list)
{
    std::vector<std::unique_ptr<FakeInterface>> interfaces;
    for (const auto& [ip, up] : list)
    {
        auto item = std::make_unique<FakeInterface>();
        item->name = "if" + std::to_string(interfaces.size());
        item->address.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &item->address.sin_addr);
        // Taken only after name has its final text, since a later assignment could move the
        // characters to another buffer.
        item->entry.ifa_name = item->name.data();
        item->entry.ifa_flags = up ? IFF_UP : 0;
        item->entry.ifa_addr = reinterpret_cast<sockaddr*>(&item->address);
        // Links the previous node to this one. The last node keeps the null ifa_next from its
        // value initialisation, which ends the walk.
        if (!interfaces.empty())
            interfaces.back()->entry.ifa_next = &item->entry;
        interfaces.push_back(std::move(item));
    }
    return interfaces;
}

// Fills the slots the way an address collector does, but with one fixed address, so what a
// registration sends does not depend on the interfaces of the machine running the tests.
size_t OneAddress(AddressSlots& slots)
{
    // AddressSlots is passed by reference, so sizeof covers the whole array and not a pointer.
    // Clearing it first leaves zero bytes after the address and in every other slot.
    std::memset(slots, 0, sizeof slots);
    std::strcpy(slots[0], "192.168.1.5");
    return 1;
}

// Fixture that puts a NetworkManager and a MasterServerInterface side by side on virtual time. A
// test calls Install first, since both manager pointers are null until then; after that it either
// feeds packets straight to the handler with LinesOf or lets real peers talk through PumpBoth and
// AdvanceSeconds.
class MasterServerClient : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // The clock exists before Install creates the managers, so any time they read from the kit
        // is virtual from the start.
        m_Clock = std::make_unique<NetKitTesting::VirtualClock>();
    }

    void TearDown() override
    {
        // Both manager entries are emptied before the base class tears down, so a lookup made
        // during that teardown cannot find these two objects.
        SetGameManager(ManagerIndex::MasterServerInterface, nullptr);
        SetGameManager(ManagerIndex::NetworkManager, nullptr);
        NetworkTest::TearDown();
        // Released last, so the base teardown still runs on virtual time.
        m_Clock.reset();
    }

    // Both managers in their entries; peers of `backend`.
    void Install(NetKit::Backend backend = NetKit::Backend::Null)
    {
        // The default backend matters only while the two managers are constructed. It goes back to
        // Null right after, so a Udp choice does not leak into peers made later.
        NetKit::SetDefaultBackend(backend);
        m_Network = Make<NetworkManager>();
        m_Master = Make<MasterServerInterface>();
        NetKit::SetDefaultBackend(NetKit::Backend::Null);
        SetGameManager(ManagerIndex::NetworkManager, m_Network);
        SetGameManager(ManagerIndex::MasterServerInterface, m_Master);
        m_Master->m_CollectAddresses = &OneAddress;
    }

    // Passes one scripted packet directly to HandleMasterServerPacket, with no peer involved, and
    // returns the lines reported during that call. The default sender is the address that the
    // expected lines in the tests quote.
    std::vector<std::string> LinesOf(const std::vector<uint8_t>& bytes,
                                     NetKit::SystemAddress sender = Address("10.0.0.2:7000"))
    {
        NetKit::Packet packet;
        packet.systemAddress = sender;
        packet.length = uint32_t(bytes.size());
        // The size is given in bits as well as bytes, and the two must agree: a packet of 5 bytes
        // has a bitSize of 40.
        packet.bitSize = packet.length * 8;
        // The packet only points at its bytes and needs them writable, hence a local copy that
        // lives until the handler has returned.
        std::vector<uint8_t> copy = bytes;
        packet.data = copy.data();
        ReportCapture capture;
        m_Master->HandleMasterServerPacket(packet);
        return capture.Messages();
    }

    // The kit's master server on loopback, quiet.
    std::unique_ptr<NetKitServers::MasterServer> StartMasterServer(NetKitServers::MasterServerScript script = {})
    {
        // Port 0 in Start lets the system choose a free port, so parallel runs do not collide;
        // tests read the real one from Address(). The empty log handler keeps the server's own log
        // out of the test output.
        auto server = std::make_unique<NetKitServers::MasterServer>(NetKitServers::ServerLimits{}, std::move(script));
        server->SetLogHandler([](const std::string&) {});
        EXPECT_TRUE(server->Start("127.0.0.1", 0));
        return server;
    }

    // Runs both managers' frames until done() holds, and returns false after ten seconds. The
    // kit's clock is not moved here, so however long this takes, no virtual timeout or refresh
    // interval passes.
    bool PumpBoth(const std::function<bool()>& done)
    {
        // steady_clock is real time. A deadline on the kit's clock would never be reached in this
        // loop, because nothing in it advances that clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_Network->NetworkUpdate();
            m_Master->NetworkUpdate();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The kit's clock moved a second at a time, both managers' frames and
    // every running peer's thread passing in between (so connections stay
    // alive with their keep-alive pings).
    void AdvanceSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
        {
            m_Clock->Advance(1000);
            // GetQueryPeer() can be null once the client was cleaned up, and a peer that is not
            // active has no running thread to wait for, so both are passed over.
            for (NetKit::Peer* peer : {m_Network->GetPeer(), m_Master->GetQueryPeer()})
                if (peer != nullptr && peer->IsActive())
                    NetKitTesting::WaitForUpdate(peer);
            m_Network->NetworkUpdate();
            m_Master->NetworkUpdate();
        }
    }

    std::unique_ptr<NetKitTesting::VirtualClock> m_Clock;
    NetworkManager* m_Network = nullptr;
    MasterServerInterface* m_Master = nullptr;
};

// Checks the state a new client starts in: the default port 23466 with a zero address, row id -1
// for "not registered", and an update rate of 10. The query peer exists but is not active.
TEST_F(MasterServerClient, ConstructionMakesAnIdleClientWithAQueryPeerNeverStarted)
{
    Install();
    EXPECT_EQ(m_Master->GetMasterServerAddress(), (NetKit::SystemAddress{0, 23466}));
    ASSERT_NE(m_Master->GetQueryPeer(), nullptr);
    EXPECT_FALSE(m_Master->GetQueryPeer()->IsActive());
    EXPECT_EQ(m_Master->GetRowId(), -1);
    EXPECT_EQ(m_Master->m_UpdateRate, 10);
    EXPECT_TRUE(m_Master->m_MasterServerHost.empty());
    ReportCapture capture;
    // Frames of an idle client must have no effect at all: no reported line, and no datagram
    // counted by the query peer.
    for (int i = 0; i < 3; ++i)
        m_Master->NetworkUpdate();
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(m_Master->GetQueryPeer()->GetStatistics().datagramsSent, 0u);
    // Cleanup destroys the query peer; a frame after it does nothing.
    m_Master->CleanupBeforeDestroy();
    EXPECT_EQ(m_Master->GetQueryPeer(), nullptr);
    m_Master->NetworkUpdate();
}

// Runs one scripted message after another through the same client. Lines and script events are
// compared per case, but the client's own state carries over from case to case, which the last
// check relies on.
TEST_F(MasterServerClient, TheServicesMessagesGiveTheirLinesAndEvents)
{
    Install();
    m_Network->m_DebugLevel = 1;
    // Builds a message as its id byte followed by the payload bytes.
    const auto message = [](uint8_t id, std::initializer_list<uint8_t> rest) {
        std::vector<uint8_t> bytes{id};
        bytes.insert(bytes.end(), rest);
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
        std::vector<std::string> scripts;
    };
    // Numbers in the payload are four bytes, high byte first: {0, 0, 0, 7} reads as 7. A text is
    // its length in that form and then its characters, so a length of 5 is followed by the five
    // letters of "hello", while a length of 10 with two characters left is refused.
    const std::vector<Case> cases = {
        {"unknown table", message(79, {}), {"Unkown game type"}, {}},
        {"wrong password", message(80, {}), {"Incorrect master server password"}, {}},
        {"row id", message(200, {0, 0, 0, 7}), {"Received identifier 7 from master server"}, {"OnMasterServerEvent 3"}},
        {"row id cut short",
         message(200, {0, 7}),
         {"Refused a master server message 200 from 10.0.0.2:7000: no row identifier"},
         {}},
        {"text", message(202, {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}), {"Message from master server: hello"}, {}},
        {"text of no bytes", message(202, {0, 0, 0, 0}), {}, {}},
        {"text longer than its message",
         message(202, {0, 0, 0, 10, 'h', 'i'}),
         {"Refused a master server message 202 from 10.0.0.2:7000: a text of 10 bytes in 2"},
         {}},
        {"redirection cut short",
         message(201, {0xFF, 0xFF, 0xFF, 0xFE, 0x10}),
         {"Refused a master server message 201 from 10.0.0.2:7000: a redirection cut short"},
         {}},
        {"attempt failed",
         message(15, {}),
         {"Failed to connect to master server at 10.0.0.2:7000"},
         {"OnFailedToConnectToMasterServer 15"}},
        {"already connected",
         message(16, {}),
         {"Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
          "disconnection."},
         {"OnFailedToConnectToMasterServer 16"}},
        {"disconnected", message(19, {}), {"Disconnected from master server"}, {"OnDisconnectedFromMasterServer 19"}},
        {"lost as a client",
         message(20, {}),
         {"Connection with master server lost"},
         {"OnDisconnectedFromMasterServer 20"}},
        {"banned",
         message(22, {}),
         {"Temporarily banned from the master server"},
         {"OnFailedToConnectToMasterServer 22"}},
        {"anything else", message(99, {}), {"Unknown message from master server (10.0.0.2:7000) 99"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied for each case, because the list is global and would still hold the events of the
        // case before.
        g_ScriptMessages.clear();
        EXPECT_EQ(LinesOf(c.bytes), c.lines);
        EXPECT_EQ(g_ScriptMessages, c.scripts);
    }
    // The 7 comes from the "row id" case. The truncated identifier after it is refused without
    // overwriting the stored one, and the disconnection messages do not reset it either.
    EXPECT_EQ(m_Master->GetRowId(), 7);
}

TEST_F(MasterServerClient, ARedirectionDecodesInvertedAddressesAndQueriesAgain)
{
    Install();
    m_Network->m_DebugLevel = 1;
    const std::vector<uint8_t> bytes = {201, 0xFF, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA, 0x80, 0xFF, 0xFF, 0xFE, 0xC3, 0x55};
    const std::vector<std::string> lines = LinesOf(bytes);
    EXPECT_EQ(m_Master->GetMasterServerAddress(), (NetKit::SystemAddress{1, 0x5BAA}));
    EXPECT_EQ(m_Network->m_FacilitatorAddress.ToString(), "127.0.0.1:50005");
    // The network manager keeps the address that was in use before the redirection, here still the
    // default one.
    EXPECT_EQ(m_Network->m_OldMasterServerAddress, (NetKit::SystemAddress{0, 23466}));
    // Stops the test before lines[0] to lines[2] are indexed in a shorter list.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Redirecting master server host list queries to 0.0.0.1:23466");
    EXPECT_EQ(lines[1], "Changing facilitator location to 127.0.0.1:50005");
    // No game type was ever asked for: the query stops there.
    EXPECT_EQ(lines[2], "Empty game type given in QueryHostList(), aborting query.");
}

// An empty table with the columns the service sends. The order is part of the contract within this
// file, since AddHost fills cells by position: 4 is "NAT", 5 "Game name", 9 "IP address", 10
// "Port". Inserting a column means renumbering there.
NetKit::DatabaseTable ServiceTable()
{
    NetKit::DatabaseTable table;
    const char* names[] = {"__SystemAddress",
                           "__RowId",
                           "__LastUpdate",
                           "__ClientTag",
                           "NAT",
                           "Game name",
                           "Connected players",
                           "Player limit",
                           "Password protected",
                           "IP address",
                           "Port",
                           "GUID",
                           "Comment"};
    // Matched to names by position, so both arrays need the same length, 13, which the loop below
    // also assumes. "IP address" is Binary because its content holds zero bytes.
    const NetKit::ColumnType types[] = {
        NetKit::ColumnType::Text,    NetKit::ColumnType::Numeric, NetKit::ColumnType::Numeric,
        NetKit::ColumnType::Binary,  NetKit::ColumnType::Numeric, NetKit::ColumnType::Text,
        NetKit::ColumnType::Numeric, NetKit::ColumnType::Numeric, NetKit::ColumnType::Numeric,
        NetKit::ColumnType::Binary,  NetKit::ColumnType::Numeric, NetKit::ColumnType::Text,
        NetKit::ColumnType::Text};
    for (size_t i = 0; i < 13; ++i)
        table.AddColumn(names[i], types[i]);
    return table;
}

// Adds one row with the given id. A null name leaves the "Game name" cell unset, and cells 0 to 3
// are not filled at all; the other values are fixed, such as a player limit of 9.
void AddHost(NetKit::DatabaseTable& table, uint32_t id, const char* name, std::string addresses, double port,
             double players = 1.0)
{
    NetKit::DatabaseTable::Row* row = table.AddRow(id);
    row->cells[4].Set(1.0);
    if (name != nullptr)
        row->cells[5].Set(name);
    row->cells[6].Set(players);
    row->cells[7].Set(9.0);
    row->cells[8].Set(1.0);
    // Stored with an explicit length so that the zero padding between slots is kept; text handling
    // could end at the first zero byte.
    row->cells[9].SetBinary(addresses.data(), addresses.size());
    row->cells[10].Set(port);
    row->cells[11].Set("1234");
    row->cells[12].Set("comment");
}

std::string Slots(std::initializer_list<const char*> addresses)
{
    std::string bytes;
    for (const char* address : addresses)
    {
        std::string slot(address);
        slot.resize(16, '\0');
        bytes += slot;
    }
    return bytes;
}

// Of the five rows, three survive. "Bank" is whole. "Angel" keeps its row but loses its addresses,
// as 20 bytes is no whole number of 16-byte slots. Row 3 has no name and row 4 has port 0, so both
// are dropped. "Moorgate" has a slot filled to its last byte and stays.
TEST_F(MasterServerClient, AHostListKeepsTheRowsThatAreWhole)
{
    Install();
    NetKit::DatabaseTable table = ServiceTable();
    // 1e12 players is beyond an int32_t. Converting such a double directly would be undefined
    // behaviour, so the expected result is the largest int32_t, 2147483647.
    AddHost(table, 1, "Bank", Slots({"10.0.0.5", "192.168.0.9"}), 25000, 1e12);
    AddHost(table, 2, "Angel", std::string(20, 'x'), 25001);
    AddHost(table, 3, nullptr, Slots({"10.0.0.6"}), 25002);
    AddHost(table, 4, "Oval", Slots({"10.0.0.7"}), 0);
    // A slot of 16 characters has no terminating byte of its own.
    AddHost(table, 5, "Moorgate", std::string(16, '7'), 25003);
    NetKit::BitStream stream;
    // The message id 78 goes in front of the serialised table.
    stream.Write(uint8_t(78));
    table.Serialize(stream);
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    g_ScriptMessages.clear();
    EXPECT_EQ(LinesOf(bytes),
              (std::vector<std::string>{"Malformed data inside IP information packet. Size was 20.000000",
                                        "Received malformed data in the host list from the master server\n",
                                        "Received malformed data in the host list from the master server\n"}));
    // The event comes once for the whole list, whether or not some rows were dropped.
    EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnMasterServerEvent 4"});
    const std::vector<HostEntry>& hosts = m_Master->GetHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].gameName, "Bank");
    EXPECT_EQ(hosts[0].connectedPlayers, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(hosts[0].playerLimit, 9);
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].guid, "1234");
    ASSERT_EQ(hosts[0].ipAddresses.size(), 2u);
    EXPECT_EQ(hosts[0].ipAddresses[1], "192.168.0.9");
    EXPECT_EQ(hosts[1].gameName, "Angel");
    EXPECT_TRUE(hosts[1].ipAddresses.empty());
    ASSERT_EQ(hosts[2].ipAddresses.size(), 1u);
    // Rebuilding the string through c_str() ends it at its first zero byte, so equality also shows
    // that nothing past the 16 characters was taken in.
    EXPECT_EQ(std::string(hosts[2].ipAddresses[0].c_str()), std::string(16, '7'));

    // A reply that does not decode empties the list and still tells the scripts.
    g_ScriptMessages.clear();
    LinesOf({78, 0xFF});
    EXPECT_TRUE(m_Master->GetHostList().empty());
    EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnMasterServerEvent 4"});
}

TEST_F(MasterServerClient, InternalAddressesSkipLoopbackAndStopAtTen)
{
    std::vector<std::pair<const char*, bool>> list = {{"127.0.0.1", true}, {"10.0.0.1", false}, {"192.168.0.2", true}};
    const char* many[] = {"10.1.0.1", "10.1.0.2", "10.1.0.3", "10.1.0.4",  "10.1.0.5", "10.1.0.6",
                          "10.1.0.7", "10.1.0.8", "10.1.0.9", "10.1.0.10", "10.1.0.11"};
    for (const char* ip : many)
        list.emplace_back(ip, true);
    const auto interfaces = Interfaces(list);
    AddressSlots slots;
    EXPECT_EQ(CollectAddressSlots(&interfaces[0]->entry, slots), 10u);
    EXPECT_STREQ(slots[0], "192.168.0.2");
    EXPECT_STREQ(slots[9], "10.1.0.9");
    const auto loopback = Interfaces({{"127.0.0.1", true}});
    EXPECT_EQ(CollectAddressSlots(&loopback[0]->entry, slots), 0u);
    // slots still held the ten addresses of the first call, so an empty slot 0 shows that the
    // collector clears old content even when it finds nothing.
    EXPECT_STREQ(slots[0], "");
}

// Each refusal has its own line and its own event number, 0 to 2. The third case has both a type
// and a name, so what stops it is that no server is running.
TEST_F(MasterServerClient, RegistrationsThatCannotBeMadeAreRefused)
{
    Install();
    struct Case
    {
        const char* type;
        const char* name;
        std::string line;
        std::string script;
    };
    const Case cases[] = {
        {"", "Bank", "Empty game type given during host registration, aborting", "OnMasterServerEvent 0"},
        {"Metro", "", "Empty game name given during host registration, aborting", "OnMasterServerEvent 1"},
        {"Metro", "Bank", "It's not possible to register a host until it is running.", "OnMasterServerEvent 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        g_ScriptMessages.clear();
        ReportCapture capture;
        m_Master->RegisterHost(c.type, c.name, "");
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.line});
        EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{c.script});
        // A refused registration must not keep the game type it was given, not even "Metro" in the
        // later cases.
        EXPECT_TRUE(m_Master->GetGameType().empty());
    }
    // Without a host name nothing resolves.
    ReportCapture capture;
    // Only the first reported line is compared below; the query may report more after it.
    m_Master->QueryHostList("Metro");
    ASSERT_FALSE(capture.Messages().empty());
    EXPECT_EQ(capture.Messages()[0], "Cannot resolve master server address, you must be connected to the internet "
                                     "before using it or set the address to something accessible to you.");
}

// A server registers with the kit's master server on loopback, is refreshed
// only when its row changed and its name is long enough, and is found by a
// host-list query; the query peer goes after 20 idle seconds.
TEST_F(MasterServerClient, AHostRegistersIsRefreshedAndIsFound)
{
    // Started before the managers so its port is known when the host string is set. As a local it
    // is also destroyed before TearDown, while both managers still exist.
    std::unique_ptr<NetKitServers::MasterServer> service = StartMasterServer();
    Install(NetKit::Backend::Udp);
    StartPeer(*m_Network, true);
    m_Network->m_MaxConnections = 4;
    // The string includes the port, which is needed here because the service listens on whatever
    // port the system gave it and not on the default 23466.
    m_Master->m_MasterServerHost = service->Address().ToString().c_str();

    m_Master->RegisterHost("Metro", "B", "first");
    // RegisterHost only starts the connection. The row is sent once that stands, and the
    // identifier arrives later still, which is why the test pumps until GetRowId() leaves -1.
    EXPECT_TRUE(m_Master->IsRegisteringOnConnect());
    // While connecting, another registration is ignored.
    m_Master->RegisterHost("Other", "C", "");
    EXPECT_EQ(m_Master->GetGameType(), "Metro");
    ASSERT_TRUE(PumpBoth([&] { return m_Master->GetRowId() != -1; }));
    EXPECT_TRUE(Heard("OnMasterServerEvent 3"));
    // Looks the cell up in the service's table at each call, so the same lambda shows the row
    // before and after an update.
    const auto cell = [&](const char* column) {
        const NetKit::DatabaseTable& table = service->Tables().at("Metro");
        return table.GetRow(0).cells[size_t(table.ColumnIndex(column))];
    };
    EXPECT_EQ(cell("Game name").bytes, "B");
    // The host counts itself in both numbers: no players yet gives 0 + 1 = 1, and four allowed
    // connections give a limit of 4 + 1 = 5.
    EXPECT_EQ(cell("Connected players").numeric, 1.0);
    EXPECT_EQ(cell("Player limit").numeric, 5.0);
    EXPECT_EQ(cell("Port").numeric, double(m_Network->GetListenPort()));
    EXPECT_EQ(cell("IP address").bytes, Slots({"192.168.1.5"}));

    // A second registration within 2 s does nothing.
    const unsigned handled = service->MessagesHandled();
    // Only PumpBoth has run since the first registration, so no virtual time has passed and this
    // one falls within the 2 s. The name staying "B" shows it was ignored.
    m_Master->RegisterHost("Metro", "Bank", "second");
    EXPECT_EQ(m_Master->GetGameName(), "B");
    // A one-character name is never refreshed, however the row changes.
    m_Master->m_UpdateRate = 1;
    // Adding a player directly makes the row differ from the registered one, 2 players instead of
    // 1, so the name is the only reason left for sending nothing.
    m_Network->m_Players.push_back(PlayerAt(1, 0, Address("10.0.0.2:7000")));
    AdvanceSeconds(3);
    // A real pause, because the service works independently of these frames: a message sent by
    // mistake needs time to arrive before the unchanged count means anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(service->MessagesHandled(), handled);
    EXPECT_EQ(cell("Connected players").numeric, 1.0);

    // An update whose row did not change sends nothing.
    m_Network->m_Players.clear();
    // Called directly, so neither the update rate nor the frame loop decides the outcome. With the
    // player gone, the row equals the registered one again.
    m_Master->SendHostUpdate();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(service->MessagesHandled(), handled);

    // The query finds the host.
    g_ScriptMessages.clear();
    m_Master->QueryHostList("Metro");
    ASSERT_TRUE(PumpBoth([&] { return Heard("OnMasterServerEvent 4"); }));
    ASSERT_EQ(m_Master->GetHostList().size(), 1u);
    const HostEntry& host = m_Master->GetHostList()[0];
    EXPECT_EQ(host.gameName, "B");
    EXPECT_EQ(host.comment, "first");
    EXPECT_EQ(host.gameType, "Metro");
    EXPECT_EQ(host.ipAddresses, std::vector<core::string>{"192.168.1.5"});
    EXPECT_EQ(host.port, int32_t(m_Network->GetListenPort()));
    EXPECT_FALSE(host.guid.empty());

    // Unregistered, the query peer goes after 20 idle seconds.
    m_Master->UnregisterHost();
    ASSERT_TRUE(m_Master->GetQueryPeer()->IsActive());
    // The limit lies just past 20 seconds: the peer is still active after exactly 20 and gone
    // after 21. PumpBoth added no virtual time to this count.
    AdvanceSeconds(20);
    EXPECT_TRUE(m_Master->GetQueryPeer()->IsActive());
    AdvanceSeconds(1);
    EXPECT_FALSE(m_Master->GetQueryPeer()->IsActive());
}

// Counterpart of the one-character case: with "Bk" the same change of players does reach the
// service, as 1 + 1 = 2.
TEST_F(MasterServerClient, ATwoCharacterNameIsRefreshedWhenItsRowChanged)
{
    std::unique_ptr<NetKitServers::MasterServer> service = StartMasterServer();
    Install(NetKit::Backend::Udp);
    StartPeer(*m_Network, true);
    m_Master->m_MasterServerHost = service->Address().ToString().c_str();
    m_Master->RegisterHost("Metro", "Bk", "");
    ASSERT_TRUE(PumpBoth([&] { return m_Master->GetRowId() != -1; }));
    // Lowered from the default 10 so that two virtual seconds are enough for an update to fall
    // due.
    m_Master->m_UpdateRate = 1;
    m_Network->m_Players.push_back(PlayerAt(1, 0, Address("10.0.0.2:7000")));
    AdvanceSeconds(2);
    const auto players = [&] {
        const NetKit::DatabaseTable& table = service->Tables().at("Metro");
        return table.GetRow(0).cells[size_t(table.ColumnIndex("Connected players"))].numeric;
    };
    ASSERT_TRUE(PumpBoth([&] { return players() == 2.0; }));
    // The reset on quit forgets the registration and the settings.
    m_Master->m_UpdateRate = 3;
    m_Master->ResetOnQuit();
    // These are the same values a newly constructed client has.
    EXPECT_EQ(m_Master->GetRowId(), -1);
    EXPECT_EQ(m_Master->m_UpdateRate, 10);
    EXPECT_EQ(m_Master->GetMasterServerAddress(), (NetKit::SystemAddress{0, 23466}));
    EXPECT_FALSE(m_Master->IsRegistered());
}
}  // namespace master_server_tests
