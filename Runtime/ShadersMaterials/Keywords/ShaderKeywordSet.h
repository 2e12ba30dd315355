#pragma once
// ShaderKeywordSet: a set of shader keywords as 256 bits in four 64-bit words;
// keyword index i (ShaderKeywords.h hands them out) is bit i mod 64 of word
// i / 64.
//
// Contract:
// - A plain value: copy, compare and combine freely; no allocation.
// - Indices outside 0-255 are ignored by every operation (a set never holds
//   them, and enabling one does nothing).
// - Materials, the pass state (ShaderPassState.h) and every compiled program
//   variant carry one; a pass applied for a material sees the union of the
//   material's set and the pass state's.

#include <cstdint>

inline constexpr int kShaderKeywordCount = 256;
inline constexpr int kShaderKeywordWordCount = kShaderKeywordCount / 64;

class ShaderKeywordSet
{
public:
    constexpr ShaderKeywordSet() = default;

    constexpr void Enable(int index)
    {
        if (IsValidIndex(index))
            m_Words[index >> 6] |= Bit(index);
    }
    constexpr void Disable(int index)
    {
        if (IsValidIndex(index))
            m_Words[index >> 6] &= ~Bit(index);
    }
    constexpr void Set(int index, bool enabled)
    {
        if (enabled)
            Enable(index);
        else
            Disable(index);
    }
    constexpr bool IsEnabled(int index) const { return IsValidIndex(index) && (m_Words[index >> 6] & Bit(index)) != 0; }
    constexpr void Reset()
    {
        for (std::uint64_t& word : m_Words)
            word = 0;
    }
    constexpr bool IsEmpty() const
    {
        for (std::uint64_t word : m_Words)
            if (word != 0)
                return false;
        return true;
    }

    constexpr std::uint64_t GetWord(int word) const { return m_Words[word]; }
    constexpr void SetWord(int word, std::uint64_t bits) { m_Words[word] = bits; }

    constexpr ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < kShaderKeywordWordCount; ++i)
            m_Words[i] |= other.m_Words[i];
        return *this;
    }
    constexpr ShaderKeywordSet& operator&=(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < kShaderKeywordWordCount; ++i)
            m_Words[i] &= other.m_Words[i];
        return *this;
    }
    friend constexpr ShaderKeywordSet operator|(ShaderKeywordSet a, const ShaderKeywordSet& b) { return a |= b; }
    friend constexpr ShaderKeywordSet operator&(ShaderKeywordSet a, const ShaderKeywordSet& b) { return a &= b; }
    friend constexpr bool operator==(const ShaderKeywordSet&, const ShaderKeywordSet&) = default;

private:
    static constexpr bool IsValidIndex(int index) { return index >= 0 && index < kShaderKeywordCount; }
    static constexpr std::uint64_t Bit(int index) { return std::uint64_t(1) << (index & 63); }

    std::uint64_t m_Words[kShaderKeywordWordCount] = {};
};
static_assert(sizeof(ShaderKeywordSet) == 32);
