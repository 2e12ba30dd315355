#include "Runtime/GfxDevice/BlitQuad.h"

#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"

void DrawBlitQuad(GfxDevice& device, std::uint32_t channelMask, bool flipped, const Rectf& texCoords)
{
    constexpr float kDepth = 0.1f;
    float bottom = texCoords.y;
    float top = texCoords.GetYMax();
    if (flipped)
        std::swap(bottom, top);
    const float left = texCoords.x;
    const float right = texCoords.GetXMax();

    device.ImmediateBegin(kPrimitiveQuads, static_cast<int>(channelMask));
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(left, bottom, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, kDepth);
    device.ImmediateTexCoordAll(left, top, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, kDepth);
    device.ImmediateTexCoordAll(right, top, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, kDepth);
    device.ImmediateTexCoordAll(right, bottom, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, kDepth);
    device.ImmediateEnd();
}
