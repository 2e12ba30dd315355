#include "Game/Foundation/TweenMath.h"

#include <cmath>

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using OmbraEngine::Vector4;

namespace
{

// One byte channel: value cut toward zero, low 8 bits kept. The cut of a
// float outside the int range has no defined result in C++, so such a value
// is held at the range's nearest end first (NaN gives 0).
std::uint8_t LowByteOfTruncated(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return 0xFF;  // the low byte of INT32_MAX
    if (value < -2147483648.0f)
        return 0x00;  // the low byte of INT32_MIN
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) & 0xFFu);
}

std::uint8_t LerpChannel(std::uint8_t channel, std::int32_t change, float t)
{
    return LowByteOfTruncated(static_cast<float>(channel) + static_cast<float>(change) * t);
}

}  // namespace

Color TweenMath::LerpColor(Color start, Color change, float t)
{
    return start + change * t;
}

Color32 TweenMath::LerpColor32(Color32 start, quarn::Ref<quarn::Array<std::int32_t>> change, float t)
{
    // Each index is checked: a short array raises before anything is built.
    quarn::Array<std::int32_t>& channels = *change;
    const std::uint8_t r = LerpChannel(start.r, channels[0], t);
    const std::uint8_t g = LerpChannel(start.g, channels[1], t);
    const std::uint8_t b = LerpChannel(start.b, channels[2], t);
    const std::uint8_t a = LerpChannel(start.a, channels[3], t);
    return Color32(r, g, b, a);
}

Vector2 TweenMath::LerpVector2(Vector2 start, Vector2 change, float t)
{
    return start + change * t;
}

Vector3 TweenMath::LerpVector3(Vector3 start, Vector3 change, float t)
{
    return start + change * t;
}

Vector4 TweenMath::LerpVector4(Vector4 start, Vector4 change, float t)
{
    return Vector4(start.x + change.x * t, start.y + change.y * t, start.z + change.z * t, start.w + change.w * t);
}

}  // namespace Game

QUARN_DEFINE(Game::TweenMath);
