// The managed playable handle: its validity through the engine's graph and
// its value equality.

#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine::Experimental::Director
{

bool PlayableHandle::IsValidInternal(PlayableHandle* handle)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(PlayableHandle*),
                        "OmbraEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal("
                        "OmbraEngine.Experimental.Director.PlayableHandle&)");
    return call(handle) != 0;
}

bool PlayableHandle::Equals(quarn::Ref<quarn::Object> other) const
{
    if (!other || other->GetClass() != quarn::ClassOf<PlayableHandle>())
        return false;
    return *this == quarn::Unbox<PlayableHandle>(other);
}

}  // namespace OmbraEngine::Experimental::Director
