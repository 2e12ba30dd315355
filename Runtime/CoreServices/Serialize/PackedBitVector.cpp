/*
 * Packs integers and floats into a tightly filled bit stream and expands them again. Packing scans
 * the input once to find the bit size (and, for floats, the range), sizes a zeroed byte array,
 * then scans again to append each value through BitWriter. Unpacking walks the same stream with
 * BitReader, which checks each byte index against the array. Writer and reader must agree on the
 * bit order, lowest bits first, or stored records become unreadable.
 */
#include "Runtime/CoreServices/Serialize/PackedBitVector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends values of `bits` bits (1-32) to a zeroed byte array.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, uint32_t bits)
    {
        uint64_t remaining = bits < 32 ? value & ((uint64_t(1) << bits) - 1) : value;
        while (bits > 0)
        {
            const uint32_t shift = uint32_t(m_Position & 7);
            const uint32_t take = std::min(8 - shift, bits);
            // Bits are only ORed in, so the target must start as zeros. A value may straddle
            // bytes: 5 bits at position 6 put their low two in bits 6-7 of byte 0 and the other
            // three in bits 0-2 of byte 1.
            m_Data[m_Position >> 3] |= uint8_t((remaining & ((1u << take) - 1)) << shift);
            remaining >>= take;
            bits -= take;
            m_Position += take;
        }
    }

private:
    uint8_t* m_Data;
    uint64_t m_Position = 0;
};

// Reads values of `bits` bits (1-32) from stream bit `position` on; bits past
// the bytes read as zeros.
class BitReader
{
public:
    // Keeps a reference to the array, which must outlive the reader and not change meanwhile.
    BitReader(const dynamic_array<uint8_t>& data, uint64_t position) : m_Data(data), m_Position(position) {}
    uint32_t Read(uint32_t bits)
    {
        uint64_t value = 0;
        uint32_t done = 0;
        while (done < bits)
        {
            const uint64_t byte = m_Position >> 3;
            const uint32_t shift = uint32_t(m_Position & 7);
            const uint32_t take = std::min(8 - shift, bits - done);
            const uint32_t source = byte < m_Data.size() ? m_Data[byte] : 0;
            value |= uint64_t((source >> shift) & ((1u << take) - 1)) << done;
            done += take;
            m_Position += take;
        }
        return uint32_t(value);
    }

private:
    const dynamic_array<uint8_t>& m_Data;
    uint64_t m_Position;
};

template <class Value>
void PackIntegers(PackedBitVector& packed, const Value* values, uint32_t count)
{
    // The largest value sets the width for all: 1, 5 and 2 need 3 bits each, so 9 bits in 2 bytes.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, uint32_t(values[i]));
    packed.m_NumItems = count;
    packed.m_BitSize = uint8_t(std::bit_width(largest));
    // Emptying first makes every byte a new zero element; bits left from an earlier Pack would mix
    // with the new ones.
    packed.m_Data.clear();
    packed.m_Data.resize_initialized(size_t(GetPackedBitVectorByteCount(count, packed.m_BitSize)), 0);
    if (packed.m_BitSize == 0)
        return;
    BitWriter writer(packed.m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(uint32_t(values[i]), packed.m_BitSize);
}

// The caller provides room for m_NumItems values, however few bytes the record holds.
template <class Value>
void UnpackIntegers(const PackedBitVector& packed, Value* out)
{
    // A stored bit size can exceed 32, which would shift past the 32-bit result.
    const uint32_t bits = std::min<uint32_t>(packed.m_BitSize, PackedBitVector::kMaxBitSize);
    BitReader reader(packed.m_Data, 0);
    for (uint32_t i = 0; i < packed.m_NumItems; ++i)
        out[i] = bits == 0 ? Value(0) : Value(reader.Read(bits));
}

// Base-2 logarithm of a positive range rounded up, as an integer.
int CeilLog2(float range)
{
    const double log = std::ceil(std::log2(double(range)));
    // An overflowed range has an infinite logarithm; clamping keeps the conversion to int defined.
    return int(std::clamp(log, -64.0, 64.0));
}
}  // namespace

// --- the integer form ----------------------------------------------------------

void PackedBitVector::Pack(const uint32_t* values, uint32_t count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVector::Pack(const uint16_t* values, uint32_t count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVector::Unpack(uint32_t* out) const
{
    UnpackIntegers(*this, out);
}

void PackedBitVector::Unpack(uint16_t* out) const
{
    UnpackIntegers(*this, out);
}

// The byte count is computed in 64 bits, so a huge stored item count cannot wrap round to match a
// short array.
bool PackedBitVector::IsConsistent() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() == GetPackedBitVectorByteCount(m_NumItems, m_BitSize);
}

// --- the float form ----------------------------------------------------------------

void PackedBitVectorFloat::Pack(const float* data, int components, uint32_t stride, uint32_t itemCount, int bitSize,
                                bool widen)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    auto value = [&](uint32_t item, int component) {
        float v;
        std::memcpy(&v, bytes + uint64_t(item) * stride + uint64_t(component) * sizeof(float), sizeof(float));
        return v;
    };
    // Comparisons with NaN are false, so NaN never becomes a bound; with no usable value the
    // bounds stay crossed.
    float smallest = std::numeric_limits<float>::infinity();
    float largest = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < itemCount; ++i)
        for (int c = 0; c < components; ++c)
        {
            const float v = value(i, c);
            smallest = v < smallest ? v : smallest;
            largest = v > largest ? v : largest;
        }
    // No comparable value (none at all, or only NaN): everything is 0.
    if (smallest > largest)
        smallest = largest = 0.0f;
    m_Range = largest - smallest;
    // Keeps the step size roughly independent of the range: 10 requested bits become 14 for a
    // range of 10 (logarithm 3.32, rounded up to 4) and 8 for a range of 0.25.
    if (m_Range > 0.0f && widen)
        bitSize += CeilLog2(m_Range);
    bitSize = std::clamp(bitSize, 0, kMaxBitSize);
    // A range that overflows to infinity cannot scale values: they all take
    // the start.
    if (smallest == largest || !std::isfinite(m_Range))
        bitSize = 0;
    m_Start = smallest;
    m_NumItems = itemCount * uint32_t(components);
    m_BitSize = uint8_t(bitSize);
    m_Data.clear();
    m_Data.resize_initialized(size_t(GetPackedBitVectorByteCount(m_NumItems, m_BitSize)), 0);
    if (m_BitSize == 0)
        return;
    // Reached only with a finite, nonzero range, because the other cases have bit size 0 and
    // returned above.
    const float inverseRange = 1.0f / m_Range;
    const float largestValue = float((uint64_t(1) << m_BitSize) - 1);
    // At 24 bits, adding 0.5 to 16777215 in single precision rounds to 16777216, one bit too wide;
    // the cap brings it back.
    const uint32_t largestQuantum = uint32_t((uint64_t(1) << m_BitSize) - 1);
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < itemCount; ++i)
        for (int c = 0; c < components; ++c)
        {
            float t = (value(i, c) - m_Start) * inverseRange;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;  // NaN fails both tests: 0
            // With range 0 to 2 at 8 bits, 1.0 gives 127.5 + 0.5 = 128 and unpacks as about
            // 1.0039.
            const uint32_t q = uint32_t(largestValue * t + 0.5f);
            writer.Write(std::min(q, largestQuantum), m_BitSize);
        }
}

void PackedBitVectorFloat::Unpack(float* out, int components, uint32_t stride, uint32_t firstValue, int itemCount) const
{
    if (components <= 0)
        return;
    // Testing first keeps the unsigned subtraction from wrapping when the start lies past the end.
    const uint64_t available = firstValue < m_NumItems ? m_NumItems - firstValue : 0;
    uint64_t items = itemCount < 0 ? m_NumItems / uint32_t(components) : uint64_t(itemCount);
    // Only whole items are written: 10 values from index 4 in threes leave 6, so 2 items even if 3
    // were asked for.
    items = std::min(items, available / uint32_t(components));
    const uint32_t bits = std::min<uint32_t>(m_BitSize, kMaxBitSize);
    double scale = double(m_Range);
    if (bits != 0)
        scale /= double((uint64_t(1) << bits) - 1);
    // Fixed-width values allow a direct seek: value 5 at 7 bits starts at stream bit 35, which is
    // bit 3 of byte 4.
    BitReader reader(m_Data, uint64_t(firstValue) * bits);
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    for (uint64_t i = 0; i < items; ++i)
        for (int c = 0; c < components; ++c)
        {
            const float v = bits == 0 ? m_Start : float(scale * double(reader.Read(bits)) + double(m_Start));
            std::memcpy(bytes + i * stride + uint64_t(c) * sizeof(float), &v, sizeof(float));
        }
}

bool PackedBitVectorFloat::IsConsistent() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() == GetPackedBitVectorByteCount(m_NumItems, m_BitSize);
}
