#pragma once
// Vertex input of the OpenGL ES device: vertex declarations and their cache,
// the device's buffer object over pooled GL storage, and the per-draw binding
// of vertex attributes.
//
// Contract:
// - A VertexDeclarationGLES is the 32-byte channel layout and nothing else;
//   the cache creates one per layout and destroys them at device end.
// - A BufferGLES owns at most one DataBufferGLES at a time and hands it back
//   to the pool (never deletes it). EnsureStorage gives it storage of at least
//   the size that the GPU is not still reading (taking fresh storage instead
//   of waiting). The pool must exist while buffers live (device lifetime).
// - SetVertexAttributes binds, for one draw, every channel of the program's
//   channel mask at the location equal to the number of mask bits below it
//   (the locations GlslGpuProgramGLES bound at link time), and disables the
//   other locations except 0.
// - Render thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Buffers/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DataBufferGLES;
class GfxDevice;

class VertexDeclarationGLES final : public VertexDeclaration
{
};

class VertexDeclarationCacheGLES final : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// The data-buffer usage kind of a buffer description: vertex buffers take
// their update mode (0-3, anything else 1), index buffers 4 + mode (0-2,
// anything else 5), other targets 0.
int GetBufferUsageGLES(const GfxBufferDesc& desc);

class BufferGLES final : public GfxBuffer
{
public:
    BufferGLES(const GfxBufferDesc& desc, const void* initialData);
    ~BufferGLES() override;

    void EnsureStorage(std::size_t size);

    DataBufferGLES* GetData() const { return m_Data; }
    std::uint32_t GetName() const;
    int GetUsage() const { return m_Usage; }

    // State of a BeginBufferWrite / EndBufferWrite pair.
    std::vector<std::uint8_t> m_Staging;
    bool m_Mapped = false;
    std::size_t m_WriteOffset = 0;
    std::size_t m_WriteSize = 0;

private:
    DataBufferGLES* m_Data = nullptr;
    int m_Usage = 0;
};

// Points the attributes of the bound program at the draw's streams. A stream
// index equal to `streamCount` marks a channel the mesh lacks: it is fed from
// the device's default data when `vertexCount` is not 0.
void SetVertexAttributes(GfxDevice& device, std::uint32_t channelMask, const VertexDeclaration& declaration,
                         const VertexStreamSource* streams, std::uint32_t firstVertex, int streamCount,
                         std::uint32_t vertexCount);
