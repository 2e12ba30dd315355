/*
 * Splits the anchor into a column that picks x and a row that picks y, then rounds both if asked.
 */
#include "Runtime/Player/Text/TextAnchor.h"

#include <cmath>

Vector2f GetTextAnchorPoint(int anchor, const Rectf& rect, float textHeight, bool pixelRounding)
{
    if (anchor < 0 || anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const int column = anchor % 3;
    const int row = anchor / 3;

    float x;
    if (column == 0)
        x = rect.x;
    else if (column == 2)
        x = rect.x + rect.width;
    else if (anchor == 7)
        x = (rect.x + (rect.x + rect.width)) * 0.5f;  // the lower centre's own form: it may differ in the last bit
    else
        x = rect.x + rect.width * 0.5f;

    float y;
    if (row == 0)
        y = rect.y;
    else if (row == 1)
        y = ((rect.y + (rect.y + rect.height)) - textHeight) * 0.5f;
    else
        y = (rect.y + rect.height) - textHeight;

    if (pixelRounding)
    {
        // Halves go up, also below zero: -2.5 becomes -2, where std::round would give -3.
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}
