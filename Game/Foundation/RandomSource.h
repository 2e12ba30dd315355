#pragma once
// RandomSource: the process-wide random generator of the interface and sound
// code (shuffled lists, random picks, decorative variation), seeded from the
// clock when first used, so it differs from run to run.
//
// Nothing that changes the simulation draws from it: a game's stations,
// passengers and spawns draw only from its world's SeededRandom, so that a
// game started from a seed (a challenge, a replay, a headless test run)
// reproduces exactly.
//
// Ranges callers rely on:
//   NextInt 0..2147483647; NextDouble [0, 1); NextIndex(n) NextInt() % n with
//   the dividend's sign, 0 for n = 0 and n = -1; Range(min, max) [min, max);
//   RangeInt(first, end) first + NextInt() % (end - first), 0 (not first)
//   when first == end; PickFromArray raises IndexOutOfRangeException on an
//   empty array. FloatFromSeed draws from a fresh generator of its own, the
//   same value for a seed every time, and leaves the shared one alone.
//
// Main thread only (no lock).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class RandomSource final : public quarn::Object
{
public:
    static std::int32_t NextInt();
    static std::int32_t NextIndex(std::int32_t n);
    static double NextDouble();
    static float NextFloat() { return static_cast<float>(NextDouble()); }
    static float NextFloatScaled(float x) { return static_cast<float>(NextDouble() * x); }
    static float Range(float min, float max) { return min + (max - min) * static_cast<float>(NextDouble()); }
    static std::int32_t RangeInt(std::int32_t first, std::int32_t end);
    static bool NextBool() { return NextDouble() < 0.5; }
    static OmbraEngine::Vector2 RandomDirection2();
    static OmbraEngine::Vector3 RandomDirection3();
    static float FloatFromSeed(std::int32_t seed);

    template <class T>
    static T PickFromArray(const quarn::Ref<quarn::Array<T>>& array)
    {
        const std::int32_t length = array->Length();
        if (length == 0)
            quarn::Throw<quarn::IndexOutOfRangeException>("Cannot pick from an empty array");
        return (*array)[NextInt() % length];
    }

    // Starts the shared generator over from a seed (tests, and the sound
    // demo, whose runs must give the same mix).
    static void Reseed(std::uint64_t seed);

    QUARN_CLASS("Game", RandomSource, quarn::Object)
    {
        QUARN_METHOD(NextInt);
        QUARN_METHOD(NextIndex);
        QUARN_METHOD(NextDouble);
        QUARN_METHOD(NextFloat);
        QUARN_METHOD(NextFloatScaled);
        QUARN_METHOD(Range);
        QUARN_METHOD(RangeInt);
        QUARN_METHOD(NextBool);
        QUARN_METHOD(RandomDirection2);
        QUARN_METHOD(RandomDirection3);
        QUARN_METHOD(FloatFromSeed);
        QUARN_METHOD_AS("PickFromArray", &RandomSource::PickFromArray<quarn::Ref<quarn::Object>>);
    }
};

}  // namespace Game
