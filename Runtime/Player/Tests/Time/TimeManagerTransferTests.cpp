// The time manager's stored settings: layout, bytes, every reader, stored
// layouts that differ, and the clamps applied to whatever is read.

#include <cmath>
#include <limits>

#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"
#include "Runtime/Player/Tests/Time/StoredTimeSettings.h"

using namespace player_test;

namespace time_manager_transfer_tests
{
// A layout that stores the time scale as a double and nothing else.
struct StoredDoubleTimeScale
{
    // The tree built from this struct then has the same root type name as the manager's own tree.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("TimeManager")
    double scale = 0.25;
};

template <class TransferFunction>
void StoredDoubleTimeScale::Transfer(TransferFunction& transfer)
{
    // The checked read pairs fields by this stored name, so it must match the manager's; the C++
    // member name plays no part.
    transfer.Transfer(scale, "m_TimeScale");
}

class TimeManagerTransfer : public PlayerTest
{
protected:
    // Compares exactly, with no tolerance: the settings travel as float bits or are replaced by
    // constants, so no rounding is expected. A NaN that slipped through would fail too, since NaN
    // equals nothing. EXPECT rather than ASSERT lets one run report each wrong setting.
    static void ExpectSettings(const TimeManager& time, float fixed, float maximum, float scale, float particle)
    {
        EXPECT_EQ(time.GetFixedDeltaTime(), fixed);
        EXPECT_EQ(time.GetMaximumDeltaTime(), maximum);
        EXPECT_EQ(time.GetTimeScale(), scale);
        EXPECT_EQ(time.GetMaximumParticleDeltaTime(), particle);
    }
};

// A newly made manager is written, so this also pins the default values. Changing a field's name,
// type or order changes what existing data means.
TEST_F(TimeManagerTransfer, StoredLayoutIsFourFloats)
{
    TimeManager* time = Make<TimeManager>();
    EXPECT_TRUE(IsTransferInstantiated<TimeManager>());
    EXPECT_EQ(Shape(TreeOfObject(*time)), "TimeManager Base\n"
                                          "  float Fixed Timestep\n"
                                          "  float Maximum Allowed Timestep\n"
                                          "  float m_TimeScale\n"
                                          "  float Maximum Particle Timestep\n");

    const dynamic_array<uint8_t> bytes = WriteObject(*time);
    // Sixteen bytes with no header or padding, each float low byte first: 0.02f is 0x3CA3D70A and
    // is stored as 0A D7 A3 3C.
    const std::vector<uint8_t> expected = {
        0x0A, 0xD7, 0xA3, 0x3C,  // Fixed Timestep 0.02
        0xAB, 0xAA, 0xAA, 0x3E,  // Maximum Allowed Timestep 1/3
        0x00, 0x00, 0x80, 0x3F,  // m_TimeScale 1
        0x8F, 0xC2, 0xF5, 0x3C,  // Maximum Particle Timestep 0.03
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST_F(TimeManagerTransfer, SettingsReadBackThroughEveryReader)
{
    // Each value differs from the manager's default (0.02, 1/3, 1, 0.03), so a reader that skipped
    // a field would be noticed.
    StoredTimeSettings stored{0.05f, 0.5f, 2.0f, 0.1f};
    const dynamic_array<uint8_t> plain = WriteValue(stored);
    // The flags given to the writer are repeated for the swapped reader below; both sides have to
    // agree on the byte order.
    const dynamic_array<uint8_t> swapped = WriteValue(stored, kReadWriteFromSerializedFile | kSwapEndianess);
    const TypeTree tree = TreeOfValue(stored);

    TimeManager* plainRead = Make<TimeManager>();
    EXPECT_TRUE(ReadObject<BinaryReadTransfer>(*plainRead, plain));
    ExpectSettings(*plainRead, 0.05f, 0.5f, 2.0f, 0.1f);

    TimeManager* swappedRead = Make<TimeManager>();
    EXPECT_TRUE(
        ReadObject<BinaryReadSwappedTransfer>(*swappedRead, swapped, kReadWriteFromSerializedFile | kSwapEndianess));
    ExpectSettings(*swappedRead, 0.05f, 0.5f, 2.0f, 0.1f);

    TimeManager* checkedRead = Make<TimeManager>();
    // This reader takes the stored tree along with the bytes, and finds the fields by that tree
    // rather than by position.
    CheckedReadObject(*checkedRead, tree, plain);
    ExpectSettings(*checkedRead, 0.05f, 0.5f, 2.0f, 0.1f);

    // Written by the manager itself, read by another.
    TimeManager* copy = Make<TimeManager>();
    EXPECT_TRUE(ReadObject<BinaryReadTransfer>(*copy, WriteObject(*checkedRead)));
    ExpectSettings(*copy, 0.05f, 0.5f, 2.0f, 0.1f);
}

TEST_F(TimeManagerTransfer, CheckedReadKeepsMissingFieldsAndConvertsChangedTypes)
{
    // The stored double reaches the manager's float through a registered converter, so
    // registration has to come before the read.
    RegisterAllConverters();  // as the persistent manager does when it is made
    StoredDoubleTimeScale stored;
    TimeManager* time = Make<TimeManager>();
    CheckedReadObject(*time, TreeOfValue(stored), WriteValue(stored));
    ClearConverters();
    // The three settings absent from the stored tree keep their defaults. The scale can be
    // compared exactly because 0.25 has the same value as a double and as a float.
    ExpectSettings(*time, 0.02f, 1.0f / 3.0f, 0.25f, 0.03f);
}

// The inverse and the smoothed step are not among the stored fields, so AwakeFromLoad has to
// derive them from the step that was read.
TEST_F(TimeManagerTransfer, AwakeFromLoadPreparesTheFixedClock)
{
    TimeManager* time = Make<TimeManager>();
    StoredTimeSettings stored{0.04f, 0.5f, 1.0f, 0.05f};
    ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*time, WriteValue(stored)));
    time->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(time->GetFixedTimeHolder().invDeltaTime, 1.0f / 0.04f);
    EXPECT_EQ(time->GetFixedTimeHolder().smoothDeltaTime, 0.04f);
}

// Stored settings outside their ranges are clamped as they are read.
TEST_F(TimeManagerTransfer, ReadSettingsAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        StoredTimeSettings stored;
        float fixed, maximum, scale, particle;
    };
    // The fixed step is clamped first and is then the lower bound of both maxima. A stored step of
    // 20 becomes 10 and lifts maxima of 0.5 and 0.1 to 10 as well. NaN has rows of its own because
    // it takes the default instead of a bound: a NaN scale gives 1, while -2 gives 0 and 1e30
    // gives 100.
    const Case cases[] = {
        {"in range", {0.05f, 0.5f, 2.0f, 0.1f}, 0.05f, 0.5f, 2.0f, 0.1f},
        {"zero fixed step", {0.0f, 0.5f, 1.0f, 0.1f}, 0.0001f, 0.5f, 1.0f, 0.1f},
        {"negative fixed step", {-3.0f, 0.5f, 1.0f, 0.1f}, 0.0001f, 0.5f, 1.0f, 0.1f},
        {"NaN fixed step", {nan, 0.5f, 1.0f, 0.1f}, 0.02f, 0.5f, 1.0f, 0.1f},
        {"huge fixed step", {20.0f, 0.5f, 1.0f, 0.1f}, 10.0f, 10.0f, 1.0f, 10.0f},
        {"infinite fixed step", {infinity, 0.5f, 1.0f, 0.1f}, 10.0f, 10.0f, 1.0f, 10.0f},
        {"maxima below the step", {0.02f, 0.01f, 1.0f, 0.0f}, 0.02f, 0.02f, 1.0f, 0.02f},
        {"NaN maxima", {0.02f, nan, 1.0f, nan}, 0.02f, 1.0f / 3.0f, 1.0f, 0.03f},
        {"NaN time scale", {0.02f, 0.5f, nan, 0.1f}, 0.02f, 0.5f, 1.0f, 0.1f},
        {"negative time scale", {0.02f, 0.5f, -2.0f, 0.1f}, 0.02f, 0.5f, 0.0f, 0.1f},
        {"huge time scale", {0.02f, 0.5f, 1e30f, 0.1f}, 0.02f, 0.5f, 100.0f, 0.1f},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        StoredTimeSettings stored = row.stored;
        const dynamic_array<uint8_t> bytes = WriteValue(stored);

        TimeManager* plain = Make<TimeManager>();
        ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*plain, bytes));
        ExpectSettings(*plain, row.fixed, row.maximum, row.scale, row.particle);

        // The same bytes go through the checked reader as well, so the clamps have to hold on both
        // reading paths.
        TimeManager* checked = Make<TimeManager>();
        CheckedReadObject(*checked, TreeOfValue(stored), bytes);
        ExpectSettings(*checked, row.fixed, row.maximum, row.scale, row.particle);
    }
}

// A stored fixed step of 0 used to leave the fixed clock standing still while
// the frame clock ran: the fixed-step loop never ended.
TEST_F(TimeManagerTransfer, FixedStepLoopEndsWhateverWasStored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // After the clamps these steps are 0.0001, 0.0001 and the default 0.02.
    for (float fixed : {0.0f, -1.0f, nan})
    {
        SCOPED_TRACE(fixed);
        TimeManager* time = Make<TimeManager>();
        StoredTimeSettings stored{fixed, 1.0f / 3.0f, 1.0f, 0.03f};
        ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*time, WriteValue(stored)));
        time->AwakeFromLoad(kAwakeFromStoredFile);
        time->ResetTime(true);
        // Has to follow ResetTime, which sets the capture rate back to 0. At 10 frames per second
        // and scale 1, Update advances game time by 0.1 whatever the real clock says, and does not
        // skip the first frame after a reset.
        time->SetCaptureFramerate(10);
        time->Update();
        int steps = 0;
        // The cap turns an endless loop into a failed check instead of a hung test run.
        while (time->StepFixedTime() && steps <= 100000)
            ++steps;
        // A step of 0.0001 fits 1000 times into 0.1, and the first call after a reset returns true
        // without advancing: 1001 in all. The default step gives 5 + 1 = 6.
        EXPECT_LE(steps, 1001);
        EXPECT_TRUE(std::isfinite(time->GetFixedTimeHolder().invDeltaTime));
    }
}
}  // namespace time_manager_transfer_tests
