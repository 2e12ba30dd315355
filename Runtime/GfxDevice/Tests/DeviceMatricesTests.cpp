/*
 * Checks the helpers that save, replace and restore a device's projection, view and world
 * matrices, and the rounding of rectangles to pixels. The fixture puts a known scene on a
 * recording device and clears its log, so a test can look at both the resulting matrices and the
 * calls that led to them. The scope tests change the matrices inside a block and compare state and
 * call order once the destructor has run. Order matters because setting the view matrix resets the
 * world matrix to identity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace device_matrices_tests
{
// EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run shows whether an
// element, a row or the whole matrix is off.
void ExpectMatrixEq(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << what << " element " << i;
}

// The operation names of the log, in order.
std::vector<std::string> CallNames(const RecordingGfxDevice& device)
{
    std::vector<std::string> names;
    // Cutting at the first bracket turns "SetStereoMode(2)" into "SetStereoMode". A line without a
    // bracket stays whole, because find then returns npos.
    for (const std::string& line : device.GetLog())
        names.push_back(line.substr(0, line.find('(')));
    return names;
}

class DeviceMatrices : public RecordingDeviceFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        // The three matrices differ from each other and from identity, so one left unrestored or
        // put in the wrong slot fails a comparison.
        m_Projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
        m_View.SetTranslate(Vector3f(0.0f, -2.0f, 10.0f));
        m_World.SetScale(Vector3f(2.0f, 3.0f, 4.0f)).SetPosition(Vector3f(5.0f, 6.0f, 7.0f));
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        // The world goes last: SetViewMatrix resets it, so setting it earlier would leave identity
        // here and the restore test would prove nothing.
        m_Device.SetWorldMatrix(m_World);
        m_Device.ClearLog();
    }
    void ExpectSceneMatrices(const char* when)
    {
        ExpectMatrixEq(m_Projection, m_Device.GetProjectionMatrix(), when);
        ExpectMatrixEq(m_View, m_Device.GetViewMatrix(), when);
        // The built-in product is made from the device projection, not from the matrix that was
        // passed to SetProjectionMatrix.
        ExpectMatrixEq(m_Device.GetDeviceProjectionMatrix() * m_View,
                       m_Device.GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection], when);
    }

    Matrix4x4f m_Projection, m_View, m_World;
};

TEST_F(DeviceMatrices, SavedScopeRestoresProjectionViewThenWorldIncludingANonIdentityWorld)
{
    {
        SavedDeviceMatrices saved(m_Device);
        SetFullScreenOrthoProjection(m_Device);
        m_Device.SetWorldMatrix(Matrix4x4f::identity);
        // Cleared as the last statement of the block, so the log holds the destructor's calls
        // alone.
        m_Device.ClearLog();
    }
    ExpectSceneMatrices("after the scope");
    ExpectMatrixEq(m_World, m_Device.GetWorldMatrix(), "world");
    // Setting the view updates the view-projection on its own; the scope
    // updates it once more after the world matrix.
    const std::vector<std::string> expected = {"SetProjectionMatrix", "SetViewMatrix", "UpdateViewProjectionMatrix",
                                               "SetWorldMatrix", "UpdateViewProjectionMatrix"};
    EXPECT_EQ(expected, CallNames(m_Device));
}

TEST_F(DeviceMatrices, ViewProjectionScopeKeepsTheWorldResetByTheView)
{
    {
        SavedViewProjectionMatrices saved(m_Device);
        SetPixelOrthoProjection(Rectf(0, 0, 64, 32), m_Device, true);
        m_Device.ClearLog();
    }
    ExpectSceneMatrices("after the scope");
    // Restoring the view resets the world and this scope does not put it back, so identity is
    // expected although the scene had m_World.
    ExpectMatrixEq(Matrix4x4f::identity, m_Device.GetWorldMatrix(), "world");
    const std::vector<std::string> expected = {"SetProjectionMatrix", "SetViewMatrix", "UpdateViewProjectionMatrix",
                                               "UpdateViewProjectionMatrix"};
    EXPECT_EQ(expected, CallNames(m_Device));
}

// Where a point lands in clip space under the device's current projection
// and view.
Vector4f ToClip(GfxDevice& device, float x, float y, float z)
{
    const Matrix4x4f viewProjection = device.GetProjectionMatrix() * device.GetViewMatrix();
    return viewProjection.MultiplyVector4(Vector4f(x, y, z, 1.0f));
}

TEST_F(DeviceMatrices, FullScreenOrthoMapsTheUnitSquareOntoClipSpace)
{
    SetFullScreenOrthoProjection(m_Device);
    ExpectMatrixEq(Matrix4x4f::identity, m_Device.GetViewMatrix(), "view");
    struct Case
    {
        // Each coordinate maps as 2 * v - 1: x = 0.5 gives 0 and y = 0.25 gives -0.5.
        float x, y, clipX, clipY;
    } const cases[] = {{0, 0, -1, -1}, {1, 1, 1, 1}, {0, 1, -1, 1}, {0.5f, 0.25f, 0, -0.5f}};
    for (const Case& c : cases)
    {
        // The blit quad's depth must lie inside the depth range.
        const Vector4f clip = ToClip(m_Device, c.x, c.y, 0.1f);
        EXPECT_FLOAT_EQ(c.clipX, clip.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(c.clipY, clip.y) << c.x << "," << c.y;
        EXPECT_GT(clip.z, -1.0f);
        EXPECT_LT(clip.z, 1.0f);
    }
}

TEST_F(DeviceMatrices, PixelOrthoCoversTheRectangleAndSetsTheViewOnlyWhenAsked)
{
    SetPixelOrthoProjection(Rectf(0, 0, 1024, 768), m_Device, false);
    ExpectMatrixEq(m_View, m_Device.GetViewMatrix(), "view kept");
    // The two points below need this identity view; under the translation in m_View they would
    // miss the corners of clip space.
    SetPixelOrthoProjection(Rectf(0, 0, 1024, 768), m_Device, true);
    ExpectMatrixEq(Matrix4x4f::identity, m_Device.GetViewMatrix(), "view set");
    const Vector4f low = ToClip(m_Device, 0, 0, 0);
    const Vector4f high = ToClip(m_Device, 1024, 768, 0);
    EXPECT_FLOAT_EQ(-1.0f, low.x);
    EXPECT_FLOAT_EQ(-1.0f, low.y);
    EXPECT_FLOAT_EQ(1.0f, high.x);
    EXPECT_FLOAT_EQ(1.0f, high.y);
}

// Both corners are rounded as floor(v + 0.5) and the size is their difference, so neighbouring
// rectangles keep a common edge. For x = 10.3 and width 10.4 the left edge becomes 10, the right
// edge 20.7 becomes 21, and the width is 11, not 10.
TEST(RoundRectToPixels, RoundsCornersHalfUp)
{
    struct Case
    {
        const char* name;
        Rectf rect;
        RectInt expected;
    } const cases[] = {
        {"whole", {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {"halves round up", {0.5f, 1.5f, 10.0f, 10.0f}, {1, 2, 10, 10}},
        {"below half rounds down", {0.4f, 0.49f, 9.0f, 9.0f}, {0, 0, 9, 9}},
        {"edges stay shared", {10.3f, 0, 10.4f, 1}, {10, 0, 11, 1}},
        {"negative corner", {-1.7f, -0.6f, 4.0f, 4.0f}, {-2, -1, 4, 4}},
        {"half below zero rounds to zero", {-0.5f, 0.49f, 10.2f, 10.2f}, {0, 0, 10, 11}},
        {"whole negative corner", {-3.0f, -1.0f, 4.0f, 2.0f}, {-3, -1, 4, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RoundRectToPixels(c.rect)) << c.name;
}

TEST_F(DeviceMatrices, WorldMatrixWithWindingFlipsOnlyForOddNegativeScale)
{
    // The scale in m_World is positive, so the flag follows the second argument and not the
    // matrix. The call with 2 comes second to show that the flag is switched off again.
    SetWorldMatrixWithWinding(m_World, 4);
    SetWorldMatrixWithWinding(m_World, 2);
    ExpectMatrixEq(m_World, m_Device.GetWorldMatrix(), "world");
    const std::vector<std::string> log = m_Device.GetLog();
    std::vector<std::string> winding;
    for (const std::string& line : log)
        if (line.rfind("SetOddNegativeScale", 0) == 0)
            winding.push_back(line);
    const std::vector<std::string> expected = {"SetOddNegativeScale(true)", "SetOddNegativeScale(false)"};
    EXPECT_EQ(expected, winding);
}
}  // namespace device_matrices_tests
