#pragma once
// Decoding of one sample-bank slice: a record of an int32 little-endian byte
// length L followed by L bytes of a FLAC stream of one 16-bit channel, into
// 16-bit PCM, either as it is or with every sample written twice in a row
// (the bank's 2x upsampling by repetition).
//
// Contract of decompressAudioSampleFLAC (destination, destinationOffset,
// frameCount, outputSamples, destinationBytes, source, sourceOffset,
// sourceBytes):
// - outputSamples must be frameCount (mono) or 2 x frameCount (every sample
//   twice); anything else is false before anything is allocated, without a
//   message.
// - destinationBytes and sourceBytes are the byte lengths of the two memory
//   blocks. The call is refused (false, with a report) unless both offsets
//   are non-negative, outputSamples 16-bit samples fit in the destination
//   from destinationOffset on, and the whole record (4 + L bytes) lies in the
//   source from sourceOffset on. So a record is never read, nor a sample
//   written, outside the two blocks.
// - Frames that are not one 16-bit channel, and frames past frameCount
//   samples, abort the decode; a stream that cannot be processed, its
//   decoder not created or its stream not initialised, is false. These
//   write their fixed texts (below) on the standard error stream. The
//   destination may then hold a partial result.
// - A stream of fewer than frameCount samples is true; the samples it did
//   not give read 0.
// - The stream's MD5 signature is not checked. Stateless: any thread, and
//   calls may overlap on different memory.
// The span wrappers in NativePlugins are the same entry for C++ callers: the
// lengths come from the spans, so a caller cannot pass them wrong.

#include <cstdint>
#include <span>

extern "C" bool decompressAudioSampleFLAC(std::uint8_t* destination, std::int32_t destinationOffset,
                                          std::int32_t frameCount, std::int32_t outputSamples,
                                          std::int32_t destinationBytes, const std::uint8_t* source,
                                          std::int32_t sourceOffset, std::int32_t sourceBytes);

namespace NativePlugins
{

// The texts the decoder writes on the standard error stream.
constexpr const char* kFlacChannelMessage =
    "decompressAudioFLAC: Unable to decompress stream; expected 1 16-bit channel, got %d %d-channel(s).\n";
constexpr const char* kFlacLengthMessage = "decompressAudioFLAC: Unable to decompress stream; expected %d bytes in "
                                           "decompressed stream, received write request for %d.\n";
constexpr const char* kFlacCreateMessage = "decompressAudioFLAC: Unable to create decoder.\n";
constexpr const char* kFlacInitMessage = "decompressAudioSampleFLAC: Unable to initialise stream, status code %u.\n";
constexpr const char* kFlacProcessMessage = "decompressAudioSampleFLAC: Unable to process FLAC stream.\n";

// The slice record at `offset` of `bank`: its 4 + L bytes, or an empty span
// when the record does not lie wholly inside the bank.
std::span<const std::uint8_t> SliceRecord(std::span<const std::uint8_t> bank, std::int64_t offset);

// Decodes the record at `offset` of `bank` into the whole of `destination`:
// frameCount samples when destination holds frameCount, each twice in a row
// when it holds 2 x frameCount.
bool DecodeFlacSlice(std::span<std::int16_t> destination, std::int32_t frameCount, std::span<const std::uint8_t> bank,
                     std::int32_t offset);

}  // namespace NativePlugins
