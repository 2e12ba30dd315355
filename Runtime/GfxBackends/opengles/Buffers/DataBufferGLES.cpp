/*
 * Wraps GL buffers and recycles them through one pool, using frame numbers to tell when the GPU is
 * done with them. Acquire hands out a free buffer or a new one, the client fills it and stamps it
 * with RecordRender, and Release puts it on the free or the in-flight list. EndFrame drives the
 * rest: it advances the completed frame from fences, moves finished buffers to the free lists and
 * deletes those idle too long. It must therefore run once per frame, after the frame's GL
 * commands.
 */
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Indexed by usage kind, so the order must match the kinds the clients pass: 0 to 3 for vertex
// buffers, 4 to 6 for index buffers and 8 for uniform buffers.
const std::uint32_t kUsageHints[kDataBufferUsageCountGLES] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};

// Frames whose fences may be outstanding before EndFrame waits for the oldest.
constexpr std::size_t kMaxFramesInFlight = 3;

DataBufferPoolGLES* s_Pool = nullptr;
}  // namespace

// --- DataBufferGLES ----------------------------------------------------------------------------

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, std::size_t size, int usage, bool clear)
    : m_Pool(pool), m_Size(size), m_Usage(usage)
{
    // An invalid usage still gives a working buffer, but AddFree deletes it instead of keeping it
    // for reuse.
    if (usage < 0 || usage >= kDataBufferUsageCountGLES)
    {
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
        m_UsageHint = GL_DYNAMIC_DRAW;
    }
    else
        m_UsageHint = kUsageHints[usage];
    // Without a clear no GL buffer is created yet; the name stays 0 until the first allocation,
    // which lets a first full upload create and fill it in one call.
    if (clear)
    {
        Allocate(size, nullptr);
        g_GraphicsApiGLES->ClearBuffer(m_Name, GetUpdateBinding(), size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    // The name is 0 if nothing was ever allocated, and the API object may already be gone at
    // shutdown.
    if (m_Name != 0 && g_GraphicsApiGLES != nullptr)
        g_GraphicsApiGLES->DeleteBuffer(m_Name);
}

int DataBufferGLES::GetUpdateBinding() const
{
    // The copy-write target is preferred where buffer copies exist, because updates through it
    // leave the vertex and index bindings alone. On Mali GPUs, vertex and index kinds use their
    // own target instead.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool copy = caps.gles.hasBufferCopy;
    if (m_Usage >= 0 && m_Usage <= 2)
        return caps.gles.isMaliGpu ? kBindingArray : copy ? kBindingCopyWrite : kBindingArray;
    if (m_Usage >= 4 && m_Usage <= 6)
        return caps.gles.isMaliGpu ? kBindingElementArray : copy ? kBindingCopyWrite : kBindingElementArray;
    return copy ? kBindingCopyWrite : kBindingArray;
}

void DataBufferGLES::Allocate(std::size_t size, const void* data)
{
    // The GL name is created once and then kept; later calls respecify the store behind the same
    // name.
    if (m_Name != 0)
        g_GraphicsApiGLES->BufferData(m_Name, GetUpdateBinding(), size, data, m_UsageHint);
    else
        m_Name = g_GraphicsApiGLES->CreateBuffer(GetUpdateBinding(), size, data, m_UsageHint);
    // The recorded size follows the request even when it shrinks, since the upload range check and
    // the pool's size lookup rely on it.
    m_Size = size;
    m_AllocationFrame = m_Pool.GetCurrentFrame();
    m_Allocated = true;
}

void DataBufferGLES::EnsureAllocated(std::size_t size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::Upload(std::size_t offset, std::size_t size, const void* data)
{
    if (!m_Allocated)
    {
        // A first upload that covers the whole buffer allocates with the data directly. A partial
        // one needs the full store to exist first, with the remaining bytes undefined.
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            return;
        }
        Allocate(m_Size, nullptr);
    }
    // Null data writes nothing but still records the frame. The range check subtracts instead of
    // adding, so huge values cannot wrap: in a 100-byte buffer, 8 bytes at offset 96 are refused
    // because only 4 remain.
    if (data != nullptr)
    {
        // Never write past the storage.
        if (offset > m_Size || size > m_Size - offset)
        {
            ErrorStringFormat("OpenGL ES: buffer upload of %zu bytes at %zu exceeds the %zu-byte buffer", size, offset,
                              m_Size);
            return;
        }
        g_GraphicsApiGLES->BufferSubData(m_Name, GetUpdateBinding(), offset, size, data);
    }
    m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::RecordUpdate()
{
    m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

void* DataBufferGLES::Map(std::size_t offset, std::size_t length, std::uint32_t access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    // Remembered so that Unmap does not record a write for a mapping that could only read.
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return g_GraphicsApiGLES->MapBuffer(m_Name, GetUpdateBinding(), offset, length, access);
}

void DataBufferGLES::FlushMapped(std::size_t offset, std::size_t length)
{
    if (GetGraphicsCaps().gles.hasBufferMapRange)
        g_GraphicsApiGLES->FlushMappedBuffer(m_Name, GetUpdateBinding(), offset, length);
}

void DataBufferGLES::Unmap()
{
    g_GraphicsApiGLES->UnmapBuffer(m_Name, GetUpdateBinding());
    if (!m_ReadOnlyMapping)
        m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, std::size_t sourceOffset, std::size_t destinationOffset,
                              std::size_t size)
{
    // Only the destination is allocated on demand. The source must already have its store, and the
    // caller must keep both ranges inside the buffers.
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    g_GraphicsApiGLES->CopyBufferSubData(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
    m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::RecordRender()
{
    m_LastUseFrame = m_Pool.GetCurrentFrame();
}

bool DataBufferGLES::IsInUse() const
{
    // In use means completed < last use <= current. With last use 7 and current 8, the buffer is
    // busy while the completed frame is 5 and idle once it reaches 7. A buffer never drawn has
    // last use 0 and is idle at once.
    return m_LastUseFrame <= m_Pool.GetCurrentFrame() && m_Pool.GetCompletedFrame() < m_LastUseFrame;
}

void DataBufferGLES::Release()
{
    m_Pool.Release(this);
}

// --- DataBufferPoolGLES --------------------------------------------------------------------------

DataBufferPoolGLES& DataBufferPoolGLES::Get()
{
    // A call after Destroy creates a new pool, so teardown code should test Exists first.
    if (s_Pool == nullptr)
        s_Pool = new DataBufferPoolGLES();
    return *s_Pool;
}

bool DataBufferPoolGLES::Exists()
{
    return s_Pool != nullptr;
}

void DataBufferPoolGLES::Destroy()
{
    // Buffers hold a reference to their pool, so none may be used or released after this.
    delete s_Pool;
    s_Pool = nullptr;
}

DataBufferPoolGLES::~DataBufferPoolGLES()
{
    // Covers buffers on the free and in-flight lists; those still held by clients are not known to
    // the pool.
    DestroyAllBuffers();
    if (g_GraphicsApiGLES != nullptr && g_GraphicsApiGLES->gl.glDeleteSync != nullptr)
        for (const Fence& fence : m_Fences)
            g_GraphicsApiGLES->gl.glDeleteSync(static_cast<GLsync>(fence.sync));
    m_Fences.clear();
}

std::size_t DataBufferPoolGLES::GetFreeCount(int usage) const
{
    return usage >= 0 && usage < kDataBufferUsageCountGLES ? m_Free[usage].size() : 0;
}

void DataBufferPoolGLES::AddFree(DataBufferGLES* buffer)
{
    const int usage = buffer->GetUsage();
    if (usage < 0 || usage >= kDataBufferUsageCountGLES)
    {
        delete buffer;  // no map keeps buffers of an invalid usage
        return;
    }
    // Keyed by the size at release time, so a buffer must not be reallocated while it is listed.
    m_Free[usage].emplace(buffer->GetSize(), buffer);
}

DataBufferGLES* DataBufferPoolGLES::Acquire(std::size_t size, int usage, bool clear)
{
    if (usage >= 0 && usage < kDataBufferUsageCountGLES)
    {
        // The lower bound is the smallest buffer that fits, and the limit keeps large ones from
        // being wasted on small requests. A request for 1000 bytes accepts 1000 to 1499. Requests
        // of 0 or 1 byte always get a new buffer, as 1 * 3 / 2 is 1.
        auto found = m_Free[usage].lower_bound(size);
        if (found != m_Free[usage].end() && found->first < size * 3 / 2)
        {
            DataBufferGLES* buffer = found->second;
            m_Free[usage].erase(found);
            if (clear)
            {
                // A pooled buffer may never have been allocated, and clearing needs a GL name.
                buffer->EnsureAllocated(buffer->GetSize());
                g_GraphicsApiGLES->ClearBuffer(buffer->GetName(), buffer->GetUpdateBinding(), buffer->GetSize());
            }
            return buffer;
        }
    }
    return new DataBufferGLES(*this, size, usage, clear);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    // A busy buffer must not be handed out yet; EndFrame moves it to the free list later.
    if (buffer->IsInUse())
        m_InFlight.push_back(buffer);
    else
        AddFree(buffer);
}

void DataBufferPoolGLES::EndFrame()
{
    GraphicsApiGLES* api = g_GraphicsApiGLES;
    const int level = GetGraphicsCaps().gles.level;
    const bool fences = api != nullptr && level >= kGLContextLevelES30 && api->gl.glFenceSync != nullptr &&
                        api->gl.glClientWaitSync != nullptr && api->gl.glDeleteSync != nullptr;
    if (fences)
    {
        while (!m_Fences.empty())
        {
            // With up to three fences this only polls, with a zero timeout. A fourth makes it
            // flush and wait up to one second for the oldest.
            const bool mustWait = m_Fences.size() > kMaxFramesInFlight;
            const GLenum status =
                api->gl.glClientWaitSync(static_cast<GLsync>(m_Fences.front().sync),
                                         mustWait ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, mustWait ? 1000000000ull : 0);
            const bool done = status == GL_ALREADY_SIGNALED || (mustWait && status == GL_CONDITION_SATISFIED) ||
                              (mustWait && status == GL_WAIT_FAILED);
            // Fences signal in the order they were issued, so nothing behind an unfinished one
            // needs a look.
            if (!done && !mustWait)
                break;
            // A fence that still did not signal after a second is dropped all
            // the same: the frame is taken as finished rather than letting the
            // list grow.
            m_CompletedFrame = std::max(m_CompletedFrame, m_Fences.front().frame);
            api->gl.glDeleteSync(static_cast<GLsync>(m_Fences.front().sync));
            m_Fences.pop_front();
        }
        // The fence carries the number of the frame just ended, so it has to be issued before the
        // counter advances. Once it signals, buffers stamped with that frame or an earlier one
        // become idle.
        if (GLsync sync = api->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
            m_Fences.push_back({sync, m_CurrentFrame});
    }
    else
    {
        // Without fences, completion is assumed by age. The current frame starts at 4 and the
        // completed one at 0, so a buffer becomes idle four EndFrame calls after its last use.
        ++m_CompletedFrame;
    }
    ++m_CurrentFrame;

    for (std::size_t i = 0; i < m_InFlight.size();)
    {
        if (m_InFlight[i]->IsInUse())
        {
            ++i;
            continue;
        }
        AddFree(m_InFlight[i]);
        // The last element fills the gap and the index stays put, so the moved buffer is examined
        // next. The order of this list does not matter.
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
    }

    // Idle buffers are looked for only on every tenth frame.
    if (m_CurrentFrame % 10 != 0)
        return;
    for (auto& free : m_Free)
        for (auto it = free.begin(); it != free.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Larger buffers are given up sooner. At 60000 bytes the bonus is about 10, so roughly
            // 49 idle frames are enough; from 300000 bytes it is capped at 50, leaving about 9.
            const float age = float(m_CurrentFrame - buffer->GetLastUseFrame());
            const float bonus = std::min(float(buffer->GetSize()) * (1.0f / 6000.0f), 50.0f);
            if (age + bonus >= 59.0f && !buffer->IsInUse())
            {
                delete buffer;
                it = free.erase(it);
            }
            else
                ++it;
        }
}

void DataBufferPoolGLES::DestroyAllBuffers()
{
    // Deletes without checking IsInUse, so it belongs at device end rather than between frames.
    for (DataBufferGLES* buffer : m_InFlight)
        delete buffer;
    m_InFlight.clear();
    for (auto& free : m_Free)
    {
        for (auto& [size, buffer] : free)
        {
            (void)size;
            delete buffer;
        }
        free.clear();
    }
}
