#pragma once
// FontSpec: a font request of the game — a family, a size and a weight — and
// the face (or faces) that serve it in the AtlasRegistry's font table. Game
// code never names a face: it takes a font spec from FontSlots and asks
// it for the face of a locale.
//
// Three kinds:
// - fixed: one engine-font face, named like the font spec, over a Font
//   resource (bold: the engine's bold style);
// - per-locale: one bitmap face per locale font name the loaded locales use
//   (LocalisationManager::GetFontNames), FaceName(locale font) each;
// - default: one bitmap face, FaceName(defaultLocaleFont), for every locale.
// Names, face names and description paths follow FontFormat.h; a bitmap
// face's atlas region has the face's name.
//
// Contract:
// - Load registers the faces with the spacing of the size at the current
//   asset scale (GetLetterSpacing; no line-height offset) and no offsets.
//   A per-locale face whose region is not on the loaded pages is skipped and
//   the skipped faces are reported in one warning; below size 30 each face
//   loaded gets the line-height factor of its locale font
//   (kLocaleLineHeights). Load is true except for a default font spec
//   whose face was skipped. A missing description raises FrameworkException
//   (BitmapFontFace.h), a missing engine font too (EngineFontFace.h).
// - Unload removes every face Load may have registered (absent ones are
//   nothing to remove).
// - GetFont gives the face for the locale: FindFont raises
//   FrameworkException when it is not registered (fonts not loaded, or a
//   locale font the loaded locales did not name).
// - GetFaceSize is the height of one line of the locale's face, what widgets
//   size icons and rows next to text by: a bitmap face's line height, an
//   engine face's size; 0 for a face of any other kind.
// - The paths need AppMain's instance (its font path prefix) and
//   SceneFramework::assetSuffix.
// Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FontFace;
class LocaleInfo;

// The line-height factor of the faces of a locale font, below size 30.
struct LocaleLineHeight
{
    std::string_view localeFont;
    float factor;
};
inline constexpr std::array<LocaleLineHeight, 5> kLocaleLineHeights = {{
    {"thai", 1.38f},
    {"arabic", 1.2f},
    {"devanagari", 1.2f},
    {"cjk", 1.2f},
    {"hebrew", 1.2f},
}};
inline constexpr float kOtherLocaleLineHeight = 1.05f;
// Faces of this size and above keep a factor of 1.
inline constexpr std::int32_t kLineHeightFactorSizeLimit = 30;

class FontSpec final : public quarn::Object
{
public:
    // The two families and the locale font of the default kind (FontFormat.h),
    // made by the first font spec.
    static inline quarn::Ref<quarn::String> familyA;
    static inline quarn::Ref<quarn::String> familyB;
    static inline quarn::Ref<quarn::String> defaultLocaleFont;

    quarn::Ref<quarn::String> name;
    quarn::Ref<quarn::String> faceResource;
    bool fixed = false;
    std::int32_t size = 0;
    std::int32_t bold = 0;
    bool perLocale = false;

    // A bitmap font spec: per-locale, or else of the default kind.
    FontSpec(quarn::Ref<quarn::String> family, std::int32_t isBold, std::int32_t fontSize, bool isPerLocale);
    // A fixed font spec over an engine Font resource.
    FontSpec(quarn::Ref<quarn::String> fixedName, quarn::Ref<quarn::String> fontResource, std::int32_t isBold,
             std::int32_t fontSize);

    bool Load();
    void Unload();
    quarn::Ref<FontFace> GetFont(quarn::Ref<LocaleInfo> locale);
    quarn::Ref<quarn::String> FaceName(quarn::Ref<quarn::String> localeFont);
    std::int32_t get_Size() { return size; }
    float GetFaceSize(quarn::Ref<LocaleInfo> locale);

    // The letter spacing of the size at SceneFramework::assetPixelsPerPoint.
    float GetLetterSpacing();
    // The factor of the faces of a locale font below the size limit.
    static float LineHeightFactor(quarn::Ref<quarn::String> localeFont);

    QUARN_CLASS("Game", FontSpec, quarn::Object);

private:
    static void MakeTexts();
    // The description path of a bitmap face.
    static quarn::Ref<quarn::String> DescriptionPath(const quarn::Ref<quarn::String>& faceName);
};

}  // namespace Game
