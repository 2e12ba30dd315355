/*
 * Converts interface orientation numbers to rotations and back, and turns views with the result.
 * Nothing is stored here: OrientView reads the controller's current orientation, picks the view's
 * new transform and derives the new bounds from the step between the old transform and the new
 * one.
 */
#include "Classes/UI/Orientation.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "Classes/ShellFlags.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"

host::AffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
    case 2: return host::AffineTransform::Rotation(std::numbers::pi);
    case 3: return host::AffineTransform::Rotation(std::numbers::pi / 2);
    case 4: return host::AffineTransform::Rotation(-std::numbers::pi / 2);
    default: return host::AffineTransform::Identity();
    }
}

host::AffineTransform TransformBetweenOrientations(int from, int to)
{
    return TransformForOrientation(from).Inverted().Concat(TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const host::AffineTransform& transform)
{
    // Rounding absorbs floating-point error, so a turn by pi / 2 compares equal to 90.
    const long angle = std::lround(std::atan2(transform.b, transform.a) * 180.0 / std::numbers::pi);
    if (angle == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", int(angle));
        return orientation;
    }
    // Indexed by orientation - 1 and in step with TransformForOrientation: 3 is already a quarter
    // turn, so 90 more makes a half turn and kQuarter[2] gives 2.
    constexpr int kQuarter[4] = {3, 4, 2, 1};
    constexpr int kHalf[4] = {2, 1, 4, 3};
    constexpr int kMinusQuarter[4] = {4, 3, 1, 2};
    switch (angle)
    {
    case 90: return kQuarter[orientation - 1];
    case 180:
    case -180: return kHalf[orientation - 1];
    case -90: return kMinusQuarter[orientation - 1];
    default: return orientation;
    }
}

int ClampOrientation(int orientation)
{
    // Zero and negative values pass through unchanged.
    return orientation > 4 ? 1 : orientation;
}

int ControllerOrientation(const host::ViewController* controller)
{
    const int orientation = controller != nullptr ? controller->GetInterfaceOrientation() : 1;
    return orientation >= 5 ? 1 : orientation;
}

void OrientView(const host::ViewController* controller, host::View& view, int orientation)
{
    // From 8.0 on the turn is relative to the controller: with the controller at 3, showing 1
    // takes -pi/2.
    const host::AffineTransform transform =
        GetShellFlags().osAtLeast8_0 ? TransformBetweenOrientations(ControllerOrientation(controller), orientation)
                                     : TransformForOrientation(orientation);
    // The step from the old transform to the new, so repeating a call keeps the size. A quarter
    // turn takes 320 x 568 to -568 x 320, hence the absolute values below.
    const host::AffineTransform m = view.GetTransform().Inverted().Concat(transform);
    const host::Size size = view.GetBounds().size;
    view.SetTransform(transform);
    view.SetBounds(
        {{0.0, 0.0},
         {std::fabs(size.width * m.a + size.height * m.c), std::fabs(size.width * m.b + size.height * m.d)}});
}
