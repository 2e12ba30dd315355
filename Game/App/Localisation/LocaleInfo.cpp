#include "Game/App/Localisation/LocaleInfo.h"

#include <algorithm>
#include <array>
#include <string>

#include "Game/App/Json/JsonAccess.h"

namespace Game
{

namespace Keys = LocaleDataKeys;
using quarn::Ref;

namespace
{

Ref<quarn::String> Key(std::string_view key)
{
    return quarn::Str(key);
}

// The enumeration value whose member name the document gives under `key`;
// `fallback` when the key is absent.
template <class E, std::size_t N>
E ReadMember(const Ref<JsonDict>& document, std::string_view key, const std::array<std::string_view, N>& names,
             E fallback, const Ref<quarn::String>& locale)
{
    if (!document->ContainsKey(Key(key)))
        return fallback;
    Ref<quarn::String> text = document->GetString(Key(key));
    const std::string value = text ? text->ToUtf8() : std::string();
    const auto found = std::find(names.begin(), names.end(), value);
    if (!text || found == names.end())
    {
        quarn::Throw<quarn::ArgumentException>("The locale \"" + locale->ToUtf8() + "\" gives \"" + value +
                                               "\" as its " + std::string(key) + ", which is no such member name");
    }
    return static_cast<E>(found - names.begin());
}

// The text forms of one member of "texts": one text, or the text elements of
// a list in order; null when there are none.
Ref<LocaleInfo::TextForms> ReadForms(const Ref<quarn::Object>& value)
{
    auto forms = quarn::New<LocaleInfo::TextForms>();
    if (Ref<quarn::String> text = JsonAccess::AsString(value))
        forms->Add(text);
    else if (Ref<JsonList> list = JsonAccess::AsList(value))
        for (std::int32_t i = 0; i < list->Count(); ++i)
            if (Ref<quarn::String> element = list->GetString(i))
                forms->Add(element);
    return forms->Count() > 0 ? forms : nullptr;
}

}  // namespace

LocaleInfo::LocaleInfo(Ref<quarn::String> localeName)
    : texts(quarn::New<TextTable>()), name(localeName), fontName(quarn::Str(Keys::kDefaultFontName))
{
}

Ref<LocaleInfo> LocaleInfo::FromJson(Ref<JsonDict> document)
{
    return FromJson(document, Keys::kTextIdNames);
}

Ref<LocaleInfo> LocaleInfo::FromJson(const Ref<JsonDict>& document, std::span<const Keys::TextIdName> textIds)
{
    if (!document)
        return nullptr;
    Ref<quarn::String> id = document->GetString(Key(Keys::kId));
    if (!id)
        return nullptr;
    auto locale = quarn::New<LocaleInfo>(id);
    locale->ReadSettings(document);
    Ref<JsonDict> textsObject = document->GetDict(Key(Keys::kTexts));
    if (!textsObject)
        return nullptr;
    locale->ReadTexts(textsObject, textIds);
    return locale;
}

void LocaleInfo::ReadSettings(const Ref<JsonDict>& document)
{
    if (document->ContainsKey(Key(Keys::kEnabled)))
        enabled = document->GetBool(Key(Keys::kEnabled));
    Ref<quarn::String> direction = document->GetString(Key(Keys::kDirection));
    rightToLeft = direction && direction->View() == quarn::Utf8ToUtf16(Keys::kRightToLeft);
    numberStyle = ReadMember(document, Keys::kNumberStyle, Keys::kNumberStyleNames, NumberStyle::CommaGroups, name);
    pluralRule = ReadMember(document, Keys::kPluralRule, Keys::kPluralRuleNames, PluralRule::OneOther, name);
    weekStart = ReadMember(document, Keys::kWeekStart, Keys::kWeekStartNames, WeekStart::MondayFirst, name);
    keepCase = document->ContainsKey(Key(Keys::kKeepCase)) && document->GetBool(Key(Keys::kKeepCase));
    // A font that is not a text keeps the default: every locale has a font.
    if (Ref<quarn::String> font = document->GetString(Key(Keys::kFont)))
        fontName = font;
    displayName = document->GetString(Key(Keys::kDisplayName));
    if (Ref<JsonDict> lineBreaking = document->GetDict(Key(Keys::kLineBreaking)))
    {
        noBreakBefore = lineBreaking->GetString(Key(Keys::kNoBreakBefore));
        noBreakAfter = lineBreaking->GetString(Key(Keys::kNoBreakAfter));
        noBreakAround = lineBreaking->GetString(Key(Keys::kNoBreakAround));
    }
}

void LocaleInfo::ReadTexts(const Ref<JsonDict>& textsObject, std::span<const Keys::TextIdName> textIds)
{
    for (const Keys::TextIdName& id : textIds)
        if (Ref<TextForms> forms = ReadForms(textsObject->Get(Key(id.name))))
            texts->Set(id.value, forms);
}

}  // namespace Game
