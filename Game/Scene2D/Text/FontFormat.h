#pragma once
// The texts and tables of the scene graph's bitmap fonts, shared by the game,
// which reads them, and the font tool (Tools/FontBuilder), which writes them:
// plain constants and small functions, no runtime.
//
// A bitmap-font description is text, one record per line (lines end with
// any one of kLineSeparators; the reader tries them in that order and takes
// the first that splits the text into two or more non-empty lines). A record
// is a keyword and space-separated key=value pairs:
//
//   info face="NotoSans-24-Bold-latin" size=48          skipped (for people)
//   common lineHeight=65 base=51 scaleW=512 scaleH=256   description pixels
//   chars count=190
//   char id=65 x=10 y=2 width=31 height=34 xoffset=0 yoffset=17 xadvance=31 page=0 letter="A"
//   kernings count=1399
//   kerning first=65 second=86 amount=-2
//   context id=3604 xadvance=27 count=2 3636 -15.5 0 3656 -14.25 -9
//
// x, y: the glyph's top-left in the face image (scaleW wide); xoffset,
// yoffset: the glyph box from the pen and the line top; a context record
// gives, for a base character followed by combining marks, the pen advance
// of the whole cluster and one (mark code, x, y) triple per mark: where the
// mark's own box goes relative to the pen, beyond its own offsets (y down).
//
// Names: every bitmap face is a region (named like the face) of a numbered
// run-length alpha page; the pages of one resolution level hold every face
// of that level. A font spec names its faces from its family, size and
// weight; FontSlots is the table of the game's 31 font specs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Game/Scene2D/Atlas/AtlasFormat.h"

namespace Game::FontFormat
{

// ---- The description's texts ----------------------------------------------------

inline constexpr std::array<std::string_view, 3> kLineSeparators = {"\r\n", "\n", "\r"};
inline constexpr char kPieceSeparator = ' ';
inline constexpr char kPairSeparator = '=';

inline constexpr std::string_view kInfo = "info";  // skipped explicitly
inline constexpr std::string_view kCommon = "common";
inline constexpr std::string_view kChars = "chars";
inline constexpr std::string_view kChar = "char";
inline constexpr std::string_view kKernings = "kernings";
inline constexpr std::string_view kKerning = "kerning";
inline constexpr std::string_view kContext = "context";

inline constexpr std::string_view kLineHeight = "lineHeight";
inline constexpr std::string_view kBase = "base";
inline constexpr std::string_view kScaleW = "scaleW";
inline constexpr std::string_view kScaleH = "scaleH";
inline constexpr std::string_view kCount = "count";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kX = "x";
inline constexpr std::string_view kY = "y";
inline constexpr std::string_view kWidth = "width";
inline constexpr std::string_view kHeight = "height";
inline constexpr std::string_view kXOffset = "xoffset";
inline constexpr std::string_view kYOffset = "yoffset";
inline constexpr std::string_view kXAdvance = "xadvance";
inline constexpr std::string_view kPage = "page";
inline constexpr std::string_view kLetter = "letter";
inline constexpr std::string_view kFirst = "first";
inline constexpr std::string_view kSecond = "second";
inline constexpr std::string_view kAmount = "amount";
inline constexpr std::string_view kFace = "face";
inline constexpr std::string_view kSize = "size";
// A glyph record's piece that is only this is skipped (a stray end of line).
inline constexpr std::string_view kSkippedGlyphKey = kLineSeparators[2];

// ---- Resolution levels -------------------------------------------------------------

// The asset suffix of each resolution level and the asset pixels per point
// its faces are rendered at.
struct FontLevel
{
    std::string_view suffix;
    int assetPixelsPerPoint;
};
inline constexpr std::array<FontLevel, 2> kLevels = {
    FontLevel{AtlasFormat::kLevelOneSuffix, 1},
    FontLevel{AtlasFormat::kLevelTwoSuffix, 2},
};

// ---- Names ----------------------------------------------------------------------

// The start of every font page name and description path (the application
// controller's font path prefix).
inline constexpr std::string_view kFontPathPrefix = "Fonts/";
inline constexpr std::string_view kPageStem = "Pages-";

// The two families' texts in font spec names, the weights' texts, and the
// locale font name of the default kind.
inline constexpr std::string_view kFamilyA = "NotoSans";
inline constexpr std::string_view kFamilyB = "DejaVuSans";
inline constexpr std::string_view kBoldWeight = "Bold";
inline constexpr std::string_view kRegularWeight = "Regular";
inline constexpr std::string_view kDefaultLocaleFont = "latin";

// The one engine-font spec: its name and its Font resource.
inline constexpr std::string_view kFixedFontName = "DejaVuSans-Dynamic";
inline constexpr std::string_view kFixedFontResource = "Fonts/DejaVuSans";

// "NotoSans-24-Bold": family, size, weight.
inline std::string FontSpecName(std::string_view family, int size, bool bold)
{
    return std::string(family) + "-" + std::to_string(size) + "-" + std::string(bold ? kBoldWeight : kRegularWeight);
}
// "NotoSans-24-Bold-latin": a font spec's face for one locale font.
inline std::string FontFaceName(std::string_view specName, std::string_view localeFont)
{
    return std::string(specName) + "-" + std::string(localeFont);
}
// "Fonts/NotoSans-24-Bold-latin@2x": the description's resource path.
inline std::string FontDescriptionPath(std::string_view prefix, std::string_view suffix, std::string_view faceName)
{
    return std::string(prefix) + std::string(faceName) + std::string(suffix);
}
// "Fonts/Pages-0@2x": page n of a level (the run-length file is this name plus
// ".rle" in the streaming-assets folder, its description the text asset of
// the name).
inline std::string FontPageName(std::string_view prefix, std::string_view suffix, int page)
{
    return std::string(prefix) + std::string(kPageStem) + std::to_string(page) + std::string(suffix);
}

// ---- The game's font specs ------------------------------------------------

enum class FontFamily
{
    A,
    B,
    None,  // the engine-font spec
};

enum class FontSlotKind
{
    Default,    // one bitmap face, for kDefaultLocaleFont
    PerLocale,  // one bitmap face per locale font name
    Fixed,      // one engine-font face named kFixedFontName
};

struct FontSlot
{
    FontFamily family;
    bool bold;
    int size;
    FontSlotKind kind;
};

inline constexpr std::string_view FamilyText(FontFamily family)
{
    return family == FontFamily::A ? kFamilyA : family == FontFamily::B ? kFamilyB : std::string_view();
}

// The table of font specs in slot order: what the font registry creates
// and what the font tool renders.
// clang-format off
inline constexpr std::array<FontSlot, 31> kFontSlots = {{
    {FontFamily::A,     true,   110, FontSlotKind::Default},   // 0
    {FontFamily::A,     true,   100, FontSlotKind::PerLocale}, // 1
    {FontFamily::A,     true,    90, FontSlotKind::PerLocale}, // 2
    {FontFamily::A,     true,    85, FontSlotKind::PerLocale}, // 3
    {FontFamily::A,     true,    72, FontSlotKind::PerLocale}, // 4
    {FontFamily::A,     true,    65, FontSlotKind::PerLocale}, // 5
    {FontFamily::A,     true,    60, FontSlotKind::PerLocale}, // 6
    {FontFamily::A,     true,    55, FontSlotKind::PerLocale}, // 7
    {FontFamily::A,     true,    45, FontSlotKind::PerLocale}, // 8
    {FontFamily::A,     true,    40, FontSlotKind::PerLocale}, // 9
    {FontFamily::A,     true,    38, FontSlotKind::PerLocale}, // 10
    {FontFamily::A,     true,    30, FontSlotKind::PerLocale}, // 11
    {FontFamily::A,     true,    24, FontSlotKind::PerLocale}, // 12
    {FontFamily::A,     true,    22, FontSlotKind::PerLocale}, // 13
    {FontFamily::A,     true,    18, FontSlotKind::PerLocale}, // 14
    {FontFamily::A,     true,    15, FontSlotKind::PerLocale}, // 15
    {FontFamily::A,     false,   45, FontSlotKind::PerLocale}, // 16
    {FontFamily::A,     false,   28, FontSlotKind::PerLocale}, // 17
    {FontFamily::A,     false,   24, FontSlotKind::PerLocale}, // 18
    {FontFamily::A,     false,   22, FontSlotKind::PerLocale}, // 19
    {FontFamily::A,     false,   19, FontSlotKind::PerLocale}, // 20
    {FontFamily::A,     false,   18, FontSlotKind::PerLocale}, // 21
    {FontFamily::A,     false,   15, FontSlotKind::PerLocale}, // 22
    {FontFamily::A,     false,   14, FontSlotKind::PerLocale}, // 23
    {FontFamily::B,     true,    22, FontSlotKind::Default},   // 24
    {FontFamily::B,     true,    18, FontSlotKind::Default},   // 25
    {FontFamily::B,     false,   30, FontSlotKind::Default},   // 26
    {FontFamily::B,     false,   24, FontSlotKind::Default},   // 27
    {FontFamily::B,     false,   22, FontSlotKind::Default},   // 28
    {FontFamily::B,     false,   18, FontSlotKind::Default},   // 29
    {FontFamily::None,  false,   24, FontSlotKind::Fixed},     // 30
}};
// clang-format on

}  // namespace Game::FontFormat
