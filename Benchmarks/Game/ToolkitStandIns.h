#pragma once
// What the audio toolkit's benchmarks put in place of the engine: scriptable
// objects made by class, each reporting a live native twin (so engine null
// tests pass), and that twin's address for objects made directly.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace toolkit_bench
{

inline char g_LiveNative;

// The engine's CreateInstanceFromType: the object of the type, alive.
inline quarn::Object* CreateLiveScriptableObject(quarn::Object* type)
{
    quarn::Class* klass = quarn::ScriptingClassFromSystemType(type);
    quarn::Object* object = klass ? quarn::ScriptingObjectNew(klass) : nullptr;
    if (auto* engineObject = dynamic_cast<OmbraEngine::Object*>(object))
        engineObject->m_NativeObjectAddress = &g_LiveNative;
    return object;
}

}  // namespace toolkit_bench
