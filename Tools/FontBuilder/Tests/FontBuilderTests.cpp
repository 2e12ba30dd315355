// The font tool on fixture font lists over installed fonts (DejaVu Sans,
// Noto Sans and Noto Sans Thai at small sizes): the font list's errors,
// fontconfig lookups (never a substitute), what a build writes, the faces'
// descriptions read back by the game's reader with every glyph's texture
// coordinates checked against the page's pixels, kerning and Thai context
// records, the same bytes on every build, and the build's failures.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Game/NativePlugins/RleDecoder.h"
#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"
#include "Tools/FontBuilder/FontBuilder.h"

QUARN_TEST_ENVIRONMENT(16);

namespace font_builder_tests
{

// What the game's reader logs (it reports the records it skips): nothing,
// for what the tool writes.
std::vector<std::string> s_Logged;
// A null message is stored as an empty string, so even that leaves an entry in s_Logged and fails
// the empty-log check in ReadFace. The log type and the object are dropped.
void Logged(OmbraEngine::LogType, quarn::String* message, quarn::Object*)
{
    s_Logged.push_back(message ? message->ToUtf8() : std::string());
}
// The lambda runs while the binary's globals are initialized, so the hook is in place before the
// first test; the constant only gives it a place to run.
const bool kLogInstalled = [] {
    quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &Logged);
    return true;
}();

namespace fs = std::filesystem;
namespace format = Game::FontFormat;
using namespace font_builder;
using quarn::Ref;
using quarn::Str;

// One slot of each kind, so the list's two locale fonts give three faces: the Default slot makes
// one, for latin; the PerLocale slot makes two, for latin and thai; the Fixed slot makes none.
// Family, size and weight show up in the face names, as in NotoSans-14-Bold-thai.
const format::FontSlot kSlots[] = {
    {format::FontFamily::B, false, 12, format::FontSlotKind::Default},
    {format::FontFamily::A, true, 14, format::FontSlotKind::PerLocale},
    {format::FontFamily::None, false, 24, format::FontSlotKind::Fixed},
};

// The failure test edits this text by literal search, quotes included, so rewording a name here
// means changing its replacements too. The thai entry has its own family beside the slot's and
// takes characters from a text as well as from its ranges, while latin has ranges alone.
const char* kFontList = R"({
  "families": {"NotoSans": "Noto Sans", "DejaVuSans": "DejaVu Sans"},
  "localeFonts": [
    {"name": "latin", "characters": ["0020-007E"]},
    {"name": "thai", "family": "Noto Sans Thai", "characters": ["0020-0039", "0E01-0E3A", "0E47-0E4E"],
     "texts": ["Thai.txt"]}
  ]
})";

// The faces the fixture list makes, at each level.
const char* kFaces[] = {"DejaVuSans-12-Regular-latin", "NotoSans-14-Bold-latin", "NotoSans-14-Bold-thai"};

// A file that cannot be opened reads as an empty string, with no error of its own; the caller's
// comparison or parse has to show it.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of its statement, so the bytes are written out
// before a build reads the file.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file of a folder with its bytes, by relative path.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    // Only regular files get an entry, so two folders compare equal when their file names and
    // bytes do; an empty subfolder makes no difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

// Builds the fixture list once per suite and shares the result through static members.
// FontBuildReadBack inherits the suite set-up, so gtest runs it again for that suite, after the
// first suite's tear-down removed the folder. Tests must therefore not count on files left by the
// other suite.
class FontBuild : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test binaries running at the same time out of each other's folder.
        // What an earlier process with the same id left behind is removed first.
        s_Work = fs::temp_directory_path() / ("ombra-fontbuild-" + std::to_string(::getpid()));
        fs::remove_all(s_Work);
        WriteBytes(s_Work / "list" / "FontList.json", kFontList);
        WriteBytes(s_Work / "list" / "Thai.txt", "สวัสดี\n");
        // The outcome is kept, not asserted here; the tests that need the build open with
        // ASSERT_TRUE(s_Built) and print s_Error as the reason.
        s_Built = Build(s_Work / "out", 3, s_Error);
    }
    static void TearDownTestSuite() { fs::remove_all(s_Work); }

    // Leaves maxPageSide at its default; the failure test changes it, and the list's path, on the
    // returned copy.
    static FontBuildOptions Options(const fs::path& out, int jobs)
    {
        FontBuildOptions options;
        options.fontList = (s_Work / "list" / "FontList.json").string();
        options.outputFolder = out.string();
        options.contentPath = "Generated/Fixture";
        options.slots = kSlots;
        options.jobs = jobs;
        return options;
    }
    static bool Build(const fs::path& out, int jobs, std::string& error)
    {
        return BuildFonts(Options(out, jobs), error);
    }

    // The suite's shared build. Tests only read it and send their own builds to sibling folders,
    // so it stays a fixed baseline whatever order the tests run in.
    static fs::path Out() { return s_Work / "out"; }

    static inline fs::path s_Work;
    static inline bool s_Built = false;
    static inline std::string s_Error;
};

TEST(FontList, ErrorsNameWhatIsWrong)
{
    struct Case
    {
        const char* name;
        const char* json;
        // How the message must start, not always its whole text: the JSON parser's own words
        // follow the first case's offset.
        const char* error;
    };
    const Case cases[] = {
        {"not JSON", "{", "the font list is not JSON (offset 1): "},
        {"no families", R"({"localeFonts": []})",
         "the font list needs \"families\" (an object) and \"localeFonts\" (a list)"},
        {"a family that is no text", R"({"families": {"A": 3}, "localeFonts": []})",
         "family \"A\" must name a fontconfig family"},
        {"a locale font without characters", R"({"families": {}, "localeFonts": [{"name": "latin"}]})",
         "a locale font needs a \"name\" and a \"characters\" list"},
        {"a name with a dot", R"({"families": {}, "localeFonts": [{"name": "la.tin", "characters": []}]})",
         "locale font \"la.tin\": the name must be a plain word"},
        {"a range backwards", R"({"families": {}, "localeFonts": [{"name": "x", "characters": ["007E-0020"]}]})",
         "locale font \"x\": a character range is written \"0020-007E\" or \"0E3F\""},
        {"a range in decimal words", R"({"families": {}, "localeFonts": [{"name": "x", "characters": ["A-Z"]}]})",
         "locale font \"x\": a character range is written \"0020-007E\" or \"0E3F\""},
        {"twice",
         R"({"families": {}, "localeFonts": [{"name": "x", "characters": []}, {"name": "x", "characters": []}]})",
         "locale font \"x\" is listed twice"},
        {"a missing text",
         R"({"families": {}, "localeFonts": [{"name": "x", "characters": [], "texts": ["Missing.txt"]}]})",
         "locale font \"x\": the text cannot be read: /nowhere/Missing.txt: there is no such file"},
        {"a text outside the list's folder",
         R"({"families": {}, "localeFonts": [{"name": "x", "characters": [], "texts": ["../../etc/passwd"]}]})",
         "locale font \"x\": a text is named by a path inside the font list's folder"},
    };
    for (const Case& c : cases)
    {
        FontList list;
        std::string error;
        // The folder does not exist, so the missing-text case fails on the disk lookup. The case
        // with ../ expects the path message instead of the missing-file one, which shows that the
        // path is judged first.
        EXPECT_FALSE(ReadFontList(c.json, "/nowhere", list, error)) << c.name;
        // rfind with position 0 can only match at the start, so it returns 0 exactly when the
        // message begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
    }

    FontList list;
    std::string error;
    ASSERT_TRUE(ReadFontList(R"({"families": {"A": "Noto Sans"}, "localeFonts": [
        {"name": "x", "family": "Noto Sans Thai", "characters": ["0041-0043", "0E3F", "0041"]}]})",
                             "/nowhere", list, error))
        << error;
    EXPECT_EQ(list.families.at("A"), "Noto Sans");
    EXPECT_EQ(list.localeFonts.at(0).family, "Noto Sans Thai");
    // The range 0041-0043 opens to 41, 42 and 43; the single 0041 listed after it adds nothing, so
    // four codes remain from three entries.
    EXPECT_EQ(list.localeFonts.at(0).characters, (std::vector<char32_t>{0x41, 0x42, 0x43, 0x0E3F}));
}

TEST(FontFiles, FontconfigFindsTheFamilyAtItsWeightOrNothing)
{
    FontFile file;
    std::string error;
    ASSERT_TRUE(FindFontFile("DejaVu Sans", true, file, error)) << error;
    EXPECT_NE(file.path.find("DejaVuSans-Bold"), std::string::npos) << file.path;
    // The file found is already the bold one, so no emboldening is asked for.
    EXPECT_FALSE(file.embolden);
    ASSERT_TRUE(FindFontFile("dejavu sans", false, file, error)) << error;
    // The name in lower case must find the same family. Looking for the extension too rules out
    // DejaVuSans-Bold.ttf, where a hyphen follows the family.
    EXPECT_NE(file.path.find("DejaVuSans.ttf"), std::string::npos) << file.path;

    // Plain fontconfig matching answers an unknown family with its closest font, so a false result
    // here means that such an answer was not accepted.
    EXPECT_FALSE(FindFontFile("No Such Family Anywhere", false, file, error));
    EXPECT_EQ(error,
              "the font family \"No Such Family Anywhere\" is not installed (fontconfig finds no font of that family)");
}

TEST_F(FontBuild, WritesEveryFacePageAndTheContentFile)
{
    ASSERT_TRUE(s_Built) << s_Error;
    const std::map<std::string, std::string> files = Files(Out());
    for (const format::FontLevel& level : format::kLevels)
    {
        const std::string suffix(level.suffix);
        for (const char* face : kFaces)
            EXPECT_TRUE(files.contains("Text/" + std::string(face) + suffix + ".fnt")) << face << suffix;
        EXPECT_TRUE(files.contains("Text/Pages-0" + suffix + ".json")) << suffix;
        EXPECT_TRUE(files.contains("Raw/Pages-0" + suffix + ".rle")) << suffix;
        // One page per level holds all three faces. ReadFace relies on this: it opens Pages-0
        // alone, and a face moved to a second page would not be found there.
        EXPECT_FALSE(files.contains("Raw/Pages-1" + suffix + ".rle")) << suffix;
    }
    // The engine-font spec has no bitmap face.
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(name.find("Dynamic"), std::string::npos) << name;
    // at() throws when the file is missing, which gtest reports as a failure of this test.
    const std::string& content = files.at("Fonts.json");
    EXPECT_NE(content.find(R"("name": "Fonts/NotoSans-14-Bold-thai@2x")"), std::string::npos) << content;
    EXPECT_NE(content.find(R"("text": "Generated/Fixture/Text/NotoSans-14-Bold-thai@2x.fnt")"), std::string::npos);
    EXPECT_NE(content.find(R"("resource": "Fonts/Pages-0@1x")"), std::string::npos);
    EXPECT_NE(content.find(R"("text": "Generated/Fixture/Text/Pages-0@1x.json")"), std::string::npos);
}

// A page as the game decodes it (rows bottom-up) with its regions.
struct DecodedPage
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
    // Row 0 is the bottom row, and x and yFromBottom must lie on the page, as the index is used as
    // it comes. On a page 64 wide, At(3, 2) reads alpha[2 * 64 + 3], which is entry 131.
    std::uint8_t At(int x, int yFromBottom) const { return alpha[std::size_t(yFromBottom) * width + x]; }
};

DecodedPage Decode(const std::string& rle)
{
    DecodedPage page;
    const std::uint8_t* pixels =
        DecodeRleFromMemory(&page.width, &page.height, reinterpret_cast<const std::uint8_t*>(rle.data()),
                            static_cast<std::int32_t>(rle.size()));
    // A null result leaves alpha empty. Otherwise the pixels are copied, one byte each, so the
    // page does not depend on the decoder's buffer afterwards.
    if (pixels != nullptr)
        page.alpha.assign(pixels, pixels + std::size_t(page.width) * page.height);
    return page;
}

// The glyph of a code rendered as the tool renders it, straight from FreeType.
struct Reference
{
    // In pixels, with FreeType's meaning: left runs from the pen position to the first column, and
    // top from the baseline up to the upper edge of the first row.
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<std::uint8_t> alpha;  // rows top-down
};

// FreeType faces by family and weight, for the test binary's life.
FT_Face ReferenceFace(const std::string& family, bool bold)
{
    static FT_Library s_Library = [] {
        FT_Library library = nullptr;
        FT_Init_FreeType(&library);
        return library;
    }();
    static std::map<std::pair<std::string, bool>, FT_Face> s_Faces;
    // The index operator adds a null entry on the first request, and FT_New_Face fills it through
    // this reference. Later requests for the same family and weight get the same face, so its size
    // must be set again before each use, as Render does.
    FT_Face& face = s_Faces[{family, bold}];
    if (face == nullptr)
    {
        FontFile file;
        std::string error;
        EXPECT_TRUE(FindFontFile(family, bold, file, error)) << error;
        FT_New_Face(s_Library, file.path.c_str(), file.index, &face);
    }
    return face;
}

Reference Render(const std::string& family, bool bold, char32_t code, int pixels)
{
    FT_Face face = ReferenceFace(family, bold);
    // A width of 0 tells FreeType to use the height for both directions.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // Light hinting, with bitmaps embedded in the font ignored. These flags have to agree with the
    // tool's own rendering, because the test below compares the coverage pixel by pixel.
    FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    Reference reference{static_cast<int>(bitmap.width),
                        static_cast<int>(bitmap.rows),
                        face->glyph->bitmap_left,
                        face->glyph->bitmap_top,
                        {}};
    // Cut to the covered pixels, as the tool stores glyphs.
    int left = reference.width, right = -1, top = reference.height, bottom = -1;
    // The box starts inside out (left at the width, right at -1), so the first covered pixel sets
    // all four sides and a glyph without any leaves right at -1. Rows are stepped by pitch, not by
    // width, because FreeType may pad them.
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
            if (bitmap.buffer[static_cast<std::ptrdiff_t>(y) * bitmap.pitch + x] != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A glyph such as the space covers nothing; it gets a zero size but keeps the bearings
    // FreeType gave.
    if (right < 0)
        return Reference{0, 0, reference.left, reference.top, {}};
    // The rows are copied because FreeType reuses the face's glyph slot, and this bitmap with it,
    // at the next load.
    for (int y = top; y <= bottom; ++y)
        reference.alpha.insert(reference.alpha.end(),
                               bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch + left,
                               bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch + right + 1);
    reference.width = right - left + 1;
    reference.height = bottom - top + 1;
    // The bearings follow the cut. If columns 1 to 8 and rows 2 to 11 are covered, the box is 8 by
    // 10, left grows by 1 and top drops by 2, as top is measured upward from the baseline.
    reference.left += left;
    reference.top -= top;
    return reference;
}

class FontBuildReadBack : public FontBuild
{
protected:
    // ReadFace sets these two globals for one level; resetting them keeps that level from reaching
    // the next test.
    void TearDown() override
    {
        Game::SceneFramework::pointsPerAssetPixel = 0.0f;
        Game::SceneFramework::assetPixelsPerPoint = 0.0f;
    }

    // The face as the game reads it at the level, with its region and page.
    Ref<Game::BitmapFontFace> ReadFace(const std::string& face, const format::FontLevel& level, DecodedPage& page)
    {
        // Both scales are set before the description is read, because the tests expect glyph sizes
        // in points. At 2 asset pixels per point, a box 16 pixels wide has to read back as 8.
        Game::SceneFramework::assetPixelsPerPoint = static_cast<float>(level.assetPixelsPerPoint);
        Game::SceneFramework::pointsPerAssetPixel = 1.0f / static_cast<float>(level.assetPixelsPerPoint);
        const std::string suffix(level.suffix);
        page = Decode(ReadBytes(Out() / ("Raw/Pages-0" + suffix + ".rle")));
        // The decoded page's own size goes to both readers, so the texture coordinates they make
        // can be turned back into whole texels of this same page.
        const OmbraEngine::Vector2 size(static_cast<float>(page.width), static_cast<float>(page.height));
        Ref<Game::Atlas::RegionList> regions = Game::Atlas::ReadRegions(
            Str(ReadBytes(Out() / ("Text/Pages-0" + suffix + ".json"))), size, Str("Fonts/Pages-0" + suffix));
        Ref<Game::AtlasRegion> region;
        // Regions carry the bare face name, while the page and description files carry the level's
        // suffix as well.
        for (const Ref<Game::AtlasRegion>& candidate : *regions)
            if (candidate->name->ToUtf8() == face)
                region = candidate;
        // ASSERT macros cannot be used in a function that returns a value, so a missing region is
        // recorded here and null is returned; callers assert the reference before they use it.
        EXPECT_TRUE(region) << face;
        if (!region)
            return nullptr;
        auto read =
            quarn::New<Game::BitmapFontFace>(Str(face), region, quarn::New<Game::TextSpacing>(0.0f, 0.0f), 0.0f, 0.0f);
        // Cleared right before the description is read, so that the check below counts only what
        // ReadDescription logs.
        s_Logged.clear();
        read->ReadDescription(Str(ReadBytes(Out() / ("Text/" + face + suffix + ".fnt"))), size, Str(face + suffix));
        EXPECT_EQ(s_Logged, std::vector<std::string>{}) << face << suffix;
        return read;
    }
};

// Renders each glyph record's character afresh with FreeType and compares three things: the sizes
// in points, the pixels under the texture coordinates, and the ring of texels around them.
TEST_F(FontBuildReadBack, EveryGlyphsTextureCoordinatesFrameItsPixelsOnThePage)
{
    ASSERT_TRUE(s_Built) << s_Error;
    struct FaceFont
    {
        const char* face;
        const char* family;
        const char* script;
        bool bold;
        int size;
    };
    const FaceFont faces[] = {
        {"DejaVuSans-12-Regular-latin", "DejaVu Sans", nullptr, false, 12},
        {"NotoSans-14-Bold-latin", "Noto Sans", nullptr, true, 14},
        {"NotoSans-14-Bold-thai", "Noto Sans", "Noto Sans Thai", true, 14},
    };
    for (const format::FontLevel& level : format::kLevels)
        for (const FaceFont& f : faces)
        {
            DecodedPage page;
            Ref<Game::BitmapFontFace> face = ReadFace(f.face, level, page);
            ASSERT_TRUE(face);
            const Ref<Game::AtlasRegion>& region = face->region;
            const float points = 1.0f / static_cast<float>(level.assetPixelsPerPoint);
            // Counts the glyphs whose pixels were compared, so a face with few or no records
            // cannot pass just because its loop had nothing to do.
            int checked = 0;
            for (std::int32_t i = 0; i < face->glyphCount; ++i)
            {
                Ref<Game::GlyphInfo> glyph = (*face->glyphs)[i];
                const char32_t code = static_cast<char32_t>(glyph->charID);
                // A face with a script family draws codes from 0x0250 up with it and the rest with
                // the slot's family. In the thai face the digit 0 (0x30) comes from Noto Sans and
                // 0x0E01 from Noto Sans Thai.
                const bool script = f.script && code >= 0x0250;
                const Reference reference =
                    Render(script ? f.script : f.family, f.bold, code, f.size * level.assetPixelsPerPoint);
                const std::string what =
                    std::string(f.face) + std::string(level.suffix) + " code " + std::to_string(glyph->charID);
                ASSERT_EQ(glyph->width, reference.width * points) << what;
                ASSERT_EQ(glyph->height, reference.height * points) << what;
                // A space is expected at offset 0 whatever left bearing the reference has.
                ASSERT_EQ(glyph->offsetX, code == ' ' ? 0.0f : reference.left * points) << what;
                // Without covered pixels there is no box on the page to look up.
                if (reference.width == 0)
                    continue;
                // Inside the face's region, and the pixels there are the glyph's.
                EXPECT_GE(glyph->uvRect.get_xMin(), region->uvRect.get_xMin()) << what;
                EXPECT_LE(glyph->uvRect.get_xMax(), region->uvRect.get_xMax()) << what;
                EXPECT_GE(glyph->uvRect.get_yMin(), region->uvRect.get_yMin()) << what;
                EXPECT_LE(glyph->uvRect.get_yMax(), region->uvRect.get_yMax()) << what;
                // Rounded, not cut: a float product of 11.9999 means texel 12, and a plain cast
                // would make it 11.
                const int left = static_cast<int>(std::lround(glyph->uvRect.x * page.width));
                // The page's rows run bottom-up, so the glyph's upper edge is yMax and its first
                // row is top - 1. With top 100 and height 10 the glyph fills rows 99 down to 90,
                // and the empty rows are 100 and 89.
                const int top = static_cast<int>(std::lround(glyph->uvRect.get_yMax() * page.height));
                // These assert, so the pixel loops below, which run over the reference's size,
                // start only when the glyph's box is equally large.
                ASSERT_EQ(std::lround(glyph->uvRect.width * page.width), reference.width) << what;
                ASSERT_EQ(std::lround(glyph->uvRect.height * page.height), reference.height) << what;
                for (int y = 0; y < reference.height; ++y)
                    for (int x = 0; x < reference.width; ++x)
                        ASSERT_EQ(page.At(left + x, top - 1 - y), reference.alpha[std::size_t(y) * reference.width + x])
                            << what << " at " << x << ", " << y;
                // The empty texel around the box that labels draw with.
                for (int x = -1; x <= reference.width; ++x)
                {
                    // x runs from -1 through the width, so these two rows take in the ring's four
                    // corners; the next loop needs only the sides.
                    EXPECT_EQ(page.At(left + x, top), 0) << what;
                    EXPECT_EQ(page.At(left + x, top - 1 - reference.height), 0) << what;
                }
                for (int y = 0; y < reference.height; ++y)
                {
                    EXPECT_EQ(page.At(left - 1, top - 1 - y), 0) << what;
                    EXPECT_EQ(page.At(left + reference.width, top - 1 - y), 0) << what;
                }
                ++checked;
            }
            EXPECT_GT(checked, 30) << f.face;
            EXPECT_GT(face->lineHeight, static_cast<float>(f.size)) << f.face;
            // The thai list has no Latin letters, so a face may lack the capital; its height is
            // checked only where the glyph exists.
            if (face->GetGlyph(Game::BitmapFontFace::kCapitalCode))
            {
                EXPECT_GT(face->GetCapitalHeight(), 0.0f) << f.face;
            }
        }
}

TEST_F(FontBuildReadBack, KerningPairsAndThaiContextRecordsReadBack)
{
    ASSERT_TRUE(s_Built) << s_Error;
    DecodedPage page;
    Ref<Game::BitmapFontFace> latin = ReadFace("DejaVuSans-12-Regular-latin", format::kLevels[1], page);
    ASSERT_TRUE(latin);
    // Starts at 0, so a missing A-V pair fails the check for a negative amount just as a wrong one
    // does.
    float av = 0.0f;
    for (std::int32_t i = 0; i < latin->kerningCount; ++i)
        if ((*latin->kernings)[i]->first == 'A' && (*latin->kernings)[i]->second == 'V')
            av = (*latin->kernings)[i]->amount;
    EXPECT_LT(av, 0.0f);
    EXPECT_GT(latin->kerningCount, 50);

    Ref<Game::BitmapFontFace> thai = ReadFace("NotoSans-14-Bold-thai", format::kLevels[1], page);
    ASSERT_TRUE(thai);
    // No kerning pair reaches into the Thai script font's characters.
    for (std::int32_t i = 0; i < thai->kerningCount; ++i)
        EXPECT_LT((*thai->kernings)[i]->second, 0x0250);
    // A tone mark over the tall consonant ป moves left of where the plain
    // layout draws it (after the consonant's advance).
    Ref<Game::GlyphInfo> po = thai->GetGlyph(0x0E1B);
    // Asserted because the loop below dereferences both the glyph and its context list.
    ASSERT_TRUE(po && po->contextGlyphs);
    // Without this flag the test would pass when no record matches the consonant followed by
    // U+0E48.
    bool found = false;
    for (const Ref<Game::ContextGlyph>& context : *po->contextGlyphs)
        if (context->Matches(quarn::String::FromUtf16(u"\u0E1B\u0E48"), 0, 2))
        {
            found = true;
            // Plain layout would start the mark at the consonant's advance; the record has to put
            // it more than half a point to the left. With an advance of 9, the offset must be
            // under 8.5.
            EXPECT_LT((*context->offsets)[0].x, po->xAdvance - 0.5f);
            // The mark adds no width: the pair advances as far as the consonant alone.
            EXPECT_EQ(context->advance, po->xAdvance);
        }
    EXPECT_TRUE(found);
    // The text's characters are in the face.
    for (char16_t code : std::u16string(u"สวัสดี"))
        EXPECT_TRUE(thai->GetGlyph(code)) << std::hex << int(code);
}

// The shared build ran with three workers and this one runs with one, so output that depended on
// the order in which faces finish would show up as a difference.
TEST_F(FontBuild, TheSameInputGivesTheSameBytesWithAnyNumberOfWorkers)
{
    ASSERT_TRUE(s_Built) << s_Error;
    std::string error;
    ASSERT_TRUE(Build(s_Work / "again", 1, error)) << error;
    EXPECT_EQ(Files(Out()), Files(s_Work / "again"));
    // A second build replaces the folder the tool wrote.
    ASSERT_TRUE(Build(s_Work / "again", 2, error)) << error;
    // Compares names as well as bytes, so a file left over from the replaced build would fail here
    // too.
    EXPECT_EQ(Files(Out()), Files(s_Work / "again"));
}

TEST_F(FontBuild, FailuresNameWhatIsMissingAndWriteNothing)
{
    struct Case
    {
        const char* name;
        std::string list;
        // 0 marks the cases that are not about page size; it also selects, further down, whether
        // the whole message is compared or just its start.
        int maxPageSide;
        const char* error;  // the whole message, or how it starts when the page is small
    };
    const std::string listed(kFontList);
    // Changes the first occurrence only, and that text must be in the list: if find returned npos,
    // replace would throw std::out_of_range.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = listed;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"a family not installed", replaced("\"Noto Sans Thai\"", "\"No Such Family Anywhere\""), 0,
         "the font family \"No Such Family Anywhere\" is not installed (fontconfig finds no font of that family)"},
        {"a family text without a family", replaced("\"DejaVuSans\": \"DejaVu Sans\"", "\"Other\": \"DejaVu Sans\""), 0,
         "the font list names no fontconfig family for \"DejaVuSans\""},
        {"no default locale font", replaced("\"name\": \"latin\"", "\"name\": \"roman\""), 0,
         "the font list has no locale font \"latin\""},
        {"a text character no font has", replaced("\"Thai.txt\"", "\"Runes.txt\""), 0,
         "NotoSans-14-Bold-thai: no font of the face has U+16A0, which its texts need"},
        {"a face larger than a page", listed, 64, "DejaVuSans-12-Regular-latin: the glyphs ("},
    };
    // Written before the loop, which copies it into each case's folder, though only the list that
    // names Runes.txt reads it.
    WriteBytes(s_Work / "list" / "Runes.txt", "\u16A0");
    for (const Case& c : cases)
    {
        // The folder is made anew for each case, since fs::copy reports an error when its target
        // file already exists.
        const fs::path folder = s_Work / "failing";
        fs::remove_all(folder);
        WriteBytes(folder / "FontList.json", c.list);
        fs::copy(s_Work / "list" / "Thai.txt", folder / "Thai.txt");
        fs::copy(s_Work / "list" / "Runes.txt", folder / "Runes.txt");
        // The cases share one output path, and it must not exist after any of them. A build that
        // left something there would also fail the checks after it.
        FontBuildOptions options = Options(s_Work / "failed-out", 2);
        options.fontList = (folder / "FontList.json").string();
        options.maxPageSide = c.maxPageSide;
        std::string error;
        EXPECT_FALSE(BuildFonts(options, error)) << c.name;
        // The small-page message goes on with details of the glyphs, so only its beginning is
        // fixed here.
        if (c.maxPageSide == 0)
            EXPECT_EQ(error, c.error) << c.name;
        else
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
        EXPECT_FALSE(fs::exists(s_Work / "failed-out")) << c.name;
    }

    // What is no regular file is refused at once, never waited on: the list
    // and a text as FIFOs.
    const fs::path fifos = s_Work / "fifos";
    fs::remove_all(fifos);
    fs::create_directories(fifos);
    const std::string fifoList = (fifos / "FontList.json").string();
    // Opening a FIFO to read normally blocks until a writer appears, and none does here. A build
    // that opened the list before looking at its file type would hang instead of failing.
    ASSERT_EQ(mkfifo(fifoList.c_str(), 0600), 0);
    FontBuildOptions options = Options(s_Work / "failed-out", 2);
    options.fontList = fifoList;
    std::string fifoError;
    EXPECT_FALSE(BuildFonts(options, fifoError));
    EXPECT_EQ(fifoError, fifoList + ": cannot be read: " + fifoList + " is not a regular file");
    // The FIFO has to go before the list is written under the same name: opening it for writing
    // would block, as nothing reads from it.
    fs::remove(fifoList);
    // Now the list is an ordinary file and its text is the FIFO, so the refusal has to come from
    // reading the text, and the message names the locale font too.
    WriteBytes(fifoList, replaced("\"Thai.txt\"", "\"Fifo.txt\""));
    ASSERT_EQ(mkfifo((fifos / "Fifo.txt").c_str(), 0600), 0);
    EXPECT_FALSE(BuildFonts(options, fifoError));
    EXPECT_EQ(fifoError, fifoList + ": locale font \"thai\": the text cannot be read: " +
                             (fifos / "Fifo.txt").string() + " is not a regular file");
    EXPECT_FALSE(fs::exists(s_Work / "failed-out"));

    // A folder the tool did not write is left as it is.
    WriteBytes(s_Work / "foreign" / "notes.txt", "mine");
    std::string error;
    EXPECT_FALSE(Build(s_Work / "foreign", 2, error));
    EXPECT_EQ(error, (s_Work / "foreign").string() + " holds files the font tool did not write: not replaced");
    // The refusal must come before anything is removed, so the file's content is checked along
    // with the message.
    EXPECT_EQ(ReadBytes(s_Work / "foreign" / "notes.txt"), "mine");
}

}  // namespace font_builder_tests
