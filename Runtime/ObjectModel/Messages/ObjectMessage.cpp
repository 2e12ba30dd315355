#include "Runtime/ObjectModel/Messages/ObjectMessage.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

namespace
{
// Created by the first declaration, whichever unit's static constructor that
// is (constant-initialised, so it is null before any constructor runs).
MessageList* g_DeclaredMessages = nullptr;

void FreeDeclaredMessages(void*)
{
    if (g_DeclaredMessages != nullptr)
        OMBRA_DELETE(g_DeclaredMessages, kMemPermanent);
    g_DeclaredMessages = nullptr;
}

StaticInitCleanupRegistration s_FreeDeclaredMessages(nullptr, FreeDeclaredMessages, 0);
}  // namespace

MessageList& GetDeclaredMessageList()
{
    if (g_DeclaredMessages == nullptr)
        g_DeclaredMessages = OMBRA_NEW(MessageList, kMemPermanent)(kMemDynamicArray);
    return *g_DeclaredMessages;
}

ObjectMessage::ObjectMessage(const char* messageName, uint32_t messageOptions, const TypeRecord* parameter,
                             const char* scriptParameter)
    : ObjectMessage(GetDeclaredMessageList(), messageName, messageOptions, parameter, scriptParameter)
{
}

ObjectMessage::ObjectMessage(MessageList& list, const char* messageName, uint32_t messageOptions,
                             const TypeRecord* parameter, const char* scriptParameter)
    : name(messageName), scriptParameterTypeName(scriptParameter), messageId(-1), parameterType(parameter),
      options(messageOptions)
{
    list.push_back(this);
}
