/*
 * Serves a request body in pieces from memory the handler owns. The constructor fixes the bytes
 * and their length; after that only the position changes, and the remaining count and the progress
 * are computed from it on demand.
 */
#include "Runtime/OnlineServices/WebRequest/UploadHandler.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

void UploadHandler::Release()
{
    ReleaseSharedObject(this, kMemWebRequest);
}

UploadHandlerRaw::UploadHandlerRaw(const void* bytes, uint64_t length)
{
    // Returning here leaves the body null and the length 0, the state in which Read fails and
    // GetProgress gives 1.
    if (bytes == nullptr || length == 0)
        return;
    m_Body = static_cast<uint8_t*>(OMBRA_MALLOC_ALIGNED(kMemWebRequest, size_t(length), 16));
    std::memcpy(m_Body, bytes, size_t(length));
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    OMBRA_FREE(kMemWebRequest, m_Body);
}

uint64_t UploadHandlerRaw::Read(void* buffer, uint64_t size, uint64_t count)
{
    if (m_Body == nullptr)
        return kReadFailed;
    // This load and the store at the end are separate steps, so only one thread at a time may call
    // Read.
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    if (position >= m_Length)
        return 0;
    const uint64_t left = m_Length - position;
    // size × count saturates: a product past the body only means "the rest".
    const uint64_t wanted = count != 0 && size > left / count ? left : size * count;
    const uint64_t copied = std::min(wanted, left);
    std::memcpy(buffer, m_Body + position, size_t(copied));
    m_Position.store(position + copied, std::memory_order_relaxed);
    return copied;
}

uint64_t UploadHandlerRaw::GetRemaining()
{
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    return position < m_Length ? m_Length - position : 0;
}

float UploadHandlerRaw::GetProgress()
{
    if (m_Length == 0)
        return 1.0f;
    return float(double(m_Position.load(std::memory_order_relaxed)) / double(m_Length));
}
