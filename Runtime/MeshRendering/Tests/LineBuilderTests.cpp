// The line renderer's strip builder: how many vertices each kind of line
// writes, where the texture coordinates and colours fall along it, the order
// of caps and pairs, and the corner offsets.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/MeshRendering/LineRenderer/LineBuilder.h"
#include "Runtime/MeshRendering/LineRenderer/LineParameters.h"

namespace
{
// A line in the plane of its transform (alignment 1), identity matrices:
// strip points are the positions themselves.
struct FlatLine
{
    // Members are initialised before the constructor's body runs, so parameters already exists
    // here although it is declared further down.
    FlatLine() { parameters.alignment = 1; }

    // Builds the strip into a buffer that is larger than the counted size by spare vertices. A
    // builder that writes too many then returns a larger number instead of being stopped by the
    // buffer's end, and the callers' size checks see it.
    std::vector<LineVertex> Build(const std::vector<Vector3f>& positions, bool closed, uint32_t spare = 16)
    {
        const uint64_t count = CountLineVertices(uint32_t(positions.size()), parameters.numCornerVertices,
                                                 parameters.numCapVertices, closed);
        std::vector<LineVertex> out(size_t(count) + spare);
        const uint32_t written =
            LineBuilder::BuildStrip(out.data(), uint32_t(out.size()), parameters, Matrix4x4f::identity,
                                    Matrix4x4f::identity, positions.data(), uint32_t(positions.size()), closed);
        // BuildStrip returns how many vertices it wrote; cutting the buffer to that number removes
        // the untouched spare ones.
        out.resize(written);
        return out;
    }

    LineParameters parameters{kMemTempAlloc};
};

// Integer division makes x and y grow in turn: (0, 0), (3, 0), (3, 3), (6, 3). Each inner point is
// therefore a right-angle corner, and no two neighbours coincide.
std::vector<Vector3f> Staircase(int points)
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < points; ++i)
        positions.push_back(Vector3f(float((i + 1) / 2) * 3.0f, float(i / 2) * 3.0f, 0.0f));
    return positions;
}

std::vector<float> Us(const std::vector<LineVertex>& vertices)
{
    std::vector<float> us;
    for (const LineVertex& vertex : vertices)
        us.push_back(vertex.u);
    return us;
}
}  // namespace

// Callers size their buffers with CountLineVertices, so the count and what BuildStrip writes must
// agree, and both are held against a number worked out by hand.
TEST(LineBuilder, EveryKindOfLineWritesExactlyTheVerticesItCounts)
{
    struct Row
    {
        const char* name;
        int points;
        int corners;
        int caps;
        bool closed;
        uint64_t expected;
    };
    // A point takes a pair of vertices, and a closed line one more pair: 2 * (3 + 1) = 8. Rounding
    // adds 2 * corners per rounded point: four open points have two inner ones, so 8 + 2 * 2 * 2 =
    // 16. Closed with corners 2 it is 8 + 2 * 2 * 4 = 24. A cap of 3 adds 2 * (3 + 2) = 10 at each
    // end.
    const Row rows[] = {
        {"two points", 2, 0, 0, false, 4},
        {"caps 3 on two points (10 at each end)", 2, 0, 3, false, 24},
        {"corners 2 on four points", 4, 2, 0, false, 16},
        {"closed three points", 3, 0, 0, true, 8},
        {"closed three points, corners 2: the seam rounded twice", 3, 2, 0, true, 24},
        {"corners 500 taken as 90", 3, 500, 0, false, 6 + 180},
        {"caps on a closed line are none", 3, 0, 4, true, 8},
        {"one point", 1, 0, 0, false, 0},
    };
    for (const Row& row : rows)
    {
        FlatLine line;
        line.parameters.numCornerVertices = row.corners;
        line.parameters.numCapVertices = row.caps;
        const std::vector<Vector3f> positions = Staircase(row.points);
        EXPECT_EQ(CountLineVertices(uint32_t(row.points), row.corners, row.caps, row.closed), row.expected) << row.name;
        const std::vector<LineVertex> written = line.Build(positions, row.closed);
        EXPECT_EQ(written.size(), row.expected) << row.name;
        for (const LineVertex& vertex : written)
            ASSERT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y)) << row.name;
    }
    // Never past the space given.
    FlatLine line;
    // With caps this line would need 24 vertices. Given room for 5, the builder stops there and
    // returns 5.
    line.parameters.numCapVertices = 3;
    std::vector<LineVertex> out(5);
    const std::vector<Vector3f> two = Staircase(2);
    EXPECT_EQ(LineBuilder::BuildStrip(out.data(), 5, line.parameters, Matrix4x4f::identity, Matrix4x4f::identity,
                                      two.data(), 2, false),
              5u);
}

TEST(LineBuilder, TextureModesPlaceUAndTheColourParameterAlongTheLine)
{
    const std::vector<Vector3f> ten = {Vector3f(0, 0, 0), Vector3f(10, 0, 0)};
    {
        FlatLine line;
        const std::vector<LineVertex> strip = line.Build(ten, false);
        // The default mode stretches the texture once over the line. Both vertices of a pair share
        // their u, so each value appears twice.
        EXPECT_EQ(Us(strip), (std::vector<float>{0, 0, 1, 1}));
        // v is 1 on one side and 0 on the other, width 1, white.
        EXPECT_EQ(strip[0].v, 1.0f);
        EXPECT_EQ(strip[1].v, 0.0f);
        EXPECT_NEAR(std::fabs(strip[0].position.y - strip[1].position.y), 1.0f, 1e-5f);
        EXPECT_EQ(strip[3].color, ColorRGBA32(255, 255, 255, 255));
    }
    {
        FlatLine line;
        line.parameters.textureMode = kLineTextureTile;
        EXPECT_EQ(Us(line.Build(ten, false)), (std::vector<float>{0, 0, 10, 10}));
    }
    {
        // Repeat per segment on five points: u is the index, t steps by a
        // quarter (seen through a black-to-white gradient).
        FlatLine line;
        line.parameters.textureMode = kLineTextureRepeatPerSegment;
        const Gradient::ColorKey keys[] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
        line.parameters.colorGradient.SetColorKeys(keys, 2);
        std::vector<Vector3f> five;
        for (int i = 0; i < 5; ++i)
            five.push_back(Vector3f(float(i), 0, 0));
        const std::vector<LineVertex> strip = line.Build(five, false);
        ASSERT_EQ(strip.size(), 10u);
        // The gradient is read at 0, 0.25, 0.5, 0.75 and 1, and the result is rounded to bytes:
        // 0.25 * 255 = 63.75 becomes 64, and 0.75 * 255 = 191.25 becomes 191.
        const int reds[] = {0, 64, 128, 191, 255};
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(strip[size_t(2 * i)].u, float(i));
            EXPECT_EQ(strip[size_t(2 * i)].color.r, reds[i]) << "point " << i;
        }
    }
    {
        // Distributed per segment on a closed square: strip points 1..n+1 at
        // i / (n + 2).
        FlatLine line;
        line.parameters.textureMode = kLineTextureDistributePerSegment;
        const std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(4, 4, 0),
                                              Vector3f(0, 4, 0)};
        const std::vector<LineVertex> strip = line.Build(square, true);
        // Four points and the closing one make five pairs. With n = 4 the divisor is 6, so u runs
        // from 1/6 to 5/6 and reaches neither 0 nor 1.
        ASSERT_EQ(strip.size(), 10u);
        for (int i = 1; i <= 5; ++i)
            EXPECT_FLOAT_EQ(strip[size_t(2 * (i - 1))].u, float(i) / 6.0f) << "strip point " << i;
        // The closing pair repeats the first one: the ribbon closes.
        EXPECT_NEAR(strip[8].position.x, strip[0].position.x, 1e-5f);
        EXPECT_NEAR(strip[8].position.y, strip[0].position.y, 1e-5f);
    }
}

TEST(LineBuilder, CapsSurroundTheEndPairs)
{
    FlatLine line;
    line.parameters.numCapVertices = 3;
    const std::vector<LineVertex> strip = line.Build({Vector3f(0, 0, 0), Vector3f(10, 0, 0)}, false);
    // Ten vertices of start cap, two pairs for the points and ten vertices of end cap.
    ASSERT_EQ(strip.size(), 24u);
    // Start cap: rim and centre alternate, the rim sweeping v from 0 to 1.
    for (int k = 0; k < 5; ++k)
    {
        // In the start cap the even vertices lie on the rim and the odd ones in the centre. The
        // five rim vertices have v at 0, 0.25, 0.5, 0.75 and 1.
        const LineVertex& centre = strip[size_t(2 * k + 1)];
        EXPECT_EQ(centre.v, 0.5f);
        EXPECT_NEAR(centre.position.x, 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(strip[size_t(2 * k)].v, float(k) / 4.0f);
    }
    // Then the two pairs, then the end cap around the last point.
    EXPECT_EQ(strip[10].v, 1.0f);
    EXPECT_EQ(strip[11].v, 0.0f);
    EXPECT_EQ(strip[13].position.x, 10.0f);
    // The end cap has the opposite order: even vertices are the centre at (10, 0), odd ones lie on
    // the rim, half the width of 1 away from it.
    for (size_t i = 14; i < 24; ++i)
        EXPECT_NEAR(std::hypot(strip[i].position.x - 10.0f, strip[i].position.y), i % 2 == 0 ? 0.0f : 0.5f, 1e-5f)
            << "vertex " << i;
}

// The two inputs are the normals of the segments that meet, and the result is in half widths. It
// is the point whose projection on both normals is 1, where the offset edges cross.
TEST(LineBuilder, CornerOffsetsMeetTheOffsetEdgesWithinLimits)
{
    struct Row
    {
        const char* name;
        Vector2f a, b;
        Vector2f expected;
    };
    // For 45 degrees the first normal demands y = 1 and the second s * (x + 1) = 1, which gives x
    // = 0.41421.
    const float s = std::sqrt(0.5f);
    const Row rows[] = {
        {"straight", Vector2f(0, 1), Vector2f(0, 1), Vector2f(0, 1)},
        {"U-turn: the plain normal", Vector2f(0, 1), Vector2f(0, -1), Vector2f(0, 1)},
        {"right angle: the mitre point", Vector2f(0, 1), Vector2f(1, 0), Vector2f(1, 1)},
        {"45 degrees", Vector2f(0, 1), Vector2f(s, s), Vector2f(0.41421f, 1)},
    };
    for (const Row& row : rows)
    {
        const Vector2f offset = LineBuilder::MiterOffset(row.a, row.b);
        EXPECT_NEAR(offset.x, row.expected.x, 1e-3f) << row.name;
        EXPECT_NEAR(offset.y, row.expected.y, 1e-3f) << row.name;
    }
    // A very sharp corner is limited to 4 half widths.
    const float angle = 3.1f;
    // The normals are 3.1 radians apart, so the unlimited offset would be 1 / cos(1.55), about 48
    // half widths long.
    const Vector2f sharp = LineBuilder::MiterOffset(Vector2f(0, 1), Vector2f(std::sin(angle), std::cos(angle)));
    EXPECT_NEAR(std::hypot(sharp.x, sharp.y), 4.0f, 1e-4f);
}

TEST(LineBuilder, CoincidentPointsAndCameraFacingLinesStayFinite)
{
    LineParameters parameters(kMemTempAlloc);  // alignment 0: faces the camera
    // Three equal points give segments of length zero, which have no direction. Dividing by that
    // length would yield values that are not finite and would spread into the vertices.
    const std::vector<Vector3f> same = {Vector3f(1, 1, 5), Vector3f(1, 1, 5), Vector3f(1, 1, 5)};
    std::vector<LineVertex> out(8);
    Matrix4x4f view;
    // The two matrices must be inverses of each other. The view moves z = 5 to -5 in camera space,
    // and back undoes the shift.
    view.SetTranslate(Vector3f(0, 0, -10));
    Matrix4x4f back;
    back.SetTranslate(Vector3f(0, 0, 10));
    ASSERT_EQ(LineBuilder::BuildStrip(out.data(), 8, parameters, view, back, same.data(), 3, false), 6u);
    // Three points write six vertices; the last two of the buffer are not part of the strip.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(out[i].position.x) && std::isfinite(out[i].position.y)) << i;
}
