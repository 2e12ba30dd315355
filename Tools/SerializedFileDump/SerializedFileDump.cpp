// SerializedFileDump: prints a serialized data file the way a developer
// inspects one -- header, type table (with the stored type trees), objects,
// script references and external references.
//
//   SerializedFileDump [--no-trees] [--values] FILE...
//
// --values also prints each object's fields: the object is made through its
// class (when this program has the class), read from the file and written
// out through the JSON write transfer; object references show the file id
// and path id the file stores. Lightmap settings also get a digest of their
// lighting: the mode and GI settings, the lightmap sets, the scene mapping's
// tables with its renderer lookup, and the lightmap and system ranges the
// scene takes when it is loaded as the active scene.
//
// Exit status: 0 when every file was read, 1 when one could not be (the
// reason is printed), 2 for a usage error.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/System/ProgramOptions.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"

namespace
{
const char* ClassName(const SerializedTypeEntry& entry)
{
    return entry.type != nullptr ? entry.type->className : "(unknown class)";
}

// The stored version string with its line feed shown as "\n".
void PrintQuoted(const core::string& text)
{
    std::putchar('"');
    for (char c : text)
    {
        if (c == '\n')
            std::fputs("\\n", stdout);
        else if (static_cast<unsigned char>(c) < 0x20)
            std::printf("\\x%02x", static_cast<unsigned char>(c));
        else
            std::putchar(c);
    }
    std::putchar('"');
}

void PrintWords(const uint32_t words[4])
{
    std::printf("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

void PrintHeader(const SerializedObjectFile& file)
{
    std::printf("Header\n");
    std::printf("  format version  %u\n", file.GetFormatVersion());
    std::printf("  file size       %u\n", file.GetFileSize());
    std::printf("  metadata size   %u\n", file.GetMetadataSize());
    std::printf("  data offset     %u\n", file.GetDataOffset());
    std::printf("  byte order      %s\n", file.IsSwapped() ? "big-endian" : "little-endian");
    std::printf("  engine version  ");
    PrintQuoted(file.GetEngineVersionString());
    std::printf("\n  build target    %d\n", file.GetTargetPlatform());
    std::printf("  type trees      %s\n", file.HasTypeTrees() ? "yes" : "no");
}

void PrintIndented(const core::string& text, const char* indent)
{
    const char* line = text.c_str();
    while (*line != '\0')
    {
        const char* end = std::strchr(line, '\n');
        const size_t length = end != nullptr ? size_t(end - line) : std::strlen(line);
        std::printf("%s%.*s\n", indent, int(length), line);
        line += length + (end != nullptr ? 1 : 0);
    }
}

void PrintTypes(const SerializedObjectFile& file, bool withTrees)
{
    const SerializedObjectFile::TypeTable& types = file.GetTypes();
    std::printf("Types (%zu)\n", types.size());
    for (size_t i = 0; i < types.size(); ++i)
    {
        const SerializedTypeEntry& entry = types[i];
        std::printf("  [%zu] class %d %s, script index %d%s, hash ", i, entry.classID, ClassName(entry),
                    entry.scriptTypeIndex, entry.isStripped ? ", stripped" : "");
        PrintWords(entry.oldTypeHash);
        std::printf("\n");
        if (withTrees && entry.tree != nullptr)
            PrintIndented(entry.tree->Dump(), "      ");
    }
}

void PrintObjects(const SerializedObjectFile& file)
{
    const dynamic_array<ObjectEntry>& objects = file.GetObjects();
    std::printf("Objects (%zu)\n", objects.size());
    for (const ObjectEntry& object : objects)
    {
        const SerializedTypeEntry& entry = file.GetTypes()[object.typeIndex];
        std::printf("  path id %lld  class %d %s  type %u  offset %u  size %u\n", (long long)object.pathID,
                    entry.classID, ClassName(entry), object.typeIndex, object.byteStart, object.byteSize);
    }
}

void PrintReferences(const SerializedObjectFile& file)
{
    const dynamic_array<LocalSerializedObjectIdentifier>& scripts = file.GetScriptReferences();
    std::printf("Script references (%zu)\n", scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i)
        std::printf("  [%zu] file %d, path id %lld\n", i, scripts[i].localSerializedFileIndex,
                    (long long)scripts[i].localIdentifierInFile);

    const SerializedObjectFile::ExternalTable& externals = file.GetExternalReferences();
    std::printf("Externals (%zu)\n", externals.size());
    for (size_t i = 0; i < externals.size(); ++i)
    {
        std::printf("  [%zu] ", i + 1);
        PrintQuoted(externals[i].pathName);
        std::printf(" type %d guid ", externals[i].type);
        PrintWords(externals[i].guid);
        std::printf("\n");
    }
}

// Object references as the file stores them. Reading an object turns each
// stored (file id, path id) pair into an instance id through the installed
// resolver (a reference held as a pointer also looks its object up by that
// id), and the JSON writer turns the id back into a pair. The usual resolver,
// the persistent manager, knows nothing of a file opened here and would give
// (0, 0) for every reference. This one knows the objects made from the file
// (`Add`), and hands out an id of its own for any other pair, so the values
// show what the file holds. Installed while it lives.
class StoredReferences final : public PersistentReferenceResolver
{
public:
    StoredReferences() : m_Previous(SetPersistentReferenceResolver(this)) {}
    ~StoredReferences() override { SetPersistentReferenceResolver(m_Previous); }
    StoredReferences(const StoredReferences&) = delete;
    StoredReferences& operator=(const StoredReferences&) = delete;

    void Add(int32_t fileID, int64_t pathID, int32_t instanceID)
    {
        m_IDs[{fileID, pathID}] = instanceID;
        m_Pairs[instanceID] = {fileID, pathID};
    }

    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID) override
    {
        if (const auto found = m_IDs.find({fileID, pathID}); found != m_IDs.end())
            return found->second;
        Add(fileID, pathID, m_NextID);
        m_NextID -= 2;
        return m_NextID + 2;
    }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        const auto found = m_Pairs.find(instanceID);
        fileID = found != m_Pairs.end() ? found->second.first : 0;
        pathID = found != m_Pairs.end() ? found->second.second : 0;
    }

private:
    using Pair = std::pair<int32_t, int64_t>;
    PersistentReferenceResolver* m_Previous;
    std::map<Pair, int32_t> m_IDs;
    std::map<int32_t, Pair> m_Pairs;
    // Far below the ids the program's own objects get, so that a reference
    // to another file never names one of them.
    int32_t m_NextID = -1000000000;
};

void PrintReference(StoredReferences& references, int32_t instanceID)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    references.InstanceIDToLocalIdentifier(instanceID, fileID, pathID);
    std::printf("(%d, %lld)", fileID, (long long)pathID);
}

void PrintHash(const Hash128& hash)
{
    std::printf("%s", Hash128ToString(hash).c_str());
}

void PrintRanges(const char* what, const dynamic_array<SceneRange>& ranges)
{
    std::printf("      %s ranges (%zu):", what, ranges.size());
    for (const SceneRange& range : ranges)
        std::printf(" scene %d [%d, %d)", range.sceneHandle, range.firstIndex, range.firstIndex + range.count);
    std::printf("\n");
}

// The digest of a lightmap settings object; its ranges are made as a load
// into the active scene (scene handle 0) makes them.
void PrintLightmapSettings(LightmapSettings& settings, StoredReferences& references)
{
    const GISettings& gi = settings.m_GISettings;
    std::printf("    lightmap settings\n");
    std::printf("      lightmaps mode %s, shadow-mask mode %d, light probes ",
                GetLightmapsModeName(settings.GetLightmapsMode()).c_str(), settings.m_ShadowMaskMode);
    PrintReference(references, settings.m_LightProbes.GetInstanceID());
    std::printf("\n      GI settings: bounce scale %g, indirect output scale %g, albedo boost %g, temporal coherence "
                "threshold %g, environment %s, baked lightmaps %s, realtime lightmaps %s\n",
                gi.m_BounceScale, gi.m_IndirectOutputScale, gi.m_AlbedoBoost, gi.m_TemporalCoherenceThreshold,
                gi.m_EnvironmentLightingMode == kGIEnvironmentBaked ? "baked" : "realtime",
                gi.m_EnableBakedLightmaps ? "on" : "off", gi.m_EnableRealtimeLightmaps ? "on" : "off");
    std::printf("      lightmaps (%zu):\n", settings.m_Lightmaps.size());
    for (size_t i = 0; i < settings.m_Lightmaps.size(); ++i)
    {
        const LightmapData& data = settings.m_Lightmaps[i];
        std::printf("        [%zu] colour ", i);
        PrintReference(references, data.m_Lightmap.GetInstanceID());
        std::printf(" directional ");
        PrintReference(references, data.m_DirLightmap.GetInstanceID());
        std::printf(" shadow mask ");
        PrintReference(references, data.m_ShadowMask.GetInstanceID());
        std::printf("\n");
    }
    settings.ResetAllSceneRanges(0);
    PrintRanges("lightmap", settings.m_LightmapSceneRanges);
    const EnlightenSceneMapping& mapping = settings.m_EnlightenSceneMapping;
    PrintRanges("system", mapping.m_SceneRanges);
    std::printf("      renderers (%zu):\n", mapping.m_Renderers.size());
    for (size_t i = 0; i < mapping.m_Renderers.size(); ++i)
    {
        const EnlightenRendererInformation& record = mapping.m_Renderers[i];
        const Vector4f& st = record.dynamicLightmapSTInSystem;
        std::printf("        [%zu] ", i);
        PrintReference(references, record.renderer.GetInstanceID());
        std::printf(" system %d scale-offset (%g, %g, %g, %g) instance ", record.systemId, st.x, st.y, st.z, st.w);
        PrintHash(record.instanceHash);
        std::printf("\n");
    }
    std::printf("      systems (%zu):\n", mapping.m_Systems.size());
    for (size_t i = 0; i < mapping.m_Systems.size(); ++i)
    {
        const EnlightenSystemInformation& system = mapping.m_Systems[i];
        std::printf("        [%zu] renderers [%u, %u) atlas %d at (%d, %d) input ", i, system.rendererIndex,
                    system.rendererIndex + system.rendererSize, system.atlasIndex, system.atlasOffsetX,
                    system.atlasOffsetY);
        PrintHash(system.inputSystemHash);
        std::printf(" radiosity ");
        PrintHash(system.radiositySystemHash);
        std::printf("\n");
    }
    std::printf("      atlases (%zu):\n", mapping.m_SystemAtlases.size());
    for (size_t i = 0; i < mapping.m_SystemAtlases.size(); ++i)
    {
        const EnlightenSystemAtlasInformation& atlas = mapping.m_SystemAtlases[i];
        std::printf("        [%zu] size %d first system %d hash ", i, atlas.atlasSize, atlas.firstSystemId);
        PrintHash(atlas.atlasHash);
        std::printf("\n");
    }
    std::printf("      terrain chunks (%zu):\n", mapping.m_TerrainChunks.size());
    for (size_t i = 0; i < mapping.m_TerrainChunks.size(); ++i)
    {
        const EnlightenTerrainChunksInformation& chunks = mapping.m_TerrainChunks[i];
        std::printf("        [%zu] %d x %d from system %d\n", i, chunks.numChunksInX, chunks.numChunksInY,
                    chunks.firstSystemId);
    }
    std::printf("      probe sets (%zu):", mapping.m_Probesets.size());
    for (const Hash128& hash : mapping.m_Probesets)
    {
        std::printf(" ");
        PrintHash(hash);
    }
    std::printf("\n      renderer lookup (%zu):", mapping.m_RendererLookup.size());
    for (const EnlightenSceneMapping::RendererLookupEntry& entry : mapping.m_RendererLookup)
    {
        std::printf(" ");
        PrintReference(references, entry.rendererID);
        std::printf(" -> %d", entry.index);
    }
    std::printf("\n");
}

// Each object's fields as JSON, references as their stored (file id, path
// id). Objects of classes this program does not have are named and skipped.
// Every object is made before the first is read, so that a reference finds
// the object it names.
void PrintValues(SerializedObjectFile& file)
{
    StoredReferences references;
    const dynamic_array<ObjectEntry>& objects = file.GetObjects();
    std::printf("Values (%zu)\n", objects.size());
    std::vector<Object*> instances;
    std::vector<const char*> classNames;
    for (const ObjectEntry& object : objects)
    {
        const TypeRecord* type = nullptr;
        LocalSerializedObjectIdentifier script;
        MemoryLabel label = kMemBaseObject;
        Object* instance = nullptr;
        if (file.GetProduceData(object.pathID, type, script, label) && type != nullptr)
            instance = Object::Produce(type, 0, label, ObjectCreationMode::Register);
        if (instance != nullptr)
            references.Add(0, object.pathID, instance->GetInstanceID());
        instances.push_back(instance);
        classNames.push_back(type != nullptr ? type->className : ClassName(file.GetTypes()[object.typeIndex]));
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const ObjectEntry& object = objects[i];
        Object* instance = instances[i];
        if (instance == nullptr)
        {
            std::printf("  path id %lld  %s: (not a class this program can make)\n", (long long)object.pathID,
                        classNames[i]);
            continue;
        }
        file.ReadObject(object.pathID, kReadForPersistentManager, false, nullptr, nullptr, *instance);
        JsonWriteTransfer json(kReadWriteFromSerializedFile);
        instance->VirtualTransfer(json);
        core::string text;
        json.WriteToString(text, JsonWriteTransfer::kPretty);
        std::printf("  path id %lld  %s\n", (long long)object.pathID, classNames[i]);
        PrintIndented(text, "    ");
        if (instance->Is<LightmapSettings>())
            PrintLightmapSettings(*static_cast<LightmapSettings*>(instance), references);
    }
    for (Object* instance : instances)
        DestroySingleObject(instance);
}

bool DumpFile(const char* path, bool withTrees, bool withValues)
{
    const core::string name(path);
    std::printf("File %s\n", path);
    if (!IsFileCreated(name))
    {
        std::printf("  not found\n");
        return false;
    }
    SerializedObjectFile* file = SerializedObjectFile::Create();
    const int result = file->Init(name, ResourceImageGroup(), SerializedObjectFile::kDefaultCacheSize, 0);
    bool ok = result == kSerializedFileLoaded;
    if (result == kSerializedFileTooNew)
        std::printf("  format version newer than %u: not read\n", kNewestSerializedFileVersion);
    else if (!ok)
        std::printf("  not a valid serialized file\n");
    else
    {
        PrintHeader(*file);
        PrintTypes(*file, withTrees);
        PrintObjects(*file);
        PrintReferences(*file);
        if (withValues)
            PrintValues(*file);
    }
    file->Release();
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("SerializedFileDump",
                               "Prints serialized data files: header, types with their stored type trees, objects, "
                               "script references and external references.\nExit status: 0 every file was read, 1 one "
                               "could not be, 2 usage.");
    CLI::App& app = commandLine.App();
    bool noTrees = false;
    bool values = false;
    std::vector<std::string> files;
    app.add_flag("--no-trees", noTrees, "Leave out the stored type trees");
    app.add_flag("--values", values, "Also print each object's field values (as JSON)");
    app.add_option("files", files, "The files to print")->type_name("FILE")->required();
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;

    // The rows the reader needs (no asynchronous reads, no job threads); the
    // objects' references resolve through the persistent manager.
    StartupScope engine =
        values ? StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry,
                                     StartupStep::PersistentManager})
               : StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry});
    if (!engine.Succeeded())
        return 1;
    bool ok = true;
    for (const std::string& file : files)
        ok = DumpFile(file.c_str(), !noTrees, values) && ok;
    return ok ? 0 : 1;
}
