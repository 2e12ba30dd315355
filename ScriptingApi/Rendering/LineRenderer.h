#pragma once
// OmbraEngine.LineRenderer: a renderer drawing a polyline through its
// positions; scripts set the positions, their space, and the widths and
// colours at both ends (the engine keeps colours as bytes).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace OmbraEngine
{

class LineRenderer final : public Renderer
{
public:
    void set_startWidth(float value);
    void set_endWidth(float value);
    void set_startColor(Color value);
    void set_endColor(Color value);
    void set_positionCount(std::int32_t value);
    void SetPosition(std::int32_t index, Vector3 position);
    void set_useWorldSpace(bool value);

    QUARN_CLASS("OmbraEngine", LineRenderer, Renderer)
    {
        QUARN_METHOD(set_startWidth);
        QUARN_METHOD(set_endWidth);
        QUARN_METHOD(set_startColor);
        QUARN_METHOD(set_endColor);
        QUARN_METHOD(set_positionCount);
        QUARN_METHOD(SetPosition);
        QUARN_METHOD(set_useWorldSpace);
    }
};

}  // namespace OmbraEngine
