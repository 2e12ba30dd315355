#pragma once
// The player booted in process for the game's tests: built once per test
// suite from the project's content with an empty first scene, booted for each
// test the way the shell boots it (every start-up row, the global managers,
// the first scene) on the recording device, or on the device a derived
// fixture hands over (PlayerDevice: GLESPlayer.h boots on OpenGL ES), frames
// stepped by the test at a fixed rate (Time.captureFramerate), the collector
// in stress mode while the test runs (every kStressEvery allocations, or
// QUARN_GC_STRESS).
//
// These tests build into their own binary (GamePlayerTests): the managed API
// binds each internal call once per process, and the game's unit tests
// (GameTests) bind theirs to small stand-ins.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "ScriptingApi/Player/Time.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace GameTests
{

class GamePlayerTest : public ::testing::Test
{
public:
    // The fixed frame rate of the stepped frames.
    static constexpr std::int32_t kFramesPerSecond = 10;
    // The collector runs every this many managed allocations while a test
    // runs. A collection here marks the whole booted player's heap (≈0.5 ms),
    // so the player tests collect far less often than the unit tests (16):
    // a shard took 532 CPU seconds at 128 and 120 at 1024 (collecting was
    // three quarters of its time at 128, holding the 2-core CI run near half
    // an hour).
    // A frame that builds something (a screen, a panel, a game: thousands of
    // allocations) still collects a few times. QUARN_GC_STRESS sets
    // another period for a deeper run (at 4 a reference kept where the
    // collector cannot see it fails within a test or two).
    static constexpr std::uint32_t kStressEvery = 1024;
    static std::uint32_t StressEvery()
    {
        const char* every = std::getenv("QUARN_GC_STRESS");
        return every && *every ? static_cast<std::uint32_t>(std::strtoul(every, nullptr, 10)) : kStressEvery;
    }

    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_Folder); }

    // The content a fixture adds to the suite's data; a derived fixture hides
    // it with its own (and its SetUpTestSuite passes that on).
    static player_test_data::ExtraContent SuiteContent() { return {}; }

protected:
    // The suite's player data, with the content a suite adds; without
    // `splash` the engine's start-up splash is off, so the first frames show
    // what the test draws.
    static void BuildSuiteData(const player_test_data::ExtraContent& extra = {}, bool splash = true)
    {
        using namespace player_test_data;
        s_Folder = fs::temp_directory_path() / ("ombra-gameplayer-" + std::to_string(::getpid()));
        std::string managers = GlobalManagersWithScripts("Game", "", "");
        if (!splash)
            managers = Replaced(managers, R"("m_ShowOmbraSplashScreen": true)", R"("m_ShowOmbraSplashScreen": false)");
        s_Built = BuildTestPlayerData(s_Folder, managers, kEmptyScene, extra);
    }
    static const std::filesystem::path& SuiteFolder() { return s_Folder; }

    void SetUp() override
    {
        ASSERT_TRUE(s_Built);
        m_Player.Boot(s_Folder, PlayerDevice());
        m_Running = true;
        OmbraEngine::Time::set_captureFramerate(kFramesPerSecond);
        // The first frame starts the clock; the frames after it are the test's.
        PlayerLoop();
        quarn::SetGCStress(StressEvery());
    }

    void TearDown() override { ShutDown(); }

    // The device the player boots on; null: the recording device, which
    // draws nothing. The fixture that returns one keeps it alive until after
    // TearDown.
    virtual GfxDevice* PlayerDevice() { return nullptr; }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            PlayerLoop();
    }

    // The player's shutdown (the application quit included), once.
    void ShutDown()
    {
        if (!m_Running)
            return;
        quarn::SetGCStress(0);
        m_Player.ShutDown();
        m_Running = false;
    }

private:
    static constexpr const char* kEmptyScene = R"({"objects": []})";
    static inline std::filesystem::path s_Folder;
    static inline bool s_Built = false;

    player_test_data::InProcessPlayer m_Player;
    bool m_Running = false;
};

}  // namespace GameTests
