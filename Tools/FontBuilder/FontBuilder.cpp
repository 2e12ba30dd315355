/*
 * Turns a JSON font list into packed bitmap fonts: atlas pages of glyphs, and text descriptions
 * with metrics, kerning and Thai mark placement. BuildFonts reads the list, and for each level
 * PlanFaces makes the jobs, BuildFaces runs a FaceBuilder for each job on worker threads, and
 * BuildPages packs the face images. FreeType faces belong to one worker, while HarfBuzz faces and
 * kerning tables are shared under locks for the whole build. The finished files stay in memory
 * until ReplaceOutput writes them, so an error in a font leaves the old output as it was. Failures
 * travel as false with a message in `error`.
 */
#include "Tools/FontBuilder/FontBuilder.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "Game/Scene2D/Atlas/AtlasFormat.h"
#include "Game/Scene2D/Text/CharacterClasses.h"
#include "Platform/System/StoredFiles.h"
#include "Tools/AtlasBuilder/AtlasBuilder.h"

// Sections: the font list - fontconfig - fonts (FreeType and HarfBuzz per
// worker, kerning shared) - one face (glyphs, kerning, Thai contexts, the
// face image, the description) - the faces of a level on pages - the whole
// build.

namespace font_builder
{

namespace fs = std::filesystem;
namespace format = Game::FontFormat;
using atlas_builder::Image;

namespace
{

// The codes below this come from the font spec's family first.
constexpr char32_t kFirstScriptCode = 0x0250;
constexpr std::string_view kDescriptionExtension = ".fnt";
constexpr std::string_view kPageDescriptionExtension = ".json";
// Besides listing the content, this file is the mark by which ReplaceOutput recognises a folder it
// may replace.
constexpr std::string_view kContentFile = "Fonts.json";
constexpr std::string_view kTextFolder = "Text";
constexpr std::string_view kRawFolder = "Raw";

// The largest font list and text files read.
constexpr std::size_t kMaxFontListBytes = std::size_t(1) << 20;
constexpr std::size_t kMaxTextBytes = std::size_t(16) << 20;

// A whole file through the bounded reader: a regular file of at most
// `maxBytes` (a FIFO or device is refused, never waited on); false with the
// reason in `error`.
bool ReadFile(const fs::path& path, std::size_t maxBytes, std::string& bytes, std::string& error)
{
    // Only a missing file gets its message here. For the other two failures `error` stays as the
    // reader left it.
    switch (ReadFileBounded(path.string(), maxBytes, bytes, error))
    {
    case StoredFileRead::Read: return true;
    case StoredFileRead::Missing: error = path.string() + ": there is no such file"; return false;
    case StoredFileRead::TooLarge:
    case StoredFileRead::Failed: return false;
    }
    // Reached only for a value outside the cases above. The switch has no default, so a compiler
    // that checks enum switches can point out a new value.
    return false;
}

// The stream needs no test after opening: a failed open sets the fail bit, the write then does
// nothing, and the bit is still set at the end. The result is taken after close, because the last
// buffered bytes may fail only there.
bool WriteFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    return static_cast<bool>(stream);
}

// Pads to at least four digits: 0x41 gives U+0041 and 0x1F600 gives U+1F600.
std::string Hex(char32_t code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Writes one to four bytes, six bits in each byte after the first. U+0E01 takes the three-byte
// branch and gives E0 B8 81.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80)
        out.push_back(static_cast<char>(code));
    else if (code < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The code points of UTF-8 text; false at the first malformed sequence.
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& codes)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits tell the length: 110 for two bytes, 1110 for three, 11110 for
        // four. A continuation byte (10...) in lead position matches none of them and gives 0,
        // which is refused below, as is a sequence cut off by the end of the text.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size())
            return false;
        // The shift drops the length bits from the lead byte: the mask is 0x1F for two bytes, 0x0F
        // for three and 0x07 for four.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Surrogate halves and values past the last code point are no characters, even when their
        // bytes have the right form.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        codes.push_back(code);
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

// --- the font list ------------------------------------------------------------------

namespace
{

// Takes bare hexadecimal digits only. The whole text must be used up, so "U+0E3F" and "0E3F "
// fail, and so do an empty text and a number too large for `value`.
bool ParseHexCode(std::string_view text, char32_t& code)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > 0x10FFFF)
        return false;
    code = value;
    return true;
}

// "0020-007E" or "0E3F": a range of codes (hexadecimal, inclusive).
bool ParseRange(std::string_view text, char32_t& first, char32_t& last)
{
    // "0020-007E" splits into 0x20 and 0x7E. A text without a dash becomes a range of one code.
    // "-007E" fails on its empty first half, and a range written backwards fails on the final
    // comparison.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return ParseHexCode(text, first) && (last = first, true);
    return ParseHexCode(text.substr(0, dash), first) && ParseHexCode(text.substr(dash + 1), last) && first <= last;
}

// Checks one entry of "localeFonts" and fills `font` from it. Both resulting lists are ascending
// and free of duplicates because they pass through sets, and RenderGlyphs needs that order for its
// binary search.
bool ReadLocaleFont(const rapidjson::Value& entry, const fs::path& folder, LocaleFont& font, std::string& error)
{
    if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() ||
        entry["name"].GetStringLength() == 0 || !entry.HasMember("characters") || !entry["characters"].IsArray())
    {
        error = "a locale font needs a \"name\" and a \"characters\" list";
        return false;
    }
    font.name = entry["name"].GetString();
    // The name goes into the face name, which becomes the stem of a written file, so path
    // separators and dots must stay out.
    if (font.name.find_first_of("/\\. ") != std::string::npos)
    {
        error = "locale font \"" + font.name + "\": the name must be a plain word";
        return false;
    }
    // Without a family the field stays empty. PlanFaces then looks up no script font, and the face
    // is drawn from the font spec's family alone.
    if (entry.HasMember("family"))
    {
        if (!entry["family"].IsString() || entry["family"].GetStringLength() == 0)
        {
            error = "locale font \"" + font.name + "\": \"family\" must be a family name";
            return false;
        }
        font.family = entry["family"].GetString();
    }
    // A set, so ranges may overlap or come in any order.
    std::set<char32_t> characters;
    for (const rapidjson::Value& range : entry["characters"].GetArray())
    {
        char32_t first = 0, last = 0;
        if (!range.IsString() || !ParseRange(range.GetString(), first, last))
        {
            error = "locale font \"" + font.name + "\": a character range is written \"0020-007E\" or \"0E3F\"";
            return false;
        }
        // The loop ends because ParseHexCode keeps `last` at 0x10FFFF or below, so the counter
        // cannot wrap.
        for (char32_t code = first; code <= last; ++code)
            characters.insert(code);
    }
    // The characters the texts really use. A font that lacks one of these fails the build, while a
    // character known only from a range is left out silently.
    std::set<char32_t> required;
    if (entry.HasMember("texts"))
    {
        if (!entry["texts"].IsArray())
        {
            error = "locale font \"" + font.name + "\": \"texts\" must be a list of file names";
            return false;
        }
        for (const rapidjson::Value& name : entry["texts"].GetArray())
        {
            std::string bytes;
            std::vector<char32_t> codes;
            // A text is a file beside the list (or below it), never elsewhere.
            if (!name.IsString() || !IsPathInsideFolder(name.GetString()))
            {
                error = "locale font \"" + font.name + "\": a text is named by a path inside the font list's folder";
                return false;
            }
            const fs::path path = folder / name.GetString();
            std::string reason;
            if (!ReadFile(path, kMaxTextBytes, bytes, reason))
            {
                error = "locale font \"" + font.name + "\": the text cannot be read: " + reason;
                return false;
            }
            if (!DecodeUtf8(bytes, codes))
            {
                error = "locale font \"" + font.name + "\": the text " + path.string() + " cannot be read as UTF-8";
                return false;
            }
            // Line breaks and the byte order mark are not drawn. If they counted as required, a
            // text would fail wherever the fonts have no glyph for them.
            for (char32_t code : codes)
                if (code != '\n' && code != '\r' && code != 0xFEFF)
                    required.insert(code);
        }
    }
    // Makes `required` a subset of `characters`. RenderGlyphs walks only `characters`, so a
    // required code outside it would never be checked.
    characters.insert(required.begin(), required.end());
    font.characters.assign(characters.begin(), characters.end());
    font.required.assign(required.begin(), required.end());
    return true;
}

}  // namespace

// `folder` is where the entries' text files are looked up. The list is filled as the reading goes
// on, so after a failure it may hold some of the entries and should be dropped. Messages do not
// name the list file, which BuildFonts puts in front.
bool ReadFontList(const std::string& json, const std::string& folder, FontList& list, std::string& error)
{
    rapidjson::Document document;
    // The iterative parser keeps its nesting on the heap, so a deeply nested list cannot overflow
    // the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError())
    {
        error = "the font list is not JSON (offset " + std::to_string(document.GetErrorOffset()) +
                "): " + rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    if (!document.IsObject() || !document.HasMember("families") || !document["families"].IsObject() ||
        !document.HasMember("localeFonts") || !document["localeFonts"].IsArray())
    {
        error = "the font list needs \"families\" (an object) and \"localeFonts\" (a list)";
        return false;
    }
    const rapidjson::Value& families = document["families"];
    for (auto member = families.MemberBegin(); member != families.MemberEnd(); ++member)
    {
        if (!member->value.IsString() || member->value.GetStringLength() == 0)
        {
            error = std::string("family \"") + member->name.GetString() + "\" must name a fontconfig family";
            return false;
        }
        // A family key that appears twice keeps its later value.
        list.families[member->name.GetString()] = member->value.GetString();
    }
    for (const rapidjson::Value& entry : document["localeFonts"].GetArray())
    {
        // The entry is added first and filled in place. The loop after it stops one short of the
        // end, so the new entry is compared with the earlier ones and not with itself. Two entries
        // of one name would give faces and files of the same name.
        list.localeFonts.emplace_back();
        if (!ReadLocaleFont(entry, folder, list.localeFonts.back(), error))
            return false;
        for (std::size_t i = 0; i + 1 < list.localeFonts.size(); ++i)
            if (list.localeFonts[i].name == list.localeFonts.back().name)
            {
                error = "locale font \"" + list.localeFonts.back().name + "\" is listed twice";
                return false;
            }
    }
    return true;
}

// --- fontconfig ---------------------------------------------------------------------

namespace
{

// Guards the calls that work on fontconfig's process-wide current configuration, which the null
// configuration arguments below stand for.
std::mutex s_FontconfigLock;

// fontconfig answers with its nearest font even when the family is not installed, so a match
// proves nothing until its names are compared. A font may carry several family names, for example
// in several languages, hence the loop. Letter case is ignored.
bool MatchHasFamily(FcPattern* match, const std::string& family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0)
            return true;
    return false;
}

}  // namespace

// Finds the upright font file of a family in regular or bold weight. `file` is changed only on
// success, and a substitute from another family counts as not found.
bool FindFontFile(const std::string& family, bool bold, FontFile& file, std::string& error)
{
    std::lock_guard<std::mutex> hold(s_FontconfigLock);
    if (FcInit() == FcFalse)
    {
        error = "fontconfig does not start";
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been made on the pattern. Without them the
    // match can come out wrong.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* path = nullptr;
    const bool found = match != nullptr && MatchHasFamily(match, family) &&
                       FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found)
    {
        // `path` points into the match, so it is copied before the match is destroyed below.
        file.path = reinterpret_cast<const char*>(path);
        // The face's number inside a font collection. It stays 0 if the match does not give one.
        file.index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
        // fontconfig's rules can ask for a bold made by thickening when a family has no bold file
        // of its own. RenderGlyph carries that out.
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        file.embolden = embolden != FcFalse;
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    if (!found)
        error = "the font family \"" + family + "\" is not installed (fontconfig finds no font of that family)";
    return found;
}

// --- fonts --------------------------------------------------------------------------

namespace
{

// The HarfBuzz faces of the build's files, shared by every worker (an
// hb_face is immutable and thread-safe).
class SharedFaces
{
public:
    // Users get plain pointers, so this object must outlive them. BuildFonts declares it before
    // the SharedKerning that refers to it, and so it is destroyed later.
    ~SharedFaces()
    {
        for (auto& [key, face] : m_Faces)
            hb_face_destroy(face);
    }
    // Gives the one face of a file and index, made at first use. The lock is held while it is
    // made, so two workers asking together cannot create it twice. The caller must not destroy the
    // result.
    hb_face_t* Get(const FontFile& file)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        hb_face_t*& face = m_Faces[{file.path, file.index}];
        if (face == nullptr)
        {
            hb_blob_t* blob = hb_blob_create_from_file(file.path.c_str());
            // HarfBuzz gives an empty face rather than null for a file it cannot use. FaceBuilder
            // opens the same files with FreeType first, and a file that does not open is reported
            // there.
            face = hb_face_create(blob, static_cast<unsigned>(file.index));
            // Drops only this function's reference; the face keeps its own.
            hb_blob_destroy(blob);
        }
        return face;
    }

private:
    std::mutex m_Lock;
    std::map<std::pair<std::string, int>, hb_face_t*> m_Faces;
};

// Kerning of a font's characters among themselves, in font units (the
// difference HarfBuzz's pair shaping makes to the first advance); computed
// once per font and character set, for every worker.
class SharedKerning
{
public:
    using Table = std::map<std::pair<char32_t, char32_t>, int>;

    explicit SharedKerning(SharedFaces& faces) : m_Faces(faces) {}

    // The table is looked up under the lock but computed outside it, so a slow font does not hold
    // up the other workers. Two workers may then compute the same table. The emplace keeps the
    // first one stored, and both get that one.
    std::shared_ptr<const Table> Get(const FontFile& file, const std::vector<char32_t>& characters)
    {
        // The key has no pixel size because the table is in font units, so every size and level
        // with the same characters shares it.
        const Key key{file.path, file.index, characters};
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            if (auto found = m_Tables.find(key); found != m_Tables.end())
                return found->second;
        }
        auto table = std::make_shared<Table>(Compute(m_Faces.Get(file), characters));
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Tables.emplace(key, std::move(table)).first->second;
    }

private:
    using Key = std::tuple<std::string, int, std::vector<char32_t>>;

    // Shapes every ordered pair, so the work grows with the square of the character count: 200
    // characters take 40,000 shapings. This is why the tables are kept.
    static Table Compute(hb_face_t* face, const std::vector<char32_t>& characters)
    {
        Table table;
        // A new HarfBuzz font is scaled to the face's units per em, so the advances come out in
        // font units without setting a scale.
        hb_font_t* font = hb_font_create(face);
        hb_buffer_t* buffer = hb_buffer_create();
        std::vector<hb_codepoint_t> glyphs(characters.size());
        std::vector<hb_position_t> advances(characters.size());
        for (std::size_t i = 0; i < characters.size(); ++i)
        {
            hb_font_get_nominal_glyph(font, characters[i], &glyphs[i]);
            advances[i] = hb_font_get_glyph_h_advance(font, glyphs[i]);
        }
        for (std::size_t i = 0; i < characters.size(); ++i)
            for (std::size_t j = 0; j < characters.size(); ++j)
            {
                hb_buffer_clear_contents(buffer);
                const std::uint32_t pair[2] = {characters[i], characters[j]};
                hb_buffer_add_utf32(buffer, pair, 2, 0, 2);
                // Shaping needs a script, direction and language, and they are taken here from the
                // pair itself. Clearing the buffer for each pair keeps the last pair's choice out.
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(font, buffer, nullptr, 0);
                unsigned count = 0;
                const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
                const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
                // A ligature or a reordering is no kerning pair.
                if (count != 2 || infos[0].codepoint != glyphs[i] || infos[1].codepoint != glyphs[j])
                    continue;
                // With an advance of 600 alone and 560 before the second letter, -40 is stored.
                // Pairs that do not change are left out, so a missing pair means zero.
                if (const int amount = positions[0].x_advance - advances[i]; amount != 0)
                    table[{characters[i], characters[j]}] = amount;
            }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        return table;
    }

    SharedFaces& m_Faces;
    std::mutex m_Lock;
    std::map<Key, std::shared_ptr<const Table>> m_Tables;
};

// A worker's FreeType faces (FreeType objects are used by one thread only).
class WorkerFonts
{
public:
    WorkerFonts() { FT_Init_FreeType(&m_Library); }
    // The faces go before the library, because FT_Done_FreeType frees the faces still open in it.
    // A null entry left by a failed open only makes FT_Done_Face return an error code.
    ~WorkerFonts()
    {
        for (auto& [key, face] : m_Faces)
            FT_Done_Face(face);
        FT_Done_FreeType(m_Library);
    }
    WorkerFonts(const WorkerFonts&) = delete;
    WorkerFonts& operator=(const WorkerFonts&) = delete;

    // Opens a file once for each worker and keeps the face, so later jobs get it with the pixel
    // size the last job set. A failed open leaves null in the map, and the next call tries again
    // and reports its own error.
    FT_Face Get(const FontFile& file, std::string& error)
    {
        FT_Face& face = m_Faces[{file.path, file.index}];
        if (face == nullptr && FT_New_Face(m_Library, file.path.c_str(), file.index, &face) != 0)
        {
            face = nullptr;
            error = file.path + ": FreeType cannot open the font";
        }
        return face;
    }

private:
    FT_Library m_Library = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> m_Faces;
};

}  // namespace

// --- one face -----------------------------------------------------------------------

namespace
{

// One bitmap face to build: a font spec's face for one locale font at one level.
struct FaceJob
{
    std::string name;  // the face name (its region and the stem of its description)
    int size = 0;
    int assetPixelsPerPoint = 1;
    FontFile family;  // the font spec's family at its weight
    FontFile script;  // the locale's script family (path empty: none)
    // Points into the font list, which must stay alive and unchanged while the job is in use.
    const LocaleFont* locale = nullptr;
};

struct FaceResult
{
    std::string description;
    Image image;  // the face image, alpha only
};

// One character as drawn. `left` and `top` give the bitmap's upper left corner from the pen
// position on the baseline, with `top` counted upwards, and `advance` is in whole pixels. A glyph
// with nothing to draw, such as the space, has no pixels but keeps its advance.
struct Glyph
{
    char32_t code = 0;
    bool fromScript = false;
    FT_UInt index = 0;
    int left = 0, top = 0, advance = 0;
    Image pixels;
    int x = 0, y = 0;  // in the face image
};

// Embedded bitmaps are skipped so that each size comes from the outline, which can be thickened
// and gives the one byte per pixel that RenderGlyph copies.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

// Renders the glyph at the face's current size into `glyph`.
bool RenderGlyph(FT_Face face, FT_UInt index, bool embolden, Glyph& glyph)
{
    if (FT_Load_Glyph(face, index, kLoadFlags) != 0)
        return false;
    // Done before rendering, while the slot still holds an outline. It widens the advance as well,
    // so the advance is read only afterwards.
    if (embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.index = index;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    // FreeType counts in 1/64 pixel, and adding 32 before the shift rounds to the nearest whole
    // pixel: 650 (10.16 pixels) gives 10, and 672 (10.5 pixels) gives 11.
    glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    // With one channel, `rgba` holds a single coverage byte for each pixel.
    glyph.pixels.channels = 1;
    glyph.pixels.width = static_cast<int>(bitmap.width);
    glyph.pixels.height = static_cast<int>(bitmap.rows);
    glyph.pixels.rgba.resize(std::size_t(bitmap.width) * bitmap.rows);
    // Copied row by row, because the step between FreeType's rows (`pitch`) can differ from the
    // width. The copy is needed since the next glyph loaded reuses the slot.
    for (unsigned row = 0; row < bitmap.rows; ++row)
        std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, bitmap.width,
                    glyph.pixels.rgba.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width);
    // Cut to the covered pixels, so the face's region (trimmed to what is
    // drawn) holds every glyph box whole; nothing covered: no pixels.
    atlas_builder::TrimmedSprite trimmed;
    // Takes Trim's message about a sprite with nothing in it. That is no error for a glyph, so the
    // text is dropped.
    std::string transparent;
    if (glyph.pixels.width == 0 || glyph.pixels.height == 0 ||
        !atlas_builder::Trim(atlas_builder::Sprite{std::string(), glyph.pixels}, trimmed, transparent))
    {
        glyph.pixels = Image{0, 0, {}, 1};
        return true;
    }
    // Moves the corner by what was cut, so the ink stays in place. With 2 columns cut on the left
    // and 3 rows at the top, `left` grows by 2 and `top` falls by 3, since `top` counts upwards.
    glyph.left += trimmed.x;
    glyph.top -= trimmed.y;
    glyph.pixels = std::move(trimmed.pixels);
    return true;
}

// The shortest text that reads back as the same float, with a point as decimal sign in any locale:
// 1.25 gives "1.25" and 3 gives "3".
std::string Number(float value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof(text), value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// A mark moved by less than this (pixels) keeps its plain place.
constexpr float kContextThreshold = 1.0f;

// Rounds to the nearest quarter pixel: 1.3 becomes 5.2 quarters, then 5, and so 1.25.
float Quarter(float value)
{
    return std::round(value * 4.0f) / 4.0f;
}

// The layout of one consonant with its marks. Each mark has its code and an offset from where the
// cluster starts: x to the right, and y downwards from the mark's plain height. `advance` is the
// pen movement of the whole cluster.
struct ThaiContext
{
    char32_t base = 0;
    int advance = 0;
    std::vector<std::pair<char32_t, std::pair<float, float>>> marks;
};

// Places Thai marks after their consonants with HarfBuzz: one record for
// each consonant + mark(s) whose shaped placement differs from drawing the
// marks where the plain layout puts them.
class ThaiContexts
{
public:
    // Keeps a reference to `glyphs`, so the map and the glyphs it points to must outlive this
    // object. `face` must already have the size `pixels`, because Centre renders with it.
    ThaiContexts(FT_Face face, hb_face_t* shaping, bool embolden, int pixels, const std::map<char32_t, Glyph*>& glyphs)
        : m_Face(face), m_Embolden(embolden), m_Glyphs(glyphs)
    {
        m_Font = hb_font_create(shaping);
        // Puts HarfBuzz's positions in 1/64 pixel, the unit FreeType uses, which is why Place
        // divides by 64. At 48 pixels the scale is 3072.
        hb_font_set_scale(m_Font, pixels * 64, pixels * 64);
        m_Buffer = hb_buffer_create();
    }
    ~ThaiContexts()
    {
        hb_buffer_destroy(m_Buffer);
        hb_font_destroy(m_Font);
    }
    ThaiContexts(const ThaiContexts&) = delete;
    ThaiContexts& operator=(const ThaiContexts&) = delete;

    // Tries each consonant with each single mark and with each pair of vowel and tone mark, and
    // keeps the clusters for which Place asks for a record.
    std::vector<ThaiContext> Build()
    {
        std::vector<std::vector<char32_t>> sequences;
        for (char32_t mark = 0x0E00; mark <= 0x0E7F; ++mark)
            if (Game::IsThaiCombiningMark(static_cast<std::int32_t>(mark)))
                sequences.push_back({mark});
        // Seven vowel signs above or below the consonant, each with four tone marks, make 28
        // pairs. The vowel comes before the tone, as in stored Thai text.
        for (char32_t vowel : {0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E38, 0x0E39})
            for (char32_t tone : {0x0E48, 0x0E49, 0x0E4A, 0x0E4B})
                sequences.push_back({vowel, tone});
        std::vector<ThaiContext> contexts;
        // The Thai letters from KO KAI to HO NOKHUK.
        for (char32_t base = 0x0E01; base <= 0x0E2E; ++base)
            for (const std::vector<char32_t>& marks : sequences)
            {
                ThaiContext context;
                if (Place(base, marks, context))
                    contexts.push_back(std::move(context));
            }
        return contexts;
    }

private:
    // Null for a character that was not drawn or that came from the family font. Shaping uses the
    // script font, so its positions say nothing about a glyph from another font.
    const Glyph* Find(char32_t code) const
    {
        auto found = m_Glyphs.find(code);
        return found == m_Glyphs.end() || !found->second->fromScript ? nullptr : found->second;
    }

    // The centre of a glyph's bitmap relative to its origin (x right, y up),
    // in pixels: where a glyph HarfBuzz chose instead of the nominal one is
    // drawn, for the nominal one to be drawn there instead.
    std::pair<float, float> Centre(FT_UInt index)
    {
        // The same alternate glyph turns up after many consonants, so each is rendered once. A
        // glyph that cannot be rendered keeps the centre (0, 0) that the new entry starts with.
        auto [at, added] = m_Centres.try_emplace(index);
        if (added)
        {
            Glyph glyph;
            if (RenderGlyph(m_Face, index, m_Embolden, glyph))
                at->second = CentreOf(glyph);
        }
        return at->second;
    }
    // With left 2, width 6, top 30 and height 8 the centre is (5, 26).
    static std::pair<float, float> CentreOf(const Glyph& glyph)
    {
        return {static_cast<float>(glyph.left) + static_cast<float>(glyph.pixels.width) / 2.0f,
                static_cast<float>(glyph.top) - static_cast<float>(glyph.pixels.height) / 2.0f};
    }

    // Shapes one cluster and works out where its marks go. False means no record is needed or
    // possible, and `context` may then be partly filled, so the caller must drop it.
    bool Place(char32_t base, const std::vector<char32_t>& marks, ThaiContext& context)
    {
        const Glyph* baseGlyph = Find(base);
        std::vector<const Glyph*> markGlyphs;
        for (char32_t mark : marks)
            markGlyphs.push_back(Find(mark));
        if (!baseGlyph || std::find(markGlyphs.begin(), markGlyphs.end(), nullptr) != markGlyphs.end())
            return false;

        std::vector<std::uint32_t> text{base};
        text.insert(text.end(), marks.begin(), marks.end());
        hb_buffer_clear_contents(m_Buffer);
        // Keeps a cluster number for each character. By default HarfBuzz merges marks into their
        // base's cluster, and the check below that glyph k belongs to character k would then
        // refuse ordinary clusters.
        hb_buffer_set_cluster_level(m_Buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_buffer_add_utf32(m_Buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_set_direction(m_Buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(m_Buffer, HB_SCRIPT_THAI);
        hb_buffer_set_language(m_Buffer, hb_language_from_string("th", -1));
        hb_shape(m_Font, m_Buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(m_Buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(m_Buffer, &count);
        // Only a cluster that stays one glyph per character, in order, has a place for each mark.
        if (count != text.size())
            return false;
        for (unsigned k = 0; k < count; ++k)
            if (infos[k].cluster != k)
                return false;

        // Relative to the plain layout's pen (whole pixels of hinted
        // advances), so only what the shaping moves shows, not rounding.
        bool differs = false;
        // `plainPen` is the pen of a layout without shaping, and `moved` gathers the extra
        // movement the shaping gives it. Subtracting the glyph's own advance leaves only the
        // change.
        int plainPen = baseGlyph->advance;
        float moved = static_cast<float>(positions[0].x_advance - Advance(infos[0].codepoint)) / 64.0f;
        for (std::size_t k = 0; k < marks.size(); ++k)
        {
            const Glyph& mark = *markGlyphs[k];
            const hb_glyph_position_t& position = positions[k + 1];
            const std::pair<float, float> nominal = CentreOf(mark);
            // If the shaping chose an alternate glyph, the nominal one is shifted by the distance
            // between the two centres. An alternate whose centre lies 3 pixels further left
            // therefore lowers x by 3.
            const std::pair<float, float> drawn =
                infos[k + 1].codepoint == mark.index ? nominal : Centre(infos[k + 1].codepoint);
            // With the plain pen at 20, nothing moved so far, the nominal glyph and an offset of
            // -128, x is 20 - 2 = 18. That is 2 pixels from the plain place and enough for a
            // record.
            const float x = Quarter(static_cast<float>(plainPen) + moved +
                                    static_cast<float>(position.x_offset) / 64.0f + drawn.first - nominal.first);
            // The sign turns from HarfBuzz's upward y to a downward one: an offset of 128 raises
            // the mark by 2 pixels and gives -2.
            const float y = Quarter(nominal.second - drawn.second - static_cast<float>(position.y_offset) / 64.0f);
            differs = differs || std::abs(x - static_cast<float>(plainPen)) >= kContextThreshold ||
                      std::abs(y) >= kContextThreshold;
            // Stored even for a mark that stays in place, since a record describes the whole
            // cluster once any part of it differs.
            context.marks.push_back({marks[k], {x, y}});
            moved += static_cast<float>(position.x_advance - Advance(infos[k + 1].codepoint)) / 64.0f;
            plainPen += mark.advance;
        }
        context.base = base;
        // With the pen at 20, a movement of -0.4 rounds to nothing and the advance stays 20. A
        // changed advance alone is enough to keep the record, even if no mark moved.
        context.advance = plainPen + static_cast<int>(std::lround(moved));
        return differs || context.advance != plainPen;
    }

    // The glyph's advance before shaping, in 1/64 pixel at the scale set in the constructor.
    hb_position_t Advance(hb_codepoint_t glyph) { return hb_font_get_glyph_h_advance(m_Font, glyph); }

    FT_Face m_Face;
    bool m_Embolden;
    const std::map<char32_t, Glyph*>& m_Glyphs;
    hb_font_t* m_Font = nullptr;
    hb_buffer_t* m_Buffer = nullptr;
    std::map<FT_UInt, std::pair<float, float>> m_Centres;
};

// Builds a single face from a job. Build adds to m_Glyphs without clearing it, so an object serves
// one Build, and BuildFaces makes a new one for each job. It holds references only, so the job and
// the shared objects must outlive it.
class FaceBuilder
{
public:
    FaceBuilder(const FaceJob& job, const FontBuildOptions& options, WorkerFonts& fonts, SharedFaces& shaping,
                SharedKerning& kerning)
        : m_Job(job), m_Options(options), m_Fonts(fonts), m_Shaping(shaping), m_Kerning(kerning)
    {
    }

    bool Build(FaceResult& result, std::string& error)
    {
        // A size of 24 at 2 pixels per point is drawn at 48 pixels.
        m_Pixels = m_Job.size * m_Job.assetPixelsPerPoint;
        m_FamilyFace = m_Fonts.Get(m_Job.family, error);
        if (!m_FamilyFace)
            return false;
        if (!m_Job.script.path.empty() && !(m_ScriptFace = m_Fonts.Get(m_Job.script, error)))
            return false;
        // Needed for each job, because the worker's cached faces still have the size of the job
        // before.
        for (FT_Face face : {m_FamilyFace, m_ScriptFace})
            if (face && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_Pixels)) != 0)
            {
                error = m_Job.name + ": the font cannot be sized to " + std::to_string(m_Pixels) + " pixels";
                return false;
            }
        if (!RenderGlyphs(error) || !PlaceGlyphs(result.image, error))
            return false;
        // Comes last, because the description holds the places PlaceGlyphs gave the glyphs and the
        // size of the image.
        result.description = Describe(result.image);
        return true;
    }

private:
    // The fonts to take a code from, in order.
    std::vector<std::pair<FT_Face, bool>> SourcesFor(char32_t code) const
    {
        // From kFirstScriptCode on, the script font is asked first; below it the family is, and
        // the other font is the fallback. So U+0E01 tries the script and then the family, while
        // "A" tries the family and then the script.
        std::vector<std::pair<FT_Face, bool>> sources{{m_FamilyFace, false}};
        if (m_ScriptFace)
            sources.insert(code >= kFirstScriptCode ? sources.begin() : sources.end(), {m_ScriptFace, true});
        return sources;
    }

    // Draws each character from the first font that has it. The locale's characters are ascending,
    // so m_Glyphs is too, and GlyphOf depends on that.
    bool RenderGlyphs(std::string& error)
    {
        const std::vector<char32_t>& required = m_Job.locale->required;
        for (char32_t code : m_Job.locale->characters)
        {
            Glyph glyph;
            glyph.code = code;
            bool rendered = false;
            for (const auto& [face, fromScript] : SourcesFor(code))
            {
                // Index 0 means the font lacks the character, so the next font is tried. A glyph
                // that exists but does not render is an error and does not fall back.
                const FT_UInt index = FT_Get_Char_Index(face, code);
                if (index == 0)
                    continue;
                const bool embolden = fromScript ? m_Job.script.embolden : m_Job.family.embolden;
                if (!RenderGlyph(face, index, embolden, glyph))
                {
                    error = m_Job.name + ": FreeType cannot render " + Hex(code);
                    return false;
                }
                glyph.fromScript = fromScript;
                rendered = true;
                break;
            }
            // Only characters found in the texts must exist. A range may name codes that no font
            // has.
            if (!rendered && std::binary_search(required.begin(), required.end(), code))
            {
                error = m_Job.name + ": no font of the face has " + Hex(code) + ", which its texts need";
                return false;
            }
            if (rendered)
                m_Glyphs.push_back(std::move(glyph));
        }
        if (m_Glyphs.empty())
        {
            error = m_Job.name + ": its fonts have none of its characters";
            return false;
        }
        return true;
    }

    // Packs the glyphs with pixels into the face image, as small a square
    // (in powers of two) as holds them all.
    bool PlaceGlyphs(Image& image, std::string& error)
    {
        std::vector<atlas_builder::TrimmedSprite> sprites;
        std::int64_t area = 0;
        int side = 16;
        const int padding = m_Options.glyphPadding;
        for (const Glyph& glyph : m_Glyphs)
        {
            if (glyph.pixels.width == 0 || glyph.pixels.height == 0)
                continue;
            atlas_builder::TrimmedSprite sprite;
            char name[16];
            // The code serves as the sprite's name so that a packed frame can be traced back to
            // its glyph: U+0E01 becomes "00000E01" and is read back as hexadecimal below.
            std::snprintf(name, sizeof(name), "%08X", static_cast<unsigned>(glyph.code));
            sprite.name = name;
            sprite.sourceWidth = glyph.pixels.width;
            sprite.sourceHeight = glyph.pixels.height;
            sprite.pixels = glyph.pixels;
            // The summed area gives a first guess at the side, and the widest or tallest glyph
            // with padding at both edges sets a floor.
            area += std::int64_t(glyph.pixels.width + padding) * (glyph.pixels.height + padding);
            side = std::max({side, glyph.pixels.width + 2 * padding, glyph.pixels.height + 2 * padding});
            sprites.push_back(std::move(sprite));
        }
        const int maxSide = m_Options.maxPageSide > 0 ? m_Options.maxPageSide : Game::AtlasFormat::kMaxPageSide;
        // The first side tried is the smallest power of two that could hold the area: 50,000
        // pixels need a side of 224, so 256 is tried.
        side = static_cast<int>(std::bit_ceil(
            static_cast<unsigned>(std::max<double>(side, std::ceil(std::sqrt(static_cast<double>(area)))))));
        // Doubles the side until one page is enough, because a face is a single image and its
        // records name page 0. Sides are powers of two, so a limit of 1000 lets 512 be the largest
        // tried.
        for (;; side *= 2)
        {
            std::vector<atlas_builder::Page> pages;
            if (side > maxSide)
            {
                error = m_Job.name + ": the glyphs (" + std::to_string(area) +
                        " pixels with their padding) do not fit on one page of " + std::to_string(maxSide) + " x " +
                        std::to_string(maxSide);
                return false;
            }
            if (!atlas_builder::Pack(sprites, side, padding, pages, error))
                return false;
            if (pages.size() > 1)
                continue;
            // Without a page the image stays empty, and the check after the loop reports it.
            if (!pages.empty())
            {
                image = atlas_builder::Compose(pages.front());
                for (const atlas_builder::Frame& frame : pages.front().frames)
                {
                    Glyph& glyph = GlyphOf(static_cast<char32_t>(std::stoul(frame.sprite->name, nullptr, 16)));
                    glyph.x = frame.x;
                    glyph.y = frame.y;
                }
            }
            break;
        }
        if (image.width == 0)
        {
            error = m_Job.name + ": none of its glyphs has pixels";
            return false;
        }
        return true;
    }

    // The code must belong to a glyph in m_Glyphs, since the search result is used unchecked. The
    // names PlaceGlyphs reads back meet this.
    Glyph& GlyphOf(char32_t code)
    {
        return *std::lower_bound(m_Glyphs.begin(), m_Glyphs.end(), code,
                                 [](const Glyph& glyph, char32_t wanted) { return glyph.code < wanted; });
    }

    // Writes the face's text description: the header, the characters, the kerning and then the
    // Thai contexts. Line height and baseline come from the family font alone, so the script font
    // does not change the line spacing.
    std::string Describe(const Image& image)
    {
        const FT_Size_Metrics& metrics = m_FamilyFace->size->metrics;
        const int lineHeight = static_cast<int>((metrics.height + 32) >> 6);
        const int base = static_cast<int>((metrics.ascender + 32) >> 6);
        std::string text;
        text += std::string(format::kInfo) + " " + std::string(format::kFace) + "=\"" + m_Job.name + "\" " +
                std::string(format::kSize) + "=" + std::to_string(m_Pixels) + "\n";
        text += std::string(format::kCommon) + " " + Pair(format::kLineHeight, lineHeight) + " " +
                Pair(format::kBase, base) + " " + Pair(format::kScaleW, image.width) + " " +
                Pair(format::kScaleH, image.height) + "\n";
        text += std::string(format::kChars) + " " + Pair(format::kCount, static_cast<int>(m_Glyphs.size())) + "\n";
        for (const Glyph& glyph : m_Glyphs)
            text += CharRecord(glyph, base);
        // Gathered before writing, because the count comes ahead of the records.
        const std::vector<std::string> kernings = KerningRecords();
        text += std::string(format::kKernings) + " " + Pair(format::kCount, static_cast<int>(kernings.size())) + "\n";
        for (const std::string& record : kernings)
            text += record;
        for (const std::string& record : ContextRecords())
            text += record;
        return text;
    }

    static std::string Pair(std::string_view key, int value) { return std::string(key) + "=" + std::to_string(value); }

    // The vertical offset runs down from the top of the line: with the baseline at 38 and a glyph
    // top of 30, the glyph starts 8 pixels down. The x and y are places in the face image, not on
    // the atlas page.
    static std::string CharRecord(const Glyph& glyph, int base)
    {
        std::string record = std::string(format::kChar) + " " + Pair(format::kId, static_cast<int>(glyph.code)) + " " +
                             Pair(format::kX, glyph.x) + " " + Pair(format::kY, glyph.y) + " " +
                             Pair(format::kWidth, glyph.pixels.width) + " " +
                             Pair(format::kHeight, glyph.pixels.height) + " " + Pair(format::kXOffset, glyph.left) +
                             " " + Pair(format::kYOffset, base - glyph.top) + " " +
                             Pair(format::kXAdvance, glyph.advance) + " " + Pair(format::kPage, 0);
        // A letter is written unless it would split the record: the space.
        if (glyph.code != ' ')
        {
            record += " " + std::string(format::kLetter) + "=\"";
            AppendUtf8(record, glyph.code);
            record += "\"";
        }
        return record + "\n";
    }

    // Only characters drawn from the family take part. A pair that includes a glyph of the script
    // font gets no kerning.
    std::vector<std::string> KerningRecords()
    {
        std::vector<char32_t> characters;
        for (const Glyph& glyph : m_Glyphs)
            if (!glyph.fromScript)
                characters.push_back(glyph.code);
        const auto table = m_Kerning.Get(m_Job.family, characters);
        // Turns font units into pixels. At 1000 units per em, -40 units at 48 pixels is -1.92 and
        // is written as -2; at 12 pixels it is -0.48, rounds to 0 and is left out.
        const double scale = static_cast<double>(m_Pixels) / m_FamilyFace->units_per_EM;
        std::vector<std::string> records;
        for (const auto& [pair, units] : *table)
            if (const long amount = std::lround(units * scale); amount != 0)
                records.push_back(std::string(format::kKerning) + " " +
                                  Pair(format::kFirst, static_cast<int>(pair.first)) + " " +
                                  Pair(format::kSecond, static_cast<int>(pair.second)) + " " +
                                  Pair(format::kAmount, static_cast<int>(amount)) + "\n");
        return records;
    }

    std::vector<std::string> ContextRecords()
    {
        if (!m_ScriptFace)
            return {};
        // These are pointers into m_Glyphs, which must not grow while `contexts` uses them.
        // RenderGlyphs has finished adding by now.
        std::map<char32_t, Glyph*> glyphs;
        for (Glyph& glyph : m_Glyphs)
            glyphs[glyph.code] = &glyph;
        ThaiContexts contexts(m_ScriptFace, m_Shaping.Get(m_Job.script), m_Job.script.embolden, m_Pixels, glyphs);
        std::vector<std::string> records;
        for (const ThaiContext& context : contexts.Build())
        {
            // A record gives the consonant, the cluster's advance and the number of marks,
            // followed by a decimal code, x and y for each mark.
            std::string record = std::string(format::kContext) + " " +
                                 Pair(format::kId, static_cast<int>(context.base)) + " " +
                                 Pair(format::kXAdvance, context.advance) + " " +
                                 Pair(format::kCount, static_cast<int>(context.marks.size()));
            for (const auto& [code, offset] : context.marks)
                record += " " + std::to_string(static_cast<int>(code)) + " " + Number(offset.first) + " " +
                          Number(offset.second);
            records.push_back(record + "\n");
        }
        return records;
    }

    const FaceJob& m_Job;
    const FontBuildOptions& m_Options;
    WorkerFonts& m_Fonts;
    SharedFaces& m_Shaping;
    SharedKerning& m_Kerning;
    int m_Pixels = 0;
    FT_Face m_FamilyFace = nullptr;
    FT_Face m_ScriptFace = nullptr;
    std::vector<Glyph> m_Glyphs;  // ascending codes
};

}  // namespace

// --- the faces of a level on pages ----------------------------------------------------

namespace
{

// A finished file kept in memory until ReplaceOutput writes the whole set.
struct OutputFile
{
    std::string path;  // relative to the output folder
    std::string bytes;
};

struct ContentEntry
{
    std::string resource;
    std::string file;  // relative to the output folder
};

// Packs the face images of one level into atlas pages and adds their files and content entries.
// `results` must be in job order, and its images and descriptions are moved out, so it is used up
// afterwards.
bool BuildPages(const std::vector<FaceJob>& jobs, std::vector<FaceResult>& results, std::string_view suffix,
                const FontBuildOptions& options, std::vector<OutputFile>& files, std::vector<ContentEntry>& content,
                std::string& error)
{
    std::vector<atlas_builder::TrimmedSprite> faces(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
    {
        // Here a failed Trim ends the build, unlike in RenderGlyph, where an empty glyph is
        // normal.
        if (!atlas_builder::Trim(atlas_builder::Sprite{jobs[i].name, std::move(results[i].image)}, faces[i], error))
            return false;
        results[i].image = Image();
        const std::string resource = format::FontDescriptionPath(format::kFontPathPrefix, suffix, jobs[i].name);
        const std::string file =
            std::string(kTextFolder) + "/" + jobs[i].name + std::string(suffix) + std::string(kDescriptionExtension);
        files.push_back({file, std::move(results[i].description)});
        content.push_back({resource, file});
    }
    std::vector<atlas_builder::Page> pages;
    const int side = options.maxPageSide > 0 ? options.maxPageSide : Game::AtlasFormat::kMaxPageSide;
    if (!atlas_builder::Pack(faces, side, options.facePadding, pages, error))
        return false;
    for (std::size_t n = 0; n < pages.size(); ++n)
    {
        // The same page name without the resource prefix is the stem of two files: the description
        // in the text folder and the pixels in the raw folder. Only the description gets a content
        // entry.
        const std::string page = format::FontPageName("", suffix, static_cast<int>(n));
        const std::string description = std::string(kTextFolder) + "/" + page + std::string(kPageDescriptionExtension);
        files.push_back({description, atlas_builder::Describe(pages[n])});
        content.push_back({format::FontPageName(format::kFontPathPrefix, suffix, static_cast<int>(n)), description});
        const std::vector<std::uint8_t> rle = atlas_builder::EncodeRlePage(atlas_builder::Compose(pages[n]));
        files.push_back({std::string(kRawFolder) + "/" + page + std::string(Game::AtlasFormat::kRlePageExtension),
                         std::string(rle.begin(), rle.end())});
    }
    return true;
}

// Writes the list of text assets as JSON. File paths get `contentPath` in front when there is one:
// "Fonts" and "Text/a.fnt" give "Fonts/Text/a.fnt".
std::string ContentFile(const std::vector<ContentEntry>& content, const std::string& contentPath)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    writer.StartObject();
    writer.Key("objects");
    writer.StartArray();
    for (const ContentEntry& entry : content)
    {
        const std::string text = contentPath.empty() ? entry.file : contentPath + "/" + entry.file;
        writer.StartObject();
        writer.Key("name");
        writer.String(entry.resource.c_str());
        writer.Key("class");
        writer.String("TextAsset");
        writer.Key("text");
        writer.String(text.c_str());
        writer.Key("resource");
        writer.String(entry.resource.c_str());
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace

// --- the whole build ----------------------------------------------------------------

namespace
{

// The faces of every font spec at one level, in slot order and, per
// slot, in the font list's locale order.
bool PlanFaces(const FontList& list, const FontBuildOptions& options, const format::FontLevel& level,
               std::vector<FaceJob>& jobs, std::string& error)
{
    // Remembers the files found, so each family and weight is looked up once for a level however
    // many slots and locales use it.
    std::map<std::pair<std::string, bool>, FontFile> files;
    auto find = [&](const std::string& family, bool bold, FontFile& file) {
        auto [at, added] = files.try_emplace({family, bold});
        // A failed lookup leaves an empty entry in the map. It is not used again, because
        // PlanFaces returns at once.
        if (added && !FindFontFile(family, bold, at->second, error))
            return false;
        file = at->second;
        return true;
    };
    for (const format::FontSlot& slot : options.slots)
    {
        // Fixed slots get no face here. A Default slot gets one, for the default locale font, and
        // the other slots get one for each locale font.
        if (slot.kind == format::FontSlotKind::Fixed)
            continue;
        const std::string familyText(format::FamilyText(slot.family));
        auto family = list.families.find(familyText);
        if (family == list.families.end())
        {
            error = "the font list names no fontconfig family for \"" + familyText + "\"";
            return false;
        }
        const std::string spec = format::FontSpecName(familyText, slot.size, slot.bold);
        for (const LocaleFont& locale : list.localeFonts)
        {
            if (slot.kind == format::FontSlotKind::Default && locale.name != format::kDefaultLocaleFont)
                continue;
            FaceJob job;
            job.name = format::FontFaceName(spec, locale.name);
            job.size = slot.size;
            job.assetPixelsPerPoint = level.assetPixelsPerPoint;
            job.locale = &locale;
            if (!find(family->second, slot.bold, job.family) ||
                (!locale.family.empty() && !find(locale.family, slot.bold, job.script)))
                return false;
            jobs.push_back(std::move(job));
        }
        // Without this check, a list lacking the default locale font would leave the slot without
        // a face and report nothing.
        if (slot.kind == format::FontSlotKind::Default &&
            std::none_of(list.localeFonts.begin(), list.localeFonts.end(),
                         [](const LocaleFont& locale) { return locale.name == format::kDefaultLocaleFont; }))
        {
            error = "the font list has no locale font \"" + std::string(format::kDefaultLocaleFont) + "\"";
            return false;
        }
    }
    return true;
}

// Builds every face, `jobs` at a time; the results in job order.
bool BuildFaces(const std::vector<FaceJob>& jobs, const FontBuildOptions& options, SharedFaces& shaping,
                SharedKerning& kerning, std::vector<FaceResult>& results, std::string& error)
{
    // Both vectors get their full size before the threads start. Each worker then writes only to
    // the elements of its own jobs, so no lock is needed.
    results.assign(jobs.size(), FaceResult());
    std::vector<std::string> errors(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Made inside the worker, so the FreeType objects are created, used and freed on one
        // thread.
        WorkerFonts fonts;
        // The shared counter gives each index to one worker, and a worker that finishes early
        // takes the next job.
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            FaceBuilder(jobs[i], options, fonts, shaping, kerning).Build(results[i], errors[i]);
    };
    // With 8 wanted and 3 faces, 3 workers run, and zero or less becomes 1. The inner maximum
    // keeps the upper bound at 1 for an empty list, as clamp needs bounds in order.
    const int workers = std::clamp(options.jobs, 1, static_cast<int>(std::max<std::size_t>(jobs.size(), 1)));
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread is a worker too.
    for (int i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    // Looked at after every worker has ended. The first message in job order wins, so the reported
    // error does not depend on thread timing. A message is what marks a failure here, so Build
    // must leave its error empty on success.
    for (const std::string& message : errors)
        if (!message.empty())
        {
            error = message;
            return false;
        }
    return true;
}

// The output folder is replaced only when it is empty or one this tool wrote.
bool ReplaceOutput(const fs::path& output, const std::vector<OutputFile>& files, std::string& error)
{
    std::error_code code;
    if (fs::exists(output, code) && !fs::is_empty(output, code) && !fs::exists(output / kContentFile, code))
    {
        error = output.string() + " holds files the font tool did not write: not replaced";
        return false;
    }
    // A sibling of the output folder, so that the rename normally stays on one file system.
    // Remains of an interrupted run are cleared first.
    const fs::path temporary = output.string() + ".building";
    fs::remove_all(temporary, code);
    for (const OutputFile& file : files)
    {
        const fs::path path = temporary / file.path;
        fs::create_directories(path.parent_path(), code);
        if (!WriteFile(path, file.bytes))
        {
            error = path.string() + ": cannot be written";
            return false;
        }
    }
    // The old folder goes only once every new file is written, so a failed write leaves it alone.
    // It has to go before the rename, which cannot replace a folder that still has files.
    fs::remove_all(output, code);
    fs::create_directories(output.parent_path(), code);
    fs::rename(temporary, output, code);
    // `code` holds the rename's result alone. An old folder that is still full or a parent that
    // could not be made shows up here, because the rename then fails.
    if (code)
    {
        error = output.string() + ": cannot be put in place: " + code.message();
        return false;
    }
    return true;
}

}  // namespace

// Runs the whole build and stops at the first error, with the reason in `error`. Nothing is
// written before ReplaceOutput at the end.
bool BuildFonts(const FontBuildOptions& options, std::string& error)
{
    std::string json;
    std::string reason;
    if (!ReadFile(options.fontList, kMaxFontListBytes, json, reason))
    {
        error = options.fontList + ": cannot be read: " + reason;
        return false;
    }
    FontList list;
    // The list's own folder is the base for the text files it names.
    if (!ReadFontList(json, fs::path(options.fontList).parent_path().string(), list, error))
    {
        error = options.fontList + ": " + error;
        return false;
    }
    // Kept across the levels, so a later level can reuse the kerning tables of an earlier one.
    SharedFaces shaping;
    SharedKerning kerning(shaping);
    std::vector<OutputFile> files;
    std::vector<ContentEntry> content;
    // Each level adds to the same lists of files and content, and the level's suffix goes into the
    // file names.
    for (const format::FontLevel& level : options.levels)
    {
        std::vector<FaceJob> jobs;
        std::vector<FaceResult> results;
        if (!PlanFaces(list, options, level, jobs, error) ||
            !BuildFaces(jobs, options, shaping, kerning, results, error) ||
            !BuildPages(jobs, results, level.suffix, options, files, content, error))
            return false;
    }
    // Added after the levels, when all entries are known.
    files.push_back({std::string(kContentFile), ContentFile(content, options.contentPath)});
    return ReplaceOutput(options.outputFolder, files, error);
}

}  // namespace font_builder
