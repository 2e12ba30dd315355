/*
 * Turns the "gi" part of a scene's content into precomputed GI data files and a scene mapping
 * stored in the scene's LightmapSettings object. BuildSceneGI first reads atlases, then systems,
 * then probe sets into plain descriptions, reporting problems as it goes, and generates output
 * only when nothing failed. Each description carries a hash made from the content path, its name
 * and its own values; those hashes name the files and reappear in the mapping, so both sides must
 * come from the same description. Each system is treated as one flat rectangle spanned by two
 * axes, which is why a single normal serves all its texels. File bytes are built in memory and
 * appended to the caller's list, and nothing here touches the disk.
 */
#include "Tools/DataBuilder/GIContent.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/GeoRGBXTexture.h"
#include "Platform/GIKit/KitEncoding.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/GISystemTextures.h"

namespace
{
// Side, in texels, of the square blocks that become clusters. It enters no hash, so another value
// would change the contents of a system's files while their names stay the same.
constexpr uint32_t kClusterSide = 4;

using Fail = std::function<void(const std::string& key, const std::string& message)>;
using Allocator = rapidjson::Document::AllocatorType;

struct Vec3
{
    float v[3] = {0, 0, 0};
};

// One square lightmap atlas. Its position in the atlas list is the index that systems and the
// mapping use.
struct AtlasDescription
{
    std::string name;
    int32_t size = 0;
    Hash128 hash;
    // Index of the first accepted system placed in this atlas; -1 while there is none, which ends
    // up as an error once all systems are read.
    int32_t firstSystem = -1;
};

struct RendererDescription
{
    std::string ref;
    // Scale and offset as stored in x, y, z, w order; the initial value is the identity and stays
    // when the content gives no "st".
    float st[4] = {1, 1, 0, 0};
};

// One flat rectangle of lightmap texels. The point at (u, v), both from 0 to 1, is origin + axisU
// * u + axisV * v, so the axes carry the full extent of the rectangle and not just a direction.
struct SystemDescription
{
    std::string name;
    int32_t atlas = -1;
    int32_t offset[2] = {0, 0};
    int32_t size[2] = {0, 0};
    Vec3 origin, axisU, axisV;
    std::vector<RendererDescription> renderers;
    // inputHash is the id written inside the system's files and the seed of its renderers'
    // instance hashes; radiosityHash is derived from it and names the files.
    Hash128 inputHash, radiosityHash;
};

struct ProbeSetDescription
{
    std::string name;
    std::vector<Vec3> positions;
    Hash128 hash;
};

// Carries the two 64-bit halves over in order, so the id inside a file and the hash in the scene
// mapping hold the same value.
Geo::GeoGuid ToGuid(const Hash128& hash)
{
    Geo::GeoGuid id;
    id.A = hash.u64[0];
    id.B = hash.u64[1];
    return id;
}

// Hashes the length before the characters, so that consecutive texts cannot run together: "ab"
// then "c" gives other input than "a" then "bc".
void HashText(const std::string& text, Hash128& hash)
{
    const uint32_t length = uint32_t(text.size());
    HashValue(length, hash);
    HashBytes(text.data(), text.size(), hash);
}

// Reads n numbers of an array member; false (reported) when it is not that.
template <class T>
bool ReadNumbers(const rapidjson::Value& object, const char* member, T* out, int n, bool required,
                 const std::string& key, const Fail& fail)
{
    if (!object.HasMember(member))
    {
        if (required)
            fail(key + "." + member, "is missing");
        // An absent optional member counts as success and leaves out untouched, so the caller's
        // initial values act as the defaults.
        return !required;
    }
    const rapidjson::Value& array = object[member];
    if (!array.IsArray() || array.Size() != rapidjson::SizeType(n))
    {
        fail(key + "." + member, "must be an array of " + std::to_string(n) + " numbers");
        return false;
    }
    for (int i = 0; i < n; ++i)
    {
        if (!array[rapidjson::SizeType(i)].IsNumber())
        {
            fail(key + "." + member, "must be an array of " + std::to_string(n) + " numbers");
            return false;
        }
        if constexpr (std::is_integral_v<T>)
        {
            // A number written with a fraction part, even 3.0, is parsed as a double and refused
            // here, as is one outside the 32-bit range.
            if (!array[rapidjson::SizeType(i)].IsInt())
            {
                fail(key + "." + member, "must hold whole numbers");
                return false;
            }
            out[i] = T(array[rapidjson::SizeType(i)].GetInt());
        }
        else
        {
            out[i] = T(array[rapidjson::SizeType(i)].GetDouble());
        }
    }
    return true;
}

// Doubles as the check that the entry is an object at all: callers run it first and only then look
// up other members, which rapidjson allows on objects only.
bool ReadName(const rapidjson::Value& object, std::string& name, const std::string& key, const Fail& fail)
{
    if (!object.IsObject() || !object.HasMember("name") || !object["name"].IsString() ||
        object["name"].GetStringLength() == 0)
    {
        fail(key, "needs a \"name\" string");
        return false;
    }
    name = object["name"].GetString();
    return true;
}

// Writes the hash as sixteen members, "bytes[0]" to "bytes[15]", each a number from 0 to 255.
rapidjson::Value HashValueJson(const Hash128& hash, Allocator& allocator)
{
    rapidjson::Value value(rapidjson::kObjectType);
    for (int i = 0; i < 16; ++i)
    {
        const std::string key = "bytes[" + std::to_string(i) + "]";
        // The key is a local string of this pass, so its text is copied into the document's
        // allocator; a mere reference would dangle.
        value.AddMember(rapidjson::Value(key.c_str(), allocator), rapidjson::Value(unsigned(hash.Bytes()[i])),
                        allocator);
    }
    return value;
}

rapidjson::Value Vector4Json(const float (&v)[4], Allocator& allocator)
{
    rapidjson::Value value(rapidjson::kObjectType);
    value.AddMember("x", v[0], allocator);
    value.AddMember("y", v[1], allocator);
    value.AddMember("z", v[2], allocator);
    value.AddMember("w", v[3], allocator);
    return value;
}

// Runs a writer against a memory stream and hands back the bytes. The writer is called before this
// returns, so lambdas may capture locals by reference.
std::vector<uint8_t> Written(const std::function<bool(Geo::IGeoStream&)>& write)
{
    Geo::GeoMemoryStream stream;
    write(stream);
    return stream.GetBytes();
}

// Cross product scaled to length 1. Order decides the side: (2,0,0) and (0,0,3) give (0,-6,0) and
// so (0,-1,0), while swapped they give (0,1,0). Parallel or zero axes give a zero vector, which is
// left as it is; BuildSceneGI relies on that to refuse such systems.
void Cross(const Vec3& a, const Vec3& b, float (&out)[3])
{
    out[0] = a.v[1] * b.v[2] - a.v[2] * b.v[1];
    out[1] = a.v[2] * b.v[0] - a.v[0] * b.v[2];
    out[2] = a.v[0] * b.v[1] - a.v[1] * b.v[0];
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0)
        for (float& c : out)
            c /= length;
}

// The six files of one system, made by the kit's own makers and writers.
void WriteSystemFiles(const SystemDescription& system, const std::string& folder, std::vector<GIDataFile>& files)
{
    using namespace Enlighten;
    const uint32_t width = uint32_t(system.size[0]), height = uint32_t(system.size[1]);
    // Rounds up so that a partial block at the edge still gets a cluster: 10 x 6 texels give (10 +
    // 3) / 4 = 3 by (6 + 3) / 4 = 2, so 6 clusters.
    const uint32_t clustersX = (width + kClusterSide - 1) / kClusterSide;
    const uint32_t clustersY = (height + kClusterSide - 1) / kClusterSide;
    const uint32_t clusterCount = clustersX * clustersY;
    const Geo::GeoGuid id = ToGuid(system.inputHash);
    float normal[3];
    Cross(system.axisU, system.axisV, normal);
    const uint32_t normalTexel = EncodeRgbxNormal(normal);

    std::vector<uint32_t> texelClusters(size_t(width) * height);
    std::vector<OutputTexel> texels(texelClusters.size());
    // Counts the texels of each cluster, since edge clusters hold fewer than 16: in a 10 x 6
    // system cluster 0 has 16, and cluster 5 only the 2 x 2 texels left in the corner.
    std::vector<uint32_t> clusterTexels(clusterCount, 0);
    const auto position = [&](float u, float v, float(&out)[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = system.origin.v[c] + system.axisU.v[c] * u + system.axisV.v[c] * v;
    };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const size_t i = size_t(y) * width + x;
            // Clusters are numbered row by row, like texels. With 3 clusters per row, the texel x
            // = 9, y = 5 falls into (5 / 4) * 3 + 9 / 4 = 5.
            const uint32_t cluster = (y / kClusterSide) * clustersX + x / kClusterSide;
            texelClusters[i] = cluster;
            ++clusterTexels[cluster];
            // The half texel moves the sample to the texel's centre: with a width of 4, the first
            // column lies at u = 0.125.
            position((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height), texels[i].position);
            texels[i].normalRgbx = normalTexel;
        }
    std::vector<InputPoint> points(clusterCount);
    std::vector<uint32_t> debugValues(clusterCount);
    std::vector<ClusterMaterial> materials(clusterCount);
    // The clusters belong to the system's first renderer: the instance hash
    // its scene-mapping record carries (the system hash, then its index 0),
    // so that emission changes of that renderer find them.
    Hash128 instance;
    // The same two steps, in the same order, produce the instanceHash of renderer 0 in
    // BuildSceneGI; change both together or the ids no longer match.
    HashValue(system.inputHash, instance);
    HashValue(uint32_t(0), instance);
    const Geo::GeoGuid instanceId = ToGuid(instance);
    for (uint32_t c = 0; c < clusterCount; ++c)
    {
        // Centre of the full 4 x 4 block, held to the rectangle's edge where the block is cut off.
        // For a width of 5 the second cluster would lie at 1.5 * 4 / 5 = 1.2 and is moved to 1.
        const float u = std::min(1.0f, (float(c % clustersX) + 0.5f) * kClusterSide / float(width));
        const float v = std::min(1.0f, (float(c / clustersX) + 0.5f) * kClusterSide / float(height));
        position(u, v, points[c].position);
        std::memcpy(points[c].normal, normal, sizeof(normal));
        points[c].cluster = c;
        // Keeps the low 24 bits. The largest system, 4096 x 4096 texels, has 1024 * 1024 clusters,
        // so the mask leaves each index unchanged and the values stay distinct.
        debugValues[c] = c & 0xFFFFFFu;
        materials[c] = ClusterMaterial{instanceId, Geo::GeoGuid{0, 0}};
    }

    RadSystemCoreHeader header;
    header.m_SystemId = id;
    // Albedo and output share one resolution, so the same texel-to-cluster table serves the core,
    // the material data and the texel map.
    header.m_OutputWidth = header.m_AlbedoWidth = width;
    header.m_OutputHeight = header.m_AlbedoHeight = height;
    header.m_ClusterCount = clusterCount;
    // There is exactly one input point per cluster, in cluster order; the workspace created below
    // gets the same count for both.
    header.m_PointCount = clusterCount;
    InputWorkspace* workspace = CreateInputWorkspace(id, clusterCount, points.data(), clusterCount, debugValues.data());
    RadSystemCore* core = CreateRadSystemCore(header, texelClusters.data(), texels.data(), clusterTexels.data());
    ClusterAlbedoWorkspaceMaterialData* materialData = CreateClusterAlbedoWorkspaceMaterialData(
        id, clusterCount, width, height, texelClusters.data(), materials.data());
    // One byte per texel, all at the maximum: no occlusion is computed from the scene's geometry.
    const std::vector<uint8_t> open(texelClusters.size(), 255);
    PrecomputedVisibilityData* visibility = CreatePrecomputedVisibilityData(uint32_t(open.size()), open.data());
    Geo::GeoRGBXTexture* normals = Geo::GeoRGBXTexture::Create();
    normals->Init(int32_t(width), int32_t(height));
    // The pixels are filled in the same row order as the texel table, with the one encoded normal
    // that the core's texels carry too.
    for (size_t i = 0; i < texelClusters.size(); ++i)
        normals->GetPixels()[i] = normalTexel;

    // All files of a system share the radiosity hash and differ in their extension, so each kind
    // may be added only once. The bytes are taken by value and moved into the list.
    const auto add = [&](const char* kind, std::vector<uint8_t> bytes) {
        files.push_back({folder + "/" + MakeGIFilePath(system.radiosityHash, MakeGIDataExtension(kind, -1)).c_str(),
                         std::move(bytes)});
    };
    add("iws", Written([&](Geo::IGeoStream& s) { return WriteInputWorkspace(s, *workspace); }));
    add("vis", Written([&](Geo::IGeoStream& s) { return WritePrecomputedVisibilityData(s, *visibility); }));
    add("caw", Written([&](Geo::IGeoStream& s) { return WriteClusterAlbedoWorkspaceMaterialData(s, *materialData); }));
    add("rsc", Written([&](Geo::IGeoStream& s) { return WriteRadSystemCore(s, *core); }));
    add("rgb", Written([&](Geo::IGeoStream& s) { return normals->Save(s); }));
    // The texel map: the cluster of each albedo texel.
    std::vector<uint8_t> ecm(8 + texelClusters.size() * 4);
    // Width and height come first, 4 bytes each in the machine's byte order, followed by 4 bytes
    // per texel: a 10 x 6 system gives 8 + 60 * 4 = 248 bytes.
    std::memcpy(ecm.data(), &width, 4);
    std::memcpy(ecm.data() + 4, &height, 4);
    std::memcpy(ecm.data() + 8, texelClusters.data(), texelClusters.size() * 4);
    add("ecm", std::move(ecm));

    // The kit's objects are released by hand, and only now, because the writers above read from
    // them; the file list holds its own bytes.
    ReleaseInputWorkspace(workspace);
    ReleaseRadSystemCore(core);
    ReleaseClusterAlbedoWorkspaceMaterialData(materialData);
    ReleasePrecomputedVisibilityData(visibility);
    normals->Release();
}

// Makes two files per probe set under the same hash: the kit's core and a plain list of positions.
// Both keep the probes in content order, so an index means the same probe in either.
void WriteProbeSetFiles(const ProbeSetDescription& probeSet, const std::string& folder, std::vector<GIDataFile>& files)
{
    using namespace Enlighten;
    const uint32_t count = uint32_t(probeSet.positions.size());
    // Each probe gets the full visibility of 1; as with systems, nothing is worked out from
    // geometry.
    const std::vector<float> visibility(count, 1.0f);
    RadProbeSetCore* core = CreateRadProbeSetCore(ToGuid(probeSet.hash), count, visibility.data());
    files.push_back({folder + "/" + MakeGIFilePath(probeSet.hash, MakeGIDataExtension("rpc", -1)).c_str(),
                     Written([&](Geo::IGeoStream& s) { return WriteRadProbeSetCore(s, *core); })});
    ReleaseRadProbeSetCore(core);
    // A 4-byte count, then four floats per probe, so three probes take 4 + 3 * 16 = 52 bytes. An
    // empty set leaves just the count.
    std::vector<uint8_t> pos(4 + size_t(count) * 16, 0);
    std::memcpy(pos.data(), &count, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float record[4] = {probeSet.positions[i].v[0], probeSet.positions[i].v[1], probeSet.positions[i].v[2],
                                 1.0f};
        std::memcpy(pos.data() + 4 + size_t(i) * 16, record, 16);
    }
    files.push_back(
        {folder + "/" + MakeGIFilePath(probeSet.hash, MakeGIDataExtension("pos", -1)).c_str(), std::move(pos)});
}
}  // namespace

// Needs a document that has a "gi" member. On success the mapping is in the settings object's
// fields and the files are in out. On failure it returns false with the document unchanged and no
// file added, though out.folder may already be set.
bool BuildSceneGI(rapidjson::Document& document, const std::string& contentPath, SceneGIData& out, const Fail& fail)
{
    bool ok = true;
    // Passes the error on and remembers it, so reading can continue and one run reports problems
    // from several entries. Output waits until ok is known to have survived.
    const auto failed = [&](const std::string& key, const std::string& message) {
        fail(key, message);
        ok = false;
    };
    const rapidjson::Value& gi = document["gi"];
    if (!gi.IsObject())
    {
        failed("gi", "must be an object");
        return false;
    }
    const std::filesystem::path content(contentPath);
    // "Scenes/Main.json" gives "Scenes/GI/Main"; the generic form keeps forward slashes on every
    // platform.
    out.folder = (content.parent_path() / "GI" / content.stem()).generic_string();

    // The settings object.
    rapidjson::Value* settingsFields = nullptr;
    if (!gi.HasMember("settings") || !gi["settings"].IsString())
        failed("gi.settings", "must name the scene's LightmapSettings object");
    else if (document.HasMember("objects") && document["objects"].IsArray())
    {
        for (rapidjson::Value& object : document["objects"].GetArray())
            if (object.IsObject() && object.HasMember("name") && object["name"].IsString() &&
                std::strcmp(object["name"].GetString(), gi["settings"].GetString()) == 0 && object.HasMember("class") &&
                object["class"].IsString() && std::strcmp(object["class"].GetString(), "LightmapSettings") == 0 &&
                object.HasMember("fields") && object["fields"].IsObject())
                settingsFields = &object["fields"];
        if (settingsFields == nullptr)
            failed("gi.settings",
                   std::string("\"") + gi["settings"].GetString() + "\" is no LightmapSettings object of the file");
    }

    std::vector<AtlasDescription> atlases;
    std::map<std::string, int32_t> atlasByName;
    if (gi.HasMember("atlases") && gi["atlases"].IsArray())
    {
        for (rapidjson::SizeType i = 0; i < gi["atlases"].Size(); ++i)
        {
            const rapidjson::Value& entry = gi["atlases"][i];
            const std::string key = "gi.atlases[" + std::to_string(i) + "]";
            AtlasDescription atlas;
            if (!ReadName(entry, atlas.name, key, failed))
                continue;
            // Entries that fail are skipped, not stored, which shifts later indexes; that does no
            // harm, as a single failure prevents any output.
            if (!entry.HasMember("size") || !entry["size"].IsInt() || entry["size"].GetInt() < 1 ||
                entry["size"].GetInt() > int(Enlighten::kMaxSystemSide))
            {
                failed(key + ".size", "must be a whole number from 1 to 4096");
                continue;
            }
            atlas.size = entry["size"].GetInt();
            // The index is taken before the push below, so nothing between the two may skip the
            // entry. The name is claimed only after the size has passed.
            if (!atlasByName.emplace(atlas.name, int32_t(atlases.size())).second)
            {
                failed(key + ".name", "\"" + atlas.name + "\" names a second atlas");
                continue;
            }
            // The content path goes in first, so atlases of the same name and size in two scenes
            // get different hashes. The prefix does the same between atlases, systems and probe
            // sets.
            HashText(contentPath, atlas.hash);
            HashText("atlas " + atlas.name, atlas.hash);
            HashValue(atlas.size, atlas.hash);
            atlases.push_back(atlas);
        }
    }
    else
        failed("gi.atlases", "must be an array");

    std::vector<SystemDescription> systems;
    std::map<std::string, int> systemNames;
    if (gi.HasMember("systems") && gi["systems"].IsArray())
    {
        for (rapidjson::SizeType i = 0; i < gi["systems"].Size(); ++i)
        {
            const rapidjson::Value& entry = gi["systems"][i];
            const std::string key = "gi.systems[" + std::to_string(i) + "]";
            SystemDescription system;
            if (!ReadName(entry, system.name, key, failed))
                continue;
            // The name is claimed before the other members are checked, so a repeated name is
            // reported even when the first system of that name is rejected.
            if (!systemNames.emplace(system.name, 0).second)
            {
                failed(key + ".name", "\"" + system.name + "\" names a second system");
                continue;
            }
            // The chain stops at the first bad member, so one system reports at most one error
            // from this group.
            const bool numbers = ReadNumbers(entry, "offset", system.offset, 2, true, key, failed) &&
                                 ReadNumbers(entry, "size", system.size, 2, true, key, failed) &&
                                 ReadNumbers(entry, "origin", system.origin.v, 3, true, key, failed) &&
                                 ReadNumbers(entry, "axisU", system.axisU.v, 3, true, key, failed) &&
                                 ReadNumbers(entry, "axisV", system.axisV.v, 3, true, key, failed);
            if (!numbers)
                continue;
            // An atlas refused above is not in the map, so each system naming it is reported here
            // too, as a follow-up error.
            if (!entry.HasMember("atlas") || !entry["atlas"].IsString() ||
                atlasByName.find(entry["atlas"].GetString()) == atlasByName.end())
            {
                failed(key + ".atlas", "must name an atlas of \"atlases\"");
                continue;
            }
            system.atlas = atlasByName[entry["atlas"].GetString()];
            const AtlasDescription& atlas = atlases[size_t(system.atlas)];
            // The sums are made in 64 bits because a large offset plus a size could overflow 32.
            // In an atlas of 64, offset 48 with size 16 just fits and size 17 does not.
            if (system.size[0] < 1 || system.size[1] < 1 || system.offset[0] < 0 || system.offset[1] < 0 ||
                int64_t(system.offset[0]) + system.size[0] > atlas.size ||
                int64_t(system.offset[1]) + system.size[1] > atlas.size)
            {
                failed(key, "must lie inside its atlas (" + std::to_string(atlas.size) + " x " +
                                std::to_string(atlas.size) + "), at least 1 x 1");
                continue;
            }
            float normal[3];
            Cross(system.axisU, system.axisV, normal);
            // Exact zeros are what Cross returns for parallel or zero axes, where no normal exists
            // to give the texels.
            if (normal[0] == 0 && normal[1] == 0 && normal[2] == 0)
            {
                failed(key, "needs axisU and axisV that span a plane");
                continue;
            }
            if (!entry.HasMember("renderers") || !entry["renderers"].IsArray() || entry["renderers"].Empty())
            {
                failed(key + ".renderers", "must be an array of at least one renderer");
                continue;
            }
            // The loop goes on after a bad renderer so that each one gets its own error; the
            // system is dropped afterwards.
            bool renderersOk = true;
            for (rapidjson::SizeType r = 0; r < entry["renderers"].Size(); ++r)
            {
                const rapidjson::Value& renderer = entry["renderers"][r];
                const std::string rendererKey = key + ".renderers[" + std::to_string(r) + "]";
                RendererDescription description;
                if (!renderer.IsObject() || !renderer.HasMember("ref") || !renderer["ref"].IsString())
                {
                    failed(rendererKey, "needs a \"ref\" naming a renderer of the file");
                    renderersOk = false;
                    continue;
                }
                description.ref = renderer["ref"].GetString();
                if (!ReadNumbers(renderer, "st", description.st, 4, false, rendererKey, failed))
                {
                    renderersOk = false;
                    continue;
                }
                system.renderers.push_back(description);
            }
            if (!renderersOk)
                continue;
            // Covers what shapes the system's files: size, origin and axes. Atlas, offset and
            // renderers are left out, so moving a system within its atlas keeps its hashes and
            // file names. A new setting that affects file contents belongs in here.
            HashText(contentPath, system.inputHash);
            HashText("system " + system.name, system.inputHash);
            HashValue(system.size, system.inputHash);
            HashValue(system.origin, system.inputHash);
            HashValue(system.axisU, system.inputHash);
            HashValue(system.axisV, system.inputHash);
            // Continues from the finished input hash, so any change to that one changes the file
            // names as well.
            system.radiosityHash = system.inputHash;
            HashText("radiosity", system.radiosityHash);
            // Must come before the push, while the list's size still equals the index this system
            // is about to get.
            if (atlases[size_t(system.atlas)].firstSystem < 0)
                atlases[size_t(system.atlas)].firstSystem = int32_t(systems.size());
            systems.push_back(std::move(system));
        }
    }
    else
        failed("gi.systems", "must be an array");

    std::vector<ProbeSetDescription> probeSets;
    // Unlike atlases and systems, probe sets may be left out altogether.
    if (gi.HasMember("probeSets"))
    {
        if (!gi["probeSets"].IsArray())
            failed("gi.probeSets", "must be an array");
        else
            for (rapidjson::SizeType i = 0; i < gi["probeSets"].Size(); ++i)
            {
                const rapidjson::Value& entry = gi["probeSets"][i];
                const std::string key = "gi.probeSets[" + std::to_string(i) + "]";
                ProbeSetDescription probeSet;
                if (!ReadName(entry, probeSet.name, key, failed))
                    continue;
                if (!entry.HasMember("positions") || !entry["positions"].IsArray())
                {
                    failed(key + ".positions", "must be an array of [x, y, z] positions");
                    continue;
                }
                bool positionsOk = true;
                // Stops at the first malformed position, so a set reports one bad position at a
                // time.
                for (rapidjson::SizeType p = 0; p < entry["positions"].Size() && positionsOk; ++p)
                {
                    Vec3 position;
                    const rapidjson::Value& value = entry["positions"][p];
                    positionsOk = value.IsArray() && value.Size() == 3 && value[0].IsNumber() && value[1].IsNumber() &&
                                  value[2].IsNumber();
                    if (!positionsOk)
                    {
                        failed(key + ".positions[" + std::to_string(p) + "]", "must be [x, y, z]");
                        break;
                    }
                    for (int c = 0; c < 3; ++c)
                        position.v[c] = float(value[rapidjson::SizeType(c)].GetDouble());
                    probeSet.positions.push_back(position);
                }
                if (!positionsOk)
                    continue;
                // The positions are hashed in order, so moving, adding or reordering probes gives
                // the set new file names.
                HashText(contentPath, probeSet.hash);
                HashText("probeset " + probeSet.name, probeSet.hash);
                for (const Vec3& position : probeSet.positions)
                    HashValue(position, probeSet.hash);
                probeSets.push_back(std::move(probeSet));
            }
    }
    // Checked only after all systems are read. An atlas whose systems were all rejected is
    // reported here as well, and no -1 can reach the mapping as firstSystemId.
    for (size_t i = 0; i < atlases.size(); ++i)
        if (atlases[i].firstSystem < 0)
            failed("gi.atlases[" + std::to_string(i) + "]", "\"" + atlases[i].name + "\" holds no system");
    // The turning point: up to here the content is only read, and below no content error is
    // reported any more.
    if (!ok || settingsFields == nullptr)
        return false;

    // The scene mapping, as the settings' stored form takes it.
    Allocator& allocator = document.GetAllocator();
    rapidjson::Value mapping(rapidjson::kObjectType);
    rapidjson::Value renderers(rapidjson::kArrayType), systemRecords(rapidjson::kArrayType);
    // Running start of each system's range in the flat renderer list: systems with 2, 3 and 1
    // renderers start at 0, 2 and 5.
    uint32_t rendererIndex = 0;
    for (size_t s = 0; s < systems.size(); ++s)
    {
        const SystemDescription& system = systems[s];
        for (size_t r = 0; r < system.renderers.size(); ++r)
        {
            Hash128 instance;
            HashValue(system.inputHash, instance);
            HashValue(uint32_t(r), instance);
            rapidjson::Value record(rapidjson::kObjectType);
            rapidjson::Value reference(rapidjson::kObjectType);
            // The form in which content files write references, so the builder resolves the
            // renderer's name like any other; the name itself is not looked up here.
            reference.AddMember("ref", rapidjson::Value(system.renderers[r].ref.c_str(), allocator), allocator);
            record.AddMember("renderer", reference, allocator);
            record.AddMember("dynamicLightmapSTInSystem", Vector4Json(system.renderers[r].st, allocator), allocator);
            // Systems are recorded in the order of the list, so this index also finds the system's
            // record in m_Systems. atlasIndex works the same way for m_SystemAtlases.
            record.AddMember("systemId", int(s), allocator);
            record.AddMember("instanceHash", HashValueJson(instance, allocator), allocator);
            renderers.PushBack(record, allocator);
        }
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("rendererIndex", rendererIndex, allocator);
        record.AddMember("rendererSize", uint32_t(system.renderers.size()), allocator);
        record.AddMember("atlasIndex", system.atlas, allocator);
        record.AddMember("atlasOffsetX", system.offset[0], allocator);
        record.AddMember("atlasOffsetY", system.offset[1], allocator);
        record.AddMember("inputSystemHash", HashValueJson(system.inputHash, allocator), allocator);
        record.AddMember("radiositySystemHash", HashValueJson(system.radiosityHash, allocator), allocator);
        systemRecords.PushBack(record, allocator);
        // Advanced only after the record has stored its start, by exactly the number of renderer
        // records pushed above.
        rendererIndex += uint32_t(system.renderers.size());
        WriteSystemFiles(system, out.folder, out.files);
    }
    rapidjson::Value probeHashes(rapidjson::kArrayType), atlasRecords(rapidjson::kArrayType);
    for (const ProbeSetDescription& probeSet : probeSets)
    {
        probeHashes.PushBack(HashValueJson(probeSet.hash, allocator), allocator);
        WriteProbeSetFiles(probeSet, out.folder, out.files);
    }
    for (const AtlasDescription& atlas : atlases)
    {
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("atlasSize", atlas.size, allocator);
        record.AddMember("atlasHash", HashValueJson(atlas.hash, allocator), allocator);
        record.AddMember("firstSystemId", atlas.firstSystem, allocator);
        atlasRecords.PushBack(record, allocator);
    }
    // AddMember moves its value and leaves the source null, so the arrays must be complete before
    // this point and are not usable after it.
    mapping.AddMember("m_Renderers", renderers, allocator);
    mapping.AddMember("m_Systems", systemRecords, allocator);
    mapping.AddMember("m_Probesets", probeHashes, allocator);
    mapping.AddMember("m_SystemAtlases", atlasRecords, allocator);
    // Stays empty but has to be present, because a stored field missing from the content fails the
    // build.
    mapping.AddMember("m_TerrainChunks", rapidjson::Value(rapidjson::kArrayType), allocator);
    // An existing mapping is replaced, since AddMember does not look for the name and would leave
    // the object with two members of the same key.
    if (settingsFields->HasMember("m_EnlightenSceneMapping"))
        (*settingsFields)["m_EnlightenSceneMapping"] = mapping;
    else
        settingsFields->AddMember("m_EnlightenSceneMapping", mapping, allocator);
    return true;
}
