/*
 * Unpacks a length-prefixed FLAC record from memory into 16-bit samples. The extern "C" entry
 * checks the sizes, fills a FlacMemoryStream and runs libFLAC over it. The library pulls bytes and
 * pushes sample blocks through the callbacks, which share that record as their client pointer and
 * advance its read position and written count. After the decode the entry zeroes the samples that
 * were not delivered and, in the doubled form, spreads a temporary buffer into the destination.
 * The span functions at the end derive the lengths from their arguments, one to find a record and
 * one to decode it.
 */
#include "Game/NativePlugins/FlacSampleDecoder.h"

#include <FLAC/stream_decoder.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Game/NativePlugins/PluginReport.h"

namespace
{

// The one record every callback is handed.
struct FlacMemoryStream
{
    // Borrowed from the caller and never freed here; it points at the FLAC bytes, past the
    // record's length prefix.
    const std::uint8_t* data = nullptr;
    std::int32_t length = 0;
    std::int32_t position = 0;
    // Where decoded samples go; byte-addressed, because the destination
    // offset need not be even.
    std::uint8_t* output = nullptr;
    // An upper limit, not an exact demand: a stream may end below it, but a block that would pass
    // it stops the decode.
    std::int32_t expectedFrames = 0;
    std::int32_t writtenFrames = 0;
};

FlacMemoryStream& StreamOf(void* client)
{
    return *static_cast<FlacMemoryStream*>(client);
}

// On entry *bytes is the room in the decoder's buffer, on return the number of bytes copied. With
// 100 bytes left and room for 8192 it copies 100 and continues; the next call finds nothing left
// and reports the end.
FLAC__StreamDecoderReadStatus ReadFlacBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                            void* client)
{
    FlacMemoryStream& stream = StreamOf(client);
    const std::int32_t remaining = stream.length - stream.position;
    if (remaining <= 0)
    {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    if (*bytes > static_cast<size_t>(remaining))
        *bytes = static_cast<size_t>(remaining);
    std::memcpy(buffer, stream.data + stream.position, *bytes);
    stream.position += static_cast<std::int32_t>(*bytes);
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// Seeks stay inside the stream: the decoder only seeks to offsets it read.
FLAC__StreamDecoderSeekStatus SeekFlacBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    FlacMemoryStream& stream = StreamOf(client);
    // An offset equal to the length is accepted: it stands at the end, and the next read reports
    // end of stream.
    if (offset > static_cast<FLAC__uint64>(stream.length))
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    stream.position = static_cast<std::int32_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus TellFlacBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    *offset = static_cast<FLAC__uint64>(StreamOf(client).position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacStreamLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
{
    *length = static_cast<FLAC__uint64>(StreamOf(client).length);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool IsFlacStreamAtEnd(const FLAC__StreamDecoder*, void* client)
{
    const FlacMemoryStream& stream = StreamOf(client);
    return stream.position >= stream.length;
}

// libFLAC calls this once per decoded frame, with blocksize samples per channel. Both refusals
// come before any sample is written, so an aborted frame leaves the output and writtenFrames as
// the previous frame left them.
FLAC__StreamDecoderWriteStatus WriteFlacFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const channels[], void* client)
{
    FlacMemoryStream& stream = StreamOf(client);
    const FLAC__FrameHeader& header = frame->header;
    // Tested on each frame because every FLAC frame has its own header, and the output has room
    // for just two bytes per expected sample.
    if (header.channels != 1 || header.bits_per_sample != 16)
    {
        std::fprintf(stderr, NativePlugins::kFlacChannelMessage, static_cast<int>(header.channels),
                     static_cast<int>(header.bits_per_sample));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Summed in 64 bits so a large block cannot wrap past the check. With 5000 samples expected
    // and blocks of 4096, the first total is 4096 and passes; the second is 8192 and aborts.
    const std::int64_t total = std::int64_t(stream.writtenFrames) + header.blocksize;
    if (total > stream.expectedFrames)
    {
        std::fprintf(stderr, NativePlugins::kFlacLengthMessage, stream.expectedFrames, static_cast<int>(total));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    std::uint8_t* out = stream.output + std::size_t(stream.writtenFrames) * sizeof(std::int16_t);
    const FLAC__int32* in = channels[0];
    const unsigned count = header.blocksize;
    // An odd destination offset can make this address odd, and an int16 must not be accessed
    // through a misaligned pointer, so that case copies each sample with memcpy.
    if (reinterpret_cast<std::uintptr_t>(out) % alignof(std::int16_t) == 0)
    {
        // The usual case: a plain narrowing copy the compiler vectorises
        // (byte stores would have to assume they change the input).
        std::int16_t* samples = reinterpret_cast<std::int16_t*>(out);
        for (unsigned k = 0; k < count; ++k)
            samples[k] = static_cast<std::int16_t>(in[k]);
    }
    else
        for (unsigned k = 0; k < count; ++k)
        {
            const std::int16_t sample = static_cast<std::int16_t>(in[k]);
            std::memcpy(out + std::size_t(k) * sizeof(sample), &sample, sizeof(sample));
        }
    stream.writtenFrames = static_cast<std::int32_t>(total);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC does not initialise a stream without an error callback. Decoding errors reported here do
// not stop the decode by themselves; the result rests on the return value of the processing call.
void IgnoreFlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// The bytes are widened to unsigned first, so shifting a high top byte cannot overflow a signed
// int. Bytes 10 27 00 00 (hex) give 10000; a set top bit gives a negative length, which the range
// checks refuse.
std::int32_t ReadInt32LittleEndian(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

// Whether the call's memory ranges hold what it reads and writes; reports
// the first that does not.
bool RangesFit(const std::uint8_t* destination, std::int64_t destinationOffset, std::int64_t outputSamples,
               std::int64_t destinationBytes, const std::uint8_t* source, std::int64_t sourceOffset,
               std::int64_t sourceBytes)
{
    if (destination == nullptr || source == nullptr || outputSamples < 0)
    {
        NativePlugins::PluginReport("decompressAudioSampleFLAC: no destination or source, or a negative length.\n");
        return false;
    }
    // The int32 arguments arrive widened to 64 bits, so these sums cannot overflow. From byte 100
    // on, 50 samples need a destination of at least 200 bytes.
    if (destinationOffset < 0 || destinationOffset + outputSamples * 2 > destinationBytes)
    {
        NativePlugins::PluginReport(
            "decompressAudioSampleFLAC: %lld samples from byte %lld do not fit in a destination of %lld bytes.\n",
            static_cast<long long>(outputSamples), static_cast<long long>(destinationOffset),
            static_cast<long long>(destinationBytes));
        return false;
    }
    // The prefix is read only when its four bytes lie inside the source; otherwise -1 makes the
    // next test refuse the call. In a source of 20 bytes with offset 4, the stream may be at most
    // 12 bytes long.
    const std::int64_t streamBytes =
        sourceOffset >= 0 && sourceOffset + 4 <= sourceBytes ? ReadInt32LittleEndian(source + sourceOffset) : -1;
    if (streamBytes < 0 || sourceOffset + 4 + streamBytes > sourceBytes)
    {
        NativePlugins::PluginReport(
            "decompressAudioSampleFLAC: the slice record at byte %lld does not lie inside the %lld source bytes.\n",
            static_cast<long long>(sourceOffset), static_cast<long long>(sourceBytes));
        return false;
    }
    return true;
}

// Runs the decoder over the stream; false after writing why.
bool DecodeStream(FlacMemoryStream& stream)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
    {
        std::fputs(NativePlugins::kFlacCreateMessage, stderr);
        return false;
    }
    // Decoder settings are accepted only before the stream is initialised.
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    // The address of the stream record comes back as each callback's client, so the record must
    // live until the decoder is deleted. The null argument is the optional metadata callback.
    const FLAC__StreamDecoderInitStatus status =
        FLAC__stream_decoder_init_stream(decoder, &ReadFlacBytes, &SeekFlacBytes, &TellFlacBytes, &FlacStreamLength,
                                         &IsFlacStreamAtEnd, &WriteFlacFrame, nullptr, &IgnoreFlacError, &stream);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        std::fprintf(stderr, NativePlugins::kFlacInitMessage, static_cast<unsigned>(status));
        FLAC__stream_decoder_delete(decoder);
        return false;
    }
    // An abort from WriteFlacFrame also makes this call fail, so its own message is followed by
    // the general one.
    if (!FLAC__stream_decoder_process_until_end_of_stream(decoder))
    {
        std::fputs(NativePlugins::kFlacProcessMessage, stderr);
        FLAC__stream_decoder_delete(decoder);
        return false;
    }
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    return true;
}

}  // namespace

extern "C" bool decompressAudioSampleFLAC(std::uint8_t* destination, std::int32_t destinationOffset,
                                          std::int32_t frameCount, std::int32_t outputSamples,
                                          std::int32_t destinationBytes, const std::uint8_t* source,
                                          std::int32_t sourceOffset, std::int32_t sourceBytes)
{
    // For 1000 frames, 1000 output samples select the plain form and 2000 the doubled one, while
    // 1500 are refused. Doubling in 64 bits keeps a large frameCount from overflowing.
    const bool twice = outputSamples != frameCount;
    if (twice && std::int64_t(outputSamples) != 2 * std::int64_t(frameCount))
        return false;
    // As outputSamples is frameCount or its double here, refusing a negative one also keeps a
    // negative frameCount out of the size calculations below.
    if (!RangesFit(destination, destinationOffset, outputSamples, destinationBytes, source, sourceOffset, sourceBytes))
        return false;

    std::uint8_t* output = destination + destinationOffset;
    // In the doubled form the stream is decoded apart first (frameCount
    // samples) and then spread.
    std::uint8_t* decoded = output;
    if (twice)
    {
        decoded = static_cast<std::uint8_t*>(std::malloc((std::size_t(frameCount) + 1) * sizeof(std::int16_t)));
        if (decoded == nullptr)
            return false;
    }

    FlacMemoryStream stream;
    stream.data = source + sourceOffset + 4;
    stream.length = ReadInt32LittleEndian(source + sourceOffset);
    stream.output = decoded;
    // The decoder's limit is the undoubled count even in the doubled form; the repetition happens
    // after it.
    stream.expectedFrames = frameCount;
    // writtenFrames holds the delivered count even after a failure, and the fill below starts from
    // it: 600 of 1000 samples written leaves 400, or 800 bytes, to clear.
    const bool decodedWell = DecodeStream(stream);
    // Samples a short (or broken) stream did not give read 0.
    std::memset(decoded + std::size_t(stream.writtenFrames) * sizeof(std::int16_t), 0,
                std::size_t(frameCount - stream.writtenFrames) * sizeof(std::int16_t));
    if (twice)
    {
        const auto* once = reinterpret_cast<const std::int16_t*>(decoded);
        // The spread runs only after a good decode, so a failed one in the doubled form leaves the
        // destination untouched. Decoded samples 5, -3 become 5, 5, -3, -3.
        if (decodedWell && reinterpret_cast<std::uintptr_t>(output) % alignof(std::int16_t) == 0)
        {
            auto* doubled = reinterpret_cast<std::int16_t*>(output);
            for (std::int32_t i = 0; i < frameCount; ++i)
                doubled[2 * i] = doubled[2 * i + 1] = once[i];
        }
        else if (decodedWell)
            for (std::int32_t i = 0; i < frameCount; ++i)
            {
                std::memcpy(output + std::size_t(4) * i, once + i, 2);
                std::memcpy(output + std::size_t(4) * i + 2, once + i, 2);
            }
        std::free(decoded);
    }
    return decodedWell;
}

namespace NativePlugins
{

// Applies the same bounds as RangesFit but without a report. The result is a view into the bank,
// length prefix included, and is valid only as long as the bank's memory. In a bank of 100 bytes,
// offset 10 with a length of 86 gives 90 bytes; a length of 87 gives an empty span.
std::span<const std::uint8_t> SliceRecord(std::span<const std::uint8_t> bank, std::int64_t offset)
{
    const std::int64_t size = static_cast<std::int64_t>(bank.size());
    if (offset < 0 || offset + 4 > size)
        return {};
    const std::int64_t length = ReadInt32LittleEndian(bank.data() + offset);
    if (length < 0 || offset + 4 + length > size)
        return {};
    return bank.subspan(std::size_t(offset), std::size_t(4 + length));
}

bool DecodeFlacSlice(std::span<std::int16_t> destination, std::int32_t frameCount, std::span<const std::uint8_t> bank,
                     std::int32_t offset)
{
    constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max();
    // The destination is counted in samples but passed on in bytes, so half the int32 maximum is
    // its limit; the casts below then cannot overflow.
    if (destination.size() > kLargest / 2 || bank.size() > kLargest)
    {
        PluginReport("decompressAudioSampleFLAC: a destination or bank beyond 2 GiB is not decoded.\n");
        return false;
    }
    // An empty span may have a null data pointer, which RangesFit refuses. These placeholders let
    // a zero-sample decode pass that test and let an empty bank fail as a bad slice record
    // instead.
    static std::int16_t s_NoSample = 0;
    std::int16_t* out = destination.empty() ? &s_NoSample : destination.data();
    static const std::uint8_t s_NoByte = 0;
    const std::uint8_t* in = bank.empty() ? &s_NoByte : bank.data();
    return decompressAudioSampleFLAC(reinterpret_cast<std::uint8_t*>(out), 0, frameCount,
                                     static_cast<std::int32_t>(destination.size()),
                                     static_cast<std::int32_t>(destination.size() * sizeof(std::int16_t)), in, offset,
                                     static_cast<std::int32_t>(bank.size()));
}

}  // namespace NativePlugins
