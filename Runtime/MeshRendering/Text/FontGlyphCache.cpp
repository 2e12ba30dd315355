// The dynamic font's glyph cache: lookups by (glyph index, size, style,
// render scale), rendering missing glyphs through FreeType, packing them into
// the font texture, and growing or rebuilding that texture when it is full.
//
// Index: keys and lookups; requests; rendering; packing; the texture.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Text/FontFaces.h"
#include "Runtime/MeshRendering/Text/TextFormat.h"
#include "Runtime/MeshRendering/Text/TextMesh.h"
#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextRendering
{
namespace
{
// Depth of the mesh rebuilds started by RequestCharactersInTexture. If rebuilding meshes leads to
// another request that rebuilds a texture, only the outermost request brings this back to zero and
// announces the change.
int32_t s_RebuildNesting = 0;
// One conversion buffer shared by all fonts. Each conversion overwrites it, so a RenderedGlyph
// that points here has to be consumed before the next non-grey glyph is rendered.
FT_Bitmap s_ConversionBitmap;
bool s_ConversionBitmapInitialized = false;

// The smallest power of two not below v (0 gives 0).
uint32_t NextPowerOfTwo(uint32_t v)
{
    // Subtracting one first keeps exact powers unchanged; the shifts then copy the top set bit
    // into every lower one. 100 gives 99, smeared to 127, plus 1 is 128. For 0 the subtraction
    // wraps to all ones and the final addition wraps back to 0.
    uint32_t u = v - 1;
    u |= u >> 16;
    u |= u >> 8;
    u |= u >> 4;
    u |= u >> 2;
    u |= u >> 1;
    return u + 1;
}

int TextureSizeLimit()
{
    return std::min(GetGraphicsCaps().maxTextureSize, kMaxFontTextureSize);
}

// FreeType load flags by rendering mode: smooth unhinted, hinted, monochrome,
// and smooth unhinted again.
int32_t LoadFlagsForRenderingMode(int32_t mode)
{
    // Besides hinting, the flags carry the render mode in bits 16 to 19, which RenderGlyph
    // extracts again. FT_LOAD_TARGET_MONO sets those bits; the other flags used here leave them
    // zero, which is the normal smooth mode.
    switch (mode)
    {
    case 0:
    case 3: return FT_LOAD_NO_HINTING;
    case 1: return FT_LOAD_DEFAULT;
    case 2: return FT_LOAD_TARGET_MONO;
    default: ErrorString("Unknown font rendering mode."); return FT_LOAD_NO_HINTING;
    }
}

// Null covers both an ID without an object and an object that is not a Texture2D, so callers need
// just one check.
Texture2D* ResolveTexture2D(int32_t instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

Font* GetBuiltinFont()
{
    return static_cast<Font*>(GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf"));
}
}  // namespace

void ReleaseGlyphConversionBitmap(FT_LibraryRec_* library)
{
    if (s_ConversionBitmapInitialized)
    {
        // FT_Bitmap_Done frees through the library's own allocator, so this has to run while the
        // library still exists. Clearing the flag lets a later conversion initialise the bitmap
        // again.
        if (library != nullptr)
            FT_Bitmap_Done(library, &s_ConversionBitmap);
        s_ConversionBitmapInitialized = false;
    }
}

// A rendered glyph: its pixels (owned by FreeType or by `storage`), sizes,
// quad and advance.
struct FontImpl::RenderedGlyph
{
    // Borrowed memory: the face's glyph slot or the shared conversion bitmap. The next glyph
    // loaded into that face or the next conversion invalidates it. Null for a glyph without
    // pixels, such as a space.
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t rows = 0;
    // Bytes from one row to the next, always as a positive number; it can exceed the width when
    // rows are padded.
    int32_t pitch = 0;
    // In layout units, meaning pixels divided by the render scale. The y is the top edge and the
    // height is negative.
    Rectf vert;
    float advance = 0.0f;
};

// The keys of one request: sorted and unique in cache order, with the
// largest size and the sum of squared sizes of its keys.
class FontImpl::RequestSet
{
public:
    explicit RequestSet(size_t capacity) { m_Keys.reserve(capacity); }

    void Add(const CharacterInfo& key)
    {
        // The lower bound is both the duplicate test and the insertion point. A duplicate returns
        // before the totals change, so a glyph that occurs ten times in a text counts once.
        auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), key, GlyphKeyLess());
        if (it != m_Keys.end() && !GlyphKeyLess()(key, *it))
            return;
        m_Keys.insert(it, key);
        m_LargestSize = std::max(m_LargestSize, key.size);
        // Squared size stands in for the area a glyph needs: keys of size 16 and 32 add up to 256
        // + 1024 = 1280. The texture estimate is built on this sum.
        m_SizeSum += double(key.size) * double(key.size);
    }
    bool Contains(const CharacterInfo& key) const
    {
        return std::binary_search(m_Keys.begin(), m_Keys.end(), key, GlyphKeyLess());
    }
    size_t size() const { return m_Keys.size(); }
    const CharacterInfo& operator[](size_t i) const { return m_Keys[i]; }
    int32_t LargestSize() const { return m_LargestSize; }
    double SizeSum() const { return m_SizeSum; }

private:
    std::vector<CharacterInfo> m_Keys;
    int32_t m_LargestSize = 0;
    double m_SizeSum = 0.0;
};

// --- keys and lookups ----------------------------------------------------------------------------

int32_t FontImpl::CurrentFrame() const
{
    // Without player services the frame is 0, so all glyphs stamped in that state count as used in
    // the current frame.
    PlayerServices* services = GetPlayerServices();
    const TimeManagerInterface* time = services != nullptr ? services->GetTimeManager() : nullptr;
    return time != nullptr ? time->GetFrameCount() : 0;
}

int32_t FontImpl::GetCharacterIndex(uint16_t character) const
{
    // Case conversion happens here, before the index is formed, so both cases share one cached
    // glyph. With mode 1 and a start offset of 32, 'a' (97) becomes 65 and gives index 33, the
    // same as 'A'.
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        int32_t code = int8_t(character & 0xFF);
        if (m_ConvertCase == 1 && code >= 'a' && code <= 'z')
            code -= 32;
        else if (m_ConvertCase == 2 && code >= 'A' && code <= 'Z')
            code += 32;
        return code - m_AsciiStartOffset;
    }
    return int32_t(character) - m_AsciiStartOffset;
}

void FontImpl::NormalizeSizeAndStyle(int32_t& size, int32_t& style, uint32_t* dropped) const
{
    // A dynamic font can render any size and style, so nothing is dropped. This return also leaves
    // *dropped unwritten; a caller that reads it must initialise it first.
    if (IsDynamic())
        return;
    // Bit 0 reports a dropped size, bit 1 a dropped style.
    uint32_t flags = 0;
    if (size != m_Owner.GetFontSize())
    {
        size = 0;
        flags |= 1;
    }
    if (style != 0)
    {
        style = 0;
        flags |= 2;
    }
    if (dropped != nullptr)
        *dropped = flags;
}

CharacterInfo FontImpl::MakeLookupKey(uint16_t character, int32_t size, int32_t style, uint32_t* dropped,
                                      float scale) const
{
    CharacterInfo key;
    // A character below the start offset gives a negative index that wraps in the unsigned key.
    // Adding the offset back in 32-bit arithmetic restores the character, which the request code
    // relies on.
    key.index = uint32_t(GetCharacterIndex(character));
    // The default size is filled in before normalising, so asking for size 0 is not reported as a
    // dropped size.
    if (size == 0)
        size = m_Owner.GetFontSize();
    // The same clamp as in ForEachRequestedCharacter; if the two differed, an oversized glyph
    // would be stored under one key and looked up under another.
    size = std::min(size, kMaxFontPixelSize);
    NormalizeSizeAndStyle(size, style, dropped);
    key.size = size;
    key.style = style;
    key.scale = scale;
    return key;
}

// Relies on the cache being sorted by GlyphKeyLess. The result points into the cache, so it must
// not be kept across an insertion or a texture reset.
CharacterInfo* FontImpl::FindGlyph(const CharacterInfo& key)
{
    auto it = std::lower_bound(m_GlyphCache.begin(), m_GlyphCache.end(), key, GlyphKeyLess());
    return it != m_GlyphCache.end() && !GlyphKeyLess()(key, *it) ? &*it : nullptr;
}

void FontImpl::InsertIntoCache(const CharacterInfo& record)
{
    auto it = std::lower_bound(m_GlyphCache.begin(), m_GlyphCache.end(), record, GlyphKeyLess());
    // The first record of a key wins; a later one with an equal key is ignored.
    if (it == m_GlyphCache.end() || GlyphKeyLess()(record, *it))
        m_GlyphCache.insert(it, record);
}

const CharacterInfo* FontImpl::FindCharacterInTexture(uint16_t character, int32_t size, int32_t style,
                                                      uint32_t* dropped, float scale)
{
    CharacterInfo* glyph = FindGlyph(MakeLookupKey(character, size, style, dropped, scale));
    // The stamp is what carries a glyph through a texture rebuild: only glyphs used in the current
    // frame are added to the rebuilt set. GetCharacterRects and GetCharacterAdvance do not stamp,
    // so reading a quad does not keep its glyph.
    if (glyph != nullptr)
        glyph->lastUsedFrame = CurrentFrame();
    return glyph;
}

bool FontImpl::HasCharacterInTexture(uint16_t character, int32_t size, int32_t style, uint32_t* dropped, float scale)
{
    // Goes through FindCharacterInTexture on purpose of its side effect: a positive answer also
    // marks the glyph as used in this frame.
    return FindCharacterInTexture(character, size, style, dropped, scale) != nullptr;
}

void FontImpl::GetCharacterRects(uint16_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped,
                                 uint32_t* dropped, float scale)
{
    const CharacterInfo* glyph = FindGlyph(MakeLookupKey(character, size, style, dropped, scale));
    // A missing glyph yields empty rectangles and no flip, so a caller can't tell it from an empty
    // glyph by this call alone.
    vert = glyph != nullptr ? glyph->vert : Rectf();
    uv = glyph != nullptr ? glyph->uv : Rectf();
    flipped = glyph != nullptr && glyph->flipped;
}

float FontImpl::GetCharacterAdvance(uint16_t character, int32_t size, int32_t style, uint32_t* dropped, float scale)
{
    const CharacterInfo* glyph = FindGlyph(MakeLookupKey(character, size, style, dropped, scale));
    // Tracking is applied on reading, so the cached advance stays as rendered and a changed
    // tracking value needs no new glyphs.
    return glyph != nullptr ? glyph->advance * m_Tracking : 0.0f;
}

int32_t FontImpl::GetCharacterIndexAtWidth(const uint16_t* text, int32_t count, int32_t size, int32_t style,
                                           float width)
{
    RequestCharactersInTexture(text, count, 0, 0, nullptr, 1.0f);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float advance = GetCharacterAdvance(text[i], size, style, nullptr, 1.0f);
        // Zero stands for a missing glyph, but a glyph that really has no advance ends the search
        // with -1 as well.
        if (advance == 0.0f)
            return -1;
        sum += advance;
        // The comparison is strict, so a width exactly on a boundary belongs to the next
        // character. With advances of 10 and 10, widths 10 and 15 both give index 1, and 20 gives
        // the count, 2.
        if (width < sum)
            return i;
    }
    return count;
}

void FontImpl::AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint16_t character, bool flipped, int32_t size,
                                int32_t style, float advance, float scale)
{
    CharacterInfo record;
    // GetCharacterIndex is not used because a character coming from a request already has its case
    // converted.
    record.index = uint32_t(int32_t(character) - m_AsciiStartOffset);
    record.uv = uv;
    record.vert = vert;
    record.advance = advance;
    record.size = size != 0 ? size : m_Owner.GetFontSize();
    record.style = style;
    record.scale = scale;
    record.lastUsedFrame = CurrentFrame();
    record.flipped = flipped;
    // The list keeps records in the order added; the cache is the sorted copy for searching.
    // RebuildCharacterCache recreates the cache from the list, so a record must go into both.
    m_CharacterRects.push_back(record);
    InsertIntoCache(record);
}

void FontImpl::RebuildCharacterCache()
{
    m_GlyphCache.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = m_CharacterRects[i];
        // An index of -1 means the record's position in the list is its index. The value is
        // written back, so a second rebuild finds it resolved.
        if (record.index == uint32_t(-1))
            record.index = uint32_t(i);
        if (record.size == 0)
            record.size = m_Owner.GetFontSize();
        InsertIntoCache(record);
    }
}

// --- requests --------------------------------------------------------------------------------

// Walks the characters of a request with the size and style in force at
// each: markup changes apply as layout applies them, and a tag's own units
// are skipped. Calls visit(character, key size, style) until it answers false;
// returns false when it did.
template <class Visit>
bool FontImpl::ForEachRequestedCharacter(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                         const dynamic_array<TextFormatChange>* changes, Visit&& visit) const
{
    TextFormatStack stack(kMemTempAlloc);
    TextFormat base;
    base.style = style;
    base.size = size;
    // The base format stays at the bottom of the stack and supplies size and style wherever no tag
    // is in force.
    stack.push_back(base);
    size_t next = 0;
    const size_t changeCount = changes != nullptr ? changes->size() : 0;
    for (int32_t e = 0; e < count; ++e)
    {
        // Changes must be sorted by start. Skipping a tag's length inside the loop lets adjacent
        // tags apply together: with tags of three units at 0 and 3, e moves from 0 to 3, then to
        // 6, and unit 6 is the first one visited.
        while (next < changeCount && (*changes)[next].start <= e)
        {
            const TextFormatChange& change = (*changes)[next++];
            ApplyFormatChange(stack, change);
            e += change.length;
        }
        // A tag at the end of the text can move e to count, where there is no character left to
        // read.
        if (e >= count)
            break;
        const TextFormat& top = stack.back();
        const int32_t keySize = std::min(top.size != 0 ? top.size : m_Owner.GetFontSize(), kMaxFontPixelSize);
        if (!visit(characters[e], keySize, top.style))
            return false;
    }
    return true;
}

// The common frame of a label: every character is already in the texture.
// Each is stamped as the full request would stamp it; the first missing one
// sends the request the long way.
bool FontImpl::AllCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                      const dynamic_array<TextFormatChange>* changes, float scale)
{
    return ForEachRequestedCharacter(
        characters, count, size, style, changes, [&](uint16_t unit, int32_t keySize, int32_t keyStyle) {
            // Adding the offset back to the index gives the character after case conversion, the
            // same form the slow path tests. Units below 32 are control characters and need no
            // glyph.
            const auto character = uint16_t(uint32_t(GetCharacterIndex(unit)) + uint32_t(m_AsciiStartOffset));
            return character < 32 || HasCharacterInTexture(character, keySize, keyStyle, nullptr, scale);
        });
}

bool FontImpl::RequestCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                          const dynamic_array<TextFormatChange>* changes, float scale)
{
    ASSERT_MAIN_THREAD();
    // A static font has a fixed set of characters, so there is nothing to render and the request
    // counts as met.
    if (!IsDynamic())
        return true;
    // A render scale of 0 or below has no glyph size; its quads would divide by it.
    if (!(scale > 0.0f))
        return false;
    // Without a texture object the cached coordinates refer to nothing, so the state is reset
    // before any glyph is looked up.
    if (InstanceIDToObject(m_Owner.GetTextureInstanceID()) == nullptr && !ResetCachedTexture())
        return false;
    if (AllCharactersInTexture(characters, count, size, style, changes, scale))
        return true;

    // A negative count would turn into a huge capacity if converted directly.
    RequestSet request(size_t(std::max(count, 0)));
    ForEachRequestedCharacter(characters, count, size, style, changes,
                              [&](uint16_t unit, int32_t keySize, int32_t keyStyle) {
                                  CharacterInfo key;
                                  // All keys are collected before anything is rendered, because a
                                  // rebuild needs the total size of the whole request.
                                  key.index = uint32_t(GetCharacterIndex(unit));
                                  key.size = keySize;
                                  key.style = keyStyle;
                                  key.scale = scale;
                                  request.Add(key);
                                  return true;
                              });

    bool rebuilt = false;
    for (size_t i = 0; i < request.size(); ++i)
    {
        const CharacterInfo key = request[i];
        const auto character = uint16_t(key.index + uint32_t(m_AsciiStartOffset));
        if (character < 32 || HasCharacterInTexture(character, key.size, key.style, nullptr, key.scale))
            continue;
        if (AddCharacterToTexture(character, key.size, key.style, key.scale))
            continue;

        // The texture is full: rebuild it with everything this frame uses,
        // grown to the estimate of what that needs.
        const int32_t grownFor = int32_t(std::floor(float(request.LargestSize()) * scale + 0.5f));
        if (!rebuilt)
        {
            const int32_t frame = CurrentFrame();
            double total = 0.0;
            for (const CharacterInfo& glyph : m_GlyphCache)
            {
                total += double(glyph.size) * double(glyph.size);
                // Glyphs used earlier in this frame join the request, since text already laid out
                // still needs them. Older ones are dropped and rendered again when next requested,
                // which may free enough room without growing.
                if (glyph.lastUsedFrame == frame && !request.Contains(glyph))
                {
                    CharacterInfo used;
                    used.index = glyph.index;
                    used.size = glyph.size;
                    used.style = glyph.style;
                    used.scale = glyph.scale;
                    request.Add(used);
                }
            }
            // Squared glyph size per texel achieved so far, used to predict the new need. If 25600
            // fills 256x256, density is 0.39; a request of 51200 then needs about 144179 texels
            // with the ten percent reserve, so the texture grows to 256x512 and then 512x512. An
            // empty cache assumes 2.
            const double density = total > 0.0 ? total / (double(m_TexWidth) * double(m_TexHeight)) : 2.0;
            double estimate = request.SizeSum() / density * 1.1 + 0.5;
            if (estimate < 0.0)
                estimate -= 0.99999994;
            const auto needed = int64_t(estimate);
            // Computed again because the glyphs just added may be larger than those requested.
            const int32_t largest = int32_t(std::floor(float(request.LargestSize()) * scale + 0.5f));
            const auto limit = unsigned(TextureSizeLimit());
            // Growth may carry a side past the limit. That ends this loop, and ResetCachedTexture
            // then reports the failure.
            while (needed > int64_t(uint64_t(m_TexWidth) * m_TexHeight) && std::max(m_TexWidth, m_TexHeight) <= limit)
                GrowTexture(largest);
        }
        else
        {
            // The estimate was too small, so each further failure doubles one side. This repeats
            // until everything fits or the limit check in ResetCachedTexture ends the request.
            GrowTexture(grownFor);
        }
        if (!ResetCachedTexture())
            return false;
        rebuilt = true;
        // The reset emptied the cache, so glyphs placed earlier in this loop are gone too. The
        // increment wraps this value to 0 and starts over.
        i = size_t(-1);  // the whole (enlarged) set again
    }

    if (rebuilt)
    {
        ++s_RebuildNesting;
        // Every glyph has moved, so meshes built with the old texture coordinates would show wrong
        // characters until they are rebuilt.
        RebuildAllTextMeshes();
        --s_RebuildNesting;
        if (s_RebuildNesting == 0)
            InvokeTextureRebuilt();
    }
    return true;
}

// --- rendering -----------------------------------------------------------------------------------

bool FontImpl::RenderGlyph(uint16_t character, int32_t size, int32_t style, float scale, RenderedGlyph& out)
{
    ASSERT_MAIN_THREAD();
    if (size == 0)
        size = m_Owner.GetFontSize();
    // A render scale of 0 or below would ask FreeType for no size at all.
    if (!(scale > 0.0f))
        return false;
    FontFace face = FindFaceForCharacter(style, character);
    if (face == nullptr)
    {
        // The built-in font is the last resort for a character this font has no face for. Its own
        // request does not search itself a second time.
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != &m_Owner)
            face = builtin->GetImpl().FindFaceForCharacter(style, character);
    }
    if (face == nullptr)
        return false;

    FT_Matrix transform;
    // Bold and italic are imitated only when the face lacks them. In 16.16 fixed point, 0x14000
    // widens by 1.25 and 0x4000 slants by a quarter of the height. The transform is set for plain
    // text too, because the face keeps the one from its previous use.
    transform.xx = (style & kStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0 ? 0x14000 : 0x10000;
    transform.xy = (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0 ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    FT_Set_Transform(face, &transform, nullptr);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: size 16 at scale 1.5
    // is passed as 1536, meaning 24 pixels.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(float(size) * scale * 64.0f), 72, 72);

    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    // Glyph 0 is the face's placeholder for unknown characters, which should not end up in the
    // texture.
    if (glyph == 0)
        return false;
    const int32_t flags = LoadFlagsForRenderingMode(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // Bitmap strikes arrive already rendered; only outlines need this step.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((flags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_ConversionBitmapInitialized)
        {
            FT_Bitmap_Init(&s_ConversionBitmap);
            s_ConversionBitmapInitialized = true;
        }
        if (FT_Bitmap_Convert(GetFreeTypeLibrary(), bitmap, &s_ConversionBitmap, 4) != 0)
            return false;
        const int grays = s_ConversionBitmap.num_grays;
        // A count of 0 or 1 would divide by zero: such a bitmap is kept as it is.
        if (grays != 256 && grays > 1)
        {
            const size_t bytes = size_t(s_ConversionBitmap.rows) * size_t(std::abs(s_ConversionBitmap.pitch));
            for (size_t i = 0; i < bytes; ++i)
                s_ConversionBitmap.buffer[i] =
                    uint8_t(int((1.0f / float(grays - 1)) * 255.0f * float(s_ConversionBitmap.buffer[i])));
        }
        bitmap = &s_ConversionBitmap;
    }
    out.width = int32_t(bitmap->width);
    out.rows = int32_t(bitmap->rows);
    out.pitch = std::abs(bitmap->pitch);
    // Dividing by the scale returns to layout units, so a glyph rendered at double resolution
    // covers the same area: 30 rows at scale 2 give a height of -15.
    out.vert = Rectf(float(slot->bitmap_left) / scale, float(slot->bitmap_top) / scale, float(out.width) / scale,
                     -(float(out.rows) / scale));
    // The advance is in 1/64 pixel and is rounded to a whole layout unit: 1690 at scale 2 is 26.4
    // pixels, 13.2 units, and becomes 13.
    out.advance = std::floor((float(slot->metrics.horiAdvance) / 64.0f) / scale + 0.5f);
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}

bool FontImpl::AddCharacterToTexture(uint16_t character, int32_t size, int32_t style, float scale)
{
    RenderedGlyph glyph;
    // The result is ignored on purpose: a failed render leaves the glyph empty, and the empty
    // record is cached, so the character isn't tried again on each request. The default style
    // affects only rendering; the record keeps the requested style, under which lookups search.
    RenderGlyph(character, size, style | int32_t(m_DefaultStyle), scale, glyph);
    int32_t width = glyph.width, rows = glyph.rows, pitch = glyph.pitch;
    if (glyph.pixels == nullptr && width * rows != 0)
    {
        width = rows = 0;
        glyph.advance = 0.0f;
    }

    // Glyphs lie upright in the texture: a wide one is turned a quarter.
    const uint8_t* pixels = glyph.pixels;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    bool flipped = false;
    if (width > rows)
    {
        packed.resize_uninitialized(size_t(width) * size_t(rows));
        // The pixel in column i of row k moves to row width-1-i, column rows-1-k. In a 3x2 glyph
        // the first pixel lands at index 2*2+1 = 5, the last. The quad keeps its unturned size,
        // and the flipped mark tells its user about the turn.
        for (int32_t k = 0; k < rows; ++k)
            for (int32_t i = 0; i < width; ++i)
                packed[size_t(width - 1 - i) * size_t(rows) + size_t(rows - 1 - k)] =
                    pixels != nullptr ? pixels[size_t(k) * size_t(pitch) + size_t(i)] : 0;
        std::swap(width, rows);
        pitch = width;
        flipped = true;
        pixels = packed.data();
    }
    else if (pitch > width && pixels != nullptr)
    {
        packed.resize_uninitialized(size_t(width) * size_t(rows));
        for (int32_t k = 0; k < rows; ++k)
            std::memcpy(&packed[size_t(k) * size_t(width)], pixels + size_t(k) * size_t(pitch), size_t(width));
        pitch = width;
        pixels = packed.data();
    }

    // Padding is counted in texels and the quad in layout units, hence the division. As the quad's
    // height is negative, subtracting from it enlarges the quad: 10 by -12 with padding 1 becomes
    // 12 by -14.
    const float padding = float(m_CharacterPadding) / scale;
    Rectf vert = glyph.vert;
    vert.x -= padding;
    vert.y += padding;
    vert.width += 2.0f * padding;
    vert.height -= 2.0f * padding;

    // Padding surrounds the glyph on both sides and belongs to its quad; spacing is added once and
    // only separates neighbours.
    const int32_t boxWidth = width + m_CharacterSpacing + 2 * m_CharacterPadding;
    const int32_t boxHeight = rows + m_CharacterSpacing + 2 * m_CharacterPadding;
    int32_t x = 0, y = 0;
    // Nothing has been recorded at this point, so the caller can rebuild the texture and try the
    // same glyph again.
    if (!PlaceBox(boxWidth, boxHeight, x, y))
        return false;

    // Areas are numbered along the texture's rows. With areas of 128 in a width of 256, area 3
    // gives 384: 384 % 256 puts it at x 128, and 384 / 256 = 1 puts it at y 128.
    const unsigned first = m_AreaSize * m_AreaNumber;
    const unsigned texX = unsigned(x) + first % m_TexWidth;
    const unsigned texY = unsigned(y) + m_AreaSize * (first / m_TexWidth);
    if (pixels != nullptr && width * rows != 0)
    {
        Texture2D* texture = ResolveTexture2D(m_Owner.GetTextureInstanceID());
        if (texture != nullptr)
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, pitch * rows, 0,
                                                  int(texX) + m_CharacterPadding, int(texY) + m_CharacterPadding, pitch,
                                                  rows, TextureFormatValue(kTexFormatAlpha8),
                                                  texture->GetActiveTextureColorSpace());
    }
    const float padded = 2.0f * float(m_CharacterPadding);
    // Starts at the far edge with a negative height, matching the direction of the quad. The
    // padding is included, the spacing is not.
    const Rectf uv(float(texX) / float(m_TexWidth), (float(texY) + float(rows) + padded) / float(m_TexHeight),
                   (float(width) + padded) / float(m_TexWidth), -(float(rows) + padded) / float(m_TexHeight));
    AddCharacterInfo(uv, vert, character, flipped, size, style, glyph.advance, scale);
    return true;
}

// --- packing -----------------------------------------------------------------------------------

bool FontImpl::PlaceBox(int32_t w, int32_t h, int32_t& outX, int32_t& outY)
{
    // The search resumes where the last box was placed. If that isn't the first candidate, the
    // list is scanned once more from the start before the area counts as full.
    bool fromFirst = m_SearchPosition == m_Candidates.begin();
    for (;;)
    {
        for (auto it = m_SearchPosition; it != m_Candidates.end(); ++it)
        {
            int32_t x = it->first, y = it->second;
            if (!IsRectFree(x, y, w, h))
                continue;
            // Slides the box left and then down until it touches something, closing gaps that the
            // candidate points leave. IsRectFree rejects negative coordinates, which stops both
            // loops at the area's edge.
            while (IsRectFree(x - 1, y, w, h))
                --x;
            while (IsRectFree(x, y - 1, w, h))
                --y;
            m_PlacedRects.push_back(PackedRect{x, y, w, h});
            // The position must stay valid through the insertions below, so the container may not
            // invalidate iterators when it grows.
            m_SearchPosition = m_Candidates.erase(it);
            // The box's two free corners become candidates: a 20x30 box at the origin adds (20, 0)
            // and (0, 30).
            if (unsigned(x + w) < m_AreaSize)
                m_Candidates.insert({x + w, y});
            if (unsigned(y + h) < m_AreaSize)
                m_Candidates.insert({x, y + h});
            outX = x;
            outY = y;
            return true;
        }
        if (!fromFirst)
        {
            m_SearchPosition = m_Candidates.begin();
            fromFirst = true;
            continue;
        }
        // A 256x512 texture with areas of 128 has 8 of them, numbered 0 to 7. Moving on forgets
        // the rectangles of the finished area, so its remaining gaps stay unused until the texture
        // is reset.
        if (m_AreaNumber + 1 >= (m_TexHeight / m_AreaSize) * (m_TexWidth / m_AreaSize))
            return false;
        ++m_AreaNumber;
        ResetPacking();
    }
}

bool FontImpl::IsRectFree(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    const auto area = int64_t(m_AreaSize);
    if (x < 0 || y < 0 || int64_t(x) + w > area || int64_t(y) + h > area)
        return false;
    for (const PackedRect& r : m_PlacedRects)
        if (r.x + r.width > x && r.y + r.height > y && r.x < x + w && r.y < y + h)
            return false;
    return true;
}

void FontImpl::ResetPacking()
{
    m_Candidates.clear();
    m_PlacedRects.clear();
    // Clearing invalidates the old search position, so it is taken anew from the origin, the only
    // candidate in an empty area.
    m_SearchPosition = m_Candidates.insert({0, 0}).first;
}

// --- the texture -----------------------------------------------------------------------------------

void FontImpl::GrowTexture(int32_t pixelSize)
{
    // Doubles the shorter side, or the height when they are equal: 256x256, 256x512, 512x512.
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // An area is at least four times the largest glyph, rounded up to a power of two, and no wider
    // than the texture: 50 pixels give 200, then 256.
    m_AreaSize = std::min(m_TexWidth, std::max(m_AreaSize, NextPowerOfTwo(uint32_t(std::max(pixelSize, 0)) * 4u)));
}

bool FontImpl::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    const int limit = TextureSizeLimit();
    // Checked before anything is cleared, so this failure leaves the cached records in place.
    if (m_TexWidth > unsigned(limit) || m_TexHeight > unsigned(limit))
    {
        ErrorStringFormat("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a "
                          "single texture (max size %i). Try using less text or a smaller font size.",
                          m_Owner.GetName(), limit);
        m_TexWidth = m_TexHeight = unsigned(limit);
        return false;
    }
    // Records and cache go together, as both hold coordinates in the old texture contents.
    m_CharacterRects.clear_dealloc();
    m_GlyphCache.clear();

    Texture2D* texture = ResolveTexture2D(m_Owner.GetTextureInstanceID());
    if (texture == nullptr)
        return false;
    if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8, 0, 1, -1))
        return false;
    texture->UploadTexture();

    const size_t bytes = size_t(m_TexWidth) * size_t(m_TexHeight);
    // Glyph uploads write only the glyph's own pixels, so the padding and spacing around them
    // depend on this fill with zeros.
    dynamic_array<uint8_t> zeros(kMemTempAlloc);
    zeros.resize_initialized(bytes, 0);
    GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), int(bytes), 0, 0, 0, int(m_TexWidth),
                                          int(m_TexHeight), TextureFormatValue(kTexFormatAlpha8),
                                          texture->GetActiveTextureColorSpace());
    ResetPacking();
    m_AreaNumber = 0;
    const auto fontSize = uint32_t(std::max(m_Owner.GetFontSize(), 0));
    // Starts from eight times the font's size, so 14 gives 112 and then 128; a larger area chosen
    // by GrowTexture is kept.
    m_AreaSize = std::min(m_TexWidth, std::max(m_AreaSize, NextPowerOfTwo(fontSize * 8u)));
    return true;
}

// --- process-wide routines ---------------------------------------------------------------------------

void RebuildAllTextMeshes()
{
    TextMeshGenerator::Flush();
    TextMesh::ApplyToAllTextMeshes();
}

void ResetAllFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Font>(), fonts, false);
    // Glyphs are not rendered here; they return through later requests. A font whose reset fails
    // doesn't hold up the others, and the meshes are rebuilt once, after all fonts are done.
    for (Object* font : fonts)
        static_cast<Font*>(font)->GetImpl().ResetCachedTexture();
    RebuildAllTextMeshes();
}
}  // namespace TextRendering
