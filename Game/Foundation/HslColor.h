#pragma once
// HslColor: a colour as hue (degrees in [0, 360)), saturation, lightness and
// alpha, converted from and to the engine's Color. Pure red is (0, 1, 0.5).
// Ties between the largest channels go to red, then green.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

struct HslColor
{
    float Hue = 0.0f;
    float Saturation = 0.0f;
    float Lightness = 0.0f;
    float Alpha = 0.0f;

    HslColor() = default;
    HslColor(float hue, float saturation, float lightness, float alpha = 1.0f)
        : Hue(hue), Saturation(saturation), Lightness(lightness), Alpha(alpha)
    {
    }
    explicit HslColor(OmbraEngine::Color colour) : HslColor(FromColor(colour)) {}

    static HslColor FromColor(OmbraEngine::Color colour);
    OmbraEngine::Color ToColor() const { return ToColor(Hue, Saturation, Lightness, Alpha); }
    static OmbraEngine::Color ToColor(float hue, float saturation, float lightness, float alpha);
    // One channel of the conversion back: h in degrees, wrapped into [0, 360).
    static float HueToChannel(float p, float q, float h);

    QUARN_STRUCT("Game", HslColor)
    {
        QUARN_FIELD(Hue);
        QUARN_FIELD(Saturation);
        QUARN_FIELD(Lightness);
        QUARN_FIELD(Alpha);
        QUARN_METHOD(FromColor);
        QUARN_METHOD_AS("ToColor", static_cast<OmbraEngine::Color (HslColor::*)() const>(&HslColor::ToColor));
        QUARN_METHOD_AS("ToColor", static_cast<OmbraEngine::Color (*)(float, float, float, float)>(&HslColor::ToColor));
        QUARN_METHOD(HueToChannel);
    }
};

}  // namespace Game
