#pragma once
// Shader libraries, functions and the pipeline and depth-stencil states of the
// Metal stand-in, with the descriptors they are made from.
//
// Contract:
// - A library is made from source text: the stand-in does not compile it; it
//   finds the entry points the source declares ("vertex", "fragment" and
//   "kernel" functions, outside comments) and honours the preprocessor's
//   "#error" (the library fails with that text) and "#warning" (the library
//   is made and the warning comes back as the error object).
// - A state copies what it needs of its descriptor when it is made; changing
//   the descriptor afterwards changes nothing. States take the descriptor's
//   label.
// - Descriptors are plain objects with public fields, made with `new` or
//   through their class found by name (ClassNamed). Array entries
//   (colour attachments, vertex attributes and layouts) exist from the start,
//   as the framework's indexed sub-objects do.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalTypes.h"

namespace metal
{

class MTLDevice;

constexpr uint32_t kMaxColorAttachments = 8;
constexpr uint32_t kMaxBufferArguments = 31;
constexpr uint32_t kMaxVertexAttributes = 31;
constexpr uint32_t kMaxTextureArguments = 32;
constexpr uint32_t kMaxSamplerArguments = 16;

class MTLCompileOptions : public MTLObject
{
public:
    std::map<std::string, std::string> preprocessorMacros;
    bool fastMathEnabled = true;
};

class MTLFunction : public MTLDeviceChild
{
public:
    MTLFunction(MTLDevice* device, std::string name, MTLFunctionType type)
        : MTLDeviceChild(device), m_Name(std::move(name)), m_Type(type)
    {
    }
    const std::string& GetName() const { return m_Name; }
    MTLFunctionType GetFunctionType() const { return m_Type; }

private:
    std::string m_Name;
    MTLFunctionType m_Type;
};

struct MTLEntryPoint
{
    std::string name;
    MTLFunctionType type;
};

class MTLLibrary : public MTLDeviceChild
{
public:
    MTLLibrary(MTLDevice* device, std::vector<MTLEntryPoint> entryPoints)
        : MTLDeviceChild(device), m_EntryPoints(std::move(entryPoints))
    {
    }
    // An owned function, or null when the library declares no entry point of
    // that name.
    MTLFunction* NewFunctionWithName(const std::string& name) const;
    const std::vector<MTLEntryPoint>& GetEntryPoints() const { return m_EntryPoints; }

private:
    std::vector<MTLEntryPoint> m_EntryPoints;
};

// Scans source text for entry points and diagnostics. `error` gets the text
// of the first "#error" (and the scan fails), `warnings` the "#warning" texts.
bool ScanShaderSource(const std::string& source, std::vector<MTLEntryPoint>& entryPoints, std::string& error,
                      std::string& warnings);

// --- vertex input ----------------------------------------------------------------

class MTLVertexAttributeDescriptor : public MTLObject
{
public:
    MTLVertexFormat format = MTLVertexFormat::Invalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};

class MTLVertexBufferLayoutDescriptor : public MTLObject
{
public:
    uint32_t stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunction::PerVertex;
    uint32_t stepRate = 1;
};

class MTLVertexDescriptor : public MTLObject
{
public:
    MTLVertexDescriptor();
    std::array<Ref<MTLVertexAttributeDescriptor>, kMaxVertexAttributes> attributes;
    std::array<Ref<MTLVertexBufferLayoutDescriptor>, kMaxBufferArguments> layouts;
};

// --- render and compute pipelines ---------------------------------------------------

class MTLRenderPipelineColorAttachmentDescriptor : public MTLObject
{
public:
    MTLPixelFormat pixelFormat = MTLPixelFormat::Invalid;
    bool blendingEnabled = false;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactor::One;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactor::Zero;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperation::Add;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactor::One;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactor::Zero;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperation::Add;
    uint8_t writeMask = MTLColorWriteMaskAll;
};

class MTLRenderPipelineDescriptor : public MTLObject
{
public:
    MTLRenderPipelineDescriptor();
    Ref<MTLFunction> vertexFunction;
    Ref<MTLFunction> fragmentFunction;
    Ref<MTLVertexDescriptor> vertexDescriptor;
    std::array<Ref<MTLRenderPipelineColorAttachmentDescriptor>, kMaxColorAttachments> colorAttachments;
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormat::Invalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormat::Invalid;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    bool rasterizationEnabled = true;
    std::string label;
};

// What a render pipeline state keeps of its descriptor.
struct MTLRenderPipelineSettings
{
    struct ColorAttachment
    {
        MTLPixelFormat pixelFormat;
        bool blendingEnabled;
        MTLBlendFactor sourceRGBBlendFactor, destinationRGBBlendFactor;
        MTLBlendOperation rgbBlendOperation;
        MTLBlendFactor sourceAlphaBlendFactor, destinationAlphaBlendFactor;
        MTLBlendOperation alphaBlendOperation;
        uint8_t writeMask;
    };
    struct VertexAttribute
    {
        MTLVertexFormat format;
        uint32_t offset, bufferIndex;
    };
    struct VertexLayout
    {
        uint32_t stride;
        MTLVertexStepFunction stepFunction;
        uint32_t stepRate;
    };
    std::string vertexFunction, fragmentFunction;
    std::array<ColorAttachment, kMaxColorAttachments> colorAttachments;
    MTLPixelFormat depthAttachmentPixelFormat, stencilAttachmentPixelFormat;
    uint32_t sampleCount;
    bool alphaToCoverageEnabled, rasterizationEnabled;
    bool hasVertexDescriptor;
    std::array<VertexAttribute, kMaxVertexAttributes> attributes;
    std::array<VertexLayout, kMaxBufferArguments> layouts;
};

class MTLRenderPipelineState : public MTLDeviceChild
{
public:
    MTLRenderPipelineState(MTLDevice* device, MTLRenderPipelineSettings settings)
        : MTLDeviceChild(device), m_Settings(std::move(settings))
    {
    }
    const MTLRenderPipelineSettings& GetSettings() const { return m_Settings; }

private:
    MTLRenderPipelineSettings m_Settings;
};

class MTLComputePipelineDescriptor : public MTLObject
{
public:
    Ref<MTLFunction> computeFunction;
    bool threadGroupSizeIsMultipleOfThreadExecutionWidth = false;
    std::string label;
};

class MTLComputePipelineState : public MTLDeviceChild
{
public:
    MTLComputePipelineState(MTLDevice* device, std::string function)
        : MTLDeviceChild(device), m_Function(std::move(function))
    {
    }
    const std::string& GetFunctionName() const { return m_Function; }
    uint32_t GetMaxTotalThreadsPerThreadgroup() const { return 512; }
    uint32_t GetThreadExecutionWidth() const { return 32; }

private:
    std::string m_Function;
};

// --- depth and stencil ----------------------------------------------------------------

class MTLStencilDescriptor : public MTLObject
{
public:
    MTLCompareFunction stencilCompareFunction = MTLCompareFunction::Always;
    MTLStencilOperation stencilFailureOperation = MTLStencilOperation::Keep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperation::Keep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperation::Keep;
    uint32_t readMask = 0xFFFFFFFFu;
    uint32_t writeMask = 0xFFFFFFFFu;
};

class MTLDepthStencilDescriptor : public MTLObject
{
public:
    MTLDepthStencilDescriptor();
    MTLCompareFunction depthCompareFunction = MTLCompareFunction::Always;
    bool depthWriteEnabled = false;
    Ref<MTLStencilDescriptor> frontFaceStencil;
    Ref<MTLStencilDescriptor> backFaceStencil;
    std::string label;
};

struct MTLDepthStencilSettings
{
    struct Stencil
    {
        MTLCompareFunction compare;
        MTLStencilOperation stencilFailure, depthFailure, depthStencilPass;
        uint32_t readMask, writeMask;
    };
    MTLCompareFunction depthCompareFunction;
    bool depthWriteEnabled;
    Stencil front, back;
};

class MTLDepthStencilState : public MTLDeviceChild
{
public:
    MTLDepthStencilState(MTLDevice* device, const MTLDepthStencilSettings& settings)
        : MTLDeviceChild(device), m_Settings(settings)
    {
    }
    const MTLDepthStencilSettings& GetSettings() const { return m_Settings; }

private:
    MTLDepthStencilSettings m_Settings;
};

}  // namespace metal
