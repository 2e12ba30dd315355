/*
 * Keeps keys for lookup and heap-allocated entries in two parallel arrays, so one index serves
 * both. Values go from Create or Update into an entry's shadow, and Commit carries them to the
 * GPU. RecordUse must mark the frame in which draws read the buffers, because that stamp makes a
 * later Commit switch storage instead of overwriting bytes still being read. Bindings are kept
 * apart from the values, so ResetBindings loses no data.
 */
#include "Runtime/GfxBackends/opengles/Buffers/ConstantBuffersGLES.h"

#include <cstring>

#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"

namespace
{
constexpr int kUniformBufferUsage = 8;

std::uint32_t MakeKey(int nameId, int size)
{
    // The name id fills the low half and the size the high half: id 5 with size 64 gives
    // 0x00400005. Keys are distinct for ids and sizes below 65536.
    return (std::uint32_t(nameId) & 0xFFFFu) | (std::uint32_t(size) << 16);
}
}  // namespace

ConstantBuffersGLES::~ConstantBuffersGLES()
{
    Clear();
}

int ConstantBuffersGLES::Find(int nameId, int size) const
{
    const std::uint32_t key = MakeKey(nameId, size);
    for (std::size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
            return int(i);
    return -1;
}

int ConstantBuffersGLES::Create(int nameId, int size, const void* data)
{
    if (size < 0)
        size = 0;
    const int existing = Find(nameId, size);
    if (existing >= 0)
    {
        // New data for an existing entry is copied without a comparison and always marks it dirty.
        // Null data leaves the present values alone.
        if (data != nullptr)
        {
            Entry& entry = *m_Entries[std::size_t(existing)];
            std::memcpy(entry.shadow.data(), data, std::size_t(size));
            entry.dirty = true;
        }
        return existing;
    }
    auto entry = std::make_unique<Entry>();
    // Without initial data the buffer starts as zeros. A new entry is already dirty, so the first
    // Commit uploads it.
    entry->shadow.assign(std::size_t(size), 0);
    if (data != nullptr)
        std::memcpy(entry->shadow.data(), data, std::size_t(size));
    entry->storage = DataBufferPoolGLES::Get().Acquire(std::size_t(size), kUniformBufferUsage, false);
    // Both arrays must grow together, or Find would return the index of another entry.
    m_Entries.push_back(std::move(entry));
    m_Keys.push_back(MakeKey(nameId, size));
    return int(m_Entries.size()) - 1;
}

int ConstantBuffersGLES::SetBinding(int nameId, int binding, int size)
{
    const int index = Find(nameId, size);
    // A negative binding changes nothing, yet the index is still returned, so the call also serves
    // as a lookup.
    if (index >= 0 && binding >= 0)
        m_Entries[std::size_t(index)]->binding = std::int16_t(binding);
    return index;
}

void ConstantBuffersGLES::ResetBindings()
{
    // Entries without a binding are still uploaded by Commit when dirty, but are neither bound nor
    // stamped as used.
    for (auto& entry : m_Entries)
        entry->binding = -1;
}

void ConstantBuffersGLES::Update(int index, int offset, const void* data, int length)
{
    if (index < 0 || index >= GetCount() || data == nullptr || offset < 0 || length <= 0)
        return;
    Entry& entry = *m_Entries[std::size_t(index)];
    // Both values are non-negative ints here, so the unsigned sum cannot wrap. In a 64-byte
    // shadow, offset 60 with length 4 passes and length 8 is ignored.
    if (std::size_t(offset) + std::size_t(length) > entry.shadow.size())
        return;
    std::uint8_t* target = entry.shadow.data() + offset;
    // The four-byte case goes through memcpy because neither pointer has to be aligned. The
    // comparison is bitwise, so 0.0 and -0.0 count as different.
    const bool same = length == 4 ? [&] {
        std::uint32_t a;
        std::uint32_t b;
        std::memcpy(&a, target, 4);
        std::memcpy(&b, data, 4);
        return a == b;
    }()
                                  : std::memcmp(target, data, std::size_t(length)) == 0;
    if (same)
        return;
    std::memcpy(target, data, std::size_t(length));
    entry.dirty = true;
}

void ConstantBuffersGLES::Commit()
{
    for (auto& entry : m_Entries)
    {
        if (entry->dirty && entry->storage != nullptr)
        {
            // Draws already queued keep the old storage, which the pool holds back until the GPU
            // is done; the entry's index stays the same.
            if (entry->storage->IsInUse())
            {
                const std::size_t size = entry->storage->GetSize();
                entry->storage->Release();
                entry->storage = DataBufferPoolGLES::Get().Acquire(size, kUniformBufferUsage, false);
            }
            entry->storage->Upload(0, entry->storage->GetSize(), entry->shadow.data());
            entry->dirty = false;
        }
        // Binding happens on each Commit, even for unchanged data, since the storage or the
        // binding point may have changed.
        if (entry->binding >= 0 && entry->storage != nullptr && g_GraphicsApiGLES != nullptr)
            g_GraphicsApiGLES->BindUniformBuffer(entry->binding, entry->storage->GetName());
    }
}

void ConstantBuffersGLES::RecordUse()
{
    for (auto& entry : m_Entries)
        if (entry->storage != nullptr && entry->binding >= 0)
            entry->storage->RecordRender();
}

void ConstantBuffersGLES::Clear()
{
    // Release works through the pool object, so it may run only while the pool exists.
    for (auto& entry : m_Entries)
        if (entry->storage != nullptr && DataBufferPoolGLES::Exists())
            entry->storage->Release();
    m_Entries.clear();
    m_Keys.clear();
}

bool ConstantBuffersGLES::IsDirty(int index) const
{
    return index >= 0 && index < GetCount() && m_Entries[std::size_t(index)]->dirty;
}

DataBufferGLES* ConstantBuffersGLES::GetStorage(int index) const
{
    return index >= 0 && index < GetCount() ? m_Entries[std::size_t(index)]->storage : nullptr;
}

int ConstantBuffersGLES::GetBinding(int index) const
{
    return index >= 0 && index < GetCount() ? m_Entries[std::size_t(index)]->binding : -1;
}

const std::uint8_t* ConstantBuffersGLES::GetShadow(int index) const
{
    return index >= 0 && index < GetCount() ? m_Entries[std::size_t(index)]->shadow.data() : nullptr;
}
