#pragma once
// Per-platform program blobs of a Shader asset.
//
// A stored shader carries a blob table: one LZ4 block per shader platform
// (graphics API) it was compiled for. While the shader is read, the entry of
// the running device's platform is chosen (FindShaderPlatformIndex) and
// decompressed into the shader's program blob (DecompressShaderBlob); the
// rest of the table is dropped. The program blob itself is a table of
// program entries: a 32-bit count N, N pairs (offset from the blob's start,
// length), then the entries (ProgramBlobEntry.h).
//
// Contract:
// - Offsets and lengths from data are summed in 64 bits and checked against
//   the bytes present before anything is read or sized; a declared
//   decompressed length above kMaxShaderBlobSize or above what LZ4 can make
//   of the compressed bytes skips the entry.
// - A block that fails to decode (or decodes to another length than
//   declared) leaves the program blob empty: the shader's variants then
//   report missing program data instead of reading garbage.
// - The writers (BuildShaderBlobTable, ProgramBlobBuilder) are what the
//   shader builder and the tests make their data with.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ShadersMaterials/StoredForm/StoredFormTransfer.h"

class IDecompressor;

// The shader platform of each renderer kind; 20 for kinds without one.
inline constexpr std::uint32_t kShaderPlatformNone = 20;
inline constexpr std::uint32_t kRendererToShaderPlatform[23] = {20, 1,  4,  20, 20, 20, 20, 20, 5,  20, 20, 9,
                                                                10, 11, 12, 20, 14, 15, 4,  16, 17, 18, 19};
// The platforms of this program's back ends.
inline constexpr std::uint32_t kShaderPlatformGLES20 = 5;
inline constexpr std::uint32_t kShaderPlatformGLES3x = 9;
inline constexpr std::uint32_t kShaderPlatformMetal = 14;
inline constexpr std::uint32_t kShaderPlatformOpenGLCore = 15;
// The renderer kind of a device without a shader platform: it takes entry 0.
inline constexpr std::int32_t kRendererWithoutShaderPlatform = 4;

// The largest program blob a shader may declare.
inline constexpr std::uint32_t kMaxShaderBlobSize = 64u * 1024u * 1024u;

// The platform number of a renderer kind (kinds outside the table have none).
std::uint32_t GetShaderPlatformForRenderer(std::int32_t renderer);

// The index of the blob-table entry to decompress on a device of `renderer`:
// kind 4 takes 0 without a word; otherwise the first entry of the kind's
// platform, or 0 after the error "Desired shader compiler platform %u is not
// available in shader blob".
std::uint32_t FindShaderPlatformIndex(const dynamic_array<std::uint32_t>& platforms, std::int32_t renderer);
// The renderer kind blobs are chosen for: the real graphics device's, or 4
// when there is none (tools).
std::int32_t GetShaderBlobRenderer();
// FindShaderPlatformIndex for that renderer.
std::uint32_t FindShaderPlatformIndex(const dynamic_array<std::uint32_t>& platforms);

// Decompresses one blob-table entry into `programBlob` (see the contract).
void DecompressShaderBlob(const IDecompressor& decompressor, const dynamic_array<std::uint8_t>& compressedBlob,
                          dynamic_array<std::uint8_t>& programBlob, std::uint32_t decompressedLength,
                          std::uint32_t compressedLength, std::uint32_t offset);

// The five parallel arrays of a stored blob table.
struct ShaderBlobTable
{
    dynamic_array<std::uint32_t> platforms = dynamic_array<std::uint32_t>(kMemTempAlloc);
    dynamic_array<std::uint32_t> offsets = dynamic_array<std::uint32_t>(kMemTempAlloc);
    dynamic_array<std::uint32_t> compressedLengths = dynamic_array<std::uint32_t>(kMemTempAlloc);
    dynamic_array<std::uint32_t> decompressedLengths = dynamic_array<std::uint32_t>(kMemTempAlloc);
    AlignedByteArray compressedBlob{kMemTempAlloc};

    // Transfers the five fields in their stored order.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(platforms);
        TRANSFER(offsets);
        TRANSFER(compressedLengths);
        TRANSFER(decompressedLengths);
        TRANSFER(compressedBlob);
    }

    // Decompresses the running platform's entry into `programBlob` (nothing
    // for an empty table).
    void DecompressForDevice(dynamic_array<std::uint8_t>& programBlob, std::int32_t renderer) const;
};

// A table of one LZ4 block per (platform, program blob); false when a blob
// cannot be compressed (too large).
bool BuildShaderBlobTable(const std::vector<std::pair<std::uint32_t, dynamic_array<std::uint8_t>>>& blobs,
                          ShaderBlobTable& table);

// --- the program blob's entry table -----------------------------------------------------------

// Collects program entries and lays them out as a program blob.
class ProgramBlobBuilder
{
public:
    // The index the entry will have.
    std::uint32_t AddEntry(const dynamic_array<std::uint8_t>& entry);
    void Build(dynamic_array<std::uint8_t>& programBlob) const;

private:
    std::vector<dynamic_array<std::uint8_t>> m_Entries;
};

// The number of entries a program blob's table declares and that fit in it
// (0 for a blob too short to hold its table).
std::uint32_t GetProgramBlobEntryCount(const dynamic_array<std::uint8_t>& programBlob);
// The bytes of entry `index`; false when the table lacks it or it lies
// outside the blob.
bool GetProgramBlobEntry(const dynamic_array<std::uint8_t>& programBlob, std::uint32_t index,
                         const std::uint8_t*& first, const std::uint8_t*& end);
