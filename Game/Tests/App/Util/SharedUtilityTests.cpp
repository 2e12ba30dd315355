// The game's small shared operations: data paths inside the raw data folder
// and their relative form, JSON parsed as one kind of node, the debug
// assertion (silent) and the Unix time.

#include <ctime>

#include "Game/App/AppMain.h"
#include "Game/App/Util/DataPaths.h"
#include "Game/App/Util/JsonHelpers.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using Game::DataPaths;
using quarn::Ref;

// The double's data path is shared static state: the test sets it before the first call and resets
// it at the end, so later tests do not see "/bundle/Data".
TEST(DataPaths, PathsJoinTheRawFolderOfTheDataPathAndStayInsideIt)
{
    EngineDouble::s_DataPath = "/bundle/Data";
    EXPECT_EQ(Utf8(DataPaths::GetBaseFolder()), "/bundle/Data/Raw");
    EXPECT_EQ(Utf8(DataPaths::GetPath(quarn::Str("Audio/bank.flac"))), "/bundle/Data/Raw/Audio/bank.flac");
    // The ".." goes one level down and one back up, so the path stays inside the folder; it is
    // accepted and its text is kept as given, not shortened to "b".
    EXPECT_EQ(Utf8(DataPaths::GetPath(quarn::Str("a/../b"))), "/bundle/Data/Raw/a/../b");

    // One rooted path, then paths that climb out. In "a/../../secret" the depth runs 1, 0, -1, so
    // a single ".." too many is enough; in "./../x" the "." adds no depth to spend.
    const char* const escaping[] = {"/etc/passwd", "../secret", "a/../../secret", "..", "./../x"};
    for (const char* path : escaping)
        EXPECT_TRUE(Raises<quarn::UnauthorizedAccessException>([&] { DataPaths::GetPath(quarn::Str(path)); })) << path;
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([] { DataPaths::GetPath(nullptr); }));
    EngineDouble::Reset();
}

TEST(DataPaths, RelativeFormsCutTheBaseFolderOrOnlyTheRoot)
{
    // "/data/RawTwo/x.json" begins with the same nine characters as the base, so a bare prefix cut
    // would give "Two/x.json"; the base counts only where a separator or the end follows it.
    const struct
    {
        const char* base;
        const char* path;
        const char* relative;
    } rows[] = {
        {"/data/Raw", "/data/Raw/Audio/a.flac", "Audio/a.flac"},
        {"/data/Raw", "/data/Raw//Audio/a.flac", "Audio/a.flac"},
        {"/data/Raw/", "/data/Raw/Audio", "Audio"},
        {"/data/Raw", "/data/Raw", ""},
        // Outside the base folder: only the root goes.
        {"/data/Raw", "/other/place/x.json", "other/place/x.json"},
        {"/data/Raw", "/data/RawTwo/x.json", "data/RawTwo/x.json"},
        {"/data/Raw", "relative/x.json", "relative/x.json"},
        {"/data/Raw", "", ""},
        {"", "/data/x", "data/x"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DataPaths::Relative(row.base, row.path), row.relative) << row.base << " | " << row.path;

    // ToRelative takes no base: it uses the raw folder below the engine's data path, hence the
    // double.
    EngineDouble::s_DataPath = "/bundle/Data";
    EXPECT_EQ(Utf8(DataPaths::ToRelative(quarn::Str("/bundle/Data/Raw/Fonts/x.ttf"))), "Fonts/x.ttf");
    // Null comes back as null here, whereas GetPath raises for it.
    EXPECT_FALSE(DataPaths::ToRelative(nullptr));
    EngineDouble::Reset();
}

TEST(JsonHelpers, ParseAsGivesTheExpectedNodeOrRaises)
{
    Ref<Game::JsonDict> dict = Game::JsonHelpers::ParseAs<Game::JsonDict>(quarn::Str(R"({"a": 1})"));
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->GetInt(quarn::Str("a"), 0), 1);
    Ref<Game::JsonList> list = Game::JsonHelpers::ParseAs<Game::JsonList>(quarn::Str("[1, 2]"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 2);
    // A null text gives a null node instead of an exception, so a caller has to test the result.
    EXPECT_FALSE(Game::JsonHelpers::ParseAs<Game::JsonDict>(nullptr));
    // The text is valid JSON, but its root is the other kind of node, which is reported as a
    // failed cast.
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([] { Game::JsonHelpers::ParseDict(quarn::Str("[1]")); }));
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([] { Game::JsonHelpers::ParseList(quarn::Str("{}")); }));
    EXPECT_EQ(Utf8(Game::JsonHelpers::ToJson(list)), Utf8(Game::JsonAccess::Serialize(list)));
}

TEST(DebugLog, AFailedAssertionWritesNothing)
{
    // The capture has to exist before the assertions run, or their lines would go unseen.
    LogCapture capture;
    Game::DebugLog::Assert(false);
    Game::DebugLog::Assert(false, "a message");
    // A format with a placeholder and a null argument must neither write nor raise.
    Game::DebugLog::Assert(false, quarn::Str("{0}"), nullptr);
    Game::DebugLog::Assert(true, "held");
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(AppMain, TheUnixTimeIsWholeSecondsOfUniversalTime)
{
    // The system clock is read on both sides of the call, so the test also holds when a second
    // passes in between: with 100 before and 101 after, either value is accepted.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t now = Game::AppMain::GetUnixTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, static_cast<std::int64_t>(std::time(nullptr)));
}

}  // namespace
}  // namespace GameTests
