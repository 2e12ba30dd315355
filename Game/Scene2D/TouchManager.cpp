/*
 * Turns the engine's touches into fresh records each frame, ties them to slots that last from
 * frame to frame, and calls the registered targets. Update drives it all: sort and copy the
 * targets, read the touches, let held slots find their fingers, give free slots to new touches,
 * dispatch slot by slot, then hand the whole array to the multi-touch targets. OfferBegan sets a
 * slot's target, which lasts until the slot is cleared.
 */
#include "Game/Scene2D/TouchManager.h"

#include "Game/Scene2D/SceneFramework.h"
#include "Game/Scene2D/SceneNode.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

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
}

void TouchManager::AddSingleTouchTarget(Ref<quarn::Object> target)
{
    if (captureTargets->Contains(target))
        return;
    captureTargets->Add(target);
    needsSort = true;
}

// A touch this target has captured goes on reaching it, since the slot keeps its own reference.
// The order of the rest is unchanged, so no sort is needed.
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

// With a width of 400 pixels, originX 0.5 and 2 pixels per point, x = 300 gives (300 − 200) / 2 =
// 50 centred and 150 otherwise.
Vector2 TouchManager::ScreenToGlobal(bool centred, float x, float y)
{
    float pixelsPerPoint = SceneFramework::pixelsPerPoint;
    if (!centred)
        return Vector2(x / pixelsPerPoint, y / pixelsPerPoint);
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    return Vector2((x - screen.originX * screen.pixelWidth) / pixelsPerPoint,
                   (y - screen.originY * screen.pixelHeight) / pixelsPerPoint);
}

// ---- Update ----

namespace
{
std::int32_t PriorityOf(const Ref<quarn::Object>& target)
{
    Ref<SceneNode> node = quarn::As<SceneNode>(target);
    return node ? node->get_TouchPriority() : 0;
}

void CopyInto(const Ref<TouchManager::Targets>& from, const Ref<TouchManager::Targets>& to)
{
    to->Clear();
    for (const Ref<quarn::Object>& target : *from)
        to->Add(target);
}
}  // namespace

void TouchManager::SortTargets()
{
    // Cleared first, so that a mark set while sorting holds for the next update.
    needsSort = false;
    captureTargets->Sort(
        [](const Ref<quarn::Object>& a, const Ref<quarn::Object>& b) { return PriorityOf(a) > PriorityOf(b); });
}

void TouchManager::Update()
{
    if (!isEnabled)
        return;
    if (needsSort)
        SortTargets();
    CopyInto(multiTouchTargets, multiTouchSnapshot);
    CopyInto(captureTargets, captureSnapshot);

    Ref<Touches> touches = ReadTouches();
    // Must run before the loop: it sets the slot of each touch already followed, so that a touch
    // without one is new or has not found a free slot yet.
    FollowTouches(touches);
    for (std::int32_t i = 0; i < kSlotCount; ++i)
    {
        Ref<TouchSlot> slot = (*slots)[i];
        if (!slot->isActive)
        {
            Ref<SceneTouch> free;
            for (const Ref<SceneTouch>& touch : *touches)
            {
                // The lowest free slot takes the first unclaimed touch; beyond twelve, touches
                // wait without a slot.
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
            slot->isActive = true;
            slot->touch = free;
            free->slot = slot;
        }
        Dispatch(slot);
    }
    if (touches->Length() == 0)
        return;
    for (const Ref<quarn::Object>& target : *multiTouchSnapshot)
    {
        if (MultiTouchTarget* receiver = quarn::AsInterface<MultiTouchTarget>(target))
            receiver->ReceiveTouches(touches);
    }
}

Ref<TouchManager::Touches> TouchManager::ReadTouches()
{
    std::int32_t count = OmbraEngine::Input::get_touchCount();
    Ref<Touches> touches = Touches::New(count);
    for (std::int32_t j = 0; j < count; ++j)
    {
        OmbraEngine::Touch engineTouch = OmbraEngine::Input::GetTouch(j);
        Ref<SceneTouch> touch = quarn::New<SceneTouch>();
        touch->fingerId = engineTouch.get_fingerId();
        Vector2 position = engineTouch.get_position();
        Vector2 delta = engineTouch.get_deltaPosition();
        touch->position = ScreenToGlobal(true, position.x, position.y);
        // A movement has no origin, so only the scale applies.
        touch->deltaPosition = ScreenToGlobal(false, delta.x, delta.y);
        touch->deltaTime = engineTouch.get_deltaTime();
        touch->tapCount = engineTouch.get_tapCount();
        // The engine's phase numbers must match those of SceneTouch::phase, which Dispatch
        // switches on.
        touch->phase = static_cast<std::int32_t>(engineTouch.get_phase());
        touch->pressure = engineTouch.get_pressure();
        touch->maxPressure = engineTouch.get_maximumPossiblePressure();
        (*touches)[j] = touch;
    }
    return touches;
}

// Active slots keep following their finger; a finger gone from the engine's
// list frees its slot.
void TouchManager::FollowTouches(const Ref<Touches>& touches)
{
    for (const Ref<TouchSlot>& slot : *slots)
    {
        if (!slot->isActive)
            continue;
        Ref<SceneTouch> same;
        for (const Ref<SceneTouch>& touch : *touches)
        {
            // An active slot has a touch, here last frame's record: both are set and cleared
            // together.
            if (touch->fingerId == slot->touch->fingerId)
            {
                same = touch;
                break;
            }
        }
        if (!same)
        {
            slot->Clear();
            continue;
        }
        slot->touch = same;
        same->slot = slot;
    }
}

void TouchManager::Dispatch(const Ref<TouchSlot>& slot)
{
    Ref<SceneTouch> touch = slot->touch;
    Ref<quarn::Object> holder = slot->target;  // keeps the target alive through its call
    SingleTouchTarget* target = holder ? quarn::AsInterface<SingleTouchTarget>(holder) : nullptr;
    switch (touch->phase)
    {
    case 0: OfferBegan(slot); break;
    case 1:
        if (target)
            target->TouchMoved(touch);
        break;
    case 3:
        if (target)
            target->TouchEnded(touch);
        // Clear leaves the record's own slot field set, so a later slot in this pass does not take
        // the ended touch again.
        slot->Clear();
        break;
    case 4:
        if (target)
            target->TouchCanceled(touch);
        slot->Clear();
        break;
    // A stationary touch calls nobody and keeps its slot and target.
    default: break;
    }
}

void TouchManager::OfferBegan(const Ref<TouchSlot>& slot)
{
    // Of two fingers that land together while all slots are free, the first in the engine's array
    // gets slot 0 and is offered; the second is not.
    if (slot->index != 0)
        return;
    for (const Ref<quarn::Object>& candidate : *captureSnapshot)
    {
        SingleTouchTarget* target = quarn::AsInterface<SingleTouchTarget>(candidate);
        // A refusal passes the touch on to the next candidate. If all refuse, the target stays
        // null and no later phase calls anyone.
        if (target && target->TouchBegan(slot->touch))
        {
            slot->target = candidate;
            slot->isSingleTouchTarget = true;
            return;
        }
    }
}

}  // namespace Game
