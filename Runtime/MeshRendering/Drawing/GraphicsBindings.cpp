// "OmbraEngine.Graphics::Internal_DrawTexture": the managed texture drawing
// hands its argument record by reference; the texture and material it names
// (each may be null) are drawn through the render loops' GUI texture drawing.

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/Textures/Texture.h"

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
void Graphics_Internal_DrawTexture(InternalDrawTextureArguments* arguments)
{
    if (arguments == nullptr)
        return;
    Texture* texture = ScriptingObjectParameter<Texture>(arguments->texture);
    Material* material = ScriptingObjectParameter<Material>(arguments->material);
    DrawTextureFromArguments(*arguments, texture, material);
}

void RegisterGraphicsDrawingBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Graphics::Internal_DrawTexture", &Graphics_Internal_DrawTexture);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterGraphicsDrawingBindings);
