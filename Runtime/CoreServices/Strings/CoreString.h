#pragma once
// core::basic_string: the engine's byte string.
//
// - Every string carries the MemoryLabel its heap buffer is charged to
//   ("String" unless the creator gives another). Assignment never changes a
//   string's label; copy construction takes the source's label.
// - Texts of up to 15 characters live inside the string (no allocation).
// - A string may *borrow* characters that belong to someone else
//   (assign_external). It never frees or writes borrowed characters: any
//   change first copies them into storage of its own. The owner of borrowed
//   characters must keep them alive as long as a string borrows them; copying
//   a borrowed string gives another borrowed string.
// - A text held by the string itself is always followed by a zero byte; a
//   borrowed text is returned by c_str()/data() as it is.
// - Allocation failure is not survivable for a string: it is reported as out
//   of memory by the memory manager and the process stops.
// - Appends double the capacity; assignments and construction size the buffer
//   exactly. The string's own storage never shrinks while it lives.
//
// Index:
//   StringStorageDefault  fields and the three storage states
//   basic_string          the std::string-like API
//   free functions        operator+, Concat, ReplaceBackslashes, comparisons

#include <compare>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"

namespace core
{
namespace string_detail
{
// Memory for string characters through the memory manager (alignment
// 16, the string's label). Never returns null: a failure is reported and
// ends the process.
void* AllocateChars(std::size_t bytes, MemoryLabel label);
void* ReallocateChars(void* ptr, std::size_t bytes, MemoryLabel label);
void FreeChars(void* ptr, MemoryLabel label);
// Reports a position outside the string (debug builds assert).
void ReportOutOfRange(const char* operation, std::size_t pos, std::size_t size);
}  // namespace string_detail

// The storage of a string, in field order: data, capacity / inline buffer,
// size, label. The three states:
//   inline    data null; the 16-byte buffer holds the text and terminator
//   owned     data set, capacity >= 16; heap buffer of capacity + 1
//   borrowed  data set, capacity 0; size characters owned by someone else
template <class CharT>
struct StringStorageDefault
{
    static constexpr std::size_t kInlineBytes = 16;
    static constexpr std::size_t kInlineCapacity = kInlineBytes / sizeof(CharT) - 1;

    CharT* m_data = nullptr;
    union {
        std::size_t m_capacity;
        CharT m_inline[kInlineBytes / sizeof(CharT)];
    };
    std::size_t m_size = 0;
    MemoryLabel m_label = kMemString;

    StringStorageDefault() : m_inline{} {}
    explicit StringStorageDefault(MemoryLabel label) : m_inline{}, m_label(label) {}

    bool is_inline() const { return m_data == nullptr; }
    bool is_borrowed() const { return m_data != nullptr && m_capacity == 0; }
    bool is_owned() const { return m_data != nullptr && m_capacity != 0; }
    CharT* ptr() { return m_data ? m_data : m_inline; }
    const CharT* ptr() const { return m_data ? m_data : m_inline; }
    // The capacity that may be written in place (inline or owned only).
    std::size_t own_capacity() const { return m_data ? m_capacity : kInlineCapacity; }

    static CharT* allocate(std::size_t n, MemoryLabel label)
    {
        return static_cast<CharT*>(string_detail::AllocateChars(bytes_for(n), label));
    }
    static std::size_t bytes_for(std::size_t n)
    {
        // A count whose buffer would not fit in 64 bits asks for the largest
        // size, which the memory manager refuses as an overflow.
        if (n >= static_cast<std::size_t>(-1) / sizeof(CharT))
            return static_cast<std::size_t>(-1);
        return (n + 1) * sizeof(CharT);
    }
    void free_owned()
    {
        if (is_owned())
            string_detail::FreeChars(m_data, m_label);
    }
    void become_empty_inline()
    {
        m_data = nullptr;
        m_inline[0] = CharT();
        m_size = 0;
    }

    // Grows the storage to hold n characters (the one growth step behind
    // reserve, resize, append and the writable accessors).
    void grow(std::size_t n)
    {
        if (is_inline())
        {
            if (n <= kInlineCapacity)
                return;
            CharT* buffer = allocate(n, m_label);
            std::memcpy(buffer, m_inline, (m_size + 1) * sizeof(CharT));
            m_data = buffer;
            m_capacity = n;
        }
        else if (is_owned())
        {
            m_data = static_cast<CharT*>(string_detail::ReallocateChars(m_data, bytes_for(n), m_label));
            m_capacity = n;
        }
        else
        {
            // Borrowed: copy the characters; the borrowed ones stay untouched.
            const CharT* borrowed = m_data;
            if (n <= kInlineCapacity)
            {
                std::memcpy(m_inline, borrowed, m_size * sizeof(CharT));
                m_data = nullptr;
                m_inline[m_size] = CharT();
            }
            else
            {
                CharT* buffer = allocate(n, m_label);
                std::memcpy(buffer, borrowed, m_size * sizeof(CharT));
                buffer[m_size] = CharT();
                m_data = buffer;
                m_capacity = n;
            }
        }
    }

    // Storage of its own for exactly n characters, replacing whatever the
    // string had (the old characters are not kept).
    void make_exact_storage(std::size_t n)
    {
        if (n <= kInlineCapacity)
        {
            m_data = nullptr;
            return;
        }
        m_data = allocate(n, m_label);
        m_capacity = n;
    }

    // A borrowed string takes a copy of its own before any write.
    void make_writable()
    {
        if (is_borrowed())
            grow(m_size);
    }
};

template <class CharT, class Storage = StringStorageDefault<CharT>>
class basic_string : private Storage
{
    using Storage::m_capacity;
    using Storage::m_data;
    using Storage::m_inline;
    using Storage::m_label;
    using Storage::m_size;

public:
    using value_type = CharT;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = CharT&;
    using const_reference = const CharT&;
    using pointer = CharT*;
    using const_pointer = const CharT*;
    using iterator = CharT*;
    using const_iterator = const CharT*;
    using view_type = std::basic_string_view<CharT>;

    static constexpr size_type npos = static_cast<size_type>(-1);
    static constexpr size_type kInlineCapacity = Storage::kInlineCapacity;

    // Types (other than character pointers) that give a string view, such
    // as std::string and std::string_view.
    template <class T>
    static constexpr bool is_view_like =
        std::is_convertible_v<const T&, view_type> && !std::is_convertible_v<const T&, const CharT*> &&
        !std::is_same_v<std::remove_cvref_t<T>, basic_string>;

    // --- construction -------------------------------------------------
    basic_string() = default;
    explicit basic_string(MemoryLabel label) : Storage(label) {}
    basic_string(const CharT* text) { assign(text, traits_length(text)); }
    basic_string(const CharT* text, MemoryLabel label) : Storage(label) { assign(text, traits_length(text)); }
    basic_string(const CharT* chars, size_type n, MemoryLabel label = kMemString) : Storage(label)
    {
        assign_fresh(chars, n);
    }
    basic_string(size_type n, CharT c, MemoryLabel label = kMemString) : Storage(label) { resize(n, c); }
    template <class T, class = std::enable_if_t<is_view_like<T>>>
    explicit basic_string(const T& text, MemoryLabel label = kMemString) : Storage(label)
    {
        const view_type view(text);
        assign_fresh(view.data(), view.size());
    }
    basic_string(const basic_string& other) : Storage(other.m_label) { assign(other); }
    basic_string(const basic_string& other, MemoryLabel label) : Storage(label) { assign(other.data(), other.size()); }
    basic_string(basic_string&& other) noexcept : Storage(other.m_label) { take(other); }
    ~basic_string() { this->free_owned(); }

    basic_string& operator=(const basic_string& other) { return assign(other); }
    basic_string& operator=(basic_string&& other) noexcept
    {
        if (this == &other)
            return *this;
        // Memory of another label is copied rather than adopted, so that
        // every buffer is freed with the label it was allocated under.
        if (other.is_owned() && other.m_label != m_label)
            return assign(other.data(), other.size());
        this->free_owned();
        take(other);
        return *this;
    }
    basic_string& operator=(const CharT* text) { return assign(text, traits_length(text)); }
    basic_string& operator=(CharT c) { return assign(&c, 1); }
    template <class T, class = std::enable_if_t<is_view_like<T>>>
    basic_string& operator=(const T& text)
    {
        const view_type view(text);
        return assign(view.data(), view.size());
    }

    // --- access ---------------------------------------------------------
    const CharT* c_str() const { return this->ptr(); }
    const CharT* data() const { return this->ptr(); }
    CharT* data()
    {
        this->make_writable();
        return this->ptr();
    }
    size_type size() const { return m_size; }
    size_type length() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_type capacity() const { return this->is_borrowed() ? m_size : this->own_capacity(); }
    size_type max_size() const { return static_cast<size_type>(-1) / sizeof(CharT) - 1; }
    MemoryLabel get_memory_label() const { return m_label; }
    // False while the string borrows characters of someone else.
    bool owns_data() const { return !this->is_borrowed(); }

    const CharT& operator[](size_type i) const { return this->ptr()[i]; }
    CharT& operator[](size_type i) { return data()[i]; }
    const CharT& front() const { return this->ptr()[0]; }
    const CharT& back() const { return this->ptr()[m_size - 1]; }
    CharT& front() { return data()[0]; }
    CharT& back() { return data()[m_size - 1]; }

    // Writable iterators copy borrowed characters first.
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return this->ptr(); }
    const_iterator end() const { return this->ptr() + m_size; }
    const_iterator cbegin() const { return this->ptr(); }
    const_iterator cend() const { return this->ptr() + m_size; }

    operator view_type() const { return view_type(this->ptr(), m_size); }

    // --- changing the text ---------------------------------------------
    basic_string& assign(const basic_string& other)
    {
        if (this == &other)
            return *this;
        if (other.is_borrowed())
        {
            this->free_owned();
            m_data = other.m_data;
            m_capacity = 0;
            m_size = other.m_size;
            return *this;
        }
        return assign(other.data(), other.size());
    }
    basic_string& assign(const CharT* chars, size_type n);
    basic_string& assign(const CharT* text) { return assign(text, traits_length(text)); }
    basic_string& assign(size_type n, CharT c)
    {
        clear();
        resize(n, c);
        return *this;
    }
    template <class T, class = std::enable_if_t<is_view_like<T>>>
    basic_string& assign(const T& text)
    {
        const view_type view(text);
        return assign(view.data(), view.size());
    }

    // Borrows n characters owned by someone else (no copy). They must stay
    // alive and unchanged while this string (or a copy of it) borrows them.
    basic_string& assign_external(const CharT* chars, size_type n)
    {
        this->free_owned();
        m_data = const_cast<CharT*>(chars);
        m_capacity = 0;
        m_size = n;
        if (n == 0 && chars == nullptr)
            this->become_empty_inline();
        return *this;
    }
    basic_string& assign_external(const CharT* text) { return assign_external(text, traits_length(text)); }

    void reserve(size_type n)
    {
        if (n >= capacity())
            this->grow(n);
    }
    // Sets the size without initialising new characters; with allowDouble
    // the capacity doubles when that is enough.
    void resize_uninitialized(size_type n, bool allowDouble = false)
    {
        this->make_writable();
        const size_type c = this->own_capacity();
        if (n > c)
            this->grow(allowDouble && c <= max_size() / 2 && n < 2 * c ? 2 * c : n);
        m_size = n;
        this->ptr()[n] = CharT();
    }
    void resize(size_type n) { resize(n, CharT()); }
    void resize(size_type n, CharT fill)
    {
        const size_type oldSize = m_size;
        resize_uninitialized(n, false);
        for (size_type i = oldSize; i < n; ++i)
            this->ptr()[i] = fill;
    }
    void clear()
    {
        if (this->is_borrowed())
        {
            this->become_empty_inline();
            return;
        }
        m_size = 0;
        this->ptr()[0] = CharT();
    }
    // Frees an owned buffer; the string becomes empty and inline.
    void deallocate()
    {
        this->free_owned();
        this->become_empty_inline();
    }

    basic_string& append(const CharT* chars, size_type n);
    basic_string& append(const CharT* text) { return append(text, traits_length(text)); }
    basic_string& append(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& append(size_type n, CharT c)
    {
        const size_type oldSize = m_size;
        resize_uninitialized(oldSize + n, true);
        for (size_type i = oldSize; i < m_size; ++i)
            this->ptr()[i] = c;
        return *this;
    }
    template <class T, class = std::enable_if_t<is_view_like<T>>>
    basic_string& append(const T& text)
    {
        const view_type view(text);
        return append(view.data(), view.size());
    }
    void push_back(CharT c) { append(&c, 1); }
    void pop_back()
    {
        if (m_size > 0)
            resize_uninitialized(m_size - 1);
    }
    basic_string& operator+=(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& operator+=(const CharT* text) { return append(text); }
    basic_string& operator+=(CharT c) { return append(&c, 1); }
    template <class T, class = std::enable_if_t<is_view_like<T>>>
    basic_string& operator+=(const T& text)
    {
        return append(text);
    }

    // Replaces count characters at pos by n characters (which may lie in
    // this string).
    basic_string& replace(size_type pos, size_type count, const CharT* chars, size_type n);
    basic_string& replace(size_type pos, size_type count, const CharT* text)
    {
        return replace(pos, count, text, traits_length(text));
    }
    basic_string& replace(size_type pos, size_type count, const basic_string& other)
    {
        return replace(pos, count, other.data(), other.size());
    }
    basic_string& insert(size_type pos, const CharT* chars, size_type n) { return replace(pos, 0, chars, n); }
    basic_string& insert(size_type pos, const CharT* text) { return replace(pos, 0, text, traits_length(text)); }
    basic_string& insert(size_type pos, const basic_string& other)
    {
        return replace(pos, 0, other.data(), other.size());
    }
    basic_string& insert(size_type pos, size_type n, CharT c)
    {
        const basic_string fill(n, c, m_label);
        return replace(pos, 0, fill.data(), n);
    }
    basic_string& erase(size_type pos = 0, size_type count = npos) { return replace(pos, count, nullptr, 0); }
    iterator erase(const_iterator it)
    {
        const size_type pos = static_cast<size_type>(it - cbegin());
        erase(pos, 1);
        return data() + pos;
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_type pos = static_cast<size_type>(first - cbegin());
        erase(pos, static_cast<size_type>(last - first));
        return data() + pos;
    }

    void swap(basic_string& other) noexcept
    {
        Storage& a = *this;
        Storage& b = other;
        std::swap(a, b);
    }

    // --- searching --------------------------------------------------------
    size_type find(const CharT* chars, size_type pos, size_type len) const;
    size_type find(const CharT* text, size_type pos = 0) const { return find(text, pos, traits_length(text)); }
    size_type find(const basic_string& other, size_type pos = 0) const { return find(other.data(), pos, other.size()); }
    size_type find(CharT c, size_type pos = 0) const { return find(&c, pos, 1); }
    size_type rfind(const CharT* chars, size_type pos, size_type len) const;
    size_type rfind(const CharT* text, size_type pos = npos) const { return rfind(text, pos, traits_length(text)); }
    size_type rfind(const basic_string& other, size_type pos = npos) const
    {
        return rfind(other.data(), pos, other.size());
    }
    size_type rfind(CharT c, size_type pos = npos) const { return rfind(&c, pos, 1); }

    // The set arguments are zero-terminated.
    size_type find_first_of(const CharT* set, size_type pos = 0) const { return scan_forward(set, pos, true); }
    size_type find_first_not_of(const CharT* set, size_type pos = 0) const { return scan_forward(set, pos, false); }
    size_type find_last_of(const CharT* set, size_type pos = npos) const { return scan_backward(set, pos, true); }
    size_type find_last_not_of(const CharT* set, size_type pos = npos) const { return scan_backward(set, pos, false); }
    size_type find_first_of(CharT c, size_type pos = 0) const { return find(c, pos); }
    size_type find_last_of(CharT c, size_type pos = npos) const { return rfind(c, pos); }

    // min(n, size - pos) characters from pos, under this string's label.
    basic_string substr(size_type pos = 0, size_type n = npos) const
    {
        if (pos > m_size)
        {
            string_detail::ReportOutOfRange("substr", pos, m_size);
            pos = m_size;
        }
        const size_type count = n < m_size - pos ? n : m_size - pos;
        return basic_string(this->ptr() + pos, count, m_label);
    }

    bool starts_with(view_type prefix) const { return view_type(*this).starts_with(prefix); }
    bool ends_with(view_type suffix) const { return view_type(*this).ends_with(suffix); }

    // --- comparison ---------------------------------------------------------
    // Bytes compared as unsigned; on equal prefixes the shorter sorts first.
    // Returns -1, 0 or 1.
    static int compare(const CharT* a, size_type aSize, const CharT* b, size_type bSize)
    {
        const size_type common = aSize < bSize ? aSize : bSize;
        for (size_type i = 0; i < common; ++i)
        {
            using U = std::make_unsigned_t<CharT>;
            const U x = static_cast<U>(a[i]);
            const U y = static_cast<U>(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return aSize == bSize ? 0 : (aSize < bSize ? -1 : 1);
    }
    int compare(const basic_string& other) const { return compare(data(), size(), other.data(), other.size()); }
    int compare(const CharT* text) const { return compare(data(), size(), text, traits_length(text)); }
    int compare(view_type view) const { return compare(data(), size(), view.data(), view.size()); }

    friend bool operator==(const basic_string& a, const basic_string& b)
    {
        return a.size() == b.size() && compare(a.data(), a.size(), b.data(), b.size()) == 0;
    }
    friend bool operator==(const basic_string& a, const CharT* b) { return a.compare(b) == 0; }
    friend std::strong_ordering operator<=>(const basic_string& a, const basic_string& b) { return a.compare(b) <=> 0; }
    friend std::strong_ordering operator<=>(const basic_string& a, const CharT* b) { return a.compare(b) <=> 0; }

    static size_type traits_length(const CharT* text) { return text ? std::char_traits<CharT>::length(text) : 0; }

private:
    // Construction from characters: storage sized exactly.
    void assign_fresh(const CharT* chars, size_type n)
    {
        resize_uninitialized(n, false);
        if (n > 0)
            std::memcpy(this->ptr(), chars, n * sizeof(CharT));
    }
    bool points_into_text(const CharT* chars) const
    {
        const CharT* first = this->ptr();
        return chars != nullptr && std::less_equal<const CharT*>()(first, chars) &&
               std::less<const CharT*>()(chars, first + m_size);
    }
    void take(basic_string& other)
    {
        m_size = other.m_size;
        if (other.is_inline())
        {
            std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
            m_data = nullptr;
        }
        else
        {
            m_data = other.m_data;
            m_capacity = other.m_capacity;
        }
        other.become_empty_inline();
    }
    static bool in_set(const CharT* set, CharT c)
    {
        for (; *set != CharT(); ++set)
            if (*set == c)
                return true;
        return false;
    }
    size_type scan_forward(const CharT* set, size_type pos, bool wantInSet) const
    {
        for (size_type i = pos; i < m_size; ++i)
            if (in_set(set, this->ptr()[i]) == wantInSet)
                return i;
        return npos;
    }
    size_type scan_backward(const CharT* set, size_type pos, bool wantInSet) const
    {
        if (m_size == 0)
            return npos;
        for (size_type i = pos < m_size - 1 ? pos : m_size - 1;; --i)
        {
            if (in_set(set, this->ptr()[i]) == wantInSet)
                return i;
            if (i == 0)
                return npos;
        }
    }
};

// --- out-of-line members --------------------------------------------------

template <class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::assign(const CharT* chars, size_type n)
{
    if (!this->is_borrowed() && points_into_text(chars))
    {
        // A part of this string's own text: move it to the front in place.
        CharT* p = this->ptr();
        std::memmove(p, chars, n * sizeof(CharT));
        p[n] = CharT();
        m_size = n;
        return *this;
    }
    if (this->is_borrowed())
        this->make_exact_storage(n);
    else if (n > this->own_capacity())
    {
        this->free_owned();
        this->make_exact_storage(n);
    }
    CharT* p = this->ptr();
    if (n > 0)
        std::memmove(p, chars, n * sizeof(CharT));
    p[n] = CharT();
    m_size = n;
    return *this;
}

template <class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::append(const CharT* chars, size_type n)
{
    if (n == 0)
        return *this;
    const CharT* oldBase = this->ptr();
    const size_type oldSize = m_size;
    const bool fromSelf = points_into_text(chars);
    resize_uninitialized(oldSize + n, true);
    CharT* p = this->ptr();
    // Characters of this string may have moved with its buffer.
    const CharT* source = fromSelf ? p + (chars - oldBase) : chars;
    std::memmove(p + oldSize, source, n * sizeof(CharT));
    return *this;
}

template <class CharT, class Storage>
basic_string<CharT, Storage>& basic_string<CharT, Storage>::replace(size_type pos, size_type count, const CharT* chars,
                                                                    size_type n)
{
    if (pos > m_size)
    {
        string_detail::ReportOutOfRange("replace", pos, m_size);
        return *this;
    }
    if (n > 0 && points_into_text(chars))
    {
        // The characters move while the text is rearranged: copy them first.
        const basic_string copy(chars, n, m_label);
        return replace(pos, count, copy.data(), n);
    }
    if (count > m_size - pos)
        count = m_size - pos;
    const size_type tail = m_size - pos - count;
    const size_type newSize = m_size - count + n;
    if (newSize > m_size)
        resize_uninitialized(newSize, true);
    else
        this->make_writable();
    CharT* p = this->ptr();
    std::memmove(p + pos + n, p + pos + count, tail * sizeof(CharT));
    if (n > 0)
        std::memcpy(p + pos, chars, n * sizeof(CharT));
    m_size = newSize;
    p[newSize] = CharT();
    return *this;
}

template <class CharT, class Storage>
typename basic_string<CharT, Storage>::size_type basic_string<CharT, Storage>::find(const CharT* chars, size_type pos,
                                                                                    size_type len) const
{
    if (pos > m_size || m_size - pos < len)
        return npos;
    if (len == 0)
        return pos;
    const CharT* p = this->ptr();
    for (size_type i = pos; i + len <= m_size; ++i)
        if (p[i] == chars[0] && std::memcmp(p + i, chars, len * sizeof(CharT)) == 0)
            return i;
    return npos;
}

template <class CharT, class Storage>
typename basic_string<CharT, Storage>::size_type basic_string<CharT, Storage>::rfind(const CharT* chars, size_type pos,
                                                                                     size_type len) const
{
    if (len > m_size)
        return npos;
    const CharT* p = this->ptr();
    for (size_type i = pos < m_size - len ? pos : m_size - len;; --i)
    {
        if (std::memcmp(p + i, chars, len * sizeof(CharT)) == 0)
            return i;
        if (i == 0)
            return npos;
    }
}

// --- joining: the result's buffer is reserved for the full length -----------

namespace string_detail
{
template <class CharT, class S>
basic_string<CharT, S> Join(const CharT* a, std::size_t aSize, const CharT* b, std::size_t bSize, MemoryLabel label)
{
    basic_string<CharT, S> result(label);
    result.reserve(aSize + bSize);
    result.append(a, aSize);
    result.append(b, bSize);
    return result;
}
}  // namespace string_detail

template <class CharT, class S>
basic_string<CharT, S> operator+(const basic_string<CharT, S>& a, const basic_string<CharT, S>& b)
{
    return string_detail::Join<CharT, S>(a.data(), a.size(), b.data(), b.size(), a.get_memory_label());
}
template <class CharT, class S>
basic_string<CharT, S> operator+(const basic_string<CharT, S>& a, const CharT* b)
{
    return string_detail::Join<CharT, S>(a.data(), a.size(), b, basic_string<CharT, S>::traits_length(b),
                                         a.get_memory_label());
}
template <class CharT, class S>
basic_string<CharT, S> operator+(const CharT* a, const basic_string<CharT, S>& b)
{
    return string_detail::Join<CharT, S>(a, basic_string<CharT, S>::traits_length(a), b.data(), b.size(),
                                         b.get_memory_label());
}
template <class CharT, class S>
basic_string<CharT, S> operator+(const basic_string<CharT, S>& a, CharT c)
{
    return string_detail::Join<CharT, S>(a.data(), a.size(), &c, 1, a.get_memory_label());
}

template <class CharT, class S>
void swap(basic_string<CharT, S>& a, basic_string<CharT, S>& b) noexcept
{
    a.swap(b);
}

using string = basic_string<char>;
using string_view = std::string_view;

// Joins under the label "String".
inline string Concat(const string& a, const char* b)
{
    return string_detail::Join<char, StringStorageDefault<char>>(a.data(), a.size(), b, string::traits_length(b),
                                                                 kMemString);
}
inline string Concat(const char* a, const char* b)
{
    return string_detail::Join<char, StringStorageDefault<char>>(a, string::traits_length(a), b,
                                                                 string::traits_length(b), kMemString);
}

// Every backslash becomes a forward slash, in place (a borrowed string is
// copied first).
inline void ReplaceBackslashes(string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

extern template class basic_string<char>;
}  // namespace core

template <class CharT, class S>
struct std::hash<core::basic_string<CharT, S>>
{
    std::size_t operator()(const core::basic_string<CharT, S>& s) const noexcept
    {
        return std::hash<std::basic_string_view<CharT>>()(std::basic_string_view<CharT>(s.data(), s.size()));
    }
};
