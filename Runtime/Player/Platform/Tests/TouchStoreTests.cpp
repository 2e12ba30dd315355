// The touch store: phases across hand-overs, coordinates, stale and excess
// touches, the engine's touch input, and the acceleration queue.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Host/View.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Platform/TouchStore.h"

namespace touch_store_tests
{
// A root view of 320 x 480 points on a 640 x 960 pixel screen.
class TouchStoreTest : public ::testing::Test
{
protected:
    // The root view is set after CreateTouchStore, which leaves the root as it finds it. Without a
    // root view or a screen size, positions would come out as zero.
    void SetUp() override
    {
        CreateScreenManager();
        // Twice the view's 320 x 480 points, so a point counts as two pixels on both axes in the
        // expectations below.
        GetScreenManagerIPhone().UpdateScreenSize(640, 960, 1);
        CreateTouchStore();
        m_Root = std::make_shared<host::View>(host::Rect{{0, 0}, {320, 480}});
        OmbraSetTouchRootView(m_Root);
    }
    void TearDown() override
    {
        DestroyTouchStore();
        DestroyScreenManager();
    }

    // The new touch is not in m_Live. A test has to add it there before Send, or the stale check
    // would cancel it in the same event.
    host::TouchRef NewTouch(double x, double y, double time)
    {
        auto touch = std::make_shared<host::Touch>();
        touch->SetView(m_Root, nullptr);
        Move(touch, host::TouchPhase::Began, x, y, time);
        return touch;
    }
    static void Move(const host::TouchRef& touch, host::TouchPhase phase, double x, double y, double time)
    {
        host::Touch::State state;
        state.phase = phase;
        state.windowLocation = {x, y};
        state.timestamp = time;
        touch->Update(state);
    }
    // Delivers the changed touches with every live touch in the event.
    void Send(const host::TouchSet& changed) { OmbraProcessTouchEvent(changed, m_Live); }

    // Reads the frame handed over last, in slot order, so events sent since the last
    // OmbraEndTouchFrame do not show.
    static std::vector<int32_t> Phases()
    {
        std::vector<int32_t> phases;
        for (int i = 0; i < OmbraGetTouchCount(); ++i)
        {
            Touch touch;
            EXPECT_TRUE(OmbraGetTouch(i, touch));
            phases.push_back(touch.phase);
        }
        return phases;
    }

    std::shared_ptr<host::View> m_Root;
    host::TouchSet m_Live;
};
}  // namespace touch_store_tests
using namespace touch_store_tests;

TEST_F(TouchStoreTest, ATouchThatBeginsAndEndsBetweenFramesIsSeenBeganThenEnded)
{
    host::TouchRef tap = NewTouch(10, 10, 1.0);
    m_Live = {tap};
    Send({tap});
    Move(tap, host::TouchPhase::Ended, 10, 10, 1.01);
    // Both events fall into the same frame, so the end is held as pending while the slot still
    // says Began. The first hand-over publishes Began, the second Ended, and the third finds the
    // slot free.
    Send({tap});
    OmbraEndTouchFrame();
    EXPECT_EQ(Phases(), (std::vector<int32_t>{TouchPhase::Began}));
    OmbraEndTouchFrame();
    EXPECT_EQ(Phases(), (std::vector<int32_t>{TouchPhase::Ended}));
    OmbraEndTouchFrame();
    EXPECT_EQ(OmbraGetTouchCount(), 0) << "the slot is free after the second hand-over";
}

TEST_F(TouchStoreTest, PositionsArePixelsFromTheBottomLeftWithDeltas)
{
    struct Case
    {
        double x, y;
        float px, py;
    };
    // The y axis is flipped: 120 of 480 points from the top is a quarter, which leaves 0.75 * 960
    // = 720 pixels from the bottom.
    for (const Case& c : {Case{0, 0, 0, 960}, Case{320, 480, 640, 0}, Case{160, 120, 320, 720}})
    {
        // Frees the slot of the previous case, so that the next touch lands in slot 0 again and
        // has finger id 0.
        OmbraResetInput();
        host::TouchRef touch = NewTouch(c.x, c.y, 1.0);
        m_Live = {touch};
        Send({touch});
        OmbraEndTouchFrame();
        Touch record;
        ASSERT_TRUE(OmbraGetTouch(0, record));
        EXPECT_EQ(record.position.x, c.px);
        EXPECT_EQ(record.position.y, c.py);
        EXPECT_EQ(record.rawPosition.x, float(c.x));
        EXPECT_EQ(record.fingerId, 0);
    }
    OmbraResetInput();
    host::TouchRef touch = NewTouch(100, 100, 1.0);
    m_Live = {touch};
    Send({touch});
    OmbraEndTouchFrame();
    Move(touch, host::TouchPhase::Moved, 110, 90, 1.5);
    Send({touch});
    OmbraEndTouchFrame();
    Touch moved;
    ASSERT_TRUE(OmbraGetTouch(0, moved));
    EXPECT_EQ(moved.phase, TouchPhase::Moved);
    // 10 points to the right give 20 pixels. The 10 points upwards in y, from 100 to 90, give 20
    // as well, because up is positive on the screen.
    EXPECT_EQ(moved.deltaPosition.x, 20.0f);
    EXPECT_EQ(moved.deltaPosition.y, 20.0f);
    EXPECT_FLOAT_EQ(moved.deltaTime, 0.5f);
    // No event in the next frame: it stands still with no delta.
    OmbraEndTouchFrame();
    Touch still;
    ASSERT_TRUE(OmbraGetTouch(0, still));
    EXPECT_EQ(still.phase, TouchPhase::Stationary);
    EXPECT_EQ(still.deltaPosition.x, 0.0f);
}

TEST_F(TouchStoreTest, TheHundredTwentyNinthTouchIsDroppedWithAnError)
{
    ReportCapture capture;
    host::TouchSet touches;
    // One touch more than there are slots. The last one finds none free and is dropped, while
    // those before it keep theirs.
    for (int i = 0; i < kMaxTouches + 1; ++i)
        touches.push_back(NewTouch(i, i, 1.0));
    m_Live = touches;
    Send(touches);
    EXPECT_EQ(capture.Count("Out of free touches!"), 1);
    const ReportCapture::Report* report = capture.Find("Out of free touches!");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->mode, kModeError);
    OmbraEndTouchFrame();
    EXPECT_EQ(OmbraGetTouchCount(), kMaxTouches);
    // Touches that have just begun count as active, so this equals the full count.
    EXPECT_EQ(OmbraCountActiveDirectTouches(), kMaxTouches);
}

TEST_F(TouchStoreTest, ATouchThePlatformStopsReportingIsCancelledAsStale)
{
    ReportCapture capture;
    host::TouchRef lost = NewTouch(10, 10, 1.0);
    host::TouchRef other = NewTouch(20, 20, 1.0);
    m_Live = {lost, other};
    Send({lost, other});
    OmbraEndTouchFrame();
    // The next event holds only `other`.
    m_Live = {other};
    Move(other, host::TouchPhase::Moved, 25, 25, 1.1);
    Send({other});
    // The error comes at once, during the event. The cancelled phase is seen at the next
    // hand-over.
    EXPECT_EQ(capture.Count("Stale touch detected!"), 1);
    OmbraEndTouchFrame();
    // Slot order: `lost` took slot 0 and `other` slot 1.
    EXPECT_EQ(Phases(), (std::vector<int32_t>{TouchPhase::Canceled, TouchPhase::Moved}));
}

TEST_F(TouchStoreTest, TheEngineReadsTheFrameThroughItsTouchInput)
{
    TouchInputPlatform* input = GetTouchInputPlatform();
    ASSERT_NE(input, nullptr);
    host::TouchRef first = NewTouch(10, 10, 1.0);
    host::TouchRef second = NewTouch(200, 300, 1.0);
    m_Live = {first, second};
    Send({first, second});
    OmbraEndTouchFrame();
    EXPECT_EQ(input->GetTouchCount(), 2);
    EXPECT_EQ(input->GetActiveTouchCount(), 2);
    EXPECT_EQ(input->GetScreenHeight(), 960.0f);
    Touch copy;
    EXPECT_TRUE(input->GetTouch(1, copy));
    EXPECT_EQ(copy.fingerId, 1);
    // Two touches have the indices 0 and 1, so index 2 is the first one past the end.
    EXPECT_FALSE(input->GetTouch(2, copy));
    DestroyTouchStore();
    EXPECT_EQ(GetTouchInputPlatform(), nullptr);
    // Registers the store again, so that TearDown finds the same state as after other tests.
    CreateTouchStore();
}

TEST_F(TouchStoreTest, AccelerationSamplesAreKeptPerFrame)
{
    // No hand-over lies between the two samples, so they belong to one frame and are kept
    // together.
    OmbraQueueAcceleration(1, 0, 0, 10.0);
    OmbraQueueAcceleration(2, 0, 0, 10.5);
    AccelerationSample sample{};
    ASSERT_EQ(OmbraGetAccelerationSampleCount(), 2);
    ASSERT_TRUE(OmbraGetAccelerationSample(0, sample));
    EXPECT_EQ(sample.deltaTime, 0.0f) << "the first sample ever";
    ASSERT_TRUE(OmbraGetAccelerationSample(1, sample));
    EXPECT_EQ(sample.deltaTime, 0.5f);
    // Moves the frame counter on but leaves the queue alone. The two old samples go when the next
    // one arrives.
    OmbraEndTouchFrame();
    // The first sample of a later frame empties the queue; its delta time
    // still counts from the previous sample.
    OmbraQueueAcceleration(3, 0, 0, 11.0);
    ASSERT_EQ(OmbraGetAccelerationSampleCount(), 1);
    ASSERT_TRUE(OmbraGetAccelerationSample(0, sample));
    EXPECT_EQ(sample.x, 3.0f);
    EXPECT_EQ(sample.deltaTime, 0.5f);
    // These share the frame of the sample before them, so the list fills up to its limit and later
    // samples are not stored.
    for (int i = 0; i < 200; ++i)
        OmbraQueueAcceleration(float(i), 0, 0, 12.0 + i);
    EXPECT_EQ(OmbraGetAccelerationSampleCount(), kMaxAccelerationSamplesPerFrame);
    EXPECT_EQ(OmbraGetCurrentAcceleration().x, 199.0f) << "the current value follows every sample";
}
