#include "Runtime/CoreServices/Strings/PooledString.h"

#include <atomic>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Strings/CommonStringPool.h"

struct PooledString::Header
{
    std::atomic<int32_t> referenceCount;
    MemoryLabel label;
};
static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free);

namespace
{
constexpr size_t kHeaderSize = 8;
constexpr size_t kTextAlignment = 16;
}  // namespace

PooledString::Header* PooledString::HeaderOf(const char* text)
{
    static_assert(sizeof(Header) == kHeaderSize, "the header is two 32-bit fields");
    return reinterpret_cast<Header*>(const_cast<char*>(text) - kHeaderSize);
}

PooledString& PooledString::operator=(PooledString&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Text = other.m_Text;
        other.m_Text = nullptr;
    }
    return *this;
}

void PooledString::Assign(const char* text, MemoryLabel label)
{
    if (text == nullptr)
        text = kCommonStringEmpty;

    // The new value is made before the old one is released: text may point
    // into this string's own heap copy.
    const char* value = GetCommonStringPool().Find(text);
    if (value == nullptr)
    {
        size_t length = std::strlen(text);
        char* block =
            static_cast<char*>(AllocateMemory(kHeaderSize + length + 1, kTextAlignment, label, 0, __FILE__, __LINE__));
        Header* header = new (block) Header;
        header->referenceCount.store(1, std::memory_order_relaxed);
        header->label = label;
        std::memcpy(block + kHeaderSize, text, length + 1);
        value = block + kHeaderSize;
    }
    Release();
    m_Text = value;
}

void PooledString::Assign(const PooledString& other)
{
    // Referenced before releasing, so assigning a string to itself (or to a
    // copy of itself) never drops the last reference.
    const char* value = other.m_Text;
    if (value != nullptr && !IsCommonStringPointer(value))
        HeaderOf(value)->referenceCount.fetch_add(1, std::memory_order_seq_cst);
    Release();
    m_Text = value;
}

void PooledString::SetEmpty()
{
    Release();
    m_Text = kCommonStringEmpty;
}

void PooledString::Release()
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (text == nullptr || IsCommonStringPointer(text))
        return;
    Header* header = HeaderOf(text);
    if (header->referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
    {
        MemoryLabel label = header->label;
        header->~Header();
        FreeMemory(header, label);
    }
}

int32_t PooledString::GetReferenceCount() const
{
    if (m_Text == nullptr || IsCommonStringPointer(m_Text))
        return 0;
    return HeaderOf(m_Text)->referenceCount.load(std::memory_order_relaxed);
}

MemoryLabel PooledString::GetMemoryLabel() const
{
    if (m_Text == nullptr || IsCommonStringPointer(m_Text))
        return MemoryLabel(-1);
    return HeaderOf(m_Text)->label;
}

bool IsSameName(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (IsCommonStringPointer(a) && IsCommonStringPointer(b))
        return false;  // two different block pointers are two different names
    return std::strcmp(a, b) == 0;
}
