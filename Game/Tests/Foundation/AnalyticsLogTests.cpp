// AnalyticsLog: the report texts it builds (and drops).

#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::analytics_log_tests
{

using Game::AnalyticsLog;

TEST(AnalyticsLog, BuildsEscapedReports)
{
    struct Row
    {
        const char* label;
        std::int32_t value;
        const char* expected;
    };
    // An empty label drops "el" and a negative value drops "ev", while 0 is a real value and is
    // kept. Texts are escaped as UTF-8 with lowercase hex: a space becomes "+", "&" becomes %26,
    // and U+00E9 becomes the two bytes %c3%a9.
    const Row rows[] = {
        {"", -1, "t=event&ec=game&ea=line+built"},
        {"", 0, "t=event&ec=game&ea=line+built&ev=0"},
        {"Caf\u00e9 & co", -5, "t=event&ec=game&ea=line+built&el=Caf%c3%a9+%26+co"},
        {"north", 42, "t=event&ec=game&ea=line+built&el=north&ev=42"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Utf8(AnalyticsLog::BuildEventReport(quarn::Str("game"), quarn::Str("line built"),
                                                      quarn::Str(row.label), row.value)),
                  row.expected);
    // A null label is accepted and dropped just like an empty one.
    EXPECT_EQ(Utf8(AnalyticsLog::BuildEventReport(quarn::Str("a"), quarn::Str("b"), nullptr, -1)), "t=event&ec=a&ea=b");
    EXPECT_EQ(Utf8(AnalyticsLog::BuildScreenReport(quarn::Str("Main Menu"))), "t=screenview&cd=Main+Menu");
    EXPECT_TRUE(AnalyticsLog::LogEvent(quarn::Str("game"), quarn::Str("start"), quarn::Str(""), -1));
    EXPECT_TRUE(AnalyticsLog::ConsultSwitch());
}

}  // namespace GameTests::analytics_log_tests
