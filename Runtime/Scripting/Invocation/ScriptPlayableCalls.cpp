#include "Runtime/Scripting/Invocation/ScriptPlayableCalls.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/ObjectModel/Playables/PlayableGraph.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"

namespace
{
class BridgePlayableScriptRuntime final : public PlayableScriptRuntime
{
public:
    void* GetClassOf(void* managedObject) override
    {
        return managedObject != nullptr ? quarn::ScriptingObjectGetClass(static_cast<quarn::Object*>(managedObject))
                                        : nullptr;
    }

    void* GetParentClass(void* klass) override
    {
        return klass != nullptr ? quarn::ScriptingClassGetParent(static_cast<quarn::Class*>(klass)) : nullptr;
    }

    void* GetPlayableBaseClass() override { return GetCoreScriptingClasses().playable; }

    // Only the class's own instance methods: the graph walks the parents itself.
    void* FindMethod(void* klass, const char* name) override
    {
        void* iterator = nullptr;
        while (const quarn::MethodInfo* method =
                   quarn::ScriptingClassGetMethods(static_cast<quarn::Class*>(klass), &iterator))
            if (quarn::ScriptingMethodIsInstance(method) &&
                std::strcmp(quarn::ScriptingMethodGetName(method), name) == 0)
                return const_cast<quarn::MethodInfo*>(method);
        return nullptr;
    }

    // The frame record has the layout of the managed FrameData; the state is
    // the managed PlayState. A callback declared with fewer parameters gets
    // the first ones; one that wants more than the graph gives is not called.
    void Invoke(void* method, void* managedObject, const PlayableScriptFrame* frame, int32_t state) override
    {
        PlayableScriptFrame copy = frame != nullptr ? *frame : PlayableScriptFrame{};
        ManagedInvocation call(static_cast<ScriptingManagedObject>(managedObject),
                               static_cast<ScriptingMethodPtr>(method));
        if (frame != nullptr)
        {
            call.AddStruct(&copy);
            call.AddEnum(state);
        }
        call.TrimArgumentsToParameterCount();
        call.InvokeChecked();
    }
};

BridgePlayableScriptRuntime s_Runtime;
}  // namespace

void InstallScriptPlayableCalls()
{
    g_PlayableScriptRuntime.Set(&s_Runtime);
}

void RemoveScriptPlayableCalls()
{
    if (g_PlayableScriptRuntime.GetInstalled() != &s_Runtime)
        return;
    g_PlayableScriptRuntime.Set(nullptr);
    // Classes cached while this runtime ran are looked up again by the next one.
    if (PlayableGraphManager* manager = GetPlayableGraphManager())
        manager->ClearScriptCallbackCache();
}
