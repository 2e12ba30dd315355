/*
 * Plays one side of a two-process network game, server or client, and prints what that side sees.
 * Start reads the role, puts the prefab in the network manager's map, registers the greeting's
 * handler and then starts one of the two sides; from then on Update polls that side every frame.
 * All progress is kept in one static record, whose flags make each step happen and print once.
 * Failures, success and the time limit all end in Finish, which asks the player to quit.
 */
#include "Classes/Program/Tests/NetPlay/NetPlayDriver.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/OnlineServices/Networking/MasterServerInterface.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCInvoke.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCs.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/OnlineServices/Networking/Tests/TestNetworkView.h"
#include "Runtime/Persistence/Cloning/Instantiate.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

QUARN_DEFINE(NetPlay::NetPlayDriver);
// The scene's script entry in NetPlayMain.cpp names this assembly, namespace and class as text, so
// a rename has to be made in both places.
QUARN_IMAGE("NetPlay.dll", "NetPlay");

namespace
{
// The server registers under this name and the client queries by it; the two must agree or the
// client finds no host.
constexpr const char* kGameType = "OmbraNetPlay";
constexpr const char* kHello = "NetPlayHello";
// The message in Update spells out the 20 s as text, so change both together.
constexpr double kWatchdogSeconds = 20.0;
// Agreed in advance: the server gives its copy this ID and writes it into the instantiation call,
// and the client looks its own copy up by it.
const NetworkViewID kCopyID{0, 1, NetworkViewID::kAllocated};
// The prefab's asset GUID on both sides.
StoredGUID MoverGUID()
{
    StoredGUID guid;
    // Fixed words, so both processes build the same GUID and the one sent in InstantiateCall finds
    // the prefab the client has mapped.
    const uint32_t words[4] = {0x4E455450u, 0x4C415921u, 1u, 2u};
    for (int i = 0; i < 4; ++i)
        guid.data[i] = words[i];
    return guid;
}

// State of the one role this process plays; the fields of the other role keep their defaults.
struct Run
{
    bool server = false;
    bool started = false;
    bool finished = false;
    double startTime = 0.0;
    // Server.
    bool registered = false;
    // Stays true after the player leaves, which is how UpdateServer tells "left" from "nobody
    // yet".
    bool hadPlayer = false;
    double joinTime = 0.0;
    // An instance ID, not a pointer: UpdateServer looks the object up each frame and skips the
    // move if it is gone.
    int32_t copyID = 0;
    // Client.
    bool connecting = false;
    bool connected = false;
    bool sawCopy = false;
    double nextQuery = 0.0;
    float lastX = 0.0f;
    // Counts frames in which x had changed, so two updates arriving between two frames count as
    // one.
    int moves = 0;
};
Run s_Run;

const char* Role()
{
    return s_Run.server ? "server" : "client";
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    std::printf("netplay %s: ", Role());
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    // Piped output is normally held in a buffer; flushing shows each line at once, even if the
    // process is later killed.
    std::fflush(stdout);
}

double Now()
{
    return double(NetKit::GetTime()) / 1000.0;
}

void Finish(const char* why)
{
    // The first reason wins; later calls print nothing. This only requests the quit, so callers
    // return right after it.
    if (s_Run.finished)
        return;
    s_Run.finished = true;
    Say("%s", why);
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<GameObject>(), objects, false);
    for (Object* object : objects)
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The greeting call as it arrives: invoked on the driver as a script RPC.
void OnHello(NetKit::RpcParameters* call)
{
    // The user data is the driver that Start passed to RegisterRpc.
    auto* script = static_cast<QuarnBehaviour*>(call->userData);
    NetworkManager* network = GetNetworkManagerPtr();
    // Rounds the bit count up to whole bytes: 13 bits need (13 + 7) / 8 = 2 bytes. The copy below
    // then takes exactly 13 bits, so the padding never reaches the argument reader.
    NetKit::BitStream whole(call->input, (size_t(call->numberOfBitsOfData) + 7) / 8, false);
    NetKit::BitStream stream;
    stream.WriteStreamBits(whole, call->numberOfBitsOfData);
    ArrivingRPCInfo info;
    // Without a timestamp the time is -1000 ms, that is -1 s; an unavailable manager likewise
    // gives player -1.
    info.timestampMs = call->hasTimestamp ? double(call->remoteTimestamp) : -1000.0;
    info.senderPlayerID = network != nullptr ? network->GetPlayerIDForAddress(call->sender) : -1;
    // Three parameters, though the server writes only the text and the number; the third is the
    // message info.
    ScriptingMethodPtr method = quarn::ScriptingClassGetMethodFromName(script->GetClass(), "Hello", 3);
    if (!InvokeArrivingRPC(*script, method, stream, info, nullptr))
        Say("the greeting did not arrive whole");
}

NetKit::BitStream InstantiateCall(const Vector3f& position)
{
    // The order of these writes is the call's format: group, four GUID words, prefab byte,
    // position, rotation, ID count, IDs. Nothing in the stream labels the fields, so the reader
    // has to take them in the same order.
    NetKit::BitStream stream;
    StatePacker packer(stream, nullptr, nullptr, 0, false);
    int32_t group = 0;
    packer.SerializeInt(group);
    for (uint32_t word : MoverGUID().data)
    {
        int32_t value = int32_t(word);
        packer.SerializeInt(value);
    }
    uint8_t wholePrefab = 255;
    packer.SerializeByte(wholePrefab);
    Vector3f at = position;
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    packer.SerializeVector3(at, 0.0f);
    packer.SerializeQuaternion(rotation, 0.0f);
    // One view ID follows, for the single view on the prefab.
    int32_t count = 1;
    packer.SerializeInt(count);
    NetworkViewID id = kCopyID;
    packer.SerializeViewId(id);
    return stream;
}

// The scene's prefab "Mover", in the prefab map of both sides; its own view
// stands for nothing on the network.
bool OfferPrefab(NetworkManager& network)
{
    GameObject* prefab = FindGameObject("Mover");
    TestNetworkView* view = prefab != nullptr ? prefab->QueryComponent<TestNetworkView>() : nullptr;
    if (view == nullptr)
        return false;
    network.UnregisterView(view->GetState());
    network.AddPrefab(MoverGUID(), PPtr<GameObject>(prefab));
    return true;
}

void StartServer(NetworkManager& network, MasterServerInterface& master, const char* masterHost)
{
    NetKit::Peer* peer = network.GetPeer();
    NetKit::SocketDescriptor descriptor;
    // No port is set here; the client learns it from the host list.
    descriptor.hostAddress = "127.0.0.1";
    if (!peer->Startup(4, 5, &descriptor, 1))
        return Finish("the server's peer did not start");
    peer->SetMaximumIncomingConnections(4);
    // The peer was started directly, so the manager's server state is filled in by hand.
    network.m_PeerType = kNetworkServer;
    network.m_PlayerID = 0;
    network.m_SendingGroups = -1;
    network.m_MaxConnections = 4;
    // Batch 0 is the server's own; players get the next ones.
    network.GetViewIDAllocator().AllocateBatch(0);
    Say("listening on %s", peer->GetInternalID().ToString().c_str());

    GameObject* prefab = FindGameObject("Mover");
    if (prefab == nullptr)
        return Finish("the scene has no Mover");
    // The server's copy, and the call that makes everyone else's.
    const Vector3f start(0.0f, 0.0f, 0.0f);
    Object* clone = InstantiateSingle(prefab, start, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    GameObject* copy = static_cast<GameObject*>(clone);
    // The prefab is inactive in the scene, and its clone starts out the same way.
    copy->Activate();
    TestNetworkView* copyView = copy->QueryComponent<TestNetworkView>();
    network.SetViewID(copyView->GetState(), kCopyID);
    s_Run.copyID = copy->GetInstanceID();
    network.AddRPCToBuffer(kRPCNetworkInstantiate, 0, kCopyID, 0, InstantiateCall(start));
    NetKit::BitStream hello;
    // Text first, then number, matching the first two parameters of Hello.
    hello.WriteCompressedString("welcome to the loopback game");
    hello.Write(int32_t(42));
    network.AddRPCToBuffer(kHello, 0, NetworkViewID{}, 0, hello);
    Say("made %s with view %s; buffered the greeting and its instantiation", copy->GetName(),
        kCopyID.ToString().c_str());

    // Registering comes last, so a client that finds the row joins a server whose calls are
    // already buffered.
    master.m_MasterServerHost = masterHost;
    master.RegisterHost(kGameType, "Loopback Game", "two players on one machine");
}

void StartClient(NetworkManager& network, MasterServerInterface& master, const char* masterHost)
{
    NetKit::SocketDescriptor descriptor;
    descriptor.hostAddress = "127.0.0.1";
    if (!network.GetPeer()->Startup(4, 5, &descriptor, 1))
        return Finish("the client's peer did not start");
    master.m_MasterServerHost = masterHost;
    master.QueryHostList(kGameType);
    s_Run.nextQuery = Now() + 1.0;
}

void UpdateServer(NetworkManager& network, MasterServerInterface& master)
{
    if (!s_Run.registered && master.GetRowId() != -1)
    {
        s_Run.registered = true;
        Say("registered '%s' with the master server as row %d", kGameType, master.GetRowId());
    }
    if (!network.GetPlayers().empty() && !s_Run.hadPlayer)
    {
        s_Run.hadPlayer = true;
        s_Run.joinTime = Now();
        Say("player %d joined and was sent %u buffered calls", network.GetPlayers()[0].playerID,
            unsigned(network.GetRPCBuffer().size()));
    }
    if (s_Run.hadPlayer && network.GetPlayers().empty())
        return Finish("the player left; done");
    if (!s_Run.hadPlayer)
        return;
    // The copy moves one unit a second along x; its state follows to the player.
    if (auto* copy = static_cast<GameObject*>(InstanceIDToObject(s_Run.copyID)))
        copy->GetTransform().SetLocalPosition(Vector3f(float(Now() - s_Run.joinTime), 0.0f, 0.0f));
}

void UpdateClient(NetworkManager& network, MasterServerInterface& master)
{
    if (!s_Run.connecting)
    {
        if (master.GetHostList().empty())
        {
            // An empty list is asked for again at most once a second, until the time limit.
            if (Now() >= s_Run.nextQuery)
            {
                master.QueryHostList(kGameType);
                s_Run.nextQuery = Now() + 1.0;
            }
            return;
        }
        const HostEntry& host = master.GetHostList()[0];
        Say("found host '%s' (%s) of '%s' at port %d, %d of %d players", host.gameName.c_str(), host.comment.c_str(),
            host.gameType.c_str(), host.port, host.connectedPlayers, host.playerLimit);
        // The row names the host's own interfaces; the run is on loopback.
        if (network.Connect("127.0.0.1", host.port, "") != kConnectStarted)
            return Finish("could not start connecting");
        // Never cleared, so there is one connection attempt and the host list is not read again.
        s_Run.connecting = true;
        return;
    }
    if (!s_Run.connected && network.GetPeerType() == kNetworkClient)
    {
        s_Run.connected = true;
        Say("connected as player %d", network.GetPlayerID());
    }
    NetworkViewState* view = network.FindView(kCopyID);
    // Nothing to watch until the buffered instantiation has made the copy.
    if (view == nullptr || view->component == nullptr)
        return;
    GameObject& copy = view->component->GetGameObject();
    if (!s_Run.sawCopy)
    {
        s_Run.sawCopy = true;
        Say("instantiated %s with view %s", copy.GetName(), view->viewID.ToString().c_str());
    }
    const float x = copy.GetTransform().GetLocalPosition().x;
    // The copy starts at x = 0, as does lastX, so its first appearance is not counted as a move.
    if (x != s_Run.lastX)
    {
        s_Run.lastX = x;
        ++s_Run.moves;
    }
    // Distance alone could come from one late update: a single jump from 0 to 1.2 gives one move
    // and does not end the run. Five changes show a continuing stream.
    if (x > 1.0f && s_Run.moves >= 5)
    {
        Say("the copy followed the server's to x=%.2f over %d state updates (%s)", x, s_Run.moves,
            view->stateSynchronization == kNetworkStateSyncReliableDeltaCompressed ? "reliable, delta packed"
                                                                                   : "unreliable");
        Finish("done");
    }
}
}  // namespace

namespace NetPlay
{
void NetPlayDriver::Hello(quarn::Ref<quarn::String> text, std::int32_t number, OmbraEngine::NetworkMessageInfo info)
{
    Say("heard the greeting \"%s\" %d from player %d", text->ToUtf8().c_str(), number, info.sender.index);
}

void NetPlayDriver::Start()
{
    const char* role = std::getenv("OMBRA_NETPLAY_ROLE");
    const char* masterHost = std::getenv("OMBRA_NETPLAY_MASTER");
    // Any role other than "server" plays the client. It is set before the checks because Finish
    // prints the role.
    s_Run.server = role != nullptr && std::strcmp(role, "server") == 0;
    s_Run.startTime = Now();
    NetworkManager* network = GetNetworkManagerPtr();
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (role == nullptr || masterHost == nullptr || network == nullptr || master == nullptr)
        return Finish("no role, no master server or no network managers: nothing to play");
    // Until this is set, Update does nothing.
    s_Run.started = true;
    if (!OfferPrefab(*network))
        return Finish("the scene has no Mover with its view");
    // The leading :: picks the native class; inside this class the plain name would mean the
    // scripting base class.
    auto* self = static_cast<::QuarnBehaviour*>(NativeObjectFromScriptingObject(this));
    // Registered before either peer starts, so the greeting cannot arrive without a handler.
    network->GetPeer()->RegisterRpc(kHello, &OnHello, self);
    if (s_Run.server)
        StartServer(*network, *master, masterHost);
    else
        StartClient(*network, *master, masterHost);
}

void NetPlayDriver::Update()
{
    NetworkManager* network = GetNetworkManagerPtr();
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (!s_Run.started || s_Run.finished || network == nullptr || master == nullptr)
        return;
    if (Now() - s_Run.startTime > kWatchdogSeconds)
        return Finish("gave up after 20 s");
    if (s_Run.server)
        UpdateServer(*network, *master);
    else
        UpdateClient(*network, *master);
    // The frames of a headless run with a frame count are not paced.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
}  // namespace NetPlay
