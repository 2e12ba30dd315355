#include "Runtime/MeshRendering/LineRenderer/LineParameters.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

LineParameters::LineParameters(MemoryLabel label) : m_Label(label)
{
    Reset();
}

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

void MakeLineParametersUnique(LineParameters*& block)
{
    if (block->GetRefCount() == 1)
        return;
    LineParameters* copy = OMBRA_NEW(LineParameters, block->GetMemoryLabel())(*block, block->GetMemoryLabel());
    ReleaseLineParameters(block);
    block = copy;
}

void ReleaseLineParameters(LineParameters* block)
{
    if (block != nullptr)
        ReleaseSharedObject(block, block->GetMemoryLabel());
}
