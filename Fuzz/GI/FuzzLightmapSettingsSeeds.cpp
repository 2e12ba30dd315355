// Writes the seed corpus of the lightmap settings fuzz target into
// <folder>/LightmapSettingsRead: the lightmap settings of the data files
// named (the data builder's scenes, Tools/DataBuilder/Tests/Data/LightmapScenes:
// one with a scene mapping, one without) and generated mappings (a chunked
// terrain, three scenes merged), each for every reader.
//
//   FuzzLightmapSettingsSeeds <output folder> <data file>...   (Fuzz/GI/Corpus, level0 level1)

#include <cstdio>
#include <string>

#include "Fuzz/GI/FuzzLightmapSettingsSupport.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/GI/Tests/SceneMappingFixtures.h"
#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"

namespace
{
using namespace fuzz_lightmap_settings;

void WriteSeeds(const std::string& folder, const std::string& name, LightmapSettings& settings)
{
    for (uint8_t reader = 0; reader < kReaderCount; ++reader)
        WriteSeedFile(folder + "/LightmapSettingsRead/" + name + "-reader" + std::to_string(reader), reader,
                      WriteObject(settings, IsSwappedReader(Reader(reader)) ? kSwapEndianess : 0u));
}

// Every lightmap settings object of a data file; false when it cannot be read.
bool WriteSeedsOfFile(const std::string& folder, const char* path)
{
    SerializedObjectFile* file = SerializedObjectFile::Create();
    const bool loaded = file->Init(core::string(path), ResourceImageGroup(), SerializedObjectFile::kDefaultCacheSize,
                                   0) == kSerializedFileLoaded;
    if (loaded)
        for (const ObjectEntry& object : file->GetObjects())
        {
            const TypeRecord* type = nullptr;
            LocalSerializedObjectIdentifier script;
            MemoryLabel label = kMemBaseObject;
            if (!file->GetProduceData(object.pathID, type, script, label) || type != TypeOf<LightmapSettings>())
                continue;
            LightmapSettings& settings = MakeSettings();
            file->ReadObject(object.pathID, kReadForPersistentManager, false, nullptr, nullptr, settings);
            WriteSeeds(folder, GetLastPathNameComponent(core::string(path)).c_str(), settings);
        }
    file->Release();
    return loaded;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output folder> <data file>...\n", argv[0]);
        return 2;
    }
    StartEngine();
    const std::string folder = argv[1];
    for (int i = 2; i < argc; ++i)
        if (!WriteSeedsOfFile(folder, argv[i]))
        {
            std::fprintf(stderr, "%s: not a data file\n", argv[i]);
            return 1;
        }

    using namespace scene_mapping_fixtures;
    LightmapSettings& terrain = MakeSettings();
    MappingShape shape;
    shape.systems = 9;
    shape.systemsPerAtlas = 4;
    shape.chunksInX = 4;
    shape.chunksInY = 2;
    shape.probeSets = 2;
    terrain.m_EnlightenSceneMapping = MakeMapping(shape);
    terrain.m_Lightmaps.push_back(MakeLightmapData(10));
    WriteSeeds(folder, "terrain", terrain);

    LightmapSettings& merged = MakeSettings();
    for (int scene = 0; scene < 3; ++scene)
    {
        MappingShape part;
        part.systems = scene + 1;
        part.renderersPerSystem = 2;
        part.systemsPerAtlas = 2;
        part.firstRendererID = 1000 * (scene + 1);
        part.seed = uint64_t(scene + 1);
        merged.m_EnlightenSceneMapping.AppendSceneMapping(scene + 1, MakeMapping(part));
        merged.AppendLightmaps(scene + 1, dynamic_array<LightmapData>(size_t(scene + 1), MakeLightmapData(20)));
    }
    WriteSeeds(folder, "three-scenes", merged);
    return 0;
}
