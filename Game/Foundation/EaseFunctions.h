#pragma once
// EaseFunctions: the 32 ease equations and the shared function object of each
// ease type (EaseType.h numbers them).
//
// Contract:
// - Every equation takes (t, b, c, d): the time into the iteration (0..d), the
//   start value, the change (end minus start) and the duration, all single
//   precision. Where an equation needs more range or accuracy (the sine,
//   power and elastic terms, the bounce band limits) that sub-expression is
//   evaluated in double precision and converted back.
// - t = 0 gives b and t = d gives b + c (Punch: 0 at both ends; BackOut and
//   BounceOut within single precision).
// - A duration of 0 or less gives the end value b + c at once (Punch: 0), so
//   a tween of no length never divides by zero.
// - Get returns one delegate per type for the whole run: the first request of
//   a type allocates it, every later one returns the same object. Values
//   outside 0..31 share a slot of their own holding the linear equation.
// - Main thread only (the cache has no lock).

#include <cstdint>

#include "Game/Foundation/EaseType.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct EaseFunctionName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "EaseFunction";
    static constexpr bool kGeneric = false;
};
// (t, b, c, d) -> the eased value.
using EaseFunction = quarn::Delegate<float(float, float, float, float), EaseFunctionName>;

class EaseFunctions final : public quarn::Object
{
public:
    static quarn::Ref<EaseFunction> Get(std::int32_t easeType);

#define GAME_EASE_DECLARATION(number, name) static float name(float t, float b, float c, float d);
    GAME_EASE_TYPES(GAME_EASE_DECLARATION)
#undef GAME_EASE_DECLARATION

    QUARN_CLASS("Game", EaseFunctions, quarn::Object)
    {
        QUARN_STATIC_FIELD(cache, quarn::FieldFlags::Private);
        QUARN_METHOD(Get);
#define GAME_EASE_REGISTRATION(number, name) QUARN_METHOD(name);
        GAME_EASE_TYPES(GAME_EASE_REGISTRATION)
#undef GAME_EASE_REGISTRATION
    }

private:
    // One slot per type and one for every value outside 0..31.
    static inline quarn::Ref<quarn::Array<quarn::Ref<EaseFunction>>> cache;
};

}  // namespace Game
