/*
 * Compares a boxed value with this one and hashes the pair of locale and text.
 */
#include "Game/App/Localisation/LocalizedString.h"

#include "Game/App/Localisation/LocaleInfo.h"

namespace Game
{

using quarn::Ref;

bool LocalizedString::Equals(Ref<quarn::Object> other) const
{
    // The class is checked before unboxing, so null or an object of another class gives false
    // instead of reaching Unbox.
    if (!other || other->GetClass() != quarn::ClassOf<LocalizedString>())
        return false;
    return Equals(quarn::Unbox<LocalizedString>(other));
}

std::int32_t LocalizedString::GetHashCode() const
{
    // Dereferencing raises NullReferenceException for a missing field.
    return locale->GetHashCode() ^ text->GetHashCode();
}

}  // namespace Game

QUARN_DEFINE(Game::LocalizedString);
