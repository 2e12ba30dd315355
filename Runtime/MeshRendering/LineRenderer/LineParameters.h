#pragma once
// LineParameters: the shape settings of a line renderer (width along the
// line, colours, corners, caps, facing, texture mode), kept in one counted
// block that the renderer and the geometry jobs of its frame share.
//
// Contract: a block that jobs may read is never changed in place: the owner
// copies it first when its count is not 1 (MakeUnique). Counts change
// atomically; the last release frees the block with its label.

#include <cstdint>

#include "Runtime/CoreServices/Math/Curves/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Curves/Gradient.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"

// Vertices per rounded corner or cap are limited to this at every use.
inline constexpr int kMaxLineRoundVertices = 90;

enum LineTextureMode : int32_t
{
    kLineTextureStretch = 0,               // u runs 0 to 1 by distance
    kLineTextureTile = 1,                  // u is the distance along the line
    kLineTextureDistributePerSegment = 2,  // u runs 0 to 1 by point index
    kLineTextureRepeatPerSegment = 3,      // u is the point index
};

class LineParameters : public SharedObject
{
public:
    explicit LineParameters(MemoryLabel label);
    LineParameters(const LineParameters& other, MemoryLabel label);

    MemoryLabel GetMemoryLabel() const { return m_Label; }
    // The defaults: multiplier 1, width 1 (one key at time 0), white opaque,
    // no corner or cap vertices, facing the camera, stretched texture. The
    // gradient's mode is left as it is.
    void Reset();

    // Stored as "LineParameters" version 2. Reads of version 1 also take its
    // start and end widths and 32-bit colours (ApplyLegacyWidthsAndColors).
    DECLARE_SERIALIZE(LineParameters)

    // The older layout's widths and colours as a width curve of two keys
    // (the multiplier is the larger width when above 1, else 1) and a
    // gradient of two colour and two alpha keys.
    void ApplyLegacyWidthsAndColors(float startWidth, float endWidth, ColorRGBA32 startColor, ColorRGBA32 endColor);

    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = 0;  // 0 faces the camera; any other value lies in the transform's X-Y plane
    int32_t textureMode = kLineTextureStretch;

private:
    MemoryLabel m_Label;
};

// Makes `*block` the caller's alone: when others hold it, a copy (count 1,
// the old block's label) replaces it and the old block loses one count.
void MakeLineParametersUnique(LineParameters*& block);
void ReleaseLineParameters(LineParameters* block);

template <class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    transfer.Transfer(alignment, "alignment");
    transfer.Transfer(textureMode, "textureMode");
    if (!transfer.IsReading() || !transfer.IsStoredVersionAtMost(1))
        return;
    // A legacy field the data lacks keeps what the line shows now.
    float startWidth = widthCurve.EvaluateWithoutCache(0.0f) * widthMultiplier;
    float endWidth = widthCurve.EvaluateWithoutCache(1.0f) * widthMultiplier;
    ColorRGBA32 startColor = colorGradient.Evaluate(0.0f);
    ColorRGBA32 endColor = colorGradient.Evaluate(1.0f);
    transfer.Transfer(startWidth, "startWidth");
    transfer.Transfer(endWidth, "endWidth");
    transfer.Transfer(startColor, "m_StartColor");
    transfer.Transfer(endColor, "m_EndColor");
    ApplyLegacyWidthsAndColors(startWidth, endWidth, startColor, endColor);
}
