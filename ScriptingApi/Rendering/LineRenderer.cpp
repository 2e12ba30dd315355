/*
 * Forwards each line setting to the engine function named in its string, with this object as the
 * first argument. No value is kept or checked on this side, so an index or a count reaches the
 * engine just as the script gave it. Plain numbers go by value, while colours and positions go by
 * address.
 */
#include "ScriptingApi/Rendering/LineRenderer.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

void LineRenderer::set_startWidth(float value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, float), "OmbraEngine.LineRenderer::set_startWidth(System.Single)");
    call(this, value);
}

void LineRenderer::set_endWidth(float value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, float), "OmbraEngine.LineRenderer::set_endWidth(System.Single)");
    call(this, value);
}

void LineRenderer::set_startColor(Color value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, Color*),
                        "OmbraEngine.LineRenderer::INTERNAL_set_startColor(OmbraEngine.Color&)");
    // The native parameter is a Color&, so the helper is used to pass an address. The cast gives
    // it the exact pointer type of the signature's first parameter.
    SetValueByReference(call, value, static_cast<quarn::Object*>(this));
}

void LineRenderer::set_endColor(Color value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, Color*),
                        "OmbraEngine.LineRenderer::INTERNAL_set_endColor(OmbraEngine.Color&)");
    SetValueByReference(call, value, static_cast<quarn::Object*>(this));
}

void LineRenderer::set_positionCount(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, std::int32_t),
                        "OmbraEngine.LineRenderer::set_positionCount(System.Int32)");
    call(this, value);
}

void LineRenderer::SetPosition(std::int32_t index, Vector3 position)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, std::int32_t, Vector3*),
                        "OmbraEngine.LineRenderer::INTERNAL_CALL_SetPosition(OmbraEngine.LineRenderer,System.Int32,"
                        "OmbraEngine.Vector3&)");
    // This is the address of the by-value parameter, which lives until the call returns.
    call(this, index, &position);
}

void LineRenderer::set_useWorldSpace(bool value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, ScriptingBool),
                        "OmbraEngine.LineRenderer::set_useWorldSpace(System.Boolean)");
    // The flag crosses as a ScriptingBool, written out as 1 or 0.
    call(this, value ? 1 : 0);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::LineRenderer);
