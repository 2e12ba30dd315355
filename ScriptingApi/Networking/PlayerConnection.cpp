/*
 * Turns the engine's raw callbacks into managed events on a single shared object. A message is
 * copied from native memory into a managed array, its id is parsed, and DispatchMessage hands it
 * to the subscribers of that id; connection changes go straight to their events. Every callback
 * fetches the object through get_instance, so whichever comes first creates it.
 */
#include "ScriptingApi/Networking/PlayerConnection.h"

#include <cstring>
#include <limits>

#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"

namespace OmbraEngine::Networking::PlayerConnection
{
namespace
{
constexpr const char* kOverflowMessage = "Arithmetic operation resulted in an overflow.";

// Parses the stored text again on each check, so an entry whose text is no GUID raises during the
// search.
bool Subscribes(const quarn::Ref<MessageSubscription>& entry, const quarn::Guid& messageId)
{
    return entry->get_MessageTypeId() == messageId;
}
}  // namespace

void ConnectionEvents::DispatchMessage(quarn::Guid messageId, quarn::Ref<quarn::Array<std::uint8_t>> data,
                                       std::int32_t playerId)
{
    QUARN_FRAME();
    // The entries are examined in order up to the first of the id, as a lazy
    // selection would; a null one met on the way raises.
    bool any = false;
    for (const quarn::Ref<MessageSubscription>& entry : *m_MessageTypeSubscribers)
        if (Subscribes(entry, messageId))
        {
            any = true;
            break;
        }
    if (!any)
    {
        Debug::LogError(
            quarn::Str(std::string(PlayerConnection::kNoSubscriberMessage) + messageId.ToString()->ToUtf8()));
        return;
    }
    // Built once a subscriber is known to exist and shared by all callbacks, so a change one makes
    // to it is seen by the next.
    auto arguments = quarn::New<MessageArguments>();
    arguments->playerId = playerId;
    arguments->data = data;
    for (const quarn::Ref<MessageSubscription>& entry : *m_MessageTypeSubscribers)
        if (Subscribes(entry, messageId))
            entry->m_MessageCallback->Invoke(arguments);
}

quarn::Ref<PlayerConnection> PlayerConnection::get_instance()
{
    // Compares through the engine's equality instead of the bare reference, because a destroyed
    // object still leaves a non-null reference behind.
    if (Object::op_Equality(s_Instance, nullptr))
        return CreateInstance();
    return s_Instance;
}

quarn::Ref<PlayerConnection> PlayerConnection::CreateInstance()
{
    s_Instance = ScriptableObject::CreateInstance<PlayerConnection>();
    s_Instance->set_hideFlags(HideFlags::HideAndDontSave);
    return s_Instance;
}

void PlayerConnection::MessageCallbackInternal(void* data, std::uint64_t size, std::uint64_t playerId,
                                               quarn::Ref<quarn::String> messageId)
{
    QUARN_FRAME();
    quarn::Ref<quarn::Array<std::uint8_t>> bytes;
    // An empty body leaves the array null, and the data pointer is then not looked at.
    if (size != 0)
    {
        // Managed arrays count their elements in 32 bits: a longer body fits
        // no array, the same overflow as one beyond a 64-bit count.
        if (size > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
            quarn::Throw<quarn::OverflowException>(kOverflowMessage);
        if (data == nullptr)
            quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: source");
        // The range check above must come first: it keeps the narrowed count from wrapping. The
        // copy gives subscribers an array of their own, independent of the native buffer.
        bytes = quarn::Array<std::uint8_t>::New(std::int32_t(size));
        std::memcpy(bytes->Data(), data, std::size_t(size));
    }
    // Parsed before the instance is fetched, so a malformed id raises without creating one.
    const quarn::Guid id = quarn::Guid::Parse(messageId);
    // Keeps the low 32 bits as a signed number: 0x100000005 becomes 5, and 0xFFFFFFFF becomes -1.
    get_instance()->m_PlayerEditorConnectionEvents->DispatchMessage(id, bytes, std::int32_t(std::uint32_t(playerId)));
}

void PlayerConnection::ConnectedCallbackInternal(std::int32_t playerId)
{
    get_instance()->m_PlayerEditorConnectionEvents->m_ConnectionEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(std::int32_t playerId)
{
    get_instance()->m_PlayerEditorConnectionEvents->m_DisconnectionEvent->Invoke(playerId);
}

}  // namespace OmbraEngine::Networking::PlayerConnection

QUARN_DEFINE(OmbraEngine::Networking::PlayerConnection::MessageArguments);
QUARN_DEFINE(OmbraEngine::Networking::PlayerConnection::MessageSubscription);
QUARN_DEFINE(OmbraEngine::Networking::PlayerConnection::ConnectionEvents);
QUARN_DEFINE(OmbraEngine::Networking::PlayerConnection::PlayerConnection);
