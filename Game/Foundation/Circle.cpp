/*
 * Tests a circle against a rectangle or another circle by comparing squared distances, which
 * avoids square roots.
 */
#include "Game/Foundation/Circle.h"

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;

bool Circle::IntersectsRect(float x, float y, float width, float height) const
{
    // A centre inside the rectangle clamps to itself, giving 0 on both axes and so an overlap.
    const float dx = Mathf::Clamp(Center.x, x, x + width) - Center.x;
    const float dy = Mathf::Clamp(Center.y, y, y + height) - Center.y;
    return dx * dx + dy * dy <= SquaredRadius;
}

bool Circle::Overlaps(const Circle& other) const
{
    const float dx = other.Center.x - Center.x;
    const float dy = other.Center.y - Center.y;
    // The sum is squared because stored squares cannot simply be added: radii 2 and 3 reach 5,
    // squared 25, not 4 + 9 = 13.
    const float reach = Radius + other.Radius;
    return dx * dx + dy * dy <= reach * reach;
}

quarn::Ref<quarn::String> Circle::ToString() const
{
    return OmbraEngine::EngineString::FormatValues("Circle(({0}, {1}), {2})", Center.x, Center.y, Radius);
}

}  // namespace Game

QUARN_DEFINE(Game::Circle);
