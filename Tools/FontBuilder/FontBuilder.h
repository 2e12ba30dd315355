#pragma once
// The font tool's work: every bitmap face of the game's font specs
// (Game/Scene2D/Text/FontFormat.h) for every locale font of a font list,
// rendered with FreeType at each resolution level's asset scale, each face
// into one alpha image, the face images packed (as regions named by face)
// into numbered run-length alpha pages with one atlas description per page
// (the atlas tool's packer and page writer), and one bitmap-font description
// per face.
//
// The font list (JSON):
//   { "families": { "NotoSans": "Noto Sans", "DejaVuSans": "DejaVu Sans" },
//     "localeFonts": [
//       { "name": "latin", "characters": ["0020-007E", "00A0-00FF"] },
//       { "name": "thai", "family": "Noto Sans Thai", "characters": ["0020-007E", "0E01-0E3A"] },
//       { "name": "cjk", "family": "WenQuanYi Micro Hei", "characters": ["0020-007E"],
//         "texts": ["CjkTexts.txt"] } ] }
// - "families" gives the fontconfig family of each family text the
//   font specs name; "family" of a locale font, the family of its
//   script. A face takes a character from the locale's family first for
//   codes from U+0250 on, from the font spec's family first below;
//   the other one serves what the first lacks. Characters no font has are
//   left out, except those of "texts" (UTF-8 files beside the list, every
//   character but line ends wanted), which must be there.
// - Every family is found through fontconfig at the weight of the
//   font spec; a family fontconfig does not have fails the build naming
//   it (never a substitute). A weight the family lacks is emboldened when
//   fontconfig says so.
//
// What a face's description holds: the family font's line height and
// ascent; one char record per glyph (a glyph without pixels, such as the
// space, has no place in the image); the kerning pairs of the family font's
// characters among themselves (shaped with HarfBuzz, rounded to the face's
// pixels, zeros left out); and, for faces with Thai consonants and marks, a
// context record for each consonant followed by one mark or a vowel and a
// tone mark whose placement by HarfBuzz differs from the plain one.
//
// Output, for each level suffix <s>, in the output folder:
//   Raw/Pages-<n><s>.rle          the pages (the player's streaming assets
//                                 hold them under "Fonts/")
//   Text/Pages-<n><s>.json        the pages' atlas descriptions
//   Text/<face><s>.fnt            the faces' descriptions
//   Fonts.json                    a content file (Tools/DataBuilder) offering
//                                 each text as a TextAsset resource under the
//                                 paths the font registry forms; its paths
//                                 start with the content path given
// Same input, same bytes. Errors come back as text; the output folder is
// replaced only when everything was built (and only a folder the tool wrote
// before, or an empty one).

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "Game/Scene2D/Text/FontFormat.h"

namespace font_builder
{

struct LocaleFont
{
    std::string name;
    std::string family;                // fontconfig family of the script; empty: the font spec's only
    std::vector<char32_t> characters;  // ascending, no repeats
    std::vector<char32_t> required;    // the texts' characters, ascending
};

struct FontList
{
    std::map<std::string, std::string> families;  // family text -> fontconfig family
    std::vector<LocaleFont> localeFonts;
};

// The font list's text; false with the reason (`folder` holds the texts).
bool ReadFontList(const std::string& json, const std::string& folder, FontList& list, std::string& error);

// A font file as fontconfig finds it for a family and weight.
struct FontFile
{
    std::string path;
    int index = 0;
    bool embolden = false;
};
bool FindFontFile(const std::string& family, bool bold, FontFile& file, std::string& error);

struct FontBuildOptions
{
    std::string fontList;      // the font list file
    std::string outputFolder;  // replaced by the build
    // How content files reach the output folder (Fonts.json's text paths).
    std::string contentPath = "Generated/Fonts";
    // The font specs (the game's table unless a caller gives its own)
    // and the resolution levels.
    std::span<const Game::FontFormat::FontSlot> slots = Game::FontFormat::kFontSlots;
    std::span<const Game::FontFormat::FontLevel> levels = Game::FontFormat::kLevels;
    int glyphPadding = 2;  // empty pixels between glyphs in a face image
    int facePadding = 2;   // and around each face on a page
    int maxPageSide = 0;   // 0: AtlasFormat::kMaxPageSide
    int jobs = 1;          // faces rendered at once
};

// Builds everything; false with the reason.
bool BuildFonts(const FontBuildOptions& options, std::string& error);

}  // namespace font_builder
