// The procedural output cache: generated outputs of materials with loading
// behaviour 4 or 5 kept as LZ4 files in a folder of the asset-bundle cache,
// read before a generation and written after it, on the generation thread.
//
// The cache's index counts each material folder as one item of the size of
// the files it lists (re-registered after every write), so eviction deletes
// whole folders; a folder is marked in use while it is read or written so
// that making room for one file never evicts the folder being filled.
//
// Index: names and headers; reading; writing.

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/Compression/Lz4Compression.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Utilities/File.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterialData.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"

namespace
{
constexpr int kCacheCompressionLevel = 3;

Cache* CurrentCache()
{
    // Null stands for no caching manager or no current cache, and the callers have to check for
    // it.
    CachingManager* manager = GetCachingManager();
    return manager != nullptr ? manager->GetCurrentCache() : nullptr;
}

core::string CacheFilePath(const core::string& folder, const ProceduralOutputDescriptor& output)
{
    return folder + "/" + GetProceduralCacheFileName(output.GetPackageID());
}

void RemoveName(std::vector<core::string>& names, const core::string& name)
{
    // Every occurrence goes, and a name that is not listed changes nothing. `erase` returns the
    // next valid iterator, so the loop must not advance after it.
    for (auto it = names.begin(); it != names.end();)
        it = *it == name ? names.erase(it) : it + 1;
}

bool HasName(const std::vector<core::string>& names, const core::string& name)
{
    for (const core::string& listed : names)
        if (listed == name)
            return true;
    return false;
}

// The folder leaves the disk and the cache's index.
void DeleteCacheFolder(Cache& cache, const core::string& folder)
{
    DeleteFileOrDirectory(folder);
    cache.RemoveEntry(folder);
}

// Marks the folder in use for the scope (eviction skips it).
class FolderInUse
{
public:
    FolderInUse(Cache& cache, const core::string& folder) : m_Cache(cache), m_Folder(folder)
    {
        // The mark and its release use the member copy of the folder name, so they stay paired
        // whatever happens to the caller's string. The cache is held by reference and must outlive
        // this object.
        m_Cache.MarkInUse(m_Folder);
    }
    ~FolderInUse() { m_Cache.ReleaseInUse(m_Folder); }
    FolderInUse(const FolderInUse&) = delete;
    FolderInUse& operator=(const FolderInUse&) = delete;

private:
    Cache& m_Cache;
    core::string m_Folder;
};

uint32_t ReadWord(const uint8_t* bytes)
{
    // Building the word from single bytes keeps the file little-endian on every host and needs no
    // alignment. The bytes 01 0D 00 F0 give 0xF0000D01. The casts keep the top byte from being
    // shifted into a sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteWord(uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

// The image a header describes, without pixels.
ProceduralOutputImage ImageOfHeader(const ProceduralCacheHeader& header)
{
    // `pixels` stays null, so the byte size can be computed from the header before any memory is
    // taken.
    ProceduralOutputImage image;
    image.width = header.width;
    image.height = header.height;
    image.kitFormat = header.kitFormat;
    image.extra = header.extra;
    image.mipCount = header.mipCount;
    return image;
}
}  // namespace

// --- names and headers -------------------------------------------------------------------------

core::string GetProceduralCacheFolderName(const Hash128& hash)
{
    core::string name;
    const uint8_t* bytes = hash.Bytes();
    // A zero byte adds "0", not nothing, so the name has between 16 and 48 digits: the bytes 0,
    // 17, 255 add "017255".
    for (int i = 0; i < 16; ++i)
        name += Format("%u", unsigned(bytes[i]));
    return name;
}

core::string GetProceduralCacheFileName(uint32_t packageID)
{
    return Format("%u.cache", packageID);
}

bool ParseProceduralCacheHeader(const uint8_t bytes[20], ProceduralCacheHeader& header)
{
    // The fields are filled in even when the magic is wrong, so the result has to be checked
    // before they are used. Byte 11 is padding and is skipped.
    header.width = uint16_t(bytes[4] | bytes[5] << 8);
    header.height = uint16_t(bytes[6] | bytes[7] << 8);
    header.kitFormat = bytes[8];
    header.extra = bytes[9];
    header.mipCount = bytes[10];
    header.compressedSize = ReadWord(bytes + 12);
    header.uncompressedSize = ReadWord(bytes + 16);
    return ReadWord(bytes) == ProceduralCacheHeader::kMagic;
}

void WriteProceduralCacheHeader(const ProceduralCacheHeader& header, uint8_t bytes[20])
{
    WriteWord(ProceduralCacheHeader::kMagic, bytes);
    // The low byte goes first: a width of 300 (0x012C) is stored as 2C 01.
    bytes[4] = uint8_t(header.width);
    bytes[5] = uint8_t(header.width >> 8);
    bytes[6] = uint8_t(header.height);
    bytes[7] = uint8_t(header.height >> 8);
    bytes[8] = header.kitFormat;
    bytes[9] = header.extra;
    bytes[10] = header.mipCount;
    bytes[11] = 0;
    WriteWord(header.compressedSize, bytes + 12);
    WriteWord(header.uncompressedSize, bytes + 16);
}

core::string ProceduralMaterialData::GetCacheFolder() const
{
    // An empty string means there is no current cache; reading and writing both stop on it.
    Cache* cache = CurrentCache();
    return cache != nullptr ? cache->GetFolderPath(GetProceduralCacheFolderName(hash), true) : core::string();
}

// --- reading -----------------------------------------------------------------------------------

bool ProceduralMaterialData::ReadCachedOutputs(std::set<uint32_t>& outputsRead, ProceduralOutputImageMap& images)
{
    // Once an input has changed, the stored images no longer belong to the current values, so the
    // whole cache is passed over.
    if (!IsCachingLoadingBehavior(loadingBehavior) || HasFlag(kProceduralFlagInputsChanged))
        return false;
    Cache* cache = CurrentCache();
    const core::string folder = GetCacheFolder();
    if (cache == nullptr || folder.empty())
        return false;
    FolderInUse inUse(*cache, folder);
    std::vector<core::string> names;
    if (!Cache::ReadEntryInfo(folder, nullptr, &names) || names.empty())
        return false;

    // The map is emptied once the folder is known to list files; the earlier returns leave it
    // untouched.
    FreeProceduralOutputImages(images);
    bool complete = true;
    for (const ProceduralOutputDescriptor& output : outputs)
    {
        // An output without a texture has no place in the map and does not make the set
        // incomplete.
        if (output.textureID == 0)
            continue;
        core::string path;
        if (ReadCachedOutput(path, images, folder, output, false))
        {
            outputsRead.insert(output.GetPackageID());
            continue;
        }
        // ReadCachedOutput sets `path` even when it fails, which this deletion relies on. The loop
        // goes on, so the other files still count: with one bad file out of three, two identifiers
        // reach `outputsRead`, the result is false and Generate can leave those two out.
        DeleteFileOrDirectory(path);
        RemoveName(names, GetProceduralCacheFileName(output.GetPackageID()));
        complete = false;
    }
    if (names.empty())
    {
        DeleteCacheFolder(*cache, folder);
        return false;
    }
    // One time value goes to both the entry file and the index, so that the two agree.
    const int64_t now = GetCacheTimeNow();
    Cache::WriteEntryInfo(folder, names, now);
    cache->UpdateEntryTime(folder, now);
    return complete;
}

bool ProceduralMaterialData::ReadCachedOutput(core::string& path, ProceduralOutputImageMap& images,
                                              const core::string& folder, const ProceduralOutputDescriptor& output,
                                              bool checkOnly) const
{
    // The path is set before anything can fail, because the caller deletes the file by it.
    path = CacheFilePath(folder, output);
    File file;
    if (!file.Open(path, kFileOpenRead))
        return false;
    uint8_t bytes[ProceduralCacheHeader::kSize];
    ProceduralCacheHeader header;
    const uint64_t length = file.GetFileLength();
    // The header is parsed only after all 20 bytes were read. The sum is made in 64 bits, so a
    // compressed size near 4 GiB cannot wrap round to a small length. A compressed size of 100
    // requires a file of exactly 120 bytes.
    const bool valid = file.Read(0, bytes, sizeof(bytes)) == sizeof(bytes) &&
                       ParseProceduralCacheHeader(bytes, header) &&
                       length == uint64_t(header.compressedSize) + ProceduralCacheHeader::kSize;
    // With `checkOnly` the answer covers the header and the file length, not the uncompressed size
    // or the LZ4 block.
    if (!valid || checkOnly)
        return valid;
    // The uncompressed size must be the image the header describes before
    // anything is allocated for it: a damaged size could ask for gigabytes.
    ProceduralOutputImage image = ImageOfHeader(header);
    if (header.compressedSize == 0 || header.uncompressedSize == 0 ||
        GetProceduralImageByteSize(image) != header.uncompressedSize)
        return false;

    void* compressed = AllocateMemory(header.compressedSize, 16, kMemTempAlloc, kAllocateOptionsCanFail);
    if (compressed == nullptr)
        return false;
    bool decoded = false;
    if (file.Read(ProceduralCacheHeader::kSize, compressed, header.compressedSize) == header.compressedSize)
    {
        // The pixels come from the kit's allocator because FreeProceduralOutputImage frees them
        // later, just like those of a generated image.
        image.pixels = SubstanceSystem::OnMalloc(header.uncompressedSize, 16);
        if (image.pixels != nullptr)
        {
            size_t sourceSize = header.compressedSize;
            // This goes in as the room available and comes back as the bytes produced, so a block
            // that decodes to fewer bytes than the header says is refused.
            size_t decodedSize = header.uncompressedSize;
            decoded = Lz4Decompressor().Decompress(compressed, sourceSize, image.pixels, decodedSize) &&
                      decodedSize == header.uncompressedSize;
        }
    }
    FreeMemory(compressed, kMemTempAlloc);
    if (!decoded)
    {
        FreeProceduralOutputImage(image);
        return false;
    }
    ProceduralOutputImage& entry = images[output.textureID];
    // If two outputs share a texture id, the entry already holds pixels that would leak when
    // overwritten. From the next line on the map owns the new ones.
    FreeProceduralOutputImage(entry);
    entry = image;
    return true;
}

// --- writing -----------------------------------------------------------------------------------

void ProceduralMaterialData::WriteCachedOutputs(const ProceduralOutputImageMap& generated,
                                                const std::set<uint32_t>& outputsRead)
{
    // HasFlag is true if either of the two bits is set, so a cache already written or a changed
    // input each prevents writing.
    if (!IsCachingLoadingBehavior(loadingBehavior) ||
        HasFlag(kProceduralFlagCacheWritten | kProceduralFlagInputsChanged))
        return;
    Cache* cache = CurrentCache();
    const core::string folder = GetCacheFolder();
    if (cache == nullptr || folder.empty())
        return;
    FolderInUse inUse(*cache, folder);
    std::vector<core::string> names;
    // The result is not needed: without entry information the list starts empty. Names already
    // listed stay, which keeps the files that were read and not generated again.
    Cache::ReadEntryInfo(folder, nullptr, &names);

    for (const auto& [textureID, image] : generated)
    {
        // The search does not stop at the first match, so each output showing this texture gets
        // its own file.
        for (const ProceduralOutputDescriptor& output : outputs)
        {
            if (output.textureID != textureID || outputsRead.count(output.GetPackageID()) != 0)
                continue;
            const core::string name = GetProceduralCacheFileName(output.GetPackageID());
            core::string path;
            if (!WriteCachedOutput(path, folder, output, image))
            {
                // A failed write may leave part of a file behind. File and name go together, so
                // the list does not name a broken file.
                DeleteFileOrDirectory(path);
                RemoveName(names, name);
            }
            else if (!HasName(names, name))
                names.push_back(name);
        }
    }
    if (names.empty())
    {
        // The written flag is not set on this path, so a later generation with this data can try
        // again.
        DeleteCacheFolder(*cache, folder);
        return;
    }
    Cache::WriteEntryInfo(folder, names, GetCacheTimeNow());
    // Registering while the cache still reads its index could count the
    // folder twice: that reading counts it then.
    if (cache->IsIndexReady())
    {
        // The sum covers every listed file, old and new, and the `max` makes a file whose length
        // cannot be read count as 0. Files of 120 and 1020 bytes register the folder with 1140.
        int64_t size = 0;
        for (const core::string& name : names)
            size += std::max<int64_t>(GetFileLength(folder + "/" + name), 0);
        // The old entry is removed first so that the folder's new size replaces the old one
        // instead of adding to it.
        cache->RemoveEntry(folder);
        cache->AddEntry(folder, size);
    }
    flags |= kProceduralFlagCacheWritten;
}

bool ProceduralMaterialData::WriteCachedOutput(core::string& path, const core::string& folder,
                                               const ProceduralOutputDescriptor& output,
                                               const ProceduralOutputImage& image) const
{
    path = CacheFilePath(folder, output);
    // An existing file is kept when the output was already uploaded as baked or generated.
    // Returning true keeps its name in the caller's list.
    if (IsFileCreated(path) &&
        (output.uploadState == kProceduralUploadBaked || output.uploadState == kProceduralUploadGenerated))
        return true;
    // The size of the pixels the kit gave, in the format they came in.
    const uint64_t uncompressed = GetProceduralImageByteSize(image);
    // The upper limit keeps the size within a signed 32-bit integer, so the later cast to the
    // header's 32-bit field loses nothing.
    if (image.pixels == nullptr || uncompressed == 0 || uncompressed > 0x7ffffffeu)
        return false;
    File file;
    if (!file.Open(path, kFileOpenWrite))
        return false;
    const Lz4Compressor compressor;
    // The buffer is sized for the worst case, as data that does not compress can come out larger
    // than it went in.
    const size_t bound = compressor.GetMaxCompressedSize(size_t(uncompressed));
    void* buffer = AllocateMemory(bound, 16, kMemTempAlloc, kAllocateOptionsCanFail);
    if (buffer == nullptr)
    {
        ErrorStringFormat("Could not allocate %d bytes for cache data compression", int(bound));
        return false;
    }
    // This passes the buffer's capacity to Compress and holds the real compressed size afterwards.
    size_t compressed = bound;
    bool written = false;
    // Room is asked for after compressing, when the true size is known: 1000 compressed bytes need
    // 1020 with the header. A refused quota logs nothing and leaves `written` false, so the caller
    // removes the file.
    if (!compressor.Compress(image.pixels, size_t(uncompressed), buffer, compressed, kCacheCompressionLevel))
        ErrorString("LZ4 compression failure during cache data compression");
    else if (Cache* cache = CurrentCache();
             cache != nullptr && cache->EnsureQuota(int64_t(compressed) + int64_t(ProceduralCacheHeader::kSize)))
    {
        ProceduralCacheHeader header;
        header.width = image.width;
        header.height = image.height;
        header.kitFormat = image.kitFormat;
        header.extra = image.extra;
        header.mipCount = image.mipCount;
        header.compressedSize = uint32_t(compressed);
        header.uncompressedSize = uint32_t(uncompressed);
        uint8_t bytes[ProceduralCacheHeader::kSize];
        WriteProceduralCacheHeader(header, bytes);
        // The header must come first, directly followed by the block, since reading expects the
        // block at offset 20. An empty block counts as a failure because reading would reject it
        // too.
        written = compressed != 0 && file.Write(bytes, sizeof(bytes)) && file.Write(buffer, compressed);
        if (!written)
            ErrorString("Error while writing compressed cache data");
    }
    FreeMemory(buffer, kMemTempAlloc);
    // Closing can still fail after both writes succeeded, and the file then counts as not written.
    if (!file.Close())
        written = false;
    if (written)
        OmbraSetNoBackupFlag(path.c_str(), true);
    return written;
}
