#pragma once
// ColorHelpers: the colour conversions the game fills vertex colours and
// themes with: colours from packed 0xRRGGBB values and from floats, alpha
// scaled by a factor or by a node's 0-255 opacity, and HSL with every
// component in 0..1 (HslColor01; HslColor.h keeps its hue in degrees).
//
// Contract:
// - ScaleAlpha32 and WriteScaledAlpha32 scale the alpha byte as
//   MultiplyColourAlpha does (alpha × opacity / 255, integer division), so
//   every drawable fades the same way; red, green and blue are unchanged.
// - HslToColor wraps the hue into [0, 1) (any multiple of 1 apart is the same
//   hue, down to -100000) and gives grey (l, l, l, alpha) when q ≤ 0 or when
//   a component is NaN or infinite, so no input selects a sector outside
//   0-5. Saturation and lightness are used as given, not clamped.
// - ColorToHsl compares channels with Mathf::Approximately; a colour whose
//   channels lie within 0.0001 of each other is a grey: hue 0, saturation 0.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

// Hue, saturation and lightness, each 0..1: pure red is (0, 1, 0.5).
struct HslColor01
{
    float Hue = 0.0f;
    float Saturation = 0.0f;
    float Lightness = 0.0f;

    HslColor01() = default;
    HslColor01(float hue, float saturation, float lightness) : Hue(hue), Saturation(saturation), Lightness(lightness) {}

    QUARN_STRUCT("Game", HslColor01)
    {
        QUARN_FIELD(Hue);
        QUARN_FIELD(Saturation);
        QUARN_FIELD(Lightness);
    }
};

class ColorHelpers final : public quarn::Object
{
public:
    static OmbraEngine::Color Red() { return OmbraEngine::Color::get_red(); }
    static OmbraEngine::Color Green() { return OmbraEngine::Color::get_green(); }
    // Red from bits 16-23, green from 8-15, blue from 0-7, each / 255; alpha 1.
    static OmbraEngine::Color FromRgb(std::int32_t packed);
    static OmbraEngine::Color Make(float r, float g, float b, float a) { return OmbraEngine::Color(r, g, b, a); }
    // The colour with alpha a × factor.
    static OmbraEngine::Color WithAlphaScaled(float r, float g, float b, float a, float factor);
    // The same, written into `result`.
    static void WithAlphaScaledInto(float r, float g, float b, float a, float factor, OmbraEngine::Color& result);
    static bool Equal32(OmbraEngine::Color32 first, OmbraEngine::Color32 second) { return first == second; }
    static OmbraEngine::Color32 ScaleAlpha32(OmbraEngine::Color32 colour, std::int32_t alpha);
    // Red, green, blue and the scaled alpha as four bytes from buffer[offset];
    // a null buffer raises NullReferenceException, one without the four
    // bytes IndexOutOfRangeException before anything is written.
    static void WriteScaledAlpha32(OmbraEngine::Color32 colour, quarn::Ref<quarn::Array<std::uint8_t>> buffer,
                                   std::int32_t offset, std::int32_t alpha);

    static OmbraEngine::Color HslToColor(float h, float s, float l, float alpha);
    static OmbraEngine::Color HslToColor(float h, float s, float l) { return HslToColor(h, s, l, 1.0f); }
    static OmbraEngine::Color HslToColor(HslColor01 hsl, float alpha)
    {
        return HslToColor(hsl.Hue, hsl.Saturation, hsl.Lightness, alpha);
    }
    static HslColor01 ColorToHsl(float r, float g, float b);

    QUARN_CLASS("Game", ColorHelpers, quarn::Object)
    {
        using OmbraEngine::Color;
        QUARN_METHOD(Red);
        QUARN_METHOD(Green);
        QUARN_METHOD(FromRgb);
        QUARN_METHOD(Make);
        QUARN_METHOD(WithAlphaScaled);
        QUARN_METHOD_AS("WithAlphaScaled", &ColorHelpers::WithAlphaScaledInto);
        QUARN_METHOD(Equal32);
        QUARN_METHOD(ScaleAlpha32);
        QUARN_METHOD(WriteScaledAlpha32);
        QUARN_METHOD_AS("HslToColor", static_cast<Color (*)(float, float, float, float)>(&ColorHelpers::HslToColor));
        QUARN_METHOD_AS("HslToColor", static_cast<Color (*)(float, float, float)>(&ColorHelpers::HslToColor));
        QUARN_METHOD_AS("HslToColor", static_cast<Color (*)(HslColor01, float)>(&ColorHelpers::HslToColor));
        QUARN_METHOD(ColorToHsl);
    }
};

}  // namespace Game
