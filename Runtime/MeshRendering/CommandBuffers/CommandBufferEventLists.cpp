/*
 * Keeps, for each rendering event, an array of command buffers and a parallel array of masks in
 * which slot i of one belongs to slot i of the other. Allocate builds the arrays and Destroy takes
 * them down, so the constructor, destructor and Copy share one path. An element owns a reference
 * from AddCommandBuffer until a remove call drops it, and Destroy goes through RemoveAll to drop
 * the rest. Lookups outside the valid range answer null, zero or false instead of touching an
 * array.
 */
#include "Runtime/MeshRendering/CommandBuffers/CommandBufferEventLists.h"

#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/MeshRendering/CommandBuffers/RenderingCommandBuffer.h"

CommandBufferEventLists::CommandBufferEventLists(int eventCount)
{
    Allocate(eventCount);
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    Destroy();
}

void CommandBufferEventLists::Allocate(int eventCount)
{
    m_EventCount = eventCount > 0 ? eventCount : 0;
    // With no events both pointers stay null. IsValidEvent then rejects each index, so no method
    // dereferences them.
    if (m_EventCount == 0)
        return;
    // This is raw storage, so the loop below has to construct each array in place and Destroy has
    // to call each destructor by hand before freeing.
    m_Buffers = static_cast<dynamic_array<RenderingCommandBuffer*>*>(
        OMBRA_MALLOC_ALIGNED(kMemDynamicArray, sizeof(dynamic_array<RenderingCommandBuffer*>) * m_EventCount,
                             alignof(dynamic_array<RenderingCommandBuffer*>)));
    m_Masks = static_cast<dynamic_array<std::uint32_t>*>(OMBRA_MALLOC_ALIGNED(
        kMemDynamicArray, sizeof(dynamic_array<std::uint32_t>) * m_EventCount, alignof(dynamic_array<std::uint32_t>)));
    for (int event = 0; event < m_EventCount; ++event)
    {
        new (&m_Buffers[event]) dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray);
        new (&m_Masks[event]) dynamic_array<std::uint32_t>(kMemDynamicArray);
    }
}

void CommandBufferEventLists::Destroy()
{
    // References are dropped while the arrays still exist; the array destructors would only
    // discard the raw pointers and leak the buffers.
    RemoveAll();
    for (int event = 0; event < m_EventCount; ++event)
    {
        m_Buffers[event].~dynamic_array();
        m_Masks[event].~dynamic_array();
    }
    OMBRA_FREE(kMemDynamicArray, m_Buffers);
    OMBRA_FREE(kMemDynamicArray, m_Masks);
    m_Buffers = nullptr;
    m_Masks = nullptr;
    m_EventCount = 0;
}

void CommandBufferEventLists::Copy(CommandBufferEventLists& source)
{
    // Copying onto itself would otherwise destroy the lists before they were read.
    if (&source == this)
        return;
    Destroy();
    Allocate(source.m_EventCount);
    for (int event = 0; event < m_EventCount; ++event)
    {
        dynamic_array<RenderingCommandBuffer*>& sourceBuffers = source.m_Buffers[event];
        // The pointers are copied without AddRef because the loop below overwrites the source's
        // elements. If the source held A, this list ends with A itself and the source with a new
        // copy of A.
        m_Buffers[event] = sourceBuffers;
        m_Masks[event] = source.m_Masks[event];
        // The source's reference moves to this list; the source gets a copy.
        for (RenderingCommandBuffer*& buffer : sourceBuffers)
            if (buffer != nullptr)
                buffer = new RenderingCommandBuffer(*buffer);
    }
}

void CommandBufferEventLists::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, std::uint32_t mask)
{
    if (!IsValidEvent(event) || buffer == nullptr)
    {
        ReportFormat(kModeError, 0, "Command buffers: cannot add %s to event %d (events 0-%d)",
                     buffer != nullptr ? "a buffer" : "a null buffer", event, m_EventCount - 1);
        return;
    }
    // The list takes its own reference, so the caller keeps and must still release the one it had.
    buffer->AddRef();
    m_Buffers[event].push_back(buffer);
    m_Masks[event].push_back(mask);
}

bool CommandBufferEventLists::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (!IsValidEvent(event))
        return false;
    dynamic_array<RenderingCommandBuffer*>& buffers = m_Buffers[event];
    for (std::size_t i = 0; i < buffers.size(); ++i)
    {
        if (buffers[i] != buffer)
            continue;
        buffers.erase(buffers.begin() + i);
        // The mask at the same index goes too, or the later masks would shift onto the wrong
        // buffers.
        m_Masks[event].erase(m_Masks[event].begin() + i);
        // The release comes last because it may destroy the buffer, which by now is no longer in
        // the list.
        ReleaseSharedObjectVirtual(buffer);
        return true;
    }
    return false;
}

void CommandBufferEventLists::RemoveEvent(int event)
{
    if (!IsValidEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Buffers[event])
        if (buffer != nullptr)
            ReleaseSharedObjectVirtual(buffer);
    m_Buffers[event].clear_dealloc();
    m_Masks[event].clear_dealloc();
}

void CommandBufferEventLists::RemoveAll()
{
    for (int event = 0; event < m_EventCount; ++event)
        RemoveEvent(event);
}

int CommandBufferEventLists::GetCount(int event) const
{
    return IsValidEvent(event) ? int(m_Buffers[event].size()) : 0;
}

int CommandBufferEventLists::TotalCount() const
{
    int total = 0;
    for (int event = 0; event < m_EventCount; ++event)
        total += int(m_Buffers[event].size());
    return total;
}

RenderingCommandBuffer* CommandBufferEventLists::GetBuffer(int event, int index) const
{
    if (!IsValidEvent(event) || index < 0 || index >= int(m_Buffers[event].size()))
        return nullptr;
    return m_Buffers[event][index];
}

std::uint32_t CommandBufferEventLists::GetMask(int event, int index) const
{
    if (!IsValidEvent(event) || index < 0 || index >= int(m_Masks[event].size()))
        return 0;
    // Zero, the answer for a bad index, is also a mask that Execute never matches. In Execute, a
    // stored mask of 4 runs for a given mask of 6 (4 & 6 = 4), and a stored 1 does not (1 & 6 =
    // 0).
    return m_Masks[event][index];
}

void CommandBufferEventLists::Execute(int event, std::uint32_t mask, ShaderPassState& state,
                                      RenderNodeAppendQueue& queue)
{
    if (!IsValidEvent(event))
        return;
    // By index: a buffer's commands cannot change the lists, but the array
    // is re-read each step rather than trusted across a call out.
    for (std::size_t i = 0; i < m_Buffers[event].size(); ++i)
        if ((m_Masks[event][i] & mask) != 0 && m_Buffers[event][i] != nullptr)
            m_Buffers[event][i]->Execute(state, queue);
}

void CommandBufferEventLists::ReleaseFrameResources()
{
    for (int event = 0; event < m_EventCount; ++event)
        for (RenderingCommandBuffer* buffer : m_Buffers[event])
            if (buffer != nullptr)
                buffer->ReleaseFrameResources();
}
