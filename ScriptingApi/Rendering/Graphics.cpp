/*
 * Passes the texture drawing and blit calls on to the engine's native functions. Each shorter
 * DrawTexture adds one group of defaults and calls a longer one, so all five end in the form with
 * a colour, which packs a record and hands over its address. The blits use no record: the one
 * without a material has its own native function, and the two with a material share another.
 * Nothing here checks the textures or the material for null.
 */
#include "ScriptingApi/Rendering/Graphics.h"

#include <cstring>

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

void Graphics::DrawTexture(Rect screenRect, quarn::Ref<Texture> texture)
{
    // The added nullptr and -1 are what select the next overload; a call with the same two
    // arguments would come back here without end.
    DrawTexture(screenRect, texture, nullptr, -1);
}

void Graphics::DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, quarn::Ref<Material> mat, std::int32_t pass)
{
    DrawTexture(screenRect, texture, 0, 0, 0, 0, mat, pass);
}

void Graphics::DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, std::int32_t leftBorder,
                           std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder,
                           quarn::Ref<Material> mat, std::int32_t pass)
{
    DrawTexture(screenRect, texture, Rect(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder, bottomBorder,
                mat, pass);
}

void Graphics::DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, Rect sourceRect, std::int32_t leftBorder,
                           std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder,
                           quarn::Ref<Material> mat, std::int32_t pass)
{
    // 128 / 255: the colour that leaves the texture as it is.
    const Color neutral(0.50196081f, 0.50196081f, 0.50196081f, 0.50196081f);
    // 0.50196081 times 255 is 128, which is the byte wanted once the next overload turns the
    // colour into a Color32.
    DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, neutral, mat, pass);
}

void Graphics::DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, Rect sourceRect, std::int32_t leftBorder,
                           std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder, Color color,
                           quarn::Ref<Material> mat, std::int32_t pass)
{
    Internal_DrawTextureArguments arguments;
    // Zeroing the whole object also clears any padding between the fields, which the member
    // initialisers need not do. It has to come before the assignments, since afterwards it would
    // wipe the texture and material references along with the numbers.
    std::memset(static_cast<void*>(&arguments), 0, sizeof arguments);
    arguments.screenRect = screenRect;
    arguments.sourceRect = sourceRect;
    arguments.leftBorder = leftBorder;
    arguments.rightBorder = rightBorder;
    arguments.topBorder = topBorder;
    arguments.bottomBorder = bottomBorder;
    // The record holds byte channels, so the float colour is converted here, once, for all the
    // overloads.
    arguments.color = Color32::op_Implicit(color);
    arguments.pass = pass;
    arguments.texture = texture;
    arguments.material = mat;
    // The record lives on this stack frame, so its address is good for the length of the call and
    // no longer.
    Internal_DrawTexture(arguments);
}

void Graphics::Internal_DrawTexture(Internal_DrawTextureArguments& arguments)
{
    OMBRA_INTERNAL_CALL(void(Internal_DrawTextureArguments*),
                        "OmbraEngine.Graphics::Internal_DrawTexture(OmbraEngine.Internal_DrawTextureArguments&)");
    call(&arguments);
}

void Graphics::Blit(quarn::Ref<Texture> source, quarn::Ref<RenderTexture> dest)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::Object*),
                        "OmbraEngine.Graphics::Blit(OmbraEngine.Texture,OmbraEngine.RenderTexture)");
    call(source.Get(), dest.Get());
}

void Graphics::Blit(quarn::Ref<Texture> source, quarn::Ref<RenderTexture> dest, quarn::Ref<Material> mat)
{
    Blit(source, dest, mat, -1);
}

void Graphics::Blit(quarn::Ref<Texture> source, quarn::Ref<RenderTexture> dest, quarn::Ref<Material> mat,
                    std::int32_t pass)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::Object*, quarn::Object*, std::int32_t, ScriptingBool),
                        "OmbraEngine.Graphics::Internal_BlitMaterial(OmbraEngine.Texture,OmbraEngine.RenderTexture,"
                        "OmbraEngine.Material,System.Int32,System.Boolean)");
    // The last argument is the System.Boolean of the native signature and is 1 for the form with
    // three arguments too, as that one forwards here.
    call(source.Get(), dest.Get(), mat.Get(), pass, 1);
}

std::int32_t Graphics::MaxDrawMeshInstanceCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()");
    // The local static is set by the first call that gets here, and later calls return the stored
    // number without asking the engine again. C++ makes threads that arrive together wait for that
    // one initialisation.
    static const std::int32_t s_Count = call();
    return s_Count;
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Internal_DrawTextureArguments);
QUARN_DEFINE(OmbraEngine::Graphics);
