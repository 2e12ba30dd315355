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
ObjectMessage* g_Declarations[kMaxDeclaredMessages] = {};
size_t g_DeclarationCount = 0;

// Created by the first declaration, whichever unit's static constructor that
// is (constant-initialised, so it is null before any constructor runs), and
// again after a clean-up pass on first use.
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
    {
        g_DeclaredMessages = OMBRA_NEW(MessageList, kMemPermanent)(kMemDynamicArray);
        g_DeclaredMessages->assign(g_Declarations, g_Declarations + g_DeclarationCount);
    }
    return *g_DeclaredMessages;
}

ObjectMessage::ObjectMessage(const char* messageName, uint32_t messageOptions, const TypeRecord* parameter,
                             const char* scriptParameter)
    : ObjectMessage(GetDeclaredMessageList(), messageName, messageOptions, parameter, scriptParameter)
{
    AssertMsg(g_DeclarationCount < kMaxDeclaredMessages, "More engine messages than kMaxDeclaredMessages.");
    if (g_DeclarationCount < kMaxDeclaredMessages)
        g_Declarations[g_DeclarationCount++] = this;
}

ObjectMessage::ObjectMessage(MessageList& list, const char* messageName, uint32_t messageOptions,
                             const TypeRecord* parameter, const char* scriptParameter)
    : name(messageName), scriptParameterTypeName(scriptParameter), messageId(-1), parameterType(parameter),
      options(messageOptions)
{
    list.push_back(this);
}
