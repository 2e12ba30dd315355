#pragma once
// Queued input events and the process-wide queue they wait in.
//
// The touch-driven mouse (SimulateMouseWithTouches) queues mouse events; the
// player loop empties the queue at the end of every frame. The queue's
// readers are the event consumers of the user interface.
//
// Contract:
// - The queue is created by the engine start-up (CreateGUIEventManager, run
//   from the start-up registry) and destroyed at shutdown; GetGUIEventManager
//   answers null outside that span, and callers then drop their events.
// - Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

namespace InputEventType
{
enum : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    None = 11,  // a new record
};
}  // namespace InputEventType

struct InputEvent
{
    int32_t type = InputEventType::None;
    // The three fields the touch-driven mouse leaves 0; their meaning is the
    // consumers'.
    int32_t reserved0 = 0;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button = 0;
    int32_t reserved1 = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    int32_t reserved2 = 0;
    int32_t displayIndex = 0;
    core::string commandName{kMemInput};  // owned; none here
    uint8_t flags = 0;
};

class GUIEventManager
{
public:
    using EventList = std::vector<InputEvent, stl_allocator<InputEvent, kMemInput>>;

    void QueueEvent(const InputEvent& event) { m_Events.push_back(event); }
    // Frees every queued record with its command text.
    void Clear();
    const EventList& GetEvents() const { return m_Events; }

private:
    EventList m_Events;
};

GUIEventManager* GetGUIEventManager();
void CreateGUIEventManager();
void DestroyGUIEventManager();
