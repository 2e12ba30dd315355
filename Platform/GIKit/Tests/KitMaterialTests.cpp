// Albedo and emission per cluster: averages of the cluster's texels, the
// emissive fixed point over its maximum, and dynamic emission.

#include <gtest/gtest.h>

#include "Platform/GIKit/Tests/KitTestSupport.h"

namespace gikit_material_test
{
using namespace gikit_test;
using namespace Enlighten;

// The first half reappears in the clusters' instance ids, which TestSystemData builds as {id.A,
// 100 + c % 2}.
const Geo::GeoGuid kSystem{0x55, 5};

// The buffers of one test system, in kit memory.
struct Buffers
{
    // The kit states each size and the caller supplies the memory, aligned to 16 bytes. The
    // objects are made over these blocks, so the destructor frees just the blocks and the object
    // pointers end with them.
    explicit Buffers(const TestSystemData& data)
    {
        workspaceMemory = Geo::AlignedMalloc(CalcDynamicMaterialWorkspaceSize(data.materials), 16, "test");
        albedoMemory = Geo::AlignedMalloc(CalcAlbedoBufferSize(data.workspace), 16, "test");
        emissiveMemory = Geo::AlignedMalloc(CalcEmissiveBufferSize(data.workspace), 16, "test");
        workspace = CreateDynamicMaterialWorkspace(data.materials, workspaceMemory);
        albedo = CreateAlbedoBuffer(data.workspace, albedoMemory);
        emissive = CreateEmissiveBuffer(data.workspace, emissiveMemory);
    }
    ~Buffers()
    {
        Geo::AlignedFree(workspaceMemory, "test");
        Geo::AlignedFree(albedoMemory, "test");
        Geo::AlignedFree(emissiveMemory, "test");
    }
    void* workspaceMemory;
    void* albedoMemory;
    void* emissiveMemory;
    DynamicMaterialWorkspace* workspace;
    AlbedoBuffer* albedo;
    EmissiveBuffer* emissive;
};

TEST(GIKitMaterial, AlbedoIsTheAverageOfEachClustersTexels)
{
    TestSystemData data(kSystem, 8);  // four clusters of 4 x 4 texels
    Buffers buffers(data);
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    // Cluster 0 (top-left): half its texels white, half black; cluster 1 red.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* texel = &pixels[size_t(y * 8 + x) * 4];
            // Two of the four columns in cluster 0 are white, which is 8 of 16 texels. Alpha is
            // set too, so it averages to 0.5 like the colours.
            if (x < 4 && y < 4 && x < 2)
                texel[0] = texel[1] = texel[2] = texel[3] = 255;
            if (x >= 4 && y < 4)
                texel[0] = texel[3] = 255;
        }
    const TextureDescription texture{pixels.data(), 8, 8, 32};
    ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(buffers.workspace, data.materials, &texture, 1, buffers.albedo));
    // Four floats per cluster: index 4 is the red of cluster 1 and index 8 the red of cluster 2,
    // which stays black.
    const float* colours = buffers.albedo->GetColours();
    EXPECT_FLOAT_EQ(colours[0], 0.5f);
    EXPECT_FLOAT_EQ(colours[3], 0.5f);
    EXPECT_FLOAT_EQ(colours[4], 1.0f);
    EXPECT_FLOAT_EQ(colours[5], 0.0f);
    EXPECT_FLOAT_EQ(colours[8], 0.0f);

    // The pixels are valid, but 4 x 4 does not match the system's 8 x 8 albedo map, so the call
    // must refuse them.
    const TextureDescription wrongSize{pixels.data(), 4, 4, 16};
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(buffers.workspace, data.materials, &wrongSize, 1, buffers.albedo));
    EXPECT_TRUE(UpdateAlbedoBuffer(buffers.workspace, data.materials, buffers.albedo));
    EXPECT_FALSE(UpdateAlbedoBuffer(nullptr, data.materials, buffers.albedo));
}

TEST(GIKitMaterial, EmissionIsFixedPointOverItsMaximumAndDynamicClustersKeepTheirColour)
{
    TestSystemData data(kSystem, 8);
    Buffers buffers(data);
    // RGBM texels: rgb 255, m 255: 8.0 in every channel.
    std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    const TextureDescription texture{pixels.data(), 8, 8, 32};
    ASSERT_TRUE(
        InitialiseEmissiveBufferFromTexture(buffers.workspace, data.materials, &texture, 1, buffers.emissive, 97.0f));
    EXPECT_EQ(buffers.emissive->m_FixedPointMaximum, 97.0f);
    float colour[3];
    buffers.emissive->GetColour(0, colour);
    // The tolerance is one fixed-point step, 97 / 65535 or about 0.0015.
    EXPECT_NEAR(colour[0], 8.0f, 97.0f / 65535.0f);

    // Clusters of instance (0x55, 100) are the even ones; make them dynamic.
    std::vector<uint8_t> lookup(CalcMaterialGuidsLookupWorkspaceSize(data.materials));
    // An id of all ones matches anything: the clusters carry material {7, 7}, yet the calls below
    // find them through it.
    const Geo::GeoGuid all{~0ull, ~0ull};
    // No cluster has instance {1, 1}, and a request that matches nothing must return false.
    EXPECT_FALSE(InitialiseMaterialEmissiveAsDynamic(buffers.workspace, data.materials, Geo::GeoGuid{1, 1}, all, all,
                                                     lookup.data()));
    ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(buffers.workspace, data.materials, Geo::GeoGuid{0x55, 100}, all,
                                                    all, lookup.data()));
    const float bright[4] = {200.0f, 1.5f, 0.0f, 1.0f};
    // The colour is set in the workspace, after the clusters were made dynamic;
    // UpdateEmissiveBuffer then carries it into the buffer read below.
    ASSERT_TRUE(
        SetMaterialEmissiveColour(buffers.workspace, data.materials, Geo::GeoGuid{0x55, 100}, all, all, bright));
    ASSERT_TRUE(UpdateEmissiveBuffer(buffers.workspace, data.materials, buffers.emissive));
    buffers.emissive->GetColour(0, colour);
    EXPECT_FLOAT_EQ(colour[0], 97.0f);  // cut at the maximum
    EXPECT_NEAR(colour[1], 1.5f, 97.0f / 65535.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    // Cluster 1 belongs to instance {0x55, 101}.
    buffers.emissive->GetColour(1, colour);  // not dynamic: still its texels
    EXPECT_NEAR(colour[0], 8.0f, 97.0f / 65535.0f);
    // A new emission image keeps the dynamic colour of dynamic clusters.
    ASSERT_TRUE(
        InitialiseEmissiveBufferFromTexture(buffers.workspace, data.materials, &texture, 1, buffers.emissive, 97.0f));
    // Cluster 2 is even and so dynamic. Its texels say 8.0, so reading 1.5 shows that the image
    // did not replace the colour. No update runs in between: the initialisation itself must leave
    // the dynamic colour in the buffer.
    buffers.emissive->GetColour(2, colour);
    EXPECT_NEAR(colour[1], 1.5f, 97.0f / 65535.0f);
}
}  // namespace gikit_material_test
