#include "Runtime/ObjectModel/Messages/ObjectMessage.h"

namespace
{
// Created by the first declaration, whichever unit's static constructor that
// is; lives until the end of the process.
MessageList* g_DeclaredMessages = nullptr;
}

MessageList& GetDeclaredMessageList()
{
    if (g_DeclaredMessages == nullptr)
        g_DeclaredMessages = new MessageList();
    return *g_DeclaredMessages;
}

ObjectMessage::ObjectMessage(const char* messageName, uint32_t messageOptions, const TypeRecord* parameter,
                             const char* scriptParameter)
    : ObjectMessage(GetDeclaredMessageList(), messageName, messageOptions, parameter, scriptParameter)
{
}

ObjectMessage::ObjectMessage(MessageList& list, const char* messageName, uint32_t messageOptions,
                             const TypeRecord* parameter, const char* scriptParameter)
    : name(messageName)
    , scriptParameterTypeName(scriptParameter)
    , messageId(-1)
    , parameterType(parameter)
    , options(messageOptions)
{
    list.push_back(this);
}
