// The station symbols, one outline per station type and variant: 0 the
// symbol drawn on the map, 1 the small symbol of the grids of station types.
// Rows are in units of the size the outline is built at; every outline runs
// clockwise. The circle's points are computed (ShapeLibrary::
// BuildStationOutline).

#include "Game/Shapes/ShapeOutlines.h"

namespace Game::ShapeOutlines
{
namespace
{

// 2: a triangle, apex up; the small one is equilateral.
constexpr Point kStationTriangle[] = {{0.0f, 0.67f}, {0.685f, -0.5f}, {-0.685f, -0.5f}};
constexpr Point kStationSmallTriangle[] = {{0.0f, 0.5f}, {0.57735026f, -0.5f}, {-0.57735026f, -0.5f}};

// 4: a square.
constexpr Point kStationSquare[] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};

// 8: a plus sign, in units of h (1.133 s, small 1.05 s).
constexpr Point kStationCross[] = {
    {-0.21f, 0.5f}, {0.21f, 0.5f},   {0.21f, 0.21f},   {0.5f, 0.21f},   {0.5f, -0.21f}, {0.21f, -0.21f},
    {0.21f, -0.5f}, {-0.21f, -0.5f}, {-0.21f, -0.21f}, {-0.5f, -0.21f}, {-0.5f, 0.21f}, {-0.21f, 0.21f},
};

// 16: a square on its corner, in units of d (0.635 s, small 0.55 s).
constexpr Point kStationDiamond[] = {{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}};

// 32: a leaf, a lens pointed at the lower left and the upper right.
constexpr Point kStationLeaf[] = {
    {-0.5f, -0.5f},  {-0.545f, -0.28f}, {-0.52f, -0.07f},  {-0.435f, 0.13f},  {-0.305f, 0.3f}, {-0.135f, 0.43f},
    {0.06f, 0.515f}, {0.275f, 0.54f},   {0.5f, 0.5f},      {0.545f, 0.28f},   {0.52f, 0.07f},  {0.435f, -0.13f},
    {0.305f, -0.3f}, {0.135f, -0.43f},  {-0.06f, -0.515f}, {-0.275f, -0.54f},
};

// 64: a gem, flat top, point down.
constexpr Point kStationGem[] = {{-0.68f, 0.25f}, {-0.38f, 0.48f}, {0.38f, 0.48f}, {0.68f, 0.25f}, {0.0f, -0.48f}};

// 128: a pentagon, point up; the small one in units of c (1.05 s), raised
// by 0.025 s.
constexpr Point kStationPentagon[] = {{0.0f, 0.6f}, {0.56f, 0.2f}, {0.37f, -0.5f}, {-0.37f, -0.5f}, {-0.56f, 0.2f}};
constexpr Point kStationSmallPentagon[] = {
    {0.0f, 0.5f}, {0.53f, 0.11f}, {0.32f, -0.5f}, {-0.32f, -0.5f}, {-0.53f, 0.11f}};

// 256: a hand-drawn five-pointed star; the small one regular, in units of
// e (1.075 s), raised by 0.0375 s.
constexpr Point kStationStar[] = {
    {-0.204582f, 0.296432f},  {0.006005f, 0.762774f},  {0.222491f, 0.291755f},  {0.738679f, 0.234578f},
    {0.364104f, -0.091878f},  {0.46034f, -0.632587f},  {0.008449f, -0.357198f}, {-0.448329f, -0.631366f},
    {-0.346701f, -0.095543f}, {-0.719547f, 0.232851f},
};
constexpr Point kStationSmallStar[] = {
    {0.0f, 0.52f},  {0.16f, 0.17f},    {0.54f, 0.127f},   {0.265f, -0.12f}, {0.325f, -0.52f},
    {0.0f, -0.32f}, {-0.325f, -0.52f}, {-0.265f, -0.12f}, {-0.54f, 0.127f}, {-0.16f, 0.17f},
};

// 512: a drop, a point at the top and a round bottom; the small one lowered
// by 0.1 and built at 0.95 s.
constexpr Point kStationDrop[] = {
    {-0.56554f, -0.034196f},  {0.0f, 0.627326f},        {0.580848f, -0.03506f},   {0.542502f, -0.140825f},
    {0.490697f, -0.232469f},  {0.427364f, -0.309994f},  {0.354438f, -0.373403f},  {0.273849f, -0.4227f},
    {0.187532f, -0.457885f},  {0.097419f, -0.478962f},  {0.005442f, -0.485933f},  {-0.086466f, -0.4788f},
    {-0.176372f, -0.457567f}, {-0.262344f, -0.422236f}, {-0.342448f, -0.372809f}, {-0.414753f, -0.309289f},
    {-0.477325f, -0.231679f}, {-0.528231f, -0.13998f},
};

constexpr StationOutline kStationTable[] = {
    {1, 0, {}},
    {1, 1, {}},
    {2, 0, kStationTriangle},
    {2, 1, kStationSmallTriangle},
    {4, 0, kStationSquare},
    {4, 1, kStationSquare},
    {8, 0, kStationCross, 1.133f},
    {8, 1, kStationCross, 1.05f},
    {16, 0, kStationDiamond, 0.635f},
    {16, 1, kStationDiamond, 0.55f},
    {32, 0, kStationLeaf},
    {32, 1, kStationLeaf},
    {64, 0, kStationGem},
    {64, 1, kStationGem},
    {128, 0, kStationPentagon},
    {128, 1, kStationSmallPentagon, 1.05f, 0.0f, 0.025f},
    {256, 0, kStationStar},
    {256, 1, kStationSmallStar, 1.075f, 0.0f, 0.0375f},
    {512, 0, kStationDrop},
    {512, 1, kStationDrop, 0.95f, -0.1f},
};

}  // namespace

const std::span<const StationOutline> kStationOutlines(kStationTable);

}  // namespace Game::ShapeOutlines
