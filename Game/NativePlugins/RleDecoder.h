#pragma once
// Run-length decoding of single-channel images (one byte per pixel), the form
// the game's alpha atlas pages are stored in. Little-endian layout:
//
//   offset 0  int32 width
//   offset 4  int32 height
//   offset 8  packets until width x height pixels are produced:
//             header n < 128:  n literal pixel bytes follow (n = 0: nothing)
//             header n >= 128: n - 128 pairs (value, count), each giving
//                              count copies of value (128: no pairs)
//
// Contract:
// - Both decoders write into one shared decode buffer of kRleBufferBytes,
//   allocated by the first decode and reused by every later one (each decode
//   overwrites it from offset 0). The returned pointer stays valid until
//   FreeRleBuffer; the next decode reuses the same memory. Main thread only:
//   not reentrant.
// - Pixels come in stored order; nothing is flipped. Packets are read while
//   fewer than width x height pixels have been produced, so the last packet
//   is written whole, but never past the end of the buffer.
// - width x height of 0 or below reads no packet: the buffer is returned as
//   it was (allocated if needed) with the sizes stored.
// - Refused, with a report and a null result (the sizes stay as read, the
//   buffer as it was up to the failure): an image of more than
//   kRleBufferBytes pixels, and input that ends before its pixels do. The
//   decoders never read past their input.
// - DecodeRleFromFile reads the whole file first (ReadFileBounded: a
//   regular file of at most kRleMaxFileBytes, never a blocking open) and
//   returns null, sizes untouched, when it is missing (no report: a missing
//   page is a normal answer) or cannot be read -- a folder, a FIFO, a
//   device or a larger file, reported with the reader's reason.

#include <cstddef>
#include <cstdint>

namespace NativePlugins
{

// The decode buffer's size: the largest image, in pixels, the decoders take.
constexpr std::int32_t kRleBufferBytes = 4194304;
// The largest page file read: the biggest image in literal packets (127
// pixels in 128 bytes) fits with room to spare.
constexpr std::size_t kRleMaxFileBytes = 2 * std::size_t(kRleBufferBytes) + 8;

}  // namespace NativePlugins

// `dataSize` is the number of bytes at `data`.
extern "C" std::uint8_t* DecodeRleFromMemory(std::int32_t* width, std::int32_t* height, const std::uint8_t* data,
                                             std::int32_t dataSize);
// `path` is a UTF-8 file-system path.
extern "C" std::uint8_t* DecodeRleFromFile(std::int32_t* width, std::int32_t* height, const char* path);
// Releases the decode buffer if there is one; the next decode allocates anew.
extern "C" void FreeRleBuffer();
