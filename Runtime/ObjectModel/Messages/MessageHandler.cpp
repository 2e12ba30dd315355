#include "Runtime/ObjectModel/Messages/MessageHandler.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

namespace
{
constexpr int kModeMessageError = 1;

MessageHandler s_MessageHandler;

bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Reports each later declaration that disagrees with the first of its name.
void ReportConflictingDeclarations(const MessageList& declarations)
{
    std::map<std::string_view, const ObjectMessage*> first;
    for (const ObjectMessage* message : declarations)
    {
        auto [slot, inserted] = first.emplace(message->name, message);
        if (inserted)
            continue;
        const ObjectMessage& original = *slot->second;
        if (original.parameterType != message->parameterType ||
            !SameText(original.scriptParameterTypeName, message->scriptParameterTypeName))
        {
            ReportFormat(kModeMessageError, 0,
                         "There are conflicting definitions of the message: %s. The parameter of one message has to be "
                         "the same across all definitions of that message.",
                         message->name);
        }
        if (original.options != message->options)
            ReportFormat(kModeMessageError, 0, "There are conflicting options of the message: %s", message->name);
    }
}

// Messages with a script-mask bit first, then by byte-wise name.
bool MessageOrder(const ObjectMessage* a, const ObjectMessage* b)
{
    bool aMasked = a->HasOption(kMessageScriptMask);
    bool bMasked = b->HasOption(kMessageScriptMask);
    if (aMasked != bMasked)
        return aMasked;
    return std::strcmp(a->name, b->name) < 0;
}
}  // namespace

MessageHandler& GetMessageHandler()
{
    return s_MessageHandler;
}

void MessageHandler::Initialize(const TypeRegistry& registry, const TypeRecord& root)
{
    Initialize(registry, root, GetDeclaredMessageList());
}

void MessageHandler::Initialize(const TypeRegistry& registry, const TypeRecord& root, MessageList& declarations)
{
    m_Registry = &registry;
    m_Root = &root;
    m_Declarations = &declarations;

    ReportConflictingDeclarations(declarations);
    std::stable_sort(declarations.begin(), declarations.end(), MessageOrder);

    m_MaskedMessageCount = 0;
    for (size_t id = 0; id < declarations.size(); ++id)
    {
        declarations[id]->messageId = int32_t(id);
        if (declarations[id]->HasOption(kMessageScriptMask))
            ++m_MaskedMessageCount;
    }
    // The scripting bridge keeps the masked messages a script implements as
    // one 32-bit mask indexed by message id.
    AssertMsg(m_MaskedMessageCount <= 32,
              "At most 32 messages may carry kMessageScriptMask: the scripting bridge keeps them in a 32-bit mask.");
}

MessageHandler::ClassEntry* MessageHandler::EntryFor(const TypeRecord& type)
{
    if (!type.IsNumbered())
    {
        ReportFormat(kModeMessageError, 0,
                     "Message callbacks of class %s are ignored: the class is not numbered (register it and call "
                     "TypeRegistry::InitializeTypeIndices first).",
                     type.className);
        return nullptr;
    }
    size_t needed = size_t(type.typeIndex) + 1;
    if (m_Root != nullptr && m_Root->IsNumbered())
        needed = std::max<size_t>(needed, size_t(m_Root->typeIndex) + m_Root->descendantCount);
    if (m_Classes.size() < needed)
        m_Classes.resize(needed);
    return &m_Classes[type.typeIndex];
}

void MessageHandler::RegisterMessageCallback(const TypeRecord& type, const ObjectMessage& message, Callback callback,
                                             const TypeRecord* expectedParameterType)
{
    if (message.messageId < 0)
    {
        ReportFormat(kModeMessageError, 0,
                     "The callback of class %s for the message %s is ignored: message ids are assigned by "
                     "MessageHandler::Initialize, which has not run.",
                     type.className, message.name);
        return;
    }
    ClassEntry* found = EntryFor(type);
    if (found == nullptr)
        return;
    ClassEntry& entry = *found;
    size_t id = size_t(message.messageId);
    if (entry.callbacks.size() <= id)
    {
        entry.callbacks.resize_initialized(id + 1, nullptr);
        entry.expectedTypes.resize_initialized(id + 1, nullptr);
    }
    entry.callbacks[id] = callback;
    entry.expectedTypes[id] = expectedParameterType;
}

void MessageHandler::SetScriptForwarder(const TypeRecord& type, Callback forwarder, WillHandleQuery willHandle)
{
    if (ClassEntry* entry = EntryFor(type))
    {
        entry->scriptForwarder = forwarder;
        entry->willHandle = willHandle;
    }
}

// Fills the empty slots of class `typeIndex` from its ancestors, nearest first.
void MessageHandler::InheritCallbacks(uint32_t typeIndex)
{
    ClassEntry& entry = m_Classes[typeIndex];
    const TypeRecord* type = m_Registry->GetRuntimeTypeTable().types[typeIndex];
    for (const TypeRecord* ancestor = type->base; ancestor != nullptr; ancestor = ancestor->base)
    {
        if (!ancestor->IsNumbered() || ancestor->typeIndex >= m_Classes.size())
            continue;
        const ClassEntry& inherited = m_Classes[ancestor->typeIndex];
        if (entry.callbacks.size() < inherited.callbacks.size())
        {
            entry.callbacks.resize_initialized(inherited.callbacks.size(), nullptr);
            entry.expectedTypes.resize_initialized(inherited.callbacks.size(), nullptr);
        }
        for (size_t id = 0; id < inherited.callbacks.size(); ++id)
        {
            if (entry.callbacks[id] == nullptr && inherited.callbacks[id] != nullptr)
            {
                entry.callbacks[id] = inherited.callbacks[id];
                entry.expectedTypes[id] = inherited.expectedTypes[id];
            }
        }
        if (entry.scriptForwarder == nullptr && inherited.scriptForwarder != nullptr)
        {
            entry.scriptForwarder = inherited.scriptForwarder;
            entry.willHandle = inherited.willHandle;
        }
    }
}

bool MessageHandler::ComputeSupport(uint32_t typeIndex, const ObjectMessage& message) const
{
    const ClassEntry& entry = m_Classes[typeIndex];
    if (!HasMessageCallback(entry, message))
        return false;

    size_t id = size_t(message.messageId);
    const TypeRecord* expected = id < entry.expectedTypes.size() ? entry.expectedTypes[id] : nullptr;
    if (expected == nullptr || expected == message.parameterType)
        return true;

    ReportFormat(kModeMessageError, 0,
                 "The message: %s in the class with type index: %d uses a parameter type that is different from the "
                 "message's parameter type: %s != %s.",
                 message.name, int(typeIndex), expected->className,
                 message.parameterType ? message.parameterType->className : "null");
    return false;
}

void MessageHandler::ResolveCallbacks()
{
    if (m_Registry == nullptr || m_Declarations == nullptr)
    {
        ErrorString(
            "MessageHandler::ResolveCallbacks needs MessageHandler::Initialize first; no message is supported.");
        return;
    }
    if (m_Root != nullptr && m_Root->IsNumbered())
        EntryFor(*m_Root);

    // Ancestors come before their descendants in type-index order, but each
    // class walks its whole base chain itself, so the order does not matter.
    for (uint32_t typeIndex = 0; typeIndex < m_Classes.size(); ++typeIndex)
    {
        if (typeIndex < m_Registry->GetRuntimeTypeTable().count)
            InheritCallbacks(typeIndex);
    }

    m_ClassCount = uint32_t(m_Classes.size());
    m_MessageCount = uint32_t(m_Declarations->size());
    size_t bits = size_t(m_ClassCount) * m_MessageCount;
    m_Supported.clear();
    m_Supported.resize_initialized((bits + 31) / 32, 0u, true);

    for (const ObjectMessage* message : *m_Declarations)
    {
        for (uint32_t typeIndex = 0; typeIndex < m_ClassCount; ++typeIndex)
        {
            if (!ComputeSupport(typeIndex, *message))
                continue;
            size_t bit = typeIndex + size_t(message->messageId) * m_ClassCount;
            m_Supported[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

void MessageHandler::Cleanup()
{
    m_Registry = nullptr;
    m_Root = nullptr;
    // The declared-message list is freed by the static clean-up pass after this.
    m_Declarations = nullptr;
    m_Supported.clear_dealloc();
    decltype(m_Classes)().swap(m_Classes);
    m_Classes.shrink_to_fit();
    m_ClassCount = 0;
    m_MessageCount = 0;
}

bool MessageHandler::HasMessageCallback(const ClassEntry& entry, const ObjectMessage& message) const
{
    size_t id = size_t(message.messageId);
    if (id < entry.callbacks.size() && entry.callbacks[id] != nullptr)
        return true;
    return entry.scriptForwarder != nullptr && message.HasOption(kMessageForwardToScripts);
}

void MessageHandler::HandleMessage(const ClassEntry& entry, Object* receiver, int messageId, MessageData* data) const
{
    size_t id = size_t(messageId);
    if (id < entry.callbacks.size() && entry.callbacks[id] != nullptr)
        entry.callbacks[id](receiver, messageId, data);
    else if (entry.scriptForwarder != nullptr)
        entry.scriptForwarder(receiver, messageId, data);
}

bool MessageHandler::WillHandleMessage(uint32_t typeIndex, Object* receiver, const ObjectMessage& message) const
{
    const ClassEntry* entry = GetClassEntry(typeIndex);
    if (entry == nullptr)
        return false;
    size_t id = size_t(message.messageId);
    if (id < entry->callbacks.size() && entry->callbacks[id] != nullptr)
        return true;
    if (entry->scriptForwarder != nullptr && message.HasOption(kMessageForwardToScripts))
    {
        MessageData empty;
        return entry->willHandle != nullptr && entry->willHandle(receiver, message.messageId, &empty);
    }
    return false;
}

const MessageHandler::ClassEntry* MessageHandler::GetClassEntry(uint32_t typeIndex) const
{
    return typeIndex < m_Classes.size() ? &m_Classes[typeIndex] : nullptr;
}

const MessageList& MessageHandler::GetDeclaredMessages() const
{
    return m_Declarations ? *m_Declarations : GetDeclaredMessageList();
}

const ObjectMessage* MessageHandler::GetMessageByID(int messageId) const
{
    const MessageList& messages = GetDeclaredMessages();
    return messageId >= 0 && size_t(messageId) < messages.size() ? messages[messageId] : nullptr;
}

const MessageList& GetDeclaredMessages()
{
    return GetMessageHandler().GetDeclaredMessages();
}

const ObjectMessage* GetMessageByID(int messageId)
{
    return GetMessageHandler().GetMessageByID(messageId);
}

int GetMaskedMessageCount()
{
    return GetMessageHandler().GetMaskedMessageCount();
}

void SendMessageToObject(const MessageHandler& handler, Object* receiver, uint32_t typeIndex,
                         const ObjectMessage& message, MessageData* data)
{
    if (handler.IsMessageSupported(typeIndex, message.messageId))
        handler.HandleMessage(*handler.GetClassEntry(typeIndex), receiver, message.messageId, data);
}
