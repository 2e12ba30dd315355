#pragma once
// MessageHandler: which class handles which message, resolved once so that a
// send costs one bit test per receiver and an indirect call per handler.
//
// Start-up order (the engine's initialisation drives it, on the main thread):
//   Initialize(registry, Object)   after TypeRegistry::InitializeTypeIndices:
//                                  checks and sorts the declarations, assigns ids
//   RegisterMessageCallback(...)   from class initialisers
//   SetScriptForwarder(...)        from the script component's class initialiser
//   ResolveCallbacks()             after the class post-initialisers: folds in
//                                  inheritance and builds the support table
//   Cleanup()                      at engine clean-up
//
// Sending: senders test IsMessageSupported(type index, message id) and call
// HandleMessage only where it holds (SendMessageToObject does both). Before
// ResolveCallbacks, and after Cleanup, nothing is supported and a send
// delivers nothing. After resolution the tables are only read.
//
// Conflicting declarations and mismatching parameter types are reported
// (mode 1) and never stop start-up.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/stl_allocator.h"

#include "Runtime/ObjectModel/Messages/MessageData.h"
#include "Runtime/ObjectModel/Messages/ObjectMessage.h"

class Object;
class TypeRegistry;
struct TypeRecord;

class MessageHandler
{
public:
    // A message callback and a script forwarder: (receiver, message id, data).
    using Callback = void (*)(Object* receiver, int messageId, MessageData* data);
    // Asked with an empty MessageData whether the receiver would handle it.
    using WillHandleQuery = bool (*)(Object* receiver, int messageId, MessageData* data);

    struct ClassEntry
    {
        dynamic_array<Callback> callbacks{kMemPermanent};               // by message id
        dynamic_array<const TypeRecord*> expectedTypes{kMemPermanent};  // by message id
        Callback scriptForwarder = nullptr;
        WillHandleQuery willHandle = nullptr;
    };

    // Sorts and numbers the engine's declared messages.
    void Initialize(const TypeRegistry& registry, const TypeRecord& root);
    // The same over another list (for private handlers).
    void Initialize(const TypeRegistry& registry, const TypeRecord& root, MessageList& declarations);

    void RegisterMessageCallback(const TypeRecord& type, const ObjectMessage& message, Callback callback,
                                 const TypeRecord* expectedParameterType = nullptr);
    void SetScriptForwarder(const TypeRecord& type, Callback forwarder, WillHandleQuery willHandle);
    void ResolveCallbacks();
    void Cleanup();

    bool IsMessageSupported(uint32_t typeIndex, int messageId) const
    {
        if (typeIndex >= m_ClassCount || uint32_t(messageId) >= m_MessageCount)
            return false;
        size_t bit = typeIndex + size_t(messageId) * m_ClassCount;
        return (m_Supported[bit >> 5] >> (bit & 31)) & 1u;
    }

    bool HasMessageCallback(const ClassEntry& entry, const ObjectMessage& message) const;
    void HandleMessage(const ClassEntry& entry, Object* receiver, int messageId, MessageData* data) const;
    bool WillHandleMessage(uint32_t typeIndex, Object* receiver, const ObjectMessage& message) const;

    // Null for a type index without an entry.
    const ClassEntry* GetClassEntry(uint32_t typeIndex) const;

    const MessageList& GetDeclaredMessages() const;
    const ObjectMessage* GetMessageByID(int messageId) const;
    int GetMaskedMessageCount() const { return m_MaskedMessageCount; }
    uint32_t GetClassCount() const { return m_ClassCount; }
    uint32_t GetMessageCount() const { return m_MessageCount; }

private:
    ClassEntry* EntryFor(const TypeRecord& type);
    void InheritCallbacks(uint32_t typeIndex);
    bool ComputeSupport(uint32_t typeIndex, const ObjectMessage& message) const;

    const TypeRegistry* m_Registry = nullptr;
    const TypeRecord* m_Root = nullptr;
    MessageList* m_Declarations = nullptr;
    // Bit (class c, message m) = c + m * class count, in 32-bit words.
    dynamic_array<uint32_t> m_Supported = dynamic_array<uint32_t>(kMemPermanent);
    std::vector<ClassEntry, stl_allocator<ClassEntry, kMemPermanent>> m_Classes;  // by type index
    uint32_t m_ClassCount = 0;
    uint32_t m_MessageCount = 0;
    int m_MaskedMessageCount = 0;
};

MessageHandler& GetMessageHandler();

// On the engine's handler.
inline bool IsMessageSupported(uint32_t typeIndex, int messageId)
{
    return GetMessageHandler().IsMessageSupported(typeIndex, messageId);
}
const MessageList& GetDeclaredMessages();
const ObjectMessage* GetMessageByID(int messageId);
int GetMaskedMessageCount();

// Delivers `message` to `receiver` of class type index `typeIndex` when that
// class handles it; the body of Object::SendObjectMessage and of the
// per-component step of GameObject::SendObjectMessage.
void SendMessageToObject(const MessageHandler& handler, Object* receiver, uint32_t typeIndex,
                         const ObjectMessage& message, MessageData* data);
