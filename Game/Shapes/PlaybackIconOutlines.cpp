// The playback-control icons, one unit high: rectangles and triangles, each
// filled from its centre. They are not scaled when built; fast forward
// reaches x 1.02 and is not centred on the origin.

#include "Game/Shapes/ShapeOutlines.h"

namespace Game::ShapeOutlines
{
namespace
{

// The points of every piece here run clockwise with y upward; keep that direction when adding one.
constexpr Point kPauseLeft[] = {{-0.07f, -0.5f}, {-0.385f, -0.5f}, {-0.385f, 0.5f}, {-0.07f, 0.5f}};
constexpr Point kPauseRight[] = {{0.385f, -0.5f}, {0.07f, -0.5f}, {0.07f, 0.5f}, {0.385f, 0.5f}};
constexpr Point kPlay[] = {{-0.39f, 0.5f}, {0.61f, 0.0f}, {-0.39f, -0.5f}};
// Both triangles are 0.81 wide; the second is the first moved right by 0.86, which leaves a gap of
// 0.05.
constexpr Point kForwardFirst[] = {{-0.65f, 0.5f}, {0.16f, 0.0f}, {-0.65f, -0.5f}};
constexpr Point kForwardSecond[] = {{0.21f, 0.5f}, {1.02f, 0.0f}, {0.21f, -0.5f}};
constexpr Point kToEndFirst[] = {{-0.86f, 0.5f}, {-0.05f, 0.0f}, {-0.86f, -0.5f}};
constexpr Point kToEndSecond[] = {{0.0f, 0.5f}, {0.81f, 0.0f}, {0.0f, -0.5f}};
// The bar starts at x 0.81, where the second triangle's tip ends, so the icon spans -0.86 to 0.86.
constexpr Point kToEndBar[] = {{0.81f, -0.5f}, {0.81f, 0.5f}, {0.86f, 0.5f}, {0.86f, -0.5f}};
// Skip to start is skip to end mirrored in x, with the points reordered to stay clockwise.
constexpr Point kToStartBar[] = {{-0.86f, -0.5f}, {-0.86f, 0.5f}, {-0.81f, 0.5f}, {-0.81f, -0.5f}};
constexpr Point kToStartFirst[] = {{0.0f, -0.5f}, {-0.81f, 0.0f}, {0.0f, 0.5f}};
constexpr Point kToStartSecond[] = {{0.86f, -0.5f}, {0.05f, 0.0f}, {0.86f, 0.5f}};

// The names label the error Fill reports, once per name, so each piece needs its own.
constexpr Piece kPause[] = {
    {"pause, left bar", kPauseLeft, 1},
    {"pause, right bar", kPauseRight, 1},
};
constexpr Piece kPlayPieces[] = {
    {"play", kPlay, 1},
};
constexpr Piece kForward[] = {
    {"fast forward, first triangle", kForwardFirst, 1},
    {"fast forward, second triangle", kForwardSecond, 1},
};
constexpr Piece kToEnd[] = {
    {"skip to end, first triangle", kToEndFirst, 1},
    {"skip to end, second triangle", kToEndSecond, 1},
    {"skip to end, bar", kToEndBar, 1},
};
constexpr Piece kToStart[] = {
    {"skip to start, bar", kToStartBar, 1},
    {"skip to start, first triangle", kToStartFirst, 1},
    {"skip to start, second triangle", kToStartSecond, 1},
};

// The position is the icon's index, 0 for pause to 4 for skip to start; reordering changes what
// callers of CreatePlaybackIconNode get.
constexpr PlaybackIcon kPlaybackTable[] = {
    {"pause", kPause},       {"play", kPlayPieces},       {"fast forward", kForward},
    {"skip to end", kToEnd}, {"skip to start", kToStart},
};

}  // namespace

const std::span<const PlaybackIcon> kPlaybackIcons(kPlaybackTable);

}  // namespace Game::ShapeOutlines
