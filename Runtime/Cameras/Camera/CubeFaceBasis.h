#pragma once
// The six cube-face bases in the order +X, -X, +Y, -Y, +Z, -Z: the rows of
// each face's view rotation, the way a camera looks at that face of a cube
// render target (y down the face, as cube faces are stored). Cube renders of
// cameras and the GI environment capture build their face views from it.

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"

inline constexpr int kCubeFaceBasisCount = 6;

// Rows 0, 1 and 2 of each face's view rotation.
inline constexpr float kCubeFaceViewRows[kCubeFaceBasisCount][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},  // +X
    {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},    // -X
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},    // +Y
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // -Y
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},   // +Z
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // -Z
};

// The world-to-camera matrix of a face seen from `position`.
inline Matrix4x4f CubeFaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f rotation = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            rotation.Get(row, column) = kCubeFaceViewRows[face][row][column];
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    return rotation * translation;
}
