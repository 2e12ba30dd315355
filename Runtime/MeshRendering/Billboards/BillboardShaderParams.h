#pragma once
// The view values billboard shaders turn their quads with: the horizontal
// normal and tangent of the view ("ombra_BillboardNormal",
// "ombra_BillboardTangent"), the camera position with the view's angle about
// the vertical axis ("ombra_BillboardCameraParams"), and the keyword
// "BILLBOARD_FACE_CAMERA_POS" (face the camera's position rather than its
// viewing plane).
//
// Contract:
// - Main thread. Cameras set them before they render; a shadow view sets
//   them inside a BillboardShaderParamsScope, which puts the camera's values
//   back when it closes (only when it was Set).
// - A view looking straight up or down has no horizontal axis: the tangent
//   is then the view's first row, unnormalised.
// - The keyword index is looked up once the keyword registry exists (and
//   again when the registry was made anew); before that the keyword set is
//   left alone.

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class ShaderKeywordSet;
struct BuiltinShaderParamValues;

// Writes the three vectors and the keyword for a view (world to camera) at a
// camera position; answers the view angle, in [0, 2 pi).
float SetBillboardShaderParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition,
                               const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

class BillboardShaderParamsScope
{
public:
    BillboardShaderParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
    ~BillboardShaderParamsScope();
    BillboardShaderParamsScope(const BillboardShaderParamsScope&) = delete;
    BillboardShaderParamsScope& operator=(const BillboardShaderParamsScope&) = delete;

    float Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Values;
    Vector4f m_Tangent;
    Vector4f m_Normal;
    Vector4f m_CameraParams;
    bool m_KeywordEnabled = false;
    bool m_Changed = false;
};

// The vertex layout of billboard geometry (position, first and second
// texture coordinates, declared as a static vertex format) and its bytes per
// vertex. No billboard renderer is part of this engine yet to draw with it.
inline constexpr uint32_t kBillboardVertexChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
inline constexpr int kBillboardVertexStride = 3 * 4 + 2 * 4 + 2 * 4;
const StaticVertexFormat& GetBillboardVertexFormat();
