#pragma once
// PooledString: an immutable, reference-counted name (object names and the
// like).
//
// Contract:
// - A text equal to a common name is held as the common-string block's own
//   pointer: no allocation, no counting, comparison by address.
// - Any other text is one heap copy shared by every copy of the string:
//   an 8-byte header (reference count, memory label), the characters and the
//   terminator, allocated with the label given to Assign (alignment 16) and
//   freed with that same label by whichever copy goes last.
// - Copies may be made and dropped on any thread (the count is atomic); one
//   PooledString object itself is not to be changed from two threads at once.
// - A default-constructed string holds the empty common string; c_str() is
//   never null except on a string whose value was moved away.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Strings/CommonStrings.h"

class PooledString
{
public:
    PooledString() = default;
    PooledString(const char* text, MemoryLabel label) { Assign(text, label); }
    PooledString(const PooledString& other) { Assign(other); }
    PooledString(PooledString&& other) noexcept : m_Text(other.m_Text) { other.m_Text = nullptr; }
    ~PooledString() { Release(); }

    PooledString& operator=(const PooledString& other)
    {
        Assign(other);
        return *this;
    }
    PooledString& operator=(PooledString&& other) noexcept;

    // The common name equal to text, or a new heap copy under label. A null
    // text counts as empty.
    void Assign(const char* text, MemoryLabel label);
    // Shares the other string's text.
    void Assign(const PooledString& other);
    void SetEmpty();

    const char* c_str() const { return m_Text; }
    bool IsCommonString() const { return IsCommonStringPointer(m_Text); }
    bool IsEmpty() const { return m_Text == nullptr || m_Text[0] == '\0'; }

    // For heap texts: the shared reference count and the allocation's label.
    // 0 and -1 for common names.
    int32_t GetReferenceCount() const;
    MemoryLabel GetMemoryLabel() const;

private:
    struct Header;
    static Header* HeaderOf(const char* text);
    void Release();

    const char* m_Text = kCommonStringEmpty;
};

// Two names are equal when both are block pointers and the same pointer; when
// either lies outside the block they are compared as text. A null name equals
// only another null name.
bool IsSameName(const char* a, const char* b);
inline bool IsSameName(const PooledString& a, const PooledString& b)
{
    return IsSameName(a.c_str(), b.c_str());
}
