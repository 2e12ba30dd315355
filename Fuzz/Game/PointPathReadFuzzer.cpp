// libFuzzer target over the binary form of the game's point paths
// (PointPath::Read). Whatever the bytes, Read either refuses them (a report
// and no path) or gives a path that writes back to the bytes it read (with
// the closed flag as 0 or 1) and reads back to the same path. The path is
// then cut into segments both ways: when its points are finite, so is every
// segment. The seeds in Corpus/PointPathRead are in the form
// PointPath::Write gives.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game/Scene2D/PointPath.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"

namespace
{

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "PointPathReadFuzzer: %s\n", what);
    std::abort();
}

// The refusals are the expected outcome: the log goes nowhere.
void DiscardLog(OmbraEngine::LogType, quarn::String*, quarn::Object*) {}

quarn::Ref<quarn::Array<std::uint8_t>> Written(const quarn::Ref<Game::PointPath>& path)
{
    auto stream = quarn::New<quarn::MemoryStream>();
    path->Write(quarn::New<quarn::BinaryWriter>(stream));
    return stream->ToArray();
}

bool Finite(OmbraEngine::Vector2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void CheckSegments(const quarn::Ref<Game::PointPath>& path, float end, float split)
{
    quarn::Ref<Game::SegmentList> list = path->ToSegments(end, split);
    for (std::int32_t i = 0; i < list->get_Count(); ++i)
    {
        Game::Segment2D s = list->Get(i);
        if (!std::isfinite(s.GetLength()) || !Finite(s.GetDirection()))
            Fail("a segment of finite points is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DiscardLog);
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        return true;
    }();
    (void)s_Started;

    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(size));
    if (size != 0)
        std::memcpy(bytes->Data(), data, size);
    auto stream = quarn::New<quarn::MemoryStream>(bytes, false);
    quarn::Ref<Game::PointPath> path = Game::PointPath::Read(quarn::New<quarn::BinaryReader>(stream));
    if (!path)
        return 0;

    // What Read consumed is what Write gives, but for the flag byte.
    quarn::Ref<quarn::Array<std::uint8_t>> written = Written(path);
    const std::int64_t consumed = stream->get_Position();
    if (written->Length() != consumed)
        Fail("a path writes another number of bytes than it read");
    if (std::memcmp(written->Data(), data, 4) != 0 || (written->Data()[4] != 0) != (data[4] != 0) ||
        std::memcmp(written->Data() + 5, data + 5, static_cast<std::size_t>(consumed - 5)) != 0)
        Fail("a path writes other bytes than it read");
    quarn::Ref<Game::PointPath> again =
        Game::PointPath::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(written, false)));
    if (!again)
        Fail("a written path does not read back");
    quarn::Ref<quarn::Array<std::uint8_t>> second = Written(again);
    if (second->Length() != written->Length() ||
        std::memcmp(second->Data(), written->Data(), static_cast<std::size_t>(written->Length())) != 0)
        Fail("a written path reads back to other bytes");

    bool finite = true;
    for (std::int32_t i = 0; i < path->get_Count(); ++i)
        finite = finite && Finite(path->GetPoint(i));
    if (!finite)
        return 0;
    const float length = path->GetLength();
    CheckSegments(path, -1.0f, 0.0f);
    if (std::isfinite(length))
        CheckSegments(path, length / 2, length / 4);
    return 0;
}
