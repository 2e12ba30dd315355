/*
 * Loads precomputed GI data by running a reader over a buffered stream on an opened file. Each
 * public loader passes its extension and a reader lambda to LoadGIFile, which builds the path,
 * opens the file, puts an OmbraGeoStream on the stack and closes the file after the stream is
 * gone. The readers defined here check stored counts against a limit and, through
 * GIStreamHoldsBytes, against the stream before they allocate. The stream has one window for
 * reading and writing, and its error flag is never cleared again.
 */
#include "Runtime/GI/Enlighten/GIDataStreams.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileAccessor.h"

// --- the stream ----------------------------------------------------------------------------

OmbraGeoStream::~OmbraGeoStream()
{
    // Writes pending bytes through m_File, so the file must still be open here. The result is
    // lost; a writer that needs it calls Flush first.
    Flush();
}

// On a stream that was never written, or with an empty window, this just reports the error state.
// An earlier failure therefore makes every later call return false.
bool OmbraGeoStream::Flush()
{
    if (!m_Writing || m_BufferLength == 0)
        return m_IsOk;
    uint64_t written = 0;
    if (!m_File->WriteAt(m_BufferStart, m_BufferLength, m_Buffer, written) || written != m_BufferLength)
        m_IsOk = false;
    // The bytes are dropped even when the write failed, so they are not tried again.
    m_BufferLength = 0;
    return m_IsOk;
}

size_t OmbraGeoStream::Read(void* destination, size_t size, size_t count)
{
    // (A multiplication that overflows, not a division: this runs for every
    // small field the kit reads.)
    size_t bytes = 0;
    // With a 64-bit size_t, 2^63 elements of 2 bytes would wrap to 0 and pass for an empty read.
    if (__builtin_mul_overflow(size, count, &bytes))
    {
        m_IsOk = false;
        return 0;
    }
    const uint64_t total = bytes;
    if (total == 0)
        return 0;
    const auto inWindow = [&] {
        return m_Position >= m_BufferStart && m_Position + total <= m_BufferStart + m_BufferLength;
    };
    const auto copyFromWindow = [&] {
        std::memcpy(destination, m_Buffer + (m_Position - m_BufferStart), size_t(total));
        m_Position += total;
        return count;
    };
    if (inWindow())
        return copyFromWindow();

    // The mask works because kBufferSize is a power of two. Position 5000 gives block 4096, and
    // 100 bytes end at 5100, before 8192, so that block is loaded. From 8190, 4 bytes end at 8194
    // and the block is not loaded.
    const uint64_t blockStart = m_Position & ~(kBufferSize - 1);
    if (m_Position + total <= blockStart + kBufferSize)
    {
        uint64_t delivered = 0;
        if (!m_File->ReadAt(blockStart, kBufferSize, m_Buffer, delivered))
        {
            // The failed read may have overwritten part of m_Buffer, so the window must not be
            // used again.
            m_BufferLength = 0;
            m_IsOk = false;
            return 0;
        }
        m_BufferStart = blockStart;
        m_BufferLength = delivered;
        // This fails when the block came up short at the end of the file. The window is then not
        // full, so the request goes on to the direct read below, which marks the stream bad.
        if (inWindow())
            return copyFromWindow();
    }

    // A small read that runs from a full window into the next block: the
    // head from the window, the rest from the next block, which becomes the
    // window. Reads that go on through a file cost one file read a block
    // instead of two (this one straight from the file, then the block).
    const uint64_t windowEnd = m_BufferStart + m_BufferLength;
    // The window did not satisfy the request, so a position inside it means the request runs past
    // its end and head is less than total. The limit on total keeps the tail within one block. For
    // 10 bytes at 4090 with window 0 to 4096, head is 6, tail is 4, and the window moves to 4096.
    if (total <= kBufferSize && m_BufferLength == kBufferSize && m_Position >= m_BufferStart && m_Position < windowEnd)
    {
        auto* out = static_cast<uint8_t*>(destination);
        const uint64_t head = windowEnd - m_Position;
        std::memcpy(out, m_Buffer + (m_Position - m_BufferStart), size_t(head));
        uint64_t delivered = 0;
        if (!m_File->ReadAt(windowEnd, kBufferSize, m_Buffer, delivered))
        {
            m_BufferLength = 0;
            m_IsOk = false;
            return 0;
        }
        m_BufferStart = windowEnd;
        m_BufferLength = delivered;
        const uint64_t tail = std::min(total - head, delivered);
        std::memcpy(out + head, m_Buffer, size_t(tail));
        if (head + tail == total)
        {
            m_Position += total;
            return count;
        }
        // The file ends inside the request.
        m_IsOk = false;
        // Counts whole elements only: 6 bytes of 4-byte elements give 1. The position does not
        // move, although the destination already holds the bytes.
        return size_t((head + tail) / size);
    }

    // Across a block boundary from outside the window, longer than the
    // window, or past the end.
    uint64_t delivered = 0;
    // Goes past the window and leaves it as it is, so later small reads can still be served from
    // it.
    if (m_File->ReadAt(m_Position, total, destination, delivered) && delivered == total)
    {
        m_Position += total;
        return count;
    }
    m_IsOk = false;
    return size != 0 ? size_t(delivered / size) : 0;
}

bool OmbraGeoStream::Seek(int64_t position)
{
    // The window is kept, so seeking back into it costs no file read. On a written stream the
    // pending bytes stay until a Write that does not fit, Flush or the destructor.
    m_Position = uint64_t(position);
    return true;
}

bool OmbraGeoStream::IsEof()
{
    // Worked out from the position on each call, so seeking back makes it false again.
    m_IsEof = m_Position >= m_File->Size();
    return m_IsEof;
}

size_t OmbraGeoStream::Write(const void* source, size_t size, size_t count)
{
    // The test for zero guards the division; a size of 0 cannot overflow.
    if (size != 0 && count > SIZE_MAX / size)
    {
        m_IsOk = false;
        return 0;
    }
    const uint64_t total = uint64_t(size) * count;
    m_Writing = true;
    const auto buffer = [&] {
        const uint64_t offset = m_Position - m_BufferStart;
        std::memcpy(m_Buffer + offset, source, size_t(total));
        // Only a write past the current end lengthens the window: 10 bytes at offset 20 of 100
        // leave it at 100.
        if (offset + total > m_BufferLength)
            m_BufferLength = offset + total;
        m_Position += total;
        return count;
    };
    const auto fits = [&] {
        // The position may be at the end of the window, which appends, but not beyond it, since
        // Flush would then write out a gap of bytes that were never set.
        return m_Position >= m_BufferStart && m_Position <= m_BufferStart + m_BufferLength &&
               m_Position + total <= m_BufferStart + kBufferSize;
    };
    if (fits())
        return buffer();
    // Pending bytes must leave before the window moves. After an earlier error this also stops the
    // write.
    if (!Flush())
        return 0;
    // Unlike the read window, this one starts wherever the write does, without alignment.
    m_BufferStart = m_Position;
    if (total <= kBufferSize)
        return buffer();
    // Too large for the window, which Flush has left empty, so nothing pending can overlap this
    // direct write.
    uint64_t written = 0;
    if (m_File->WriteAt(m_Position, total, source, written) && written == total)
    {
        m_Position += total;
        return count;
    }
    m_IsOk = false;
    return 0;
}

bool GIStreamHoldsBytes(Geo::IGeoInputStream& stream, uint64_t bytes)
{
    if (bytes == 0)
        return true;
    const int64_t start = stream.Tell();
    // Compared by subtraction because start + bytes could overflow.
    if (bytes > uint64_t(INT64_MAX - start))
        return false;
    uint8_t last = 0;
    // From position 8, 400 bytes are there if the byte at 407 can be read. Only one byte is asked
    // for, whatever the size claimed.
    const bool holds = stream.Seek(start + int64_t(bytes) - 1) && stream.Read(&last, 1, 1) == 1;
    // Restored after a failed probe too. The window may have moved to the probed block, so the
    // next read may have to load its own again.
    stream.Seek(start);
    return holds;
}

// --- names ----------------------------------------------------------------------------------

const char* GetGIPlatformName(int32_t platformIndex)
{
    static const char* const kNames[] = {"ref", "sse", "nil", "nil", "nil", "neo"};
    if (platformIndex == -1)
        return "neo";
    return platformIndex >= 0 && platformIndex < 6 ? kNames[platformIndex] : "nil";
}

core::string MakeGIDataExtension(const char* kind, int32_t platformIndex)
{
    core::string extension(kind);
    // For index 1, "rsc" becomes "rsc.sse", while "vis" stays "vis" for every index.
    if (std::strcmp(kind, "iws") == 0 || std::strcmp(kind, "rsc") == 0 || std::strcmp(kind, "rpc") == 0)
    {
        extension += ".";
        extension += GetGIPlatformName(platformIndex);
    }
    return extension;
}

// --- the engine's readers -----------------------------------------------------------------------

bool ReadTexelMap(Geo::IGeoInputStream& stream, TexelMap& map)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return false;
    // Multiplied in 64 bits, since 65536 x 65536 does not fit in 32.
    const int64_t count = int64_t(width) * int64_t(height);
    // Two negative sides have a positive product, -2 x -3 = 6, so each side is tested as well.
    if (width <= 0 || height <= 0 || count <= 0)
    {
        map.width = width;
        map.height = height;
        return true;
    }
    // At most 16,777,216 values, 64 MiB, pass this line. A refusal here leaves the map untouched,
    // as its old values are freed only afterwards.
    if (count > kMaxTexelMapValues || !GIStreamHoldsBytes(stream, uint64_t(count) * 4))
        return false;
    if (map.values != nullptr)
        FreeMemory(map.values, kMemGI);
    map.values = static_cast<uint32_t*>(AllocateMemory(size_t(count) * 4, 16, kMemGI, kAllocateOptionsCanFail));
    if (map.values == nullptr)
        return false;
    map.width = width;
    map.height = height;
    // On a short read the map keeps its new block, and the caller has to destroy it.
    return stream.Read(map.values, 4, size_t(count)) == size_t(count);
}

ProbeSetPositions* ProbeSetPositions::Create()
{
    // The memory comes from the kit's allocator, so the object must go back through Destroy and
    // not through delete.
    void* block = Geo::AlignedMalloc(sizeof(ProbeSetPositions), 8, "ProbeSetPositions");
    return block != nullptr ? new (block) ProbeSetPositions() : nullptr;
}

void ProbeSetPositions::Destroy(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    // Placement new needs the destructor called by hand before the block is freed.
    positions->~ProbeSetPositions();
    Geo::AlignedFree(positions, "ProbeSetPositions ptr");
}

bool ProbeSetPositions::Read(Geo::IGeoInputStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    // The count comes from the file, so it is bounded before the array grows.
    if (count > kMaxProbeCount || !GIStreamHoldsBytes(stream, uint64_t(count) * sizeof(Vector4f)))
        return false;
    m_Positions.resize_uninitialized(count);
    if (count != 0 && stream.Read(m_Positions.data(), sizeof(Vector4f), count) != count)
    {
        // The array was resized without initialising it, so after a short read its contents must
        // not be kept.
        m_Positions.clear_dealloc();
        return false;
    }
    return true;
}

// --- loaders --------------------------------------------------------------------------------

namespace
{
// Opens the file, runs the reader over a stream on it and reports as every
// loader does; the file is closed whatever happens.
template <class Result, class Reader>
bool LoadGIFile(Result*& result, const core::string& folder, const Hash128& hash, const char* kind,
                int32_t platformIndex, bool quiet, Reader reader)
{
    // Cleared first, so that a file that does not open leaves null and not an old pointer.
    result = nullptr;
    const core::string relativePath = MakeGIFilePath(hash, MakeGIDataExtension(kind, platformIndex));
    FileAccessor file;
    if (!OpenGIFile(file, folder, relativePath, quiet))
        return false;
    {
        // The inner scope destroys the stream before Close, because its destructor may still use
        // the file.
        OmbraGeoStream stream(file);
        result = reader(stream);
    }
    file.Close();
    // A quiet caller has to test the result itself, since true can come with null.
    if (result == nullptr && !quiet)
    {
        ErrorString(Format("Failed reading from: '%s'.\n", relativePath.c_str()));
        return false;
    }
    return true;
}
}  // namespace

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& result, const core::string& folder, const Hash128& hash,
                            int32_t platformIndex, bool quiet)
{
    return LoadGIFile(result, folder, hash, "iws", platformIndex, quiet, [](Geo::IGeoInputStream& stream) {
        return Enlighten::ReadInputWorkspace(stream, Enlighten::kAllSections);
    });
}

bool ReadVisibilityDataFile(Enlighten::PrecomputedVisibilityData*& result, const core::string& folder,
                            const Hash128& hash, int32_t platformIndex, bool quiet)
{
    return LoadGIFile(result, folder, hash, "vis", platformIndex, quiet,
                      [](Geo::IGeoInputStream& stream) { return Enlighten::ReadPrecomputedVisibilityData(stream); });
}

bool ReadClusterAlbedoWorkspaceFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& result, const core::string& folder,
                                    const Hash128& hash, int32_t platformIndex, bool quiet)
{
    return LoadGIFile(result, folder, hash, "caw", platformIndex, quiet, [](Geo::IGeoInputStream& stream) {
        return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream);
    });
}

bool ReadRadSystemCoreFile(Enlighten::RadSystemCore*& result, const core::string& folder, const Hash128& hash,
                           int32_t platformIndex, bool quiet)
{
    // Passed where the "iws" and "rpc" loaders pass kAllSections, so this core is read with a
    // narrower section selection.
    constexpr uint32_t kTexelSectionOnly = 4;
    return LoadGIFile(result, folder, hash, "rsc", platformIndex, quiet, [](Geo::IGeoInputStream& stream) {
        return Enlighten::ReadRadSystemCore(stream, kTexelSectionOnly);
    });
}

bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& result, const core::string& folder, const Hash128& hash,
                         int32_t platformIndex, bool quiet)
{
    return LoadGIFile(result, folder, hash, "rgb", platformIndex, quiet,
                      [](Geo::IGeoInputStream& stream) -> Geo::GeoRGBXTexture* {
                          Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
                          // A texture that fails to load is released here, so LoadGIFile sees null
                          // and treats it as a failed read.
                          if (texture != nullptr && !texture->Load(stream, -1))
                          {
                              texture->Release();
                              return nullptr;
                          }
                          return texture;
                      });
}

bool ReadTexelMapFile(TexelMap*& result, const core::string& folder, const Hash128& hash, int32_t platformIndex,
                      bool quiet)
{
    return LoadGIFile(result, folder, hash, "ecm", platformIndex, quiet, [](Geo::IGeoInputStream& stream) {
        TexelMap* map = CreateTexelMap(0, 0);
        // A file with a zero side still yields a map, which counts as success. Null means that
        // creation or reading failed.
        if (map != nullptr && !ReadTexelMap(stream, *map))
        {
            DestroyTexelMap(map);
            return static_cast<TexelMap*>(nullptr);
        }
        return map;
    });
}

bool ReadRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& result, const core::string& folder, const Hash128& hash,
                             int32_t platformIndex, bool quiet)
{
    return LoadGIFile(result, folder, hash, "rpc", platformIndex, quiet, [](Geo::IGeoInputStream& stream) {
        return Enlighten::ReadRadProbeSetCore(stream, Enlighten::kAllSections);
    });
}

bool ReadProbeSetPositionsFile(ProbeSetPositions*& result, const core::string& folder, const Hash128& hash,
                               int32_t platformIndex, bool quiet)
{
    return LoadGIFile(result, folder, hash, "pos", platformIndex, quiet, [](Geo::IGeoInputStream& stream) {
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        if (positions != nullptr && !positions->Read(stream))
        {
            ProbeSetPositions::Destroy(positions);
            // The cast gives both returns one type, as the lambda's deduced return type requires.
            return static_cast<ProbeSetPositions*>(nullptr);
        }
        return positions;
    });
}
