/*
 * Packs compiled programs for storage and unpacks them again, in two layers. The inner layer joins
 * a platform's entries into one program blob behind a table of offsets and lengths; the outer
 * layer compresses one such blob per platform into a shared byte array, described by parallel
 * arrays. Loading runs the other way: the renderer selects a platform index, that index selects
 * the compressed range, and the decompressed blob is then read entry by entry. Lengths and offsets
 * are checked against the actual bytes before they are used.
 */
#include "Runtime/ShadersMaterials/StoredForm/ShaderProgramBlob.h"

#include <cstring>
#include <iterator>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// The range test keeps a renderer number from indexing past the table; numbers outside it map to
// kShaderPlatformNone.
std::uint32_t GetShaderPlatformForRenderer(std::int32_t renderer)
{
    if (renderer < 0 || renderer >= std::int32_t(std::size(kRendererToShaderPlatform)))
        return kShaderPlatformNone;
    return kRendererToShaderPlatform[renderer];
}

std::uint32_t FindShaderPlatformIndex(const dynamic_array<std::uint32_t>& platforms, std::int32_t renderer)
{
    // This renderer takes the first platform without a search, so no error is logged.
    if (renderer == kRendererWithoutShaderPlatform)
        return 0;
    const std::uint32_t platform = GetShaderPlatformForRenderer(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return std::uint32_t(i);
    // A missing platform is reported but still yields 0, so a caller can't tell this result from a
    // match on the first platform.
    ErrorStringFormat("Desired shader compiler platform %u is not available in shader blob", platform);
    return 0;
}

std::int32_t GetShaderBlobRenderer()
{
    // The renderer kind is fixed when the device is made: the unchecked
    // accessor is safe from the loading thread.
    const GfxDevice* device = GetUncheckedRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kRendererWithoutShaderPlatform;
}

std::uint32_t FindShaderPlatformIndex(const dynamic_array<std::uint32_t>& platforms)
{
    return FindShaderPlatformIndex(platforms, GetShaderBlobRenderer());
}

// A range or length refused by the checks leaves programBlob as it was, while a failed
// decompression empties it.
void DecompressShaderBlob(const IDecompressor& decompressor, const dynamic_array<std::uint8_t>& compressedBlob,
                          dynamic_array<std::uint8_t>& programBlob, std::uint32_t decompressedLength,
                          std::uint32_t compressedLength, std::uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= compressedBlob.size())
        return;
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits
    // and seem to fit.
    if (std::uint64_t(offset) + compressedLength > compressedBlob.size())
        return;
    // LZ4 makes at most 255 bytes of each compressed byte (plus a few of the
    // last sequence): a larger declared length is a lie, and would size the
    // blob for nothing.
    if (decompressedLength > kMaxShaderBlobSize || decompressedLength > 255ull * compressedLength + 16)
        return;

    programBlob.resize_uninitialized(decompressedLength);
    size_t sourceSize = compressedLength;
    // Holds the room available going in and is compared with the declared length afterwards, so
    // output of another length is refused even when the decompressor reports success.
    size_t producedSize = decompressedLength;
    if (!decompressor.Decompress(compressedBlob.data() + offset, sourceSize, programBlob.data(), producedSize) ||
        producedSize != decompressedLength)
        programBlob.clear();
}

void ShaderBlobTable::DecompressForDevice(dynamic_array<std::uint8_t>& programBlob, std::int32_t renderer) const
{
    // Returning here also avoids the missing-platform error that the search would log for an empty
    // list.
    if (platforms.empty())
        return;
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    const std::uint32_t index = FindShaderPlatformIndex(platforms, renderer);
    // The index was found in platforms alone, so each parallel array is tested for it separately.
    // Past this point the decompressor exists, and every path must reach its destruction below.
    if (index < offsets.size() && index < compressedLengths.size() && index < decompressedLengths.size())
        DecompressShaderBlob(*decompressor, compressedBlob.bytes, programBlob, decompressedLengths[index],
                             compressedLengths[index], offsets[index]);
    DestroyDecompressor(decompressor, kMemTempAlloc);
}

// The result is all or nothing: one empty, oversized or uncompressible blob stops the loop and
// leaves the table empty.
bool BuildShaderBlobTable(const std::vector<std::pair<std::uint32_t, dynamic_array<std::uint8_t>>>& blobs,
                          ShaderBlobTable& table)
{
    table = ShaderBlobTable();
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    if (compressor == nullptr)
        return false;
    bool ok = true;
    dynamic_array<std::uint8_t>& out = table.compressedBlob.bytes;
    for (const auto& [platform, blob] : blobs)
    {
        // Starts as the worst-case size, which reserves the room; Compress then replaces it with
        // the size written, and the second resize trims the surplus.
        size_t capacity = compressor->GetMaxCompressedSize(blob.size());
        const size_t offset = out.size();
        if (blob.empty() || blob.size() > kMaxShaderBlobSize || capacity == 0)
        {
            ok = false;
            break;
        }
        out.resize_uninitialized(offset + capacity);
        if (!compressor->Compress(blob.data(), blob.size(), out.data() + offset, capacity, 0))
        {
            ok = false;
            break;
        }
        out.resize_uninitialized(offset + capacity);
        table.platforms.push_back(platform);
        // Ranges lie back to back: blobs that compress to 100 and 40 bytes get the offsets 0 and
        // 100. The four arrays grow together, so one index describes one platform.
        table.offsets.push_back(std::uint32_t(offset));
        table.compressedLengths.push_back(std::uint32_t(capacity));
        table.decompressedLengths.push_back(std::uint32_t(blob.size()));
    }
    DestroyCompressor(compressor, kMemTempAlloc);
    if (!ok)
        table = ShaderBlobTable();
    return ok;
}

// --- the program blob's entry table -----------------------------------------------------------

namespace
{
// The caller must ensure that four bytes exist at the position. Copying avoids an unaligned read,
// since entries of arbitrary length precede nothing that guarantees alignment.
std::uint32_t ReadWordAt(const dynamic_array<std::uint8_t>& bytes, std::uint64_t position)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + position, 4);
    return word;
}

void AppendWord(dynamic_array<std::uint8_t>& bytes, std::uint32_t word)
{
    const size_t at = bytes.size();
    bytes.resize_uninitialized(at + 4);
    std::memcpy(bytes.data() + at, &word, 4);
}
}  // namespace

std::uint32_t ProgramBlobBuilder::AddEntry(const dynamic_array<std::uint8_t>& entry)
{
    m_Entries.push_back(entry);
    return std::uint32_t(m_Entries.size() - 1);
}

// Writes the entry count, then an offset and length per entry, then the entries' bytes in the
// order they were added.
void ProgramBlobBuilder::Build(dynamic_array<std::uint8_t>& programBlob) const
{
    programBlob.clear();
    AppendWord(programBlob, std::uint32_t(m_Entries.size()));
    // Offsets count from the start of the blob, so the first entry follows the whole table:
    // entries of 10 and 6 bytes get the offsets 20 and 30, in a blob of 36 bytes.
    std::uint32_t offset = std::uint32_t(4 + 8 * m_Entries.size());
    for (const dynamic_array<std::uint8_t>& entry : m_Entries)
    {
        AppendWord(programBlob, offset);
        AppendWord(programBlob, std::uint32_t(entry.size()));
        offset += std::uint32_t(entry.size());
    }
    for (const dynamic_array<std::uint8_t>& entry : m_Entries)
    {
        const size_t at = programBlob.size();
        programBlob.resize_uninitialized(at + entry.size());
        // An empty entry keeps its table row with length 0, but its data pointer may be null,
        // which memcpy must not be given.
        if (!entry.empty())
            std::memcpy(programBlob.data() + at, entry.data(), entry.size());
    }
}

std::uint32_t GetProgramBlobEntryCount(const dynamic_array<std::uint8_t>& programBlob)
{
    if (programBlob.size() < 4)
        return 0;
    const std::uint64_t declared = ReadWordAt(programBlob, 0);
    // Caps the declared count at the number of whole 8-byte rows present: a 20-byte blob declaring
    // 5 entries reports 2.
    const std::uint64_t fitting = (programBlob.size() - 4) / 8;
    return std::uint32_t(declared < fitting ? declared : fitting);
}

bool GetProgramBlobEntry(const dynamic_array<std::uint8_t>& programBlob, std::uint32_t index,
                         const std::uint8_t*& first, const std::uint8_t*& end)
{
    if (index >= GetProgramBlobEntryCount(programBlob))
        return false;
    // Index 1 reads its offset at byte 12 and its length at byte 16; the count check above
    // guarantees that both words exist.
    const std::uint64_t offset = ReadWordAt(programBlob, 4 + 8ull * index);
    const std::uint64_t length = ReadWordAt(programBlob, 8 + 8ull * index);
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > programBlob.size() || length > programBlob.size() - offset)
        return false;
    // Both pointers refer into programBlob and hold only until it is resized or destroyed; on
    // failure neither is set.
    first = programBlob.data() + offset;
    end = first + length;
    return true;
}
