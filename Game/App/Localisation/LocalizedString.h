#pragma once
// LocalizedString: a text together with the locale that supplied it (or the
// default locale, for texts that are not translated). Labels take it whole:
// the locale chooses the font face and the direction the text is drawn in.
//
//   LocalizedString title = locale->Format(StringKey::FromTextId(id));
//   label->SetText(title.locale, title.text);
//
// Contract:
// - A value of two fields, copied on assignment; both are shared references.
// - Equality: the same locale object (identity: two tables of one language
//   name differ) and equal texts (ordinal; two missing texts are equal).
//   Equals of an object is false unless it is a boxed LocalizedString.
// - GetHashCode needs both fields: a value without a locale or a text raises
//   NullReferenceException.
// - GetWidestLine: the width, in the face's units, of the widest line the
//   font spec's face for the locale lays the text out into; 0 for an
//   empty text and when no face of the font spec serves the locale. A
//   null font spec raises NullReferenceException. It measures with the 2-D
//   framework's fonts, so it is defined with them, together with the class's
//   managed description (Scene2D/Text/LocalizedStringMeasure.cpp).
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FontSpec;
class LocaleInfo;

struct LocalizedString
{
    quarn::Ref<LocaleInfo> locale;
    quarn::Ref<quarn::String> text;

    LocalizedString() = default;
    LocalizedString(quarn::Ref<LocaleInfo> textLocale, quarn::Ref<quarn::String> value)
        : locale(textLocale), text(value)
    {
    }

    bool Equals(const LocalizedString& other) const
    {
        return locale.Get() == other.locale.Get() && quarn::String::Equals(text.Get(), other.text.Get());
    }
    bool Equals(quarn::Ref<quarn::Object> other) const;
    std::int32_t GetHashCode() const;

    float GetWidestLine(quarn::Ref<FontSpec> spec) const;

    QUARN_STRUCT("Game", LocalizedString);
};

inline bool operator==(const LocalizedString& a, const LocalizedString& b)
{
    return a.Equals(b);
}
inline bool operator!=(const LocalizedString& a, const LocalizedString& b)
{
    return !a.Equals(b);
}

}  // namespace Game
