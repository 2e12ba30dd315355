/*
 * Turns the host's touch events into one touch list per frame, and keeps the latest motion,
 * acceleration and location values for readers. Events change the slots as they arrive.
 * OmbraEndTouchFrame then settles the phases, copies the used slots into frameTouches and moves
 * touchFrame on, and the touch readers see that copy until the next hand-over. A stamp in each
 * slot tells whether it was updated in the current frame. It all lives in one static store, which
 * CreateTouchStore resets and registers as the engine's touch input.
 */
#include "Runtime/Player/Platform/TouchStore.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "Platform/Host/Device.h"
#include "Platform/Host/View.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/ScreenManager.h"

// Index:
//   the store          slots, frame, view sets, acceleration, motion
//   touch events       OmbraProcessTouchEvent and its steps
//   hand-over          OmbraEndTouchFrame
//   readers, reset, acceleration and motion, start-up

namespace
{
// One finger being followed. The finger id equals the slot's index. It is set once in the
// TouchStore constructor and stays as the slot is used again.
struct TouchSlot
{
    Touch touch;
    host::TouchRef system;  // null: a free slot
    // The touchFrame value at the last update. 0 is older than any frame, since the counter starts
    // at 1.
    uint32_t frameStamp = 0;
    double lastTimestamp = 0.0;
    int32_t pendingPhase = 0;  // 0 none, else Ended or Canceled
};

bool IsEnd(int32_t phase)
{
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

class TouchStore final : public TouchInputPlatform
{
public:
    TouchSlot slots[kMaxTouches];
    // One past the highest slot in use. Slots below it may be free, so loops up to it still have
    // to check `system`.
    int usedCount = 0;
    // Atomic because OmbraQueueAcceleration reads it under the acceleration mutex, which the
    // hand-over does not take when it raises the counter.
    std::atomic<uint32_t> touchFrame{1};
    // Packed without the free slots, so an index here is not a finger id. With slots 0 and 2 in
    // use, index 1 holds finger 2.
    Touch frameTouches[kMaxTouches];
    int frameCount = 0;
    std::shared_ptr<host::View> root;
    std::vector<std::shared_ptr<host::View>> ignoredViews;
    // Touches in these views are measured against the view's own bounds in place of the root's.
    // The result is still scaled to the whole screen.
    std::vector<std::shared_ptr<host::View>> ownCoordinateViews;
    bool stylusDetail = false;
    bool gyroscope = false;

    Mutex accelerationMutex;
    std::vector<AccelerationSample> samples;
    Vector3f currentAcceleration;
    // Negative until the first sample, whose delta time is then 0.
    double lastSampleTimestamp = -1.0;
    uint32_t sampleFrame = 0;

    Vector3f rotationRate, rotationRateUnbiased, gravity, userAcceleration;
    // No rotation, with w as the last component.
    Vector4f attitude{0.0f, 0.0f, 0.0f, 1.0f};
    LocationValues location;
    HeadingValues heading;

    TouchStore()
    {
        for (int i = 0; i < kMaxTouches; ++i)
            slots[i].touch.fingerId = i;
    }

    // TouchInputPlatform: the engine's view of the frame.
    int GetTouchCount() const override { return frameCount; }
    // Leaves out touches that ended or were cancelled in this frame, and indirect ones.
    // GetTouchCount includes them.
    int GetActiveTouchCount() const override
    {
        int active = 0;
        for (int i = 0; i < frameCount; ++i)
            active += !IsEnd(frameTouches[i].phase) && frameTouches[i].type != TouchType::Indirect ? 1 : 0;
        return active;
    }
    // An index outside the frame returns false and leaves `touch` as it was.
    bool GetTouch(int index, Touch& touch) const override
    {
        if (index < 0 || index >= frameCount)
            return false;
        touch = frameTouches[index];
        return true;
    }
    float GetScreenHeight() const override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    }
};

// Built on the first call and kept until the program ends. CreateTouchStore and DestroyTouchStore
// change its contents, not its lifetime.
TouchStore& Store()
{
    static TouchStore store;
    return store;
}

bool Contains(const std::vector<std::shared_ptr<host::View>>& views, const host::View* view)
{
    return view != nullptr &&
           std::any_of(views.begin(), views.end(), [view](const auto& entry) { return entry.get() == view; });
}

// Clears what belongs to one frame or one gesture. Position, finger id, system touch and frame
// stamp stay. A pressure of 1 out of 1 stands for touches that measure none.
void ResetSlot(TouchSlot& slot, int32_t phase)
{
    Touch& touch = slot.touch;
    touch.deltaPosition = Vector2f(0.0f, 0.0f);
    touch.deltaTime = 0.0f;
    touch.tapCount = 0;
    touch.phase = phase;
    slot.pendingPhase = 0;
    touch.pressure = 1.0f;
    touch.maximumPossiblePressure = 1.0f;
    touch.altitudeAngle = 0.0f;
    touch.azimuthAngle = 0.0f;
}

// --- touch events ----------------------------------------------------------------------------------

bool IsFinished(const TouchSlot& slot, uint32_t frame)
{
    // A slot whose end is pending or came in this frame takes no more events. If the same system
    // touch begins again at once, it gets another slot, and the end is not overwritten.
    return IsEnd(slot.pendingPhase) || (slot.frameStamp == frame && IsEnd(slot.touch.phase));
}

// The slot that follows this touch, else the lowest free one; null when all
// 128 are taken.
TouchSlot* FindSlot(TouchStore& store, const host::TouchRef& touch)
{
    const uint32_t frame = store.touchFrame.load();
    for (int i = 0; i < store.usedCount; ++i)
        if (store.slots[i].system == touch && !IsFinished(store.slots[i], frame))
            return &store.slots[i];
    // Starts at 0 again, so gaps below usedCount are filled first and finger ids stay low.
    for (int i = 0; i < kMaxTouches; ++i)
        if (store.slots[i].system == nullptr)
        {
            store.usedCount = std::max(store.usedCount, i + 1);
            store.slots[i].system = touch;
            return &store.slots[i];
        }
    return nullptr;
}

// Merges several events of one frame into a single phase. The first event of a frame simply sets
// it. Later, Moved replaces Stationary but not Began, and Stationary never replaces Moved. A touch
// that begins and moves in one frame is therefore still handed over as Began.
void ApplyPhase(TouchSlot& slot, int32_t phase, double timestamp, uint32_t frame)
{
    if (phase == TouchPhase::Began)
    {
        // Makes the time difference in MeasureTouch 0 for the first event, since a reused slot
        // still holds the time of an earlier touch.
        slot.lastTimestamp = timestamp;
        ResetSlot(slot, phase);
    }
    else if (slot.frameStamp < frame)
        ResetSlot(slot, phase);
    else if (IsEnd(phase))
    {
        // The engine sees the beginning first and the end one frame later.
        if (slot.touch.phase == TouchPhase::Began)
            slot.pendingPhase = phase;
        else
            slot.touch.phase = phase;
    }
    else if (phase == TouchPhase::Moved && slot.touch.phase == TouchPhase::Stationary)
        slot.touch.phase = TouchPhase::Moved;
}

// Scales from the view's points to screen pixels and moves the origin to the bottom left. In a 320
// x 480 view on a 640 x 960 screen, (80, 120) becomes (160, 720).
Vector2f ScaleToScreen(host::Point point, const host::View* view)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const double width = screen != nullptr ? screen->GetWidth() : 0.0;
    const double height = screen != nullptr ? screen->GetHeight() : 0.0;
    const host::Size bounds = view != nullptr ? view->GetBounds().size : host::Size{};
    // Covers a missing view as well, whose size is taken as zero, and keeps the division below
    // from dividing by zero.
    if (bounds.width <= 0.0 || bounds.height <= 0.0)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(width * (point.x / bounds.width)), float(height * (1.0 - point.y / bounds.height)));
}

void MeasureTouch(TouchStore& store, TouchSlot& slot, const host::Touch& touch, uint32_t frame)
{
    host::View* own = touch.GetView();
    const host::View* view = Contains(store.ownCoordinateViews, own) ? own : store.root.get();
    Touch& record = slot.touch;
    record.type = int32_t(touch.GetType());
    const bool stylus = touch.GetType() == host::TouchType::Stylus;
    host::Point current, previous;
    // The precise locations and angles need the setting, a device that supports a stylus, and a
    // touch made by one. Otherwise the angles stay as ResetSlot left them.
    if (store.stylusDetail && OmbraIsStylusDevice() && stylus)
    {
        current = touch.PreciseLocationInView(view);
        previous = touch.PrecisePreviousLocationInView(view);
        record.azimuthAngle = touch.AzimuthAngleInView(view);
        record.altitudeAngle = touch.GetAltitudeAngle();
    }
    else
    {
        current = touch.LocationInView(view);
        previous = touch.PreviousLocationInView(view);
    }
    const Vector2f scaled = ScaleToScreen(current, view);
    const Vector2f scaledPrevious = ScaleToScreen(previous, view);
    record.position = scaled;
    record.rawPosition = Vector2f(float(current.x), float(current.y));
    // Adds up over the events of one frame, because ResetSlot clears it just at the first. Moves
    // of 10 and 15 points at two pixels a point give 20 + 30 = 50.
    record.deltaPosition = record.deltaPosition + (scaled - scaledPrevious);
    record.radius = touch.GetMajorRadius();
    record.radiusVariance = touch.GetMajorRadiusTolerance();
    record.tapCount = touch.GetTapCount();
    // Also a sum over the frame. A timestamp that runs backwards adds nothing.
    record.deltaTime += float(std::max(0.0, touch.GetTimestamp() - slot.lastTimestamp));
    slot.lastTimestamp = touch.GetTimestamp();
    // Set after ApplyPhase has run, since that compares the old stamp with the frame to find the
    // first event.
    slot.frameStamp = frame;
    // This host's screens report no force; only a stylus measures it.
    if (stylus)
    {
        record.pressure = touch.GetForce();
        record.maximumPossiblePressure = touch.GetMaximumPossibleForce();
    }
    if (record.deltaTime < 0.0f)
        record.deltaTime = 0.0f;
    if (slot.lastTimestamp < 0.0)
        slot.lastTimestamp = 0.0;
}

// Finds slots whose touch is missing from the event's full list, which means that no end will come
// for them. Without this they would stay in use and be handed over as Stationary in frame after
// frame.
void CheckForStaleTouches(TouchStore& store, const host::TouchSet& all)
{
    for (int i = 0; i < store.usedCount; ++i)
    {
        TouchSlot& slot = store.slots[i];
        if (slot.system == nullptr || IsEnd(slot.touch.phase) || IsEnd(slot.pendingPhase))
            continue;
        if (std::find(all.begin(), all.end(), slot.system) != all.end())
            continue;
        // Set directly and not as a pending end. The hand-over leaves ended phases alone,
        // publishes this one and then frees the slot.
        slot.touch.phase = TouchPhase::Canceled;
        ErrorString("Stale touch detected!");
    }
}
}  // namespace

void OmbraSetTouchRootView(std::shared_ptr<host::View> view)
{
    Store().root = std::move(view);
}

void OmbraProcessTouchEvent(const host::TouchSet& changed, const host::TouchSet& all)
{
    TouchStore& store = Store();
    const uint32_t frame = store.touchFrame.load();
    for (const host::TouchRef& touch : changed)
    {
        // Touches of ignored views take no slot, so they cannot use up the supply or be reported
        // as stale.
        if (touch == nullptr || Contains(store.ignoredViews, touch->GetView()))
            continue;
        TouchSlot* slot = FindSlot(store, touch);
        if (slot == nullptr)
        {
            ErrorString("Out of free touches!");
            continue;
        }
        // The order matters: ApplyPhase clears the sums and needs the old stamp, and MeasureTouch
        // then adds to the sums and renews the stamp.
        ApplyPhase(*slot, int32_t(touch->GetPhase()), touch->GetTimestamp(), frame);
        MeasureTouch(store, *slot, *touch, frame);
    }
    // Runs after the changes, so touches that this event ended are already marked and raise no
    // error.
    CheckForStaleTouches(store, all);
}

// The phase is read from each touch and not from the entry point, so the four handlers can share
// one path.
void OmbraTouchesBegan(const host::TouchSet& touches, const host::Event& event)
{
    OmbraProcessTouchEvent(touches, event.AllTouches());
}

void OmbraTouchesMoved(const host::TouchSet& touches, const host::Event& event)
{
    OmbraProcessTouchEvent(touches, event.AllTouches());
}

void OmbraTouchesEnded(const host::TouchSet& touches, const host::Event& event)
{
    OmbraProcessTouchEvent(touches, event.AllTouches());
}

void OmbraTouchesCancelled(const host::TouchSet& touches, const host::Event& event)
{
    OmbraProcessTouchEvent(touches, event.AllTouches());
}

void OmbraSetViewTouchMode(const std::shared_ptr<host::View>& view, int mode)
{
    TouchStore& store = Store();
    const auto same = [&view](const std::shared_ptr<host::View>& entry) { return entry == view; };
    // Removed from both lists first, so a view is in one of them at most and is never entered
    // twice. A mode other than 0 or 1 thus puts the view back to root coordinates.
    std::erase_if(store.ignoredViews, same);
    std::erase_if(store.ownCoordinateViews, same);
    if (mode == 0)
        store.ignoredViews.push_back(view);
    else if (mode == 1)
        store.ownCoordinateViews.push_back(view);
}

// --- hand-over -------------------------------------------------------------------------------------

void OmbraEndTouchFrame()
{
    TouchStore& store = Store();
    const uint32_t frame = store.touchFrame.load();
    // A tap within frame 1 has stamp 1, so frame 1 skips it here and publishes Began. In frame 2
    // the stamp is older, and pass 0 turns the pending end into Ended. Pass 1 then leaves it
    // alone, as it now has the stamp of frame 2.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < store.usedCount; ++i)
        {
            TouchSlot& slot = store.slots[i];
            if (slot.system == nullptr || slot.frameStamp >= frame || IsEnd(slot.touch.phase))
                continue;
            // First a pending end comes due; then a touch without an event
            // this frame stands still.
            if (pass == 0 && slot.pendingPhase == 0)
                continue;
            slot.touch.phase = pass == 0 ? slot.pendingPhase : int32_t(TouchPhase::Stationary);
            slot.pendingPhase = 0;
            slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
            slot.frameStamp = frame;
        }

    store.frameCount = 0;
    for (int i = 0; i < store.usedCount; ++i)
        if (store.slots[i].system != nullptr)
            store.frameTouches[store.frameCount++] = store.slots[i].touch;
    // Raised after the copy, so events from here on count for the next frame.
    store.touchFrame.store(frame + 1);

    // Slots are freed after the copy, which lets the engine see an ended touch for exactly one
    // frame.
    for (int i = 0; i < store.usedCount; ++i)
        if (store.slots[i].system != nullptr && IsEnd(store.slots[i].touch.phase))
            store.slots[i].system = nullptr;
    // Shortens the range that the loops cover. A free slot below one still in use stays inside it.
    while (store.usedCount > 0 && store.slots[store.usedCount - 1].system == nullptr)
        --store.usedCount;

    SimulateMouseWithTouches(0);
}

// --- readers ---------------------------------------------------------------------------------------------

int OmbraGetTouchCount()
{
    return Store().frameCount;
}

bool OmbraGetTouch(int index, Touch& touch)
{
    return Store().GetTouch(index, touch);
}

int OmbraCountActiveDirectTouches()
{
    return Store().GetActiveTouchCount();
}

// The device is asked on the first call and the answer is kept from then on.
bool OmbraIsTouchPressureSupported()
{
    // The host's screens report no force: only stylus support counts.
    static const bool stylus = OmbraIsStylusDevice();
    return stylus;
}

int OmbraGetDeviceOrientation()
{
    host::Device& device = host::Device::Current();
    // The first query turns the notifications on, and OmbraInputCleanup turns them off again.
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();
    return device.GetOrientation();
}

bool OmbraIsMultiTouchEnabled()
{
    const std::shared_ptr<host::View>& root = Store().root;
    // Without a root view the answer is false, and the setter below does nothing.
    return root != nullptr && root->IsMultipleTouchEnabled();
}

void OmbraSetMultiTouchEnabled(bool enabled)
{
    if (const std::shared_ptr<host::View>& root = Store().root)
        root->SetMultipleTouchEnabled(enabled);
}

// --- reset -----------------------------------------------------------------------------------------------

void OmbraResetTouches()
{
    TouchStore& store = Store();
    // Ends all touches without handing over a last phase: the engine finds an empty list, not
    // cancelled touches. The root view and the view lists are kept.
    store.usedCount = 0;
    store.frameCount = 0;
    for (TouchSlot& slot : store.slots)
    {
        slot.system = nullptr;
        slot.frameStamp = 0;
        slot.touch.phase = TouchPhase::Canceled;
        slot.pendingPhase = 0;
    }
}

void OmbraResetInput()
{
    // Goes together with the stamps that OmbraResetTouches sets to 0. Stamps left above the
    // counter would make the hand-over take those slots for already updated.
    Store().touchFrame.store(1);
    OmbraResetTouches();
    OmbraClearAccelerationQueue();
}

// Leaves the frame counter, the views and the registration as the engine's input in place.
// DestroyTouchStore deals with the last two.
void OmbraInputCleanup()
{
    OmbraResetTouches();
    OmbraClearAccelerationQueue();
    host::Device& device = host::Device::Current();
    if (device.IsGeneratingOrientationNotifications())
        device.EndGeneratingOrientationNotifications();
}

void OmbraSetStylusDetailEnabled(bool enabled)
{
    Store().stylusDetail = enabled;
}

bool OmbraIsStylusDetailEnabled()
{
    return Store().stylusDetail;
}

// Keeps the flag for OmbraIsGyroscopeEnabled. The motion setters below do not check it.
void OmbraSetGyroscopeEnabled(bool enabled)
{
    Store().gyroscope = enabled;
}

bool OmbraIsGyroscopeEnabled()
{
    return Store().gyroscope;
}

// --- acceleration and motion -------------------------------------------------------------------------------

void OmbraQueueAcceleration(float x, float y, float z, double timestamp)
{
    TouchStore& store = Store();
    Mutex::AutoLock lock(store.accelerationMutex);
    const uint32_t frame = store.touchFrame.load();
    // The queue is emptied by the first sample of a new frame and not by the hand-over, so the
    // samples of an earlier frame stay readable until then.
    if (store.sampleFrame != frame)
    {
        store.samples.clear();
        store.currentAcceleration = Vector3f();
    }
    // A sample over the limit is not stored, but it still becomes the current value and the base
    // for the next delta time.
    if (int(store.samples.size()) < kMaxAccelerationSamplesPerFrame)
    {
        const double delta = store.lastSampleTimestamp > 0.0 ? timestamp - store.lastSampleTimestamp : 0.0;
        store.samples.push_back({x, y, z, float(delta)});
    }
    store.currentAcceleration = Vector3f(x, y, z);
    store.lastSampleTimestamp = timestamp;
    store.sampleFrame = frame;
}

void OmbraClearAccelerationQueue()
{
    // Leaves the last timestamp in place, so the next sample's delta still counts from the sample
    // before the clearing. CreateTouchStore resets that as well.
    TouchStore& store = Store();
    Mutex::AutoLock lock(store.accelerationMutex);
    store.samples.clear();
    store.currentAcceleration = Vector3f();
}

int OmbraGetAccelerationSampleCount()
{
    TouchStore& store = Store();
    Mutex::AutoLock lock(store.accelerationMutex);
    // The lock ends with the call, so the count can be out of date by the time a sample is
    // fetched. OmbraGetAccelerationSample checks the index again for that reason.
    return int(store.samples.size());
}

bool OmbraGetAccelerationSample(int index, AccelerationSample& sample)
{
    TouchStore& store = Store();
    Mutex::AutoLock lock(store.accelerationMutex);
    if (index < 0 || index >= int(store.samples.size()))
        return false;
    sample = store.samples[size_t(index)];
    return true;
}

Vector3f OmbraGetCurrentAcceleration()
{
    TouchStore& store = Store();
    Mutex::AutoLock lock(store.accelerationMutex);
    return store.currentAcceleration;
}

// The motion, location and heading values have no queue: a new value replaces the old one, and
// readers get the latest.
void OmbraSetGyroRotationRate(float x, float y, float z)
{
    Store().rotationRate = Vector3f(x, y, z);
}
void OmbraSetGyroRotationRateUnbiased(float x, float y, float z)
{
    Store().rotationRateUnbiased = Vector3f(x, y, z);
}
void OmbraSetGravity(float x, float y, float z)
{
    Store().gravity = Vector3f(x, y, z);
}
void OmbraSetUserAcceleration(float x, float y, float z)
{
    Store().userAcceleration = Vector3f(x, y, z);
}
void OmbraSetAttitude(float x, float y, float z, float w)
{
    Store().attitude = Vector4f(x, y, z, w);
}
Vector3f OmbraGetGyroRotationRate()
{
    return Store().rotationRate;
}
Vector3f OmbraGetGyroRotationRateUnbiased()
{
    return Store().rotationRateUnbiased;
}
Vector3f OmbraGetGravity()
{
    return Store().gravity;
}
Vector3f OmbraGetUserAcceleration()
{
    return Store().userAcceleration;
}
Vector4f OmbraGetAttitude()
{
    return Store().attitude;
}
void OmbraSetLocation(const LocationValues& values)
{
    Store().location = values;
}
void OmbraSetHeading(const HeadingValues& values)
{
    Store().heading = values;
}
LocationValues OmbraGetLocation()
{
    return Store().location;
}
HeadingValues OmbraGetHeading()
{
    return Store().heading;
}

// --- start-up --------------------------------------------------------------------------------------------

void CreateTouchStore()
{
    // The store outlives DestroyTouchStore, so old values have to be cleared here. The root view,
    // the stylus detail setting and the gyroscope flag are not touched.
    TouchStore& store = Store();
    OmbraResetInput();
    store.ignoredViews.clear();
    store.ownCoordinateViews.clear();
    {
        // Taken after OmbraResetInput has returned, since that locks the same mutex on its own.
        Mutex::AutoLock lock(store.accelerationMutex);
        store.lastSampleTimestamp = -1.0;
        // Differs from the frame counter, which is 1 again, so the first sample starts a new list.
        store.sampleFrame = 0;
    }
    store.rotationRate = store.rotationRateUnbiased = store.gravity = store.userAcceleration = Vector3f();
    store.attitude = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    store.location = LocationValues();
    store.heading = HeadingValues();
    // Comes last, so the engine gets the store only once it has been reset.
    SetTouchInputPlatform(&store);
}

void DestroyTouchStore()
{
    TouchStore& store = Store();
    // If another touch input has been registered in the meantime, it stays in place.
    if (GetTouchInputPlatform() == &store)
        SetTouchInputPlatform(nullptr);
    OmbraResetTouches();
    store.ignoredViews.clear();
    store.ownCoordinateViews.clear();
    // Gives up the store's share of the view. A root has to be set again after the next
    // CreateTouchStore, or touches outside the own-coordinate views get position zero.
    store.root = nullptr;
}
