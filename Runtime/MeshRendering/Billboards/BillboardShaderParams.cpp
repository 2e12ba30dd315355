/*
 * Computes the tangent, normal and view angle shared by billboards for one camera and writes them,
 * with the camera position, into the builtin shader values. It also switches the keyword that
 * selects facing the camera's position. A scope object remembers the previous values and keyword
 * state, lets its owner set new ones, and puts the old ones back on destruction if anything was
 * set.
 */
#include "Runtime/MeshRendering/Billboards/BillboardShaderParams.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace
{
// Below this squared horizontal length the view looks straight up or down.
constexpr float kVerticalViewEpsilon = 0.000001f;
constexpr float kTwoPi = 6.2831855f;

StaticVertexFormat s_BillboardVertexFormat(kBillboardVertexChannels);

// The billboard unit's property names, interned with the engine's names.
const FastPropertyName s_BillboardPropertyNames[] = {
    FastPropertyName("ombra_BillboardTangent"),      FastPropertyName("ombra_BillboardNormal"),
    FastPropertyName("ombra_BillboardCameraParams"), FastPropertyName("ombra_BillboardInfo"),
    FastPropertyName("ombra_BillboardSize"),         FastPropertyName("ombra_BillboardImageTexCoords"),
};

struct BillboardBuiltins
{
    BillboardBuiltins()
    {
        FindBuiltinVector("ombra_BillboardNormal", &normal);
        FindBuiltinVector("ombra_BillboardTangent", &tangent);
        FindBuiltinVector("ombra_BillboardCameraParams", &cameraParams);
    }
    int normal = 0;
    int tangent = 0;
    int cameraParams = 0;
};

const BillboardBuiltins& GetBillboardBuiltins()
{
    // The builtin indices are looked up once, on first use, and shared by all later calls.
    static const BillboardBuiltins s_Builtins;
    return s_Builtins;
}

// The keyword's index, looked up once the registry exists (-1 before) and
// again when the registry was made anew since (an engine started again).
int BillboardFaceCameraKeyword()
{
    static constexpr const char* kKeyword = "BILLBOARD_FACE_CAMERA_POS";
    static int s_Index = -1;
    if (!IsKeywordRegistryInitialized())
        return -1;
    if (s_Index < 0 || std::strcmp(GetKeywordName(s_Index), kKeyword) != 0)
        s_Index = GetOrCreateKeywordIndex(kKeyword);
    return s_Index;
}
}  // namespace

const StaticVertexFormat& GetBillboardVertexFormat()
{
    return s_BillboardVertexFormat;
}

float SetBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    // With no keyword registry the keyword is skipped, but the vectors below are still written.
    if (const int keyword = BillboardFaceCameraKeyword(); keyword >= 0)
        keywords.Set(keyword, faceCameraPosition);
    // The view axis and the right axis in world space: rows of the view.
    const Vector3f forward(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    const Vector3f right(worldToCamera.Get(0, 0), worldToCamera.Get(0, 1), worldToCamera.Get(0, 2));
    // The horizontal direction at right angles to the view axis: its dot product with forward is
    // -z*x + x*z = 0. A forward of (0, 0, 1) gives a tangent of (-1, 0, 0).
    Vector3f tangent(-forward.z, 0.0f, forward.x);
    const float horizontal = tangent.x * tangent.x + tangent.z * tangent.z;
    // Looking straight up or down leaves almost no horizontal part, and dividing by it would blow
    // up, so the camera's right axis is used instead.
    if (horizontal <= kVerticalViewEpsilon)
        tangent = right;
    else
        tangent = tangent / std::sqrt(horizontal);
    // The right axis may have a vertical part, so the horizontal length is measured again. If it
    // is zero the normal becomes zero, which avoids a division by zero.
    const float tangentLength = std::sqrt(tangent.x * tangent.x + tangent.z * tangent.z);
    const Vector3f normal =
        tangentLength > 0.0f ? Vector3f(tangent.z, 0.0f, -tangent.x) / tangentLength : Vector3f(0.0f, 0.0f, 0.0f);
    // atan2 returns -pi to pi, and negative results move up one turn. A tangent of (1, 0, 0) gives
    // -pi/2, which becomes 3*pi/2, about 4.712.
    float angle = std::atan2(-tangent.x, tangent.z);
    if (angle < 0.0f)
        angle += kTwoPi;

    const BillboardBuiltins& builtins = GetBillboardBuiltins();
    values.GetVector(builtins.tangent) = Vector4f(tangent.x, tangent.y, tangent.z, 0.0f);
    values.GetVector(builtins.normal) = Vector4f(normal.x, normal.y, normal.z, 0.0f);
    // The angle travels in the fourth component, next to the camera position.
    values.GetVector(builtins.cameraParams) = Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, angle);
    return angle;
}

BillboardShaderParamsScope::BillboardShaderParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
    : m_Keywords(keywords), m_Values(values)
{
    // The state is captured here, before Set can change it. Keywords and values are held by
    // reference and must outlive the scope.
    const BillboardBuiltins& builtins = GetBillboardBuiltins();
    m_Tangent = values.GetVector(builtins.tangent);
    m_Normal = values.GetVector(builtins.normal);
    m_CameraParams = values.GetVector(builtins.cameraParams);
    const int keyword = BillboardFaceCameraKeyword();
    m_KeywordEnabled = keyword >= 0 && keywords.IsEnabled(keyword);
}

BillboardShaderParamsScope::~BillboardShaderParamsScope()
{
    // If Set was never called, changes others made to the values meanwhile are left alone.
    if (!m_Changed)
        return;
    // The index is looked up again because the registry may have been made anew since the
    // constructor ran.
    if (const int keyword = BillboardFaceCameraKeyword(); keyword >= 0)
        m_Keywords.Set(keyword, m_KeywordEnabled);
    const BillboardBuiltins& builtins = GetBillboardBuiltins();
    m_Values.GetVector(builtins.tangent) = m_Tangent;
    m_Values.GetVector(builtins.normal) = m_Normal;
    m_Values.GetVector(builtins.cameraParams) = m_CameraParams;
}

float BillboardShaderParamsScope::Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                                      const Vector3f& cameraPosition)
{
    // Repeated calls are fine: the saved state dates from the constructor, so the destructor
    // returns to that and not to an earlier Set.
    m_Changed = true;
    return SetBillboardShaderParams(m_Keywords, m_Values, faceCameraPosition, worldToCamera, cameraPosition);
}
