// Light probe proxy volumes: the resolution rules, the sampling box, the
// bounds from the volume's renderers, the devices that may use volumes, and
// the coefficient texture, which is the same for 1, 2 and 4 workers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Cameras/Probes/LightProbeProxyVolume.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Cameras/Tests/ProbeMeshSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Textures/Texture2DArray.h"

namespace light_probe_proxy_volume_tests
{
// An automatic resolution starts from n = size * density and takes the nearer power of two, with a
// tie going to the upper one. A custom resolution is only clamped, and the job count follows from
// the number of samples.
TEST(LightProbeProxyVolumeResolutionTest, AutomaticAndCustomResolutions)
{
    struct Case
    {
        float size;
        float density;
        int resolution;
    };
    // The last row is a tie as well: n is 3, one away from both 2 and 4, and gives 4. At the ends
    // the result stays in 1 to 32: 1 * 0.01 and a density of 0 both give 1, and 1000 * 5 = 5000
    // gives 32.
    const Case automatic[] = {
        {10, 0.3f, 4},  // n 3, p 4: 3 - 2 is not below 4 - 3
        {20, 0.3f, 8},  // n 6, p 8: 2 is not below 2
        {10, 0.5f, 4},  // n 5, p 8: 1 is below 3
        {1, 0.01f, 1}, {1, 0.0f, 1}, {1000, 5.0f, 32}, {3, 1.0f, 4},
    };
    for (const Case& c : automatic)
        EXPECT_EQ(ComputeAutomaticProxyResolution(c.size, c.density), c.resolution) << c.size << " " << c.density;
    // Custom values are clamped to 1 to 32 but not rounded to a power of two, so 5 stays 5. Zero
    // and negative input become 1, which keeps every axis at one sample or more.
    const int custom[][2] = {{0, 1}, {1, 1}, {-4, 1}, {2, 2}, {5, 5}, {32, 32}, {100, 32}};
    for (const auto& c : custom)
        EXPECT_EQ(ClampProxyResolution(c[0]), c[1]) << c[0];
    // A job record covers up to 64 samples and the count rounds up: 64 samples need one record, 65
    // need two, and the largest volume of 32 * 32 * 32 = 32768 samples needs 512.
    const uint32_t jobs[][2] = {{1, 1}, {64, 1}, {65, 2}, {128, 2}, {129, 3}, {32 * 32 * 32, 512}};
    for (const auto& c : jobs)
        EXPECT_EQ(GetProxyVolumeJobCount(c[0]), c[1]) << c[0];
}

class LightProbeProxyVolumeTest : public camera_test::CameraTest
{
protected:
    // The caps, the device and the tier's settings are in place before the volume manager is
    // created. The tier index comes from the caps, so the switch is set on the tier that the
    // device reports.
    void SetUp() override
    {
        CameraTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = true;
        caps.supportsTextureFormat[kTexFormatARGBFloat] = true;
        m_PreviousDevice = SetGfxDevice(&metal);
        settings = Install<GraphicsSettings>(ManagerIndex::GraphicsSettings);
        settings->m_TierSettings[caps.graphicsTier].enableLPPV = true;
        CreateLightProbeProxyVolumeManager();
    }
    void TearDown() override
    {
        // Volumes are destroyed while the manager still exists, because a destroyed volume takes
        // itself off the manager's list.
        volumes.clear();
        // The scene holds a pointer to the fixture's own probes member, so it has to be cleared
        // before the fixture goes away.
        SetSceneLightProbes(nullptr);
        DestroyLightProbeProxyVolumeManager();
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        // The recording device is a member too, so the earlier device is put back before that
        // member is destroyed.
        SetGfxDevice(m_PreviousDevice);
        CameraTest::TearDown();
    }

    template <class T>
    static T* Install(int index)
    {
        T* manager = Make<T>();
        SetGameManager(index, manager);
        return manager;
    }

    // Each volume sits behind its own unique_ptr, so its address stays the same when the vector
    // grows. The returned reference holds until volumes is cleared.
    LightProbeProxyVolume& MakeVolume(const char* name)
    {
        static const char* const kTransform[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObject(name, kTransform);
        volumes.push_back(std::make_unique<LightProbeProxyVolume>(gameObject->GetTransform()));
        GetLightProbeProxyVolumeManager()->AddVolume(*volumes.back());
        return *volumes.back();
    }

    // Eight probes on a unit cube whose red constant term is 10 x and whose
    // occlusion of light channel 1 is y.
    void InstallProbes()
    {
        // Both value arrays are filled in the order of mesh.positions, so one index means the same
        // probe in all three. The loop has to finish before SetData, where the mesh is moved from.
        ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2);
        dynamic_array<SphericalHarmonicsL2> values(kMemTest);
        dynamic_array<LightProbeOcclusion> occlusion(kMemTest);
        for (const Vector3f& p : mesh.positions)
        {
            SphericalHarmonicsL2 sh;
            sh.Get(0, 0) = 10.0f * p.x;
            // This goes into green's coefficient 3, so the z axis can be checked in another colour
            // channel than the x axis.
            sh.Get(1, 3) = p.z;
            values.push_back(sh);
            LightProbeOcclusion record;
            record.lightIndex[0] = 1;
            record.occlusion[0] = p.y;
            occlusion.push_back(record);
        }
        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // without scene probes.
        ASSERT_TRUE(probes.SetData(std::move(mesh), values, occlusion));
        SetSceneLightProbes(&probes);
    }

    // Returns a copy of the texels as floats, so a result can still be compared after a later
    // update has made another texture current.
    static std::vector<float> CurrentTexels(const LightProbeProxyVolume& volume)
    {
        const Texture3D* texture = volume.GetCurrentTexture();
        const auto* texels = reinterpret_cast<const float*>(texture->GetPixelData());
        return std::vector<float>(texels, texels + texture->GetDataSize() / sizeof(float));
    }

    RecordingGfxDevice metal{kGfxRendererMetal};
    GraphicsSettings* settings = nullptr;
    LightProbes probes;
    std::vector<std::unique_ptr<LightProbeProxyVolume>> volumes;

private:
    GfxDevice* m_PreviousDevice = nullptr;
};

TEST_F(LightProbeProxyVolumeTest, OnlySomeRendererKindsWithFloatVolumesAreSupported)
{
    EXPECT_TRUE(IsLightProbeProxyVolumeSupported());
    // These device kinds are refused although the caps still report 3D textures and a float
    // format, so the kind is a condition of its own.
    for (GfxDeviceRenderer kind : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererNull})
    {
        RecordingGfxDevice device(kind);
        GfxDevice* previous = SetGfxDevice(&device);
        EXPECT_FALSE(IsLightProbeProxyVolumeSupported()) << kind;
        // The earlier device goes back in every round, before the local one is destroyed at the
        // end of the loop body.
        SetGfxDevice(previous);
    }
    // One of the two float formats is enough: with ARGB off support is lost, and RGBA alone brings
    // it back. Without 3D textures no format helps.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsTextureFormat[kTexFormatARGBFloat] = false;
    EXPECT_FALSE(IsLightProbeProxyVolumeSupported());
    caps.supportsTextureFormat[kTexFormatRGBAFloat] = true;
    EXPECT_TRUE(IsLightProbeProxyVolumeSupported());
    caps.has3DTextures = false;
    EXPECT_FALSE(IsLightProbeProxyVolumeSupported());
}

TEST_F(LightProbeProxyVolumeTest, BoundsComeFromTheActiveProxyRenderersOrAUnitBox)
{
    LightProbeProxyVolume& volume = MakeVolume("Volume");
    // The volume stands at x = 5, yet the expected box is centred on 0, because the box is kept in
    // the volume's local space here.
    volume.GetTransform().SetPosition(Vector3f(5, 0, 0));
    volume.UpdateVolumeBounds();
    EXPECT_EQ(volume.GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));

    // A child renderer that uses proxy volumes, and an inactive one.
    static const char* const kRenderer[] = {"Transform", "MeshRenderer", nullptr};
    GameObject* child = CreateGameObject("Child", kRenderer);
    GameObject* hidden = CreateGameObject("Hidden", kRenderer);
    for (GameObject* object : {child, hidden})
    {
        object->GetTransform().SetParent(&volume.GetTransform());
        // The local position is set after the parent, so the offset of 2 is measured from the
        // volume and not from the world origin.
        object->GetTransform().SetLocalPosition(Vector3f(0, 2, 0));
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        // The mask 3 covers the two bits of the probe usage field, and the value 2 selects proxy
        // volumes. The other flags of the renderer stay out of the mask.
        renderer->SetRendererFlagBits(3u << kLightProbeUsageShift, 2u << kLightProbeUsageShift);
    }
    // The hidden renderer is placed far away so that counting it would show: the boxes from y 1 to
    // 3 and from 39 to 41 would join into one centred on y 21 with extent 20.
    hidden->GetTransform().SetLocalPosition(Vector3f(0, 40, 0));
    hidden->SetActive(false);

    volume.UpdateVolumeBounds();
    EXPECT_EQ(volume.GetBounds(), AABB(Vector3f(0, 2, 0), Vector3f(1, 1, 1)));
    volume.m_BoundingBoxMode = LightProbeProxyVolume::kAutomaticWorld;
    volume.UpdateVolumeBounds();
    // In world mode the volume's position is part of the result: the child's local (0, 2, 0)
    // becomes (5, 2, 0).
    EXPECT_EQ(volume.GetBounds(), AABB(Vector3f(5, 2, 0), Vector3f(1, 1, 1)));
    // Custom without a size yet: the size and origin of the local box.
    volume.m_BoundingBoxMode = LightProbeProxyVolume::kCustom;
    volume.UpdateVolumeBounds();
    EXPECT_EQ(volume.m_CustomSize, Vector3f(2, 2, 2));
    EXPECT_EQ(volume.m_CustomOrigin, Vector3f(0, 2, 0));
    // The custom box keeps only the extent, half of the size 2, around 0. The offset of 2 along y
    // stays in m_CustomOrigin.
    EXPECT_EQ(volume.GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));

    // Both renderers are inactive now, so none counts and the box falls back to the unit box
    // instead of keeping its last value.
    child->SetActive(false);
    volume.m_BoundingBoxMode = LightProbeProxyVolume::kAutomaticLocal;
    volume.UpdateVolumeBounds();
    EXPECT_EQ(volume.GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
}

TEST_F(LightProbeProxyVolumeTest, CornerModeGrowsTheSamplingBoxExceptForOneSample)
{
    LightProbeProxyVolume& volume = MakeVolume("Volume");
    volume.m_BoundingBoxMode = LightProbeProxyVolume::kCustom;
    volume.m_CustomSize = Vector3f(2, 2, 2);
    volume.m_ResolutionMode = LightProbeProxyVolume::kResolutionCustom;
    volume.m_CustomResolution[0] = 1;
    volume.m_CustomResolution[1] = 4;
    volume.m_CustomResolution[2] = 2;
    volume.UpdateVolumeBounds();
    // The sampling box depends on the resolution, so the resolution has to be updated before the
    // box is read.
    volume.UpdateVolumeResolution();
    // The half size 1 grows by n / (n - 1): 4 samples give 4/3 and 2 samples give 2. With 4
    // samples the cells are 2/3 wide and their centres run from -1 to 1, so the outer samples land
    // on the faces of the original box. One sample would divide by 0 and keeps its extent.
    EXPECT_EQ(volume.GetProbeGridBox().m_Extent, Vector3f(1.0f, 4.0f / 3.0f, 2.0f));
    volume.m_ProbePositionMode = 1;
    EXPECT_EQ(volume.GetProbeGridBox().m_Extent, Vector3f(1, 1, 1));
}

TEST_F(LightProbeProxyVolumeTest, UpdatesRecomputeOnlyDirtyVolumesAndProbeChangesMarkThem)
{
    InstallProbes();
    LightProbeProxyVolume& volume = MakeVolume("Volume");
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();
    // The renderer scene's update before culling brings the volumes up to date.
    GetCamerasRendererSceneClient().UpdateRenderersBeforeCulling();
    ASSERT_TRUE(manager.IsEnabled());
    ASSERT_EQ(manager.GetRecords().size(), 1u);
    // The record is copied, since later updates change the manager's records and the first texture
    // ID is needed for comparison.
    const LightProbeProxyVolumeRecord first = manager.GetRecords()[0];
    EXPECT_NE(first.textureID, 0);
    EXPECT_TRUE(first.localSpace);
    EXPECT_FALSE(volume.m_Dirty);
    const Texture3D* texture = volume.GetCurrentTexture();
    EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
    EXPECT_EQ(texture->GetHideFlags(), 61);
    // The four blocks of a texture lie side by side along x, so a width of 4 means one sample on
    // that axis.
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(metal.CountCalls("UploadTexture3D"), 1);

    manager.UpdateAllVolumes();  // clean: the same texture stays current
    EXPECT_EQ(manager.GetRecords()[0].textureID, first.textureID);

    SetSceneLightProbes(nullptr);  // the probes changed: automatic volumes are dirty
    EXPECT_TRUE(volume.m_Dirty);
    manager.UpdateAllVolumes();
    EXPECT_FALSE(manager.IsEnabled());  // no probes: nothing is recomputed
    // The dirty mark outlives an update that had no probes to work with, so the volume is computed
    // as soon as probes return.
    EXPECT_TRUE(volume.m_Dirty);
    SetSceneLightProbes(&probes);
    manager.UpdateAllVolumes();
    EXPECT_NE(manager.GetRecords()[0].textureID, first.textureID);  // written into the other texture

    volumes.clear();  // a destroyed volume leaves the list
    EXPECT_TRUE(manager.GetVolumes().empty());
    SetSceneLightProbes(nullptr);
}

// The parameter is the number of workers handed to the main job queue.
class ProxyVolumeWorkers : public LightProbeProxyVolumeTest, public ::testing::WithParamInterface<int>
{
};

// A 5 x 3 x 7 volume (105 samples, two job records) over the probe cube:
// every worker count writes the same texture, and the texels hold the
// probes' blend in the device's channel order.
TEST_P(ProxyVolumeWorkers, EveryWorkerCountWritesOneTexture)
{
    InstallProbes();
    LightProbeProxyVolume& volume = MakeVolume("Volume");
    volume.m_BoundingBoxMode = LightProbeProxyVolume::kCustom;
    volume.m_CustomSize = Vector3f(1, 1, 1);
    volume.m_CustomOrigin = Vector3f(0.5f, 0.5f, 0.5f);
    volume.m_ResolutionMode = LightProbeProxyVolume::kResolutionCustom;
    volume.m_CustomResolution[0] = 5;
    volume.m_CustomResolution[1] = 3;
    volume.m_CustomResolution[2] = 7;
    volume.m_ProbePositionMode = 1;
    // None of 5, 3 and 7 is a power of two, so this cap is set before the first update works out
    // the resolution.
    GetGraphicsCaps().npotSupport = 2;

    const auto compute = [&] {
        // Without this mark the second call would find a clean volume and return the first result
        // again, and the comparison would prove nothing.
        volume.m_Dirty = true;
        GetLightProbeProxyVolumeManager()->UpdateAllVolumes();
        return CurrentTexels(volume);
    };
    const std::vector<float> inline_ = compute();  // no job queue: the records run in turn
    // Four blocks of 105 samples with four floats each make 1680 floats.
    ASSERT_EQ(inline_.size(), size_t(4 * 5 * 3 * 7 * 4));
    CreateMainJobQueue("Proxy Volume Jobs", "Proxy Volume Worker", GetParam());
    const std::vector<float> onJobs = compute();
    DestroyMainJobQueue();
    // The comparison has no tolerance, so the way samples are split among workers must not change
    // even the last bit.
    EXPECT_EQ(onJobs, inline_);

    // Sample (x 3, y 1, z 2) sits at x = 0.7: red's fourth lane is s0 - s6 = 7.
    const size_t t = 3 + 4 * 5 * (1 + 3 * 2);
    EXPECT_NEAR(inline_[4 * t + 3], 7.0f, 1e-4f);
    // Green's first lane is s3, the probes' z: 2.5 / 7.
    EXPECT_NEAR(inline_[4 * (t + 5) + 0], 2.5f / 7.0f, 1e-4f);
    // The occlusion block: light channel 1 holds the probes' y, 0.5.
    EXPECT_NEAR(inline_[4 * (t + 15) + 1], 0.5f, 1e-4f);
    // No probe names light channel 0, so its lane is exactly 1 and not a blended value.
    EXPECT_EQ(inline_[4 * (t + 15) + 0], 1.0f);
}

// The volume has two job records, so the runs cover fewer workers than records, as many, and more.
INSTANTIATE_TEST_SUITE_P(Workers, ProxyVolumeWorkers, ::testing::Values(1, 2, 4));
}  // namespace light_probe_proxy_volume_tests
