#include "Runtime/Player/Platform/AssetCatalogFileSystemHandler.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/StoredFiles.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/FileSystem/Utilities/PathsFromData.h"

namespace
{
// Data assets are read whole when opened; one larger than this is refused.
constexpr std::size_t kMaxAssetBytes = 256 << 20;

// The open file: the asset's bytes and the position.
struct OpenAsset
{
    std::string data;
    uint64_t position = 0;
};

OpenAsset* Opened(FileEntryData& entry, FileSystemHandler* handler)
{
    return entry.m_AccessorHandler == handler ? static_cast<OpenAsset*>(entry.m_File) : nullptr;
}
}  // namespace

std::string GetAssetCatalogFolder()
{
    return GetBundlePath() + "/AssetCatalog";
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, std::string catalogFolder)
    : m_Prefix(prefix), m_Folder(std::move(catalogFolder))
{
}

std::string AssetCatalogFileSystemHandler::AssetName(const char* path) const
{
    if (path == nullptr)
        return "";
    size_t shared = 0;
    while (shared < m_Prefix.size() && path[shared] != '\0' && path[shared] == m_Prefix[shared])
        ++shared;
    // What follows the prefix comes from data: the one normalisation of paths
    // from data decides what it names ("\" and "/" alike, "." and ".."
    // resolved, climbing out refused), then only a plain file name of the
    // catalog folder is an asset.
    core::string normalized;
    bool leadingSlash = false;
    if (!NormalizePathFromData(core::string(path + shared), normalized, leadingSlash))
        return "";
    std::string result(normalized.c_str(), normalized.size());
    if (leadingSlash)
        result.erase(0, 1);
    if (result.empty() || result.find('/') != std::string::npos)
        return "";
    return result;
}

std::string AssetCatalogFileSystemHandler::AssetFile(const char* path) const
{
    const std::string name = AssetName(path);
    if (name.empty())
        return "";
    const std::string file = m_Folder + "/" + name;
    struct stat info
    {
    };
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? file : "";
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, uint32_t mode, uint32_t flags)
{
    if (mode != kFileOpenRead)
    {
        entry.m_Error = kFileErrorNotSupported;
        return false;
    }
    const std::string file = AssetFile(entry.GetPath());
    std::string data;
    std::string error;
    const StoredFileRead read =
        file.empty() ? StoredFileRead::Missing : ReadFileBounded(file, kMaxAssetBytes, data, error);
    if (read != StoredFileRead::Read)
    {
        entry.m_Error = read == StoredFileRead::Missing ? kFileErrorNotFound : kFileErrorOther;
        return false;
    }
    auto* asset = new OpenAsset();
    asset->data = std::move(data);
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    entry.m_File = asset;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t& bytesRead)
{
    OpenAsset* asset = Opened(entry, this);
    if (asset == nullptr)
        return false;
    const uint64_t length = asset->data.size();
    const uint64_t count = position <= length ? std::min(size, length - position) : 0;
    if (count > 0)
        std::memcpy(buffer, asset->data.data() + position, size_t(count));
    bytesRead = count;
    asset->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    OpenAsset* asset = Opened(entry, this);
    return asset != nullptr && ReadAt(entry, asset->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntryData& entry, uint64_t, uint64_t, const void*,
                                            uint64_t& bytesWritten)
{
    bytesWritten = 0;
    entry.m_Error = kFileErrorNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntryData& entry, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    entry.m_Error = kFileErrorNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    OpenAsset* asset = Opened(entry, this);
    if (asset == nullptr)
        return false;
    delete asset;
    entry.m_File = nullptr;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    OpenAsset* asset = Opened(entry, this);
    if (asset == nullptr)
        return false;
    const int64_t length = int64_t(asset->data.size());
    int64_t position;
    switch (origin)
    {
    case kFileSeekBegin: position = offset; break;
    case kFileSeekCurrent: position = int64_t(asset->position) + offset; break;
    case kFileSeekEnd: position = length - offset; break;
    default: asset->position = 0; return true;
    }
    // Before the start is as impossible as beyond the end.
    if (position < 0 || position > length)
        return false;
    asset->position = uint64_t(position);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntryData& entry)
{
    OpenAsset* asset = Opened(entry, this);
    return asset != nullptr ? asset->position : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntryData& entry, uint64_t)
{
    entry.m_Error = kFileErrorNotSupported;
    return false;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntryData& entry)
{
    if (OpenAsset* asset = Opened(entry, this))
        return asset->data.size();
    const std::string file = AssetFile(entry.GetPath());
    struct stat info
    {
    };
    return !file.empty() && stat(file.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

bool AssetCatalogFileSystemHandler::CanHandlePath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Prefix, core::string(path != nullptr ? path : ""));
}

void AssetCatalogFileSystemHandler::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    return !AssetFile(entry.GetPath()).empty();
}
