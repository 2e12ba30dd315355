#include "Game/App/Localisation/LocalizedString.h"

#include <algorithm>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/FontSpec.h"

namespace Game
{

using quarn::Ref;

void LocalizedString::QuarnDescribe(quarn::ClassBuilder<LocalizedString>& quarnBuilder)
{
    QUARN_FIELD(locale);
    QUARN_FIELD(text);
    QUARN_METHOD_AS("Equals",
                    static_cast<bool (LocalizedString::*)(Ref<quarn::Object>) const>(&LocalizedString::Equals));
    QUARN_METHOD(GetHashCode);
    QUARN_METHOD(GetWidestLine);
}

bool LocalizedString::Equals(Ref<quarn::Object> other) const
{
    if (!other || other->GetClass() != quarn::ClassOf<LocalizedString>())
        return false;
    return Equals(quarn::Unbox<LocalizedString>(other));
}

std::int32_t LocalizedString::GetHashCode() const
{
    // Dereferencing raises NullReferenceException for a missing field.
    return locale->GetHashCode() ^ text->GetHashCode();
}

float LocalizedString::GetWidestLine(Ref<FontSpec> spec) const
{
    Ref<FontFace> face;
    try
    {
        face = spec->GetFont(locale);
    }
    catch (const quarn::ManagedException& e)
    {
        // No face of the font spec serves the locale: nothing to measure.
        if (!e.Is<FrameworkException>())
            throw;
        return 0.0f;
    }
    if (!face)
        return 0.0f;
    Ref<FontFace::LineArray> lines = face->LayoutText(locale, text, nullptr);
    float widest = 0.0f;
    if (lines)
        for (std::int32_t i = 0; i < lines->Length(); ++i)
            widest = std::max(widest, (*lines)[i].bounds.width);
    return widest;
}

}  // namespace Game

QUARN_DEFINE(Game::LocalizedString);
