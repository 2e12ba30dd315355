/*
 * Keeps one end's place, slot, lane and joints in step with its link, its station and the ends it
 * is joined to. The slot and lane setters write the fields first and then notify the link, while
 * SetStation moves the end provisionally, lets the link route and undoes the move if that fails.
 * Joints pass between the own joint and the secondary list, and a change of the link's kind can
 * also move the joint held by the neighbouring end. Detach clears the link, which the setters
 * dereference unchecked, so it has to be the last step in an end's use.
 */
#include "Game/Network/Links/LinkEnd.h"

#include <string>

#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

// The secondary list exists from the start because its users count and walk it without a null
// check.
LinkEnd::LinkEnd(Ref<Link> owner, std::int32_t endIndex)
    : link(owner), index(endIndex), secondaryJoints(quarn::New<JointList>())
{
}

Ref<LinkEnd> LinkEnd::GetOtherEnd()
{
    return link->GetEnd(1 - index);
}

Ref<LinkEnd> LinkEnd::GetJoinedEnd()
{
    return joint ? joint->GetOther(Ref<LinkEnd>(this)) : nullptr;
}

OmbraEngine::Vector2 LinkEnd::GetAnchorPoint()
{
    // Lane 0 has no offset. For a direction of (1, 0), lane 2 gives an offset of 24 and the point
    // (x, y - 24); lane -1 lands on the other side at (x, y + 12).
    if (lane == 0)
        return GetPosition();
    const Vector2 d = Direction8::ToVector(slot);
    const float offset = static_cast<float>(lane) * kLaneSpacing;
    return Vector2(x + d.y * offset, y - d.x * offset);
}

void LinkEnd::SetSlot(std::int32_t value)
{
    // Setting the same slot again keeps the lane and the placed flag.
    if (slot == value)
        return;
    slot = value;
    lane = 0;
    placed = false;
    link->OnEndsChanged();
}

void LinkEnd::SetLane(std::int32_t value)
{
    // Set before the comparison, so that choosing the lane already held still counts as placing
    // the end. After SetSlot, SetLane(0) sets the flag without notifying the link.
    placed = true;
    if (lane == value)
        return;
    lane = value;
    link->OnEndsChanged();
}

void LinkEnd::SetSlotAndLane(SlotAndLane pair)
{
    // The slot goes first because a new slot resets the lane to 0. Going from (1, 0) to (3, 2),
    // the reverse order would end at lane 0.
    SetSlot(pair.slot);
    SetLane(pair.lane);
}

void LinkEnd::SetFreePosition(float px, float py)
{
    x = px;
    y = py;
    hasPosition = true;
    link->OnEndsChanged();
    link->TryRoute();
}

// Takes the pair as given and does not route, so unlike SetStation it has no refusal to undo. It
// leaves no earlier station, so the end should not be listed at another one.
void LinkEnd::Attach(Ref<Station> target, SlotAndLane pair)
{
    station = target;
    const Vector2 at = target->GetPosition();
    x = at.x;
    y = at.y;
    hasPosition = true;
    slot = pair.slot;
    lane = pair.lane;
    placed = true;
    target->AddLinkEnd(Ref<LinkEnd>(this));
    attachFrame = OmbraEngine::Time::get_frameCount();
}

void LinkEnd::SetStation(Ref<Station> target)
{
    if (!target)
        quarn::Throw<quarn::ArgumentNullException>("a link end leaves its station with Detach, not SetStation(null)");
    // Comes before any change, so setting the current station again neither leaves it nor routes.
    if (station == target)
        return;
    Ref<LinkEnd> self(this);
    if (station)
        station->RemoveLinkEnd(self);
    // Set before routing so that the link sees the end at its new station; the station itself
    // lists the end only after success.
    station = target;

    const float oldX = x;
    const float oldY = y;
    const std::int32_t oldSlot = slot;
    Ref<LinkEnd> other = GetOtherEnd();
    // The other end is saved too, because routing may choose a new slot and lane for both ends.
    const std::int32_t otherSlot = other->slot;
    const std::int32_t otherLane = other->lane;
    const Vector2 at = target->GetPosition();
    x = at.x;
    y = at.y;
    hasPosition = true;
    lane = 0;
    placed = false;

    if (link->TryRoute())
    {
        // Runs before the station lists this end and after the frame is stamped on neither side of
        // the call: code reached from here still sees the old attachFrame.
        link->OnEndAttached();
        attachFrame = OmbraEngine::Time::get_frameCount();
        target->AddLinkEnd(self);
        return;
    }
    // Refused: the end floats where it was, and the router's choices for
    // both ends are undone.
    station = nullptr;
    x = oldX;
    y = oldY;
    hasPosition = true;
    slot = oldSlot;
    lane = 0;
    placed = true;
    // Written directly instead of through the setters, so the link is notified once, after both
    // ends hold their final values.
    other->slot = otherSlot;
    other->lane = otherLane;
    link->OnEndsChanged();
}

void LinkEnd::Detach()
{
    Ref<LinkEnd> self(this);
    if (station)
        station->RemoveLinkEnd(self);
    station = nullptr;
    if (joint)
        joint->Detach();
    // Takes the first entry each time because detaching a joint can shrink the list, which would
    // upset a walk by index.
    while (secondaryJoints->Count() > 0)
    {
        Ref<LinkJoint> first = (*secondaryJoints)[0];
        first->Detach();
        // A joint that does not list this end cannot make it forget the
        // joint; drop it here so the walk ends.
        if (secondaryJoints->Count() > 0 && (*secondaryJoints)[0] == first)
            secondaryJoints->RemoveAt(0);
    }
    // Cleared last, since ForgetJoint reports a lost joint only while the link is set.
    link = nullptr;
}

void LinkEnd::SetJoint(Ref<LinkJoint> value)
{
    joint = value;
    // Keeps a joint from being own and secondary at once. A previous own joint is overwritten, not
    // moved to the list.
    secondaryJoints->Remove(value);
    link->OnJointChanged(Ref<LinkEnd>(this));
}

void LinkEnd::AddSecondaryJoint(Ref<LinkJoint> value)
{
    secondaryJoints->Add(value);
}

void LinkEnd::AttachJoint(Ref<LinkJoint> value, LinkKind kindOfLink)
{
    if (kindOfLink == LinkKind::Pending)
        SetJoint(value);
    else
        AddSecondaryJoint(value);
}

void LinkEnd::ForgetJoint(Ref<LinkJoint> value)
{
    bool changed = false;
    if (joint == value)
    {
        joint = nullptr;
        changed = true;
    }
    else
    {
        // An unknown joint leaves this false, so the link hears nothing. When the own joint goes,
        // no secondary one moves up.
        changed = secondaryJoints->Remove(value);
    }
    if (changed && link)
        link->OnJointChanged(Ref<LinkEnd>(this));
}

void LinkEnd::DemoteJoint()
{
    if (!joint)
        return;
    // Appending pairs with PromoteJoint taking the last entry: own joint C joins [A, B] as [A, B,
    // C], and a promotion would bring C back first.
    secondaryJoints->Add(joint);
    joint = nullptr;
    link->OnJointChanged(Ref<LinkEnd>(this));
}

void LinkEnd::PromoteJoint()
{
    const std::int32_t count = secondaryJoints->Count();
    if (count == 0)
        return;
    // Overwrites the own joint, so callers must check that there is none, as OnLinkKindChanged
    // does.
    joint = (*secondaryJoints)[count - 1];
    secondaryJoints->RemoveAt(count - 1);
}

void LinkEnd::OnLinkKindChanged(LinkKind kind)
{
    Ref<LinkEnd> self(this);
    if (kind == LinkKind::Built)
    {
        Ref<LinkEnd> joined = GetJoinedEnd();
        // A joined end implies an own joint, so joint can be dereferenced here. The handover waits
        // until both links are built, whichever is built first.
        if (joined && joined->link && joined->link->GetKind() == LinkKind::Built && !joint->IsMutual())
        {
            DebugLog::Assert(!joined->joint, "the built end taking a joint as its own already has one");
            joined->SetJoint(joint);
        }
        return;
    }
    if (kind != LinkKind::Retired)
        return;
    // Must come before the lookup below: an end with only secondary joints would otherwise find no
    // joined end, and the neighbour would keep its own joint.
    if (!joint)
        PromoteJoint();
    Ref<LinkEnd> joined = GetJoinedEnd();
    if (joined && joined->link && joined->link->GetKind() != LinkKind::Retired)
        joined->DemoteJoint();
}

bool LinkEnd::HasContinuation()
{
    if (joint)
        return true;
    if (!station)
        return false;
    Ref<TransitLine> line = link->GetLine();
    for (Ref<LinkEnd> other : *station->GetLinkEnds())
    {
        // A line runs on from end 1 of one link to end 0 of another, so two ends with the same
        // index do not continue each other.
        if (other == this || other->index == index)
            continue;
        Ref<Link> otherLink = other->link;
        if (!otherLink || otherLink->GetLine() != line || otherLink->IsReplaced() || quarn::Is<LineEndLink>(otherLink))
            continue;
        const LinkKind kind = otherLink->GetKind();
        // A retired link does not carry the line on.
        if (kind == LinkKind::Pending || kind == LinkKind::Built)
            return true;
    }
    return false;
}

Ref<quarn::String> LinkEnd::ToString()
{
    // Still prints after Detach: the owner becomes "?" and the coordinates replace the station.
    const std::string owner = link ? std::to_string(link->GetId()) : std::string("?");
    const std::string at = station ? "station " + std::to_string(station->GetId())
                                   : "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return quarn::Str("LinkEnd " + owner + "." + std::to_string(index) + " at " + at + ", " +
                      GetSlotAndLane().ToString()->ToUtf8());
}

void LinkEnd::QuarnDescribe(quarn::ClassBuilder<LinkEnd>& quarnBuilder)
{
    QUARN_FIELD(link);
    QUARN_FIELD(index);
    QUARN_FIELD(station);
    QUARN_FIELD(x);
    QUARN_FIELD(y);
    QUARN_FIELD(hasPosition);
    QUARN_FIELD(slot);
    QUARN_FIELD(lane);
    QUARN_FIELD(placed);
    QUARN_FIELD(joint);
    QUARN_FIELD(secondaryJoints);
    QUARN_FIELD(attachFrame);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(GetIndex);
    QUARN_METHOD(GetStation);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(HasPosition);
    QUARN_METHOD(GetSlot);
    QUARN_METHOD(GetLane);
    QUARN_METHOD(IsPlaced);
    QUARN_METHOD(GetSlotAndLane);
    QUARN_METHOD(GetJoint);
    QUARN_METHOD(GetAttachFrame);
    QUARN_METHOD(GetSecondaryJointCount);
    QUARN_METHOD(GetSecondaryJoint);
    QUARN_METHOD(GetOtherEnd);
    QUARN_METHOD(GetJoinedEnd);
    QUARN_METHOD(GetAnchorPoint);
    QUARN_METHOD(SetSlot);
    QUARN_METHOD(SetLane);
    QUARN_METHOD(SetSlotAndLane);
    QUARN_METHOD(SetFreePosition);
    QUARN_METHOD(Attach);
    QUARN_METHOD(SetStation);
    QUARN_METHOD(Detach);
    QUARN_METHOD(SetJoint);
    QUARN_METHOD(AddSecondaryJoint);
    QUARN_METHOD(AttachJoint);
    QUARN_METHOD(ForgetJoint);
    QUARN_METHOD(DemoteJoint);
    QUARN_METHOD(PromoteJoint);
    QUARN_METHOD(OnLinkKindChanged);
    QUARN_METHOD(HasContinuation);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
}

}  // namespace Game

QUARN_DEFINE(Game::LinkEnd);
