#pragma once
// Test helper: FLAC streams made in the test with libFLAC's encoder (any
// channel count and sample width), and bank slice records around them.

#include <FLAC/stream_encoder.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace flac_fixtures
{

using Bytes = std::vector<std::uint8_t>;

struct EncodedBytes
{
    Bytes bytes;
    std::size_t position = 0;
};

inline FLAC__StreamEncoderWriteStatus WriteEncoded(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                   uint32_t, uint32_t, void* client)
{
    EncodedBytes& out = *static_cast<EncodedBytes*>(client);
    if (out.position + bytes > out.bytes.size())
        out.bytes.resize(out.position + bytes);
    std::memcpy(out.bytes.data() + out.position, buffer, bytes);
    out.position += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

inline FLAC__StreamEncoderSeekStatus SeekEncoded(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client)
{
    static_cast<EncodedBytes*>(client)->position = static_cast<std::size_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

inline FLAC__StreamEncoderTellStatus TellEncoded(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client)
{
    *offset = static_cast<EncodedBytes*>(client)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// A FLAC stream of interleaved samples; blockSize 0 keeps the encoder's own.
inline Bytes Encode(const std::vector<std::int32_t>& interleaved, unsigned channels = 1, unsigned bits = 16,
                    unsigned rate = 24000, unsigned blockSize = 0)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    if (blockSize != 0)
        FLAC__stream_encoder_set_blocksize(encoder, blockSize);
    EncodedBytes out;
    FLAC__stream_encoder_init_stream(encoder, &WriteEncoded, &SeekEncoded, &TellEncoded, nullptr, &out);
    FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(),
                                             static_cast<unsigned>(interleaved.size() / channels));
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    return out.bytes;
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
