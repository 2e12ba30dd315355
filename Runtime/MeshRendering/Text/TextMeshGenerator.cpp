// The text mesh generator: the cache of results, the layout of one text
// (markup, glyphs, spaces, tabs, line feeds, wrapping, alignment, lines,
// bounds), the mesh it fills and the cursor queries.
//
// Index: font metrics; the layout; the mesh; the result; the cache; cursors.

#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Containers/VertexChannelLookup.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/MeshRendering/Text/TextFormat.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Textures/Texture.h"

using TextRendering::Font;
using TextRendering::FontImpl;
using TextRendering::kAlignFromAnchor;
using TextRendering::kAnyAnchor;
using TextRendering::KerningPair;
using TextRendering::kFormatClosing;
using TextRendering::kFormatImage;
using TextRendering::kFormatMaterial;
using TextRendering::kFormatSize;
using TextRendering::kMaxFontPixelSize;
using TextRendering::kMaxTextMaterials;
using TextRendering::kMaxTextMeshCharacters;
using TextRendering::kTextMeshHideFlags;
using TextRendering::TextFormat;
using TextRendering::TextFormatChange;
using TextRendering::TextFormatStack;

// File-local helpers in a namespace of their own: the library compiles its
// sources in batches that share one anonymous namespace.
namespace text_mesh_generator_detail
{
// Lays out UTF-16 text into a mesh and keeps the results in a shared cache. Get normalises the
// settings, returns a matching cached result or generates one, and stamps it with the current
// frame; GarbageCollect and Flush delete results, so callers do not own what they get. Generation
// runs a temporary Layout in a fixed order: Prepare, Run, Bounds, FillMesh. Each character, plus
// one closing line feed, has one slot of four vertices, a cursor position, an advance and a size,
// so a character index finds them all. The cursor queries later read the saved positions.
constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kSpace = 32;
constexpr uint32_t kMaxTextVertices = 65532;
constexpr int32_t kUnusedFrames = 5;

using TextMeshCache = dynamic_array<TextMeshGenerator*>;
TextMeshCache* s_Cache = nullptr;
int32_t s_BuiltinFontID = 0;

int32_t CurrentFrame()
{
    // Without player services or a time manager the frame is 0. Results stamped under the same
    // conditions then have age 0, and GarbageCollect keeps them.
    PlayerServices* services = GetPlayerServices();
    const TimeManagerInterface* time = services != nullptr ? services->GetTimeManager() : nullptr;
    return time != nullptr ? time->GetFrameCount() : 0;
}

TextMeshCache& GetCache()
{
    if (s_Cache == nullptr)
        s_Cache = OMBRA_NEW(TextMeshCache, kMemUtility)(kMemUtility);
    return *s_Cache;
}

// The built-in font, looked up once; kept by instance id, so a font that
// went away is looked up again rather than used.
FontImpl* GetBuiltinFontImpl()
{
    Object* object = s_BuiltinFontID != 0 ? InstanceIDToObject(s_BuiltinFontID) : nullptr;
    if (object == nullptr)
    {
        object = GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf");
        // A failed lookup stores 0, so the next call tries the resource again.
        s_BuiltinFontID = object != nullptr ? object->GetInstanceID() : 0;
    }
    return object != nullptr && object->Is<Font>() ? &static_cast<Font*>(object)->GetImpl() : nullptr;
}

Font* ResolveFont(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}

// --- font metrics --------------------------------------------------------------------------

// What layout reads of a font; a text without any font (no built-in font
// either) lays out with zero metrics and no glyphs.
struct FontMetrics
{
    explicit FontMetrics(FontImpl* font) : impl(font)
    {
        if (impl == nullptr)
            return;
        const Font& owner = impl->GetOwner();
        ownSize = owner.GetFontSize();
        ascent = impl->m_Ascent;
        descent = impl->m_Descent;
        lineSpacing = owner.GetLineSpacing();
        padding = impl->m_CharacterPadding;
        Object* object = InstanceIDToObject(owner.GetTextureInstanceID());
        if (object != nullptr && object->Is<Texture>())
        {
            hasTexture = true;
            textureWidth = float(static_cast<Texture*>(object)->GetDataWidth());
            textureHeight = float(static_cast<Texture*>(object)->GetDataHeight());
        }
    }

    // A metric of the font's own size at pixel size `size`.
    float Scale(float metric, float size) const
    {
        // A font of own size 16 with ascent 15 gives 30 at size 32. Sizes above kMaxFontPixelSize
        // scale as that maximum, and a size of 0 on either side leaves the metric as it is, which
        // also avoids a division by zero.
        return size != 0.0f && ownSize != 0 ? metric * std::min(size, float(kMaxFontPixelSize)) / float(ownSize)
                                            : metric;
    }
    float Advance(uint16_t character, int32_t size, int32_t style, float renderScale) const
    {
        return impl != nullptr ? impl->GetCharacterAdvance(character, size, style, nullptr, renderScale) : 0.0f;
    }
    // The kerning amount of the pair in the font's table (0 when absent).
    float Kerning(int32_t previous, uint16_t character) const
    {
        // The caller must have checked impl for null. The binary search needs the table sorted by
        // first character, then by second, the order the comparison below uses.
        const auto& pairs = impl->m_KerningValues;
        auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair<int32_t, uint16_t>(previous, character),
                                   [](const KerningPair& pair, const std::pair<int32_t, uint16_t>& key) {
                                       if (int32_t(pair.first.first) != key.first)
                                           return int32_t(pair.first.first) < key.first;
                                       return pair.first.second < key.second;
                                   });
        return it != pairs.end() && int32_t(it->first.first) == previous && it->first.second == character ? it->second
                                                                                                          : 0.0f;
    }

    FontImpl* impl;
    int32_t ownSize = 0;
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineSpacing = 0.0f;
    int32_t padding = 0;
    bool hasTexture = false;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
};

// One corner of a slot's quad. Every slot has its four vertices, but only images and glyphs get
// triangles; spaces, tabs, line feeds and hidden tag characters merely hold their place.
struct TextVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

struct TextLineInfo
{
    int32_t start;
    int32_t height;
    float top;
    float leading;
};

float Sign(float value)
{
    return value >= 0.0f ? 1.0f : -1.0f;
}
}  // namespace text_mesh_generator_detail

using namespace text_mesh_generator_detail;

// --- the layout ----------------------------------------------------------------------------

// The temporary state of one generation.
class TextMeshGenerator::Layout
{
public:
    // Refers to the result and its text without copying them, so a Layout must not outlive the
    // result. A requested font size of 0 means the font's own size.
    Layout(const TextMeshGenerator& result, FontImpl* font)
        : m_Result(result), m_Font(font), m_Text(result.m_Text.data()), m_Length(int32_t(result.m_Text.size()))
    {
        m_BasePixelSize = result.m_FontSize != 0 ? result.m_FontSize : m_Font.ownSize;
        for (auto& list : m_Indices)
            list.set_memory_label(kMemTempAlloc);
    }

    void Prepare();
    void Run();
    Rectf Bounds() const;
    void FillMesh(Mesh& mesh) const;
    const dynamic_array<Vector2f>& GetPositions() const { return m_Positions; }

private:
    // Snaps to whole device pixels when pixel correctness is on. At a render scale of 2, 3.3
    // becomes floor(6.6 + 0.5) / 2 = 3.5. Otherwise the value passes through.
    float Round(float value) const
    {
        return m_Result.m_PixelCorrect && m_Result.m_RenderScale > 0.0f
                   ? std::floor(value * m_Result.m_RenderScale + 0.5f) / m_Result.m_RenderScale
                   : value;
    }
    const TextFormat& Top() const { return m_Stack.back(); }
    TextVertex* Quad(int32_t i) { return &m_Vertices[size_t(i) * 4]; }

    void PrepareChanges();
    void RequestGlyphs();
    void ApplyChanges(int32_t& i);
    void Image(int32_t i);
    void Hide(int32_t i);
    void Glyph(int32_t i, uint16_t character);
    void Space(int32_t i);
    void Tab(int32_t i);
    void LineFeed(int32_t i);
    void AddTriangles(int32_t i, int32_t material);
    void StartWordIfPending(int32_t i);
    void Wrap(int32_t i);
    void Align(int32_t first, int32_t extentEnd, int32_t shiftEnd);
    float FinishLine(int32_t first, int32_t end);
    void Move(int32_t first, int32_t last, float dx, float dy);
    void DegenerateQuad(int32_t i, float x, float y, float width);

    const TextMeshGenerator& m_Result;
    FontMetrics m_Font;
    const uint16_t* m_Text;
    int32_t m_Length;

    dynamic_array<TextFormatChange> m_Changes = dynamic_array<TextFormatChange>(kMemTempAlloc);
    dynamic_array<uint16_t> m_Indices[kMaxTextMaterials];
    dynamic_array<TextVertex> m_Vertices = dynamic_array<TextVertex>(kMemTempAlloc);
    int32_t m_BasePixelSize = 0;
    int32_t m_TabWidth = 0;
    size_t m_NextChange = 0;
    // No UTF-16 unit is negative, so -1 can mean that nothing has been placed yet and the first
    // glyph gets no kerning.
    int32_t m_Previous = -1;
    // The current word starts here and the current line at m_LineStart. When the two are equal,
    // Wrap has no earlier word to break after and must split the word itself.
    int32_t m_WordStart = 0;
    int32_t m_LineStart = 0;
    // The last character that counts towards the line's extent when Wrap aligns it: the one before
    // a run of white space that begins with a space, or the tab that begins the run.
    int32_t m_WordEnd = 0;
    int32_t m_Limit = 0;
    int32_t m_MaterialCount = 1;
    float m_MinY = FLT_MAX;
    float m_MaxY = 0.0f;
    float m_PreviousDescent = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    // The pen's x where the current word began. Wrap subtracts it to bring the word to the start
    // of the next line.
    float m_WordStartX = 0.0f;
    // The number of white-space characters since the last glyph or image. The first of a run sets
    // m_WordEnd, and the next visible character starts a new word.
    int32_t m_WhiteSpaceRun = 0;
    float m_MaxLineWidth = 0.0f;
    // While a line is being filled, y is still the baseline of the line before it. A line's height
    // depends on its largest character, so FinishLine moves the line down once its characters are
    // known.
    Vector3f m_Pen{0.0f, 0.0f, 0.0f};
    TextFormatStack m_Stack = TextFormatStack(kMemTempAlloc);
    dynamic_array<Vector2f> m_Positions = dynamic_array<Vector2f>(kMemDynamicArray);
    dynamic_array<float> m_Advances = dynamic_array<float>(kMemTempAlloc);
    dynamic_array<float> m_Sizes = dynamic_array<float>(kMemTempAlloc);
    dynamic_array<TextLineInfo> m_Lines = dynamic_array<TextLineInfo>(kMemTempAlloc);
};

// Builds all that Run needs. The order matters: changes are parsed, then cleaned up, then passed
// to the font with their final sizes, and the space is measured after its glyph has been
// requested.
void TextMeshGenerator::Layout::Prepare()
{
    TextFormat base;
    base.style = m_Result.m_FontStyle;
    base.color = m_Result.m_Color;
    base.size = m_BasePixelSize;
    // The base format goes in first, so Top() has an entry to read before any tag has opened.
    m_Stack.push_back(base);

    m_Limit = m_Length;
    // Indices have 16 bits and the closing line feed needs a slot too. A text of 16382 characters
    // makes 65532 vertices and passes; one of 16383 would make 65536 and is cut.
    if (int64_t(m_Limit) * 4 + 4 >= 65536)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_Limit = kMaxTextMeshCharacters;
    }
    if (m_Result.m_RichText)
        ParseRichText(m_Text, m_Length, m_Changes);
    PrepareChanges();
    RequestGlyphs();

    // Tab stops lie a whole number of space widths apart (a tab size of 4.7
    // counts as 4); no width at all makes tabs advance nothing.
    float space = m_Font.Advance(kSpace, m_BasePixelSize, m_Result.m_FontStyle, m_Result.m_RenderScale);
    // Also the case without any font, where each advance is 0: tab stops are then counted in
    // spaces 4 wide.
    if (space == 0.0f)
        space = 4.0f;
    const float spaces = m_Result.m_TabSize >= 1.0f ? std::min(std::trunc(m_Result.m_TabSize), 1.0e6f) : 0.0f;
    // A tab size of 4.7 with a space 5 wide gives 4 * 5 = 20. The product is formed in double and
    // clamped before the cast, so a huge size cannot overflow the integer and a negative width
    // becomes 0.
    m_TabWidth = int32_t(std::clamp(double(spaces) * double(space), 0.0, double(INT32_MAX)));

    // The extra slot is for the closing line feed. Its position is the cursor place after the last
    // character.
    const size_t entries = size_t(m_Limit) + 1;
    m_Vertices.resize_initialized(entries * 4, TextVertex{}, true);
    m_Positions.resize_initialized(entries, Vector2f(), true);
    m_Advances.resize_initialized(entries, 0.0f, true);
    m_Sizes.resize_initialized(entries, 0.0f, true);
    m_Indices[0].reserve(size_t(m_Limit) * 6);
}

// Changes past the laid-out characters are dropped; sizes of 0 (or below)
// mean the base size; material indices outside 0-7 mean material 0.
void TextMeshGenerator::Layout::PrepareChanges()
{
    size_t kept = 0;
    // Relies on the changes being in order of their start: the first one past the limit ends the
    // list.
    while (kept < m_Changes.size() && m_Changes[kept].start < m_Limit)
        ++kept;
    m_Changes.resize_uninitialized(kept);
    for (TextFormatChange& change : m_Changes)
    {
        if ((change.flags & kFormatSize) != 0 && change.size <= 0)
            change.size = m_BasePixelSize;
        const bool opening = (change.flags & kFormatClosing) == 0;
        if (opening && (change.flags & (kFormatMaterial | kFormatImage)) != 0 &&
            (change.material >= kMaxTextMaterials || change.material < 0))
        {
            WarningStringFormat("Only %d materials are allowed per TextMesh.", kMaxTextMaterials);
            change.material = 0;
        }
        // The mesh gets one submesh for each index up to the highest one opened, so a text that
        // uses only material 2 still makes three.
        if (opening)
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        else
            change.material = std::clamp(change.material, 0, kMaxTextMaterials - 1);
    }
}

// A rebuilt font texture notifies scripts, which must not destroy objects
// while the glyphs are being asked for.
void TextMeshGenerator::Layout::RequestGlyphs()
{
    if (m_Font.impl == nullptr)
        return;
    // The new flag is joined to the restrictions already in force, so an outer restriction stays
    // in effect during the requests.
    const CallRestrictionScope noImmediateDestroy(GetCallRestrictions() | kCallRestrictionNoImmediateDestroy);
    // The space is asked for on its own because the tab width is measured from it even when the
    // text holds no space.
    const uint16_t space = kSpace;
    m_Font.impl->RequestCharactersInTexture(&space, 1, m_BasePixelSize, m_Result.m_FontStyle, nullptr,
                                            m_Result.m_RenderScale);
    m_Font.impl->RequestCharactersInTexture(m_Text, m_Length, m_BasePixelSize, m_Result.m_FontStyle, &m_Changes,
                                            m_Result.m_RenderScale);
}

// Lays out every character and then one line feed past the end, which finishes the last line. Even
// an empty text therefore makes one line, and Bounds has real limits to read.
void TextMeshGenerator::Layout::Run()
{
    for (int32_t i = 0; i <= m_Limit; ++i)
    {
        // Takes i by reference and may move it past a tag, up to m_Limit, so the character must be
        // read afterwards.
        ApplyChanges(i);
        const uint16_t character = i < m_Limit ? m_Text[i] : kLineFeed;
        // The cursor position is the top of the character: the baseline less the ascent at the
        // current size. Align, FinishLine and Wrap later move it together with the quad.
        m_Positions[size_t(i)] = Vector2f(m_Pen.x, m_Pen.y - Round(m_Font.Scale(m_Font.ascent, float(Top().size))));
        switch (character)
        {
        case kTab: Tab(i); break;
        case kSpace: Space(i); break;
        case kLineFeed: LineFeed(i); break;
        default: Glyph(i, character); break;
        }
    }
}

// The changes that start at or before i: an image is drawn as character i,
// the rest of a tag's units are hidden, and i moves past them.
void TextMeshGenerator::Layout::ApplyChanges(int32_t& i)
{
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].start <= i)
    {
        const TextFormatChange& change = m_Changes[m_NextChange++];
        ApplyFormatChange(m_Stack, change);
        if ((change.flags & kFormatImage) != 0 && (change.flags & kFormatClosing) == 0 && i < m_Limit)
        {
            Image(i);
            ++i;
        }
        // The bound at m_Limit keeps the last slot free for the closing line feed, even when a tag
        // runs past the cut.
        for (; i < change.start + change.length && i < m_Limit; ++i)
            Hide(i);
    }
    m_Sizes[size_t(i)] = float(Top().size);
}

// Draws the image upwards from the baseline at the current text height, with its width in the
// proportion of its rectangle: at size 20, a rectangle of 2 by 1 becomes 40 by 20. It then joins
// the current word and wraps like a glyph.
void TextMeshGenerator::Layout::Image(int32_t i)
{
    const TextFormat& top = Top();
    // ApplyChanges has already stepped m_NextChange past the image's change, hence the -1.
    const Rectf& image = m_Changes[m_NextChange - 1].imageRect;
    float height = Round(float(top.size));
    if (height == 0.0f)
        height = Round(m_Font.ownSize != 0 ? float(m_Font.ownSize) : m_Font.ascent);
    // An image of no height has no shape to keep: it takes no width.
    const float width = image.height != 0.0f ? Round(height * image.width / image.height) : 0.0f;

    TextVertex* quad = Quad(i);
    const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
    quad[0] = {Vector3f(x, y - height, z), top.color, Vector2f(image.x, image.y + image.height)};
    quad[1] = {Vector3f(x + width, y - height, z), top.color, Vector2f(image.x + image.width, image.y + image.height)};
    quad[2] = {Vector3f(x + width, y, z), top.color, Vector2f(image.x + image.width, image.y)};
    quad[3] = {Vector3f(x, y, z), top.color, Vector2f(image.x, image.y)};
    AddTriangles(i, top.material);
    m_Positions[size_t(i)] = Vector2f(x, y);
    m_Advances[size_t(i)] = width;
    m_Sizes[size_t(i)] = height;

    StartWordIfPending(i);
    if (m_Result.m_WrapWidth > 0.0f && m_Pen.x + width > m_Result.m_WrapWidth)
        Wrap(i);
    m_WordWidth += width;
    m_Pen.x += width;
    m_LineWidth += width;
    m_Previous = 0;
}

// Gives a tag's character no width, no triangles and a size of 0, so that it affects neither the
// pen nor the height of its line, while its index still has a cursor position.
void TextMeshGenerator::Layout::Hide(int32_t i)
{
    DegenerateQuad(i, m_Pen.x, m_Pen.y, 0.0f);
    m_Positions[size_t(i)] = Vector2f(m_Pen.x, m_Pen.y);
    m_Advances[size_t(i)] = 0.0f;
    m_Sizes[size_t(i)] = 0.0f;
}

// Places one visible character: its rectangles come from the font, kerning moves the pen, and the
// quad is written at the pen. Only then is the wrap tested, because Wrap moves the slots up to and
// including i. The advance is added last, to the pen that Wrap may have moved.
void TextMeshGenerator::Layout::Glyph(int32_t i, uint16_t character)
{
    const TextFormat& top = Top();
    const float renderScale = m_Result.m_RenderScale;
    Rectf vert, uv;
    bool flipped = false;
    if (m_Font.impl != nullptr)
        m_Font.impl->GetCharacterRects(character, top.size, top.style, vert, uv, flipped, nullptr, renderScale);
    const float advance = Round(m_Font.Advance(character, top.size, top.style, renderScale));
    m_Advances[size_t(i)] = advance;
    // A glyph without a picture gets a flat quad as wide as its advance.
    if (vert.width == 0.0f)
    {
        vert.width = advance;
        vert.height = 0.0f;
    }
    float left = Round(vert.x), right = Round(vert.x + vert.width);
    float topEdge = Round(-vert.y), bottom = Round(-(vert.y + vert.height));

    if (m_Font.impl != nullptr && !m_Font.impl->m_KerningValues.empty() && m_Previous != -1)
    {
        float kerning = m_Font.Kerning(m_Previous, character);
        // The table holds amounts for the font's own size: a kerning of -1 in a font of size 16
        // becomes -2 at size 32.
        if (m_BasePixelSize != 0 && top.size != 0 && m_Font.ownSize != 0)
            kerning *= float(top.size) / float(m_Font.ownSize);
        kerning = Round(kerning);
        // Must come before the quad is written and before StartWordIfPending reads the pen, so
        // that both see the kerned position.
        m_Pen.x += kerning;
        m_LineWidth += kerning;
        m_WordWidth += kerning;
    }

    // Without padding around the glyphs, the quad and its texels grow by
    // half a pixel each way so that filtering keeps the glyph's edges.
    if (m_Font.padding == 0 && m_Font.hasTexture && renderScale > 0.0f)
    {
        // Divided by the render scale, so it is half a device pixel: 0.25 layout units at a scale
        // of 2.
        const float half = 0.5f / renderScale;
        left -= half;
        topEdge -= half;
        right += half;
        bottom += half;
        if (m_Font.textureWidth > 0.0f)
        {
            // The start moves back by half a texel and the extent grows by a whole one, which
            // leaves half a texel at each end. Sign makes this grow outwards for rectangles of
            // negative extent too. In a texture 256 wide, x moves by 1/512 and the width grows by
            // 1/256.
            uv.x -= 0.5f * Sign(uv.width) / m_Font.textureWidth;
            uv.width += Sign(uv.width) / m_Font.textureWidth;
        }
        if (m_Font.textureHeight > 0.0f)
        {
            uv.y -= 0.5f * Sign(uv.height) / m_Font.textureHeight;
            uv.height += Sign(uv.height) / m_Font.textureHeight;
        }
    }

    TextVertex* quad = Quad(i);
    const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
    Vector2f uv0(uv.x, uv.y + uv.height), uv2(uv.x + uv.width, uv.y);
    // Exchanging the coordinates of the opposite corners 0 and 2 swaps the texture's two axes
    // across the quad, for a glyph stored turned in the texture; corners 1 and 3 keep theirs.
    if (flipped)
        std::swap(uv0, uv2);
    quad[0] = {Vector3f(x + left, y + topEdge, z), top.color, uv0};
    quad[1] = {Vector3f(x + right, y + topEdge, z), top.color, Vector2f(uv.x + uv.width, uv.y + uv.height)};
    quad[2] = {Vector3f(x + right, y + bottom, z), top.color, uv2};
    quad[3] = {Vector3f(x + left, y + bottom, z), top.color, Vector2f(uv.x, uv.y)};
    AddTriangles(i, top.material);

    // Comes before the wrap test: a character that follows white space must already count as the
    // start of a new word, or Wrap would take the word before it along to the next line.
    StartWordIfPending(i);
    if (m_Result.m_WrapWidth > 0.0f && m_Pen.x + advance > m_Result.m_WrapWidth)
        Wrap(i);
    m_WordWidth += advance;
    m_Pen.x += advance;
    m_LineWidth += advance;
    m_Previous = character;
}

// Moves the pen without testing the wrap width, so spaces may run past the edge; the next visible
// character or tab decides about the break. In a run only the first space sets m_WordEnd, so
// trailing spaces do not count when a wrapped line is aligned.
void TextMeshGenerator::Layout::Space(int32_t i)
{
    const float advance = Round(m_Font.Advance(kSpace, Top().size, Top().style, m_Result.m_RenderScale));
    m_Advances[size_t(i)] = advance;
    DegenerateQuad(i, m_Pen.x, m_Pen.y, advance);
    if (m_WhiteSpaceRun++ == 0)
        m_WordEnd = i - 1;
    m_LineWidth += advance;
    m_WordWidth = 0.0f;
    m_Pen.x += advance;
}

// A tab counts with the word before it (a space does not) and moves to the
// next stop; a pen exactly on a stop moves a whole stop on.
void TextMeshGenerator::Layout::Tab(int32_t i)
{
    if (m_WhiteSpaceRun++ == 0)
        m_WordEnd = i;
    float stop = 0.0f;
    float x = m_Pen.x;
    if (m_TabWidth > 0)
    {
        // With stops 32 apart, a pen at 40 goes to (floor(1.25) + 1) * 32 = 64, and a pen at 32
        // goes to 64 as well.
        stop = (std::floor(m_Pen.x / float(m_TabWidth)) + 1.0f) * float(m_TabWidth);
        x = Round(stop);
    }
    m_Advances[size_t(i)] = x - m_Pen.x;
    m_Pen.x = x;
    m_LineWidth = x;
    DegenerateQuad(i, x, m_Pen.y, 0.0f);
    m_WordWidth = 0.0f;
    if (m_TabWidth > 0 && m_Result.m_WrapWidth > 0.0f && stop > m_Result.m_WrapWidth)
        Wrap(i);
}

// Closes the line at a line feed or at the end of the text. The line feed moves with its line but
// is left out of the measured extent, and its size counts for the height, so an empty line is as
// high as the current format makes it.
void TextMeshGenerator::Layout::LineFeed(int32_t i)
{
    DegenerateQuad(i, m_Pen.x, m_Pen.y, 0.0f);
    m_Advances[size_t(i)] = 0.0f;
    Align(m_LineStart, i - 1, i);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    FinishLine(m_LineStart, i + 1);
    m_Pen.x = 0.0f;
    m_LineWidth = 0.0f;
    m_WhiteSpaceRun = 0;
    m_WordStart = m_WordEnd = m_LineStart = i + 1;
}

// Adds the triangles (1, 2, 0) and (2, 3, 0) of slot i to its material's list. Prepare's limit on
// the length keeps i * 4 + 3 within 16 bits.
void TextMeshGenerator::Layout::AddTriangles(int32_t i, int32_t material)
{
    const auto base = uint16_t(i * 4);
    const uint16_t indices[6] = {uint16_t(base + 1), uint16_t(base + 2), base,
                                 uint16_t(base + 2), uint16_t(base + 3), base};
    dynamic_array<uint16_t>& list = m_Indices[std::clamp(material, 0, kMaxTextMaterials - 1)];
    for (uint16_t index : indices)
        list.push_back(index);
}

void TextMeshGenerator::Layout::StartWordIfPending(int32_t i)
{
    if (m_WhiteSpaceRun > 0)
    {
        m_WhiteSpaceRun = 0;
        m_WordStart = i;
        m_WordStartX = m_Pen.x;
    }
}

// Character i does not fit: the line ends before the word that holds it, or
// inside the word when the word is all the line has. A line's first
// character always stays on it, however wide.
void TextMeshGenerator::Layout::Wrap(int32_t i)
{
    // Without this exit a character wider than the wrap width would move to a new line each time
    // and leave empty lines behind.
    if (i == m_LineStart)
        return;
    // The word fills the line from its start, so it is split: character i begins the new word and
    // the ones before it stay.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        m_WordEnd = i - 1;
        Align(m_LineStart, i - 1, i - 1);
    }
    else
        Align(m_LineStart, m_WordEnd, m_WordStart - 1);
    // The finished line counts as wide as the x where the next word began, with the white space
    // between them included.
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    const float dy = FinishLine(m_LineStart, m_WordStart);
    // FinishLine has moved the old line and the pen down, but the word was laid out before that
    // and needs the same dy. With a wrap width of 100, a word starting at 60, the pen at 90 and an
    // advance of 20, the word moves left by 60 and the pen goes to 30; the caller then adds the
    // 20.
    Move(m_WordStart, i, -m_WordStartX, dy);
    m_Pen.x -= m_WordStartX;
    // The width of the word without character i, whose advance the caller adds after the call.
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordEnd = m_WordStart;
    m_WordStartX = 0.0f;
}

// Shifts the line so that x = 0 is its left edge, its middle or its right edge. The extent is
// measured up to extentEnd, but characters up to shiftEnd move along, so trailing white space goes
// with its line. An empty range is left alone. A centred line from 0 to 80 moves by -40.
void TextMeshGenerator::Layout::Align(int32_t first, int32_t extentEnd, int32_t shiftEnd)
{
    if (extentEnd < first)
        return;
    const float left = m_Positions[size_t(first)].x;
    const float right = m_Positions[size_t(extentEnd)].x + m_Advances[size_t(extentEnd)];
    float shift = 0.0f;
    switch (m_Result.m_Alignment)
    {
    case 0: shift = -left; break;
    case 1: shift = -(left + right) / 2.0f; break;
    case 2: shift = -right; break;
    default: return;
    }
    Move(first, shiftEnd, Round(shift), 0.0f);
}

// Moves the finished line [first, end) down by its advance and returns it.
float TextMeshGenerator::Layout::FinishLine(int32_t first, int32_t end)
{
    float size = 0.0f;
    // The largest character sets the metrics of the whole line; hidden characters have size 0 and
    // do not count.
    for (int32_t k = first; k < end; ++k)
        size = std::max(size, m_Sizes[size_t(k)]);
    const float ascent = Round(m_Font.Scale(m_Font.ascent, size));
    const float descent = Round(m_Font.Scale(m_Font.descent, size));
    const float lineSpacing = m_Font.Scale(m_Font.lineSpacing, size);
    const float leading = Round(lineSpacing) - (ascent - descent);
    const float advance =
        m_Lines.empty() ? ascent : Round(m_Result.m_LineSpacing * (leading + ascent - m_PreviousDescent));
    Move(first, end - 1, 0.0f, advance);
    m_Pen.y += advance;
    m_MinY = std::min(m_MinY, m_Pen.y - ascent);
    m_MaxY = std::max(m_MaxY, m_Pen.y - descent);
    // Read by the next line, whose distance depends on how far this one reaches below its
    // baseline.
    m_PreviousDescent = descent;
    m_Lines.push_back(TextLineInfo{first, int32_t(lineSpacing), m_Pen.y - ascent, leading});
    return advance;
}

// Moves the quads and the cursor positions together, both ends included, so the two stay in step.
// An empty range does nothing.
void TextMeshGenerator::Layout::Move(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t k = first; k <= last; ++k)
    {
        m_Positions[size_t(k)].x += dx;
        m_Positions[size_t(k)].y += dy;
        TextVertex* quad = Quad(k);
        for (int v = 0; v < 4; ++v)
        {
            quad[v].position.x += dx;
            quad[v].position.y += dy;
        }
    }
}

// Vertices 0 and 3 at (x, y), 1 and 2 `width` to the right: no area.
void TextMeshGenerator::Layout::DegenerateQuad(int32_t i, float x, float y, float width)
{
    TextVertex* quad = Quad(i);
    quad[0].position = quad[3].position = Vector3f(x, y, m_Pen.z);
    quad[1].position = quad[2].position = Vector3f(x + width, y, m_Pen.z);
}

// Call it after Run. The x range follows the alignment, since Align has placed the lines around x
// = 0: for a width of 100 it is 0 to 100, -50 to 50 or -100 to 0. An unknown alignment gives a
// width of 0.
Rectf TextMeshGenerator::Layout::Bounds() const
{
    const float top = Round(m_MinY);
    const float height = Round(m_MaxY) - top;
    switch (m_Result.m_Alignment)
    {
    case 0: return Rectf(0.0f, top, Round(m_MaxLineWidth), height);
    case 1: return Rectf(Round(-(m_MaxLineWidth / 2.0f)), top, Round(m_MaxLineWidth), height);
    case 2: return Rectf(Round(-m_MaxLineWidth), top, Round(std::fabs(m_MaxLineWidth)), height);
    default: return Rectf(0.0f, top, 0.0f, height);
    }
}

// --- the mesh --------------------------------------------------------------------------------

void TextMeshGenerator::Layout::FillMesh(Mesh& mesh) const
{
    // The cap is 16383 slots of four vertices, the most that 16-bit indices can address in whole
    // quads.
    const auto count = uint32_t(std::min<size_t>(m_Vertices.size(), kMaxTextVertices));
    const uint32_t channels = 1u << kShaderChannelVertex | 1u << kShaderChannelColor | 1u << kShaderChannelTexCoord0;
    // Sizes the vertex data before the iterators below are taken from it, as they write straight
    // into that storage.
    mesh.ResizeVertices(count, channels, 0, kDefaultVertexChannelFormats, mesh.GetStreamsLayoutForResize());
    const VertexData& data = mesh.GetVertexData();
    StrideIterator<Vector3f> position =
        GetVertexChannelIterator<Vector3f>(data, kShaderChannelVertex, kChannelFormatFloat, 3);
    StrideIterator<Vector2f> uv =
        GetVertexChannelIterator<Vector2f>(data, kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    colors.resize_uninitialized(count);
    for (uint32_t v = 0; v < count; ++v, ++position, ++uv)
    {
        *position = m_Vertices[v].position;
        *uv = m_Vertices[v].uv;
        colors[v] = m_Vertices[v].color;
    }
    // Through the colour setter, which keeps the colours-in-device-order
    // flag as the capabilities want it.
    mesh.SetColors32(colors.data(), count);

    // The submeshes must exist before indices are set in them. A material without triangles is
    // skipped.
    mesh.SetSubMeshCount(uint32_t(m_MaterialCount), false);
    for (int32_t material = 0; material < m_MaterialCount; ++material)
        if (!m_Indices[material].empty())
            mesh.SetIndices(m_Indices[material].data(), uint32_t(m_Indices[material].size()), material, 0, false);
    const Rectf& rect = m_Result.m_Rect;
    // The box takes a centre and half sizes: a rectangle at 0, 0 of 100 by 20 gives the centre
    // (50, 10) and the extents (50, 10), flat in z.
    mesh.SetBounds(AABB(Vector3f(rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, 0.0f),
                        Vector3f(rect.width / 2.0f, rect.height / 2.0f, 0.0f)));
    mesh.SetChannelsDirty(channels, false);
}

// --- the result ------------------------------------------------------------------------------

TextMeshGenerator::TextMeshGenerator(const uint16_t* text, int32_t length, int32_t fontInstanceID,
                                     const Settings& settings)
    : m_FontInstanceID(fontInstanceID), m_Anchor(settings.anchor), m_PixelCorrect(settings.pixelCorrect),
      m_WrapWidth(settings.wrapWidth), m_Alignment(settings.alignment), m_LineSpacing(settings.lineSpacing),
      m_TabSize(settings.tabSize), m_RichText(settings.richText), m_FontSize(settings.fontSize),
      m_RenderScale(settings.renderScale), m_FontStyle(settings.fontStyle), m_Color(settings.color),
      m_Text(kMemUTF16String), m_CursorPositions(kMemDynamicArray)
{
    // The text is copied because the result outlives the call and Matches compares against it
    // later. A negative length counts as empty.
    m_Text.assign(text, text + std::max(length, 0));
}

TextMeshGenerator::~TextMeshGenerator()
{
    // Looked up by id, so a mesh that is already gone is not destroyed a second time.
    if (Object* mesh = m_MeshID != 0 ? InstanceIDToObject(m_MeshID) : nullptr)
        DestroySingleObject(mesh);
}

Mesh* TextMeshGenerator::GetMesh() const
{
    Object* object = m_MeshID != 0 ? InstanceIDToObject(m_MeshID) : nullptr;
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

bool TextMeshGenerator::Matches(const uint16_t* text, int32_t length, int32_t fontInstanceID,
                                const Settings& settings) const
{
    if (m_FontInstanceID != fontInstanceID)
        return false;
    // A request for any anchor accepts a cached result whatever its anchor and alignment are; all
    // the other settings must still be equal.
    if (settings.anchor != kAnyAnchor && (m_Anchor != settings.anchor || m_Alignment != settings.alignment))
        return false;
    return m_WrapWidth == settings.wrapWidth && m_TabSize == settings.tabSize &&
           m_LineSpacing == settings.lineSpacing && int32_t(m_Text.size()) == length &&
           (length == 0 || std::memcmp(m_Text.data(), text, size_t(length) * sizeof(uint16_t)) == 0) &&
           m_FontSize == settings.fontSize && m_RenderScale == settings.renderScale &&
           m_FontStyle == settings.fontStyle && m_RichText == settings.richText &&
           m_PixelCorrect == settings.pixelCorrect && m_Color == settings.color;
}

// Lays the text out and fills the mesh, which is made on first use and cleared for reuse after
// that. The font is found again by its id, so one that has gone away leads to a layout without
// glyphs.
void TextMeshGenerator::Generate()
{
    Font* font = ResolveFont(m_FontInstanceID);
    Layout layout(*this, font != nullptr ? &font->GetImpl() : nullptr);
    layout.Prepare();
    layout.Run();
    m_Rect = layout.Bounds();

    Mesh* mesh = GetMesh();
    if (mesh != nullptr)
        mesh->Clear(true);
    else
    {
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        mesh->SetHideFlags(kTextMeshHideFlags);
        mesh->SetInternalMesh();
        m_MeshID = mesh->GetInstanceID();
    }
    layout.FillMesh(*mesh);
    // The layout ends with this method, so the positions are copied for the cursor queries.
    m_CursorPositions.assign(layout.GetPositions().begin(), layout.GetPositions().end());
}

// --- the cache ---------------------------------------------------------------------------------

TextMeshGenerator* TextMeshGenerator::Get(const uint16_t* text, int32_t length, FontImpl* font,
                                          const Settings& requested)
{
    ASSERT_MAIN_THREAD();
    if (font == nullptr)
        font = GetBuiltinFontImpl();
    const int32_t fontID = font != nullptr ? font->GetOwner().GetInstanceID() : 0;
    const bool dynamic = font != nullptr && font->IsDynamic();
    if (text == nullptr)
        length = 0;

    Settings settings = requested;
    // Such a font has one fixed size and style, so overrides are dropped here and do not split the
    // cache. The warning below tests the original request, and comes only when a new result is
    // made.
    if (!dynamic)
        settings.fontSize = settings.fontStyle = 0;
    // Below 0 a size has no meaning: the font's own size.
    settings.fontSize = std::clamp(settings.fontSize, 0, kMaxFontPixelSize);
    if (settings.anchor >= 0 && settings.anchor <= 8 && settings.alignment == kAlignFromAnchor)
        settings.alignment = settings.anchor % 3;

    const int32_t frame = CurrentFrame();
    for (TextMeshGenerator* cached : GetCache())
        if (cached->Matches(text, length, fontID, settings))
        {
            cached->m_LastUsedFrame = frame;
            return cached;
        }

    if ((requested.fontSize != 0 || requested.fontStyle != 0) && !dynamic)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    // The wildcard is meant for the search alone; a stored result needs an anchor that
    // GetTextOffset can place.
    if (settings.anchor == kAnyAnchor)
        settings.anchor = 0;
    auto* result = OMBRA_NEW(TextMeshGenerator, kMemNewDelete)(text, length, fontID, settings);
    result->Generate();
    result->m_LastUsedFrame = CurrentFrame();
    // Entered only after Generate, so code reached during generation cannot find a half-made
    // result. The cache is fetched anew because a Flush in the meantime would have replaced it.
    GetCache().push_back(result);
    return result;
}

void TextMeshGenerator::GarbageCollect()
{
    if (s_Cache == nullptr)
        return;
    const int32_t frame = CurrentFrame();
    TextMeshCache& cache = *s_Cache;
    // Runs backwards so that erasing an entry does not shift the ones still to be visited.
    for (size_t k = cache.size(); k-- > 0;)
    {
        TextMeshGenerator* result = cache[k];
        // A result last used in frame 100 stays through frame 105 and goes in frame 106. The
        // 64-bit difference cannot overflow.
        if (int64_t(frame) - int64_t(result->m_LastUsedFrame) <= kUnusedFrames)
            continue;
        cache.erase(cache.begin() + k);
        OMBRA_DELETE(result, kMemNewDelete);
    }
}

void TextMeshGenerator::Flush()
{
    if (s_Cache == nullptr)
        return;
    // Taken out first: destroying a mesh may reach code that asks the cache.
    TextMeshCache* cache = s_Cache;
    s_Cache = nullptr;
    // A Get reached from these deletions makes a new cache through GetCache and does not touch the
    // list being emptied.
    for (size_t k = cache->size(); k-- > 0;)
        OMBRA_DELETE((*cache)[k], kMemNewDelete);
    OMBRA_DELETE(cache, kMemUtility);
}

int32_t TextMeshGenerator::GetCachedCount()
{
    return s_Cache != nullptr ? int32_t(s_Cache->size()) : 0;
}

// --- cursors -----------------------------------------------------------------------------------

Vector2f TextMeshGenerator::GetTextOffset(const TextMeshGenerator& generator, const Rectf& rect)
{
    const int32_t anchor = generator.m_Anchor;
    if (anchor < 0 || anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const float textHeight = generator.m_Rect.height;
    float x = rect.x, y = rect.y;
    switch (anchor % 3)
    {
    case 1: x = rect.x + rect.width / 2.0f; break;
    case 2: x = rect.x + rect.width; break;
    default: break;
    }
    switch (anchor / 3)
    {
    case 1: y = (rect.y + (rect.y + rect.height) - textHeight) / 2.0f; break;
    case 2: y = rect.y + rect.height - textHeight; break;
    default: break;
    }
    if (generator.m_PixelCorrect)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator::GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    const auto& positions = generator.m_CursorPositions;
    if (positions.empty())
        return GetTextOffset(generator, rect);
    // An index equal to the text's length is valid: it is the cursor after the last character.
    // Anything outside goes to the nearer end.
    index = index < 0 ? 0 : std::min(index, int32_t(generator.m_Text.size()));
    if (int64_t(index) * 4 + 4 > 65535)
        index = kMaxTextMeshCharacters;
    // The last guard for a cut text, which has fewer positions than characters.
    index = std::min(index, int32_t(positions.size()) - 1);
    const Vector2f offset = GetTextOffset(generator, rect);
    return Vector2f(positions[size_t(index)].x + offset.x, positions[size_t(index)].y + offset.y);
}

// A binary search over the cursor positions: lines by y, then the cursor
// whose half-way marks to its neighbours on the line enclose the point.
int32_t TextMeshGenerator::GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect,
                                                    const Vector2f& point)
{
    const Vector2f offset = GetTextOffset(generator, rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    // Stays 0 without a font. No line can then enclose the point, and the search ends at the last
    // cursor that is not below it.
    float lineHeight = 0.0f;
    if (Font* font = ResolveFont(generator.m_FontInstanceID))
    {
        lineHeight = FontMetrics(&font->GetImpl()).Scale(font->GetLineSpacing(), float(generator.m_FontSize));
        if (generator.m_PixelCorrect)
            lineHeight = std::floor(lineHeight + 0.5f);
    }

    const auto& positions = generator.m_CursorPositions;
    const auto count = int32_t(positions.size());
    int32_t low = 0, high = count - 1;
    while (low <= high)
    {
        const int32_t middle = (low + high) / 2;
        const Vector2f& at = positions[size_t(middle)];
        // A line holds the point when its top is at or above it and less than one line height
        // away; the other two cases go on to the lines below or above.
        if (at.y <= p.y - lineHeight)
            low = middle + 1;
        else if (at.y > p.y)
            high = middle - 1;
        else
        {
            // At the end of a line there is no neighbour to share a mark with, so a far x is used
            // and the mark lies about 5000 away. The start of a line does the same on the left.
            const float next = middle + 1 < count && positions[size_t(middle) + 1].y == at.y
                                   ? positions[size_t(middle) + 1].x
                                   : 10000.0f;
            if ((at.x + next) / 2.0f < p.x)
            {
                low = middle + 1;
                continue;
            }
            const float previous =
                middle > 0 && positions[size_t(middle) - 1].y == at.y ? positions[size_t(middle) - 1].x : -10000.0f;
            // With cursors at 0, 10 and 20, a point at x = 14 lies between the marks 5 and 15 of
            // the middle one, so index 1 is returned.
            if ((at.x + previous) / 2.0f <= p.x)
                return middle;
            high = middle - 1;
        }
    }
    // When no cursor encloses the point, high is the last one ordered before it: the end of the
    // text for a point below it, and -1, turned into 0, for a point above it or an empty list.
    return high < 0 ? 0 : high;
}
