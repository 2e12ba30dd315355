// The internal calls of OmbraEngine.LineRenderer: positions, their space,
// and the start and end widths and colours, which the component writes into
// its own copy of the shared shape parameters. Value types arrive by
// address; a null or destroyed line renderer raises NullReferenceException.

#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace
{
using ManagedObject = quarn::Object*;

// Each entry point below goes through this before it touches the renderer, so the receiver check
// sits in one place. The reference is used within the one call and never stored.
LineRenderer& Self(ManagedObject self)
{
    return ScriptingReceiver<LineRenderer>(self);
}

// Copies the four channels unclamped: a red of 1.5 leaves here as 1.5, and the renderer's colour
// setters do the clamping.
ColorRGBAf NativeColor(const OmbraEngine::Color& color)
{
    return ColorRGBAf(color.r, color.g, color.b, color.a);
}

void LineRenderer_set_startWidth(ManagedObject self, float width)
{
    Self(self).SetStartWidth(width);
}

void LineRenderer_set_endWidth(ManagedObject self, float width)
{
    Self(self).SetEndWidth(width);
}

void LineRenderer_INTERNAL_set_startColor(ManagedObject self, OmbraEngine::Color* color)
{
    // The receiver is resolved before the argument is evaluated, so a bad `self` raises before
    // `color` is read. The pointer itself is dereferenced without a null test.
    Self(self).SetStartColor(NativeColor(*color));
}

void LineRenderer_INTERNAL_set_endColor(ManagedObject self, OmbraEngine::Color* color)
{
    Self(self).SetEndColor(NativeColor(*color));
}

void LineRenderer_set_positionCount(ManagedObject self, int32_t count)
{
    // The count stays signed on the way through, so -3 reaches the setter as -3 and is reported
    // there rather than turning into a huge unsigned size.
    Self(self).SetPositionCount(count);
}

void LineRenderer_INTERNAL_CALL_SetPosition(ManagedObject self, int32_t index, OmbraEngine::Vector3* position)
{
    // The index is passed on unchecked because SetPosition does the range test; the vector is
    // copied component by component into the engine's own type.
    Self(self).SetPosition(index, Vector3f(position->x, position->y, position->z));
}

void LineRenderer_set_useWorldSpace(ManagedObject self, ScriptingBool useWorldSpace)
{
    Self(self).SetUseWorldSpace(ScriptingBoolToNative(useWorldSpace));
}

void RegisterLineRendererBindings()
{
    // Each string must match the managed class and method name exactly, and each function's
    // parameters must match that method's, since the binding is made by name.
    quarn::ScriptingAddInternalCall("OmbraEngine.LineRenderer::set_startWidth", &LineRenderer_set_startWidth);
    quarn::ScriptingAddInternalCall("OmbraEngine.LineRenderer::set_endWidth", &LineRenderer_set_endWidth);
    quarn::ScriptingAddInternalCall("OmbraEngine.LineRenderer::INTERNAL_set_startColor",
                                    &LineRenderer_INTERNAL_set_startColor);
    quarn::ScriptingAddInternalCall("OmbraEngine.LineRenderer::INTERNAL_set_endColor",
                                    &LineRenderer_INTERNAL_set_endColor);
    quarn::ScriptingAddInternalCall("OmbraEngine.LineRenderer::set_positionCount", &LineRenderer_set_positionCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.LineRenderer::INTERNAL_CALL_SetPosition",
                                    &LineRenderer_INTERNAL_CALL_SetPosition);
    quarn::ScriptingAddInternalCall("OmbraEngine.LineRenderer::set_useWorldSpace", &LineRenderer_set_useWorldSpace);
}
}  // namespace

// The functions above have internal linkage, so they are reached through the pointers registered
// here.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterLineRendererBindings);
