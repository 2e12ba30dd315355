// The internal call of OmbraEngine.Experimental.Director.PlayableHandle: the
// validity of a managed copy of a native playable's handle.
//
// The handle's node comes from managed memory, so it is read only when the
// running graph manager made it: a handle kept across the manager's end (or
// one that never came from it) is invalid rather than a read of freed memory.

#include "Runtime/ObjectModel/Playables/PlayableGraph.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace
{
using ManagedPlayableHandle = OmbraEngine::Experimental::Director::PlayableHandle;

ScriptingBool PlayableHandle_INTERNAL_CALL_IsValidInternal(ManagedPlayableHandle* handle)
{
    const PlayableGraphManager* manager = GetPlayableGraphManager();
    if (handle == nullptr || manager == nullptr)
        return NativeBoolToScripting(false);
    const PlayableHandle native{static_cast<PlayableHandleNode*>(handle->m_Handle), uint32_t(handle->m_Version)};
    return NativeBoolToScripting(manager->IsHandleValid(native));
}

void RegisterPlayableBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal",
                                    &PlayableHandle_INTERNAL_CALL_IsValidInternal);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterPlayableBindings);
