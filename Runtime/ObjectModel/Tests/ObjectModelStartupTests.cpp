/*
 * Checks when classes added by a caller enter the type registry during start-up, and that they
 * leave with it. RecordRegistration is handed to the start-up as the hook; it notes the state of
 * the registry and registers a probe class whose initialiser and cleanup write to the same log.
 * The tests then compare that log, in order, with the expected steps. The log is global and
 * outlives each start-up scope, so the tests clear it themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Startup/ObjectModelStartup.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"

namespace object_model_startup_tests
{
std::vector<std::string> s_Seen;

// What the registry holds when the additional classes are registered, and
// when the class initialiser of one of them runs.
void RecordRegistration()
{
    const TypeRecord* transform = GetBuiltinType(BuiltinType::Transform);
    s_Seen.push_back(std::string("register: engine classes ") +
                     (transform != nullptr && transform->classId == 4 ? "present" : "missing") + ", numbered " +
                     (transform != nullptr && transform->IsNumbered() ? "yes" : "no"));
    TypeRegistration registration;
    registration.contents.base = GetBuiltinType(BuiltinType::NamedObject);
    registration.contents.className = "StartupProbe";
    registration.contents.classId = 90501;
    registration.contents.size = 0;
    registration.contents.isAbstract = 1;
    // Static because the registry and the two captureless lambdas below still use the record after
    // this function has returned.
    static TypeRecord s_Record;
    registration.record = &s_Record;
    registration.initializeClass = [] {
        s_Seen.push_back(std::string("initialise: numbered ") + (s_Record.IsNumbered() ? "yes" : "no") +
                         ", under its base " +
                         (IsDerivedFrom(s_Record, *GetBuiltinType(BuiltinType::NamedObject)) ? "yes" : "no"));
    };
    registration.cleanupClass = [] { s_Seen.push_back("cleanup"); };
    GetTypeRegistry()->RegisterType(registration);
}

TEST(ObjectModelStartup, AdditionalClassesAreRegisteredAfterTheEngineAndBeforeNumbering)
{
    s_Seen.clear();
    {
        // The inner scope ends the start-up before the log is compared, so that the "cleanup"
        // entry and the null registry can be seen.
        object_test_support::ObjectUnitStartup startup(&RecordRegistration);
        ASSERT_TRUE(startup.Succeeded());
        const TypeRecord* probe = FindTypeByName("StartupProbe");
        ASSERT_NE(probe, nullptr);
        EXPECT_TRUE(probe->IsNumbered());
        EXPECT_EQ(GetTypeFromIndex(probe->typeIndex), probe);
    }
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"register: engine classes present, numbered no",
                                                "initialise: numbered yes, under its base yes", "cleanup"}));
    EXPECT_EQ(GetTypeRegistry(), nullptr);

    // The classes went with their scope: the next start has only the engine's.
    s_Seen.clear();
    {
        // Starts just the two rows needed to look up a type, this time with no additional classes
        // given.
        StartupScope rows = StartupScope::Only({StartupStep::MainThread, StartupStep::TypeRegistry});
        ASSERT_TRUE(rows.Succeeded());
        EXPECT_EQ(FindTypeByName("StartupProbe"), nullptr);
    }
    EXPECT_TRUE(s_Seen.empty());
}

TEST(ObjectModelStartup, AdditionalClassesGivenTooLateOrTwiceAreRefused)
{
    ReportCapture capture;
    s_Seen.clear();
    {
        AdditionalClassesScope first(&RecordRegistration);
        // Refused because first is still in place; its function must not run.
        AdditionalClassesScope second([] { s_Seen.push_back("second"); });
        StartupScope rows = StartupScope::Only({StartupStep::MainThread, StartupStep::TypeRegistry});
        // Refused because the registry's row is already installed, so the moment for adding
        // classes has passed.
        AdditionalClassesScope late([] { s_Seen.push_back("late"); });
        ASSERT_TRUE(rows.Succeeded());
        // The classes given first still get in, so the refusals do not disturb them.
        EXPECT_NE(FindTypeByName("StartupProbe"), nullptr);
    }
#if OMBRA_ASSERTS
    // The reports exist only in builds with asserts. That the refused functions did not run is
    // checked below in either build.
    EXPECT_TRUE(capture.Contains("Additional classes were given while others are in place"));
    EXPECT_TRUE(capture.Contains("while the type registry's start-up row is installed"));
#endif
    // Without this, an empty log would let the loop below pass without checking anything.
    ASSERT_FALSE(s_Seen.empty());
    for (const std::string& seen : s_Seen)
        EXPECT_TRUE(seen != "second" && seen != "late") << seen;
}
}  // namespace object_model_startup_tests
