#include "Game/Foundation/NumberAppender.h"

#include <cmath>
#include <limits>

namespace Game
{
namespace
{

constexpr float kTwoTo31 = 2147483648.0f;
constexpr float kTwoTo32 = 4294967296.0f;

// A float truncated toward zero into the int32 range; NaN gives 0 (a plain
// conversion of an out-of-range float is undefined).
std::int32_t TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kTwoTo31)
        return std::numeric_limits<std::int32_t>::max();
    if (value < -kTwoTo31)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A non-negative float truncated into the uint32 range; NaN gives 0.
std::uint32_t TruncateToUInt(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= kTwoTo32)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

std::uint64_t PowerOfTen(std::int32_t exponent)
{
    std::uint64_t power = 1;
    for (std::int32_t i = 0; i < exponent && power <= std::numeric_limits<std::uint64_t>::max() / 10; ++i)
        power *= 10;
    return power;
}

}  // namespace

void NumberAppender::RaiseBadBase()
{
    quarn::Throw<quarn::ArgumentOutOfRangeException>("base must be between 2 and 16");
}

NumberAppender::Builder NumberAppender::AppendFloat(Builder buffer, float value, std::int32_t decimalPlaces,
                                                    std::int32_t padAmount, char16_t padChar)
{
    if (decimalPlaces <= 0)
    {
        float rounded = value < 0.0f ? value - 0.5f : value + 0.5f;
        return AppendInt(buffer, TruncateToInt(rounded), padAmount, padChar, 10);
    }

    // Single-precision arithmetic throughout, so that the digits are those
    // of the float the caller holds (1.05f gives "1.05" with 2 places).
    std::int32_t integerPart = TruncateToInt(value);
    bool inRange = value > -kTwoTo31 && value < kTwoTo31;
    float fraction = inRange ? std::fabs(value - static_cast<float>(integerPart)) : 0.0f;
    for (std::int32_t i = 0; i < decimalPlaces; ++i)
        fraction *= 10.0f;
    std::uint64_t scaled = TruncateToUInt(fraction + 0.5f);

    std::uint32_t magnitude = static_cast<std::uint32_t>(integerPart);
    if (value < 0.0f)
        magnitude = 0u - magnitude;
    std::uint64_t unit = PowerOfTen(decimalPlaces);
    if (scaled >= unit)
    {
        // The fraction rounded up to a whole unit: carry it.
        scaled -= unit;
        ++magnitude;
    }

    if (value < 0.0f)
        buffer->Append(u'-');
    AppendUInt(buffer, magnitude, padAmount, padChar, 10);
    buffer->Append(u'.');
    return AppendUInt(buffer, static_cast<std::uint32_t>(scaled), decimalPlaces, u'0', 10);
}

}  // namespace Game

QUARN_DEFINE(Game::NumberAppender);
