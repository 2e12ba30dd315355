#pragma once
// The literal outlines of the shape library: constant tables of points in
// outline space (x to the right, y up, origin at the shape's centre), one
// source file per set. The library turns them into meshes (ShapeLibrary.h);
// the tests read them as they stand and check each table's point counts,
// bounds and telling rows. Plain constants, no runtime.
//
// A piece is one closed path (open where it says so) in drawing order and
// the fill mode it is filled in (PointPath::CreateFill: 0 a fan from the
// first point, 1 a fan from the bounding box's centre, 2 the triangulated
// simple polygon). Pieces of one mesh are listed in the order they are
// merged. Points repeated in a table are part of the data.
//
// Sets and their files:
//   asset icons, kinds 1-4 and 6-9          AssetIconOutlines.cpp
//   padlocks, open and closed               PadlockOutlines.cpp
//   playback icons                          PlaybackIconOutlines.cpp
//   the emblem                              EmblemOutline.cpp
//   station symbols                         StationOutlines.cpp
//   interface icons                         IconOutlines.cpp

#include <cstdint>
#include <span>

namespace Game::ShapeOutlines
{

struct Point
{
    float x;
    float y;
};

struct Piece
{
    const char* name;
    std::span<const Point> points;
    std::int32_t fillMode;
    bool closed = true;
};

// ---- Asset icons ------------------------------------------------------------------------

// Every point of an asset icon is multiplied by this when it is added.
inline constexpr float kAssetIconScale = 1.84f;

struct AssetIconShape
{
    std::int32_t kind;
    const char* picture;
    // The first mesh: the main outline, with `mainParts` merged into it
    // (kind 7's arch stones).
    Piece main;
    std::span<const Piece> mainParts;
    // The second mesh, in the other colour: the detail pieces merged into
    // the first of them; empty for the kinds of one mesh.
    std::span<const Piece> details;
};

// Kinds 1, 2, 3, 4, 6, 7, 8 and 9 in that order (0 and 5 have no icon).
extern const std::span<const AssetIconShape> kAssetIconShapes;

// ---- Padlocks ---------------------------------------------------------------------------

// The open padlock: body and free-standing shackle in one outline.
extern const Piece kOpenPadlock;
// The closed padlock: the body, then the shackle merged into it.
extern const Piece kClosedPadlockBody;
extern const Piece kClosedPadlockShackle;

// ---- Playback icons ---------------------------------------------------------------------

struct PlaybackIcon
{
    const char* picture;
    // Rectangles of 4 points and triangles of 3, every one in fill mode 1.
    std::span<const Piece> pieces;
};

// Pause, play, fast forward, skip to end, skip to start.
extern const std::span<const PlaybackIcon> kPlaybackIcons;

// ---- The emblem -------------------------------------------------------------------------

// The nine stroked lines, in merge order.
extern const std::span<const Piece> kEmblemLines;
// The filled disc merged after them.
extern const Piece kEmblemDisc;

// ---- Station symbols -------------------------------------------------------------------

// One outline of a station type in units of the size s it is built at: a row
// (x, y) becomes (x scale s, ((y + shiftBefore) scale + shiftAfter) s).
// Every outline runs clockwise. The circle (type 1) has no rows: its points
// lie on kStationCircleRadius from the top, CircleSegments of them for the
// station variant and half as many (rounded up) for the small one.
struct StationOutline
{
    std::int32_t type;
    // 0 the station symbol, 1 the small symbol.
    std::int32_t variant;
    std::span<const Point> points;
    float scale = 1.0f;
    float shiftBefore = 0.0f;
    float shiftAfter = 0.0f;
};

inline constexpr float kStationCircleRadius = 0.55f;

// Both variants of the types 1, 2, 4, 8, 16, 32, 64, 128, 256 and 512.
extern const std::span<const StationOutline> kStationOutlines;

// ---- Interface icons --------------------------------------------------------------------

// The body, then the head.
extern const std::span<const Piece> kWalkerIcon;
// By flip: 0 pointing right, 1 pointing left.
extern const std::span<const Piece> kTriangleIcons;
// Before its 45-degree turn.
extern const Piece kCrossIcon;
extern const Piece kCameraBody;
// The back figure's shoulders, the front bust, the back figure's head.
extern const std::span<const Piece> kPeopleIcon;
extern const Piece kKeyholePanel;
// The keyhole's bar, the band, the keyhole's dot.
extern const std::span<const Piece> kKeyholeDetails;
// The axes, then the line.
extern const std::span<const Piece> kLineGraphIcon;
extern const Piece kVideoCameraIcon;
// The right tail, the disc, the left tail.
extern const std::span<const Piece> kMedalIcon;
// The box, then the arrow.
extern const std::span<const Piece> kShareIcon;
extern const Piece kSpeakerIcon;
extern const Piece kMutedSpeakerFrame;
// The two parts of the inside: below and above the slash.
extern const std::span<const Piece> kMutedSpeakerInside;
extern const Piece kMoonIcon;
// The disc, then the eight rays.
extern const std::span<const Piece> kSunIcon;
// The three bars, each point multiplied by kBarChartScale when it is added.
extern const std::span<const Piece> kBarChartIcon;
inline constexpr float kBarChartScale = 0.5f;
// An open line, stroked.
extern const Piece kCheckMark;

}  // namespace Game::ShapeOutlines
