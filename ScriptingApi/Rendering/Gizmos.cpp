/*
 * Sends line drawing, the gizmo colour and GUI layer hit tests to the engine through internal
 * calls. Vectors and colours cross by address, so each call points at a local copy that lasts
 * until it returns.
 */
#include "ScriptingApi/Rendering/Gizmos.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    OMBRA_INTERNAL_CALL(void(Vector3*, Vector3*),
                        "OmbraEngine.Gizmos::INTERNAL_CALL_DrawLine(OmbraEngine.Vector3&,OmbraEngine.Vector3&)");
    call(&from, &to);
}

Color Gizmos::get_color()
{
    OMBRA_INTERNAL_CALL(void(Color*), "OmbraEngine.Gizmos::INTERNAL_get_color(OmbraEngine.Color&)");
    return GetValueByReference<Color>(call);
}

void Gizmos::set_color(Color value)
{
    OMBRA_INTERNAL_CALL(void(Color*), "OmbraEngine.Gizmos::INTERNAL_set_color(OmbraEngine.Color&)");
    SetValueByReference(call, value);
}

quarn::Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    OMBRA_INTERNAL_CALL(quarn::Object * (quarn::Object*, Vector3*),
                        "OmbraEngine.GUILayer::INTERNAL_CALL_HitTest(OmbraEngine.GUILayer,OmbraEngine.Vector3&)");
    // The layer goes first as the instance, then the address of the copied position. The plain
    // object that comes back is narrowed to GUIElement.
    return quarn::Cast<GUIElement>(quarn::Ref<quarn::Object>(call(this, &screenPosition)));
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Gizmos);
QUARN_DEFINE(OmbraEngine::GUIElement);
QUARN_DEFINE(OmbraEngine::GUILayer);
