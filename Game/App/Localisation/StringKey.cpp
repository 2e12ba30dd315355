/*
 * Builds text keys that carry a plural count, hashes them and describes the type to the runtime.
 * StringKeyFromAmount rounds its amount to a whole count and hands it to StringKeyCounted.
 */
#include "Game/App/Localisation/StringKey.h"

#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

void StringKey::QuarnDescribe(quarn::ClassBuilder<StringKey>& quarnBuilder)
{
    QUARN_FIELD(key);
    QUARN_FIELD(parameters);
    QUARN_FIELD(count);
    QUARN_FIELD(hasCount);
    QUARN_METHOD(FromTextId);
    QUARN_METHOD(StringKeyCounted);
    QUARN_METHOD(StringKeyFromAmount);
    QUARN_METHOD(IsEqual);
    QUARN_METHOD(IsNotEqual);
    QUARN_METHOD(Hash);
}

StringKey StringKey::StringKeyCounted(TextId id, std::int32_t pluralCount, Ref<Parameters> values)
{
    StringKey result(id, values);
    result.count = pluralCount;
    // Marks the count as given, which keeps a count of 0 distinct from no count.
    result.hasCount = true;
    return result;
}

// Rounds away from 1, so a fraction is never counted as exactly one: 0.5 gives 0, 1.0 gives 1 and
// 1.2 gives 2.
StringKey StringKey::StringKeyFromAmount(TextId id, Ref<Parameters> values, float amount)
{
    std::int32_t pluralCount = 1;
    if (amount < 1.0f)
        pluralCount = OmbraEngine::Mathf::FloorToInt(amount);
    else if (amount > 1.0f)
        pluralCount = OmbraEngine::Mathf::CeilToInt(amount);
    return StringKeyCounted(id, pluralCount, values);
}

std::int32_t StringKey::Hash() const
{
    // The dictionary's identity, not its contents: keys compare it by identity.
    const std::int32_t parametersHash =
        parameters ? static_cast<quarn::Object*>(parameters.Get())->quarn::Object::GetHashCode() : 0;
    return static_cast<std::int32_t>(key) ^ parametersHash ^ count ^ (hasCount ? 1 : 0);
}

}  // namespace Game

QUARN_DEFINE(Game::StringKey);
