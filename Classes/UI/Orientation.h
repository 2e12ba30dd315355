#pragma once
// Orientation utilities of the view controllers. Orientation numbers are the
// interface orientations: 1 portrait, 2 portrait upside down, 3 landscape
// right, 4 landscape left (0 unknown); the mask of o is 1 << o.

#include "Platform/Host/Geometry.h"

namespace host
{
class View;
class ViewController;
}  // namespace host

// Rotation by pi for 2, pi/2 for 3, -pi/2 for 4, identity otherwise.
host::AffineTransform TransformForOrientation(int orientation);
// The inverse of from's transform, then to's.
host::AffineTransform TransformBetweenOrientations(int from, int to);
// The orientation o becomes under a transform of quarter turns: the angle
// atan2(b, a) in whole degrees (halves away from zero) — 0 keeps o, 90,
// 180 (or -180) and -90 turn it. An o outside 1-4 prints
// "rotation unhandled: %d\n" with the angle and stays; an angle that is no
// quarter turn keeps o.
int OrientationAfterTransform(int orientation, const host::AffineTransform& transform);
// Values above 4 become 1.
int ClampOrientation(int orientation);
// The controller's interface orientation, 5 and above read as 1.
int ControllerOrientation(const host::ViewController* controller);
// Turns `view` to show orientation o relative to the controller's: its
// transform becomes the new one and its bounds take the turned size.
void OrientView(const host::ViewController* controller, host::View& view, int orientation);
