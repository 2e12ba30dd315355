#pragma once
// RandomUtil, ArrayUtil and PickRandomElement: shuffles, picks and sequences
// over the shared RandomSource (the interface and the generative music use
// them; nothing of the simulation does), and small array tests.
//
// Shuffles are Fisher-Yates from the end: for i from the length down to 2,
// j = RandomSource::RangeInt(0, i) and elements j and i - 1 swap places.
// Chance(p) draws nothing for p <= 0 (false) and p >= 1 (true).
// Picks and tests on arrays too short for them raise
// IndexOutOfRangeException. Main thread only.

#include <cstdint>

#include "Game/Foundation/RandomSource.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class RandomUtil final : public quarn::Object
{
public:
    static bool Chance(float p);
    static quarn::Ref<quarn::Array<std::int32_t>> ShuffleInPlace(quarn::Ref<quarn::Array<std::int32_t>> values);
    // first, first + 1, ..., first + count - 1, shuffled.
    static quarn::Ref<quarn::Array<std::int32_t>> Permutation(std::int32_t count, std::int32_t first);
    // A shuffled copy; the argument stays as it is.
    static quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> ShuffledCopy(
        quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> values);
    // An index from 0 to length - 2, never the last one; 0 for lengths 0 to 2.
    static std::int32_t RandomIndexBelowLast(quarn::Ref<quarn::ArrayBase> values)
    {
        return RandomSource::RangeInt(0, values->Length() - 1);
    }

    QUARN_CLASS("Game", RandomUtil, quarn::Object)
    {
        QUARN_METHOD(Chance);
        QUARN_METHOD(ShuffleInPlace);
        QUARN_METHOD(Permutation);
        QUARN_METHOD(ShuffledCopy);
        QUARN_METHOD(RandomIndexBelowLast);
    }
};

// The element at RandomSource::NextIndex(length), for every element type.
template <class T>
T PickRandomElement(const quarn::Ref<quarn::Array<T>>& values)
{
    const std::int32_t length = values->Length();
    if (length == 0)
        quarn::Throw<quarn::IndexOutOfRangeException>("Cannot pick an element of an empty array");
    return (*values)[RandomSource::NextIndex(length)];
}

class ArrayUtil final : public quarn::Object
{
public:
    // n < 3: the array itself. Otherwise a new array of 2n - 2 elements: the
    // n elements, then those at n - 2 down to 1 (1 2 3 4 gives 1 2 3 4 3 2).
    static quarn::Ref<quarn::Array<std::int32_t>> MirrorSequence(quarn::Ref<quarn::Array<std::int32_t>> values);
    // Whether an element equals the text (ordinal).
    static bool ContainsText(quarn::Ref<quarn::String> text,
                             quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> values);
    static bool ContainsText(quarn::Ref<quarn::String> text, quarn::Ref<quarn::List<quarn::Ref<quarn::String>>> values);
    // range[0] <= value <= range[1].
    static bool InRange(std::int32_t value, quarn::Ref<quarn::Array<std::int32_t>> range)
    {
        return (*range)[0] <= value && value <= (*range)[1];
    }

    QUARN_CLASS("Game", ArrayUtil, quarn::Object)
    {
        QUARN_METHOD(MirrorSequence);
        QUARN_METHOD_AS(
            "ContainsText",
            static_cast<bool (*)(quarn::Ref<quarn::String>, quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>>)>(
                &ArrayUtil::ContainsText));
        QUARN_METHOD_AS(
            "ContainsText",
            static_cast<bool (*)(quarn::Ref<quarn::String>, quarn::Ref<quarn::List<quarn::Ref<quarn::String>>>)>(
                &ArrayUtil::ContainsText));
        QUARN_METHOD(InRange);
    }
};

}  // namespace Game
