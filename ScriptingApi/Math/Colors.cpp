// The colour value types' members that are more than one expression.

#include "ScriptingApi/Math/Colors.h"

#include <algorithm>

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Math/Mathf.h"

namespace OmbraEngine
{
namespace
{
// A NaN fails the first test and is cut to 0 by the second.
std::uint8_t ChannelToByte(float c)
{
    if (!(c >= 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::min(c, 1.0f) * 255.0f);
}

// With t in [0, 1] the result lies between the two bytes; a NaN t gives 0.
std::uint8_t LerpByte(std::uint8_t x, std::uint8_t y, float t)
{
    const std::int32_t difference = std::int32_t(y) - std::int32_t(x);
    return static_cast<std::uint8_t>(SaturatingToInt(float(x) + float(difference) * t));
}
}  // namespace

Color Color::Lerp(Color x, Color y, float t)
{
    t = Mathf::Clamp01(t);
    return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
}

bool Color::Equals(quarn::Ref<quarn::Object> other) const
{
    if (!other || other->GetClass() != quarn::ClassOf<Color>())
        return false;
    return Equals(quarn::Unbox<Color>(other));
}

quarn::Ref<quarn::String> Color::ToString() const
{
    return EngineString::FormatValues("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a);
}

Color32 Color32::op_Implicit(Color c)
{
    return Color32(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
}

Color Color32::op_Implicit(Color32 c)
{
    return Color(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
}

Color32 Color32::Lerp(Color32 x, Color32 y, float t)
{
    t = Mathf::Clamp01(t);
    return Color32(LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t), LerpByte(x.a, y.a, t));
}

quarn::Ref<quarn::String> Color32::ToString() const
{
    return EngineString::FormatValues("RGBA({0}, {1}, {2}, {3})", r, g, b, a);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Color);
QUARN_DEFINE(OmbraEngine::Color32);
