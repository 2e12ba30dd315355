#pragma once
// NotificationManager: short messages shown to the player one at a time, as
// bubbles (HintPlate) on the overlay stage above every screen and the map.
// Any part of the game posts; the application controller advances the one
// lazily made instance every frame with the frame's delta time.
//
// Contract:
// - Post drops a message whose text equals (ordinal) that of a queued one,
//   or, when none does, that of the bubble on screen; the locale and the
//   placement take no part. Anything else joins the end of the queue.
// - Phases by the timer: idle (no bubble, timer at or below 0), showing (a
//   bubble, kShowTime counting down), gap (no bubble, kGapTime counting
//   down). Update subtracts the delta while the timer is above 0; when it
//   is no longer, a bubble on screen starts its fade (kFadeTime, then it
//   leaves its container) and the gap starts; else the first queued
//   message is shown and kShowTime starts. The next message thus shows
//   kGapTime after the previous one began to fade.
// - Placement 1: top centre, kEdgeMargin below the top edge; 0: bottom
//   left, kEdgeMargin from both edges; anything else: the stage origin.
// - Clear sets a running timer to 0 (the bubble on screen fades at the
//   next Update; in the gap the next posted message shows at the next
//   Update) and empties the queue.
// - set_IsVisible: a new value takes the bubble on screen off its
//   container (false) or puts the same bubble back on the overlay stage
//   (true); a bubble made while hidden waits for the manager to be shown.
//   The timer runs on while hidden.
// Main thread only.

#include <cstdint>

#include "Game/App/Localisation/LocalizedString.h"
#include "Game/Simulation/Hints/HintPlate.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// One message: the resolved text with its locale, and where it shows.
struct Notification
{
    LocalizedString Message;
    std::int32_t Placement = 0;

    Notification() = default;
    Notification(LocalizedString message, std::int32_t placement) : Message(message), Placement(placement) {}

    LocalizedString get_Message() const { return Message; }
    void set_Message(LocalizedString value) { Message = value; }
    std::int32_t get_Placement() const { return Placement; }
    void set_Placement(std::int32_t value) { Placement = value; }

    QUARN_STRUCT("Game", Notification)
    {
        QUARN_FIELD(Message, quarn::FieldFlags::Private);
        QUARN_FIELD(Placement, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Message);
        QUARN_METHOD(set_Message);
        QUARN_METHOD(get_Placement);
        QUARN_METHOD(set_Placement);
    }
};

// Field by field, as a value compares.
inline bool operator==(const Notification& a, const Notification& b)
{
    return a.Message == b.Message && a.Placement == b.Placement;
}

class NotificationManager final : public quarn::Object
{
public:
    using Queue = quarn::List<Notification>;

    static constexpr std::int32_t kBottomLeft = 0;
    static constexpr std::int32_t kTopCentre = 1;
    static constexpr float kShowTime = 6.0f;
    static constexpr float kGapTime = 2.0f;
    static constexpr float kFadeTime = 0.45f;
    static constexpr float kEdgeMargin = 50.0f;
    // The bubble's draw-order depth.
    static constexpr std::int32_t kBubbleDepth = 1;

    quarn::Ref<Queue> queue = quarn::New<Queue>();
    quarn::Ref<HintPlate> current;
    float timer = -1.0f;
    bool visible = true;

    static quarn::Ref<NotificationManager> GetInstance();
    // Forgets the instance (tests start a fresh run).
    static void ResetInstance() { s_Instance = nullptr; }

    void Post(LocalizedString message, std::int32_t placement);
    void Update(float deltaTime);
    void Clear();
    bool get_IsVisible() { return visible; }
    void set_IsVisible(bool value);

    QUARN_CLASS("Game", NotificationManager, quarn::Object)
    {
        QUARN_FIELD(queue, quarn::FieldFlags::Private);
        QUARN_FIELD(current, quarn::FieldFlags::Private);
        QUARN_FIELD(timer, quarn::FieldFlags::Private);
        QUARN_FIELD(visible, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Instance);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(Post);
        QUARN_METHOD(Update);
        QUARN_METHOD(Clear);
        QUARN_METHOD(get_IsVisible);
        QUARN_METHOD(set_IsVisible);
    }

private:
    bool IsDuplicate(const quarn::Ref<quarn::String>& text);
    void ShowFirst();

    static inline quarn::Ref<NotificationManager> s_Instance;
};

}  // namespace Game
