#pragma once
// One compiled variant inside a program blob: its program type, keywords,
// code, vertex channel bindings, constant buffers and resource bindings.
//
// Entry layout (32-bit little-endian words; a string is a length word and
// its bytes, padded so the next field starts at a multiple of 4 from the
// entry's start):
//   stamp 201609010, program type, four words the reader skips,
//   keyword count K, K keyword names,
//   code length L, L code bytes (padded),
//   source map bits, channel count C, C (source, target) word pairs,
//   constant buffer count B, B buffers: name, size, parameter count P and P
//     parameters (name; type, row count, component count, matrix flag,
//     array size, index),
//   binding count N, N bindings: name; kind, index, extra.
// Buffer 0 holds the program's own parameters (its name and size are not
// kept); bindings are textures (kind 0: extra = dimension in the low byte,
// sampler index above it, all ones for none), constant buffer bindings (1),
// buffers (2) and unordered-access views (3: extra = original index); other
// kinds are skipped.
//
// Contract:
// - The reader never reads outside [first, end): positions are 64-bit
//   offsets, every word and string is checked against what remains, and
//   every count against the bytes it needs before the elements are read.
//   Any shortfall, a wrong stamp or a constant buffer outside 0-65536 bytes
//   fails the whole read (null); nothing partial is returned.
// - The record read keeps m_BlobIndex at kNoBlobIndex: it describes its own
//   program and never points into a blob again.
// - WriteBlobEntry writes what ReadSubProgramFromBlobEntry reads back (names
//   in place of name indices, keywords by name).

#include <cstdint>
#include <memory>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedSubProgram.h"

inline constexpr std::uint32_t kBlobEntryStamp = 201609010;  // 0x0C044F32

// Binding kinds of an entry.
enum BlobEntryBindingKind : std::uint32_t
{
    kBlobEntryBindingTexture = 0,
    kBlobEntryBindingConstantBuffer = 1,
    kBlobEntryBindingBuffer = 2,
    kBlobEntryBindingUAV = 3,
};

// The entry's program type, or 0 when it is shorter than 8 bytes or lacks
// the stamp.
std::int32_t PeekBlobEntryProgramType(const std::uint8_t* first, const std::uint8_t* end);

// The variant an entry describes, or null when the entry is malformed.
std::unique_ptr<SerializedSubProgram> ReadSubProgramFromBlobEntry(const std::uint8_t* first, const std::uint8_t* end);
// The same into a caller's record, cleared first (a scratch record reused
// from entry to entry allocates next to nothing); false when the entry is
// malformed, and the record then holds no meaning.
bool ReadSubProgramFromBlobEntry(const std::uint8_t* first, const std::uint8_t* end, SerializedSubProgram& program);

// Appends the entry of a variant to `entry`.
void WriteBlobEntry(const SerializedSubProgram& program, dynamic_array<std::uint8_t>& entry);
