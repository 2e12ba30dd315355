// NativeHelpers: the managed declarations of the candidate point filter and
// the band builder pass their arrays and out parameters through, check the
// input arrays against their counts, and send the plug-ins' refusals to the
// runtime's log.

#include <string>
#include <vector>

#include "Game/Foundation/NativeHelpers.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::native_helpers_tests
{

using Game::NativeHelpers;
using FloatArray = quarn::Ref<quarn::Array<float>>;
using OmbraEngine::Vector2;

// Points are passed as flat x, y pairs, so a list of n points needs 2n floats; {1, 1, 20, 20, 8,
// 8} is three points.
FloatArray Floats(std::initializer_list<float> values)
{
    FloatArray array = quarn::Array<float>::New(static_cast<std::int32_t>(values.size()));
    std::int32_t i = 0;
    for (float v : values)
        (*array)[i++] = v;
    return array;
}

// The start values of -5 are results that no case expects, so an output the call failed to write
// would show up in the checks.
struct Outputs
{
    std::int32_t acceptedCount = -5;
    std::int32_t bestIndex = -5;
    float bestDistanceSq = -5.0f;
};

// Bounds (0, 0, 10, 10); the excluded rectangles far away.
void Cull(const FloatArray& accepted, Outputs& out, const FloatArray& candidates, std::int32_t candidateCount,
          const FloatArray& occupied, std::int32_t occupiedCount, float minDistance, bool fallback)
{
    NativeHelpers::CullPointsToRects(accepted, out.acceptedCount, out.bestIndex, out.bestDistanceSq, candidates,
                                     candidateCount, occupied, occupiedCount, minDistance, 0, 0, 10, 10, 100, 100, 1,
                                     fallback, 1, 200, 200, 1, 1);
}

TEST(NativeHelpers, CullPointsToRectsPassesThrough)
{
    FloatArray accepted = quarn::Array<float>::New(6);
    Outputs out;
    // (1, 1) is 1 away from the occupied (1, 2), more than the 0.5 required, and is accepted. (20,
    // 20) lies outside the bounds. (8, 8) is inside and far from everything. That leaves two
    // points, packed without a gap; with the fallback off, the best index stays -1.
    Cull(accepted, out, Floats({1, 1, 20, 20, 8, 8}), 3, Floats({1, 2}), 1, 0.5f, false);
    EXPECT_EQ(out.acceptedCount, 2);
    EXPECT_EQ(out.bestIndex, -1);
    EXPECT_EQ(out.bestDistanceSq, 0.0f);  // out parameters start at 0
    EXPECT_EQ(std::vector<float>(accepted->begin(), accepted->begin() + 4), (std::vector<float>{1, 1, 8, 8}));

    // With a distance of 5 both candidates are too close to (1, 2): squared distances 1 for (1, 1)
    // and 3 * 3 + 1 * 1 = 10 for (4, 1), against 25. Nothing is accepted, so the fallback names
    // the farther one, index 1, and gives its distance still squared.
    Cull(accepted, out, Floats({1, 1, 4, 1}), 2, Floats({1, 2}), 1, 5.0f, true);
    EXPECT_EQ(out.acceptedCount, 0);
    EXPECT_EQ(out.bestIndex, 1);
    EXPECT_EQ(out.bestDistanceSq, 10.0f);

    // Null arrays are empty.
    Cull(nullptr, out, nullptr, 0, nullptr, 0, 1.0f, true);
    EXPECT_EQ(out.acceptedCount, 0);
    // Even with the fallback on, no candidates means no best index.
    EXPECT_EQ(out.bestIndex, -1);
}

TEST(NativeHelpers, CullPointsToRectsChecksItsArrays)
{
    FloatArray accepted = quarn::Array<float>::New(6);
    Outputs out;
    // Three inputs shorter than their counts: 3 floats for two candidates, one occupied point
    // where two are claimed, and a null array, which has room for none, with a count of 1. These
    // raise on the managed side, unlike the short output below, which is refused with a log
    // report.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] {
        Cull(accepted, out, Floats({1, 1, 2}), 2, nullptr, 0, 1.0f, false);
    }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] {
        Cull(accepted, out, Floats({1, 1}), 1, Floats({1, 1}), 2, 1.0f, false);
    }));
    EXPECT_TRUE(
        Raises<quarn::ArgumentOutOfRangeException>([&] { Cull(accepted, out, nullptr, 1, nullptr, 0, 1.0f, false); }));

    // An output too small: the plug-in refuses and reports; the outputs keep
    // their start values.
    static std::vector<std::string> s_Reports;
    // Static, so the lambda below can reach the list without a capture; cleared because a static
    // keeps its contents if the test runs again in the same process.
    s_Reports.clear();
    quarn::LogHandler previous = quarn::SetLogHandler([](quarn::LogSeverity severity, const char* message) {
        if (severity == quarn::LogSeverity::Error)
            s_Reports.push_back(message);
    });
    // Three floats hold one whole point, and two candidates might both be accepted. The refusal
    // goes by the number of candidates, before it is known how many would pass.
    Cull(quarn::Array<float>::New(3), out, Floats({1, 1, 2, 2}), 2, nullptr, 0, 1.0f, false);
    // Put back before the checks, so the handler doesn't outlive this call and collect reports
    // from other tests.
    quarn::SetLogHandler(previous);
    EXPECT_EQ(out.acceptedCount, 0);
    // 0 here and not -1: a refused call leaves the value the out parameter was started with, so a
    // best index of 0 alone doesn't prove that a candidate was found.
    EXPECT_EQ(out.bestIndex, 0);
    EXPECT_EQ(out.bestDistanceSq, 0.0f);
    EXPECT_EQ(s_Reports,
              (std::vector<std::string>{"CullPointsToRects: 2 candidates do not fit an output of 1 points; refused"}));
}

// The band of two points: four vertices, the caller's counts carried on.
TEST(NativeHelpers, BuildThickPolylinePassesThrough)
{
    auto positions = quarn::Array<Vector2>::New(20);
    auto normals = quarn::Array<Vector2>::New(20);
    auto alphas = quarn::Array<std::int32_t>::New(20);
    auto indices = quarn::Array<std::int32_t>::New(20);
    // The third point lies beyond the count of 2 passed below and must have no effect on the band.
    auto points = quarn::Array<Vector2>::From({Vector2(0, 0), Vector2(0, 10), Vector2(99, 99)});
    // Both counts are read and then advanced: one vertex and two indices count as already used, so
    // new data goes in from vertex 1 and index 2. Four vertices and six indices bring them to 5
    // and 8.
    std::int32_t vertexCount = 1;
    std::int32_t indexCount = 2;
    NativeHelpers::BuildThickPolyline(positions, normals, alphas, vertexCount, indices, indexCount, points, 2, false,
                                      false);
    EXPECT_EQ(vertexCount, 5);
    EXPECT_EQ(indexCount, 8);
    EXPECT_TRUE((*positions)[2].Equals(Vector2(0, 10)));
    EXPECT_TRUE((*normals)[2].Equals(Vector2(-1, 0)));
    // The indices include the offset of the vertex already there: the two triangles 1, 2, 3 and 1,
    // 4, 2 share the edge between vertices 1 and 2. Numbering from 0 would tie the band to the
    // earlier vertex.
    EXPECT_EQ(std::vector<std::int32_t>(indices->begin() + 2, indices->begin() + 8),
              (std::vector<std::int32_t>{1, 2, 3, 1, 4, 2}));

    // Four points are claimed but the array has three, so the call raises instead of reading past
    // it.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] {
        NativeHelpers::BuildThickPolyline(positions, normals, alphas, vertexCount, indices, indexCount, points, 4,
                                          false, false);
    }));

    // The shortest vertex array bounds the call.
    static std::vector<std::string> s_Reports;
    s_Reports.clear();
    quarn::LogHandler previous = quarn::SetLogHandler([](quarn::LogSeverity severity, const char* message) {
        if (severity == quarn::LogSeverity::Error)
            s_Reports.push_back(message);
    });
    // Reset because the report quotes how much is already used.
    vertexCount = 0;
    indexCount = 0;
    // The alphas have 6 slots while positions and normals have 20, so 6 is the limit reported. The
    // band above took just four vertices, yet 6 are refused: the check asks for the room a segment
    // may need, not for what this one would use.
    NativeHelpers::BuildThickPolyline(positions, normals, quarn::Array<std::int32_t>::New(6), vertexCount, indices,
                                      indexCount, points, 2, false, false);
    quarn::SetLogHandler(previous);
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(s_Reports, (std::vector<std::string>{"BuildThickPolyline: 1 segments may not fit arrays of 6 vertices (0 "
                                                   "used) and 20 indices (0 used); refused"}));
}

// The decoders' sizes start at 0 on every call; the memory decoder is bounded
// by the array, whatever the unused last argument says.
TEST(NativeHelpers, RunLengthDecodersPassTheirSizesOut)
{
    auto image = quarn::Array<std::uint8_t>::New(11);
    const std::uint8_t bytes[] = {2, 0, 0, 0, 1, 0, 0, 0, 129, 6, 2};
    std::copy(std::begin(bytes), std::end(bytes), image->Data());
    std::int32_t width = -5, height = -5;
    // The last argument claims far more than the 11 bytes of the array; the decoder has to go by
    // the array's own length.
    auto* pixels = static_cast<const std::uint8_t*>(NativeHelpers::DecodeRleFromMemory(width, height, image, 1 << 20));
    // A null result must end the test here, as the pixels are read through this pointer below.
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(pixels[0], 6);
    EXPECT_EQ(pixels[1], 6);

    // Cut before its pixels: refused (with the plug-in's report) though the
    // last argument claims more bytes.
    auto cut = quarn::Array<std::uint8_t>::New(9);
    std::copy(std::begin(bytes), std::begin(bytes) + 9, cut->Data());
    static std::vector<std::string> s_Reports;
    s_Reports.clear();
    // Records every severity, so the comparison below also fails on an additional message of a
    // lower one.
    quarn::LogHandler previous =
        quarn::SetLogHandler([](quarn::LogSeverity, const char* message) { s_Reports.push_back(message); });
    EXPECT_EQ(NativeHelpers::DecodeRleFromMemory(width, height, cut, 1 << 20), nullptr);
    // Back to -5, so that the 0 found below must come from the call with the null array and not
    // from an earlier one.
    width = height = -5;
    EXPECT_EQ(NativeHelpers::DecodeRleFromMemory(width, height, nullptr, 0), nullptr);
    EXPECT_EQ(width, 0);
    quarn::SetLogHandler(previous);
    // The two refusals in call order: the cut image still has a readable header, so its size is
    // quoted, while the null array counts as an image too short even for that.
    EXPECT_EQ(s_Reports, (std::vector<std::string>{"DecodeRle: the image ends before its 2 x 1 pixels",
                                                   "DecodeRle: the image ends inside its header"}));
    width = height = -5;
    // A file that can't be opened and a null path both give a null result, with the sizes at 0 and
    // no exception.
    EXPECT_EQ(NativeHelpers::DecodeRleFromFile(width, height, quarn::Str("/no/such/page.rle")), nullptr);
    EXPECT_EQ(NativeHelpers::DecodeRleFromFile(width, height, nullptr), nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // Comes last, once no check reads the decoded pixels any more.
    NativeHelpers::FreeRleBuffer();
}

}  // namespace GameTests::native_helpers_tests
