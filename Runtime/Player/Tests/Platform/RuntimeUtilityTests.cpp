#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Modules/PluginInterfaces.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Player/Plugins/PluginCallbacks.h"
#include "Runtime/Player/System/PlatformIdentity.h"
#include "Runtime/Player/Text/TextAnchor.h"

namespace runtime_utility_tests
{
TEST(PlatformIdentity, ConstantsAndLanguageCodes)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_TRUE(SupportsPlatformFeatureA());
    EXPECT_TRUE(SupportsPlatformFeatureB());
    struct Case
    {
        int language;
        const char* code;
    };
    const Case cases[] = {{0, "af"}, {6, "zh"}, {10, "en"}, {31, "hr"}, {39, "vi"},
                          {40, ""},  {41, ""},  {42, ""},   {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(SystemLanguageToISOCode(c.language).c_str()), c.code) << c.language;
}

TEST(PlatformIdentity, SystemLanguageFromTheLocale)
{
    struct Case
    {
        const char* locale;
        int language;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", 15}, {"pt", 28},    {"zh_CN", 6}, {"EN_us", 10}, {"nb_NO.UTF-8", 26},
        {"C", 42},           {"POSIX", 42}, {"", 42},     {"tlh", 42},   {"xx_YY", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageFromLocaleName(c.locale), c.language) << c.locale;

    const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    const std::string kept[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetSystemLanguage(), 14);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(GetSystemLanguage(), 22);
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i)
    {
        if (saved[i] != nullptr)
            setenv(names[i], kept[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST(TextAnchor, PointsForEveryAnchor)
{
    struct Case
    {
        int anchor;
        Rectf rect;
        float height;
        Vector2f plain;
        Vector2f rounded;
    };
    const Case cases[] = {
        {4, Rectf(10, 20, 100, 50), 10, Vector2f(60, 40), Vector2f(60, 40)},
        {0, Rectf(10, 20, 100, 50), 10, Vector2f(10, 20), Vector2f(10, 20)},
        {2, Rectf(10, 20, 100, 50), 10, Vector2f(110, 20), Vector2f(110, 20)},
        {7, Rectf(10, 20, 100, 50), 10, Vector2f(60, 60), Vector2f(60, 60)},
        {8, Rectf(0.3f, 0.3f, 10, 10), 0.2f, Vector2f(10.3f, 10.1f), Vector2f(10, 10)},
        {3, Rectf(0, 0, 5, 5), 2, Vector2f(0, 1.5f), Vector2f(0, 2)},
        {9, Rectf(10, 20, 100, 50), 10, Vector2f(0, 0), Vector2f(0, 0)},
        {-1, Rectf(10, 20, 100, 50), 10, Vector2f(0, 0), Vector2f(0, 0)},
    };
    for (const Case& c : cases)
    {
        const Vector2f plain = GetTextAnchorPoint(c.anchor, c.rect, c.height, false);
        const Vector2f rounded = GetTextAnchorPoint(c.anchor, c.rect, c.height, true);
        EXPECT_FLOAT_EQ(plain.x, c.plain.x) << c.anchor;
        EXPECT_FLOAT_EQ(plain.y, c.plain.y) << c.anchor;
        EXPECT_EQ(rounded, c.rounded) << c.anchor;
    }
}

namespace plugins
{
std::vector<std::string> g_Calls;
void DeviceEvent(void*, int deviceType, int eventType)
{
    g_Calls.push_back("device " + std::to_string(deviceType) + " " + std::to_string(eventType));
}
void RenderEvent(int eventID)
{
    g_Calls.push_back("render " + std::to_string(eventID));
}
int Effects(void** definitions)
{
    static int table[3];
    *definitions = table;
    return 3;
}
void EngineListener(int eventType)
{
    g_Calls.push_back("engine " + std::to_string(eventType));
}

struct Device : PluginRenderDevice
{
    void BeforePluginRender() override { g_Calls.push_back("before"); }
    void AfterPluginRender() override { g_Calls.push_back("after"); }
};
}  // namespace plugins

class PluginCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPlugins();
        plugins::g_Calls.clear();
        GetGlobalCallbacks().graphicsDeviceEvent.Register(&plugins::EngineListener);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().graphicsDeviceEvent.Unregister(&plugins::EngineListener);
        g_PluginRenderDevice.Set(nullptr);
        ClearPlugins();
    }
};

TEST_F(PluginCallbackTest, WithoutPluginsTheEngineListenersStillHearDeviceEvents)
{
    NotifyGraphicsDeviceEvent(nullptr, 16, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetCurrentPluginRenderer(), 16);
    NotifyGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetCurrentPluginRenderer(), 16) << "only the initialise event records the renderer";
    IssuePluginRenderEvent(5);
    EXPECT_EQ(plugins::g_Calls, (std::vector<std::string>{"engine 0", "engine 1"}));
}

TEST_F(PluginCallbackTest, PluginsReceiveEventsInListOrder)
{
    static const NativePluginRecord withDevice{"device", &plugins::DeviceEvent, &plugins::RenderEvent, nullptr};
    static const NativePluginRecord withEffects{"effects", nullptr, nullptr, &plugins::Effects};
    RegisterPlugin(&withDevice);
    RegisterPlugin(&withEffects);
    plugins::Device device;
    g_PluginRenderDevice.Set(&device);

    NotifyGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventInitialize);
    IssuePluginRenderEvent(7);
    EXPECT_EQ(plugins::g_Calls, (std::vector<std::string>{"engine 0", "device 11 0", "before", "render 7", "after"}));

    void* definitions = nullptr;
    EXPECT_EQ(GetPluginCount(), 2);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 0);
    EXPECT_EQ(definitions, nullptr);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(1, &definitions), 3);
    EXPECT_NE(definitions, nullptr);
    void* untouched = &device;
    EXPECT_EQ(GetPluginAudioEffectDefinitions(2, &untouched), 0);
    EXPECT_EQ(untouched, &device);
}
// Plug-ins reach the device events through the graphics interface of the
// registry, which the static initialisers register.
TEST_F(PluginCallbackTest, TheGraphicsInterfaceCarriesDeviceEventsToPlugIns)
{
    StaticInitCleanupRegistry::ExecuteInitializations();
    const PluginInterfaces& registry = GetPluginInterfaces();
    auto* graphics = static_cast<GraphicsPluginInterface*>(
        registry.getInterfaceSplit(kGraphicsPluginInterfaceHigh, kGraphicsPluginInterfaceLow));
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(registry.getInterface({kGraphicsPluginInterfaceHigh, kGraphicsPluginInterfaceLow}), graphics);

    graphics->registerDeviceEventCallback(&plugins::EngineListener);
    NotifyGraphicsDeviceEvent(nullptr, 17, kGfxDeviceEventInitialize);
    EXPECT_EQ(graphics->getRenderer(), 17);
    graphics->unregisterDeviceEventCallback(&plugins::EngineListener);
    NotifyGraphicsDeviceEvent(nullptr, 17, kGfxDeviceEventShutdown);
    EXPECT_EQ(plugins::g_Calls, (std::vector<std::string>{"engine 0", "engine 0", "engine 1"}))
        << "the fixture's listener and the plug-in's copy hear the initialise event; after the plug-in "
           "unregistered only one hears the shutdown";
}

// The devices announce themselves through their own broadcast (the OpenGL ES
// and Metal devices at creation and destruction) and issue plug-in render
// events through the device: both reach the plug-ins and the graphics
// interface once the static initialisers ran, without a test wiring them.
TEST_F(PluginCallbackTest, TheDevicesBroadcastAndRenderEventsReachThePlugIns)
{
    static const NativePluginRecord record{"device", &plugins::DeviceEvent, &plugins::RenderEvent, nullptr};
    RegisterPlugin(&record);
    StaticInitCleanupRegistry::ExecuteInitializations();
    const PluginInterfaces& registry = GetPluginInterfaces();
    auto* graphics = static_cast<GraphicsPluginInterface*>(
        registry.getInterfaceSplit(kGraphicsPluginInterfaceHigh, kGraphicsPluginInterfaceLow));
    ASSERT_NE(graphics, nullptr);

    SendGfxDeviceEventToPlugins(nullptr, kGfxRendererOpenGLES20, kGfxDeviceEventInitialize);
    EXPECT_EQ(graphics->getRenderer(), kGfxRendererOpenGLES20);
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    GetGfxDevice().IssuePluginEvent(7);
    SetGfxDevice(nullptr);
    SendGfxDeviceEventToPlugins(nullptr, kGfxRendererOpenGLES20, kGfxDeviceEventShutdown);
    EXPECT_EQ(plugins::g_Calls,
              (std::vector<std::string>{"engine 0", "device 8 0", "render 7", "engine 1", "device 8 1"}));
}
}  // namespace runtime_utility_tests
