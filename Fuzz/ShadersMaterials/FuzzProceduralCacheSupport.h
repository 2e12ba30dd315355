#pragma once
// What the procedural output cache's fuzz target and its seed writer share:
// the engine's file system started quietly, a private temporary folder that
// holds the cache file under test, and the output the file belongs to.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Fuzz/FuzzObjectSupport.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterialData.h"

namespace fuzz_procedural_cache
{
// The output every input is read as: texture 1, package identifier 201.
inline ProceduralOutputDescriptor Output()
{
    ProceduralOutputDescriptor output;
    output.textureID = 1;
    output.textureUID = uint64_t(201) << 32;
    output.textureFormat = 4;
    return output;
}

inline void RemoveFolder();

// The temporary folder, made once and removed at exit; the application
// folders lie inside it too, so a writer's cache is there as well.
inline const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-fuzz-cache-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            __builtin_trap();
        SetApplicationFoldersRoot(pattern + "/app");
        return pattern;
    }();
    static const bool removed = std::atexit(&RemoveFolder) == 0;
    (void)removed;
    return folder;
}

inline void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

inline void Start()
{
    fuzz_object::StartEngineQuietly(StartupStep::FileSystem);
    (void)Folder();
}

inline bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
}  // namespace fuzz_procedural_cache
