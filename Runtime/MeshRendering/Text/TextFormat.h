#pragma once
// Rich text: the markup tags of a text ("<b>", "<i>", "<color=...>",
// "<size=...>", "<material=...>", "<quad ...>" and their closing forms) as
// format changes, and the format stack that layout and the glyph requests
// apply them to.
//
// Contract:
// - ParseRichText reads only inside the given units; tag names compare the
//   low byte of each unit ignoring ASCII case, values take one byte per unit.
// - The result is all or nothing: tags that do not nest (a closing tag that
//   does not match the open one, a tag left open, a tag named like an image
//   attribute) leave no changes, and the text is laid out with its markup
//   visible.
// - ApplyFormatChange is the one rule by which both the text mesh generator
//   and the font's glyph requests follow the changes: a closing change pops,
//   any other pushes a copy of the top with its own settings; the bottom
//   entry (the request's own format) is never popped.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"

namespace TextRendering
{
enum TextFormatFlags : int32_t
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColor = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatImage = 0x20,
    kFormatClosing = 0x8000,
};

// One parsed tag.
struct TextFormatChange
{
    int32_t start = 0;   // index of the tag's "<"
    int32_t length = 0;  // units from "<" through where reading stopped (its ">")
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    Rectf imageRect{0.0f, 0.0f, 1.0f, 1.0f};  // texture coordinates of an inserted image
    int32_t flags = 0;
};

// One entry of a layout's format stack.
struct TextFormat
{
    int32_t style = 0;  // bit 0 bold, bit 1 italic
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    Rectf imageRect{0.0f, 0.0f, 1.0f, 1.0f};
};

using TextFormatStack = dynamic_array<TextFormat>;

// Parses the markup of `text` into `changes` (emptied first) in text order.
// Returns false, with `changes` empty, when the markup does not validate.
bool ParseRichText(const uint16_t* text, int32_t length, dynamic_array<TextFormatChange>& changes);

// Applies one change to the stack (which must hold at least its bottom entry).
void ApplyFormatChange(TextFormatStack& stack, const TextFormatChange& change);
}  // namespace TextRendering
