#pragma once
// OmbraEngine.CullingGroup: the managed side of a native culling group. The
// render loops tell it, through SendEvents, which of its spheres changed
// visibility or distance band; it hands each change record to its
// state-changed callback.
//
// Contract:
// - The first field holds the native group's address (0 once disposed);
//   nothing in this library creates a group.
// - Dispose frees the native group and zeroes the field, so a second Dispose
//   frees nothing. Dispose on the main thread: a group still held when the
//   collector finalises its managed object is reported as not disposed and
//   freed then.
// - SendEvents runs on the main thread, called by the engine with an array of
//   8-byte change records; the callback field is read afresh before each
//   record.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

class CullingGroup;

// One change of one sphere, as the render loops write it: the sphere's
// index, its previous and its current state (bit 7 visible, bits 0-6 the
// distance band).
struct CullingGroupEvent
{
    std::int32_t m_Index = 0;
    std::uint8_t m_PrevState = 0;
    std::uint8_t m_ThisState = 0;
    std::uint16_t m_Padding = 0;

    QUARN_STRUCT("OmbraEngine", CullingGroupEvent)
    {
        QUARN_FIELD(m_Index, quarn::FieldFlags::Private);
        QUARN_FIELD(m_PrevState, quarn::FieldFlags::Private);
        QUARN_FIELD(m_ThisState, quarn::FieldFlags::Private);
    }
};
static_assert(sizeof(CullingGroupEvent) == 8, "the render loops write 8-byte change records");

struct CullingGroupStateChangedName
{
    static constexpr const char* kNamespace = "";
    static constexpr const char* kName = "StateChanged";
    static constexpr bool kGeneric = false;
    static quarn::Class* DeclaringType();
};

class CullingGroup final : public quarn::Object
{
public:
    // CullingGroup.StateChanged: called with each change record, by value.
    using StateChanged = quarn::Delegate<void(CullingGroupEvent), CullingGroupStateChangedName>;

    ~CullingGroup() noexcept(false);

    void Dispose();
    // Hands count records from eventsPtr to the group's callback, in order.
    // A null group raises NullReferenceException; so does a callback that
    // became null during the dispatch.
    static void SendEvents(quarn::Ref<CullingGroup> cullingGroup, void* eventsPtr, std::int32_t count);

    void* m_Ptr = nullptr;
    quarn::Ref<StateChanged> m_OnStateChanged;

    QUARN_CLASS("OmbraEngine", CullingGroup, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_FIELD(m_OnStateChanged, quarn::FieldFlags::Private);
        QUARN_METHOD(Dispose);
        QUARN_METHOD(SendEvents, quarn::MethodFlags::Private);
    }
};

}  // namespace OmbraEngine
