// Input as scripts read it: key and button ranges, key state from the input
// manager, touches copied whole from the platform's touch list, and the
// host device's orientation.

#include <string>
#include <vector>

#include "Platform/Host/Device.h"
#include "Platform/Host/Geometry.h"
#include "Platform/Host/View.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyCodes.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Player/Input.h"

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace input_binding_tests
{
using InputBindings = BindingsTest;

// A touch platform backed by a plain vector. With failCopies set, the counts still announce the
// touches while GetTouch refuses them, which separates a bad index from a failed copy.
class ListedTouches : public TouchInputPlatform
{
public:
    int GetTouchCount() const override { return int(touches.size()); }
    int GetActiveTouchCount() const override { return int(touches.size()); }
    bool GetTouch(int index, Touch& touch) const override
    {
        if (failCopies || index < 0 || index >= int(touches.size()))
            return false;
        touch = touches[size_t(index)];
        return true;
    }
    // A position put in as (10, 20) is expected back as (10, 20) further down, so the binding does
    // not flip y by this height.
    float GetScreenHeight() const override { return 480.0f; }

    std::vector<Touch> touches;
    bool failCopies = false;
};

TEST_F(InputBindings, KeysAndButtonsAreCheckedAndReadFromTheInputManager)
{
    auto* input = Make<InputManager>();
    // The bindings find the input manager through this slot, so it has to be filled before the
    // first key is read.
    SetGameManager(ManagerIndex::InputManager, input);

    // Key 0 is within the range: it reads as not pressed and raises nothing, while 570 and -1 are
    // refused.
    EXPECT_FALSE(OE::Input::GetKey(0));
    EXPECT_EQ(Raised([] { OE::Input::GetKey(570); }), "ArgumentException: Invalid KeyCode enum.");
    EXPECT_EQ(Raised([] { OE::Input::GetKeyDown(-1); }), "ArgumentException: Invalid KeyCode enum.");
    EXPECT_EQ(Raised([] { OE::Input::GetMouseButton(-1); }), "ArgumentException: Invalid mouse button index.");
    EXPECT_EQ(Raised([] { OE::Input::GetMouseButtonUp(7); }), "ArgumentException: Invalid mouse button index.");

    input->SetKeyState(KeyCode::Mouse0, true);
    input->SetKeyState(32, true);
    EXPECT_TRUE(OE::Input::GetMouseButton(0));
    // A mouse button is read as a key: button 0 has the state of KeyCode::Mouse0, which was set
    // above.
    EXPECT_EQ(OE::Input::GetMouseButton(0), OE::Input::GetKey(KeyCode::Mouse0));
    EXPECT_TRUE(OE::Input::GetKey(32));
    // The key went down just now and no frame has passed since, so it counts both as held and as
    // newly pressed.
    EXPECT_TRUE(OE::Input::GetKeyDown(32));
    EXPECT_FALSE(OE::Input::GetKey(33));
    // The manager's position has two components; scripts get it as a Vector3 with z at 0.
    EXPECT_TRUE(OE::Input::get_mousePosition().Equals(
        OE::Vector3(input->GetMousePosition().x, input->GetMousePosition().y, 0.0f)));
    // Empties the slot again so that later tests do not meet this manager.
    SetGameManager(ManagerIndex::InputManager, nullptr);
}

TEST_F(InputBindings, TouchesAreCopiedWholeAndIndicesChecked)
{
    EXPECT_EQ(OE::Input::get_touchCount(), 0);  // no touch platform installed
    // With a count of 0 even index 0 is out of bounds, so a missing platform gives the same
    // exception as a bad index.
    EXPECT_EQ(Raised([] { OE::Input::GetTouch(0); }), "ArgumentException: Index out of bounds.");

    ListedTouches platform;
    // The fields get different values, so a field copied into the wrong place does not go
    // unnoticed.
    Touch touch;
    touch.fingerId = 7;
    touch.position = Vector2f(10.0f, 20.0f);
    touch.deltaPosition = Vector2f(1.0f, -1.0f);
    touch.tapCount = 2;
    touch.phase = TouchPhase::Stationary;
    touch.pressure = 0.5f;
    touch.azimuthAngle = 1.25f;
    platform.touches.push_back(touch);
    TouchInputPlatform* previous = SetTouchInputPlatform(&platform);

    EXPECT_EQ(OE::Input::get_touchCount(), 1);
    OE::Touch read = OE::Input::GetTouch(0);
    EXPECT_EQ(read.get_fingerId(), 7);
    EXPECT_TRUE(read.get_position().Equals(OE::Vector2(10.0f, 20.0f)));
    EXPECT_TRUE(read.get_deltaPosition().Equals(OE::Vector2(1.0f, -1.0f)));
    EXPECT_EQ(read.get_tapCount(), 2);
    EXPECT_EQ(read.get_phase(), OE::TouchPhase::Stationary);
    EXPECT_EQ(read.get_pressure(), 0.5f);
    // Read from the field itself, not through a getter as the values above are.
    EXPECT_EQ(read.m_AzimuthAngle, 1.25f);
    // One touch is listed, so index 1 is the first one past the end.
    EXPECT_EQ(Raised([] { OE::Input::GetTouch(1); }), "ArgumentException: Index out of bounds.");
    platform.failCopies = true;
    // Index 0 passes the range check because the count is still 1; it is the platform's refusal to
    // copy that gives the other exception class.
    EXPECT_EQ(Raised([] { OE::Input::GetTouch(0); }), "OmbraException: Internal error.");

    EXPECT_EQ(OE::Input::get_touchPressureSupported(), OmbraIsStylusDevice()) << "pressure comes with a stylus";
    // The platform lives on this test's stack, so the earlier one goes back before the test
    // returns.
    SetTouchInputPlatform(previous);
}

// The managed switch reaches the root view the shell registered; without one
// it changes nothing.
TEST_F(InputBindings, TheMultiTouchSwitchSetsTheRootViewsFlag)
{
    OE::Input::set_multiTouchEnabled(false);  // no root view: nothing to set, nothing fails
    auto root = std::make_shared<host::View>();
    OmbraSetTouchRootView(root);
    // The same call as before, now with a root view, has to reach the view's flag. The flag is set
    // to false first and then to true, so a switch that ignores its argument fails one of the two
    // checks.
    OE::Input::set_multiTouchEnabled(false);
    EXPECT_FALSE(root->IsMultipleTouchEnabled());
    EXPECT_FALSE(OmbraIsMultiTouchEnabled());
    OE::Input::set_multiTouchEnabled(true);
    EXPECT_TRUE(root->IsMultipleTouchEnabled());
    // Unregisters the view so that later tests start without a root view again.
    OmbraSetTouchRootView(nullptr);
}

TEST_F(InputBindings, TheDeviceOrientationIsTheHostDevicesAndStartsItsNotifications)
{
    host::Device& device = host::Device::Current();
    // The device is one object shared by the process, so its orientation and notification state
    // are noted here and put back at the end.
    const int previousOrientation = device.GetOrientation();
    const bool previouslyGenerating = device.IsGeneratingOrientationNotifications();

    struct Case
    {
        const char* name;
        int orientation;
    };
    const Case cases[] = {
        {"portrait", host::kOrientationPortrait},
        {"landscape right", host::kOrientationLandscapeRight},
        {"upside down", host::kOrientationPortraitUpsideDown},
        {"landscape left", host::kOrientationLandscapeLeft},
        {"unknown", host::kOrientationUnknown},
    };
    for (const Case& c : cases)
    {
        // Notifications are stopped before each read, so finding them on afterwards proves that
        // this read started them and not an earlier round.
        device.EndGeneratingOrientationNotifications();
        device.SetOrientation(c.orientation);
        EXPECT_EQ(OE::Input::get_deviceOrientation(), c.orientation) << c.name;
        EXPECT_TRUE(device.IsGeneratingOrientationNotifications()) << c.name << ": the read starts them";
    }

    device.SetOrientation(previousOrientation);
    // The reads above leave notifications running; they are stopped only if they were off when the
    // test began.
    if (!previouslyGenerating)
        device.EndGeneratingOrientationNotifications();
}

}  // namespace input_binding_tests
