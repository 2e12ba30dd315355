// Time as scripts read it: the values of the engine's time manager, and
// zeros while no time manager is loaded.

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Player/Time.h"

using namespace bindings_test;

namespace time_binding_tests
{
using TimeBindings = BindingsTest;

double g_Now = 50.0;
double ReadTestClock()
{
    return g_Now;
}

TEST_F(TimeBindings, ScriptsReadTheTimeManagersClock)
{
    EXPECT_EQ(OmbraEngine::Time::get_frameCount(), 0);
    EXPECT_EQ(OmbraEngine::Time::get_deltaTime(), 0.0f);
    OmbraEngine::Time::set_captureFramerate(30);  // dropped without a manager

    TimeManager::ClockSource previous = TimeManager::SetClockSource(&ReadTestClock);
    auto* time = Make<TimeManager>();
    SetGameManager(ManagerIndex::TimeManager, time);
    g_Now += 0.5;
    time->Update();
    g_Now += 0.25;
    time->Update();
    EXPECT_EQ(OmbraEngine::Time::get_frameCount(), time->GetFrameCount());
    EXPECT_EQ(OmbraEngine::Time::get_deltaTime(), time->GetDeltaTime());
    EXPECT_EQ(OmbraEngine::Time::get_time(), static_cast<float>(time->GetCurTime()));
    EXPECT_EQ(OmbraEngine::Time::get_realtimeSinceStartup(), static_cast<float>(time->GetRealtimeSinceStartup()));
    EXPECT_GT(OmbraEngine::Time::get_frameCount(), 0);
    OmbraEngine::Time::set_captureFramerate(24);
    EXPECT_EQ(time->GetCaptureFramerate(), 24);

    SetGameManager(ManagerIndex::TimeManager, nullptr);
    TimeManager::SetClockSource(previous);
}

}  // namespace time_binding_tests
