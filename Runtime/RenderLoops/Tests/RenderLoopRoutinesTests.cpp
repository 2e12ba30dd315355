// The shared routines: the lighting snapshot of a render and the per-object
// property sheet.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Tests/ProbeMeshSupport.h"
#include "Runtime/RenderLoops/Batching/DynamicPropertySheet.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace render_loop_routines_tests
{
// Runs the lighting snapshot and the per-object property sheet directly and reads back what they
// wrote. The snapshot test passes one environment through three calls, so each call must overwrite
// what the one before left in it. The sheet test sets values by property id, looks in the built-in
// block and in the sheet, and finalises between the two lookups because the order matters.
TEST(LightingEnvironment, ProbesCountOnlyWhenThereIsOne)
{
    LightingEnvironment environment;
    // Set by hand so that the expectation below holds only if the call itself clears the flag.
    environment.hasLightProbes = true;
    SnapshotLightingEnvironment(environment, nullptr, 1, nullptr);
    EXPECT_FALSE(environment.hasLightProbes);
    EXPECT_EQ(environment.lightProbes, nullptr);
    EXPECT_EQ(environment.lightmapMode, 1);

    LightProbes empty;
    SnapshotLightingEnvironment(environment, &empty, 0, nullptr);
    EXPECT_FALSE(environment.hasLightProbes);
    EXPECT_FALSE(environment.hasProbeOcclusion);
    EXPECT_EQ(environment.lightProbes, nullptr);

    LightProbes probes;
    ProbeTetrahedralization lattice = probe_mesh::MakeLattice(2);
    // The coefficients take their size from the lattice here because the next statement moves the
    // lattice away.
    dynamic_array<SphericalHarmonicsL2> coefficients(lattice.positions.size(), SphericalHarmonicsL2());
    ASSERT_TRUE(probes.SetData(std::move(lattice), coefficients, dynamic_array<LightProbeOcclusion>()));
    SnapshotLightingEnvironment(environment, &probes, 0, nullptr);
    EXPECT_TRUE(environment.hasLightProbes);
    // The occlusion array handed to SetData was empty, so probes alone do not turn this flag on.
    EXPECT_FALSE(environment.hasProbeOcclusion);
    EXPECT_EQ(environment.lightProbes, &probes);
}

using RoutinesTest = render_loop_test::RenderLoopTest;

TEST_F(RoutinesTest, ThePerObjectSheetCarriesEveryValueAndBuiltinOnesIntoTheBlockToo)
{
    BuiltinShaderParamValues block;
    DynamicPropertySheet sheet(&block);
    const std::int32_t lodFade = ShaderPropertyId("ombra_LODFade");
    const std::int32_t lightmapMatrix = ShaderPropertyId("ombra_LightmapMatrix");
    const std::int32_t tint = ShaderPropertyId("_Tint");
    ASSERT_NE(lodFade, -1);
    EXPECT_FALSE(sheet.HasEntries());

    sheet.SetVectorValue(lodFade, Vector4f(0.5f, 0.5f, 0, 0));
    // A scale of 2 puts 2 at element (0, 0), which an identity matrix, with 1 there, could not
    // pass for.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    sheet.SetMatrixValue(lightmapMatrix, scale);
    sheet.SetVectorValue(tint, Vector4f(1, 2, 3, 4));
    // Built-in values are in the block at once ...
    EXPECT_EQ(block.GetVector(int(std::uint32_t(lodFade) & ~kBuiltinTagMask)), Vector4f(0.5f, 0.5f, 0, 0));
    // A built-in id carries tag bits; masking them off leaves the index into the block.
    EXPECT_EQ(block.GetMatrix(int(std::uint32_t(lightmapMatrix) & ~kBuiltinTagMask)).Get(0, 0), 2.0f);
    // ... and every value reaches the device's program through the sheet,
    // once it is finalised.
    EXPECT_TRUE(sheet.HasEntries());
    // The sheet already reports entries, yet a lookup by id gives -1 until Finalize has run.
    EXPECT_EQ(sheet.FindPropertyIndex(tint, kShaderPropertyVector), -1);
    sheet.Finalize();
    for (std::int32_t id : {lodFade, tint})
        EXPECT_NE(sheet.FindPropertyIndex(id, kShaderPropertyVector), -1) << id;
    EXPECT_NE(sheet.FindPropertyIndex(lightmapMatrix, kShaderPropertyMatrix), -1);
    EXPECT_EQ(sheet.GetVectorAtIndex(sheet.FindPropertyIndex(tint, kShaderPropertyVector)), Vector4f(1, 2, 3, 4));
    sheet.Clear();
    EXPECT_FALSE(sheet.HasEntries());
}

}  // namespace render_loop_routines_tests
