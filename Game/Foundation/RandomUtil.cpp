/*
 * Shuffles integer and object arrays through one swap loop, rolls chances, and mirrors or searches
 * small arrays. Randomness comes only from RandomSource, so a shuffle of two or more elements
 * advances the generator that its other callers share. Permutation fills an array and passes it to
 * ShuffleInPlace. The ArrayUtil functions draw nothing.
 */
#include "Game/Foundation/RandomUtil.h"

#include <utility>

namespace Game
{

using quarn::Ref;

namespace
{

template <class T>
void Shuffle(T* values, std::int32_t length)
{
    // Slots from i up are final. With length 3, i = 3 swaps one of slots 0 to 2 into slot 2, then
    // i = 2 settles slots 0 and 1; lengths 0 and 1 draw nothing.
    for (std::int32_t i = length; i >= 2; --i)
        std::swap(values[RandomSource::RangeInt(0, i)], values[i - 1]);
}

}  // namespace

bool RandomUtil::Chance(float p)
{
    if (p <= 0.0f)
        return false;
    if (p >= 1.0f)
        return true;
    // A NaN p fails both tests above and gives false here, after one draw.
    return p > RandomSource::Range(0.0f, 1.0f);
}

Ref<quarn::Array<std::int32_t>> RandomUtil::ShuffleInPlace(Ref<quarn::Array<std::int32_t>> values)
{
    Shuffle(values->Data(), values->Length());
    return values;
}

Ref<quarn::Array<std::int32_t>> RandomUtil::Permutation(std::int32_t count, std::int32_t first)
{
    auto values = quarn::Array<std::int32_t>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        (*values)[i] = first + i;
    return ShuffleInPlace(values);
}

Ref<quarn::Array<Ref<quarn::Object>>> RandomUtil::ShuffledCopy(Ref<quarn::Array<Ref<quarn::Object>>> values)
{
    const std::int32_t length = values.Length();
    auto copy = quarn::Array<Ref<quarn::Object>>::New(length);
    for (std::int32_t i = 0; i < length; ++i)
        copy[i] = Ref<quarn::Object>(values[i]);
    Shuffle(copy.Data(), length);
    return copy;
}

Ref<quarn::Array<std::int32_t>> ArrayUtil::MirrorSequence(Ref<quarn::Array<std::int32_t>> values)
{
    const std::int32_t n = values->Length();
    // Short arrays come back as the same object, so writing to the result changes the argument.
    if (n < 3)
        return values;
    auto mirrored = quarn::Array<std::int32_t>::New(2 * n - 2);
    for (std::int32_t i = 0; i < n; ++i)
        (*mirrored)[i] = (*values)[i];
    // For n = 4, i = 2 lands at index 4 and i = 1 at index 5.
    for (std::int32_t i = n - 2; i >= 1; --i)
        (*mirrored)[n + (n - 2 - i)] = (*values)[i];
    return mirrored;
}

bool ArrayUtil::ContainsText(Ref<quarn::String> text, Ref<quarn::Array<Ref<quarn::String>>> values)
{
    for (const Ref<quarn::String>& value : values)
        if (quarn::String::Equals(value.Get(), text.Get()))
            return true;
    return false;
}

bool ArrayUtil::ContainsText(Ref<quarn::String> text, Ref<quarn::List<Ref<quarn::String>>> values)
{
    for (const Ref<quarn::String>& value : *values)
        if (quarn::String::Equals(value.Get(), text.Get()))
            return true;
    return false;
}

}  // namespace Game

QUARN_DEFINE(Game::RandomUtil);
QUARN_DEFINE(Game::ArrayUtil);
