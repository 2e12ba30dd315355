// EngineLog: one engine log line for a list of values: one value as the
// engine writes it, several joined with ",".

#include "Game/Foundation/EngineLog.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::engine_log_tests
{

using Game::EngineLog;
using quarn::Ref;

// Fills the array through a running index, so a nullptr in the list keeps its slot instead of
// being dropped. An empty list gives an array of length 0, which is not the same as a null array:
// the test expects an empty line for the first and an exception for the second.
EngineLog::Values ValuesOf(std::initializer_list<Ref<quarn::Object>> values)
{
    auto array = quarn::Array<Ref<quarn::Object>>::New(static_cast<std::int32_t>(values.size()));
    std::int32_t i = 0;
    for (const Ref<quarn::Object>& value : values)
        (*array)[i++] = value;
    return array;
}

TEST(EngineLog, OneLinePerCall)
{
    struct Row
    {
        const char* name;
        EngineLog::Values values;
        const char* line;
    };
    const Row rows[] = {
        {"one value", ValuesOf({quarn::Str("ready")}), "ready"},
        {"one number", ValuesOf({quarn::Box(42)}), "42"},
        {"several, no spaces, nothing after the last", ValuesOf({quarn::Str("a"), quarn::Box(3), quarn::Str("b")}),
         "a,3,b"},
        {"a null among several is empty", ValuesOf({quarn::Str("a"), nullptr, quarn::Box(3), nullptr}), "a,,3,"},
        {"none: an empty line", ValuesOf({}), ""},
    };
    for (const Row& row : rows)
    {
        // Made anew for each row, so the count of 1 below refers to this row's call alone.
        LogCapture log;
        EngineLog::Log(row.values);
        // ASSERT, not EXPECT: with no line captured, the next two checks would index an empty
        // list.
        ASSERT_EQ(log.Lines().size(), 1u) << row.name;
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Log) << row.name;
        EXPECT_EQ(log.Lines()[0].text, row.line) << row.name;
    }
    // A null array raises, while the "none" row, an array without items, still writes its one
    // empty line.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { EngineLog::Log(nullptr); }));
}

}  // namespace GameTests::engine_log_tests
