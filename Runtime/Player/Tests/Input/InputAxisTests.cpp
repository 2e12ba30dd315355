// Input axes: keys with sensitivity, gravity and snap; mouse movement;
// joystick dead zones; inversion; the stored form with its key names and the
// upgrade of version-1 data.

#include "Runtime/Player/Tests/Input/InputTestSupport.h"

using namespace player_test;

namespace input_axis_tests
{
// The expected values in the key tests rest on this step: the default key axes have sensitivity 3,
// so one update moves the value by 0.02 * 3 = 0.06.
constexpr float kFrame = 0.02f;

class InputAxisTest : public InputTest
{
protected:
    // The press lasts across frames until the same key is passed with `down` false, because the
    // end-of-frame clearing keeps held keys held.
    void Hold(const char* key, bool down = true) { input->SetKeyState(StringToKey(key), down); }

    // `frames` updates of the axis, each followed by the end-of-frame clearing.
    void Run(InputAxis& axis, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The axis is updated directly with a fixed delta instead of through ProcessInput. No
            // time manager is needed, and joystick row 0 is not rebuilt between the updates.
            axis.Update(*input, kFrame);
            input->ClearFrameState();
        }
    }
};

TEST_F(InputAxisTest, KeyAxisRisesToOneAndFallsBackToZero)
{
    InputAxis& horizontal = Axis("Horizontal");
    Hold("right");
    Run(horizontal, 1);
    EXPECT_EQ(horizontal.GetValue(), 0.06f);
    EXPECT_EQ(horizontal.GetRawValue(), 1.0f);
    // Together with the first frame this makes 16 updates: 16 * 0.06 = 0.96, just short of the
    // limit. The 17th would give 1.02 and is clamped to 1.
    Run(horizontal, 15);
    EXPECT_LT(horizontal.GetValue(), 1.0f);
    Run(horizontal, 1);  // the 17th frame
    EXPECT_EQ(horizontal.GetValue(), 1.0f);
    // Holding the key longer must not carry the value past 1, otherwise the fall after the release
    // would start too high and take more frames.
    Run(horizontal, 5);
    EXPECT_EQ(horizontal.GetValue(), 1.0f);
    EXPECT_EQ(horizontal.GetRawValue(), 1.0f);

    Hold("right", false);
    Run(horizontal, 1);
    EXPECT_FLOAT_EQ(horizontal.GetValue(), 0.94f);
    EXPECT_EQ(horizontal.GetRawValue(), 0.0f);
    // With the first released frame this makes 16 steps of gravity, 1 - 16 * 0.06 = 0.04. One more
    // step would reach -0.02, so the axis has to stop at 0 instead of swinging to the other side.
    Run(horizontal, 15);
    EXPECT_GT(horizontal.GetValue(), 0.0f);
    Run(horizontal, 1);
    EXPECT_EQ(horizontal.GetValue(), 0.0f);  // stops at exactly 0
    Run(horizontal, 3);
    EXPECT_EQ(horizontal.GetValue(), 0.0f);
}

// The raw value takes the full -1 at once, while the smoothed value gets there in steps of 0.06.
TEST_F(InputAxisTest, AlternativeKeysDriveTheAxisToo)
{
    InputAxis& vertical = Axis("Vertical");
    Hold("s");
    Run(vertical, 1);
    EXPECT_EQ(vertical.GetValue(), -0.06f);
    EXPECT_EQ(vertical.GetRawValue(), -1.0f);
}

TEST_F(InputAxisTest, SnapJumpsToZeroOnTheOppositeKey)
{
    InputAxis& horizontal = Axis("Horizontal");
    // Writing the value directly gives an exact starting point, without the rounding that a run of
    // updates would add up.
    horizontal.value = 0.5f;
    Hold("left");
    // The frame that snaps spends itself on the jump: the value ends at exactly 0, not at -0.06.
    // Movement towards the held key begins with the next update.
    Run(horizontal, 1);
    EXPECT_EQ(horizontal.GetValue(), 0.0f);
    EXPECT_EQ(horizontal.GetRawValue(), -1.0f);
    Run(horizontal, 1);
    EXPECT_EQ(horizontal.GetValue(), -0.06f);
}

TEST_F(InputAxisTest, WithoutSnapGravityHelpsTheWayBack)
{
    InputAxis& horizontal = Axis("Horizontal");
    // The default axis snaps, so this has to be switched off first. With snap on, the opposite key
    // would take the value from -0.5 straight to 0.
    horizontal.snap = false;
    horizontal.value = -0.5f;
    Hold("right");
    Run(horizontal, 1);
    EXPECT_FLOAT_EQ(horizontal.GetValue(), -0.38f);  // -0.5 + 0.06, still below 0: + 0.06 again
}

// Opposite keys cancel in the raw value, 1 - 1 = 0, but that is not the same as no key being held.
// Gravity must stay out of it: three frames of it would have pulled 0.3 down to 0.12.
TEST_F(InputAxisTest, BothDirectionsFreezeTheValue)
{
    InputAxis& horizontal = Axis("Horizontal");
    horizontal.value = 0.3f;
    Hold("right");
    Hold("a");
    Run(horizontal, 3);
    EXPECT_EQ(horizontal.GetValue(), 0.3f);
    EXPECT_EQ(horizontal.GetRawValue(), 0.0f);
}

TEST_F(InputAxisTest, JoystickAxisCutsOutTheDeadZone)
{
    struct Case
    {
        float input, value;
    };
    // The results fit a dead zone of 0.19 whose remainder is stretched back to the full range:
    // (0.5 - 0.19) / (1 - 0.19) = 0.31 / 0.81 = 0.38271606. The sign is kept, 0.19 itself still
    // counts as dead, and positions beyond 1 are clamped to 1 or -1.
    const Case cases[] = {
        {0.1f, 0.0f},          {0.19f, 0.0f}, {-0.19f, 0.0f}, {0.5f, 0.38271606f},
        {-0.5f, -0.38271606f}, {1.0f, 1.0f},  {1.3f, 1.0f},   {-4.0f, -1.0f},
    };
    InputAxis& horizontal = Axis("Horizontal", InputAxisType::JoystickAxis);
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.input);
        // The position goes in for joystick 1, and ProcessInput then merges the joysticks into row
        // 0 and updates the axes. A stick value follows from the position alone, so it does not
        // matter that no time passes here.
        input->SetJoystickPosition(1, 0, row.input);
        input->ProcessInput();
        EXPECT_EQ(horizontal.GetValue(), row.value);
        // The raw value skips both the dead zone and the clamping, so 0.1 and 1.3 come back
        // unchanged.
        EXPECT_EQ(horizontal.GetRawValue(), row.input);
    }
}

TEST_F(InputAxisTest, InvertedJoystickAxisNegatesValueAndRawValue)
{
    InputAxis& vertical = Axis("Vertical", InputAxisType::JoystickAxis);
    // The expected signs below depend on the default vertical stick axis being inverted, so the
    // test stops here if that default changes.
    ASSERT_TRUE(vertical.invert);
    // Writing row 0 directly works because Run does not call ProcessInput, which would rebuild
    // that row from the other joysticks and lose the 0.5.
    input->SetJoystickPosition(0, 1, 0.5f);
    Run(vertical, 1);
    EXPECT_EQ(vertical.GetValue(), -0.38271606f);
    EXPECT_EQ(vertical.GetRawValue(), -0.5f);
    Run(vertical, 1);  // the stored negation does not pile up
    EXPECT_EQ(vertical.GetValue(), -0.38271606f);
}

// The value is kept in its negated form, so an update has to undo the negation before it steps.
// The first frame leaves -0.06; the second turns it back to 0.06, adds 0.06 and stores -0.12.
// Without undoing it, -0.06 would look like movement against the held key and snap to 0.
TEST_F(InputAxisTest, InvertedKeyAxisKeepsMovingTheRightWay)
{
    InputAxis& horizontal = Axis("Horizontal");
    horizontal.invert = true;
    Hold("right");
    Run(horizontal, 2);
    EXPECT_FLOAT_EQ(horizontal.GetValue(), -0.12f);
    EXPECT_EQ(horizontal.GetRawValue(), -1.0f);
}

// With a dead zone of 1 the range left for rescaling is 1 - 1 = 0, so a stick at full deflection
// would compute 0 / 0. The result has to be 0; a NaN would fail the comparison, as it equals
// nothing.
TEST_F(InputAxisTest, ADeadZoneOfTheWholeRangeGivesZero)
{
    // A bare axis reads axis 0 of joystick row 0, the cell that the loop writes.
    InputAxis stick("Stick");
    stick.type = InputAxisType::JoystickAxis;
    stick.sensitivity = 1.0f;
    stick.dead = 1.0f;
    for (float position : {1.0f, -1.0f, 0.5f})
    {
        input->SetJoystickPosition(0, 0, position);
        stick.Update(*input, kFrame);
        EXPECT_EQ(stick.GetValue(), 0.0f) << position;
    }
}

TEST_F(InputAxisTest, MouseAxesReportTheFramesMovement)
{
    // The mouse starts at 0, 0, so a single touch at 12, 5 counts as a movement of 12, 5. The
    // touches must come before ProcessInput, which passes the movement on to the axes.
    Touches({FakeTouches::Make(12, 5)});
    InputAxis& mouseX = Axis("Mouse X", InputAxisType::MouseMovement);
    InputAxis& mouseY = Axis("Mouse Y", InputAxisType::MouseMovement);
    InputAxis& wheel = Axis("Mouse ScrollWheel", InputAxisType::MouseMovement);
    input->ProcessInput();
    // The value is the raw movement times a sensitivity of 0.1, so 12 becomes 1.2. It is not
    // clamped to 1 as a key or joystick value is.
    EXPECT_FLOAT_EQ(mouseX.GetValue(), 1.2f);
    EXPECT_EQ(mouseX.GetRawValue(), 12.0f);
    EXPECT_FLOAT_EQ(mouseY.GetValue(), 0.5f);
    EXPECT_EQ(wheel.GetRawValue(), 0.0f);  // the fourth component
}

TEST_F(InputAxisTest, UnknownTypesLeaveTheValue)
{
    InputAxis odd("Odd");
    // The number matches none of the types that an update handles. The value must then survive as
    // it is, neither cleared nor moved by gravity.
    odd.type = 7;
    odd.value = 0.25f;
    odd.Update(*input, kFrame);
    EXPECT_EQ(odd.GetValue(), 0.25f);
}

// --- stored form ------------------------------------------------------------------------

// Data written when the input manager was at version 1 (no "Submit" and
// "Cancel" axes by default).
struct InputManagerVersion1
{
    // Using the manager's own type name makes the type tree of this struct look like that of a
    // stored InputManager.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("InputManager")
    InputAxisList axes;
};

template <class TransferFunction>
void InputManagerVersion1::Transfer(TransferFunction& transfer)
{
    // The version goes into the type tree, and it is what makes a checked read add the later axes.
    transfer.SetVersion(1);
    // The field name is spelled out because the member is called `axes`, while the stored layout
    // calls the field "m_Axes".
    transfer.Transfer(axes, "m_Axes");
}

// Axes whose button names are whatever text a writer put there.
struct TextButtonAxis
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("InputAxis")
    core::string m_Name;
    // The real axis also stores its keys as strings, so a plain string member has the matching
    // layout and can hold names that StringToKey does not know.
    core::string positiveButton;
    core::string negativeButton;
};

template <class TransferFunction>
void TextButtonAxis::Transfer(TransferFunction& transfer)
{
    // This is the current version of the axis layout. The other fields of an axis are absent from
    // the tree, and the checked read has to cope with that.
    transfer.SetVersion(3);
    TRANSFER(m_Name);
    TRANSFER(positiveButton);
    TRANSFER(negativeButton);
}

struct TextButtonInputManager
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("InputManager")
    std::vector<TextButtonAxis> m_Axes;
};

template <class TransferFunction>
void TextButtonInputManager::Transfer(TransferFunction& transfer)
{
    // Version 2 is the current one, so reading this data adds no axes and the test can count on
    // exactly those it stored.
    transfer.SetVersion(2);
    TRANSFER(m_Axes);
}

// A stored manager without its only field.
struct InputManagerWithoutAxes
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("InputManager")
};

template <class TransferFunction>
void InputManagerWithoutAxes::Transfer(TransferFunction& transfer)
{
    // The current version again, so that the missing field is the one thing this data tests and no
    // upgrade interferes.
    transfer.SetVersion(2);
}

TEST_F(InputAxisTest, StoredLayout)
{
    EXPECT_TRUE(IsTransferInstantiated<InputManager>());
    // Names, order, types and alignment all matter to data already stored. Keys appear as strings,
    // not as codes, and the current value of an axis has no field. The alignment after `invert`
    // pads the two bools to four bytes.
    EXPECT_EQ(Shape(TreeOfObject(*input)), "InputManager Base v2\n"
                                           "  vector m_Axes\n"
                                           "    Array Array\n"
                                           "      int size\n"
                                           "      InputAxis data v3\n"
                                           "        string m_Name\n"
                                           "          Array Array align\n"
                                           "            int size\n"
                                           "            char data\n"
                                           "        string descriptiveName\n"
                                           "          Array Array align\n"
                                           "            int size\n"
                                           "            char data\n"
                                           "        string descriptiveNegativeName\n"
                                           "          Array Array align\n"
                                           "            int size\n"
                                           "            char data\n"
                                           "        string negativeButton\n"
                                           "          Array Array align\n"
                                           "            int size\n"
                                           "            char data\n"
                                           "        string positiveButton\n"
                                           "          Array Array align\n"
                                           "            int size\n"
                                           "            char data\n"
                                           "        string altNegativeButton\n"
                                           "          Array Array align\n"
                                           "            int size\n"
                                           "            char data\n"
                                           "        string altPositiveButton\n"
                                           "          Array Array align\n"
                                           "            int size\n"
                                           "            char data\n"
                                           "        float gravity\n"
                                           "        float dead\n"
                                           "        float sensitivity\n"
                                           "        bool snap\n"
                                           "        bool invert align\n"
                                           "        int type\n"
                                           "        int axis\n"
                                           "        int joyNum\n");
}

TEST_F(InputAxisTest, StoredBytesOfOneAxis)
{
    InputAxis jump("Jump");
    // The key is set as a code but must come out as its name, "space".
    jump.positiveButton = StringToKey("space");
    jump.gravity = 1000.0f;
    jump.sensitivity = 1000.0f;
    jump.snap = true;
    // A string is a 4-byte little-endian length followed by its characters, padded with zeros to a
    // multiple of 4: "Jump" needs no padding, "space" needs three bytes. An empty string is the
    // length alone. 1000.0f is 0x447A0000, lowest byte first. `dead` is not set above, so its
    // bytes show the default.
    const std::vector<uint8_t> expected = {
        4,    0,    0,    0,    'J', 'u', 'm', 'p',                // m_Name
        0,    0,    0,    0,                                       // descriptiveName
        0,    0,    0,    0,                                       // descriptiveNegativeName
        0,    0,    0,    0,                                       // negativeButton: none
        5,    0,    0,    0,    's', 'p', 'a', 'c', 'e', 0, 0, 0,  // positiveButton, padded to 4
        0,    0,    0,    0,                                       // altNegativeButton
        0,    0,    0,    0,                                       // altPositiveButton
        0x00, 0x00, 0x7A, 0x44,                                    // gravity 1000
        0x6F, 0x12, 0x83, 0x3A,                                    // dead 0.001
        0x00, 0x00, 0x7A, 0x44,                                    // sensitivity 1000
        1,    0,    0,    0,                                       // snap, invert, padding
        0,    0,    0,    0,                                       // type
        0,    0,    0,    0,                                       // axis
        0,    0,    0,    0,                                       // joyNum
    };
    const dynamic_array<uint8_t> bytes = WriteValue(jump);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST_F(InputAxisTest, AxesReadBackThroughEveryReader)
{
    InputAxisList& axes = input->GetAxes();
    // This keeps the first three default axes, Horizontal, Vertical and Fire1, which then get
    // values that differ from their defaults so that a skipped field shows up.
    axes.resize(3);
    axes[1].descriptiveName = "Go right";
    axes[1].descriptiveNegativeName = "Go left";
    axes[2].joyNum = 4;
    axes[2].axis = 9;
    axes[2].invert = true;
    axes[2].value = 0.7f;  // not stored
    const dynamic_array<uint8_t> plain = WriteObject(*input);
    const dynamic_array<uint8_t> swapped = WriteObject(*input, kReadWriteFromSerializedFile | kSwapEndianess);
    const TypeTree tree = TreeOfObject(*input);

    // The comparison runs against the live axes of the source manager. An ASSERT in a lambda
    // leaves just the lambda, so a wrong count skips the element checks, which would index out of
    // range, but not the readers that follow.
    auto expectAxes = [&](const InputManager& read) {
        ASSERT_EQ(read.GetAxes().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            const InputAxis& a = read.GetAxes()[i];
            const InputAxis& b = axes[i];
            EXPECT_EQ(a.m_Name, b.m_Name);
            EXPECT_EQ(a.descriptiveName, b.descriptiveName);
            EXPECT_EQ(a.descriptiveNegativeName, b.descriptiveNegativeName);
            EXPECT_EQ(a.positiveButton, b.positiveButton);
            EXPECT_EQ(a.negativeButton, b.negativeButton);
            EXPECT_EQ(a.altPositiveButton, b.altPositiveButton);
            EXPECT_EQ(a.altNegativeButton, b.altNegativeButton);
            EXPECT_EQ(a.gravity, b.gravity);
            EXPECT_EQ(a.dead, b.dead);
            EXPECT_EQ(a.sensitivity, b.sensitivity);
            EXPECT_EQ(a.snap, b.snap);
            EXPECT_EQ(a.invert, b.invert);
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.axis, b.axis);
            EXPECT_EQ(a.joyNum, b.joyNum);
            // The source had 0.7 in its third axis; a read axis starts at rest.
            EXPECT_EQ(a.GetValue(), 0.0f);
        }
    };

    InputManager* plainRead = Make<InputManager>();
    EXPECT_TRUE(ReadObject<BinaryReadTransfer>(*plainRead, plain));
    expectAxes(*plainRead);

    InputManager* swappedRead = Make<InputManager>();
    // The flags must match those used for writing, or the reader would take the bytes in the wrong
    // order.
    EXPECT_TRUE(
        ReadObject<BinaryReadSwappedTransfer>(*swappedRead, swapped, kReadWriteFromSerializedFile | kSwapEndianess));
    expectAxes(*swappedRead);

    InputManager* checkedRead = Make<InputManager>();
    // This reader is also given the type tree, so it can match the stored fields to the members by
    // their description.
    CheckedReadObject(*checkedRead, tree, plain);
    expectAxes(*checkedRead);  // the current version gains nothing
}

TEST_F(InputAxisTest, UnknownButtonNamesLoadAsNoKey)
{
    TextButtonInputManager stored;
    // The texts fill name, positive button and negative button, in that order. "Space" fails
    // because key names are case-sensitive, and "f16" because no key has that name.
    stored.m_Axes.push_back({core::string("Typo"), core::string("Space"), core::string("f16")});
    stored.m_Axes.push_back({core::string("Fine"), core::string("space"), core::string("")});
    InputManager* read = Make<InputManager>();
    CheckedReadObject(*read, TreeOfValue(stored), WriteValue(stored));
    ASSERT_EQ(read->GetAxes().size(), 2u);
    EXPECT_EQ(read->GetAxes()[0].positiveButton, KeyCode::None);
    EXPECT_EQ(read->GetAxes()[0].negativeButton, KeyCode::None);
    EXPECT_EQ(read->GetAxes()[1].positiveButton, 32);

    // Stored back as the empty name.
    const dynamic_array<uint8_t> rewritten = WriteObject(*read);
    // The length is passed explicitly because the bytes contain zeros, which would otherwise end
    // the text early.
    const std::string text(reinterpret_cast<const char*>(rewritten.data()), rewritten.size());
    EXPECT_EQ(text.find("Space"), std::string::npos);
    EXPECT_EQ(text.find("f16"), std::string::npos);
    EXPECT_NE(text.find("space"), std::string::npos);
}

TEST_F(InputAxisTest, VersionOneDataGainsSubmitAndCancel)
{
    InputManagerVersion1 stored;
    stored.axes.push_back(InputAxis("Steer"));
    stored.axes.push_back(InputAxis("Brake"));
    stored.axes[1].positiveButton = StringToKey("space");

    // The manager already holds its default axes. Reading replaces them with the two stored ones,
    // and the upgrade then appends three: 2 + 3 = 5.
    CheckedReadObject(*input, TreeOfValue(stored), WriteValue(stored));
    const InputAxisList& axes = input->GetAxes();
    ASSERT_EQ(axes.size(), 5u);
    const char* names[] = {"Steer", "Brake", "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(axes[i].m_Name, core::string(names[i])) << i;
    EXPECT_EQ(axes[1].positiveButton, 32);
    EXPECT_EQ(axes[2].positiveButton, StringToKey("return"));
    // The added axes come with their bindings, not just their names; the index 4 is the Cancel
    // axis.
    EXPECT_EQ(axes[4].altPositiveButton, StringToKey("joystick button 1"));
}

TEST_F(InputAxisTest, CheckedReadWithoutAxesKeepsTheCurrentOnes)
{
    InputManagerWithoutAxes stored;
    // Four is neither empty nor the default count of 18, so clearing the list or rebuilding the
    // defaults would both be noticed.
    input->GetAxes().resize(4);
    CheckedReadObject(*input, TreeOfValue(stored), WriteValue(stored));
    EXPECT_EQ(input->GetAxes().size(), 4u);
}
}  // namespace input_axis_tests
