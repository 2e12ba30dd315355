/*
 * Sub-allocates CPU-visible GPU memory from pages and recycles those pages by frame number.
 * Allocate bumps an offset in the current page and calls NextPage when the page is full or belongs
 * to another frame; NextPage retires it and picks a reused, new or re-buffered page. BeginFrame
 * turns the number of pages opened into a target that tells NextPage when to grow and Trim when to
 * stop freeing. A page whose frame is below the completed frame counts as free throughout.
 */
#include "Runtime/GfxBackends/metal/Buffers/MetalScratchBuffer.h"

#include <algorithm>
#include <cstdio>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"
#include "Platform/System/PlatformSystem.h"

namespace
{
constexpr double kStatisticsWindowSeconds = 10.0;
constexpr int kTrimInterval = 60;

// Doubles from 1 until the value is reached, so 70000 gives 131072 and 0 gives 1. The cap at 2^31
// keeps the shift from wrapping to 0 and looping forever; larger values get 2^31, which is less
// than they asked for.
std::uint32_t NextPowerOfTwo(std::uint32_t value)
{
    std::uint32_t result = 1;
    while (result < value && result < (1u << 31))
        result <<= 1;
    return result;
}
}  // namespace

void ReleaseDeferredScratchPages(MetalDeferredPages& pages, const MetalFrameSync& frames, bool releaseAll)
{
    if (releaseAll)
    {
        for (MetalScratchPage* page : pages)
            delete page;
        pages.clear();
        return;
    }
    if (frames.Current() % 10 != 0)
        return;
    // Read once, so every page in this pass is judged against the same completed frame.
    const int completed = frames.Completed();
    for (auto it = pages.begin(); it != pages.end();)
    {
        if ((*it)->frame < completed)
        {
            delete *it;
            it = pages.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

MetalScratchBuffer::MetalScratchBuffer(metal::MTLDevice& device, const MetalFrameSync& frames,
                                       MetalDeferredPages* deferred, int kind, std::uint32_t pageSize, int maxPages,
                                       int minKept)
    : m_Device(device), m_Frames(frames), m_Deferred(deferred), m_Kind(kind), m_PageSize(std::max(pageSize, 1u)),
      m_MaxPages(maxPages), m_MinKept(minKept), m_WindowStart(GetTimeSinceStartup())
{
    Reset();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    Reset();
}

std::size_t MetalScratchBuffer::GetRetiredPageCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Retired.size();
}

void MetalScratchBuffer::FreePage(MetalScratchPage* page)
{
    delete page;  // releases its buffer
}

// Also run by the constructor, where there are no pages yet and it only sets the trim counters.
// Afterwards the buffer is usable again, since a null current page makes the next Allocate open
// one.
void MetalScratchBuffer::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (MetalScratchPage* page : m_Retired)
        FreePage(page);
    m_Retired.clear();
    if (m_Current != nullptr)
    {
        if (m_Current->frame < m_Frames.Completed() || m_Deferred == nullptr)
            FreePage(m_Current);
        else
            m_Deferred->push_back(m_Current);
        m_Current = nullptr;
    }
    m_SpareMinimum = m_MaxPages;
    m_TrimTick = 0;
}

void MetalScratchBuffer::NewPageBuffer(MetalScratchPage& page, std::uint32_t size)
{
    // Only requests larger than a page are rounded up; the others get the standard page size.
    const std::uint32_t length = size > m_PageSize ? NextPowerOfTwo(size) : m_PageSize;
    page.buffer = metal::Ref<metal::MTLBuffer>::Adopt(m_Device.NewBufferWithLength(length, 0));
    // A failed buffer leaves length 0 and null contents, which is how Allocate later recognises
    // that the page cannot serve the request.
    page.length = page.buffer ? std::uint32_t(page.buffer->GetLength()) : 0;
    page.contents = page.buffer ? static_cast<std::uint8_t*>(page.buffer->GetContents()) : nullptr;
    if (page.buffer)
    {
        char label[64];
        std::snprintf(label, sizeof(label), "ScratchBuffer%d_%i", m_Kind, ++m_PageLabel);
        page.buffer->SetLabel(label);
    }
}

void MetalScratchBuffer::NextPage(std::uint32_t size)
{
    if (m_Current != nullptr)
        m_Retired.push_back(m_Current);
    m_Current = nullptr;
    const int queued = int(m_Retired.size());

    MetalScratchPage* page = nullptr;
    bool tooSmall = false;
    // While fewer pages are queued than the target, a new page is preferred even if the oldest is
    // free: with target 6 and 5 queued, the pool grows. Testing the front page alone is enough
    // otherwise, because pages retire in frame order and the front is the oldest.
    const bool growing = m_Target != 0 && queued < m_Target;
    if (!growing && !m_Retired.empty() && m_Retired.front()->frame < m_Frames.Completed())
    {
        page = m_Retired.front();
        m_Retired.pop_front();
        page->used = 0;
        tooSmall = page->length < size;
    }
    if (page != nullptr)
    {
        if (tooSmall)
            NewPageBuffer(*page, size);
    }
    else if (queued < m_MaxPages || m_Retired.empty())
    {
        page = new MetalScratchPage();
        page->kind = m_Kind;
        NewPageBuffer(*page, size);
    }
    else
    {
        // Every retired page may still be read by the GPU: recycle the oldest
        // with a new buffer (the GPU keeps its own reference to the old one).
        page = m_Retired.front();
        m_Retired.pop_front();
        NewPageBuffer(*page, size);
    }
    page->used = 0;
    page->frame = m_Frames.Current();
    m_Current = page;
    ++m_PagesThisFrame;
}

void* MetalScratchBuffer::Allocate(std::uint32_t size, MetalScratchAllocation* allocation, std::uint32_t alignment)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto align = [alignment](std::uint32_t value) {
        // Works for alignments that are not powers of two, such as vertex strides: 100 aligned to
        // 24 becomes 120.
        return alignment != 0 ? (value + alignment - 1) / alignment * alignment : value;
    };
    std::uint32_t start = align(m_Current != nullptr ? m_Current->used : 0);
    // A page is never shared between frames, so its single frame stamp covers everything written
    // in it. The sum is widened to 64 bits so that a huge size cannot wrap and appear to fit.
    if (m_Current == nullptr || m_Current->frame != m_Frames.Current() ||
        std::uint64_t(start) + size > m_Current->length)
    {
        NextPage(size);
        start = align(m_Current->used);
    }
    if (std::uint64_t(start) + size > m_Current->length)
        return nullptr;
    if (allocation != nullptr)
    {
        allocation->buffer = m_Current->buffer;
        allocation->base = m_Current->contents;
        allocation->offset = start;
        allocation->size = size;
        allocation->frame = m_Frames.Current();
    }
    m_Current->used = start + size;
    return m_Current->contents + start;
}

void MetalScratchBuffer::BeginFrame()
{
    const int frame = m_Frames.Current();
    // Repeated calls within one frame are ignored; otherwise the trim tick would run faster than
    // once per frame.
    if (frame == m_LastFrame)
        return;
    m_LastFrame = frame;
    const double now = GetTimeSinceStartup();
    if (now - m_WindowStart >= kStatisticsWindowSeconds)
    {
        m_WindowStart = now;
        m_FramesCounted = 0;
        m_PagesCounted = 0;
    }
    // Frames that opened no page are left out, so idle frames do not pull the average down. The
    // division truncates: 7 pages over 3 frames average 2, giving a target of 6.
    if (m_PagesThisFrame > 0)
    {
        ++m_FramesCounted;
        m_PagesCounted += m_PagesThisFrame;
        m_Average = m_PagesCounted / m_FramesCounted;
        m_PagesThisFrame = 0;
        m_Target = 3 * m_Average;
    }
    Trim();
}

void MetalScratchBuffer::Trim()
{
    if (++m_TrimTick < kTrimInterval)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int completed = m_Frames.Completed();
    int spare = 0;
    for (const MetalScratchPage* page : m_Retired)
        spare += page->frame < completed ? 1 : 0;
    spare = std::min(spare, m_SpareMinimum);
    if (spare >= 2)
    {
        // Frees about a third of the spare pages beyond the first, and at least one: 7 spare pages
        // free 2, and 2 free 1.
        int toFree = std::max(1, (spare - 1) / 3);
        for (auto it = m_Retired.begin(); it != m_Retired.end() && toFree > 0;)
        {
            const int size = int(m_Retired.size());
            // Checked again before each removal, because every freed page brings the queue closer
            // to the kept minimum and the target.
            if (size <= m_MinKept || (m_Target != 0 && size <= m_Target))
                break;
            if ((*it)->frame < completed)
            {
                FreePage(*it);
                it = m_Retired.erase(it);
                --toFree;
            }
            else
            {
                ++it;
            }
        }
    }
    m_SpareMinimum = m_MaxPages;
    m_TrimTick = 0;
}
