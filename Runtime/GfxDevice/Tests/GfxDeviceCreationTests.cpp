/*
 * Tests the decisions that lead to a graphics device and then the creation itself. Command lines
 * are parsed into global state, from which the threading mode and the graphics jobs settings are
 * decided, and tables check how modes and API numbers map to results. The creation tests install a
 * shell that names the API and a factory that returns null devices, call CreateGfxDevice, and look
 * at what became globally visible. Switches, hooks and factory slots are shared by the whole
 * process, so the tests put them back when they finish.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/ShadersMaterials/Properties/Tests/PlayerSettingsStandIn.h"

namespace gfx_device_creation_tests
{
// Parses a command line whose argument texts live as long as the program.
void UseCommandLine(std::vector<const char*> arguments)
{
    static std::vector<const char*> kept;
    kept = std::move(arguments);
    // The first entry takes the place of the program name, so {"-batchmode"} is parsed as two
    // arguments with the switch at index 1.
    kept.insert(kept.begin(), "player");
    ParseCommandLine(static_cast<int>(kept.size()), kept.data());
}

struct ModeCase
{
    const char* name;
    std::vector<const char*> arguments;
    GfxThreadingMode expected;
};

TEST(GfxThreadingMode, TheFirstSwitchInPriorityOrderWins)
{
    // Both priority rows put -force-gfx-mt first on the command line and still expect the other
    // switch to win, so position does not decide. Letter case is ignored, but the leading dash is
    // required.
    const ModeCase cases[] = {
        {"none", {}, kGfxThreadingAutomatic},
        {"direct_wins_over_mt", {"-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingDirect},
        {"st", {"-force-gfx-st"}, kGfxThreadingSingleThreaded},
        {"st_wins_over_mt", {"-force-gfx-mt", "-force-gfx-st"}, kGfxThreadingSingleThreaded},
        {"mt_any_case", {"-FORCE-GFX-MT"}, kGfxThreadingMultiThreaded},
        {"without_dash", {"force-gfx-mt"}, kGfxThreadingAutomatic},
    };
    for (const ModeCase& c : cases)
    {
        // The mode is global and would carry over between rows: without the reset, "without_dash"
        // could see the multithreaded mode left by the row before it.
        SetGfxThreadingMode(kGfxThreadingAutomatic);
        UseCommandLine(c.arguments);
        DecideGfxThreadingMode();
        EXPECT_EQ(GetGfxThreadingMode(), c.expected) << c.name;
    }
    UseCommandLine({});
}

TEST(GfxThreadingMode, ThreadedDecisionFollowsModeProcessorsAndInteractivity)
{
    struct Case
    {
        GfxThreadingMode mode;
        int processors;
        bool interactive;
        bool threaded;
    };
    // Automatic is threaded only when there are several processors and the run is interactive; its
    // three rows take away one condition at a time. The direct row expects true as well.
    const Case cases[] = {
        {kGfxThreadingMultiThreaded, 1, false, true},  // mt in batch mode is still threaded
        {kGfxThreadingAutomatic, 1, true, false},      // one processor: client without a render thread
        {kGfxThreadingAutomatic, 4, true, true},       {kGfxThreadingAutomatic, 4, false, false},
        {kGfxThreadingSingleThreaded, 8, true, false}, {kGfxThreadingDirect, 8, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideGfxThreaded(c.mode, c.processors, c.interactive), c.threaded)
            << c.mode << " " << c.processors << " " << c.interactive;
}

TEST(GfxRenderers, ApiChoicesMapToRenderersAndOnlyMetalRunsBehindTheClient)
{
    struct Case
    {
        int api;
        GfxDeviceRenderer renderer;
        bool client;
    };
    // Two different numbers, 5 and 0, both lead to the null renderer. Of the renderers in this
    // table, only Metal may run behind the client.
    const Case cases[] = {
        {2, kGfxRendererOpenGLES20, false}, {3, kGfxRendererOpenGLES3x, false}, {4, kGfxRendererMetal, true},
        {5, kGfxRendererNull, false},       {0, kGfxRendererNull, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetRendererForGraphicsApi(c.api), c.renderer) << c.api;
        EXPECT_EQ(CanRendererRunBehindClient(c.renderer), c.client) << c.api;
    }
    EXPECT_FALSE(CanRendererRunBehindClient(kGfxRendererOpenGLCore));
    // The rule is wider than the table above: 1 and 22 are different values, so at least one
    // accepted renderer is not Metal.
    EXPECT_TRUE(CanRendererRunBehindClient(GfxDeviceRenderer(1)));
    EXPECT_TRUE(CanRendererRunBehindClient(GfxDeviceRenderer(22)));
}

TEST(GfxJobsSwitch, ValuesSetTheGraphicsJobsSettingsExactly)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> arguments;
        bool jobs;
        // A result of 5 means that the switch left the mode alone. Only the exact words "native"
        // and "legacy" set it, to 0 and 1; "Native" or a missing value turns jobs on but keeps 5,
        // and "off" keeps both starting values.
        int legacy;
    };
    // Every case starts from jobs off and legacy mode 5 (a marker).
    const Case cases[] = {
        {"native", {"-force-gfx-jobs", "native"}, true, 0}, {"legacy", {"-force-gfx-jobs", "legacy"}, true, 1},
        {"off", {"-force-gfx-jobs", "off"}, false, 5},      {"capital_native", {"-force-gfx-jobs", "Native"}, true, 5},
        {"no_value", {"-force-gfx-jobs"}, true, 5},         {"absent", {}, false, 5},
    };
    GraphicsTestPlayerSettings settings;
    for (const Case& c : cases)
    {
        // One settings object serves all rows, so both fields go back to their starting values
        // before each parse.
        settings.graphicsJobs = false;
        settings.graphicsJobsMode = 5;
        UseCommandLine(c.arguments);
        ApplyGfxJobsCommandLine();
        EXPECT_EQ(settings.graphicsJobs, c.jobs) << c.name;
        EXPECT_EQ(settings.graphicsJobsMode, c.legacy) << c.name;
    }
    UseCommandLine({});
}

// Chooses the API for a test through a plain field and counts how often initialization is
// reported.
class ShellChoosing : public GfxShellHooks
{
public:
    int GetGraphicsApi() override { return api; }
    void OnGraphicsInitialized() override { ++initialized; }
    int api = 3;
    int initialized = 0;
};

class RecordingFactory : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override
    {
        // Recorded before the failure check, so a refused request is still seen by the test.
        requested.push_back(renderer);
        // The null device is given the requested renderer, so the result can pass for a device of
        // that back end. Whoever receives it must see that it is destroyed.
        return fail ? nullptr : new NullGfxDevice(renderer);
    }
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        return nullptr;
    }
    std::vector<GfxDeviceRenderer> requested;
    bool fail = false;
};

// Kept outside the fixture because the registered callback is a static function with no fixture
// object to count in. SetUp clears it for each test.
int g_CapsReady = 0;

class GfxDeviceCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        UseCommandLine({"-batchmode"});
        SetGfxThreadingMode(kGfxThreadingAutomatic);
        // Set returns the hooks that were installed before; they are kept so that TearDown can put
        // them back.
        m_PreviousShell = g_GfxShellHooks.Set(&m_Shell);
        m_PreviousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(&m_Factory);
        g_CapsReady = 0;
        GetGlobalCallbacks().graphicsCapsInitialized.Register(&CountCapsReady);
    }
    void TearDown() override
    {
        // The device goes first, while the shell and factory it was created with are still
        // installed. This also runs when a test made no device or has already destroyed it, so the
        // call must accept that there is nothing to destroy.
        DestroyGfxDevice();
        GetGlobalCallbacks().graphicsCapsInitialized.Unregister(&CountCapsReady);
        GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(m_PreviousFactory);
        g_GfxShellHooks.Set(m_PreviousShell);
        UseCommandLine({});
    }
    static void CountCapsReady() { ++g_CapsReady; }

    ShellChoosing m_Shell;
    RecordingFactory m_Factory;
    GfxShellHooks* m_PreviousShell = nullptr;
    GfxDeviceFactory* m_PreviousFactory = nullptr;
};

TEST_F(GfxDeviceCreation, OpenGLESIsCreatedDirectAndPublishedWithItsServices)
{
    m_Shell.api = 3;
    // Multithreading is asked for on purpose: the OpenGL ES renderer cannot run behind the client,
    // so the device must still come out direct, with threading state None.
    SetGfxThreadingMode(kGfxThreadingMultiThreaded);
    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(m_Factory.requested, std::vector<GfxDeviceRenderer>{kGfxRendererOpenGLES3x});
    EXPECT_EQ(GetUncheckedGfxDevice(), device);
    EXPECT_EQ(&GetRealGfxDevice(), device);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    EXPECT_EQ(GetGfxThreadingState(), kGfxThreadingStateNone);
    EXPECT_TRUE(HasTextureIdMap());
    EXPECT_EQ(g_CapsReady, 1);
    EXPECT_EQ(m_Shell.initialized, 1);
    // A direct device renders on the creating thread.
    EXPECT_TRUE(CurrentThreadHasRole(ThreadRole::Render));
    // The player loop runs the device's per-frame step while the device exists.
    PlayerLoopStep& deviceStep = GetPlayerLoopCallbacks().steps[kGfxDevicePlayerLoopSlot];
    EXPECT_EQ(deviceStep, &RunGfxDevicePerFrameStep);

    DestroyGfxDevice();
    // deviceStep is a reference to the slot itself, so it shows the current value after
    // destruction, not the one read earlier.
    EXPECT_EQ(deviceStep, nullptr);
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetUncheckedRealGfxDevice(), nullptr);
    EXPECT_FALSE(HasTextureIdMap());
    EXPECT_FALSE(CurrentThreadHasRole(ThreadRole::Render));
}

TEST_F(GfxDeviceCreation, AnApiWithoutARendererFailsAndAFailingBackEndToo)
{
    // No renderer belongs to this number, so creation must fail and publish nothing.
    m_Shell.api = 7;
    EXPECT_EQ(CreateGfxDevice(0), nullptr);
    EXPECT_FALSE(IsGfxDevice());
    m_Shell.api = 2;
    m_Factory.fail = true;
    EXPECT_EQ(CreateGfxDevice(0), nullptr);
    // The single entry proves two things: the attempt with API 7 ended without asking this
    // factory, and the back end that failed was asked just once.
    EXPECT_EQ(m_Factory.requested, std::vector<GfxDeviceRenderer>{kGfxRendererOpenGLES20});
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceCreation, WithoutAnInstalledBackEndTheNullDeviceStandsIn)
{
    // Only the slot is emptied; the shell still asks for API 3. The device must therefore report
    // the null renderer and not OpenGL ES. TearDown fills the slot again.
    GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(nullptr);
    GfxDevice* device = CreateGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_TRUE(device->IsValidState());
}

TEST_F(GfxDeviceCreation, AnUnpublishedDeviceOnlyFinalisesTheCaps)
{
    GfxDevice* device = CreateGfxDevice(kGfxCreateUnpublished);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_FALSE(HasTextureIdMap());
    EXPECT_EQ(GetPlayerLoopCallbacks().steps[kGfxDevicePlayerLoopSlot], nullptr);
    // The caps callback fires here too, although nothing was published and the player loop slot
    // stays empty.
    EXPECT_EQ(g_CapsReady, 1);
    // An unpublished device belongs to the caller. The global accessors do not know it, so the
    // DestroyGfxDevice call in TearDown would not free it.
    delete device;
}

// Holds in any test order only because the creation tests destroy their published device. With no
// device at all, the calling thread still counts as the owner of the real one.
TEST(GfxDeviceAccessors, BeforeAnyDeviceTheRealDeviceIsNull)
{
    EXPECT_EQ(GetUncheckedRealGfxDevice(), nullptr);
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}
}  // namespace gfx_device_creation_tests
