#pragma once
// What the GI runtime's tests share: scenes whose GI data the data builder's
// GI stage writes into a temporary folder (the builder's test scene with two
// systems in one atlas and a probe set, under any content path, so two
// scenes have different hashes), their scene mappings read back from the
// builder's output, and a fixture with textures, active lightmap settings and
// the kit's services up, which makes runtime managers and light probes.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/GIOutputFormats.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Tools/DataBuilder/GIContent.h"

namespace gi_runtime_test
{
namespace fs = std::filesystem;

// The builder's GI test scene (relative to the tests' folder).
inline const char* kSceneContent = "../../../../Tools/DataBuilder/Tests/Data/GIScene/Scenes/Lit.json";

inline std::string ReadText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

inline Hash128 HashFromJson(const rapidjson::Value& value)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.Bytes()[i] = uint8_t(value[("bytes[" + std::to_string(i) + "]").c_str()].GetUint());
    return hash;
}

// One scene's GI data as the builder wrote it.
struct BuiltScene
{
    std::string folder;  // absolute: the scene's GI data folder
    EnlightenSceneMapping mapping;
    std::vector<std::string> files;  // absolute paths

    Hash128 RadiosityHash(int system) const { return mapping.m_Systems[size_t(system)].radiositySystemHash; }
    Hash128 InputHash(int system) const { return mapping.m_Systems[size_t(system)].inputSystemHash; }
    Hash128 ProbeSetHash() const { return mapping.m_Probesets[0]; }
    // The data file of a hash and kind ("rsc.neo", "rgb", "pos", ...).
    std::string FileOf(const Hash128& hash, const char* extension) const
    {
        const std::string digits = Hash128ToString(hash).c_str();
        return folder + "/" + digits.substr(0, 2) + "/" + digits + "." + extension;
    }
};

// Builds the test scene as the content file `contentPath` into `root`.
inline BuiltScene BuildScene(const fs::path& root, const std::string& contentPath)
{
    BuiltScene scene;
    rapidjson::Document document;
    document.Parse(ReadText(kSceneContent).c_str());
    EXPECT_FALSE(document.HasParseError()) << "the builder's GI test scene";
    SceneGIData data;
    const bool built = BuildSceneGI(document, contentPath, data, [](const std::string& key, const std::string& text) {
        ADD_FAILURE() << key << ": " << text;
    });
    EXPECT_TRUE(built);
    for (const GIDataFile& file : data.files)
    {
        const fs::path path = root / file.path;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        scene.files.push_back(path.string());
    }
    scene.folder = (root / data.folder).string();

    // The mapping the stage wrote into the settings object.
    for (const rapidjson::Value& object : document["objects"].GetArray())
    {
        if (std::string(object["class"].GetString()) != "LightmapSettings")
            continue;
        const rapidjson::Value& m = object["fields"]["m_EnlightenSceneMapping"];
        for (const rapidjson::Value& r : m["m_Renderers"].GetArray())
        {
            EnlightenRendererInformation info;
            const rapidjson::Value& st = r["dynamicLightmapSTInSystem"];
            info.dynamicLightmapSTInSystem =
                Vector4f(st["x"].GetFloat(), st["y"].GetFloat(), st["z"].GetFloat(), st["w"].GetFloat());
            info.systemId = r["systemId"].GetInt();
            info.instanceHash = HashFromJson(r["instanceHash"]);
            scene.mapping.m_Renderers.push_back(info);
        }
        for (const rapidjson::Value& s : m["m_Systems"].GetArray())
        {
            EnlightenSystemInformation info;
            info.rendererIndex = s["rendererIndex"].GetUint();
            info.rendererSize = s["rendererSize"].GetUint();
            info.atlasIndex = s["atlasIndex"].GetInt();
            info.atlasOffsetX = s["atlasOffsetX"].GetInt();
            info.atlasOffsetY = s["atlasOffsetY"].GetInt();
            info.inputSystemHash = HashFromJson(s["inputSystemHash"]);
            info.radiositySystemHash = HashFromJson(s["radiositySystemHash"]);
            scene.mapping.m_Systems.push_back(info);
        }
        for (const rapidjson::Value& p : m["m_Probesets"].GetArray())
            scene.mapping.m_Probesets.push_back(HashFromJson(p));
        for (const rapidjson::Value& a : m["m_SystemAtlases"].GetArray())
        {
            EnlightenSystemAtlasInformation info;
            info.atlasSize = a["atlasSize"].GetInt();
            info.atlasHash = HashFromJson(a["atlasHash"]);
            info.firstSystemId = a["firstSystemId"].GetInt();
            scene.mapping.m_SystemAtlases.push_back(info);
        }
    }
    scene.mapping.RebuildRendererLookup();
    EXPECT_TRUE(scene.mapping.IsValid());
    return scene;
}

inline void RemoveFile(const std::string& path)
{
    ASSERT_TRUE(fs::remove(path)) << path;
}
// Keeps the first `bytes` bytes of the file.
inline void CutFile(const std::string& path, uintmax_t bytes)
{
    fs::resize_file(path, bytes);
}

inline std::vector<std::string> Messages(const ReportCapture& reports)
{
    std::vector<std::string> messages;
    for (const ReportCapture::Report& report : reports.Reports())
        messages.push_back(report.message);
    return messages;
}

// Textures, a recording device, active lightmap settings (realtime GI on)
// and the kit's services; a fresh temporary folder for built scenes.
class GIRuntimeTest : public render_texture_test_support::RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // The device samples RGB9E5 (as llvmpipe does); the output format follows.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = true;
        std::string pattern = (fs::temp_directory_path() / "ombra-gi-runtime-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_SavedOutputFormat = gGIOutputFormat;
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        m_Settings->Reset();
        SetGameManager(ManagerIndex::LightmapSettings, m_Settings);
    }
    void TearDown() override
    {
        m_Managers.clear();
        SetSceneLightProbes(nullptr);
        m_Probes.reset();
        SetGameManager(ManagerIndex::LightmapSettings, nullptr);
        gGIOutputFormat = m_SavedOutputFormat;
        RenderTextureTest::TearDown();
        fs::remove_all(m_Root);
    }

    // A scene built under the content path ("Scenes/<name>.json").
    BuiltScene Build(const std::string& name) { return BuildScene(m_Root, "Scenes/" + name + ".json"); }

    // The scene's mapping as the active settings' only block.
    void UseMapping(const BuiltScene& scene, int32_t sceneHandle = 1)
    {
        m_Settings->GetEnlightenSceneMapping() = scene.mapping;
        m_Settings->GetEnlightenSceneMapping().ResetSceneRanges(sceneHandle);
    }

    // Light probes for the probe set of `scene` (its probes first).
    void InstallProbes(const BuiltScene& scene, int probeCount = 4)
    {
        m_Probes = std::make_unique<LightProbes>();
        ProbeTetrahedralization mesh;
        for (int i = 0; i < probeCount; ++i)
            mesh.positions.push_back(Vector3f(float(i), 1, 0));
        dynamic_array<SphericalHarmonicsL2> coefficients{kMemTempAlloc};
        coefficients.resize_initialized(size_t(probeCount));
        ASSERT_TRUE(m_Probes->SetData(std::move(mesh), coefficients, dynamic_array<LightProbeOcclusion>()));
        dynamic_array<ProbeSetRange> sets;
        sets.push_back(ProbeSetRange{scene.ProbeSetHash(), 0, 4});
        m_Probes->SetProbeSets(sets);
        SetSceneLightProbes(m_Probes.get());
    }

    EnlightenRuntimeManager& MakeManager(int processors = 2)
    {
        auto manager = std::make_unique<EnlightenRuntimeManager>();
        manager->SetProcessorCount(processors);
        m_Managers.push_back(std::move(manager));
        return *m_Managers.back();
    }

    GIKitServicesScope m_Kit;
    fs::path m_Root;
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<LightProbes> m_Probes;
    std::vector<std::unique_ptr<EnlightenRuntimeManager>> m_Managers;
    int32_t m_SavedOutputFormat = 22;
};
}  // namespace gi_runtime_test
