// Billboard view values: the tangent, normal and angle of views in every
// direction (a view straight down takes its first row), the keyword, and a
// shadow view's scope that puts the camera's values back only when it set
// its own.

#include <gtest/gtest.h>

#include <numbers>

#include "Runtime/MeshRendering/Billboards/BillboardShaderParams.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

namespace billboard_tests
{
constexpr float kPi = std::numbers::pi_v<float>;

// A view whose first row is `right` and third row `forward`.
Matrix4x4f View(const Vector3f& right, const Vector3f& forward)
{
    // The identity supplies the last row and column, so the view has no translation. The second
    // row is (0, 1, 0) for every input, so a tilted forward gives a matrix that is not a pure
    // rotation.
    Matrix4x4f view = Matrix4x4f::identity;
    for (int c = 0; c < 3; ++c)
    {
        view.Get(0, c) = right[c];
        view.Get(1, c) = c == 1 ? 1.0f : 0.0f;
        view.Get(2, c) = forward[c];
    }
    return view;
}

int Builtin(const char* name)
{
    // EXPECT is used because gtest's ASSERT macros need a function returning void; an unknown name
    // fails the test and answers -1.
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index));
    return index;
}

// The keyword registry lives for one test at a time: it is set up before the body, which looks up
// keyword indices through it. gtest builds a new fixture for each test, so keywords and values do
// not carry over.
class BillboardTest : public testing::Test
{
protected:
    void SetUp() override { InitKeywordRegistry(); }
    void TearDown() override { CleanupKeywordRegistry(); }

    Vector4f Tangent() const { return values.GetVector(Builtin("ombra_BillboardTangent")); }
    Vector4f Normal() const { return values.GetVector(Builtin("ombra_BillboardNormal")); }
    Vector4f CameraParams() const { return values.GetVector(Builtin("ombra_BillboardCameraParams")); }
    bool FacesPosition() const { return keywords.IsEnabled(GetOrCreateKeywordIndex("BILLBOARD_FACE_CAMERA_POS")); }

    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
};

void ExpectVector(const Vector4f& actual, const Vector4f& expected, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " [" << i << "]";
}

TEST_F(BillboardTest, TheViewGivesTheHorizontalAxesAndTheAngle)
{
    struct Row
    {
        const char* name;
        Vector3f right;
        Vector3f forward;
        Vector4f tangent;
        Vector4f normal;
        float angle;
    };
    // The expected angle is that of the normal in the xz plane, from x towards z: (1, 0, 0) gives
    // 0, (0, 0, 1) gives pi/2, and (0, 0, -1) gives -pi/2, wrapped to 3 pi/2. The tilted forward
    // (0, 0.6, 0.8) loses its y and is scaled back to (0, 0, 1). Straight down leaves no
    // horizontal part, so the tangent is the first row with its length of 2, while the normal
    // still has length 1.
    const Row rows[] = {
        {"view row (0, 0, 1)", {1, 0, 0}, {0, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, 0}, kPi / 2},
        {"view row (1, 0, 0)", {0, 0, -1}, {1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, 0.0f},
        {"view row (0, 0, -1): the angle wraps into [0, 2 pi)",
         {-1, 0, 0},
         {0, 0, -1},
         {1, 0, 0, 0},
         {0, 0, -1, 0},
         3 * kPi / 2},
        {"a tilted view keeps the horizontal part", {1, 0, 0}, {0, 0.6f, 0.8f}, {-1, 0, 0, 0}, {0, 0, 1, 0}, kPi / 2},
        {"straight down: the first row, unnormalised", {2, 0, 0}, {0, -1, 0}, {2, 0, 0, 0}, {0, 0, -1, 0}, 3 * kPi / 2},
    };
    for (const Row& row : rows)
    {
        // The angle is checked twice, as the return value and as the fourth camera parameter
        // behind the position.
        const float angle =
            SetBillboardShaderParams(keywords, values, true, View(row.right, row.forward), Vector3f(1, 2, 3));
        EXPECT_NEAR(angle, row.angle, 1e-5f) << row.name;
        ExpectVector(Tangent(), row.tangent, row.name);
        ExpectVector(Normal(), row.normal, row.name);
        ExpectVector(CameraParams(), Vector4f(1, 2, 3, row.angle), row.name);
    }
}

// The second call must switch the keyword off again, not merely leave it unset, since both calls
// share one keyword set.
TEST_F(BillboardTest, TheKeywordSaysWhetherBillboardsFaceTheCameraPosition)
{
    SetBillboardShaderParams(keywords, values, true, Matrix4x4f::identity, Vector3f(0, 0, 0));
    EXPECT_TRUE(FacesPosition());
    SetBillboardShaderParams(keywords, values, false, Matrix4x4f::identity, Vector3f(0, 0, 0));
    EXPECT_FALSE(FacesPosition());
}

TEST_F(BillboardTest, AScopePutsTheCamerasValuesBackOnlyWhenItSetItsOwn)
{
    SetBillboardShaderParams(keywords, values, true, Matrix4x4f::identity, Vector3f(1, 1, 1));
    // Both camera set-ups in this test use the identity view, so this tangent, (-1, 0, 0, 0), also
    // serves for the comparison at the end.
    const Vector4f cameraTangent = Tangent();
    {
        BillboardShaderParamsScope scope(keywords, values);
        // Set by someone else while the scope is open: a scope that never
        // set anything leaves it.
        SetBillboardShaderParams(keywords, values, false, View({0, 0, -1}, {1, 0, 0}), Vector3f(5, 5, 5));
    }
    // The values set inside the block survive the scope's end. Their w is 0 because that view
    // looks along x.
    ExpectVector(CameraParams(), Vector4f(5, 5, 5, 0), "unset scope");
    EXPECT_FALSE(FacesPosition());

    // The first half left other values behind, so the camera's are set again before the second
    // scope opens.
    SetBillboardShaderParams(keywords, values, true, Matrix4x4f::identity, Vector3f(1, 1, 1));
    {
        BillboardShaderParamsScope scope(keywords, values);
        // This view's tangent is (0, 0, 1, 0) and its angle 0, both unlike the camera's, so a
        // value that was not put back would show in the checks after the block.
        EXPECT_FLOAT_EQ(scope.Set(false, View({0, 0, -1}, {1, 0, 0}), Vector3f(7, 7, 7)), 0.0f);
        ExpectVector(CameraParams(), Vector4f(7, 7, 7, 0), "shadow view");
        EXPECT_FALSE(FacesPosition());
    }
    ExpectVector(Tangent(), cameraTangent, "restored tangent");
    // The w of pi/2 is the angle of the identity view, which looks along z.
    ExpectVector(CameraParams(), Vector4f(1, 1, 1, kPi / 2), "restored");
    EXPECT_TRUE(FacesPosition());
}
}  // namespace billboard_tests
