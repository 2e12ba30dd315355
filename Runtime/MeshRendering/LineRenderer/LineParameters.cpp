/*
 * Creates, copies and frees the counted settings block of a line. Writers first swap a shared
 * block for a copy, so readers that hold a count keep seeing the values they started with.
 */
#include "Runtime/MeshRendering/LineRenderer/LineParameters.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

LineParameters::LineParameters(MemoryLabel label) : m_Label(label)
{
    Reset();
}

// The new block starts its own count and takes the label given, not the other's.
LineParameters::LineParameters(const LineParameters& other, MemoryLabel label)
    : widthMultiplier(other.widthMultiplier), widthCurve(other.widthCurve), colorGradient(other.colorGradient),
      numCornerVertices(other.numCornerVertices), numCapVertices(other.numCapVertices), alignment(other.alignment),
      textureMode(other.textureMode), m_Label(label)
{
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    const Keyframe width(0.0f, 1.0f);
    widthCurve.Assign(&width, &width + 1);
    const int32_t mode = colorGradient.m_Mode;
    colorGradient = Gradient();
    colorGradient.m_Mode = mode;
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = kLineTextureStretch;
}

void LineParameters::ApplyLegacyWidthsAndColors(float startWidth, float endWidth, ColorRGBA32 startColor,
                                                ColorRGBA32 endColor)
{
    const float larger = std::max(startWidth, endWidth);
    // Widths 4 and 2 give a multiplier of 4 and keys 1 and 0.5; widths 0.5 and 0.2 keep 1. The
    // divisor is thus never below 1.
    widthMultiplier = larger > 1.0f ? larger : 1.0f;
    const Keyframe keys[2] = {Keyframe(0.0f, startWidth / widthMultiplier), Keyframe(1.0f, endWidth / widthMultiplier)};
    widthCurve.Assign(keys, keys + 2);
    const ColorRGBAf start = startColor.ToColorRGBAf();
    const ColorRGBAf end = endColor.ToColorRGBAf();
    const Gradient::ColorKey colors[2] = {{start, 0.0f}, {end, 1.0f}};
    const Gradient::AlphaKey alphas[2] = {{start.a, 0.0f}, {end.a, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
}

void MakeLineParametersUnique(LineParameters*& block)
{
    if (block->GetRefCount() == 1)
        return;
    LineParameters* copy = OMBRA_NEW(LineParameters, block->GetMemoryLabel())(*block, block->GetMemoryLabel());
    // The copy is made first, as this release may free the old block. References taken from it
    // before the call no longer show the owner's settings.
    ReleaseLineParameters(block);
    block = copy;
}

void ReleaseLineParameters(LineParameters* block)
{
    if (block != nullptr)
        ReleaseSharedObject(block, block->GetMemoryLabel());
}
