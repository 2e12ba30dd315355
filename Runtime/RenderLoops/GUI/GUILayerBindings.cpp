// The internal call of OmbraEngine.GUILayer: the element under a screen
// point (x and y of the position; z is ignored), as its managed twin.

#include "Runtime/RenderLoops/GUI/GUILayer.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Math/Vectors.h"

namespace
{
using ManagedObject = quarn::Object*;

ManagedObject GUILayer_INTERNAL_CALL_HitTest(ManagedObject self, OmbraEngine::Vector3* position)
{
    const GUILayer& layer = ScriptingReceiver<GUILayer>(self);
    return ScriptingReturnObject(layer.HitTest(Vector2f(position->x, position->y)));
}

void RegisterGUILayerBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_INTERNAL_CALL_HitTest);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterGUILayerBindings);
