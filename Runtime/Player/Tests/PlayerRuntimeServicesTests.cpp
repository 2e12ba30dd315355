// The player's services as the core services reach them.

#include "Runtime/Player/PlayerRuntimeServices.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

using namespace player_test;

namespace player_runtime_services_tests
{
class PlayerServicesTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        InstallPlayerRuntimeServices();
    }
    void TearDown() override
    {
        RemovePlayerRuntimeServices();
        PlayerTest::TearDown();
    }
};

TEST_F(PlayerServicesTest, TimeManagerFollowsTheManagerTable)
{
    PlayerServices* services = GetPlayerServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->GetTimeManager(), nullptr);

    TimeManager* time = Install<TimeManager>(ManagerIndex::TimeManager);
    time->ResetTime(true);
    time->SetCaptureFramerate(20);
    time->Update();
    TimeManagerInterface* clocks = services->GetTimeManager();
    ASSERT_NE(clocks, nullptr);
    EXPECT_EQ(clocks->GetFrameTime(), double(0.05f));
    EXPECT_EQ(clocks->GetCurTime(), double(0.05f));
    EXPECT_EQ(clocks->GetDeltaTime(), 0.05f);
    EXPECT_EQ(clocks->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(clocks->GetTimeScale(), 1.0f);
    EXPECT_EQ(clocks->GetFrameCount(), 1);

    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(clocks->GetCurTime(), 0.0);  // the fixed clock during a fixed step
    EXPECT_EQ(clocks->GetFixedTime(), 0.0);

    DestroySingleObject(time);
    EXPECT_EQ(services->GetTimeManager(), nullptr);
    EXPECT_EQ(clocks->GetCurTime(), 0.0);  // a kept pointer reads zeros, never a dead manager
}

TEST_F(PlayerServicesTest, TextAndTicks)
{
    PlayerServices* services = GetPlayerServices();
    uint16_t units[8];
    size_t count = 0;
    ASSERT_TRUE(services->UTF8ToUTF16("h\xC3\xA9", 3, units, count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(units[1], 0x00E9);
    EXPECT_EQ(services->MachTicksToNanoseconds(1234567), 1234567u);
    EXPECT_EQ(services->GetPlayerSettings(), nullptr);
    auto* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    settings->m_ActiveColorSpace = 1;
    SetGameManager(ManagerIndex::PlayerSettings, settings);
    ASSERT_NE(services->GetPlayerSettings(), nullptr);
    EXPECT_EQ(services->GetPlayerSettings()->GetColorSpace(), 1);

    RemovePlayerRuntimeServices();
    EXPECT_EQ(GetPlayerServices(), nullptr);
    InstallPlayerRuntimeServices();
}
}  // namespace player_runtime_services_tests
