#pragma once
// LinkEnd: one of a link's two ends (index 0 or 1). Attached to a station it
// leaves in one of the eight Direction8 directions (its slot) on a numbered
// lane (0 through the station's centre, the others 12 map units apart to
// either side); while the player drags it, it floats at a free map point.
//
// Joints: an end holds at most one own joint (the joint to the neighbouring
// link of its chain; null at a free end of the chain) and any number of
// secondary joints, joints owned by other links' ends that lead to this one
// (end caps, links kept for a train's route, links of the current edit that
// meet a built link). The kind of the end's link decides which of the two a
// new joint becomes (AttachJoint) and exchanges them when the kind changes
// (OnLinkKindChanged).
//
// Contract:
// - SetStation never takes null: an end leaves its station with Detach.
//   When the link cannot be routed with the end at the station, the end
//   floats again at its old position with its old slot, the other end takes
//   back its slot and lane, and the station it left before is not rejoined.
// - Every change of position, slot or lane tells the link that its path
//   must be rebuilt (Link::OnEndsChanged).
// - Detach leaves the station, detaches the own joint and every secondary
//   joint (each is then held by neither of its ends) and clears the link.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/SlotAndLane.h"
#include "Game/Network/Links/LinkKind.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Link;
class LinkJoint;
class Station;

class LinkEnd final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using JointList = quarn::List<quarn::Ref<LinkJoint>>;

    // The lane spacing of the whole network, in map units.
    static constexpr float kLaneSpacing = 12.0f;

    quarn::Ref<Link> link;
    std::int32_t index = 0;
    quarn::Ref<Station> station;
    float x = 0.0f;
    float y = 0.0f;
    bool hasPosition = false;
    std::int32_t slot = 0;
    std::int32_t lane = 0;
    bool placed = false;
    quarn::Ref<LinkJoint> joint;
    quarn::Ref<JointList> secondaryJoints;
    std::int32_t attachFrame = -1;

    LinkEnd(quarn::Ref<Link> owner, std::int32_t endIndex);

    quarn::Ref<Link> GetLink() { return link; }
    std::int32_t GetIndex() { return index; }
    quarn::Ref<Station> GetStation() { return station; }
    Vector2 GetPosition() { return Vector2(x, y); }
    bool HasPosition() { return hasPosition; }
    std::int32_t GetSlot() { return slot; }
    std::int32_t GetLane() { return lane; }
    bool IsPlaced() { return placed; }
    SlotAndLane GetSlotAndLane() { return SlotAndLane(slot, lane); }
    quarn::Ref<LinkJoint> GetJoint() { return joint; }
    std::int32_t GetAttachFrame() { return attachFrame; }
    std::int32_t GetSecondaryJointCount() { return secondaryJoints->Count(); }
    quarn::Ref<LinkJoint> GetSecondaryJoint(std::int32_t i) { return (*secondaryJoints)[i]; }

    // The other end of the same link.
    quarn::Ref<LinkEnd> GetOtherEnd();
    // The other end of the own joint; null without one.
    quarn::Ref<LinkEnd> GetJoinedEnd();
    // The position moved sideways by lane x 12 along the perpendicular
    // (dy, -dx) of the slot's direction.
    Vector2 GetAnchorPoint();

    // Another slot: lane 0, not placed, the path to rebuild.
    void SetSlot(std::int32_t value);
    // Placed; another lane: the path to rebuild.
    void SetLane(std::int32_t value);
    void SetSlotAndLane(SlotAndLane pair);
    // The end floats at (px, py); the link routes its ends again.
    void SetFreePosition(float px, float py);
    // Attaches to the station with a stored slot and lane, placed.
    void Attach(quarn::Ref<Station> target, SlotAndLane pair);
    void SetStation(quarn::Ref<Station> target);
    // Leaves the station, lets go of every joint and of the link.
    void Detach();

    // The joint becomes the own joint (leaving the secondary list).
    void SetJoint(quarn::Ref<LinkJoint> value);
    void AddSecondaryJoint(quarn::Ref<LinkJoint> value);
    // Own joint when the end's link is Pending, secondary otherwise.
    void AttachJoint(quarn::Ref<LinkJoint> value, LinkKind kindOfLink);
    // Lets go of a joint that is being detached.
    void ForgetJoint(quarn::Ref<LinkJoint> value);
    // The own joint moves to the end of the secondary list.
    void DemoteJoint();
    // The last secondary joint becomes the own joint.
    void PromoteJoint();
    // The link's kind changed: own and secondary joints exchanged as the
    // new kind requires.
    void OnLinkKindChanged(LinkKind kind);

    // The end leads on: it has an own joint, or another end at its station
    // continues the same line from the other end index.
    bool HasContinuation();

    quarn::Ref<quarn::String> ToString() override;

    // Described in LinkEnd.cpp.
    QUARN_CLASS("Game", LinkEnd, quarn::Object);
};

}  // namespace Game
