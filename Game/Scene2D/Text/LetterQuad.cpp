/*
 * Derives a quad's four corners from its box, with a plain offset or one adjusted to the pixel
 * grid.
 */
#include "Game/Scene2D/Text/LetterQuad.h"

#include <cmath>

#include "Game/Scene2D/Framework/SceneFramework.h"

namespace Game
{

void LetterQuad::CalculateCornersWithOffset(float dx, float dy)
{
    const float left = rect.get_xMin() + dx;
    const float right = rect.get_xMax() + dx;
    const float top = rect.get_yMax() + dy;
    const float bottom = rect.get_yMin() + dy;
    topLeft = OmbraEngine::Vector2(left, top);
    topRight = OmbraEngine::Vector2(right, top);
    bottomRight = OmbraEngine::Vector2(right, bottom);
    bottomLeft = OmbraEngine::Vector2(left, bottom);
}

void LetterQuad::CalculateSnappedCorners(float dx, float dy)
{
    const float step = SceneFramework::pointsPerPixel;
    // The remainder keeps its sign, so snapping goes towards zero: with a step of 0.5, 10.3
    // becomes 10 and -10.3 becomes -10. All corners shift equally, preserving the size.
    const float ex = std::fmod(rect.get_xMin() + dx, step);
    const float ey = std::fmod(rect.get_yMin() + dy, step);
    CalculateCornersWithOffset(dx - ex, dy - ey);
}

}  // namespace Game

QUARN_DEFINE(Game::LetterQuad);
QUARN_DEFINE(Game::LetterQuadLine);
