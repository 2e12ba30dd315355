#pragma once
// TextRenderingModule: the object through which other modules reach text
// rendering (published with SetTextRenderingModule while the module runs).
// Operations in slot order; main thread only.
//
// The text-mesh operations forward to the text mesh cache, which does not
// exist yet: they answer nothing and flushing does nothing.

#include <cstdint>

namespace TextRendering
{
class Font;
}

class TextRenderingModule
{
public:
    virtual ~TextRenderingModule() = default;
    // Slots 1-3 (text mesh request, cursor position, cursor index) belong to
    // the text mesh cache and are added with it.
    // 4: drops every cached text mesh.
    virtual void Flush();
    // 5: the character index at which the text's advances exceed `width`
    // (-1 when a glyph has no advance; the count when all fit).
    virtual int32_t GetCharacterIndexAtWidth(TextRendering::Font& font, const uint16_t* text, int32_t count,
                                             int32_t size, int32_t style, float width);
};

// The text mesh cache's per-frame collection and flush.
void TextMeshCacheGarbageCollect();
void TextMeshCacheFlush();
