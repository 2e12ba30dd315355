#pragma once
// OmbraEngine.Networking.PlayerConnection: the managed end of the player
// connection, over which a development tool sends messages to the running
// game and learns when players connect and disconnect.
//
// Contract:
// - The engine calls the three static callbacks by name (the engine class
//   table); nothing in this program opens a connection, so they run only when
//   the engine is told of a message or a player.
// - One instance, made on first use (a destroyed one counts as none and is
//   made anew, with empty subscriber lists), hidden and never saved
//   (hideFlags 61).
// - Subscribers are MessageSubscription entries of the instance's connection
//   events, one per message id (a GUID in text form); no managed method adds
//   them here. A message reaches every entry of its id, in list order, with
//   one shared MessageArguments object.
// - Main thread.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Events/OmbraEvent.h"

namespace OmbraEngine::Networking::PlayerConnection
{

// What a subscriber hears: the sender and the message body (null when empty).
class MessageArguments final : public quarn::Object
{
public:
    std::int32_t playerId = 0;
    quarn::Ref<quarn::Array<std::uint8_t>> data;

    QUARN_CLASS("OmbraEngine.Networking.PlayerConnection", MessageArguments, quarn::Object)
    {
        QUARN_FIELD(playerId);
        QUARN_FIELD(data);
    }
};

using MessageEvent = OmbraEngine::Events::OmbraEvent<quarn::Ref<MessageArguments>>;
using ConnectionChangeEvent = OmbraEngine::Events::OmbraEvent<std::int32_t>;

class MessageSubscription final : public quarn::Object
{
public:
    // The GUID parsed from the stored text (FormatException when it is none).
    quarn::Guid get_MessageTypeId() { return quarn::Guid::Parse(m_MessageTypeId); }

    quarn::Ref<quarn::String> m_MessageTypeId;
    std::int32_t m_SubscriberCount = 0;
    quarn::Ref<MessageEvent> m_MessageCallback = quarn::New<MessageEvent>();

    QUARN_CLASS("OmbraEngine.Networking.PlayerConnection", MessageSubscription, quarn::Object)
    {
        QUARN_FIELD(m_MessageTypeId);
        QUARN_FIELD(m_SubscriberCount);
        QUARN_FIELD(m_MessageCallback);
        QUARN_METHOD(get_MessageTypeId);
    }
};

using MessageSubscriptionList = quarn::List<quarn::Ref<MessageSubscription>>;

class ConnectionEvents final : public quarn::Object
{
public:
    // Every entry of that id hears the message; none logs an error naming
    // the id. A null entry or a null callback raises NullReferenceException.
    void DispatchMessage(quarn::Guid messageId, quarn::Ref<quarn::Array<std::uint8_t>> data, std::int32_t playerId);

    quarn::Ref<MessageSubscriptionList> m_MessageTypeSubscribers = quarn::New<MessageSubscriptionList>();
    quarn::Ref<ConnectionChangeEvent> m_ConnectionEvent = quarn::New<ConnectionChangeEvent>();
    quarn::Ref<ConnectionChangeEvent> m_DisconnectionEvent = quarn::New<ConnectionChangeEvent>();

    QUARN_CLASS("OmbraEngine.Networking.PlayerConnection", ConnectionEvents, quarn::Object)
    {
        QUARN_FIELD(m_MessageTypeSubscribers);
        QUARN_FIELD(m_ConnectionEvent);
        QUARN_FIELD(m_DisconnectionEvent);
        QUARN_METHOD(DispatchMessage);
    }
};

class PlayerConnection final : public ScriptableObject
{
public:
    static constexpr const char* kNoSubscriberMessage = "No actions found for messageId: ";

    static quarn::Ref<PlayerConnection> get_instance();
    static quarn::Ref<PlayerConnection> CreateInstance();

    // Called by the engine for each message: `size` bytes at `data` (null
    // data for size 0; a size that no count can hold raises
    // OverflowException), from the player whose id is the low 32 bits of
    // `playerId`, for the subscribers of `messageId`.
    static void MessageCallbackInternal(void* data, std::uint64_t size, std::uint64_t playerId,
                                        quarn::Ref<quarn::String> messageId);
    static void ConnectedCallbackInternal(std::int32_t playerId);
    static void DisconnectedCallback(std::int32_t playerId);

    quarn::Ref<ConnectionEvents> m_PlayerEditorConnectionEvents = quarn::New<ConnectionEvents>();
    static inline quarn::Ref<PlayerConnection> s_Instance;

    QUARN_CLASS("OmbraEngine.Networking.PlayerConnection", PlayerConnection, ScriptableObject)
    {
        QUARN_FIELD(m_PlayerEditorConnectionEvents);
        QUARN_METHOD(get_instance);
        QUARN_METHOD(CreateInstance, quarn::MethodFlags::Private);
        QUARN_METHOD(MessageCallbackInternal, quarn::MethodFlags::Private);
        QUARN_METHOD(ConnectedCallbackInternal, quarn::MethodFlags::Private);
        QUARN_METHOD(DisconnectedCallback, quarn::MethodFlags::Private);
    }
};

}  // namespace OmbraEngine::Networking::PlayerConnection
