#pragma once
// OmbraEngine.Graphics: drawing a texture over a screen rectangle and
// full-screen blits, as scripts call them. The short DrawTexture forms fill
// in their defaults and call the next longer one (whole texture, no
// borders, colour 128 in every channel, the native side's material, every
// pass); the longest packs the argument record the engine reads in one
// piece. The blits forward to the engine's blitter (pass -1: every pass).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace OmbraEngine
{

// The record Internal_DrawTexture reads, in this field order. The caller
// zeroes it before filling it.
struct Internal_DrawTextureArguments
{
    Rect screenRect;
    Rect sourceRect;
    std::int32_t leftBorder = 0;
    std::int32_t rightBorder = 0;
    std::int32_t topBorder = 0;
    std::int32_t bottomBorder = 0;
    Color32 color;
    std::int32_t pass = 0;
    quarn::Ref<Texture> texture;
    quarn::Ref<Material> material;  // null: the native side chooses

    QUARN_STRUCT("OmbraEngine", Internal_DrawTextureArguments)
    {
        QUARN_FIELD(screenRect);
        QUARN_FIELD(sourceRect);
        QUARN_FIELD(leftBorder);
        QUARN_FIELD(rightBorder);
        QUARN_FIELD(topBorder);
        QUARN_FIELD(bottomBorder);
        QUARN_FIELD(color);
        QUARN_FIELD(pass);
        QUARN_FIELD(texture);
        QUARN_FIELD(material);
    }
};

class Graphics final : public quarn::Object
{
public:
    static void DrawTexture(Rect screenRect, quarn::Ref<Texture> texture);
    static void DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, quarn::Ref<Material> mat, std::int32_t pass);
    static void DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, std::int32_t leftBorder,
                            std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder,
                            quarn::Ref<Material> mat, std::int32_t pass);
    static void DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, Rect sourceRect, std::int32_t leftBorder,
                            std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder,
                            quarn::Ref<Material> mat, std::int32_t pass);
    static void DrawTexture(Rect screenRect, quarn::Ref<Texture> texture, Rect sourceRect, std::int32_t leftBorder,
                            std::int32_t rightBorder, std::int32_t topBorder, std::int32_t bottomBorder, Color color,
                            quarn::Ref<Material> mat, std::int32_t pass);

    static void Blit(quarn::Ref<Texture> source, quarn::Ref<RenderTexture> dest);
    static void Blit(quarn::Ref<Texture> source, quarn::Ref<RenderTexture> dest, quarn::Ref<Material> mat);
    static void Blit(quarn::Ref<Texture> source, quarn::Ref<RenderTexture> dest, quarn::Ref<Material> mat,
                     std::int32_t pass);

    // The most instances one instanced mesh draw takes: the engine's answer,
    // asked once, on first use (the class's static initialiser).
    static std::int32_t MaxDrawMeshInstanceCount();

    QUARN_CLASS("OmbraEngine", Graphics, quarn::Object)
    {
        QUARN_METHOD_AS("DrawTexture", static_cast<void (*)(Rect, quarn::Ref<Texture>)>(&Graphics::DrawTexture));
        QUARN_METHOD_AS("DrawTexture",
                        static_cast<void (*)(Rect, quarn::Ref<Texture>, quarn::Ref<Material>, std::int32_t)>(
                            &Graphics::DrawTexture));
        QUARN_METHOD_AS(
            "DrawTexture",
            static_cast<void (*)(Rect, quarn::Ref<Texture>, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 quarn::Ref<Material>, std::int32_t)>(&Graphics::DrawTexture));
        QUARN_METHOD_AS(
            "DrawTexture",
            static_cast<void (*)(Rect, quarn::Ref<Texture>, Rect, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, quarn::Ref<Material>, std::int32_t)>(&Graphics::DrawTexture));
        QUARN_METHOD_AS(
            "DrawTexture",
            static_cast<void (*)(Rect, quarn::Ref<Texture>, Rect, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, Color, quarn::Ref<Material>, std::int32_t)>(&Graphics::DrawTexture));
        QUARN_METHOD_AS("Blit", static_cast<void (*)(quarn::Ref<Texture>, quarn::Ref<RenderTexture>)>(&Graphics::Blit));
        QUARN_METHOD_AS("Blit",
                        static_cast<void (*)(quarn::Ref<Texture>, quarn::Ref<RenderTexture>, quarn::Ref<Material>)>(
                            &Graphics::Blit));
        QUARN_METHOD_AS(
            "Blit",
            static_cast<void (*)(quarn::Ref<Texture>, quarn::Ref<RenderTexture>, quarn::Ref<Material>, std::int32_t)>(
                &Graphics::Blit));
    }

private:
    static void Internal_DrawTexture(Internal_DrawTextureArguments& arguments);
};

}  // namespace OmbraEngine
