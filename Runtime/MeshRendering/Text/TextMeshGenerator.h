#pragma once
// TextMeshGenerator: a UTF-16 text laid out with a font into a Mesh of one
// quad per character, with the cursor position before every character and
// the text's bounding rectangle; and the process-wide cache of such results.
//
// Contract:
// - Main thread only. Get returns the cached result of an identical request
//   (every input compared, floats exactly) or lays the text out anew; it
//   never returns null. A result stays valid until GarbageCollect drops it
//   (more than 5 frames without a request) or Flush drops them all; callers
//   keep it no longer than the frame.
// - Layout space: x to the right, y downwards, lines aligned around x = 0
//   (left-aligned lines start there, centred ones are centred on it,
//   right-aligned ones end there); the anchor is applied only by
//   GetTextOffset.
// - Character i owns vertices 4i to 4i+3, whatever it is: spaces, tabs,
//   line feeds and hidden markup get degenerate quads and no triangles, so
//   vertex, cursor and character indices stay in step. Every text ends with
//   a line feed of its own (the last cursor position).
// - At most 16382 characters are laid out (every vertex index fits 16 bits);
//   a longer text is reported and cut.
// - The mesh belongs to the result: an engine object with hide flags 61,
//   marked as the generator's own, one sub-mesh of triangles per material
//   (at most 8), destroyed with the result.
//
// Index: enumerations; the result; the cache's operations; helpers.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"

class Mesh;

namespace TextRendering
{
class FontImpl;

// The point of the text block placed at the origin: row * 3 + column (rows
// upper, middle, lower; columns left, centre, right). kAnyAnchor matches any
// anchor in a cache look-up.
inline constexpr int32_t kAnyAnchor = 9;
// Horizontal alignment: 0 left, 1 centre, 2 right; kAlignFromAnchor takes the
// anchor's column.
inline constexpr int32_t kAlignFromAnchor = 3;
inline constexpr int32_t kMaxTextMaterials = 8;
inline constexpr int32_t kMaxTextMeshCharacters = 16382;
inline constexpr int32_t kTextMeshHideFlags = 61;
}  // namespace TextRendering

class TextMeshGenerator
{
public:
    // What a request asks for, besides its text and font.
    struct Settings
    {
        int32_t anchor = 0;
        int32_t alignment = 0;
        bool richText = false;
        bool pixelCorrect = false;
        ColorRGBA32 color{255, 255, 255, 255};
        int32_t fontSize = 0;  // 0: the font's own size
        int32_t fontStyle = 0;
        float wrapWidth = 0.0f;  // 0 or less: no wrapping
        float tabSize = 4.0f;    // in space widths
        float lineSpacing = 1.0f;
        float renderScale = 1.0f;  // pixels per layout unit
    };

    // --- the cache -------------------------------------------------------------------------
    // The result for the text (null font: the built-in "Arial.ttf").
    static TextMeshGenerator* Get(const uint16_t* text, int32_t length, TextRendering::FontImpl* font,
                                  const Settings& settings);
    // The cursor before character `index` (clamped to the text), offset into `rect`.
    static Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index);
    // The character whose cursor is nearest to `point` on its line.
    static int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect,
                                            const Vector2f& point);
    // Where the anchor point lies in `rect` for this text ((0, 0) for no anchor).
    static Vector2f GetTextOffset(const TextMeshGenerator& generator, const Rectf& rect);
    // Drops results not requested for more than 5 frames; once per frame.
    static void GarbageCollect();
    // Drops every result.
    static void Flush();
    // The cached results in order of creation (tests and diagnostics).
    static int32_t GetCachedCount();

    // --- one result --------------------------------------------------------------------------
    Mesh* GetMesh() const;
    const Rectf& GetRect() const { return m_Rect; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int32_t GetFontInstanceID() const { return m_FontInstanceID; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    int32_t GetFontSize() const { return m_FontSize; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }

    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

private:
    class Layout;
    TextMeshGenerator(const uint16_t* text, int32_t length, int32_t fontInstanceID, const Settings& settings);

    bool Matches(const uint16_t* text, int32_t length, int32_t fontInstanceID, const Settings& settings) const;
    void Generate();

    int32_t m_MeshID = 0;  // the mesh, held by id: it may be destroyed with every other object first
    int32_t m_FontInstanceID = 0;
    Rectf m_Rect;
    int32_t m_Anchor = 0;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int32_t m_FontSize = 0;
    float m_RenderScale = 1.0f;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color;
    dynamic_array<uint16_t> m_Text;
    dynamic_array<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;
};
