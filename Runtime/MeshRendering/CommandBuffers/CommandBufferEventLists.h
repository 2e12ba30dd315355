#pragma once
// CommandBufferEventLists: the command buffers attached to the rendering
// events of one camera (23 events, 0-22) or of one light's shared data, each
// with a mask; the render loops execute an event's list at a fixed point of
// the frame.
//
// Contract:
// - Every list element holds one reference of its buffer; elements are
//   never null. Buffers run in list order.
// - Execute runs a buffer when its mask AND the given mask is non-zero
//   (cameras pass -1, so every buffer of a camera event runs).
// - After a camera has rendered, ReleaseFrameResources returns what the
//   executions took (temporaries, material data).
// - Copy leaves every buffer object referenced by exactly one list: the new
//   lists keep the very buffers of the source and the source receives fresh
//   copies (a light's data copied on write keeps its buffers; the old data,
//   which the light releases, holds the copies).
// - Main thread.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

class RenderNodeAppendQueue;
class RenderingCommandBuffer;
struct ShaderPassState;

// The events of a camera (the render loops decide where each runs; these
// are the ones the forward loop raises around its opaque and transparent
// draws).
inline constexpr int kCameraEventCount = 23;
inline constexpr int kCameraEventBeforeForwardOpaque = 10;
inline constexpr int kCameraEventAfterForwardOpaque = 11;
inline constexpr int kCameraEventBeforeForwardAlpha = 16;
inline constexpr int kCameraEventAfterForwardAlpha = 17;

class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int eventCount = kCameraEventCount);
    ~CommandBufferEventLists();
    CommandBufferEventLists(const CommandBufferEventLists&) = delete;
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    // Takes the source's buffers and masks, then hands the source fresh
    // copies of them (see above). Lists this object held before are removed.
    void Copy(CommandBufferEventLists& source);

    // Appends the buffer (one new reference) with its mask; events out of
    // range are reported and ignored.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer, std::uint32_t mask = 0xFFFFFFFFu);
    // Drops the first entry of the buffer in the event; false when absent.
    bool RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveEvent(int event);
    void RemoveAll();

    int GetEventCount() const { return m_EventCount; }
    int GetCount(int event) const;
    int TotalCount() const;
    RenderingCommandBuffer* GetBuffer(int event, int index) const;
    std::uint32_t GetMask(int event, int index) const;

    void Execute(int event, std::uint32_t mask, ShaderPassState& state, RenderNodeAppendQueue& queue);
    void ReleaseFrameResources();

private:
    bool IsValidEvent(int event) const { return event >= 0 && event < m_EventCount; }
    void Allocate(int eventCount);
    void Destroy();

    int m_EventCount = 0;
    dynamic_array<RenderingCommandBuffer*>* m_Buffers = nullptr;
    dynamic_array<std::uint32_t>* m_Masks = nullptr;
};
