// The text mesh generator over one font file (Liberation Sans at 16 pixels,
// a dynamic font): the markup parser as a table; layout positions compared
// with the font's own advances and metrics (empty text, alignment, tabs,
// spaces, wrapping, markup, images, materials, the character limit); the
// mesh's indices; the cache (identity, exact comparison, ageing); cursor
// queries; the text module; the text mesh refresh; the fallback names.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Containers/VertexChannelLookup.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Tests/FontTestSupport.h"
#include "Runtime/MeshRendering/Text/TextFormat.h"
#include "Runtime/MeshRendering/Text/TextMesh.h"
#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"
#include "Runtime/MeshRendering/Text/TextRenderingModule.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Tests/DelayedCalls/FakeTime.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Platform/SystemFonts.h"

namespace text_mesh_generator_tests
{
using TextRendering::Font;
using TextRendering::TextFormatChange;
using namespace font_test_support;

// Exercises text generation from markup to mesh: ParseRichText turns tags into format changes,
// TextMeshGenerator::Get lays the text out or finds it in a shared cache, and cursor queries, the
// module and TextMesh build on that result. Expected positions are computed from the font's own
// advances and metrics instead of fixed numbers. The fixture installs a fake clock before the
// font, since cached results age by its frames, and empties the cache before the font and clock
// go. Results are owned by the cache, so references to them end with a flush or an ageing step
// that drops them.
constexpr int32_t kSize = 16;

// Yields one unit per byte, so the positions in the tables below are simply character positions in
// the literals. The step through uint8_t prevents sign extension of bytes above 0x7F.
std::vector<uint16_t> Units(const std::string& text)
{
    std::vector<uint16_t> units;
    for (char c : text)
        units.push_back(uint16_t(uint8_t(c)));
    return units;
}

// --- the markup parser -------------------------------------------------------------------------

struct ParsedChange
{
    // The start and length cover the tag itself, in units, brackets included. A closing change
    // carries the flags of the opening one plus 0x8000, as 0x1 and 0x8001 show for bold.
    int32_t start, length, flags;
};

TEST(RichTextParser, TagsBecomeChangesOnlyWhenTheyNest)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<ParsedChange> changes;  // empty: the markup is refused (or has no tags)
    };
    // In the nested case the tags start at 0, 3, 7 and 11 because x sits at 6. An image has no
    // closing tag, so its single tag gives two changes: the 14 units of the tag, then a closing
    // change of length 0 at the same start. A refused text leaves no changes at all, even when an
    // earlier pair in it was well formed, as in the text that ends with a lone <x>.
    const Case cases[] = {
        {"bold", "<b>x</b>", {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {"names ignore case", "<B>x</B>", {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {"nested", "<b><i>x</i></b>", {{0, 3, 0x1}, {3, 3, 0x2}, {7, 4, 0x8002}, {11, 4, 0x8001}}},
        {"closed by another tag", "<b>x</i>", {}},
        {"left open", "<b>x", {}},
        {"closed without opening", "x</b>", {}},
        {"an attribute name as a tag", "<b>x</b><x>", {}},
        {"an attribute name with a value", "<y=3>a", {}},
        {"colour", "<color=red>r</color>", {{0, 11, 0x4}, {12, 8, 0x8004}}},
        {"size", "<size=20>s</size>", {{0, 9, 0x8}, {10, 7, 0x8008}}},
        {"material", "<material=2>m</material>", {{0, 12, 0x10}, {13, 11, 0x8010}}},
        {"an image pops its own format", "a<quad size=20>", {{1, 14, 0x28}, {1, 0, 0x8028}}},
        {"not tags", "a < b <bx> <b", {}},
        {"a value cut off by the end", "<b></b><color=#fff", {}},
        {"a closing tag cut off by the end", "<b>x</b", {}},
    };
    for (const Case& test : cases)
    {
        const std::vector<uint16_t> text = Units(test.text);
        dynamic_array<TextFormatChange> changes(kMemTempAlloc);
        const bool valid = TextRendering::ParseRichText(text.data(), int32_t(text.size()), changes);
        // Asserted, because the loop below indexes both lists by the same k.
        ASSERT_EQ(changes.size(), test.changes.size()) << test.name;
        // A text without tags is valid with no changes, while refused markup is invalid with no
        // changes. The two look alike in the table and are told apart by the case's name, so
        // renaming that case breaks the check.
        EXPECT_EQ(valid, !test.changes.empty() || std::string(test.name) == "not tags") << test.name;
        for (size_t k = 0; k < changes.size(); ++k)
        {
            EXPECT_EQ(changes[k].start, test.changes[k].start) << test.name << " #" << k;
            EXPECT_EQ(changes[k].length, test.changes[k].length) << test.name << " #" << k;
            EXPECT_EQ(changes[k].flags, test.changes[k].flags) << test.name << " #" << k;
        }
    }
}

TEST(RichTextParser, ValuesAreReadAsColoursNumbersAndImageRectangles)
{
    struct Case
    {
        const char* name;
        const char* text;
        ColorRGBA32 color;
        int32_t size;
        int32_t material;
        Rectf image;
    };
    // These are the values a change keeps when the tag gives none or gives one that cannot be
    // read. Size and material fall back to 0.
    const ColorRGBA32 white(255, 255, 255, 255);
    const Rectf noImage(0, 0, 1, 1);
    // A digit of #RGB is doubled, so F becomes 0xFF, and a colour without alpha digits is opaque.
    // An unreadable value, such as five digits or an unknown name, does not make the markup
    // invalid: the parse still succeeds and the default stays.
    const Case cases[] = {
        {"#RGB doubled", "<color=#F00>a</color>", ColorRGBA32(255, 0, 0, 255), 0, 0, noImage},
        {"#RRGGBBAA", "<color=#10203040>a</color>", ColorRGBA32(0x10, 0x20, 0x30, 0x40), 0, 0, noImage},
        {"single quotes", "<color='#00ff00'>a</color>", ColorRGBA32(0, 255, 0, 255), 0, 0, noImage},
        {"double quotes", "<color=\"blue\">a</color>", ColorRGBA32(0, 0, 255, 255), 0, 0, noImage},
        {"five digits", "<color=#12345>a</color>", white, 0, 0, noImage},
        {"an unknown name", "<color=mauve>a</color>", white, 0, 0, noImage},
        {"size", "<size=24>a</size>", white, 24, 0, noImage},
        {"size not a number", "<size=big>a</size>", white, 0, 0, noImage},
        {"material", "<material=3>a</material>", white, 0, 3, noImage},
        {"image", "<quad material=1 size=20 x=0.25 y=0.5 width=0.5 height=1>", white, 20, 1,
         Rectf(0.25f, 0.5f, 0.5f, 1.0f)},
        {"image colour", "<quad color=#0000FF>", ColorRGBA32(0, 0, 255, 255), 0, 0, noImage},
    };
    for (const Case& test : cases)
    {
        const std::vector<uint16_t> text = Units(test.text);
        dynamic_array<TextFormatChange> changes(kMemTempAlloc);
        ASSERT_TRUE(TextRendering::ParseRichText(text.data(), int32_t(text.size()), changes)) << test.name;
        ASSERT_FALSE(changes.empty()) << test.name;
        // The first change is the opening tag, or the image itself, and that is the one that
        // carries the values.
        const TextFormatChange& change = changes[0];
        EXPECT_EQ(change.color, test.color) << test.name;
        EXPECT_EQ(change.size, test.size) << test.name;
        EXPECT_EQ(change.material, test.material) << test.name;
        EXPECT_FLOAT_EQ(change.imageRect.x, test.image.x) << test.name;
        EXPECT_FLOAT_EQ(change.imageRect.y, test.image.y) << test.name;
        EXPECT_FLOAT_EQ(change.imageRect.width, test.image.width) << test.name;
        EXPECT_FLOAT_EQ(change.imageRect.height, test.image.height) << test.name;
    }
}

// --- layout ----------------------------------------------------------------------------------------

class TextMeshGeneratorTest : public FontFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the font below is made with its helpers; TearDown
        // runs in the opposite order.
        FontFixture::SetUp();
        m_PreviousServices = SetPlayerServices(&m_Time);
        const std::string path = SystemFontPath("Liberation Sans");
        // Ends SetUp before a font is made from an empty path. The test body is then not run, so
        // no test sees a null m_Font.
        ASSERT_FALSE(path.empty()) << "Liberation Sans is not installed";
        m_Font = &MakeDynamicFont(path, kSize);
    }
    void TearDown() override
    {
        // Done while the font and the fake services still exist, since cached results were
        // generated from both.
        TextMeshGenerator::Flush();
        SetPlayerServices(m_PreviousServices);
        FontFixture::TearDown();
    }

    // The result belongs to the cache. Asking again with the same text and settings gives the same
    // object, so two references may name one result, and none may be used after a flush or after
    // ageing has dropped it.
    TextMeshGenerator& Generate(const std::string& text, TextMeshGenerator::Settings settings = {})
    {
        const std::vector<uint16_t> units = Units(text);
        return *TextMeshGenerator::Get(units.data(), int32_t(units.size()), &m_Font->GetImpl(), settings);
    }
    // The alignment is 0 for left, 1 for centred and 2 for right.
    static TextMeshGenerator::Settings Aligned(int32_t alignment)
    {
        TextMeshGenerator::Settings settings;
        settings.alignment = alignment;
        return settings;
    }
    float Advance(uint16_t character, int32_t style = 0)
    {
        // The glyph is requested first, so that the dynamic font has it at this size and style
        // when its advance is read.
        m_Font->GetImpl().RequestCharactersInTexture(&character, 1, kSize, style);
        return m_Font->GetImpl().GetCharacterAdvance(character, kSize, style);
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        return Channel<Vector3f>(mesh, kShaderChannelVertex, kChannelFormatFloat, 3);
    }
    static std::vector<Vector3f> Positions(const TextMeshGenerator& generated)
    {
        return Positions(*generated.GetMesh());
    }
    static std::vector<ColorRGBA32> Colors(const TextMeshGenerator& generated)
    {
        // The format and dimension have to describe the element type exactly: four byte-sized
        // components for a ColorRGBA32, three floats for a Vector3f.
        return Channel<ColorRGBA32>(*generated.GetMesh(), kShaderChannelColor, kChannelFormatColor, 4);
    }
    template <class T>
    static std::vector<T> Channel(const Mesh& mesh, int channel, ChannelFormat format, int dimension)
    {
        // The iterator steps by the vertex stride, so this works on interleaved data. The values
        // are copied out and stay usable after the mesh is gone.
        StrideIterator<T> it = GetVertexChannelIterator<T>(mesh.GetVertexData(), channel, format, dimension);
        std::vector<T> values;
        for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v, ++it)
            values.push_back(*it);
        return values;
    }
    static std::vector<uint32_t> Triangles(const TextMeshGenerator& generated, int subMesh)
    {
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        // Indices refer to the whole mesh's vertices and not to the sub-mesh, so quad i has the
        // indices 4i to 4i + 3 in any sub-mesh.
        generated.GetMesh()->GetTriangles(indices, subMesh);
        return std::vector<uint32_t>(indices.begin(), indices.end());
    }
    // Whether character i's quad has no area.
    static bool Degenerate(const std::vector<Vector3f>& positions, int i)
    {
        // Vertices 0 and 1 form one horizontal edge, 3 and 2 the other. The quad must be aligned
        // to the axes as well as have no width or no height, so a slanted quad is never reported.
        // The positions must reach at least to i * 4 + 3.
        const Vector3f* quad = &positions[size_t(i) * 4];
        return (quad[0].x == quad[1].x || quad[0].y == quad[3].y) && quad[0].x == quad[3].x && quad[1].x == quad[2].x &&
               quad[0].y == quad[1].y && quad[2].y == quad[3].y;
    }

    delayed_call_test_support::FakeTime m_Time;
    PlayerServices* m_PreviousServices = nullptr;
    Font* m_Font = nullptr;
};

TEST_F(TextMeshGeneratorTest, AnEmptyTextIsOneFinishedLine)
{
    const TextMeshGenerator& generated = Generate("");
    // There is one cursor position more than there are characters, for the place after the last
    // one. That end position has a quad of its own, hence four vertices for an empty text.
    EXPECT_EQ(generated.GetCursorPositions().size(), 1u);
    EXPECT_EQ(generated.GetMesh()->GetVertexCount(), 4u);
    EXPECT_TRUE(Degenerate(Positions(generated), 0));
    EXPECT_TRUE(Triangles(generated, 0).empty());
    // Read from the font itself, so the expected height does not depend on the installed version
    // of the font file.
    const float ascent = m_Font->GetImpl().m_Ascent, descent = m_Font->GetImpl().m_Descent;
    EXPECT_GT(ascent, 0.0f);
    EXPECT_FLOAT_EQ(generated.GetRect().x, 0.0f);
    EXPECT_FLOAT_EQ(generated.GetRect().y, 0.0f);
    EXPECT_FLOAT_EQ(generated.GetRect().width, 0.0f);
    EXPECT_FLOAT_EQ(generated.GetRect().height, ascent - descent);
    // The cursor sits at the top of the line, the line's baseline at the ascent.
    EXPECT_FLOAT_EQ(generated.GetCursorPositions()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(generated.GetCursorPositions()[0].y, 0.0f);
}

TEST_F(TextMeshGeneratorTest, LinesAlignAroundZero)
{
    const float a = Advance('A'), w = Advance('W');
    // The second line has to be the wider one, as the table expects the rectangle to take its
    // width from W.
    ASSERT_GT(w, a);
    struct Case
    {
        int32_t alignment;
        float firstA, secondW;  // x of each line's character
        float rectX, rectWidth;
    };
    // Each line is shifted by its own width: centred, A starts at -a / 2 and W at -w / 2. The
    // rectangle follows the widest line.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, w},
        {1, -a / 2, -w / 2, -w / 2, w},
        {2, -a, -w, -w, w},
    };
    for (const Case& test : cases)
    {
        const TextMeshGenerator& generated = Generate("A\nW", Aligned(test.alignment));
        const auto& cursors = generated.GetCursorPositions();
        // Three characters and the end: index 0 is A, 1 the line break, 2 is W and 3 the end.
        ASSERT_EQ(cursors.size(), 4u);
        EXPECT_FLOAT_EQ(cursors[0].x, test.firstA) << test.alignment;
        EXPECT_FLOAT_EQ(cursors[2].x, test.secondW) << test.alignment;
        EXPECT_GT(cursors[2].y, cursors[0].y) << test.alignment;
        EXPECT_FLOAT_EQ(generated.GetRect().x, test.rectX) << test.alignment;
        EXPECT_FLOAT_EQ(generated.GetRect().width, test.rectWidth) << test.alignment;
    }

    // Any anchor with alignment from the anchor: lines stay where they were
    // laid out. (A new text: any anchor would find the results above.)
    TextMeshGenerator::Settings any;
    any.anchor = TextRendering::kAnyAnchor;
    any.alignment = TextRendering::kAlignFromAnchor;
    const TextMeshGenerator& unshifted = Generate("A\nWW", any);
    EXPECT_FLOAT_EQ(unshifted.GetCursorPositions()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(unshifted.GetRect().width, 0.0f);
    // The result stores the any-anchor value as anchor 0 but keeps the alignment it was asked for.
    EXPECT_EQ(unshifted.GetAnchor(), 0);
    EXPECT_EQ(unshifted.GetAlignment(), TextRendering::kAlignFromAnchor);

    // Alignment from anchor 5 (middle right) is right alignment.
    TextMeshGenerator::Settings fromAnchor;
    // Anchors run three to a row, so 5 is row 5 / 3 = 1 and column 5 % 3 = 2, and the column gives
    // the alignment.
    fromAnchor.anchor = 5;
    fromAnchor.alignment = TextRendering::kAlignFromAnchor;
    EXPECT_EQ(Generate("A\nW", fromAnchor).GetAlignment(), 2);
}

TEST_F(TextMeshGeneratorTest, TabsMoveToTheNextStop)
{
    // A stop is a whole number of space advances, here four.
    const float stop = std::trunc(4.0f) * Advance(' ');
    struct Case
    {
        const char* name;
        const char* text;
        float tabSize;
        int cursor;
        float x;
    };
    // A tab goes to the next multiple of the stop, however far the pen already is: after the
    // narrow i, it still lands on the first stop. The fraction of the tab size is cut off, so 4.7
    // gives stops of four spaces and 0.5 gives none. The cursor column is the index of the x after
    // the tabs.
    const Case cases[] = {
        {"first stop", "\tx", 4.0f, 1, stop},
        {"from a stop to the next", "\t\tx", 4.0f, 2, 2 * stop},
        {"from inside a stop", "i\tx", 4.0f, 2, stop},
        {"a tab size of 4.7 counts as 4", "\t\tx", 4.7f, 2, 2 * stop},
        {"a tab size below 1 advances nothing", "i\tx", 0.5f, 2, Advance('i')},
    };
    for (const Case& test : cases)
    {
        TextMeshGenerator::Settings settings;
        settings.tabSize = test.tabSize;
        const TextMeshGenerator& generated = Generate(test.text, settings);
        EXPECT_FLOAT_EQ(generated.GetCursorPositions()[size_t(test.cursor)].x, test.x) << test.name;
    }
}

TEST_F(TextMeshGeneratorTest, WrappingBreaksAtWordsAndInsideWordsWiderThanTheLine)
{
    const float m = Advance('m');
    TextMeshGenerator::Settings settings;
    // Leaves room for two characters but not three: 2m fits into 2.5m and 3m does not. The half
    // character of slack keeps rounding from deciding the result.
    settings.wrapWidth = 2.5f * m;

    // One word five characters wide: two per line, broken where the third would cross.
    const TextMeshGenerator& word = Generate("mmmmm", settings);
    const auto& cursors = word.GetCursorPositions();
    const float xs[] = {0, m, 0, m, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(cursors[size_t(i)].x, xs[i]) << i;
    // Lines are told apart by y alone: equal within a line, greater on the next one, since the
    // layout measures downwards.
    EXPECT_EQ(cursors[0].y, cursors[1].y);
    EXPECT_LT(cursors[1].y, cursors[2].y);
    EXPECT_EQ(cursors[2].y, cursors[3].y);
    EXPECT_LT(cursors[3].y, cursors[4].y);
    EXPECT_FLOAT_EQ(word.GetRect().width, 2 * m);

    // Two words: the second moves to the next line whole.
    const TextMeshGenerator& words = Generate("m mm", settings);
    EXPECT_FLOAT_EQ(words.GetCursorPositions()[2].x, 0.0f);
    EXPECT_FLOAT_EQ(words.GetCursorPositions()[3].x, m);
    EXPECT_LT(words.GetCursorPositions()[0].y, words.GetCursorPositions()[2].y);

    // Spaces never wrap, however far they reach.
    const TextMeshGenerator& spaces = Generate("m          ", settings);
    for (const Vector2f& cursor : spaces.GetCursorPositions())
        EXPECT_EQ(cursor.y, spaces.GetCursorPositions()[0].y);

    // A character wider than the line stays on its line.
    settings.wrapWidth = m / 2;
    // Moving this character down would not help, as no line is wide enough for it. It must stay at
    // the top without an empty line before it.
    const TextMeshGenerator& narrow = Generate("m", settings);
    EXPECT_FLOAT_EQ(narrow.GetCursorPositions()[0].y, 0.0f);
}

TEST_F(TextMeshGeneratorTest, EveryCharacterOwnsFourVerticesAndGlyphsTwoTriangles)
{
    const TextMeshGenerator& generated = Generate("a b");
    // Three characters and the end make four quads.
    EXPECT_EQ(generated.GetMesh()->GetVertexCount(), 16u);
    EXPECT_EQ(generated.GetMesh()->GetSubMeshCount(), 1u);
    // A quad starting at vertex n is drawn as n + 1, n + 2, n and n + 2, n + 3, n. The space keeps
    // its vertices 4 to 7 but adds no triangles, so b continues at 8. This keeps character index
    // times four valid as a vertex index.
    const std::vector<uint32_t> expected = {1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8};
    EXPECT_EQ(Triangles(generated, 0), expected);
    const std::vector<Vector3f> positions = Positions(generated);
    EXPECT_FALSE(Degenerate(positions, 0));
    EXPECT_TRUE(Degenerate(positions, 1));
    EXPECT_TRUE(Degenerate(positions, 3));
    // Masking and then comparing demands every bit of the flag value, not just one of them.
    EXPECT_EQ(generated.GetMesh()->GetDirtyFlags() & kMeshInternal, kMeshInternal);
    EXPECT_EQ(generated.GetMesh()->GetHideFlags(), TextRendering::kTextMeshHideFlags);
}

TEST_F(TextMeshGeneratorTest, MarkupIsHiddenAndStylesTheCharactersBetween)
{
    TextMeshGenerator::Settings rich;
    rich.richText = true;

    const TextMeshGenerator& bold = Generate("<b>A</b>", rich);
    const std::vector<Vector3f> positions = Positions(bold);
    // In the eight units, only index 3 is the letter. The tags keep their vertices, as all
    // characters do, but these cover no area.
    for (int i : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_TRUE(Degenerate(positions, i)) << i;
    EXPECT_FALSE(Degenerate(positions, 3));
    EXPECT_EQ(Triangles(bold, 0).size(), 6u);
    // Drawn with the bold glyph's quad, advanced by its advance.
    Rectf vert, uv;
    bool flipped = false;
    m_Font->GetImpl().GetCharacterRects('A', kSize, 1, vert, uv, flipped);
    // Without this, a missing glyph would give zero on both sides of the next comparison and pass
    // unnoticed.
    EXPECT_GT(vert.width, 0.0f);
    // The quad of index 3 starts at vertex 12, so this is its width from vertex 0 to vertex 1.
    EXPECT_FLOAT_EQ(positions[13].x - positions[12].x, vert.width);
    // Index 8 is the end of the text. Equalling a single bold advance shows that the hidden tags
    // did not move the pen.
    EXPECT_FLOAT_EQ(bold.GetCursorPositions()[8].x, Advance('A', 1));

    // Markup that does not nest is shown as it stands.
    const std::vector<uint32_t> shownTriangles = Triangles(Generate("<b>A</i>", rich), 0);
    // All eight units are drawn as glyphs, six indices each, tag characters included.
    EXPECT_EQ(shownTriangles.size(), 8u * 6u);
    EXPECT_EQ(Triangles(Generate("<x>A", rich), 0).size(), 4u * 6u);
    // Without rich text, tags are text.
    EXPECT_EQ(Triangles(Generate("<b>A</b>"), 0).size(), 8u * 6u);
}

TEST_F(TextMeshGeneratorTest, ColoursMaterialsAndImagesFromMarkup)
{
    TextMeshGenerator::Settings rich;
    rich.richText = true;

    const TextMeshGenerator& red = Generate("<color=#F00>A</color>B", rich);
    const std::vector<ColorRGBA32> colors = Colors(red);
    // The opening tag is 12 units long, which puts A at 12; the closing tag takes 13 to 20 and B
    // follows at 21. Checking B's third vertex shows that the colour ended for more than the first
    // corner.
    EXPECT_EQ(colors[12 * 4], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(colors[21 * 4 + 2], ColorRGBA32(255, 255, 255, 255));

    // A second material: one sub-mesh each, the glyph's triangles in its own.
    const TextMeshGenerator& second = Generate("A<material=1>B</material>", rich);
    EXPECT_EQ(second.GetMesh()->GetSubMeshCount(), 2u);
    EXPECT_EQ(Triangles(second, 0), (std::vector<uint32_t>{1, 2, 0, 2, 3, 0}));
    // The tag takes units 1 to 12, so B is unit 13 and its quad starts at vertex 52. Both
    // sub-meshes index the same vertices.
    EXPECT_EQ(Triangles(second, 1), (std::vector<uint32_t>{53, 54, 52, 54, 55, 52}));

    {
        // Capturing starts before the text is generated, because that is when the warning is
        // given.
        ReportCapture capture;
        const TextMeshGenerator& ninth = Generate("<material=9>B</material>", rich);
        ASSERT_EQ(capture.Count("Only 8 materials are allowed per TextMesh."), 1);
        EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
        // The refused material adds no sub-mesh, yet the character is still drawn, in the first
        // one.
        EXPECT_EQ(ninth.GetMesh()->GetSubMeshCount(), 1u);
        EXPECT_EQ(Triangles(ninth, 0).size(), 6u);
    }

    // An image 20 high, half as wide, at the pen; the tag's other units hidden.
    const TextMeshGenerator& image = Generate("<quad size=20 width=0.5 height=1>", rich);
    const std::vector<Vector3f> quad = Positions(image);
    const float baseline = image.GetCursorPositions()[0].y;
    EXPECT_FLOAT_EQ(quad[0].x, 0.0f);
    // The tag's width and height are factors of its size: 20 * 0.5 = 10 across and 20 * 1 = 20
    // high.
    EXPECT_FLOAT_EQ(quad[1].x, 10.0f);
    EXPECT_FLOAT_EQ(quad[2].y - quad[0].y, 20.0f);
    EXPECT_FLOAT_EQ(quad[2].y, baseline);
    // The tag is 33 units long. The image uses the quad of its first unit, and the other 32 are
    // hidden.
    for (int i = 1; i < 33; ++i)
        EXPECT_TRUE(Degenerate(quad, i)) << i;
    EXPECT_EQ(Triangles(image, 0).size(), 6u);
    EXPECT_FLOAT_EQ(image.GetRect().width, 10.0f);
}

TEST_F(TextMeshGeneratorTest, ATextPastTheVertexLimitIsCut)
{
    ReportCapture capture;
    // One character more than fits: the end position also needs a quad, so 16383 quads hold 16382
    // characters and the end. That is 16383 * 4 = 65532 vertices.
    const TextMeshGenerator& generated = Generate(std::string(16383, 'a'));
    ASSERT_EQ(capture.Count("String too long for TextMeshGenerator. Cutting off characters."), 1);
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    EXPECT_EQ(generated.GetCursorPositions().size(), 16383u);
    EXPECT_EQ(generated.GetMesh()->GetVertexCount(), 65532u);
    EXPECT_EQ(Triangles(generated, 0).size(), 16382u * 6u);

    // A tag at the limit is dropped: nothing is written past the arrays.
    TextMeshGenerator::Settings rich;
    rich.richText = true;
    // The opening tag begins at index 16382, exactly where the cut text ends.
    const TextMeshGenerator& tagged = Generate(std::string(16382, 'a') + "<b>b</b>", rich);
    EXPECT_EQ(tagged.GetCursorPositions().size(), 16383u);

    // The cursor of any index past the limit is the last one.
    const Vector2f last = TextMeshGenerator::GetCursorPosition(generated, Rectf(), 20000);
    EXPECT_FLOAT_EQ(last.x, generated.GetCursorPositions()[16382].x);
}

TEST_F(TextMeshGeneratorTest, AStaticFontIgnoresSizeAndStyleWithAWarning)
{
    // The fixture's plain font is not a dynamic one, which is what makes the overrides in the
    // settings inapplicable.
    Font& font = MakeFont();
    font.SetFontSize(12);
    const std::vector<uint16_t> text = Units("abc");
    TextMeshGenerator::Settings settings;
    settings.fontSize = 20;
    settings.fontStyle = 1;
    ReportCapture capture;
    const TextMeshGenerator* generated = TextMeshGenerator::Get(text.data(), 3, &font.GetImpl(), settings);
    EXPECT_EQ(capture.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    // The result reports 0 for both, which means the overrides were cleared and not merely ignored
    // while drawing.
    EXPECT_EQ(generated->GetFontSize(), 0);
    EXPECT_EQ(generated->GetFontStyle(), 0);
    // The same request again is answered from the cache, without a warning.
    EXPECT_EQ(TextMeshGenerator::Get(text.data(), 3, &font.GetImpl(), settings), generated);
    EXPECT_EQ(capture.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
}

// --- the cache -------------------------------------------------------------------------------

TEST_F(TextMeshGeneratorTest, IdenticalRequestsShareOneResultUntilItAges)
{
    TextMeshGenerator* first = &Generate("cache");
    m_Time.NextFrame(1.0);
    EXPECT_EQ(&Generate("cache"), first);
    // A cache hit counts as a use and moves the frame from 0 to 1, which restarts the ageing.
    EXPECT_EQ(first->GetLastUsedFrame(), 1);

    // Every input takes part, floats compared exactly.
    TextMeshGenerator::Settings other;
    // A tolerant comparison would take this for the default wrap width and return the first
    // result.
    other.wrapWidth = 0.0001f;
    EXPECT_NE(&Generate("cache", other), first);
    EXPECT_NE(&Generate("cachE"), first);
    other = {};
    other.color = ColorRGBA32(255, 255, 255, 254);
    EXPECT_NE(&Generate("cache", other), first);
    // Any anchor finds the result whatever its anchor and alignment.
    other = {};
    other.anchor = TextRendering::kAnyAnchor;
    other.alignment = 2;
    EXPECT_EQ(&Generate("cache", other), first);
    // Four distinct requests: the first text, the one with a wrap width, the other spelling and
    // the other colour. The any-anchor request added none.
    EXPECT_EQ(TextMeshGenerator::GetCachedCount(), 4);

    // Five frames without a request keep it; the sixth drops it.
    for (int frame = 2; frame <= 6; ++frame)
    {
        m_Time.NextFrame(double(frame));
        TextMeshGenerator::GarbageCollect();
    }
    EXPECT_EQ(TextMeshGenerator::GetCachedCount(), 4);
    // Taken before the collection, since the pointer to the result is dead after it. The ID then
    // shows that the mesh was destroyed together with its result.
    const int32_t meshID = first->GetMesh()->GetInstanceID();
    m_Time.NextFrame(7.0);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator::GetCachedCount(), 0);
    EXPECT_EQ(InstanceIDToObject(meshID), nullptr);
}

// --- cursors -----------------------------------------------------------------------------------

TEST_F(TextMeshGeneratorTest, TheTextOffsetPlacesTheAnchorInTheRectangle)
{
    const float height = Generate("x").GetRect().height;
    const Rectf rect(10, 20, 100, 50);
    struct Case
    {
        int32_t anchor;
        float x, y;
    };
    // The rectangle spans 10 to 110 across and 20 to 70 down. Only the height of the text enters
    // the offset: x is the anchor's column in the rectangle, because alignment already placed the
    // lines around zero. Anchor 4 gives x = 10 + 100 / 2 = 60, and anchor 8 puts the bottom of the
    // text at 70.
    const Case cases[] = {
        {0, 10, 20},
        {4, 60, (20 + 70 - height) / 2},
        {8, 110, 70 - height},
        {TextRendering::kAnyAnchor, 10, 20},  // a result's anchor is never 9: it becomes 0
    };
    for (const Case& test : cases)
    {
        TextMeshGenerator::Settings settings;
        settings.anchor = test.anchor;
        const Vector2f offset = TextMeshGenerator::GetTextOffset(Generate("x", settings), rect);
        EXPECT_FLOAT_EQ(offset.x, test.x) << test.anchor;
        EXPECT_FLOAT_EQ(offset.y, test.y) << test.anchor;
    }
}

TEST_F(TextMeshGeneratorTest, CursorQueriesFindPositionsAndIndices)
{
    const TextMeshGenerator& generated = Generate("ab\ncd");
    const auto& cursors = generated.GetCursorPositions();
    const Rectf rect(0, 0, 0, 0);
    // Indices outside the text are clamped at both ends. The five characters have six positions,
    // so 99 is taken as 5 and -3 as 0.
    EXPECT_FLOAT_EQ(TextMeshGenerator::GetCursorPosition(generated, rect, -3).x, cursors[0].x);
    EXPECT_FLOAT_EQ(TextMeshGenerator::GetCursorPosition(generated, rect, 99).x, cursors[5].x);
    EXPECT_FLOAT_EQ(TextMeshGenerator::GetCursorPosition(generated, Rectf(5, 7, 0, 0), 1).y, cursors[1].y + 7);

    const float lineHeight = m_Font->GetLineSpacing();
    // Cursor positions lie at the top of their line; adding half a line height puts the test
    // points well inside it. Index 3 is the c that starts the second line.
    const float firstLine = cursors[0].y + lineHeight / 2, secondLine = cursors[3].y + lineHeight / 2;
    const float a = Advance('a'), c = Advance('c');
    struct Case
    {
        const char* name;
        Vector2f point;
        int32_t index;
    };
    // The nearer edge of a character wins, with its middle as the border. To the right of the
    // first line the answer is 2, the line break, and not 3, which would put the cursor on the
    // next line. Below the text the answer is the end, above it the start.
    const Case cases[] = {
        {"left of the first character", Vector2f(-5, firstLine), 0},
        {"just before the middle of a", Vector2f(a / 2 - 1, firstLine), 0},
        {"past the middle of a", Vector2f(a / 2 + 1, firstLine), 1},
        {"far right of the first line", Vector2f(500, firstLine), 2},
        {"second line, past the middle of c", Vector2f(c / 2 + 1, secondLine), 4},
        {"below every line", Vector2f(0, secondLine + 10 * lineHeight), 5},
        {"above every line", Vector2f(0, -10 * lineHeight), 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(TextMeshGenerator::GetCursorIndexAtPosition(generated, rect, test.point), test.index) << test.name;
}

// --- the module, the text mesh refresh, the fallback names -------------------------------------------

TEST_F(TextMeshGeneratorTest, TheModuleAnswersThroughTheCacheAndARebuildFlushesIt)
{
    TextRendering::InitializeTextRenderingModule();
    TextRenderingModule* module = GetTextRenderingModule();
    ASSERT_NE(module, nullptr);
    const std::vector<uint16_t> text = Units("ab");
    TextMeshGenerator* generated = module->GetGeneratedText(text.data(), 2, &m_Font->GetImpl(), {});
    // The module and a direct request with default settings must give the very same object, so
    // there is one cache behind both.
    EXPECT_EQ(generated, &Generate("ab"));
    EXPECT_FLOAT_EQ(module->GetCursorPosition(*generated, Rectf(), 1).x, Advance('a'));
    EXPECT_EQ(module->GetCursorIndexAtPosition(*generated, Rectf(), Vector2f(500, 5)), 2);

    TextRendering::TextMesh textMesh;
    textMesh.m_Font = m_Font;
    textMesh.m_Text = "xy";
    EXPECT_EQ(textMesh.GetMesh(), nullptr);
    // The rebuild finds this local object by itself; nothing here passes it in. It empties the
    // cache first, so the result for "ab" must not be used from here on.
    TextRendering::RebuildAllTextMeshes();
    // The cache holds only what the refresh asked for again.
    EXPECT_EQ(TextMeshGenerator::GetCachedCount(), 1);
    ASSERT_NE(textMesh.GetMesh(), nullptr);
    // Two characters and the end, four vertices each.
    EXPECT_EQ(textMesh.GetMesh()->GetVertexCount(), 12u);

    module->Flush();
    EXPECT_EQ(TextMeshGenerator::GetCachedCount(), 0);

    // The frame's ageing step, a scene load and the shutdown reach the cache too.
    const PlayerLoopStep ageing = GetPlayerLoopCallbacks().steps[PlayerLoopSlot::TextMeshCacheHook];
    EXPECT_EQ(ageing, &TextMeshGenerator::GarbageCollect);
    for (CallbackArray<>* list : {&GetGlobalCallbacks().afterSceneLoad, &GetGlobalCallbacks().beforeDestroyAllObjects})
    {
        // Fills the cache again for each list, otherwise the second callback would be tested on a
        // cache that is already empty.
        Generate("ab");
        list->Invoke();
        EXPECT_EQ(TextMeshGenerator::GetCachedCount(), 0);
    }
    // Takes the hook out of the player loop again, which would otherwise still be set for the
    // tests that follow.
    TextRendering::CleanupTextRenderingModule();
    EXPECT_EQ(GetPlayerLoopCallbacks().steps[PlayerLoopSlot::TextMeshCacheHook], nullptr);
}

TEST_F(TextMeshGeneratorTest, ATextMeshIsScaledFlippedAndAnchoredIntoItsOwnMesh)
{
    // Chosen with the character size of 2 below, so that the total scale is 0.5 * 2 = 1 and the
    // bounds can be compared with the unscaled layout.
    m_Font->GetImpl().m_PixelScale = 0.5f;
    // The list of component names ends with a null pointer.
    static const char* const kTransform[] = {"Transform", nullptr};
    GameObject& gameObject = *CreateGameObjectWithHideFlags("Label", true, 0, kTransform);
    auto* filter = static_cast<MeshFilter*>(AddComponent(gameObject, TypeOf<MeshFilter>()));

    TextRendering::TextMesh textMesh;
    textMesh.m_Font = m_Font;
    textMesh.m_Text = "W";
    textMesh.m_CharacterSize = 2.0f;
    textMesh.m_Anchor = 4;  // middle centre
    textMesh.m_Alignment = 1;
    textMesh.m_OffsetZ = 3.0f;
    textMesh.m_GameObject = &gameObject;
    textMesh.ApplyToMesh();

    Mesh* mesh = textMesh.GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Applying the text also hands the mesh to the filter on the same game object.
    EXPECT_EQ(filter->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(mesh->GetHideFlags(), TextRendering::kTextMeshHideFlags);
    // Pixel scale times character size is 1: the block keeps its size, is
    // centred on the origin both ways and turned y-up.
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Center.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bounds.m_Center.z, 3.0f);
    // Uses the same alignment as the text mesh, so that both have the same layout rectangle. The
    // bounds hold half sizes, hence the division by two.
    const TextMeshGenerator& generated = Generate("W", Aligned(1));
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, generated.GetRect().width / 2);
    EXPECT_FLOAT_EQ(bounds.m_Extent.y, generated.GetRect().height / 2);
    const std::vector<Vector3f> copied = Positions(*mesh);
    const std::vector<Vector3f> laidOut = Positions(generated);
    // The top edge of the glyph lies above its bottom edge after the flip.
    EXPECT_GT(copied[0].y, copied[3].y);
    EXPECT_LT(laidOut[0].y, laidOut[3].y);
}

TEST(FontFallbacks, TheEnginesNamesThenThePlatformsThenLastResort)
{
    const std::vector<core::string>& names = TextRendering::GetFontFallbacks();
    // The order matters as much as the names, since the list is compared position by position.
    const char* const engine[] = {
        "Arial",         "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
        "Malgun Gothic", "MS Gothic",        "Nirmala UI"};
    std::vector<std::string> expected(std::begin(engine), std::end(engine));
    // The platform's list ends with a null pointer and may itself be null. In that case only the
    // nine names above and the last resort are expected.
    for (const char* const* platform = GetSystemFallbackFontNames(); platform != nullptr && *platform != nullptr;
         ++platform)
        expected.emplace_back(*platform);
    expected.emplace_back("LastResort");
    // Stops the test on different lengths, before the loop reads both lists by one index.
    ASSERT_EQ(names.size(), expected.size());
    for (size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(names[k].c_str(), expected[k]) << k;
}
}  // namespace text_mesh_generator_tests
