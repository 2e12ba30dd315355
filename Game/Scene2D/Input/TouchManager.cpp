/*
 * Turns each frame's mouse and engine touches into fresh records, ties them to a fixed set of
 * slots by finger id, and calls the registered targets. An update sorts and copies the
 * registrations, reads the input, lets active slots pick up their finger's new record, gives
 * unheld records to free slots and dispatches slot by slot, then hands the whole array to the
 * multi-touch targets. The link from a record to its slot is what marks it as taken, so following
 * must come before the search for new touches. A slot remembers its target between frames; the
 * records themselves are replaced on every update.
 */
#include "Game/Scene2D/Input/TouchManager.h"

#include <string>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::TouchPhase;
using OmbraEngine::Vector2;
using quarn::Ref;

// The index stays, being the slot's identity, and so does isSingleTouchTarget, which is read only
// while target is set and is written together with it.
void TouchSlot::Clear()
{
    isActive = false;
    target = nullptr;
    touch = nullptr;
}

TouchManager::TouchManager()
    : multiTouchTargets(quarn::New<Targets>()), captureTargets(quarn::New<Targets>()),
      multiTouchSnapshot(quarn::New<Targets>()), captureSnapshot(quarn::New<Targets>()),
      slots(quarn::Array<Ref<TouchSlot>>::New(kSlotCount))
{
    for (std::int32_t i = 0; i < kSlotCount; ++i)
        (*slots)[i] = quarn::New<TouchSlot>(i);
    OmbraEngine::Input::set_multiTouchEnabled(true);
    emulateTouchWithMouse = false;
}

// Single and slot targets share this list, so an object that implements both interfaces is held
// once however it is registered, and a single removal withdraws it from both roles.
void TouchManager::AddSingleTouchTarget(Ref<quarn::Object> target)
{
    if (captureTargets->Contains(target))
        return;
    captureTargets->Add(target);
    needsSort = true;
}

// Removing an entry leaves the others in their order, so no new sort is requested.
void TouchManager::RemoveSingleTouchTarget(Ref<quarn::Object> target)
{
    captureTargets->Remove(target);
}

void TouchManager::AddMultiTouchTarget(Ref<quarn::Object> target)
{
    if (!multiTouchTargets->Contains(target))
        multiTouchTargets->Add(target);
}

void TouchManager::RemoveMultiTouchTarget(Ref<quarn::Object> target)
{
    multiTouchTargets->Remove(target);
}

Vector2 TouchManager::ScreenToGlobal(bool centred, float x, float y)
{
    float pixelsPerPoint = SceneFramework::pixelsPerPoint;
    if (!centred)
        return Vector2(x / pixelsPerPoint, y / pixelsPerPoint);
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    // With pixelsPerPoint 2, originX 0.5 and pixelWidth 800, x = 600 gives (600 - 400) / 2 = 100,
    // and x = 400 gives 0.
    return Vector2((x - screen.originX * screen.pixelWidth) / pixelsPerPoint,
                   (y - screen.originY * screen.pixelHeight) / pixelsPerPoint);
}

bool TouchManager::IsPressureSupported()
{
    return OmbraEngine::Input::get_touchPressureSupported();
}

namespace
{
void LogList(const char* what, const Ref<TouchManager::Targets>& targets)
{
    std::string line = "TouchManager: " + std::to_string(targets->Count()) + " " + what + ":";
    const char* separator = " ";
    for (const Ref<quarn::Object>& target : *targets)
    {
        line += separator;
        line += target ? target->ToString()->ToUtf8() : std::string("null");
        separator = ", ";
    }
    OmbraEngine::Debug::Log(quarn::Str(line));
}
}  // namespace

void TouchManager::LogTargets()
{
    LogList("multi-touch targets", multiTouchTargets);
    LogList("capture targets", captureTargets);
}

// ---- Update ----

namespace
{
// A target that is not a SceneNode counts as priority 0, so it is asked after nodes with a
// positive priority and before those with a negative one.
std::int32_t PriorityOf(const Ref<quarn::Object>& target)
{
    Ref<SceneNode> node = quarn::As<SceneNode>(target);
    return node ? node->get_TouchPriority() : 0;
}

// The destination list is refilled in place rather than replaced. Its references keep a target
// alive, and still due its call, when a callback unregisters it during the same update.
void CopyInto(const Ref<TouchManager::Targets>& from, const Ref<TouchManager::Targets>& to)
{
    to->Clear();
    for (const Ref<quarn::Object>& target : *from)
        to->Add(target);
}
}  // namespace

void TouchManager::SortTargets()
{
    // Cleared before the comparisons run, so a request raised while priorities are being read is
    // kept for the next update.
    needsSort = false;
    captureTargets->Sort(
        [](const Ref<quarn::Object>& a, const Ref<quarn::Object>& b) { return PriorityOf(a) > PriorityOf(b); });
}

void TouchManager::Update()
{
    // Slots are left as they stand while disabled; the first update after enabling compares their
    // old finger ids with the touches of that frame.
    if (!isEnabled)
        return;
    if (needsSort)
        SortTargets();
    // The copies come after the sort, since OfferBegan walks the snapshot and relies on its order.
    CopyInto(multiTouchTargets, multiTouchSnapshot);
    CopyInto(captureTargets, captureSnapshot);

    // The mouse is read first because ReadTouches puts its record at the head of the array.
    ReadMouse();
    Ref<Touches> touches = ReadTouches();
    FollowTouches(touches);
    for (std::int32_t i = 0; i < kSlotCount; ++i)
    {
        Ref<TouchSlot> slot = (*slots)[i];
        if (!slot->isActive)
        {
            Ref<SceneTouch> free;
            // A record whose slot is null is held by nobody. With fingers 3, 5 and 7 and slot 0
            // already following 5, slot 1 takes 3 and slot 2 takes 7.
            for (const Ref<SceneTouch>& touch : *touches)
            {
                if (!touch->slot)
                {
                    free = touch;
                    break;
                }
            }
            if (!free)
            {
                slot->Clear();
                continue;
            }
            // The slot becomes active before any target is asked and stays so if all decline,
            // which keeps the touch from being picked up again as a free one.
            slot->isActive = true;
            slot->touch = free;
            free->slot = slot;
        }
        Dispatch(slot);
    }
    // Runs after all slots, so the multi-touch targets see each record's slot link already set;
    // the slot of a touch that has just ended is cleared by then.
    Deliver(touches);
    mouseTouch = nullptr;
    extraEnded = nullptr;
}

// The mouse record of this frame, when the button went down, went up or is
// held: finger 0, one tap, the frame's delta time, full pressure.
void TouchManager::ReadMouse()
{
    // Reset here as well as at the end of Update, because an exception from a callback skips that
    // later reset.
    mouseTouch = nullptr;
    extraEnded = nullptr;
    if (!emulateTouchWithMouse)
        return;
    using OmbraEngine::Input;
    auto mouse = quarn::New<SceneTouch>();
    mouse->fingerId = 0;
    mouse->tapCount = 1;
    mouse->deltaTime = OmbraEngine::Time::get_deltaTime();
    const OmbraEngine::Vector3 pointer = Input::get_mousePosition();
    mouse->position = ScreenToGlobal(true, pointer.x, pointer.y);
    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    bool hasMouse = false;
    if (down)
    {
        mouse->deltaPosition = Vector2(0.0f, 0.0f);
        // The press position is the base for the next movement: pressed at (10, 20) and held at
        // (13, 24) one frame later, the delta is (3, 4).
        lastMousePosition = mouse->position;
        mouse->SetPhase(TouchPhase::Began);
        hasMouse = true;
    }
    if (up)
    {
        // Without a press in the same frame the one record simply becomes the ended one; with a
        // press, a second record is needed because each carries a single phase.
        Ref<SceneTouch> ending = mouse;
        if (down)
        {
            // A click within one frame: the began record stays, its end follows.
            ending = quarn::New<SceneTouch>();
            ending->position = mouse->position;
            ending->fingerId = mouse->fingerId;
            ending->tapCount = mouse->tapCount;
            ending->deltaTime = mouse->deltaTime;
            extraEnded = ending;
        }
        // For a click within one frame this is zero, as the press above has just stored the same
        // position.
        ending->deltaPosition = ending->position - lastMousePosition;
        lastMousePosition = ending->position;
        ending->SetPhase(TouchPhase::Ended);
        hasMouse = true;
    }
    else if (!down && Input::GetMouseButton(0))
    {
        // A held mouse is always reported as moved.
        mouse->deltaPosition = mouse->position - lastMousePosition;
        lastMousePosition = mouse->position;
        mouse->SetPhase(TouchPhase::Moved);
        hasMouse = true;
    }
    if (hasMouse)
        mouseTouch = mouse;
}

Ref<TouchManager::Touches> TouchManager::ReadTouches()
{
    const std::int32_t first = mouseTouch ? 1 : 0;
    const std::int32_t count = OmbraEngine::Input::get_touchCount();
    Ref<Touches> touches = Touches::New(first + count);
    // Deliver counts on the mouse being element 0 when it swaps in the ended record.
    if (mouseTouch)
        (*touches)[0] = mouseTouch;
    for (std::int32_t j = 0; j < count; ++j)
    {
        OmbraEngine::Touch engineTouch = OmbraEngine::Input::GetTouch(j);
        Ref<SceneTouch> touch = quarn::New<SceneTouch>();
        touch->fingerId = engineTouch.get_fingerId() + first;
        Vector2 position = engineTouch.get_position();
        Vector2 delta = engineTouch.get_deltaPosition();
        touch->position = ScreenToGlobal(true, position.x, position.y);
        // A movement is only scaled: subtracting the screen origin would shift it. At 2 pixels per
        // point, 6 pixels become 3 units.
        touch->deltaPosition = ScreenToGlobal(false, delta.x, delta.y);
        touch->deltaTime = engineTouch.get_deltaTime();
        touch->tapCount = engineTouch.get_tapCount();
        touch->SetPhase(engineTouch.get_phase());
        touch->pressure = engineTouch.get_pressure();
        touch->maxPressure = engineTouch.get_maximumPossiblePressure();
        (*touches)[first + j] = touch;
    }
    for (const Ref<SceneTouch>& touch : *touches)
        touch->slot = nullptr;
    return touches;
}

// Active slots keep following their finger; a finger gone from the list
// frees its slot.
void TouchManager::FollowTouches(const Ref<Touches>& touches)
{
    // The slot still holds the previous update's record here, and its finger id is the key for
    // finding the new one.
    for (const Ref<TouchSlot>& slot : *slots)
    {
        if (!slot->isActive)
            continue;
        Ref<SceneTouch> same;
        for (const Ref<SceneTouch>& touch : *touches)
        {
            if (touch->fingerId == slot->touch->fingerId)
            {
                same = touch;
                break;
            }
        }
        if (!same)
        {
            // No target is called on this path. Unlike a slot freed in Dispatch, this one can take
            // a new touch later in the same update.
            slot->Clear();
            continue;
        }
        slot->touch = same;
        // The back link keeps the search in Update from giving this record to a second slot.
        same->slot = slot;
    }
}

void TouchManager::Dispatch(const Ref<TouchSlot>& slot)
{
    Ref<SceneTouch> touch = slot->touch;
    if (touch->GetPhase() == TouchPhase::Began)
    {
        OfferBegan(slot);
        return;
    }
    Ref<quarn::Object> holder = slot->target;  // keeps the target alive through its call
    SingleTouchTarget* single = nullptr;
    SlotTouchTarget* slotTarget = nullptr;
    // An object may implement both interfaces, so the flag stored at capture decides which one
    // gets the later phases, namely the one that accepted the touch.
    if (holder && slot->isSingleTouchTarget)
        single = quarn::AsInterface<SingleTouchTarget>(holder);
    else if (holder)
        slotTarget = quarn::AsInterface<SlotTouchTarget>(holder);
    switch (touch->GetPhase())
    {
    case TouchPhase::Moved:
        if (single)
            single->TouchMoved(touch);
        else if (slotTarget)
            slotTarget->SlotTouchMoved(slot->index, touch);
        break;
    case TouchPhase::Ended:
        if (single)
            single->TouchEnded(touch);
        else if (slotTarget)
            slotTarget->SlotTouchEnded(slot->index, touch);
        // Also reached when no target holds the touch, so an uncaptured touch gives its slot back
        // too. Clearing after the call leaves the slot's target readable during it.
        slot->Clear();
        break;
    case TouchPhase::Canceled:
        if (single)
            single->TouchCanceled(touch);
        else if (slotTarget)
            slotTarget->SlotTouchCanceled(slot->index, touch);
        slot->Clear();
        break;
    case TouchPhase::Began:  // offered above
    // Capture targets are not told of a resting finger; the multi-touch targets still find it in
    // the array.
    case TouchPhase::Stationary: break;
    default: break;  // no phase the engine names
    }
}

void TouchManager::OfferBegan(const Ref<TouchSlot>& slot)
{
    Ref<SceneTouch> touch = slot->touch;
    for (const Ref<quarn::Object>& candidate : *captureSnapshot)
    {
        SingleTouchTarget* single = quarn::AsInterface<SingleTouchTarget>(candidate);
        // In slot 0 an object with both interfaces is asked as a single target only, and if it
        // declines the walk moves on without trying its slot interface. In other slots it is asked
        // as a slot target.
        if (single && slot->index == 0)
        {
            if (!single->TouchBegan(touch))
                continue;
            slot->target = candidate;
            slot->isSingleTouchTarget = true;
        }
        else if (SlotTouchTarget* slotTarget = quarn::AsInterface<SlotTouchTarget>(candidate))
        {
            if (!slotTarget->SlotTouchBegan(slot->index, touch))
                continue;
            slot->target = candidate;
            slot->isSingleTouchTarget = false;
        }
        else
        {
            continue;
        }
        // Only the mouse's own click ends at once.
        if (extraEnded && touch == mouseTouch)
        {
            // The slot now holds a record in the ended phase, so this nested Dispatch goes to the
            // taker's end call and frees the slot instead of offering the touch again.
            slot->touch = extraEnded;
            extraEnded->slot = slot;
            Dispatch(slot);
        }
        // The first taker ends the walk, so targets of lower priority never hear of the touch.
        return;
    }
}

void TouchManager::Deliver(const Ref<Touches>& touches)
{
    if (touches->Length() == 0)
        return;
    // All receivers get the same array object, so a change one makes to it is seen by those called
    // after it.
    for (const Ref<quarn::Object>& target : *multiTouchSnapshot)
    {
        if (MultiTouchTarget* receiver = quarn::AsInterface<MultiTouchTarget>(target))
            receiver->ReceiveTouches(touches);
    }
    // The first pass must be complete before element 0 is replaced, or later receivers would miss
    // the began record. An extra ended record exists only together with a mouse record, so element
    // 0 is the mouse here.
    if (!extraEnded)
        return;
    (*touches)[0] = extraEnded;
    for (const Ref<quarn::Object>& target : *multiTouchSnapshot)
    {
        if (MultiTouchTarget* receiver = quarn::AsInterface<MultiTouchTarget>(target))
            receiver->ReceiveTouches(touches);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::TouchSlot);
QUARN_DEFINE(Game::SceneTouch);
QUARN_DEFINE(Game::SingleTouchTarget);
QUARN_DEFINE(Game::SlotTouchTarget);
QUARN_DEFINE(Game::MultiTouchTarget);
QUARN_DEFINE(Game::TouchManager);
