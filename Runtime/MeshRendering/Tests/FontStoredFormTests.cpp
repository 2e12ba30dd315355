// The font's stored form: golden bytes of version 5, a dynamic font's empty
// glyph records, the integer font size, the reads of older versions (no
// descent, grid fonts, glyph widths) and the checks that end every read.

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/FontTestSupport.h"
#include "Runtime/MeshRendering/Tests/MeshStoredFormTestSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace font_stored_form_tests
{
using mesh_stored_form_test::Golden;
using object_transfer_test::CheckedRead;
using object_transfer_test::TreeOfValue;
using object_transfer_test::Write;
using TextRendering::CharacterInfo;
using TextRendering::Font;
using TextRendering::FontImpl;
using namespace font_test_support;
class FontStoredForm : public FontFixture
{
protected:
    // A static font with one of everything.
    Font& MakeStoredFont()
    {
        // The values differ from one another and mostly from the defaults, so that a field left
        // out or swapped with its neighbour shows up in the bytes.
        Font& font = MakeFont();
        font.SetName("F");
        font.SetLineSpacing(1.5f);
        font.SetFontSize(24);
        FontImpl& impl = font.GetImpl();
        CharacterInfo glyph;
        glyph.index = 65;
        glyph.uv = Rectf(0.25f, 0.5f, 0.125f, -0.125f);
        glyph.vert = Rectf(1, 2, 3, -4);
        glyph.advance = 7;
        glyph.flipped = true;
        impl.m_CharacterRects.push_back(glyph);
        TextRendering::KerningPair pair;
        pair.first.first = 65;
        pair.first.second = 86;
        pair.second = -1.5f;
        impl.m_KerningValues.push_back(pair);
        // Three bytes, a length that is no multiple of four, so the padding after the data is
        // exercised as well.
        SetFontData(impl, {'x', 'y', 'z'});
        impl.m_Ascent = 20;
        impl.m_Descent = -5;
        impl.m_DefaultStyle = 2;
        impl.m_FontNames = {"A"};
        impl.m_FontRenderingMode = 1;
        return font;
    }
};

TEST_F(FontStoredForm, VersionFiveIsWrittenFieldByField)
{
    const dynamic_array<uint8_t> bytes = Write(MakeStoredFont());
    Golden g;
    // A string is its length in four bytes, its characters, and padding to the next multiple of
    // four: 4 + 1 + 3 = 8 bytes here.
    g.U32(1).Bytes({'F'}).Align();            // m_Name
    g.F32(1.5f);                              // m_LineSpacing
    g.I32(0).I32(0).I32(0);                   // m_DefaultMaterial: file id, path id (64 bits)
    g.F32(24.0f);                             // m_FontSize, as a float
    g.I32(0).I32(0).I32(0);                   // m_Texture
    g.I32(0).F32(1.0f).I32(0).I32(1).I32(0);  // offset, tracking, spacing, padding, convert case
    // The record is 4 (index) + 16 (uv) + 16 (vert) + 4 (advance) + 1 (flipped) = 41 bytes, padded
    // to 44.
    g.U32(1);                                 // m_CharacterRects: one record of 41 bytes + 3
    g.U32(65).Floats({0.25f, 0.5f, 0.125f, -0.125f}).Floats({1, 2, 3, -4}).F32(7).U8(1).Align();
    // The pair holds two 16-bit character codes, low byte first: 65, 0 and 86, 0.
    g.U32(1).Bytes({65, 0, 86, 0}).F32(-1.5f);  // m_KerningValues
    g.F32(0.1f);                                // m_PixelScale
    g.U32(3).Bytes({'x', 'y', 'z'}).Align();    // m_FontData
    g.F32(20).F32(-5).U32(2);                   // ascent, descent, default style
    g.U32(1).U32(1).Bytes({'A'}).Align();       // m_FontNames
    g.U32(0);                                   // m_FallbackFonts
    g.I32(1);                                   // m_FontRenderingMode
    // Compared as whole vectors, so a missing or surplus byte at the end fails as well as a wrong
    // one.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), g.Get());

    // Read back as it was written.
    Font& read = MakeFont();
    object_transfer_test::Read<BinaryReadTransfer>(read, bytes);
    EXPECT_EQ(read.GetFontSize(), 24);
    ASSERT_EQ(read.GetImpl().m_CharacterRects.size(), 1u);
    EXPECT_EQ(read.GetImpl().m_CharacterRects[0].uv, Rectf(0.25f, 0.5f, 0.125f, -0.125f));
    EXPECT_TRUE(read.GetImpl().m_CharacterRects[0].flipped);
    // The size of a glyph is not among the 41 stored bytes, so it keeps its default of 0 after
    // reading.
    EXPECT_EQ(read.GetImpl().m_CharacterRects[0].size, 0);
    EXPECT_EQ(read.GetImpl().m_KerningValues.size(), 1u);
    EXPECT_EQ(read.GetImpl().m_FontNames, std::vector<core::string>{"A"});
}

TEST_F(FontStoredForm, TheFontSizeIsReadTruncatedAndADynamicFontStoresNoGlyphs)
{
    Font& font = MakeStoredFont();
    dynamic_array<uint8_t> bytes = Write(font);
    // Truncation gives 23, whereas rounding would give 24, which is also the value first written;
    // 23.9 tells these apart.
    const float stored = 23.9f;
    // The offset is 8 bytes of name + 4 of line spacing + 12 of material = 24. It has to follow if
    // the name in MakeStoredFont changes its length.
    std::memcpy(bytes.data() + 24, &stored, 4);  // m_FontSize, after the name, spacing and material
    Font& read = MakeFont();
    object_transfer_test::Read<BinaryReadTransfer>(read, bytes);
    EXPECT_EQ(read.GetFontSize(), 23);

    font.GetImpl().m_ConvertCase = TextRendering::kDynamicFont;
    const dynamic_array<uint8_t> dynamic = Write(font);
    // Overwriting the size in place left the length of the first buffer alone. The record count
    // itself is still written, as 0, so the difference is the record and nothing else.
    EXPECT_EQ(bytes.size() - dynamic.size(), 44u);  // one record of 41 bytes and its padding fewer
    Font& again = MakeFont();
    object_transfer_test::Read<BinaryReadTransfer>(again, dynamic);
    EXPECT_TRUE(again.GetImpl().m_CharacterRects.empty());
}

TEST_F(FontStoredForm, OutOfRangeSpacingAndPaddingAreClampedWithAReport)
{
    Font& font = MakeStoredFont();
    // Set directly on the font, past what a read allows; the write stores both values as they are,
    // and the clamping happens when they are read.
    font.GetImpl().m_CharacterSpacing = -3;
    font.GetImpl().m_CharacterPadding = 1000;
    const dynamic_array<uint8_t> bytes = Write(font);
    // Created after the write, so the two reports counted below, one for each field, come from the
    // read.
    ReportCapture reports;
    Font& read = MakeFont();
    object_transfer_test::Read<BinaryReadTransfer>(read, bytes);
    EXPECT_EQ(read.GetImpl().m_CharacterSpacing, 0);
    EXPECT_EQ(read.GetImpl().m_CharacterPadding, 64);
    EXPECT_EQ(reports.Messages().size(), 2u);
}

// --- older versions ----------------------------------------------------------------------------

// A glyph record of version 1: its advance was called "width".
struct StoredCharacterInfoV1
{
    // Stored under the type name of the current record, so that the reader takes it for an older
    // CharacterInfo.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("CharacterInfo")
    uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    bool flipped = false;
};

template <class TransferFunction>
void StoredCharacterInfoV1::Transfer(TransferFunction& transfer)
{
    // The version goes in before the fields, since the reader chooses its conversion of old data
    // by it.
    transfer.SetVersion(1);
    TRANSFER(index);
    TRANSFER(uv);
    TRANSFER(vert);
    TRANSFER(width);
    TRANSFER(flipped);
    // The bool ends the record at 41 bytes; without the padding the next record would start off
    // the four-byte boundary.
    transfer.Align();
}

// A font of version 4 or 3: no descent; version 3 may be a grid font.
struct StoredFontV4
{
    // Takes the name of the real type, as the glyph record above does, so that its bytes and type
    // tree pass for an old font.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Font")
    int version = 4;
    // A plain member and not a constant, so one struct can write version 4 or 3; the test sets it
    // before writing.
    core::string m_Name{"Old"};
    float m_LineSpacing = 25.0f;
    float m_FontSize = 16.0f;
    int32_t m_AsciiStartOffset = 0;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 0;
    int32_t m_ConvertCase = 0;
    std::vector<StoredCharacterInfoV1> m_CharacterRects;
    float m_PixelScale = 0.1f;
    float m_Ascent = 20.0f;
    int32_t m_FontRenderingMode = 0;
    bool m_GridFont = false;
    int32_t m_FontCountX = 0;
    int32_t m_FontCountY = 0;
    // Pairs of cell number and advance; they are written for version 3 alone.
    std::vector<StoredPair<int32_t, float>> m_PerCharacterKerning;
};

template <class TransferFunction>
void StoredFontV4::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(version);
    TRANSFER(m_Name);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_FontSize);
    TRANSFER(m_AsciiStartOffset);
    TRANSFER(m_Tracking);
    TRANSFER(m_CharacterSpacing);
    TRANSFER(m_CharacterPadding);
    TRANSFER(m_ConvertCase);
    TRANSFER(m_CharacterRects);
    TRANSFER(m_PixelScale);
    TRANSFER(m_Ascent);
    TRANSFER(m_FontRenderingMode);
    // These fields come last, so versions 3 and 4 share one layout up to here and a version 4 font
    // simply ends earlier.
    if (version <= 3)
    {
        TRANSFER(m_GridFont);
        TRANSFER(m_FontCountX);
        TRANSFER(m_FontCountY);
        TRANSFER(m_PerCharacterKerning);
    }
}

TEST_F(FontStoredForm, VersionFourGetsItsDescentAndOldGlyphsTheirAdvance)
{
    StoredFontV4 stored;
    StoredCharacterInfoV1 glyph;
    glyph.index = 65;
    // The box is 9 wide and the old width field holds 4. The expected advance of 9 shows that it
    // is taken from the box and not from that field.
    glyph.vert = Rectf(0, 0, 9, -9);
    glyph.width = 4;
    stored.m_CharacterRects.push_back(glyph);
    Font& font = MakeFont();
    // The type tree of the old struct goes along with its bytes, so the read works from the old
    // layout and not from that of version 5.
    CheckedRead(font, TreeOfValue(stored, "Font"), Write(stored));
    EXPECT_STREQ(font.GetName(), "Old");
    EXPECT_EQ(font.GetFontSize(), 16);
    // The old layout has no descent, so this value is set by the read itself.
    EXPECT_FLOAT_EQ(font.GetImpl().m_Descent, -5.0f);
    ASSERT_EQ(font.GetImpl().m_CharacterRects.size(), 1u);
    EXPECT_FLOAT_EQ(font.GetImpl().m_CharacterRects[0].advance, 9.0f);
}

TEST_F(FontStoredForm, AVersionThreeGridFontBecomesOneRecordPerCell)
{
    StoredFontV4 stored;
    stored.version = 3;
    stored.m_GridFont = true;
    stored.m_FontCountX = 16;
    stored.m_FontCountY = 16;
    // Gives cell 20 an advance of its own, in units of a cell until the font awakes.
    stored.m_PerCharacterKerning.push_back({20, 0.5f});
    Font& font = MakeFont();
    CheckedRead(font, TreeOfValue(stored, "Font"), Write(stored));
    const FontImpl& impl = font.GetImpl();
    ASSERT_EQ(impl.m_CharacterRects.size(), 256u);
    const CharacterInfo& seventeen = impl.m_CharacterRects[17];
    EXPECT_EQ(seventeen.index, 17u);
    // 17 is column 1, row 1 of 16 columns. x is 1/16 = 0.0625; rows count from the top while v
    // grows upwards, so y is 1 - 2/16 = 0.875.
    EXPECT_EQ(seventeen.uv, Rectf(0.0625f, 0.875f, 0.0625f, 0.0625f));
    EXPECT_FLOAT_EQ(impl.m_CharacterRects[20].advance, 0.5f);
    // The negative scale marks a grid whose sheet size is not known yet; awaking with a texture
    // replaces it by a positive one.
    EXPECT_FLOAT_EQ(impl.m_PixelScale, -16.0f);

    // Awoken with a 512-texel sheet: a cell spans 32 pixels.
    Texture2D* sheet = CreateTexture2D();
    ASSERT_TRUE(sheet->InitTexture(512, 512, kTexFormatAlpha8, 0));
    // Has to be set before the font awakes, because the size of a cell in pixels follows from the
    // width of the sheet.
    font.SetTexture(PPtr<Texture>(sheet));
    font.AwakeFromLoad(kAwakeFromStoredFile);
    // 512 texels over 16 columns make 32 pixels a cell, and the scale is the inverse of that,
    // 0.03125.
    EXPECT_FLOAT_EQ(impl.m_PixelScale, 16.0f / 512.0f);
    EXPECT_FLOAT_EQ(impl.m_CharacterRects[17].vert.width, 32.0f);
    EXPECT_FLOAT_EQ(impl.m_CharacterRects[17].advance, 32.0f);
    // The line spacing was stored in cells as well: 25 * 32 = 800 pixels.
    EXPECT_FLOAT_EQ(font.GetLineSpacing(), 25.0f * 32.0f);
}

TEST_F(FontStoredForm, AGridOfImpossibleSizeIsReadAsAPlainFont)
{
    struct Row
    {
        const char* name;
        int32_t x, y;
    };
    // The last product is 2^40, which cut to 32 bits is 0 and would pass a check for too many
    // cells; the cells have to be counted in a wider type or by division.
    const Row rows[] = {{"no columns", 0, 16},
                        {"negative rows", 4, -1},
                        {"too many cells", 65537, 1},
                        {"overflowing product", 1 << 20, 1 << 20}};
    for (const Row& row : rows)
    {
        StoredFontV4 stored;
        stored.version = 3;
        stored.m_GridFont = true;
        stored.m_FontCountX = row.x;
        stored.m_FontCountY = row.y;
        // One per row, created before the read, so the count of 1 below belongs to this grid
        // alone.
        ReportCapture reports;
        Font& font = MakeFont();
        CheckedRead(font, TreeOfValue(stored, "Font"), Write(stored));
        EXPECT_TRUE(font.GetImpl().m_CharacterRects.empty()) << row.name;
        // A positive scale means that the font was not marked as a grid, so awaking it will not
        // try to scale cells it does not have.
        EXPECT_GT(font.GetImpl().m_PixelScale, 0.0f) << row.name;
        EXPECT_EQ(reports.Messages().size(), 1u) << row.name;
    }
}

// Materials need the shader system started.
class FontMaterial : public FontFixture
{
protected:
    // Passes the startup step to the base fixture, so the shader system is up before a test body
    // creates a material.
    FontMaterial() : FontFixture(StartupStep::ShaderSystem) {}
};

TEST_F(FontMaterial, TheTextureWinsOverTheMaterialsMainTexture)
{
    Font& font = MakeFont();
    EXPECT_EQ(font.GetTextureInstanceID(), 0);
    Material* material = Material::CreateEmpty();
    font.SetMaterial(PPtr<Material>(material));
    // A material without a saved main texture gives 0, the same as no material at all.
    EXPECT_EQ(font.GetTextureInstanceID(), 0);
    Texture2D* mainTexture = CreateTexture2D();
    // The material's saved "_MainTex" (as a stored material holds it).
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex").index].m_Texture = PPtr<Texture>(mainTexture);
    EXPECT_EQ(font.GetTextureInstanceID(), mainTexture->GetInstanceID());
    Texture2D* texture = CreateTexture2D();
    font.SetTexture(PPtr<Texture>(texture));
    // The material still holds its main texture; the font's own texture is looked at first and
    // hides it.
    EXPECT_EQ(font.GetTextureInstanceID(), texture->GetInstanceID());
}
}  // namespace font_stored_form_tests
