#pragma once
// The precomputed GI data files of systems and probe sets, and the stream
// through which the GI kit reads an engine file.
//
// One file per piece of data, in the scene's GI data folder: the first two
// hexadecimal digits of the data's Hash128 as a folder, then the 32 digits,
// "." and the kind's extension: "iws.<platform>", "vis", "caw",
// "rsc.<platform>", "rgb", "ecm", "rpc.<platform>", "pos"; the platform name
// of index -1 is "neo" (0-5: "ref", "sse", "nil", "nil", "nil", "neo"; any
// other "nil").
//
// Loaders (output slot, folder, hash, platform index, quiet) -> bool:
// - false when the file does not open (reported by OpenGIFile unless quiet);
// - true with the result when the reader produced one;
// - when the file opened but the reader produced nothing: a null result and
//   "Failed reading from: '<relative path>'.\n", false; with quiet set, true
//   and nothing reported.
// - The file is closed on every path; a result is whole or null.
//
// OmbraGeoStream: the kit's stream over an open FileAccessor, for the one
// loader call that builds it on its stack. Reads go through a 4096-byte
// window aligned to 4096-byte file offsets (small reads cost one file read a
// block: one that runs from a full window into the next block takes its head
// from the window and the rest from the next block, which becomes the
// window; other reads that cross a block or exceed it go straight to the
// file); a failed or short file read turns the stream bad for good and
// leaves the position where it was. Seek stores any position; a read there fails.
// IsEof is true once the position reaches the end of the file. A stream
// that is written keeps the last bytes in the window and writes them out
// when it is destroyed.

#include <cstdint>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/GeoCore.h"
#include "Platform/GIKit/GeoRGBXTexture.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/GISystemTextures.h"

class FileAccessor;

class OmbraGeoStream final : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kBufferSize = 4096;

    explicit OmbraGeoStream(FileAccessor& file) : m_File(&file) {}
    ~OmbraGeoStream() override;
    OmbraGeoStream(const OmbraGeoStream&) = delete;
    OmbraGeoStream& operator=(const OmbraGeoStream&) = delete;

    size_t Read(void* destination, size_t size, size_t count) override;
    int64_t Tell() override { return int64_t(m_Position); }
    bool Seek(int64_t position) override;
    bool IsEof() override;
    bool IsOk() override { return m_IsOk; }
    size_t Write(const void* source, size_t size, size_t count) override;

    // Writes the window's bytes out (a written stream); false when the file refused them.
    bool Flush();

private:
    FileAccessor* m_File;
    bool m_IsOk = true;
    bool m_IsEof = false;
    bool m_Writing = false;
    uint64_t m_Position = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferLength = 0;
    uint8_t m_Buffer[kBufferSize];
};

// "neo" for -1, "ref", "sse", "nil", "nil", "nil", "neo" for 0-5, else "nil".
const char* GetGIPlatformName(int32_t platformIndex);
// The extension of a kind ("iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc",
// "pos"), with the platform name for "iws", "rsc" and "rpc".
core::string MakeGIDataExtension(const char* kind, int32_t platformIndex);

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& result, const core::string& folder, const Hash128& hash,
                            int32_t platformIndex, bool quiet);
bool ReadVisibilityDataFile(Enlighten::PrecomputedVisibilityData*& result, const core::string& folder,
                            const Hash128& hash, int32_t platformIndex, bool quiet);
bool ReadClusterAlbedoWorkspaceFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& result, const core::string& folder,
                                    const Hash128& hash, int32_t platformIndex, bool quiet);
bool ReadRadSystemCoreFile(Enlighten::RadSystemCore*& result, const core::string& folder, const Hash128& hash,
                           int32_t platformIndex, bool quiet);
bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& result, const core::string& folder, const Hash128& hash,
                         int32_t platformIndex, bool quiet);
bool ReadTexelMapFile(TexelMap*& result, const core::string& folder, const Hash128& hash, int32_t platformIndex,
                      bool quiet);
bool ReadRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& result, const core::string& folder, const Hash128& hash,
                             int32_t platformIndex, bool quiet);
bool ReadProbeSetPositionsFile(ProbeSetPositions*& result, const core::string& folder, const Hash128& hash,
                               int32_t platformIndex, bool quiet);

// The engine's reader of a texel map ("ecm"): u32 width, u32 height, then
// width x height u32 values. A product of 0 or less loads no values; one
// above kMaxTexelMapValues or beyond the stream's bytes is refused before
// anything is allocated.
constexpr int64_t kMaxTexelMapValues = int64_t(4096) * 4096;
bool ReadTexelMap(Geo::IGeoInputStream& stream, TexelMap& map);

// Whether the stream holds `bytes` more bytes from its position (a probe
// read of the last one; the position is kept). A stream that does not turns bad.
bool GIStreamHoldsBytes(Geo::IGeoInputStream& stream, uint64_t bytes);
