// The managed display list as the engine rebuilds it, and the callback it
// raises after a change.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace display_api_tests
{
using OmbraEngine::Display;

using quarn::testing::Raises;

// Rebuilds the static display list from arrays of native pointers, raises the change callback, and
// reads sizes through replaced internal calls. The helpers turn the current list into plain
// pointers for comparison and pack pointers into a managed array. The first test walks through one
// sequence of states and needs the list as it was before a rebuild; the second creates its own
// displays and does not depend on the list.
std::vector<void*> NativePointers()
{
    std::vector<void*> pointers;
    for (int i = 0; i < Display::get_displays()->Length(); ++i)
        pointers.push_back(Display::get_displays()[i]->nativeDisplay);
    return pointers;
}

quarn::Ref<quarn::Array<void*>> PointerArray(std::vector<void*> pointers)
{
    auto array = quarn::Array<void*>::New(int(pointers.size()));
    for (size_t i = 0; i < pointers.size(); ++i)
        (*array)[int(i)] = pointers[i];
    return array;
}

int g_Updates = 0;

TEST(ManagedDisplay, TheEngineRebuildsTheListAndAnnouncesTheChange)
{
    // Before the engine's first list: one default display.
    EXPECT_EQ(NativePointers(), std::vector<void*>{nullptr});
    EXPECT_EQ(Display::get_main(), Display::get_displays()[0]);

    // Only the addresses of these locals are used, as two distinct native pointers.
    int first = 1, second = 2;
    const quarn::Ref<Display> before = Display::get_main();
    Display::RecreateDisplayList(PointerArray({&first, &second}));
    EXPECT_EQ(NativePointers(), (std::vector<void*>{&first, &second}));
    EXPECT_EQ(Display::get_main(), Display::get_displays()[0]);
    EXPECT_NE(Display::get_main(), before) << "new Display objects; the old ones stay as they were";
    EXPECT_EQ(before->nativeDisplay, nullptr);

    // An empty list is kept, the main display stays; a null one changes nothing.
    const quarn::Ref<Display> main = Display::get_main();
    // The new empty array is stored before the main display is taken from index 0. That read
    // raises, so the length is already 0 while the main display is still the old one.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([] { Display::RecreateDisplayList(PointerArray({})); }));
    EXPECT_EQ(Display::get_displays()->Length(), 0);
    EXPECT_EQ(Display::get_main(), main);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { Display::RecreateDisplayList(nullptr); }));
    EXPECT_EQ(Display::get_displays()->Length(), 0);

    // The change is announced to the handler, when there is one.
    g_Updates = 0;
    // Fired once without a handler and once with one, so the final count must be 1.
    Display::FireDisplaysUpdated();
    Display::onDisplaysUpdated = quarn::MakeDelegate<void()>([] { ++g_Updates; });
    Display::FireDisplaysUpdated();
    Display::onDisplaysUpdated = nullptr;
    EXPECT_EQ(g_Updates, 1);
}
std::vector<void*> g_AskedDisplays;

// The four extents in the two functions all differ, so swapping width with height, or rendering
// with system, fails a check.
void RenderingExtents(void* display, std::int32_t* width, std::int32_t* height)
{
    g_AskedDisplays.push_back(display);
    *width = 640;
    *height = 480;
}

void SystemExtents(void* display, std::int32_t* width, std::int32_t* height)
{
    g_AskedDisplays.push_back(display);
    *width = 1280;
    *height = 960;
}

TEST(ManagedDisplay, SizesComeFromTheNativeSideForTheDisplaysOwnPointer)
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Display::GetRenderingExtImpl", &RenderingExtents);
    quarn::ScriptingAddInternalCall("OmbraEngine.Display::GetSystemExtImpl", &SystemExtents);
    int marker = 0;
    const quarn::Ref<Display> display = quarn::New<Display>(&marker);
    g_AskedDisplays.clear();
    EXPECT_EQ(display->get_renderingWidth(), 640);
    EXPECT_EQ(display->get_renderingHeight(), 480);
    EXPECT_EQ(display->get_systemWidth(), 1280);
    EXPECT_EQ(display->get_systemHeight(), 960);
    // Four property reads give four native calls: the sizes are asked for each time and not
    // cached.
    EXPECT_EQ(g_AskedDisplays, std::vector<void*>(4, &marker));
    EXPECT_EQ(quarn::New<Display>()->nativeDisplay, nullptr) << "the default display's pointer is zero";
}
}  // namespace display_api_tests
