#pragma once
// The ease types: the one table that gives every ease equation its number.
// Configs, tweens and the game's own animations store an ease type as a plain
// int32 and pass it to EaseFunctions::Get; code that names a type uses the
// constants below, so no caller ever writes a bare number for an equation.
// A value outside 0..31 selects the linear equation.

#include <cstdint>

namespace Game
{

// X(number, name): the type number and the EaseFunctions member it selects.
#define GAME_EASE_TYPES(X) \
    X(0, Linear)           \
    X(1, QuadIn)           \
    X(2, QuadOut)          \
    X(3, QuadInOut)        \
    X(4, CubicIn)          \
    X(5, CubicOut)         \
    X(6, CubicInOut)       \
    X(7, QuartIn)          \
    X(8, QuartOut)         \
    X(9, QuartInOut)       \
    X(10, QuintIn)         \
    X(11, QuintOut)        \
    X(12, QuintInOut)      \
    X(13, SineIn)          \
    X(14, SineOut)         \
    X(15, SineInOut)       \
    X(16, ExpoIn)          \
    X(17, ExpoOut)         \
    X(18, ExpoInOut)       \
    X(19, CircIn)          \
    X(20, CircOut)         \
    X(21, CircInOut)       \
    X(22, ElasticIn)       \
    X(23, ElasticOut)      \
    X(24, ElasticInOut)    \
    X(25, BackIn)          \
    X(26, BackOut)         \
    X(27, BackInOut)       \
    X(28, BounceIn)        \
    X(29, BounceOut)       \
    X(30, BounceInOut)     \
    X(31, Punch)

namespace EaseType
{
#define GAME_EASE_TYPE_CONSTANT(number, name) inline constexpr std::int32_t name = number;
GAME_EASE_TYPES(GAME_EASE_TYPE_CONSTANT)
#undef GAME_EASE_TYPE_CONSTANT

// The number of ease types; Get keeps one more cache slot for every value
// outside 0..kCount - 1.
inline constexpr std::int32_t kCount = 32;
}  // namespace EaseType

}  // namespace Game
