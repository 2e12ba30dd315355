#include "Runtime/OnlineServices/WebRequest/DownloadHandler.h"

#include <cstring>

void DownloadHandler::Release()
{
    ReleaseSharedObject(this, kMemWebRequest);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(kMemWebRequest) {}

DownloadHandlerBuffer::~DownloadHandlerBuffer() = default;

size_t DownloadHandlerBuffer::ReceiveData(const void* bytes, size_t length)
{
    m_ReceivedCount.fetch_add(length, std::memory_order_relaxed);
    Mutex::AutoLock lock(m_DataMutex);
    const uint64_t size = m_Data.size();
    if (m_Exceeded.load(std::memory_order_relaxed) || length > m_MaxBodySize - size)
    {
        m_Exceeded.store(true, std::memory_order_release);
        return 0;
    }
    if (length == 0)
        return 0;
    m_Data.resize_uninitialized(size_t(size + length));
    std::memcpy(m_Data.data() + size, bytes, length);
    m_Capacity.store(m_Data.capacity(), std::memory_order_relaxed);
    m_Size.store(size + length, std::memory_order_release);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    m_AnnouncedLength.store(length, std::memory_order_relaxed);
    Mutex::AutoLock lock(m_DataMutex);
    const uint64_t reservation = std::min(length, kMaxReservation);
    if (reservation > m_Data.capacity())
    {
        m_Data.reserve(size_t(reservation));
        m_Capacity.store(m_Data.capacity(), std::memory_order_relaxed);
    }
}

void DownloadHandlerBuffer::CompleteContent()
{
    MarkDone();
}

const uint8_t* DownloadHandlerBuffer::GetData()
{
    Mutex::AutoLock lock(m_DataMutex);
    return m_Data.data();
}

uint64_t DownloadHandlerBuffer::GetContentLength()
{
    const uint64_t announced = m_AnnouncedLength.load(std::memory_order_relaxed);
    return announced != 0 ? announced : m_Capacity.load(std::memory_order_relaxed);
}

uint64_t DownloadHandlerBuffer::GetDataSize()
{
    return m_Size.load(std::memory_order_acquire);
}

float DownloadHandlerBuffer::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const uint64_t total = GetContentLength();
    if (total == 0)
        return 0.0f;
    return std::min(1.0f, float(double(GetDataSize()) / double(total)));
}
