#pragma once
// DynamicBitset: a bit set stored in 32-bit words charged to a memory label.
// Callers read and write the words directly (bit i is bit i % 32 of word
// i / 32); the helpers below are the common cases. Not thread-safe; jobs may
// read it while nothing resizes it.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

class DynamicBitset
{
public:
    explicit DynamicBitset(MemoryLabel label = kMemDynamicArray) : m_Words(label) {}

    // Keeps the old bits; new bits take `value`. (bits + 31) / 32 words.
    void Resize(std::uint32_t bitCount, bool value = false)
    {
        const std::uint32_t oldCount = m_BitCount;
        const std::size_t words = (std::size_t(bitCount) + 31) / 32;
        m_Words.resize_initialized(words, value ? ~0u : 0u, true);
        m_BitCount = bitCount;
        // The last old word's unused bits become bits of the set now.
        for (std::uint32_t i = oldCount; i < bitCount && (i & 31) != 0; ++i)
            Set(i, value);
        ClearUnusedBits();
    }

    std::uint32_t Size() const { return m_BitCount; }
    bool Test(std::uint32_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(std::uint32_t bit, bool value = true)
    {
        const std::uint32_t mask = 1u << (bit & 31);
        m_Words[bit >> 5] = value ? (m_Words[bit >> 5] | mask) : (m_Words[bit >> 5] & ~mask);
    }
    void SetAll(bool value)
    {
        for (std::uint32_t& word : m_Words)
            word = value ? ~0u : 0u;
        ClearUnusedBits();
    }

    std::uint32_t* GetWords() { return m_Words.data(); }
    const std::uint32_t* GetWords() const { return m_Words.data(); }
    std::size_t GetWordCount() const { return m_Words.size(); }

private:
    // Bits past the end stay clear, so word-wise reads need no masking.
    void ClearUnusedBits()
    {
        if ((m_BitCount & 31) != 0)
            m_Words[m_BitCount >> 5] &= (1u << (m_BitCount & 31)) - 1u;
    }

    dynamic_array<std::uint32_t> m_Words;
    std::uint32_t m_BitCount = 0;
};
