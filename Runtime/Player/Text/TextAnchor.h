#pragma once
// Text anchor points: where a block of text starts inside a rectangle, for
// the nine anchors (0 upper left ... 8 lower right, row by row). The lower
// row lies at the larger y. Single-precision arithmetic in a fixed order.
// Any thread; no state.

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"

// An anchor outside 0-8 gives (0, 0). With pixel rounding each coordinate v
// becomes floor(v + 0.5).
Vector2f GetTextAnchorPoint(int anchor, const Rectf& rect, float textHeight, bool pixelRounding);
