#pragma once
// TextRendering::Font: the engine's font asset (class id 128), its
// implementation record FontImpl with the glyph cache, and the faces it
// renders from.
//
// Contract:
// - A static font carries a glyph sheet (m_Texture) and one CharacterInfo per
//   character; a dynamic font (m_ConvertCase == kDynamicFont) carries the bytes
//   of a font file and/or family names, renders glyphs on demand through
//   FreeType and packs them into its own alpha texture.
// - Everything here runs on the main thread: the glyph cache, the faces, the
//   process-wide FreeType library and system font map are unguarded.
// - RequestCharactersInTexture first, then GetCharacterRects and
//   GetCharacterAdvance. A request that rebuilds the texture invalidates every
//   rectangle handed out before; users are told through the managed
//   "InvokeTextureRebuilt_Internal" (once, after all characters are in).
// - The font texture never exceeds min(GraphicsCaps::maxTextureSize, 4096) in
//   either direction; a request that does not fit reports it and returns false.
// - Stored form version 5 (FontStoredForm.cpp); a dynamic font writes its
//   character rectangles empty. Older versions (4 and below: no descent; 3 and
//   below: grid fonts; 1: line spacing) are converted on checked reads.
// - Destruction closes the font's faces before its font data is freed.
//
// Index: glyph records; face keys; FontImpl (cache, faces, stored fields);
// the Font class; process-wide routines.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/MeshRendering/Text/TextFormat.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"

struct FT_FaceRec_;
class Texture;
class Material;

namespace TextRendering
{
class Font;

inline constexpr int32_t kDynamicFont = -2;  // m_ConvertCase of a dynamic font
inline constexpr int32_t kMaxFontPixelSize = 500;
inline constexpr int kMaxFontTextureSize = 4096;
inline constexpr int32_t kStyleBold = 1;
inline constexpr int32_t kStyleItalic = 2;

// --- glyph records ---------------------------------------------------------------

// One glyph: its rectangle in the font texture (uv, 0..1; negative height for
// rendered glyphs), its quad relative to the pen on the baseline (vert, pixels
// at render scale 1, negative height), its advance and the key it was made for.
struct CharacterInfo
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("CharacterInfo")
    static constexpr int kStoredVersion = 2;
    static constexpr size_t kMinimumStoredSize = 41;

    uint32_t index = uint32_t(-1);
    Rectf uv;
    Rectf vert;
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;
};

// Cache order: index ascending (unsigned), size ascending, style descending
// (unsigned), scale ascending. Records equal in all four are one glyph.
struct GlyphKeyLess
{
    bool operator()(const CharacterInfo& a, const CharacterInfo& b) const
    {
        if (a.index != b.index)
            return a.index < b.index;
        if (a.size != b.size)
            return a.size < b.size;
        if (a.style != b.style)
            return uint32_t(a.style) > uint32_t(b.style);
        return a.scale < b.scale;
    }
};

// A kerning pair as stored: ((first, second), amount in pixels at m_FontSize).
using KerningPair = StoredPair<StoredPair<uint16_t, uint16_t>, float>;

// --- face keys ---------------------------------------------------------------------

// A family name and style bits. Ordered by name (byte-wise), then style.
struct FontRef
{
    core::string family;
    int32_t style = 0;

    bool operator<(const FontRef& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
    bool operator==(const FontRef& other) const { return style == other.style && family == other.family; }
};

using FontFace = FT_FaceRec_*;

// The faces a font opened, by key; a null face records that opening failed.
// Owns its faces: the destructor closes them.
class FontFaceCache
{
public:
    FontFaceCache() = default;
    ~FontFaceCache();
    FontFaceCache(const FontFaceCache&) = delete;
    FontFaceCache& operator=(const FontFaceCache&) = delete;

    bool empty() const { return m_Faces.empty(); }
    // The entry of the key, or null when there is none.
    const FontFace* Find(const FontRef& key) const;
    // The key's entry (created with a null face when absent).
    FontFace& operator[](const FontRef& key) { return m_Faces[key]; }

private:
    std::map<FontRef, FontFace> m_Faces;
};

// A system font file and the face inside it; an empty path means "no such font".
struct SystemFontFile
{
    core::string path;
    int32_t faceIndex = 0;
};

// --- FontImpl -------------------------------------------------------------------------

class FontImpl
{
public:
    explicit FontImpl(Font& owner, MemoryLabel label);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    // --- glyph cache ------------------------------------------------------------------
    int32_t GetCharacterIndex(uint16_t character) const;
    // Bit 0 of `dropped`: the size was dropped (static font of another size);
    // bit 1: the style was dropped.
    void NormalizeSizeAndStyle(int32_t& size, int32_t& style, uint32_t* dropped) const;
    bool HasCharacterInTexture(uint16_t character, int32_t size, int32_t style, uint32_t* dropped = nullptr,
                               float scale = 1.0f);
    // The glyph's record (stamped with the current frame), or null: one
    // lookup for what HasCharacterInTexture, GetCharacterRects and
    // GetCharacterAdvance (record advance times m_Tracking) answer together.
    const CharacterInfo* FindCharacterInTexture(uint16_t character, int32_t size, int32_t style,
                                                uint32_t* dropped = nullptr, float scale = 1.0f);
    void GetCharacterRects(uint16_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped,
                           uint32_t* dropped = nullptr, float scale = 1.0f);
    float GetCharacterAdvance(uint16_t character, int32_t size, int32_t style, uint32_t* dropped = nullptr,
                              float scale = 1.0f);
    // True when every character is in the cache afterwards (always for a
    // static font). With markup changes (TextFormat.h) each character is
    // asked for at the size and style in force at it, and the tags' own
    // units are skipped.
    bool RequestCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                    const dynamic_array<TextFormatChange>* changes = nullptr, float scale = 1.0f);
    int32_t GetCharacterIndexAtWidth(const uint16_t* text, int32_t count, int32_t size, int32_t style, float width);
    // Empties the cache and re-creates the texture at the current size; false
    // past the texture limit or without a Texture2D.
    bool ResetCachedTexture();
    void RebuildCharacterCache();
    // Calls the managed font's "InvokeTextureRebuilt_Internal" (nothing without one).
    void InvokeTextureRebuilt();

    // --- faces ----------------------------------------------------------------------------
    FontFace FindFaceForCharacter(int32_t style, uint32_t character);
    FontFace FindFaceWithGlyph(const FontRef& key, uint32_t character);
    FontFace GetFace(const FontRef& key);
    FontFace LoadSystemFace(const FontRef& key);
    void LoadFontFaces();
    bool ComputeAscentAndLineSpacing(const std::vector<core::string>& names, int32_t pixelSize, float& ascent,
                                     float& lineSpacing);
    FontFaceCache& GetFaceCache() { return *m_FaceCache; }

    void AwakeFromLoad(int awakeMode);
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    Font& GetOwner() const { return m_Owner; }

    // Packing state, read by tests and the stored form.
    unsigned GetTextureWidth() const { return m_TexWidth; }
    unsigned GetTextureHeight() const { return m_TexHeight; }
    unsigned GetAreaSize() const { return m_AreaSize; }
    const std::vector<CharacterInfo>& GetGlyphCache() const { return m_GlyphCache; }

    // --- stored fields (FontStoredForm.cpp) --------------------------------------------------
    std::vector<KerningPair> m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<char> m_FontData;
    std::vector<core::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;

private:
    struct PackedRect
    {
        int32_t x, y, width, height;
    };
    struct CandidateLess
    {
        bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const
        {
            const int64_t sa = int64_t(a.first) + a.second, sb = int64_t(b.first) + b.second;
            return sa != sb ? sa < sb : a.first < b.first;
        }
    };
    using CandidateSet = std::set<std::pair<int32_t, int32_t>, CandidateLess>;
    struct RenderedGlyph;
    class RequestSet;

    CharacterInfo MakeLookupKey(uint16_t character, int32_t size, int32_t style, uint32_t* dropped, float scale) const;
    CharacterInfo* FindGlyph(const CharacterInfo& key);
    template <class Visit>
    bool ForEachRequestedCharacter(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                   const dynamic_array<TextFormatChange>* changes, Visit&& visit) const;
    bool AllCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                const dynamic_array<TextFormatChange>* changes, float scale);
    bool AddCharacterToTexture(uint16_t character, int32_t size, int32_t style, float scale);
    bool RenderGlyph(uint16_t character, int32_t size, int32_t style, float scale, RenderedGlyph& out);
    bool PlaceBox(int32_t w, int32_t h, int32_t& outX, int32_t& outY);
    void GrowTexture(int32_t pixelSize);
    void ResetPacking();
    bool IsRectFree(int32_t x, int32_t y, int32_t w, int32_t h) const;
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint16_t character, bool flipped, int32_t size,
                          int32_t style, float advance, float scale);
    void InsertIntoCache(const CharacterInfo& record);
    int32_t CurrentFrame() const;

    Font& m_Owner;
    std::vector<CharacterInfo> m_GlyphCache;
    std::vector<PackedRect> m_PlacedRects;
    CandidateSet m_Candidates;
    CandidateSet::iterator m_SearchPosition;
    unsigned m_TexWidth = 256;
    unsigned m_TexHeight = 256;
    unsigned m_AreaSize = 1;
    unsigned m_AreaNumber = 0;
    FontFaceCache* m_FaceCache = nullptr;

    friend class Font;
};

// --- the Font class ------------------------------------------------------------------------

class Font : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(Font, NamedObject)
    static constexpr int kStoredVersion = 5;

    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void Reset() override;
    void AwakeFromLoad(int awakeMode) override;

    // m_Texture when it resolves; else the default material's "_MainTex"; else 0.
    int32_t GetTextureInstanceID() const;

    FontImpl& GetImpl() const { return *m_Impl; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    float GetAscent() const { return m_Impl->m_Ascent; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }

    OMBRA_DECLARE_TRANSFER_SLOTS(Font)

    // Class set-up and clean-up (FreeType, the fallback list, the field rename).
    static void InitializeClass();
    static void CleanupClass();

private:
    // Versions 3 and below: the grid of a grid font, made into glyph records.
    template <class TransferFunction>
    void TransferGridFont(TransferFunction& transfer);

    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontImpl* m_Impl = nullptr;
};

// --- process-wide routines ----------------------------------------------------------------

// Re-creates the texture of every live font (no managed notification), then
// rebuilds the text meshes.
void ResetAllFontTextures();
// Flushes the text-mesh cache and refreshes every live text mesh.
void RebuildAllTextMeshes();
// The fallback family names, built on first use.
const std::vector<core::string>& GetFontFallbacks();
}  // namespace TextRendering
