#pragma once
// Circle: a centre and a radius, the plain value the segment-circle
// intersection and the link and track placement work with.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

struct Circle
{
    OmbraEngine::Vector2 Center;
    float Radius = 0.0f;

    Circle() = default;
    Circle(OmbraEngine::Vector2 center, float radius) : Center(center), Radius(radius) {}

    OmbraEngine::Vector2 get_Center() const { return Center; }
    float get_Radius() const { return Radius; }
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("Game", Circle)
    {
        QUARN_FIELD(Center);
        QUARN_FIELD(Radius);
        QUARN_METHOD(get_Center);
        QUARN_METHOD(get_Radius);
        QUARN_METHOD(ToString);
    }
};

}  // namespace Game
