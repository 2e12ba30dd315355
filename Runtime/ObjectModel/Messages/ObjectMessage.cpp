#include "Runtime/ObjectModel/Messages/ObjectMessage.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

namespace
{
// Every engine declaration in declaration order, kept for the whole process
// (constant-initialised, so it is empty before any constructor runs): the
// list below is freed by the static clean-up pass, and an engine started
// again in the same process builds it anew from here, since the static
// declarations do not run again.
constexpr size_t kMaxDeclaredMessages = 256;
ObjectMessage* s_Declarations[kMaxDeclaredMessages] = {};
size_t s_DeclarationCount = 0;

// Created by the first declaration, whichever unit's static constructor that
// is (constant-initialised, so it is null before any constructor runs), and
// again after a clean-up pass on first use.
MessageList* s_DeclaredMessages = nullptr;

void FreeDeclaredMessages(void*)
{
    if (s_DeclaredMessages != nullptr)
        OMBRA_DELETE(s_DeclaredMessages, kMemPermanent);
    s_DeclaredMessages = nullptr;
}

StaticInitCleanupRegistration s_FreeDeclaredMessages(nullptr, FreeDeclaredMessages, 0);
}  // namespace

MessageList& GetDeclaredMessageList()
{
    if (s_DeclaredMessages == nullptr)
    {
        s_DeclaredMessages = OMBRA_NEW(MessageList, kMemPermanent)(kMemDynamicArray);
        s_DeclaredMessages->assign(s_Declarations, s_Declarations + s_DeclarationCount);
    }
    return *s_DeclaredMessages;
}

ObjectMessage::ObjectMessage(const char* messageName, uint32_t messageOptions, const TypeRecord* parameter,
                             const char* scriptParameter)
    : ObjectMessage(GetDeclaredMessageList(), messageName, messageOptions, parameter, scriptParameter)
{
    AssertMsg(s_DeclarationCount < kMaxDeclaredMessages, "More engine messages than kMaxDeclaredMessages.");
    if (s_DeclarationCount < kMaxDeclaredMessages)
        s_Declarations[s_DeclarationCount++] = this;
}

ObjectMessage::ObjectMessage(MessageList& list, const char* messageName, uint32_t messageOptions,
                             const TypeRecord* parameter, const char* scriptParameter)
    : name(messageName), scriptParameterTypeName(scriptParameter), messageId(-1), parameterType(parameter),
      options(messageOptions)
{
    list.push_back(this);
}
