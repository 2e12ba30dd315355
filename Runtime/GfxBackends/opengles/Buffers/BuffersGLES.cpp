/*
 * Supplies the vertex input of GL ES draws: channel layouts are copied into declarations, vertex
 * and index buffers are backed by pooled GL storage, and shader attributes are pointed at that
 * storage. A buffer derives its usage kind once, and EnsureStorage passes that kind to the pool
 * whenever it needs storage. Because a swap of storage changes the GL name, SetVertexAttributes
 * reads the name at bind time and has to run after the buffers of the draw have their final
 * storage.
 */
#include "Runtime/GfxBackends/opengles/Buffers/BuffersGLES.h"

#include <algorithm>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    // The layout is copied, so the caller's object may go away. The allocation pairs with the
    // delete in DestroyVertexDeclaration.
    auto* declaration = new VertexDeclarationGLES();
    declaration->layout = layout;
    return declaration;
}

// --- BufferGLES ---------------------------------------------------------------------------------

int GetBufferUsageGLES(const GfxBufferDesc& desc)
{
    // Vertex and index kinds must not overlap, because the pool recycles storage by kind. An index
    // buffer with usage 2 gives 6, and one with usage 3 falls back to 5.
    if (desc.target == kGfxBufferTargetVertex)
        return desc.usage >= 0 && desc.usage <= 3 ? desc.usage : 1;
    if (desc.target == kGfxBufferTargetIndex)
        return desc.usage >= 0 && desc.usage <= 2 ? 4 + desc.usage : 5;
    return 0;
}

BufferGLES::BufferGLES(const GfxBufferDesc& desc, const void* initialData) : m_Usage(GetBufferUsageGLES(desc))
{
    m_Desc = desc;
    // The pool may return storage larger than requested, so the upload below is limited to the
    // described size.
    EnsureStorage(std::size_t(desc.size));
    if (initialData != nullptr && desc.size != 0)
        m_Data->Upload(0, std::size_t(desc.size), initialData);
}

BufferGLES::~BufferGLES()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

std::uint32_t BufferGLES::GetName() const
{
    return m_Data != nullptr ? m_Data->GetName() : 0;
}

void BufferGLES::EnsureStorage(std::size_t size)
{
    if (m_Data != nullptr)
    {
        // Storage that is too small, or that the GPU may still read, goes back
        // to the pool; writing into it would stall or corrupt a queued draw.
        if (m_Data->GetSize() < size || m_Data->IsInUse())
        {
            m_Data->Release();
            m_Data = nullptr;
        }
        else
        {
            // Kind 3 gets its store respecified on each call, which drops the old contents and
            // sets the recorded size to the requested one. Other kinds keep their bytes and size
            // here.
            if (m_Usage == 3)
                m_Data->Allocate(size, nullptr);
            return;
        }
    }
    // Recycled storage is not cleared, so its contents are undefined until written.
    m_Data = DataBufferPoolGLES::Get().Acquire(size, m_Usage, false);
    if (m_Usage == 3)
        m_Data->Allocate(size, nullptr);
}

// --- attribute binding ----------------------------------------------------------------------------

void SetVertexAttributes(GfxDevice& device, std::uint32_t channelMask, const VertexDeclaration& declaration,
                         const VertexStreamSource* streams, std::uint32_t firstVertex, int streamCount,
                         std::uint32_t vertexCount)
{
    GraphicsApiGLES& api = *g_GraphicsApiGLES;
    const int limit = std::min(GetGraphicsCaps().gles.maxVertexAttributes, kMaxVertexAttributesGLES);
    int location = 0;
    std::uint32_t bound = 0;
    // Channels are walked from the lowest bit, and the loop ends once the bit exceeds the mask.
    // With mask 0b1011, channels 0, 1 and 3 get locations 0, 1 and 2.
    for (int channel = 0; channel < kShaderChannelCount && (1u << channel) <= channelMask; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& info = declaration.layout.channels[channel];
        if (info.dimension != 0 && int(info.stream) <= streamCount)
        {
            GfxBuffer* buffer = nullptr;
            std::uint32_t stride = 0;
            if (int(info.stream) == streamCount)
            {
                // With a vertex count of 0 the buffer stays null, so the location is left unbound
                // and is disabled at the end unless it is 0.
                if (vertexCount != 0)
                {
                    const bool normalOrTangent = channel == kShaderChannelNormal || channel == kShaderChannelTangent;
                    buffer = device.GetDefaultStreamBuffer(normalOrTangent ? kDefaultStreamNormalTangent
                                                                           : kDefaultStreamColorWhite,
                                                           int(vertexCount), &stride);
                }
            }
            else
            {
                buffer = streams[info.stream].buffer;
                stride = streams[info.stream].stride;
            }
            if (buffer != nullptr && location < limit)
            {
                // Colour bytes and signed bytes are stored normalised; 32-bit
                // integers stay integers.
                const int kind = info.format == kChannelFormatColor || info.format == kChannelFormatByte ? 1
                                 : info.format == kChannelFormatUInt32                                   ? 2
                                                                                                         : 0;
                // A colour is four bytes whatever dimension the layout gives.
                const int components = info.format == kChannelFormatColor ? 4 : info.dimension;
                // The first vertex is folded into the attribute offset: offset 12, stride 32 and
                // first vertex 100 give byte 3212.
                api.SetVertexAttribute(location, static_cast<BufferGLES*>(buffer)->GetName(), kind, components,
                                       info.format, stride,
                                       std::uintptr_t(info.offset) + std::uintptr_t(firstVertex) * stride);
                bound |= 1u << location;
            }
            else if (location >= limit)
                PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n",
                             location, limit);
        }
        // The location advances even when nothing was bound; otherwise later channels would land
        // on the wrong shader inputs.
        ++location;
    }
    // Attributes still enabled from an earlier draw would keep reading that draw's buffers.
    for (int i = 1; i < limit; ++i)
        if ((bound & (1u << i)) == 0)
            api.DisableVertexAttribute(i);
}
