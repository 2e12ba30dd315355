// FillVerticesTransformed and FillVertexColours: transformed positions and
// offsets, alpha products, unindexed output in index order, and the refusal
// (with nothing written) of calls whose counts, indices or output range are
// out of bounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/TransformedFill.h"

namespace transformed_fill_tests
{

// Arrays for a given number of vertices, with three floats per position and offset and four bytes
// per colour. The fillings -7 and 7 reveal which vertices a call has touched.
struct Output
{
    std::vector<float> positions, offsets;
    std::vector<std::uint8_t> colours;

    explicit Output(std::int32_t vertices)
        : positions(3 * vertices, -7.0f), offsets(3 * vertices, -7.0f), colours(4 * vertices, 7)
    {
    }
    // Derived from the array itself, so the limit handed to the fill matches the memory behind it.
    std::int32_t Capacity() const { return static_cast<std::int32_t>(positions.size() / 3); }
};

// Input with two floats per point and per offset and one alpha per point. The indices choose the
// points and their order in the output.
struct Shape
{
    std::vector<float> points, offsets;
    std::vector<std::int32_t> alphas, indices;
};

// A point maps to (a * x + c * y + tx, b * x + d * y + ty). The rotation {0, 1, -1, 0, 0, 0} takes
// (1, 0) to (0, 1).
struct Matrix
{
    float a, b, c, d, tx, ty;
};

constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

// The colour is fixed at 10, 20, 30, which the colour checks rely on. The third coordinate 50
// expected in positions is not an argument here; the fill supplies it.
void Fill(Output& out, std::int32_t start, const Shape& shape, Matrix m, float offsetScale, std::uint8_t alpha,
          std::int32_t pointCount = -1)
{
    // A negative count stands for the shape's own. An explicit one lets a test claim more points
    // than the shape holds.
    if (pointCount < 0)
        pointCount = static_cast<std::int32_t>(shape.alphas.size());
    FillVerticesTransformed(out.positions.data(), out.offsets.data(), out.colours.data(), start, shape.points.data(),
                            shape.offsets.data(), shape.alphas.data(), pointCount, m.a, m.b, m.c, m.d, m.tx, m.ty,
                            offsetScale, shape.indices.data(), static_cast<std::int32_t>(shape.indices.size()), 10, 20,
                            30, alpha, out.Capacity());
}

std::vector<std::string> s_Reports;

void CaptureReport(const char* message)
{
    s_Reports.push_back(message);
}

// Installs the capturing handler for one scope. The destructor puts the previous one back even if
// a fatal assertion leaves the test early.
struct CaptureReports
{
    NativePlugins::PluginReportHandler previous = NativePlugins::SetPluginReportHandler(&CaptureReport);
    CaptureReports() { s_Reports.clear(); }
    ~CaptureReports() { NativePlugins::SetPluginReportHandler(previous); }
};

// Offsets go through the linear part of the matrix and the scale, but not the translation. Under
// the rotation (0.5, 0.25) becomes (-0.25, 0.5). The values have exact binary forms, so equality
// needs no tolerance.
TEST(TransformedFill, TransformsPointsAndOffsets)
{
    struct Case
    {
        const char* name;
        Matrix m;
        float offsetScale;
        std::vector<float> position, offset;  // of the one vertex written
    };
    const Shape shape{{1, 0}, {0.5f, 0.25f}, {255}, {0}};
    const std::vector<Case> cases = {
        {"identity, offsets doubled", kIdentity, 2, {1, 0, 50}, {1, 0.5f, 0}},
        {"rotation by 90", {0, 1, -1, 0, 0, 0}, 1, {0, 1, 50}, {-0.25f, 0.5f, 0}},
        {"translation leaves offsets", {1, 0, 0, 1, 5, 6}, 1, {6, 6, 50}, {0.5f, 0.25f, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Output out(1);
        Fill(out, 0, shape, c.m, c.offsetScale, 255);
        EXPECT_EQ(out.positions, c.position);
        EXPECT_EQ(out.offsets, c.offset);
    }
}

// The result is the product over 255: 100 * 100 / 255 is 39.2 and is stored as 39. Both functions
// must give the same bytes, or recolouring would change a shape that was filled before.
TEST(TransformedFill, MultipliesAlphas)
{
    struct Case
    {
        std::uint8_t colourAlpha;
        std::int32_t pointAlpha;
        std::uint8_t expected;
    };
    for (const Case& c : std::vector<Case>{{255, 200, 200}, {128, 255, 128}, {100, 100, 39}, {0, 255, 0}})
    {
        // Without the cast, the 8-bit alpha would be printed as a character.
        SCOPED_TRACE(testing::Message() << int(c.colourAlpha) << " x " << c.pointAlpha);
        Output out(1);
        Fill(out, 0, Shape{{0, 0}, {0, 0}, {c.pointAlpha}, {0}}, kIdentity, 1, c.colourAlpha);
        EXPECT_EQ(out.colours, (std::vector<std::uint8_t>{10, 20, 30, c.expected}));
        Output recoloured(1);
        const std::int32_t index = 0;
        FillVertexColours(recoloured.colours.data(), 0, &c.pointAlpha, 1, &index, 1, 10, 20, 30, c.colourAlpha, 1);
        EXPECT_EQ(recoloured.colours, out.colours);
    }
}

TEST(TransformedFill, WritesOneVertexPerIndexFromTheStart)
{
    // Four points and six indices: points 0 and 2 are used twice and must be written out twice.
    const Shape quad{{0, 0, 1, 0, 1, 1, 0, 1}, std::vector<float>(8, 0.0f), {255, 128, 64, 32}, {0, 1, 2, 0, 2, 3}};
    Output out(8);
    // Six indices from start 1 fill vertices 1 to 6 of the eight.
    Fill(out, 1, quad, kIdentity, 1, 255);
    // Vertex 0 and vertex 7 lie outside the range and keep their contents.
    EXPECT_EQ(std::vector<float>(out.positions.begin(), out.positions.begin() + 3), std::vector<float>(3, -7.0f));
    // Vertex 7 begins at float 3 * 7 = 21.
    EXPECT_EQ(std::vector<float>(out.positions.begin() + 21, out.positions.end()), std::vector<float>(3, -7.0f));
    const std::vector<float> expected = {0, 0, 50, 1, 0, 50, 1, 1, 50, 0, 0, 50, 1, 1, 50, 0, 1, 50};
    EXPECT_EQ(std::vector<float>(out.positions.begin() + 3, out.positions.begin() + 21), expected);
    // The alpha of vertex v is byte 4 * v + 3, so vertices 1 to 6 have theirs at 7 to 27.
    const std::vector<std::uint8_t> alphas = {out.colours[7],  out.colours[11], out.colours[15],
                                              out.colours[19], out.colours[23], out.colours[27]};
    EXPECT_EQ(alphas, (std::vector<std::uint8_t>{255, 128, 64, 255, 64, 32}));
}

// In {0, 1, 0} the first index is valid, yet nothing may be written, so the indices must be
// checked before the first write. An empty index list is no error and leaves the output as it was.
TEST(TransformedFill, RefusesCallsOutOfBoundsAndWritesNothing)
{
    struct Case
    {
        const char* name;
        Shape shape;
        std::int32_t start;
        std::int32_t pointCount;  // -1: the shape's
        bool refused;
    };
    // The output holds 4 vertices, so start 2 with three indices would end at 5. The last case
    // claims more points than its arrays hold and has no indices, so the count alone must cause
    // the refusal.
    const std::vector<Case> cases = {
        {"no indices", {{0, 0}, {0, 0}, {255}, {}}, 0, -1, false},
        {"no points, no indices", {{}, {}, {}, {}}, 0, -1, false},
        {"index past the points", {{0, 0}, {0, 0}, {255}, {0, 1, 0}}, 0, -1, true},
        {"negative index", {{0, 0}, {0, 0}, {255}, {0, -1, 0}}, 0, -1, true},
        {"range past the output", {{0, 0}, {0, 0}, {255}, {0, 0, 0}}, 2, -1, true},
        {"negative start", {{0, 0}, {0, 0}, {255}, {0}}, -1, -1, true},
        {"too many points", {{0, 0}, {0, 0}, {255}, {}}, 0, NativePlugins::kMaxFillPoints + 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so reports of one case are not counted in the next.
        CaptureReports capture;
        Output out(4);
        const Output untouched(4);
        Fill(out, c.start, c.shape, kIdentity, 1, 255, c.pointCount);
        // Holds for accepted cases too, since those have no indices and thus no vertices to write.
        EXPECT_EQ(out.positions, untouched.positions);
        EXPECT_EQ(out.colours, untouched.colours);
        EXPECT_EQ(s_Reports.size(), c.refused ? 1u : 0u);
    }
}

}  // namespace transformed_fill_tests
