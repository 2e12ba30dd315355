// The bodies of the recording script classes that do more than record.
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace ScriptingTests
{
void DestroyScriptComponentNow(::Object& object)
{
    auto& component = static_cast<::QuarnBehaviour&>(object);
    component.Deactivate(kDeactivateComponentDestroyed);
    component.WillDestroyComponent();
    if (GameObject* gameObject = component.GetGameObjectPtr())
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&component));
    DestroySingleObject(&component);
}

void LifeCycleProbe::Awake()
{
    g_ScriptCalls.push_back("Awake");
    if (LifeCycleSwitches::disableInAwake)
        static_cast<::QuarnBehaviour*>(m_NativeObjectAddress)->SetEnabled(false);
    if (LifeCycleSwitches::throwInAwake)
        quarn::Throw<quarn::InvalidOperationException>("awake failed");
}

void LifeCycleProbe::Update()
{
    g_ScriptCalls.push_back("Update");
    if (LifeCycleSwitches::destroyInUpdate)
    {
        // The engine object goes away in the middle of the script's own call.
        auto* native = static_cast<::Object*>(m_NativeObjectAddress);
        if (native != nullptr)
            DestroyScriptComponentNow(*native);
        g_ScriptCalls.push_back(m_NativeObjectAddress == nullptr ? "unlinked" : "still linked");
    }
}
}  // namespace ScriptingTests
