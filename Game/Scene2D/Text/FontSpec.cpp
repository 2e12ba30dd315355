/*
 * Turns a font spec into faces registered with the AtlasRegistry and finds them again by name.
 * Load, Unload and GetFont branch alike on fixed and perLocale and derive the same names, so a
 * change to the naming in one has to be made in all three. Load reads the framework's suffix and
 * scale and needs the font pages in place for bitmap faces.
 */
#include "Game/Scene2D/Text/FontSpec.h"

#include <string>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
using quarn::String;

namespace
{

std::string SpecUtf8(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string();
}

// The two rates of the spacing rule for a size: b (at 2 asset pixels per
// point) and d (at 1).
struct SpacingRates
{
    float atTwo;
    float atOne;
};

constexpr std::int32_t kLargestSize = 110;

SpacingRates RatesOf(std::int32_t size, float assetPixelsPerPoint)
{
    SpacingRates rates{};
    // The largest size is tested first because it would also pass the test for 39 and above. Sizes
    // 16 to 28 fall through to the last branch.
    if (size == kLargestSize)
        rates.atTwo = -4.0f;
    else if (size >= 39)
        rates.atTwo = -2.5f;
    else if (size >= 29)
        rates.atTwo = -3.0f;
    else if (size < 16)
        rates.atTwo = 1.0f;
    else
        rates.atTwo = -1.0f;
    if (size == kLargestSize)
        rates.atOne = -5.0f;
    else if (assetPixelsPerPoint <= 1.0f)
        rates.atOne = size < 16 ? -3.0f : -4.0f;
    else
        rates.atOne = size < 16 ? -1.0f : -3.0f;
    return rates;
}

}  // namespace

void FontSpec::QuarnDescribe(quarn::ClassBuilder<FontSpec>& quarnBuilder)
{
    QUARN_STATIC_FIELD(familyA);
    QUARN_STATIC_FIELD(familyB);
    QUARN_STATIC_FIELD(defaultLocaleFont);
    QUARN_FIELD(name);
    QUARN_FIELD(faceResource);
    QUARN_FIELD(fixed);
    QUARN_FIELD(size);
    QUARN_FIELD(bold);
    QUARN_FIELD(perLocale);
    QUARN_METHOD(Load);
    QUARN_METHOD(Unload);
    QUARN_METHOD(GetFont);
    QUARN_METHOD(FaceName);
    QUARN_METHOD(get_Size);
    QUARN_METHOD(GetFaceSize);
    QUARN_METHOD(GetLetterSpacing);
    QUARN_METHOD(LineHeightFactor);
}

void FontSpec::MakeTexts()
{
    // familyA doubles as the sign that all three shared texts exist, so only the first spec built
    // creates them.
    if (familyA)
        return;
    familyA = quarn::Str(FontFormat::kFamilyA);
    familyB = quarn::Str(FontFormat::kFamilyB);
    defaultLocaleFont = quarn::Str(FontFormat::kDefaultLocaleFont);
}

FontSpec::FontSpec(Ref<String> family, std::int32_t isBold, std::int32_t fontSize, bool isPerLocale)
    : size(fontSize), bold(isBold), perLocale(isPerLocale)
{
    MakeTexts();
    name = quarn::Str(FontFormat::FontSpecName(SpecUtf8(family), fontSize, isBold != 0));
}

FontSpec::FontSpec(Ref<String> fixedName, Ref<String> fontResource, std::int32_t isBold, std::int32_t fontSize)
    : name(fixedName), faceResource(fontResource), fixed(true), size(fontSize), bold(isBold)
{
    MakeTexts();
}

Ref<String> FontSpec::FaceName(Ref<String> localeFont)
{
    return quarn::Str(FontFormat::FontFaceName(SpecUtf8(name), SpecUtf8(localeFont)));
}

// The level suffix goes into the path alone. Face names leave it out, so Unload still finds a face
// after the framework has moved to another suffix.
Ref<String> FontSpec::DescriptionPath(const Ref<String>& faceName)
{
    return quarn::Str(FontFormat::FontDescriptionPath(SpecUtf8(g_ApplicationHooks.GetFontPathPrefix()),
                                                      SpecUtf8(SceneFramework::assetSuffix), SpecUtf8(faceName)));
}

float FontSpec::GetLetterSpacing()
{
    const float k = SceneFramework::assetPixelsPerPoint;
    const SpacingRates rates = RatesOf(size, k);
    // Blends the two rates linearly by scale, then takes size hundredths of the result. For size
    // 24 at scale 2 this is 0.24 * -1 = -0.24; at 1 it is 0.24 * -4 = -0.96; at 1.5 it is 0.24 *
    // (-0.5 - 1.5) = -0.48.
    return static_cast<float>(size) / 100.0f * (rates.atTwo * (k - 1.0f) + rates.atOne * (2.0f - k));
}

float FontSpec::LineHeightFactor(Ref<String> localeFont)
{
    const std::string font = SpecUtf8(localeFont);
    for (const LocaleLineHeight& row : kLocaleLineHeights)
        if (row.localeFont == font)
            return row.factor;
    return kOtherLocaleLineHeight;
}

bool FontSpec::Load()
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    auto faceSpacing = quarn::New<TextSpacing>(0.0f, GetLetterSpacing());
    if (fixed)
    {
        atlases->AddEngineFont(name, faceResource, size, bold != 0 ? 1 : 0, faceSpacing, 0.0f, 0.0f);
        return true;
    }
    if (!perLocale)
    {
        Ref<String> faceName = FaceName(defaultLocaleFont);
        // The result is handed on here, whereas a per-locale spec returns true even when faces
        // were skipped.
        return atlases->AddBitmapFont(faceName, faceName, DescriptionPath(faceName), faceSpacing, 0.0f, 0.0f);
    }
    std::string skipped;
    for (const Ref<String>& localeFont : *LocalisationManager::GetInstance()->GetFontNames())
    {
        Ref<String> faceName = FaceName(localeFont);
        if (!atlases->AddBitmapFont(faceName, faceName, DescriptionPath(faceName), faceSpacing, 0.0f, 0.0f))
        {
            skipped += (skipped.empty() ? "" : ", ") + SpecUtf8(faceName);
            continue;
        }
        // Larger sizes keep the face's default factor of 1. The lookup follows a successful add,
        // so it fetches the face just registered.
        if (size < kLineHeightFactorSizeLimit)
            atlases->FindFont(faceName)->set_LineHeightFactor(LineHeightFactor(localeFont));
    }
    // Skipped faces are gathered into one warning per spec, and loading goes on without them.
    if (!skipped.empty())
        OmbraEngine::Debug::LogWarning(quarn::Str("Font " + SpecUtf8(name) +
                                                  ": no region on the loaded font pages for the faces " + skipped +
                                                  "; texts of their locales cannot be drawn in it"));
    return true;
}

// Asks for every name Load could have registered, including faces it skipped. The registry also
// calls this before its first load, so RemoveFont can be given names that were not added.
void FontSpec::Unload()
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    if (fixed)
    {
        atlases->RemoveFont(name);
        return;
    }
    if (!perLocale)
    {
        atlases->RemoveFont(FaceName(defaultLocaleFont));
        return;
    }
    for (const Ref<String>& localeFont : *LocalisationManager::GetInstance()->GetFontNames())
        atlases->RemoveFont(FaceName(localeFont));
}

Ref<FontFace> FontSpec::GetFont(Ref<LocaleInfo> locale)
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    if (fixed)
        return atlases->FindFont(name);
    if (!perLocale)
        return atlases->FindFont(FaceName(defaultLocaleFont));
    // Only per-locale specs read the locale; the branches above ignore it.
    return atlases->FindFont(FaceName(locale->FontName()));
}

float FontSpec::GetFaceSize(Ref<LocaleInfo> locale)
{
    Ref<FontFace> face = GetFont(locale);
    // A bitmap face answers with its line height, an engine face with its font size; a face of
    // neither kind gives 0.
    if (Ref<BitmapFontFace> bitmap = quarn::As<BitmapFontFace>(face))
        return bitmap->get_LineHeight();
    if (Ref<EngineFontFace> engine = quarn::As<EngineFontFace>(face))
        return static_cast<float>(engine->size);
    return 0.0f;
}

}  // namespace Game

QUARN_DEFINE(Game::FontSpec);
