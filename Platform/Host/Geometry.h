#pragma once
// Geometry of the host's views and screens: points (device-independent
// units), sizes, rectangles and 2-D affine transforms, and the interface
// orientations with their masks.
//
// Orientation numbers are the interface orientations of the platform the
// shell was written for: 0 unknown, 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left; the mask of orientation o is
// 1 << o (2, 4, 8, 16). Plain values; any thread.

#include <cstdint>

namespace host
{

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

struct Size
{
    double width = 0.0;
    double height = 0.0;

    bool operator==(const Size&) const = default;
};

struct Rect
{
    Point origin;
    Size size;

    bool Contains(Point p) const
    {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width && p.y < origin.y + size.height;
    }
};

// | a  b  0 |
// | c  d  0 |   a point (x, y) becomes (a x + c y + tx, b x + d y + ty).
// | tx ty 1 |
struct AffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static AffineTransform Identity() { return {}; }
    static AffineTransform Rotation(double radians);
    // this, then other.
    AffineTransform Concat(const AffineTransform& other) const;
    // The identity for a transform that cannot be inverted.
    AffineTransform Inverted() const;
    Point Apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool IsIdentity() const { return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && tx == 0.0 && ty == 0.0; }
};

enum InterfaceOrientation : int32_t
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

constexpr uint32_t OrientationMask(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? 1u << orientation : 0u;
}
inline constexpr uint32_t kOrientationMaskAll = 30;  // the four orientations

constexpr bool IsPortrait(int orientation)
{
    return orientation == kOrientationPortrait || orientation == kOrientationPortraitUpsideDown;
}
constexpr bool IsLandscape(int orientation)
{
    return orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
}

// The angle of the interface in orientation o against portrait, in quarter
// turns counter-clockwise: 0 for 1, 2 for 2, 1 for 3, -1 for 4 (0 otherwise).
int OrientationQuarterTurns(int orientation);
// The rotation that turns the interface from one orientation to another
// (what a rotation's coordinator reports as its target transform).
AffineTransform RotationBetweenOrientations(int from, int to);

}  // namespace host
