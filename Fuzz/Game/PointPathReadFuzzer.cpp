// libFuzzer target over the binary form of the game's point paths
// (PointPath::Read). Whatever the bytes, Read either refuses them (a report
// and no path) or gives a path that writes back to the bytes it read (with
// the closed flag as 0 or 1) and reads back to the same path. The path is
// then cut into segments both ways: when its coordinates are finite and
// small enough that a squared length cannot overflow, every segment is
// finite (no NaN from a step of about zero length). The seeds in Corpus/PointPathRead are in the form
// PointPath::Write gives.

#include <cmath>

#include "Fuzz/Game/BinaryFormFuzzSupport.h"
#include "Game/Scene2D/Geometry/PointPath.h"

namespace point_path_read_fuzzer
{

constexpr const char* kTarget = "PointPathReadFuzzer";

bool Finite(OmbraEngine::Vector2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Coordinates whose squared differences stay finite in single precision.
bool Moderate(OmbraEngine::Vector2 v)
{
    return std::fabs(v.x) < 1e15f && std::fabs(v.y) < 1e15f;
}

void CheckSegments(const quarn::Ref<Game::PointPath>& path, float end, float split)
{
    quarn::Ref<Game::SegmentList> list = path->ToSegments(end, split);
    for (std::int32_t i = 0; i < list->get_Count(); ++i)
    {
        Game::Segment2D s = list->Get(i);
        if (!std::isfinite(s.GetLength()) || !Finite(s.GetDirection()))
            GameFuzz::Fail(kTarget, "a segment of moderate points is not finite");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzz::StartRuntime();

    auto stream = quarn::New<quarn::MemoryStream>(GameFuzz::BytesOf(data, size), false);
    quarn::Ref<Game::PointPath> path = Game::PointPath::Read(quarn::New<quarn::BinaryReader>(stream));
    if (!path)
        return 0;

    // What Read consumed is what Write gives, but for the flag byte.
    quarn::Ref<quarn::Array<std::uint8_t>> written = GameFuzz::Written(path);
    const std::int64_t consumed = stream->get_Position();
    if (written->Length() != consumed)
        GameFuzz::Fail(kTarget, "a path writes another number of bytes than it read");
    if (std::memcmp(written->Data(), data, 4) != 0 || (written->Data()[4] != 0) != (data[4] != 0) ||
        std::memcmp(written->Data() + 5, data + 5, static_cast<std::size_t>(consumed - 5)) != 0)
        GameFuzz::Fail(kTarget, "a path writes other bytes than it read");
    quarn::Ref<Game::PointPath> again =
        Game::PointPath::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(written, false)));
    if (!again)
        GameFuzz::Fail(kTarget, "a written path does not read back");
    if (!GameFuzz::SameBytes(written, GameFuzz::Written(again)))
        GameFuzz::Fail(kTarget, "a written path reads back to other bytes");

    for (std::int32_t i = 0; i < path->get_Count(); ++i)
        if (!Moderate(path->GetPoint(i)))
            return 0;
    const float length = path->GetLength();
    CheckSegments(path, -1.0f, 0.0f);
    if (std::isfinite(length))
        CheckSegments(path, length / 2, length / 4);
    return 0;
}

}  // namespace point_path_read_fuzzer
