// "OmbraEngine.Graphics::Internal_DrawTexture": the managed texture drawing
// hands its argument record by reference; the texture and material it names
// (each may be null) are drawn through the render loops' GUI texture drawing.
// Also the instanced-drawing limit, and the gizmo calls, which draw nothing
// in the player (the gizmo colour reads white). The blits are the cameras'
// (Runtime/Cameras/Camera/BlitBindings.cpp).

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Graphics.h"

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

// The managed record arrives typed as the managed class declares it (the
// binding's signature must be that type); the drawing reads the engine's copy.
void Graphics_Internal_DrawTexture(OmbraEngine::Internal_DrawTextureArguments* managed)
{
    if (managed == nullptr)
        return;
    InternalDrawTextureArguments arguments;
    arguments.screenRect =
        Rectf(managed->screenRect.x, managed->screenRect.y, managed->screenRect.width, managed->screenRect.height);
    arguments.sourceRect =
        Rectf(managed->sourceRect.x, managed->sourceRect.y, managed->sourceRect.width, managed->sourceRect.height);
    arguments.leftBorder = managed->leftBorder;
    arguments.rightBorder = managed->rightBorder;
    arguments.topBorder = managed->topBorder;
    arguments.bottomBorder = managed->bottomBorder;
    arguments.color = ColorRGBA32(managed->color.r, managed->color.g, managed->color.b, managed->color.a);
    arguments.pass = managed->pass;
    arguments.texture = managed->texture.Get();
    arguments.material = managed->material.Get();
    DrawTextureFromArguments(arguments, ScriptingObjectParameter<Texture>(arguments.texture),
                             ScriptingObjectParameter<Material>(arguments.material));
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
