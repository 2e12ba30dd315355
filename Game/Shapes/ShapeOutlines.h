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

struct AssetIcon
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
extern const std::span<const AssetIcon> kAssetIcons;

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

}  // namespace Game::ShapeOutlines
