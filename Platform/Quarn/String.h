#pragma once
// Managed strings (System.String): immutable UTF-16 text on the collected heap.
//
// Layout: the object header, the length in UTF-16 units (int32, offset 16),
// then the units (offset 20) and a terminating zero unit. Strings are made
// from UTF-8 (String::New, quarn::Str) or UTF-16; conversions in both
// directions keep characters outside the basic plane as surrogate pairs. An
// unpaired surrogate is written to UTF-8 as its own 3-byte form and read back
// from that form, so every string round-trips; malformed UTF-8 bytes become
// U+FFFD. Sequences are read and written by the rule the engine's own
// converter shares (Platform/System/Utf8Sequences.h, which also lists the
// decisions in which the two sides differ).
//
// Comparisons, searches and case mapping work unit by unit. The runtime's
// culture is the invariant one: upper case is the C library's Unicode simple
// mapping (the C.UTF-8 locale) of each unit outside the surrogates, and a
// comparison "with the current culture" is the ordinal one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Quarn/Object.h"

namespace quarn
{

class String final : public Object
{
public:
    using QuarnSelf = String;
    static Class* StaticClass();
    static constexpr std::size_t kLengthOffset = 16;
    static constexpr std::size_t kCharsOffset = 20;

    static Ref<String> New(std::string_view utf8);
    static Ref<String> FromUtf16(const char16_t* units, std::int32_t length);
    static Ref<String> FromUtf16(std::u16string_view units)
    {
        return FromUtf16(units.data(), static_cast<std::int32_t>(units.size()));
    }
    static Ref<String> Empty();
    // a + b, a null operand counting as empty.
    static Ref<String> Concat(const Ref<String>& a, const Ref<String>& b);
    static bool IsNullOrEmpty(const Ref<String>& s) { return !s || s.Get()->length_ == 0; }
    // Ordinal comparison of the texts; null equals only null.
    static bool Equals(const String* a, const String* b) noexcept;

    std::int32_t Length() const noexcept { return length_; }
    const char16_t* Chars() const noexcept
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kCharsOffset);
    }
    std::u16string_view View() const noexcept { return {Chars(), static_cast<std::size_t>(length_)}; }
    // The unit at index; out of range raises IndexOutOfRangeException.
    char16_t At(std::int32_t index) const;
    std::string ToUtf8() const;
    Ref<String> Substring(std::int32_t start, std::int32_t length) const;

    // Whether the text begins with prefix; a null prefix raises ArgumentNullException.
    bool StartsWith(const Ref<String>& prefix) const;
    // The first index of the unit at or after startIndex, or -1; a start
    // outside [0, Length] raises ArgumentOutOfRangeException.
    std::int32_t IndexOf(char16_t unit, std::int32_t startIndex = 0) const;
    // The first index of value with each unit compared by its upper case
    // (the ordinal case-insensitive comparison), or -1; an empty value is
    // found at 0; null raises ArgumentNullException.
    std::int32_t IndexOfIgnoreCase(const Ref<String>& value) const;
    // Without the white space (IsWhiteSpace) at both ends.
    Ref<String> Trim() const;
    // Without any of the given units at both ends.
    Ref<String> Trim(std::u16string_view units) const;
    // Every unit in upper case; in lower case.
    Ref<String> ToUpper() const;
    Ref<String> ToLower() const;

    static bool IsWhiteSpace(char16_t unit) noexcept;
    static char16_t ToUpper(char16_t unit) noexcept;
    static char16_t ToLower(char16_t unit) noexcept;
    // Ordinal equality with each unit compared by its upper case, and the
    // hash that goes with it (null equals only null and hashes to 0).
    static bool EqualsIgnoreCase(const String* a, const String* b) noexcept;
    static std::int32_t HashIgnoreCase(const String* s) noexcept;

    Ref<String> ToString() override;
    bool Equals(Object* other) override;
    std::int32_t GetHashCode() override;

private:
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    String() noexcept = default;
    static String* Allocate(std::int32_t length);
    // The units [start, end) as a string; this string itself when that is all of it.
    Ref<String> Range(std::int32_t start, std::int32_t end) const;
    char16_t* MutableChars() noexcept
    {
        return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kCharsOffset);
    }

    std::int32_t length_ = 0;
};

// Shorthand for String::New.
inline Ref<String> Str(std::string_view utf8)
{
    return String::New(utf8);
}

// UTF-16 to UTF-8 into out, which must hold 3 bytes per unit; returns the
// bytes written (no terminator).
std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, char* out) noexcept;
std::string Utf16ToUtf8(std::u16string_view units);
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace quarn
