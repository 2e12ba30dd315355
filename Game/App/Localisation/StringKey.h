#pragma once
// StringKey: names a text of the locale tables together with what resolving
// it needs: the values of its named placeholders and, for texts with plural
// forms, a count. Widgets, popups and the HUD pass keys around and compare
// them to decide whether a label must be laid out again; the current
// LocaleInfo turns one into a LocalizedString (LocaleInfo::Format).
//
//   StringKey key = StringKey::StringKeyCounted(TextId::DurationMinutes, minutes, parameters);
//   LocalizedString text = LocalisationManager::GetInstance()->GetCurrentTable()->Format(key);
//
// Contract:
// - A value type: copying a key copies its four fields, and the parameters
//   dictionary is shared by reference, never copied.
// - IsEqual compares the id, the count and the counted flag by value and the
//   parameters by identity: two keys whose dictionaries hold equal entries
//   but are different objects are unequal, and the count is compared even
//   when the key is not counted.
// - Hash: the id's value, xor the parameters' identity hash (0 for none),
//   xor the count, xor 1 for a counted key; equal keys hash alike.
// - TextId and TextParam are 32-bit enumerations whose values key the locale
//   tables and name the placeholders; their member names (the spelling in
//   the locale documents) are in LocaleDataKeys.h, which the enumerators
//   are made from. Any 32-bit value is a valid id: a value without a member
//   name shows as its number.
// Main thread only (the parameters dictionary is a managed object).

#include <cstdint>

#include "Game/App/Json/LocaleDataKeys.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

#define OMBRA_ENUMERATOR(NAME, VALUE) NAME = VALUE,

// Which text: the ids that key the locale tables (LocaleDataKeys.h lists
// them with their member names).
enum class TextId : std::int32_t
{
    OMBRA_TEXT_IDS(OMBRA_ENUMERATOR)
};
QUARN_ENUM("Game", TextId);

// Which placeholder: the ids of the named placeholders of a text.
enum class TextParam : std::int32_t
{
    OMBRA_TEXT_PARAMS(OMBRA_ENUMERATOR)
};
QUARN_ENUM("Game", TextParam);

#undef OMBRA_ENUMERATOR

struct StringKey
{
    using Parameters = quarn::Dictionary<TextParam, quarn::Ref<quarn::String>>;

    // The parameters dictionary of a key made by a creator: this capacity.
    static constexpr std::int32_t kParameterCapacity = 10;

    TextId key{};
    quarn::Ref<Parameters> parameters;
    std::int32_t count = 0;
    bool hasCount = false;

    StringKey() = default;
    StringKey(TextId id, quarn::Ref<Parameters> values) : key(id), parameters(values) {}

    // The key of an id alone: no parameters, not counted.
    static StringKey FromTextId(TextId id) { return StringKey(id, nullptr); }
    static StringKey StringKeyCounted(TextId id, std::int32_t pluralCount, quarn::Ref<Parameters> values);
    // Counted by an amount: floor below 1, ceiling above 1, exactly 1 at 1
    // (0.5 counts as 0, 1.2 as 2).
    static StringKey StringKeyFromAmount(TextId id, quarn::Ref<Parameters> values, float amount);
    // An empty dictionary of the creators' capacity.
    static quarn::Ref<Parameters> NewParameters() { return quarn::New<Parameters>(kParameterCapacity); }

    static bool IsEqual(const StringKey& a, const StringKey& b)
    {
        return a.key == b.key && a.count == b.count && a.hasCount == b.hasCount &&
               a.parameters.Get() == b.parameters.Get();
    }
    static bool IsNotEqual(const StringKey& a, const StringKey& b) { return !IsEqual(a, b); }
    std::int32_t Hash() const;

    QUARN_STRUCT("Game", StringKey);
};

inline bool operator==(const StringKey& a, const StringKey& b)
{
    return StringKey::IsEqual(a, b);
}

}  // namespace Game
