#pragma once
// Test helper: FLAC streams of any channel count and sample width, made in
// the test by the bank builder's encoder (libFLAC), and bank slice records
// around them.

#include <cstdint>
#include <vector>

#include "Tools/SampleBankBuilder/SampleBankBuilder.h"

namespace flac_fixtures
{

using Bytes = std::vector<std::uint8_t>;

// A FLAC stream of interleaved samples; blockSize 0 keeps the banks' frames.
inline Bytes Encode(const std::vector<std::int32_t>& interleaved, unsigned channels = 1, unsigned bits = 16,
                    unsigned rate = 24000, unsigned blockSize = 0)
{
    return sample_bank_builder::EncodeFlac(interleaved, channels, bits, rate,
                                           blockSize != 0 ? blockSize : sample_bank_builder::kBankBlockSize);
}

// The stream's record: its length (int32, little-endian), then its bytes.
inline Bytes Record(const Bytes& stream)
{
    Bytes record;
    const auto length = static_cast<std::uint32_t>(stream.size());
    for (int shift = 0; shift < 32; shift += 8)
        record.push_back(static_cast<std::uint8_t>(length >> shift));
    record.insert(record.end(), stream.begin(), stream.end());
    return record;
}

}  // namespace flac_fixtures
