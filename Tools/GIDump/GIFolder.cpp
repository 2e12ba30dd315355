/*
 * Walks a GI data folder's two-character subfolders and returns the files found there, grouped by
 * the hash their names begin with. A name gives the hash and, after its first dot, the extension;
 * the extension gives the kind, and the kind picks the engine loader that tries the file. A file
 * counts as accepted when that loader yields an object, which is released at once. ReadGIFolder
 * leaves setting up the engine to its caller, so the file system and GI services must be running
 * before the call.
 */
#include "Tools/GIDump/GIFolder.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "Runtime/GI/Enlighten/GIDataStreams.h"

namespace fs = std::filesystem;

namespace
{
// Takes exactly 32 lower-case hex digits, two per byte, the high digit first: "a7" gives 10 * 16 +
// 7 = 167. On failure the hash may be partly filled, so the caller must drop it.
bool ParseHash(const std::string& text, Hash128& hash)
{
    if (text.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i)
    {
        unsigned value = 0;
        for (size_t d = 0; d < 2; ++d)
        {
            const char c = text[2 * i + d];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + unsigned(digit);
        }
        hash.Bytes()[i] = uint8_t(value);
    }
    return true;
}

// Runs the kind's loader on the file; true when it produced its object.
bool Accepts(const std::string& kind, const core::string& folder, const Hash128& hash)
{
    // Stays false for a kind without a branch below, so a kind added to kKinds needs a branch here
    // or its files are listed as refused.
    bool got = false;
    if (kind == "iws")
    {
        Enlighten::InputWorkspace* result = nullptr;
        ReadInputWorkspaceFile(result, folder, hash, -1, true);
        got = result != nullptr;
        Enlighten::ReleaseInputWorkspace(result);
    }
    else if (kind == "vis")
    {
        Enlighten::PrecomputedVisibilityData* result = nullptr;
        ReadVisibilityDataFile(result, folder, hash, -1, true);
        got = result != nullptr;
        Enlighten::ReleasePrecomputedVisibilityData(result);
    }
    else if (kind == "caw")
    {
        Enlighten::ClusterAlbedoWorkspaceMaterialData* result = nullptr;
        ReadClusterAlbedoWorkspaceFile(result, folder, hash, -1, true);
        got = result != nullptr;
        Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(result);
    }
    else if (kind == "rsc")
    {
        Enlighten::RadSystemCore* result = nullptr;
        ReadRadSystemCoreFile(result, folder, hash, -1, true);
        got = result != nullptr;
        Enlighten::ReleaseRadSystemCore(result);
    }
    else if (kind == "rgb")
    {
        Geo::GeoRGBXTexture* result = nullptr;
        ReadRGBXTextureFile(result, folder, hash, -1, true);
        got = result != nullptr;
        // Release is a member function here, so a null result has to be skipped first.
        if (result != nullptr)
            result->Release();
    }
    else if (kind == "ecm")
    {
        TexelMap* result = nullptr;
        ReadTexelMapFile(result, folder, hash, -1, true);
        got = result != nullptr;
        DestroyTexelMap(result);
    }
    else if (kind == "rpc")
    {
        Enlighten::RadProbeSetCore* result = nullptr;
        ReadRadProbeSetCoreFile(result, folder, hash, -1, true);
        got = result != nullptr;
        Enlighten::ReleaseRadProbeSetCore(result);
    }
    else if (kind == "pos")
    {
        ProbeSetPositions* result = nullptr;
        ReadProbeSetPositionsFile(result, folder, hash, -1, true);
        got = result != nullptr;
        ProbeSetPositions::Destroy(result);
    }
    return got;
}
}  // namespace

std::string GIKindOfExtension(const std::string& extension)
{
    // Compared with the whole extension MakeGIDataExtension builds, not with the bare kind; the -1
    // is the same argument Accepts hands to the loaders.
    static const char* const kKinds[] = {"iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc", "pos"};
    for (const char* kind : kKinds)
        if (extension == MakeGIDataExtension(kind, -1).c_str())
            return kind;
    return "";
}

std::vector<GIFolderEntry> ReadGIFolder(const std::string& folder)
{
    // Keyed by the hash text, so files of one hash meet in one entry and the entries come out in
    // hash order.
    std::map<std::string, GIFolderEntry> byHash;
    std::error_code error;
    // With an error code, a folder that cannot be opened gives no iterations instead of an
    // exception, and the result is empty.
    for (const auto& group : fs::directory_iterator(folder, error))
    {
        if (!group.is_directory() || group.path().filename().string().size() != 2)
            continue;
        for (const auto& file : fs::directory_iterator(group.path(), error))
        {
            if (!file.is_regular_file())
                continue;
            const std::string name = file.path().filename().string();
            // The first dot splits the name, so a file ending in .iws.neo has the extension
            // "iws.neo".
            const size_t dot = name.find('.');
            Hash128 hash;
            // The name must also start with its subfolder's two characters: a hash beginning 00
            // counts in folder 00 and is passed over in folder 01.
            if (dot == std::string::npos || !ParseHash(name.substr(0, dot), hash) ||
                name.compare(0, 2, group.path().filename().string()) != 0)
                continue;
            GIFolderEntry& entry = byHash[name.substr(0, dot)];
            entry.hash = hash;
            entry.hashText = name.substr(0, dot);
            GIFolderFile record;
            record.name = name;
            record.extension = name.substr(dot + 1);
            record.kind = GIKindOfExtension(record.extension);
            record.size = uint64_t(file.file_size(error));
            // No loader runs for an unknown kind. Loaders get the top folder and the hash, not
            // this file's path.
            record.accepted = !record.kind.empty() && Accepts(record.kind, folder.c_str(), hash);
            entry.files.push_back(record);
        }
    }
    std::vector<GIFolderEntry> entries;
    for (auto& [text, entry] : byHash)
    {
        // Directory iteration has no set order; sorting by name keeps the listing the same from
        // run to run.
        std::sort(entry.files.begin(), entry.files.end(),
                  [](const GIFolderFile& a, const GIFolderFile& b) { return a.name < b.name; });
        entries.push_back(std::move(entry));
    }
    return entries;
}
