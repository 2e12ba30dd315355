/*
 * Finds decompressors without a lock, using one atomic pointer and one refusal flag per type; the
 * first thread to publish an object decides which one everybody gets.
 */
#include "Runtime/FileSystem/Compression/DecompressorTable.h"

DecompressorTable::~DecompressorTable()
{
    for (std::atomic<IDecompressor*>& slot : m_Decompressors)
        DestroyDecompressor(slot.load(), m_Label);
}

IDecompressor* DecompressorTable::Get(uint32_t type)
{
    // Masking also keeps the index inside the 64 slots: 0x43 becomes 3.
    type &= kCompressionTypeMask;
    if (type == kCompressionNone)
        return nullptr;
    IDecompressor* existing = m_Decompressors[type].load(std::memory_order_acquire);
    if (existing != nullptr || m_Refused[type].load(std::memory_order_acquire))
        return existing;

    // Only the first refusal reports; CreateDecompressor reports by itself.
    if (type >= kCompressionTypeCount && m_Refused[type].exchange(true))
        return nullptr;
    IDecompressor* created = CreateDecompressor(type, m_Label);
    if (created == nullptr)
    {
        m_Refused[type].store(true, std::memory_order_release);
        return nullptr;
    }
    // When another thread has published first, the failed exchange loads its pointer into
    // existing, so this copy can be destroyed and the shared one returned.
    if (!m_Decompressors[type].compare_exchange_strong(existing, created, std::memory_order_acq_rel))
    {
        DestroyDecompressor(created, m_Label);
        return existing;
    }
    return created;
}
