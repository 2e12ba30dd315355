#pragma once
// What the procedural material tests share: the material fixture with the
// recording device as the real device too (textures get device ids and
// their uploads are kept), the application folders (and so the asset-bundle
// cache the output cache lives in) in a temporary folder of the test's own,
// a test-only SubstanceSystem over the fake kit
// installed as the process-wide one, packages found by id through a test
// lookup, builders of textures and materials, and frames that run the
// worker queue on a thread of its own.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterial.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralTexture.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"
#include "Runtime/ShadersMaterials/Tests/Procedural/FakeSubstanceKit.h"

namespace procedural_test
{
using namespace material_test;

// Packages by instance id (the package class is not part of the engine).
class TestPackages final : public SubstancePackageLookup
{
public:
    ~TestPackages() override
    {
        for (auto& [id, package] : m_Packages)
            ReleasePackageData(package);
    }
    SubstancePackageData* AcquirePackageData(int32_t instanceID) override
    {
        auto found = m_Packages.find(instanceID);
        return found != m_Packages.end() ? RetainPackageData(found->second) : nullptr;
    }
    SubstancePackageData* Add(int32_t instanceID, const std::vector<uint8_t>& bytes)
    {
        auto* package = OMBRA_NEW(SubstancePackageData, kMemSubstance)();
        package->bytes.assign(bytes.data(), bytes.data() + bytes.size());
        ReleasePackageData(m_Packages[instanceID]);
        m_Packages[instanceID] = package;
        return package;
    }

private:
    std::map<int32_t, SubstancePackageData*> m_Packages;
};

// One output of a material being built.
struct OutputSpec
{
    uint32_t packageID;
    int32_t type = 1;
    int32_t format = 1;  // RAW
    int32_t alphaSource = 0;
    int32_t lightmapFormat = 0;
};

class ProceduralTest : public MaterialTest
{
protected:
    static constexpr int32_t kPackageID = 9001;

    void SetUp() override
    {
        MaterialTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-procedural-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        m_SavedFoldersRoot = GetApplicationFoldersRoot();
        SetApplicationFoldersRoot(root + "/app");
        DestroyCachingManager();
        SetRealGfxDevice(&device);
        m_PreviousLookup = g_SubstancePackageLookup.Set(&packages);
        FakeGraph graph;
        graph.inputs = {101, 102};
        graph.outputs = {201, 202};
        kit.AddGraph("Wood", graph);
        packages.Add(kPackageID, FakeSubstanceKit::PackageBytes("Wood"));
        SetWorldPlayingForTests(true);
    }
    void TearDown() override
    {
        StopWorkerThread();
        // Materials and textures go before the system that holds their kit handles.
        object_test_support::DestroyEveryLiveObject();
        if (system != nullptr)
        {
            SetSubstanceSystem(nullptr);
            system.reset();
        }
        // Every kit handle went back with the last linked data that used it.
        EXPECT_EQ(kit.LiveHandles(), 0);
        g_SubstancePackageLookup.Set(m_PreviousLookup);
        SetWorldPlayingForTests(true);
        SetRealGfxDevice(nullptr);
        DestroyCachingManager();
        SetApplicationFoldersRoot(m_SavedFoldersRoot);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        MaterialTest::TearDown();
    }

    // The test-only system over the fake kit, generation allowed.
    SubstanceSystem& MakeSystem(int processorUsage = 0, int processorCount = 4)
    {
        SubstanceSystemSettings settings;
        settings.kit = &kit;
        settings.processorUsage = processorUsage;
        settings.processorCount = processorCount;
        settings.waitForDeviceFence = &RecordFence;
        system = std::make_unique<SubstanceSystem>(settings);
        SetSubstanceSystem(system.get());
        system->PostAllowGeneration();
        return *system;
    }

    ProceduralTexture* MakeTexture(const OutputSpec& spec, int awakeMode = kAwakeFromStoredFile)
    {
        auto* texture = Make<ProceduralTexture>();
        ProceduralOutputDescriptor& output = texture->GetOutput();
        output.textureUID = uint64_t(spec.packageID) << 32 | spec.packageID;
        output.type = spec.type;
        output.format = spec.format;
        output.alphaSource = spec.alphaSource;
        output.mipmaps = 1;
        texture->SetLightmapFormat(spec.lightmapFormat);
        texture->AwakeFromLoad(awakeMode);
        return texture;
    }

    static SubstanceInput Input(const char* name, uint32_t identifier, int32_t kitType = kSubstanceKitFloat,
                                std::initializer_list<uint32_t> altered = {})
    {
        SubstanceInput input;
        input.name = name;
        input.label = name;
        input.internalIdentifier = identifier;
        input.internalType = kitType;
        input.alteredTexturesUID = altered;
        return input;
    }

    // A material of the "Wood" package with one texture per output (201,
    // 202 unless given), its inputs and flags, awoken as loaded.
    ProceduralMaterial* MakeMaterial(int32_t behavior, std::vector<SubstanceInput> inputs = {}, uint32_t flags = 0,
                                     std::vector<OutputSpec> outputs = {{201}, {202}}, const char* name = "Wood")
    {
        auto* material = Make<ProceduralMaterial>();
        material->SetName(name);
        material->GetPackage().instanceID = kPackageID;
        for (const OutputSpec& spec : outputs)
            material->GetTextures().push_back(PPtr<ProceduralTexture>(MakeTexture(spec)));
        material->GetData().inputs = std::move(inputs);
        material->GetData().prototypeName = "Wood";
        material->SetLoadingBehavior(behavior);
        material->SetFlags(flags);
        material->AwakeFromLoad(kAwakeFromStoredFile);
        return material;
    }

    static ProceduralTexture* TextureOf(const ProceduralMaterial& material, size_t index)
    {
        return material.GetTextures().at(index).Resolve();
    }

    // One frame: the update, then the worker's queue when it was handed over.
    void Frame()
    {
        system->Update();
        if (!system->IsWorkerBusy())
            return;
        std::thread worker([this] {
            system->WaitForWorkerQueue();
            system->RunWorkerQueue();
        });
        worker.join();
    }
    // Frames until nothing is processing (at most `limit`); how many ran.
    int RunUntilIdle(int limit = 20)
    {
        int frames = 0;
        while (frames < limit && system->IsProcessing())
        {
            Frame();
            ++frames;
        }
        return frames;
    }

    // A generation thread for the calls that wait for the system
    // (WaitForCompletion runs the updates itself).
    void StartWorkerThread()
    {
        m_Worker = std::thread([this] {
            while (system->WaitForWorkerQueue())
                system->RunWorkerQueue();
        });
    }
    void StopWorkerThread()
    {
        if (!m_Worker.joinable())
            return;
        system->RequestWorkerQuit();
        m_Worker.join();
    }

    static void RecordFence(uint32_t fence) { s_Fences.push_back(fence); }

    std::string root;
    FakeSubstanceKit kit;
    TestPackages packages;
    std::unique_ptr<SubstanceSystem> system;
    static inline std::vector<uint32_t> s_Fences;

private:
    SubstancePackageLookup* m_PreviousLookup = nullptr;
    std::thread m_Worker;
    std::string m_SavedFoldersRoot;
};
}  // namespace procedural_test
