// The camera component: defaults, repairs, the matrix cache, rectangles on a
// target, the stored form and the list of all cameras.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Tests/CameraFixture.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace camera_tests
{
using camera_fixture::CameraFixture;

// Adds nothing to the fixture; the derived name is the suite under which gtest lists these tests.
class CameraTest : public CameraFixture
{
};

TEST_F(CameraTest, ConstructorAndResetDefaults)
{
    // Produced directly and without a Reset, so the first block of checks sees what the
    // constructor alone leaves, such as the empty viewport.
    Camera* bare =
        static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    EXPECT_EQ(bare->GetNormalizedViewportRect(), Rectf(0, 0, 0, 0));
    EXPECT_FALSE(bare->IsValidForRendering()) << "a zero viewport renders nothing";
    EXPECT_FLOAT_EQ(bare->GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(bare->GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(bare->GetFar(), 1000.0f);
    EXPECT_EQ(bare->GetBackgroundColor(), kDefaultCameraBackground);
    EXPECT_EQ(bare->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(bare->GetEventMask(), 0xFFFFFFFFu);
    EXPECT_EQ(bare->GetRenderingPathSetting(), -1);
    EXPECT_EQ(bare->GetTargetEye(), 3);
    EXPECT_TRUE(bare->GetOcclusionCulling());
    EXPECT_FLOAT_EQ(bare->GetStereoSeparation(), 0.022f);
    EXPECT_FLOAT_EQ(bare->GetStereoConvergence(), 10.0f);

    // Moves some settings off their defaults so that the checks below show Reset writing them
    // again, not merely leaving them alone.
    bare->SetNear(2.0f);
    bare->SetOrthographic(true);
    bare->SetClearFlags(kCameraClearNothing);
    bare->Reset();
    EXPECT_EQ(bare->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(bare->GetNear(), 0.3f);
    EXPECT_FALSE(bare->GetOrthographic());
    EXPECT_EQ(bare->GetClearFlags(), kCameraClearSkybox);
    // No game object owns this camera, so the test has to destroy it itself.
    DestroySingleObject(bare);
}

// The setters take the values as given and CheckConsistency repairs them afterwards. Far is kept
// at least 0.01 beyond near, a perspective near plane is raised to 0.01, and the path is clamped
// to -1 through 3. With near 5 and far 1, far becomes 5.01 and near stays.
TEST_F(CameraTest, CheckConsistencyRepairsClipPlanesAndPath)
{
    struct Row
    {
        const char* name;
        bool orthographic;
        float nearClip, farClip;
        int path;
        float expectedNear, expectedFar;
        int expectedPath;
    };
    const Row rows[] = {
        {"far equal to near", false, 1.0f, 1.0f, 0, 1.0f, 1.01f, 0},
        {"perspective near 0", false, 0.0f, 100.0f, 1, 0.01f, 100.0f, 1},
        {"orthographic near 0 stays", true, 0.0f, 100.0f, 1, 0.0f, 100.0f, 1},
        {"orthographic far below near", true, 5.0f, 1.0f, 1, 5.0f, 5.01f, 1},
        {"path above 3", false, 0.3f, 1000.0f, 7, 0.3f, 1000.0f, 3},
        {"path below -1", false, 0.3f, 1000.0f, -4, 0.3f, 1000.0f, -1},
    };
    Camera& camera = MakeCamera();
    // One camera goes through all the rows, so each row sets all four inputs and nothing carries
    // over from the row before.
    for (const Row& row : rows)
    {
        camera.SetOrthographic(row.orthographic);
        camera.SetNear(row.nearClip);
        camera.SetFar(row.farClip);
        camera.SetRenderingPath(row.path);
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(camera.GetNear(), row.expectedNear) << row.name;
        EXPECT_FLOAT_EQ(camera.GetFar(), row.expectedFar) << row.name;
        EXPECT_EQ(camera.GetRenderingPathSetting(), row.expectedPath) << row.name;
    }
}

// --- Matrices ---------------------------------------------------------------

bool Near(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The matrices compared may be reached through different float operations, so equality is
    // tested within 1e-4 rather than bit for bit.
    return CompareApproximately(a, b, 1e-4f);
}

// Builds the expected matrix straight from the numbers, independent of any camera and its cache.
Matrix4x4f Perspective(float fov, float aspect, float n, float f)
{
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, n, f);
    return m;
}

TEST_F(CameraTest, MatricesFollowTheTransformAndTheSettings)
{
    Camera& camera = MakeCamera();
    // An explicit aspect keeps the expected projection independent of the size of the target.
    camera.SetAspect(2.0f);
    EXPECT_TRUE(Near(camera.GetProjectionMatrix(), Perspective(60.0f, 2.0f, 0.3f, 1000.0f)));

    Transform& transform = *camera.GetGameObject().QueryTransform();
    transform.SetPosition(Vector3f(1, 2, 3));
    // The camera looks along its transform's +z; view space looks down -z.
    const Vector3f ahead = camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 13));
    // The point lies 13 - 3 = 10 units in front of the camera and level with it, so it lands at x
    // 0 and z -10.
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-5f);
    // The view matrix stands on the right because it is applied to the point first. No culling
    // matrix was set, so the culling matrix equals this product.
    EXPECT_TRUE(Near(camera.GetWorldToClipMatrix(), camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix()));
    EXPECT_TRUE(Near(camera.GetCullingMatrix(), camera.GetWorldToClipMatrix()));

    camera.SetOrthographic(true);
    // The size is half the height of the view: 3 gives -3 to 3 vertically, and aspect 2 widens
    // that to -6 to 6.
    camera.SetOrthographicSize(3.0f);
    Matrix4x4f ortho;
    ortho.SetOrtho(-6, 6, -3, 3, 0.3f, 1000.0f);
    EXPECT_TRUE(Near(camera.GetProjectionMatrix(), ortho));
}

TEST_F(CameraTest, ExplicitProjectionAndTheSkyboxProjection)
{
    Camera& camera = MakeCamera();
    camera.SetAspect(1.0f);
    const Matrix4x4f straight = Perspective(90.0f, 1.0f, 1.0f, 50.0f);
    camera.SetProjectionMatrix(straight);
    EXPECT_TRUE(Near(camera.GetSkyboxProjectionMatrix(), straight)) << "not oblique: the skybox takes it";

    Matrix4x4f oblique = straight;
    // This one nonzero term at (2, 0) is enough for the matrix to count as oblique; the rest still
    // equals the straight projection.
    oblique.Get(2, 0) = 0.25f;
    // After the reset the oblique matrix meets computed projections, not the straight one that the
    // skybox took above.
    camera.ResetProjectionMatrix();
    camera.SetProjectionMatrix(oblique);
    EXPECT_TRUE(Near(camera.GetProjectionMatrix(), oblique));
    EXPECT_TRUE(Near(camera.GetSkyboxProjectionMatrix(), Perspective(60.0f, 1.0f, 0.3f, 1000.0f)))
        << "an oblique projection leaves the skybox computed";

    // A new near plane changes the implicit skybox, not the explicit projection.
    camera.SetNear(2.0f);
    EXPECT_TRUE(Near(camera.GetProjectionMatrix(), oblique));
    EXPECT_TRUE(Near(camera.GetSkyboxProjectionMatrix(), Perspective(60.0f, 1.0f, 2.0f, 1000.0f)));
    // Moving the skybox's near plane keeps its far plane.
    EXPECT_TRUE(Near(camera.GetSkyboxProjectionMatrix(5.0f), Perspective(60.0f, 1.0f, 5.0f, 1000.0f)));

    // The default size of 5 at aspect 1 gives the -5 to 5 box. The near plane is the argument,
    // 0.5, and not the 2.0 set earlier; the far plane is still the camera's 1000.
    camera.SetOrthographic(true);
    camera.ResetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(-5, 5, -5, 5, 0.5f, 1000.0f);
    EXPECT_TRUE(Near(camera.GetSkyboxProjectionMatrix(0.5f), ortho));
}

TEST_F(CameraTest, ProjectionNearAndFarOfExplicitMatrices)
{
    Camera& camera = MakeCamera();
    // With the projection implicit, the answer is the near plane setting itself.
    EXPECT_FLOAT_EQ(camera.GetProjectionNear(), 0.3f);
    camera.SetProjectionMatrix(Perspective(60.0f, 1.5f, 2.0f, 80.0f));
    // Here the planes have to be recovered from the matrix terms, which costs precision, more for
    // the distant far plane than for the near one. The tolerances differ accordingly.
    EXPECT_NEAR(camera.GetProjectionNear(), 2.0f, 1e-3f);
    EXPECT_NEAR(camera.GetProjectionFar(), 80.0f, 1e-2f);
    Matrix4x4f sheared = Perspective(60.0f, 1.5f, 2.0f, 80.0f);
    // A single term off the diagonal is enough to stop the recovery. The camera's own planes were
    // not touched, so the defaults 0.3 and 1000 come back.
    sheared.Get(0, 1) = 0.1f;
    camera.SetProjectionMatrix(sheared);
    EXPECT_FLOAT_EQ(camera.GetProjectionNear(), 0.3f) << "off-diagonal terms fall back to the settings";
    EXPECT_FLOAT_EQ(camera.GetProjectionFar(), 1000.0f);
}

TEST_F(CameraTest, SavedMatricesComeBackWithTheirImplicitState)
{
    Camera& camera = MakeCamera();
    // The snapshot must carry the implicit flags as well as the matrices. Both setters below make
    // their matrix explicit, and a restore of the values alone would leave the camera deaf to
    // later changes of its settings.
    const SavedCameraMatrices saved = camera.SaveMatrices();
    camera.SetProjectionMatrix(Perspective(20.0f, 1.0f, 1.0f, 2.0f));
    camera.SetWorldToCameraMatrix(Matrix4x4f::identity);
    camera.RestoreMatrices(saved);
    EXPECT_TRUE(camera.IsImplicitProjectionMatrix());
    EXPECT_TRUE(camera.IsImplicitWorldToCameraMatrix());
    // This test sets no aspect, so the expected matrix takes whatever the camera derives from its
    // target.
    EXPECT_TRUE(Near(camera.GetProjectionMatrix(), Perspective(60.0f, camera.GetAspect(), 0.3f, 1000.0f)));
}

// --- Rectangles -------------------------------------------------------------

TEST_F(CameraTest, PixelRectanglesOnATarget)
{
    struct Row
    {
        Rectf viewport;
        RectInt pixels;
        bool valid;
    };
    // The viewport is scaled by the target and then clipped to it. An x of 0.5 with width 1 spans
    // 50 to 150 and is cut to 50 wide; an x of -0.5 spans -50 to 50 and keeps 0 to 50. A viewport
    // starting at 1.2 keeps its x of 120 but has width 0, and an empty width or height makes the
    // camera invalid.
    const Row rows[] = {
        {Rectf(0.5f, 0.5f, 1.0f, 1.0f), {50, 50, 50, 50}, true},
        {Rectf(-0.5f, 0.0f, 1.0f, 1.0f), {0, 0, 50, 100}, true},
        {Rectf(1.2f, 0.0f, 1.0f, 1.0f), {120, 0, 0, 100}, false},
        {Rectf(0.0f, 0.0f, 0.25f, 0.5f), {0, 0, 25, 50}, true},
        {Rectf(0.0f, -1.0f, 1.0f, 1.0f), {0, 0, 100, 0}, false},
    };
    Camera& camera = MakeCamera();
    TargetSurface(camera, 100, 100);
    EXPECT_EQ(camera.GetTargetRect(), Rectf(0, 0, 100, 100));
    for (const Row& row : rows)
    {
        camera.SetNormalizedViewportRect(row.viewport);
        EXPECT_EQ(camera.GetPixelRect(), row.pixels) << row.viewport.x << ", " << row.viewport.y;
        EXPECT_EQ(camera.IsValidForRendering(), row.valid) << row.viewport.x << ", " << row.viewport.y;
    }
    // The aspect follows the viewport while implicit.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 0.5f));
    // The full width by half the height is 100 x 50 pixels, so the aspect is 2.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);
}

TEST_F(CameraTest, ValidityOfTheSettings)
{
    struct Row
    {
        const char* name;
        bool orthographic;
        float nearClip, farClip, fov, size;
        bool valid;
    };
    // CheckConsistency is not called here, so the raw values are judged. Near 0 is refused for a
    // perspective camera but accepted for an orthographic one, and an orthographic size is refused
    // when it is zero, not when it is negative.
    const Row rows[] = {
        {"defaults", false, 0.3f, 1000.0f, 60.0f, 5.0f, true},
        {"far equal to near", false, 1.0f, 1.0f, 60.0f, 5.0f, false},
        {"perspective near 0", false, 0.0f, 10.0f, 60.0f, 5.0f, false},
        {"orthographic near 0", true, 0.0f, 10.0f, 60.0f, 5.0f, true},
        {"zero field of view", false, 0.3f, 10.0f, 0.0f, 5.0f, false},
        {"zero orthographic size", true, 0.3f, 10.0f, 60.0f, 0.0f, false},
        {"negative orthographic size", true, 0.3f, 10.0f, 60.0f, -2.0f, true},
    };
    Camera& camera = MakeCamera();
    for (const Row& row : rows)
    {
        camera.SetOrthographic(row.orthographic);
        camera.SetNear(row.nearClip);
        camera.SetFar(row.farClip);
        camera.SetFov(row.fov);
        camera.SetOrthographicSize(row.size);
        EXPECT_EQ(camera.IsValidForRendering(), row.valid) << row.name;
    }
}

// --- Stored form ------------------------------------------------------------

TEST_F(CameraTest, StoredFormListsTheFieldsInOrder)
{
    Camera& camera = MakeCamera();
    const TypeTree tree = player_test::TreeOfObject(camera);
    EXPECT_EQ(tree.GetNodes()[0].m_Version, 2);
    std::vector<std::string> fields;
    // Node 0 is the object itself and level 1 holds its direct fields; deeper nodes, such as the
    // parts of a rectangle, are skipped.
    for (const TypeTreeNode& node : tree.GetNodes())
        if (node.m_Level == 1)
            fields.push_back(std::string(tree.GetNameAt(node.m_Type)) + " " + tree.GetNameAt(node.m_Name));
    // These strings are the stored format, uneven spelling and spaces included. A tolerant read
    // finds fields by name, so a renamed field would no longer match existing data unless the old
    // name is accepted too.
    const std::vector<std::string> expected = {"PPtr<GameObject> m_GameObject",
                                               "UInt8 m_Enabled",
                                               "unsigned int m_ClearFlags",
                                               "ColorRGBA m_BackGroundColor",
                                               "Rectf m_NormalizedViewPortRect",
                                               "float near clip plane",
                                               "float far clip plane",
                                               "float field of view",
                                               "bool orthographic",
                                               "float orthographic size",
                                               "float m_Depth",
                                               "BitField m_CullingMask",
                                               "int m_RenderingPath",
                                               "PPtr<RenderTexture> m_TargetTexture",
                                               "int m_TargetDisplay",
                                               "int m_TargetEye",
                                               "bool m_HDR",
                                               "bool m_AllowMSAA",
                                               "bool m_ForceIntoRT",
                                               "bool m_OcclusionCulling",
                                               "float m_StereoConvergence",
                                               "float m_StereoSeparation",
                                               "bool m_StereoMirrorMode"};
    // The size check that follows pins the padding, which the names can't show. The parts add up
    // to 117 bytes: the enabled byte is padded to 4, while the mirror flag at the end stays a
    // single byte.
    EXPECT_EQ(fields, expected);
    // Game object 12, enabled 4, then 4 + 16 + 16 + 3 x 4 + 4 (orthographic
    // padded) + 4 + 4 + 4 + 4 + 12 + 4 + 4 + 4 (four flags) + 4 + 4 + 1.
    EXPECT_EQ(player_test::WriteObject(camera).size(),
              12u + 4 + 4 + 16 + 16 + 12 + 4 + 4 + 4 + 4 + 4 + 12 + 4 + 4 + 4 + 4 + 4 + 1);
}

TEST_F(CameraTest, StoredValuesSurviveBothByteOrders)
{
    // Values such as near 2.5 and far 75 differ from the defaults 0.3 and 1000, so a field lost in
    // writing or reading shows up in the copy.
    Camera& source = MakeCamera("Source");
    source.SetClearFlags(kCameraClearSolidColor);
    source.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    source.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    source.SetNear(2.5f);
    source.SetFar(75.0f);
    source.SetOrthographic(true);
    source.SetOrthographicSize(7.0f);
    source.SetDepth(-3.0f);
    source.SetCullingMask(0x00F0u);
    source.SetRenderingPath(1);
    source.SetTargetDisplay(2);
    source.SetHDR(false);

    Camera& copy = MakeCamera("Copy");
    // An ASSERT, because the field checks below mean nothing on a camera whose read failed.
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(copy, player_test::WriteObject(source)));
    EXPECT_EQ(copy.GetClearFlags(), kCameraClearSolidColor);
    EXPECT_EQ(copy.GetBackgroundColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(copy.GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(copy.GetNear(), 2.5f);
    EXPECT_FLOAT_EQ(copy.GetFar(), 75.0f);
    EXPECT_TRUE(copy.GetOrthographic());
    EXPECT_FLOAT_EQ(copy.GetOrthographicSize(), 7.0f);
    EXPECT_FLOAT_EQ(copy.GetDepth(), -3.0f);
    EXPECT_EQ(copy.GetCullingMask(), 0x00F0u);
    EXPECT_EQ(copy.GetRenderingPathSetting(), 1);
    EXPECT_EQ(copy.GetTargetDisplay(), 2);
    EXPECT_FALSE(copy.GetHDR());

    // The same bytes in the other order read back through the swapped reader.
    dynamic_array<uint8_t> swapped = player_test::WriteObject(source, kReadWriteFromSerializedFile | kSwapEndianess);
    Camera& other = MakeCamera("Swapped");
    ASSERT_TRUE(player_test::ReadObject<BinaryReadSwappedTransfer>(other, swapped));
    EXPECT_FLOAT_EQ(other.GetFar(), 75.0f);
    // The mask makes a missed swap plain: the bytes of 0x000000F0 taken in the wrong order read as
    // 0xF0000000.
    EXPECT_EQ(other.GetCullingMask(), 0x00F0u);
}

// An older writer's camera: "is ortho graphic" instead of "orthographic".
struct StoredOldOrthographic
{
    // Gives the stored tree the camera's type name, so the data passes for a camera's.
    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same version that the current stored form carries, so the older field name is not
        // announced by a version number.
        transfer.SetVersion(2);
        transfer.Transfer(farClip, "far clip plane");
        transfer.Transfer(orthographic, "is ortho graphic");
        // Pads the bool to four bytes, as the camera does after its own orthographic flag.
        transfer.Align();
    }
    // Both values differ from what a fresh camera has, far 1000 and perspective, so the test can
    // tell that they were read.
    float farClip = 40.0f;
    bool orthographic = true;
};

TEST_F(CameraTest, TolerantReadAcceptsTheOldOrthographicName)
{
    StoredOldOrthographic old;
    Camera& camera = MakeCamera();
    // Neither the default 0.3 nor a value in the stored data, so only an untouched field can still
    // read 0.7 afterwards.
    camera.SetNear(0.7f);
    // The tree describes the bytes and fields are matched by name, not by position: the far plane
    // comes first here although the camera lists it seventh.
    player_test::CheckedReadObject(camera, player_test::TreeOfValue(old), player_test::WriteValue(old));
    EXPECT_TRUE(camera.GetOrthographic());
    EXPECT_FLOAT_EQ(camera.GetFar(), 40.0f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.7f) << "a field the file lacks keeps its value";
}

// --- The list of all cameras ------------------------------------------------

bool Listed(const Camera* camera)
{
    // Compares addresses without following the argument, so it can be asked about a camera that
    // has already been freed.
    for (const Camera* listed : GetCameraList())
        if (listed == camera)
            return true;
    return false;
}

TEST_F(CameraTest, EveryLiveCameraIsListedUntilItGoes)
{
    Camera& cleaned = MakeCamera("Cleaned");
    // Made and freed outside the object registry, so no clean-up runs.
    Object* bare = ProduceObject<Camera>(kMemBaseObject, ObjectCreationMode::Register);
    // Both cameras are listed, though one has no game object: being produced is enough to enter
    // the list.
    EXPECT_TRUE(Listed(&cleaned));
    EXPECT_TRUE(Listed(static_cast<Camera*>(bare)));

    // Destroying the game object takes its camera component along, and that path must remove the
    // list entry.
    DestroyObjectHighLevel(&cleaned.GetGameObject());
    EXPECT_FALSE(Listed(&cleaned));

    // Destroyed without its clean-up: the destructor still takes it out.
    DeleteObjectMemory(bare);
    // The memory is gone by now; the pointer serves as an address to look for and nothing else.
    EXPECT_FALSE(Listed(static_cast<Camera*>(bare)));
}
}  // namespace camera_tests
