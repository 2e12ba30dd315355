#pragma once
// Software decompression of compressed texture formats into RGBA32, for
// devices that cannot sample a format and for pixel access on compressed
// textures.
//
// Decoders: PVRTC (2 and 4 bits per pixel), ETC1 and ETC2 (colour,
// punch-through alpha, EAC alpha) of our own, ASTC (LDR) through the astcenc
// library. DXT, BC, ATC, EAC single/dual channel and crunched formats have
// no decoder here.
//
// Contract:
// - Input is one image level of `dataSize` bytes. The stored size rules of
//   the ETC formats do not round partial blocks up (a 6x6 level holds 18
//   bytes) while the decoders read whole blocks: blocks, or parts of blocks,
//   beyond dataSize read as zero bytes, never past the data.
// - Output is RGBA32, outputWidth x outputHeight pixels, rows of
//   outputWidth x 4 bytes; a decoder writes only pixels inside both the
//   image and the output.
// - Decoders keep no shared state apart from the ASTC contexts (created once
//   per block size, used under a mutex): any thread may decode.

#include <cstddef>
#include <cstdint>

// True when a decoder ran; false (nothing written) for formats without one
// and for PVRTC sizes that are not powers of two. destinationFormat is
// accepted and not used: the output is always RGBA32.
bool DecompressNativeTextureFormat(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                                   const uint8_t* data, size_t dataSize, int32_t outputWidth, int32_t outputHeight,
                                   uint8_t* output);

bool HasSoftwareDecoder(int32_t format);

// The console line printed when a format is decompressed in software.
const char* GetDecompressionWarning(int32_t format);
void PrintDecompressionWarning(int32_t format);

// Block-level decoders, exposed for tests and the pixel-access code. Each
// writes a 4x4 block of RGBA32 pixels: pixel (x, y) at out[(y * 4 + x) * 4].
void DecodeETC2ColorBlock(const uint8_t block[8], uint8_t out[64]);
void DecodeETC2PunchThroughBlock(const uint8_t block[8], uint8_t out[64]);
// Writes byte 3 (alpha) of every pixel only.
void DecodeEACAlphaBlock(const uint8_t block[8], uint8_t out[64]);

// Prints the ASTC library's internal errors.
void ASTCDecoderErrorHook(const char* file, int line);
