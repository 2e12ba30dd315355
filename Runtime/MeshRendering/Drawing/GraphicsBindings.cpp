// "OmbraEngine.Graphics::Internal_DrawTexture": the managed texture drawing
// hands its argument record by reference; the texture and material it names
// (each may be null) are drawn through the render loops' GUI texture drawing.
// Also the instanced-drawing limit, and the gizmo calls, which draw nothing
// in the player (the gizmo colour reads white). The blits are the cameras'
// (Runtime/Cameras/BlitBindings.cpp).

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

void DrawTextureFromArguments(const InternalDrawTextureArguments& arguments, Texture* texture, Material* material)
{
    RendererHooks* hooks = g_RendererHooks.Get();
    if (hooks == nullptr)
        return;
    const int32_t borders[4] = {arguments.leftBorder, arguments.rightBorder, arguments.topBorder,
                                arguments.bottomBorder};
    hooks->DrawGUITexture(arguments.screenRect, texture, arguments.sourceRect, borders, arguments.color, material,
                          arguments.pass);
}

namespace
{
// The most instances one instanced mesh draw takes.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;

void Graphics_Internal_DrawTexture(InternalDrawTextureArguments* arguments)
{
    if (arguments == nullptr)
        return;
    Texture* texture = ScriptingObjectParameter<Texture>(arguments->texture);
    Material* material = ScriptingObjectParameter<Material>(arguments->material);
    DrawTextureFromArguments(*arguments, texture, material);
}

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}

void Gizmos_INTERNAL_CALL_DrawLine(OmbraEngine::Vector3*, OmbraEngine::Vector3*) {}

void Gizmos_INTERNAL_set_color(OmbraEngine::Color*) {}

void Gizmos_INTERNAL_get_color(OmbraEngine::Color* color)
{
    if (color != nullptr)
        *color = OmbraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void RegisterGraphicsDrawingBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Graphics::Internal_DrawTexture", &Graphics_Internal_DrawTexture);
    quarn::ScriptingAddInternalCall("OmbraEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount",
                                    &Graphics_Internal_GetMaxDrawMeshInstanceCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.Gizmos::INTERNAL_CALL_DrawLine", &Gizmos_INTERNAL_CALL_DrawLine);
    quarn::ScriptingAddInternalCall("OmbraEngine.Gizmos::INTERNAL_set_color", &Gizmos_INTERNAL_set_color);
    quarn::ScriptingAddInternalCall("OmbraEngine.Gizmos::INTERNAL_get_color", &Gizmos_INTERNAL_get_color);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterGraphicsDrawingBindings);
