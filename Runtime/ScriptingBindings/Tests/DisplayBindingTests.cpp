// A display's sizes as scripts read them: the handle goes to the shell
// untouched, and a handle the shell does not list reads 0 × 0.

#include <vector>

#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace display_binding_tests
{
using DisplayBindings = BindingsTest;

// Lists one display (the address of `listed`); null is the main display.
class ListingPlatform final : public PlayerPlatformHooks
{
public:
    // Returns false without writing width or height, so the 0 that scripts read for an unlisted
    // handle has to come from the binding. The four sizes all differ, which makes a swapped axis
    // or a mix-up of rendering and system size show up as a wrong number.
    bool GetDisplayExtents(const void* handle, bool rendering, int& width, int& height) override
    {
        asked.push_back(handle);
        if (handle != nullptr && handle != &listed)
            return false;
        width = rendering ? 640 : 1280;
        height = rendering ? 360 : 720;
        return true;
    }
    int listed = 0;
    std::vector<const void*> asked;
};

TEST_F(DisplayBindings, SizesComeFromTheShellForListedHandlesOnly)
{
    const quarn::Ref<OE::Display> main = quarn::New<OE::Display>();
    // This runs before a platform is installed, so the read gets its 0 without any shell to ask.
    EXPECT_EQ(main->get_renderingWidth(), 0) << "no shell: nothing to measure";

    ListingPlatform platform;
    PlayerPlatformHooks* previous = g_PlayerPlatformHooks.Set(&platform);
    const quarn::Ref<OE::Display> listed = quarn::New<OE::Display>(&platform.listed);
    // The address of a local the platform does not know serves as the handle of a display that has
    // gone away.
    int gone = 0;
    const quarn::Ref<OE::Display> unlisted = quarn::New<OE::Display>(&gone);

    struct Case
    {
        const char* name;
        // A pointer to the getter lets one loop run the different size properties over the three
        // displays.
        std::int32_t (OE::Display::*size)();
        quarn::Ref<OE::Display> display;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"main rendering width", &OE::Display::get_renderingWidth, main, 640},
        {"main system height", &OE::Display::get_systemHeight, main, 720},
        {"listed rendering height", &OE::Display::get_renderingHeight, listed, 360},
        {"listed system width", &OE::Display::get_systemWidth, listed, 1280},
        {"unlisted rendering width", &OE::Display::get_renderingWidth, unlisted, 0},
        {"unlisted system height", &OE::Display::get_systemHeight, unlisted, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(((*c.display).*c.size)(), c.expected) << c.name;
    // Two cases per display, in table order, give two entries per handle: each property read asks
    // the shell afresh, and even the unlisted handle arrives unchanged.
    EXPECT_EQ(platform.asked,
              (std::vector<const void*>{nullptr, nullptr, &platform.listed, &platform.listed, &gone, &gone}));
    // The platform is a local of this test, so the slot must stop pointing at it before it goes.
    g_PlayerPlatformHooks.Set(previous);
}
}  // namespace display_binding_tests
