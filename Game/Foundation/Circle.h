#pragma once
// Circle: a centre and a radius, the plain value the segment-circle
// intersection, the link and track placement and the overlap tests work
// with.
//
// The constructors also store the squared radius the overlap tests compare
// with; code that changes Radius afterwards constructs a new circle. Both
// tests count touching as overlapping: the nearest point of a rectangle (or
// the other circle) exactly on the rim is inside.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

struct Circle
{
    OmbraEngine::Vector2 Center;
    float Radius = 0.0f;
    float SquaredRadius = 0.0f;

    Circle() = default;
    Circle(OmbraEngine::Vector2 center, float radius) : Center(center), Radius(radius), SquaredRadius(radius * radius)
    {
    }
    Circle(float x, float y, float radius) : Circle(OmbraEngine::Vector2(x, y), radius) {}

    OmbraEngine::Vector2 get_Center() const { return Center; }
    float get_Radius() const { return Radius; }
    // Whether the rectangle's point nearest the centre (the centre with x
    // held to [x, x + width] and y to [y, y + height] by Mathf::Clamp) lies
    // within the radius.
    bool IntersectsRect(float x, float y, float width, float height) const;
    // Whether the centres are at most the sum of the radii apart.
    bool Overlaps(const Circle& other) const;
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("Game", Circle)
    {
        QUARN_FIELD(Center);
        QUARN_FIELD(Radius);
        QUARN_FIELD(SquaredRadius);
        QUARN_METHOD(get_Center);
        QUARN_METHOD(get_Radius);
        QUARN_METHOD(IntersectsRect);
        QUARN_METHOD(Overlaps);
        QUARN_METHOD(ToString);
    }
};

}  // namespace Game
