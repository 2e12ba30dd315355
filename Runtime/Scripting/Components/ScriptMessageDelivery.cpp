#include "Runtime/Scripting/Components/ScriptMessageDelivery.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

namespace
{
ScriptingMethodPtr MessageMethod(QuarnBehaviour& component, int messageID)
{
    return messageID >= 0 ? component.GetMethod(kFixedMethodSlotCount + messageID) : nullptr;
}

void Forward(Object* receiver, int messageID, MessageData* data)
{
    if (receiver != nullptr && receiver->Is<QuarnBehaviour>())
        HandleNotifyMessage(static_cast<QuarnBehaviour&>(*receiver), messageID, data);
}

bool WillHandle(Object* receiver, int messageID, MessageData*)
{
    return receiver != nullptr && receiver->Is<QuarnBehaviour>() &&
           CanHandleNotifyMessage(static_cast<QuarnBehaviour&>(*receiver), messageID);
}
}  // namespace

void HandleNotifyMessage(QuarnBehaviour& component, int messageID, MessageData* data)
{
    ScriptingMethodPtr method = MessageMethod(component, messageID);
    ScriptingManagedObject twin = component.GetInstance();
    if (method == nullptr || twin == nullptr)
        return;
    const ObjectMessage* message = GetMessageByID(messageID);
    if (message != nullptr && message->HasOption(kMessageOnlyWhenEnabled) && !component.GetEnabled())
        return;

    ManagedInvocation invocation(twin, method);
    invocation.SetInstanceID(component.GetInstanceID());
    if (quarn::ScriptingMethodGetParamCount(method) == 1 && data != nullptr && data->type != nullptr)
    {
        const char* typeName = data->type->className;
        if (std::strcmp(typeName, "int") == 0)
        {
            invocation.AddValue(data->GetData<int32_t>());
        }
        else if (std::strcmp(typeName, "float") == 0)
        {
            invocation.AddFloat(data->GetData<float>());
        }
        else if (std::strcmp(typeName, "bool") == 0)
        {
            invocation.AddBool(data->GetData<bool>());
        }
        else if (std::strcmp(typeName, "QuarnObject") == 0)
        {
            auto* object = static_cast<quarn::Object*>(data->scriptingObject);
            ScriptingClassPtr parameter = quarn::ScriptingClassFromType(quarn::ScriptingMethodGetParam(method, 0));
            ScriptingClassPtr argument = object != nullptr ? quarn::ScriptingObjectGetClass(object) : nullptr;
            if (argument != nullptr && parameter != nullptr && !quarn::ScriptingClassIsSubclassOf(argument, parameter))
            {
                ErrorStringObjectFormat(component.GetInstanceID(),
                                        "%s couldn't be called because the expected parameter %s doesn't match %s.",
                                        quarn::ScriptingMethodGetName(method), quarn::ScriptingClassGetName(parameter),
                                        quarn::ScriptingClassGetName(argument));
                return;
            }
            invocation.AddObject(object);
        }
        else
        {
            invocation.AddObject(GetScriptingWrapper(data->GetData<Object*>()));
        }
    }
    ScriptingManagedObject exception = nullptr;
    ScriptingManagedObject result = invocation.Invoke(&exception);
    if (exception == nullptr && result != nullptr)
        StartCoroutineIfEnumerator(component, method, result);
}

bool CanHandleNotifyMessage(QuarnBehaviour& component, int messageID)
{
    return component.GetInstance() != nullptr && MessageMethod(component, messageID) != nullptr;
}

uint32_t GetSupportedMessageMask(QuarnBehaviour& component)
{
    if (component.GetInstance() == nullptr)
        return 0;
    uint32_t mask = 0;
    for (const ObjectMessage* message : GetDeclaredMessages())
    {
        if (message == nullptr || message->messageId < 0 || !message->HasOption(kMessageForwardToScripts) ||
            !message->HasOption(kMessageScriptMask))
            continue;
        if (MessageMethod(component, message->messageId) != nullptr)
            mask |= 1u << (uint32_t(message->messageId) & 31u);
    }
    return mask;
}

void RegisterScriptMessageForwarder()
{
    ASSERT_MAIN_THREAD();
    GetMessageHandler().SetScriptForwarder(*TypeOf<QuarnBehaviour>(), &Forward, &WillHandle);
}
