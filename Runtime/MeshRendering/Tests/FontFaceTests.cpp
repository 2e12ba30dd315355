// Font faces: lookups against a table-driven system query (and once against
// real fontconfig), the font's own data, metrics, rendering modes and
// synthetic styles, and the FreeType library on the engine allocator.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <tuple>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/FontTestSupport.h"
#include "Runtime/MeshRendering/Text/TextRenderingModule.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace font_face_tests
{
using TextRendering::Font;
using TextRendering::FontFace;
using TextRendering::FontImpl;
using TextRendering::FontRef;
using TextRendering::SystemFontMatch;
using namespace font_test_support;
// The system as a table: (family, bold, italic) -> match; every question is logged.
struct SystemRow
{
    std::string family;
    bool bold, italic;
    // Returned as it stands on a hit. The file path and the family in it may belong to another
    // font than the family asked for, which is how the table plays a system that substitutes
    // fonts.
    SystemFontMatch match;
};
// Kept at namespace scope because the query is installed as a plain function pointer and cannot
// carry state of its own. SetUp refills it for each test.
std::vector<SystemRow> s_SystemTable;
// The entries stay in the order of asking, so a test can check by index which question came first
// and which was the fallback.
std::vector<std::tuple<std::string, bool, bool>> s_Questions;

// All three parts have to agree and the first such row wins; the style is never relaxed. Asking
// for "DejaVu Sans" in bold therefore finds nothing here, although a regular row exists.
SystemFontMatch AskTable(const core::string& family, bool bold, bool italic)
{
    // Logged before the search, so that questions without an answer are counted too.
    s_Questions.emplace_back(family.c_str(), bold, italic);
    for (const SystemRow& row : s_SystemTable)
        if (row.family == family.c_str() && row.bold == bold && row.italic == italic)
            return row.match;
    // A default match is the table's way of saying that the system has no such font; GetFace then
    // ends in null.
    return SystemFontMatch{};
}

// Replaces the system font query by the table above, so that the faces found do not depend on how
// the machine would answer for a family. The files behind the rows are real installed fonts.
class FontFaces : public FontFixture
{
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        m_Regular = SystemFontPath("DejaVu Sans");
        m_Bold = SystemFontPath("DejaVu Sans", true);
        m_BoldItalic = SystemFontPath("DejaVu Sans", true, true);
        m_Liberation = SystemFontPath("Liberation Sans");
        // A fatal failure in SetUp keeps the test body from running, so on a machine without these
        // fonts the tests fail here and not later on an empty path.
        ASSERT_FALSE(m_Regular.empty() || m_Bold.empty() || m_BoldItalic.empty() || m_Liberation.empty());
        // "Helvetica Neue" is answered for bold italic alone, and by a DejaVu file; "Arial" is
        // answered by a Liberation file. The family name inside the loaded face thus tells which
        // row was used.
        s_SystemTable = {
            {"Helvetica Neue", true, true, {m_BoldItalic.c_str(), "DejaVu Sans", true, true}},
            {"DejaVu Sans", false, false, {m_Regular.c_str(), "DejaVu Sans", false, false}},
            {"Arial", false, false, {m_Liberation.c_str(), "Liberation Sans", false, false}},
        };
        // The log is static and outlives a test; questions left from an earlier one would spoil
        // the counts and the indices.
        s_Questions.clear();
        // Installed anew for each test, which also undoes the null query that one of the tests
        // below sets.
        TextRendering::SetSystemFontQuery(&AskTable);
    }

    // Counts by family and ignores the style, so a retry of the same family in another style would
    // count as a further question.
    static int QuestionsAbout(const std::string& family)
    {
        return int(std::count_if(s_Questions.begin(), s_Questions.end(),
                                 [&](const auto& question) { return std::get<0>(question) == family; }));
    }

    std::string m_Regular, m_Bold, m_BoldItalic, m_Liberation;
};

TEST_F(FontFaces, AStyledNameIsFoundOnTheSecondTryUnderTheFamilyWithItsStyle)
{
    Font& font = MakeFont();
    // No row has this full name, so the first question fails. The second takes the style words off
    // the end and passes them as flags: "Helvetica Neue", bold, italic.
    font.GetImpl().m_FontNames = {"Helvetica Neue Bold Italic"};
    FontFace face = font.GetImpl().FindFaceForCharacter(0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_EQ(face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC),
              FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC);
    // Guards the two index accesses below. The lower bound leaves room for further questions; just
    // the first two are fixed.
    ASSERT_GE(s_Questions.size(), 2u);
    EXPECT_EQ(s_Questions[0], std::make_tuple(std::string("Helvetica Neue Bold Italic"), false, false));
    EXPECT_EQ(s_Questions[1], std::make_tuple(std::string("Helvetica Neue"), true, true));
    // The face is cached under the family and style that were asked for, not under the "DejaVu
    // Sans" of the file. Style 3 is bold (1) and italic (2) together.
    const FontFace* cached = font.GetImpl().GetFaceCache().Find(FontRef{"Helvetica Neue", 3});
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(*cached, face);
}

TEST_F(FontFaces, AnUnknownFamilyIsAskedForOnceAndAnAliasSharesItsFile)
{
    Font& first = MakeFont();
    Font& second = MakeFont();
    EXPECT_EQ(first.GetImpl().GetFace(FontRef{"No Such Family", 0}), nullptr);
    EXPECT_EQ(first.GetImpl().GetFace(FontRef{"No Such Family", 0}), nullptr);
    EXPECT_EQ(second.GetImpl().GetFace(FontRef{"No Such Family", 0}), nullptr);
    // Three lookups, two of them from one font and one from another, lead to a single question: a
    // miss is remembered too, and in a place that both fonts share.
    EXPECT_EQ(QuestionsAbout("No Such Family"), 1);

    FontFace arial = first.GetImpl().GetFace(FontRef{"Arial", 0});
    ASSERT_NE(arial, nullptr);
    EXPECT_STREQ(arial->family_name, "Liberation Sans");
    // The entry stands under the alias, while its path is that of the Liberation file.
    const TextRendering::SystemFontFile* entry = TextRendering::FindSystemFontEntry(FontRef{"Arial", 0});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path, m_Liberation.c_str());
    EXPECT_EQ(entry->faceIndex, 0);
    // The file was scanned once: its own family is known without asking.
    EXPECT_NE(second.GetImpl().GetFace(FontRef{"Liberation Sans", 0}), nullptr);
    // The table has no row for this family, so a question could not have found the face; it has to
    // come from the file that "Arial" brought in.
    EXPECT_EQ(QuestionsAbout("Liberation Sans"), 0);
}

TEST_F(FontFaces, ABoldOnlyFileServesBothStylesAndLeadsTheNames)
{
    Font& font = MakeFont();
    FontImpl& impl = font.GetImpl();
    // The data holds one bold face and nothing regular, so a request for the plain style has no
    // exact answer in it.
    SetFontData(impl, ReadFile(m_Bold));
    impl.m_FontNames = {"Custom"};
    impl.m_Ascent = 1.0f;  // no metrics wanted here
    impl.LoadFontFaces();
    ASSERT_EQ(impl.m_FontNames.size(), 2u);
    EXPECT_EQ(impl.m_FontNames[0], "DejaVu Sans");
    // The family read from the data goes in front, and the name that was set before is kept behind
    // it.
    EXPECT_EQ(impl.m_FontNames[1], "Custom");
    const FontFace* bold = impl.GetFaceCache().Find(FontRef{"DejaVu Sans", 1});
    const FontFace* plain = impl.GetFaceCache().Find(FontRef{"DejaVu Sans", 0});
    // Find returns a pointer to the cached face, which may itself be null. The entries are checked
    // first, then the faces in them, since the second check dereferences the first.
    ASSERT_TRUE(bold != nullptr && plain != nullptr);
    ASSERT_TRUE(*bold != nullptr && *plain != nullptr);
    EXPECT_EQ(impl.FindFaceForCharacter(0, 'A'), *plain);
    // The face under style 0 still carries the bold flag: it is the bold file standing in for the
    // plain style.
    EXPECT_NE((*plain)->style_flags & FT_STYLE_FLAG_BOLD, 0);
    EXPECT_TRUE(s_Questions.empty());
}

TEST_F(FontFaces, BadDataAndMissingNamesAreReportedAndTheFontGoesOn)
{
    // Has to exist before the font awakes, since the reports are made during AwakeFromLoad.
    ReportCapture reports;
    Font& font = MakeFont();
    FontImpl& impl = font.GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    SetFontData(impl, std::vector<char>(100, 'x'));
    impl.m_Ascent = 1.0f;
    font.SetTexture(PPtr<Texture>(CreateTexture2D()));
    font.AwakeFromLoad(kAwakeCreatedFromCode);
    EXPECT_TRUE(reports.Contains("Font does not contain font names!"));
    EXPECT_TRUE(reports.Contains("Failed to load font from memory"));
    // Exactly one name: the unreadable data contributed none, and the empty list was filled with
    // the default "Arial", for which the table has a row.
    ASSERT_EQ(impl.m_FontNames.size(), 1u);
    EXPECT_EQ(impl.m_FontNames[0], "Arial");
    // The names still find a face through the system.
    EXPECT_NE(impl.FindFaceForCharacter(0, 'A'), nullptr);
}

TEST_F(FontFaces, AscentAndLineSpacingComeFromTheFaceMetrics)
{
    Font& font = MakeFont();
    // Set before the faces are loaded, because the metrics are scaled by it: 1854 * 16 / 2048 =
    // 14.484375 and 2355 * 16 / 2048 = 18.3984375. Neither result is rounded to whole pixels.
    font.SetFontSize(16);
    FontImpl& impl = font.GetImpl();
    SetFontData(impl, ReadFile(m_Liberation));
    impl.LoadFontFaces();
    // Liberation Sans: ascender 1854, height 2355, 2048 units per em.
    EXPECT_FLOAT_EQ(impl.m_Ascent, 14.484375f);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(), 18.3984375f);
}

TEST_F(FontFaces, TheRealSystemQueryFindsAnInstalledFamily)
{
    // A null query selects the real system lookup in place of the table.
    TextRendering::SetSystemFontQuery(nullptr);
    Font& font = MakeFont();
    FontFace face = font.GetImpl().GetFace(FontRef{"DejaVu Sans", 0});
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    // The best match fontconfig can offer for an unknown name is some other font; the lookup has
    // to end in null and not in such a substitute.
    EXPECT_EQ(font.GetImpl().GetFace(FontRef{"Surely Not An Installed Family", 0}), nullptr);
}

// --- rendering modes and synthetic styles -------------------------------------------------------

class FontRendering : public FontFaces
{
protected:
    // The pixels of one glyph of a fresh dynamic DejaVu font.
    SubUpload RenderOne(uint16_t character, int32_t mode, int32_t style)
    {
        // A new font for each call, so that no glyph cached under another mode or style can be
        // returned in place of a new rendering.
        Font& font = MakeDynamicFont(m_Regular, 32, {"DejaVu Sans"});
        // Has to be set before the request, which is where the glyph is rendered.
        font.GetImpl().m_FontRenderingMode = mode;
        font.GetImpl().RequestCharactersInTexture(&character, 1, 0, style);
        const std::vector<SubUpload> uploads = GlyphUploads(font);
        return uploads.empty() ? SubUpload{} : uploads.back();
    }
    // Counts the texels strictly between 0 and 255. A monochrome glyph has none; a smooth one has
    // some along its curves and edges.
    static int GreyLevels(const SubUpload& glyph)
    {
        return int(
            std::count_if(glyph.pixels.begin(), glyph.pixels.end(), [](uint8_t v) { return v != 0 && v != 255; }));
    }
};

TEST_F(FontRendering, RenderingModesChooseSmoothOrMonochromeGlyphs)
{
    struct Row
    {
        int32_t mode;
        bool grey;
        bool reported;
    };
    // Mode 2 is the monochrome one. Mode 7 is unknown: it is reported, and the glyph is still
    // rendered smooth.
    const Row rows[] = {{0, true, false}, {1, true, false}, {2, false, false}, {3, true, false}, {7, true, true}};
    for (const Row& row : rows)
    {
        // Created per row, so that a report from one mode is not found again under the next.
        ReportCapture reports;
        const SubUpload glyph = RenderOne('S', row.mode, 0);
        ASSERT_FALSE(glyph.pixels.empty()) << row.mode;
        EXPECT_EQ(GreyLevels(glyph) > 0, row.grey) << row.mode;
        EXPECT_EQ(reports.Contains("Unknown font rendering mode."), row.reported) << row.mode;
    }
}

TEST_F(FontRendering, BoldAndItalicAreSynthesisedOnARegularFace)
{
    const SubUpload plain = RenderOne('I', 0, 0);
    // The table has no bold or italic row for "DejaVu Sans" and the font is made from the regular
    // file, so both styles have to be made from the regular outline.
    const SubUpload bold = RenderOne('I', 0, TextRendering::kStyleBold);
    const SubUpload italic = RenderOne('I', 0, TextRendering::kStyleItalic);
    EXPECT_GT(bold.width, plain.width);
    EXPECT_EQ(bold.height, plain.height);
    // Slanting the upright stem of an 'I' pushes its top sideways, which widens the box of the
    // bitmap.
    EXPECT_GT(italic.width, plain.width);
}

TEST_F(FontFaces, TheTextModuleIsPublishedWhileItRuns)
{
    ASSERT_EQ(GetTextRenderingModule(), nullptr);
    TextRendering::InitializeTextRenderingModule();
    TextRenderingModule* module = GetTextRenderingModule();
    ASSERT_NE(module, nullptr);
    Font& font = MakeDynamicFont(m_Liberation, 20);
    const std::vector<uint16_t> text = Utf16("iii");
    // The width is far more than three letters of size 20 need, so the walk reaches the end and
    // returns the length of the text, 3.
    EXPECT_EQ(module->GetCharacterIndexAtWidth(font, text.data(), 3, 0, 0, 1000.0f), 3);
    TextRendering::CleanupTextRenderingModule();
    // The getter is null again after the cleanup, which the first check of this test relies on
    // when it is repeated in the same process.
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
}

// --- FreeType ----------------------------------------------------------------------------------

TEST_F(FontFaces, ASecondFreeTypeLibraryLivesOnTheEngineAllocator)
{
    FT_Library library = nullptr;
    // FreeType's functions return 0 for success. The memory template is what makes the library
    // allocate through the engine.
    ASSERT_EQ(TextRendering::InitializeFreeTypeLibrary(&library, TextRendering::GetFreeTypeMemoryTemplate()), 0);
    ASSERT_NE(library, nullptr);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(TextRendering::ShutdownFreeType(library), 0);
    // Null is accepted and counts as success, so a shutdown does not have to know whether a
    // library was ever created.
    EXPECT_EQ(TextRendering::ShutdownFreeType(nullptr), 0);
}
}  // namespace font_face_tests
