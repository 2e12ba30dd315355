#pragma once
// System.Text.StringBuilder: a growable UTF-16 text buffer on the collected
// heap, for texts built piece by piece (counters, timers, recorded actions).
//
//   auto text = quarn::New<quarn::StringBuilder>();
//   text->Append(u'x').Append(u'0', 3).Append(quarn::Str("!"));   // "x000!"
//   text->set_Chars(0, u'y');
//   quarn::Ref<quarn::String> result = text->ToString();
//
// Contract:
// - Appends allocate only when the text outgrows the capacity (the buffer
//   then at least doubles); while the capacity lasts, Append, set_Chars,
//   Clear and the length never allocate. Clear keeps the capacity, so a
//   builder reused for every record stops allocating once it has grown.
//   ToString makes a new String.
// - A character index outside [0, Length) raises IndexOutOfRangeException; a
//   negative repeat or unit count, a substring outside its string or a text
//   longer than an int32 can count raise ArgumentOutOfRangeException.
//   Appending a null string appends nothing.
// - No lock: one thread at a time.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class StringBuilder final : public Object
{
public:
    static constexpr std::int32_t kDefaultCapacity = 16;

    StringBuilder() : StringBuilder(kDefaultCapacity) {}
    explicit StringBuilder(std::int32_t capacity);

    std::int32_t get_Length() const noexcept { return _length; }
    std::int32_t Length() const noexcept { return _length; }
    std::int32_t get_Capacity() const noexcept { return _chars ? _chars.Get()->Length() : 0; }
    char16_t get_Chars(std::int32_t index) const
    {
        CheckIndex(index);
        return Units()[index];
    }
    void set_Chars(std::int32_t index, char16_t value)
    {
        CheckIndex(index);
        _chars.Get()->Data()[index] = value;
    }

    // The appends write in place while the capacity lasts (inline, for the
    // per-frame texts built a character at a time) and grow the buffer otherwise.
    StringBuilder& Append(char16_t value)
    {
        *Reserve(1) = value;
        ++_length;
        return *this;
    }
    StringBuilder& Append(char16_t value, std::int32_t repeatCount)
    {
        if (repeatCount < 0) [[unlikely]]
            RaiseNegativeCount();
        char16_t* at = Reserve(repeatCount);
        for (std::int32_t i = 0; i < repeatCount; ++i)
            at[i] = value;
        _length += repeatCount;
        return *this;
    }
    StringBuilder& Append(const Ref<String>& value)
    {
        if (value)
            AppendUnits(value.Get()->Chars(), value.Get()->Length());
        return *this;
    }
    // count units of value from startIndex.
    StringBuilder& Append(const Ref<String>& value, std::int32_t startIndex, std::int32_t count);
    // count units from native memory (the runtime's Append(char*, int)).
    StringBuilder& Append(const char16_t* units, std::int32_t count)
    {
        if (count < 0) [[unlikely]]
            RaiseNegativeCount();
        AppendUnits(units, count);
        return *this;
    }
    // Appends count units left for the caller to write, and returns where
    // they begin (valid until the next change): numbers written digit by
    // digit go straight into the buffer.
    char16_t* AppendSpace(std::int32_t count)
    {
        if (count < 0) [[unlikely]]
            RaiseNegativeCount();
        char16_t* at = Reserve(count);
        _length += count;
        return at;
    }
    StringBuilder& Clear() noexcept
    {
        _length = 0;
        return *this;
    }

    // The text so far, without copying (valid until the next change).
    std::u16string_view View() const noexcept { return {Units(), static_cast<std::size_t>(_length)}; }
    Ref<String> ToString() override;

    QUARN_CLASS("System.Text", StringBuilder, Object)
    {
        QUARN_FIELD(_chars, FieldFlags::Private);
        QUARN_FIELD(_length, FieldFlags::Private);
        QUARN_METHOD(get_Length);
        QUARN_METHOD(get_Capacity);
        QUARN_METHOD(get_Chars);
        QUARN_METHOD(set_Chars);
        QUARN_METHOD_AS("Append", &StringBuilder::AppendChar);
        QUARN_METHOD_AS("Append", &StringBuilder::AppendRepeated);
        QUARN_METHOD_AS("Append", &StringBuilder::AppendString);
        QUARN_METHOD_AS("Append", &StringBuilder::AppendSubstring);
        QUARN_METHOD_AS("Clear", &StringBuilder::ClearText);
        QUARN_METHOD(ToString, MethodFlags::Virtual);
    }

private:
    // The managed forms return the builder itself, as the runtime's do.
    Ref<StringBuilder> AppendChar(char16_t value) { return &Append(value); }
    Ref<StringBuilder> AppendRepeated(char16_t value, std::int32_t repeatCount) { return &Append(value, repeatCount); }
    Ref<StringBuilder> AppendString(Ref<String> value) { return &Append(value); }
    Ref<StringBuilder> AppendSubstring(Ref<String> value, std::int32_t startIndex, std::int32_t count)
    {
        return &Append(value, startIndex, count);
    }
    Ref<StringBuilder> ClearText() { return &Clear(); }

    const char16_t* Units() const noexcept { return _chars ? _chars.Get()->Data() : nullptr; }
    void CheckIndex(std::int32_t index) const
    {
        if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(_length)) [[unlikely]]
            RaiseIndexOutOfRange();
    }
    [[noreturn]] static void RaiseIndexOutOfRange();
    [[noreturn]] static void RaiseNegativeCount();
    // Room for `more` units after the text; grows the buffer when needed.
    char16_t* Reserve(std::int32_t more)
    {
        if (_chars && more <= _chars.Get()->Length() - _length) [[likely]]
            return _chars.Get()->Data() + _length;
        return Grow(more);
    }
    char16_t* Grow(std::int32_t more);
    void AppendUnits(const char16_t* units, std::int32_t count)
    {
        if (count == 0)
            return;
        char16_t* at = Reserve(count);
        if (count <= 8)
            CopyShort(at, units, count);
        else
            std::memcpy(at, units, static_cast<std::size_t>(count) * sizeof(char16_t));
        _length += count;
    }
    // Texts are built from short pieces, for which a library call would cost
    // more than the copy: 1 to 8 units as two overlapping fixed-size moves.
    static void CopyShort(char16_t* to, const char16_t* from, std::int32_t count)
    {
        if (count >= 4)
        {
            std::uint64_t head, tail;
            std::memcpy(&head, from, sizeof head);
            std::memcpy(&tail, from + count - 4, sizeof tail);
            std::memcpy(to, &head, sizeof head);
            std::memcpy(to + count - 4, &tail, sizeof tail);
        }
        else if (count >= 2)
        {
            std::uint32_t head, tail;
            std::memcpy(&head, from, sizeof head);
            std::memcpy(&tail, from + count - 2, sizeof tail);
            std::memcpy(to, &head, sizeof head);
            std::memcpy(to + count - 2, &tail, sizeof tail);
        }
        else
        {
            *to = *from;
        }
    }

    Ref<Array<char16_t>> _chars;
    std::int32_t _length = 0;
};

}  // namespace quarn
