#pragma once
// What the network manager's tests share: the object unit started as the
// player starts it, managers made through the class factory, a listener
// game object that records the network script messages it hears, packets
// pushed into a manager's peer as if they had arrived, and pairs of managers
// on loopback UDP pumped until a condition holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace network_test
{
using namespace player_test;

inline StoredGUID Guid(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    StoredGUID guid;
    guid.data[0] = a;
    guid.data[1] = b;
    guid.data[2] = c;
    guid.data[3] = d;
    return guid;
}

inline NetKit::SystemAddress Address(const char* text)
{
    NetKit::SystemAddress address;
    EXPECT_TRUE(address.FromString(text));
    return address;
}

inline NetworkPlayer PlayerAt(int32_t playerID, int32_t scopeIndex, NetKit::SystemAddress address)
{
    NetworkPlayer player;
    player.playerID = playerID;
    player.scopeIndex = scopeIndex;
    player.address = address;
    return player;
}

// The script messages heard, as "OnName value" ("OnName" without one).
inline std::vector<std::string> g_ScriptMessages;

inline void RecordScriptMessage(Object*, int messageId, MessageData* data)
{
    const ObjectMessage* message = GetMessageHandler().GetMessageByID(messageId);
    std::string line = message != nullptr ? message->name : "?";
    if (data != nullptr && data->type != nullptr)
        line += " " + std::to_string(int32_t(uint32_t(data->value)));
    g_ScriptMessages.push_back(line);
}

// Bytes of a message: each value in network byte order, as the kit writes it.
class Message
{
public:
    explicit Message(uint8_t identifier) { m_Stream.Write(identifier); }
    Message& U8(uint8_t value) { return m_Stream.Write(value), *this; }
    Message& U16(uint16_t value) { return m_Stream.Write(value), *this; }
    Message& I32(int32_t value) { return m_Stream.Write(value), *this; }
    Message& U32(uint32_t value) { return m_Stream.Write(value), *this; }
    Message& U64(uint64_t value) { return m_Stream.Write(value), *this; }
    Message& Bit(bool value) { return m_Stream.Write(value), *this; }
    Message& Inverted(NetKit::SystemAddress address) { return U32(~address.binaryAddress).U16(address.port); }
    const NetKit::BitStream& Stream() const { return m_Stream; }
    std::vector<uint8_t> Bytes() const
    {
        return std::vector<uint8_t>(m_Stream.GetData(), m_Stream.GetData() + m_Stream.GetNumberOfBytesUsed());
    }

private:
    NetKit::BitStream m_Stream;
};

// [11][name][uint32 bits][the bits]: a remote procedure call as the kit frames it.
inline std::vector<uint8_t> RpcPacket(const char* name, const NetKit::BitStream& parameters)
{
    NetKit::BitStream stream;
    stream.Write(uint8_t(NetKit::kIdRemoteProcedureCall));
    stream.WriteCompressedString(name, std::strlen(name));
    stream.Write(uint32_t(parameters.GetNumberOfBitsUsed()));
    stream.WriteStreamBits(parameters, parameters.GetNumberOfBitsUsed());
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

class NetworkTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        g_ScriptMessages.clear();
        MessageHandler& handler = GetMessageHandler();
        for (const ObjectMessage* message :
             {&kOnFailedToConnectToMasterServer, &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent,
              &kOnServerInitialized, &kOnPlayerConnected, &kOnConnectedToServer, &kOnPlayerDisconnected,
              &kOnDisconnectedFromServer, &kOnFailedToConnect})
            handler.RegisterMessageCallback(*TypeOf<Transform>(), *message, &RecordScriptMessage);
        handler.ResolveCallbacks();
        const char* components[] = {"Transform", nullptr};
        ASSERT_NE(CreateGameObject("Listener", components), nullptr);
    }

    void TearDown() override
    {
        NetKit::SetDefaultBackend(NetKit::Backend::Null);
        PlayerTest::TearDown();
        g_ScriptMessages.clear();
    }

    // A manager over the null back end (the player's) or a UDP peer.
    static NetworkManager* MakeManager(NetKit::Backend backend = NetKit::Backend::Null)
    {
        NetKit::SetDefaultBackend(backend);
        NetworkManager* manager = Make<NetworkManager>();
        NetKit::SetDefaultBackend(NetKit::Backend::Null);
        return manager;
    }

    // Binds the manager's UDP peer on loopback; a server also accepts
    // connections and takes player id 0, as a server start leaves it.
    static void StartPeer(NetworkManager& manager, bool server)
    {
        NetKit::SocketDescriptor descriptor;
        descriptor.hostAddress = "127.0.0.1";
        ASSERT_TRUE(manager.GetPeer()->Startup(8, 5, &descriptor, 1));
        if (server)
        {
            manager.GetPeer()->SetMaximumIncomingConnections(8);
            manager.m_PeerType = kNetworkServer;
            manager.m_PlayerID = 0;
        }
    }

    static void Push(NetworkManager& manager, const std::vector<uint8_t>& bytes,
                     NetKit::SystemAddress sender = Address("10.0.0.2:7000"), NetKit::Guid guid = NetKit::Guid())
    {
        manager.GetPeer()->PushBackPacket(bytes.data(), uint32_t(bytes.size()), sender, guid);
    }

    // Runs the managers' updates until `done` holds; false after `seconds`.
    static bool Pump(std::initializer_list<NetworkManager*> managers, const std::function<bool()>& done,
                     double seconds = 10.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (NetworkManager* manager : managers)
                manager->NetworkUpdate();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    static bool Heard(const std::string& line)
    {
        return std::find(g_ScriptMessages.begin(), g_ScriptMessages.end(), line) != g_ScriptMessages.end();
    }
};
}  // namespace network_test
