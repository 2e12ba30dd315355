/*
 * Answers questions about a link in a travel direction by asking the Link itself, swapping its
 * start and finish sides when the direction is 1. Steps that may find nothing go through Along, so
 * a missing link becomes the empty value (null, 0). Walk repeats GetNext to list a route and uses
 * one static scratch list for callers that bring none. Methods that read or change the link need a
 * non-null one; comparing, WithLink and ToString also accept the empty value.
 */
#include "Game/Network/Links/DirectedLink.h"

#include <string>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Map/LineEndLink.h"

namespace Game
{

using quarn::Ref;

namespace
{

DirectedLink Along(const Ref<Link>& link, std::int32_t direction)
{
    return link ? DirectedLink(link, direction) : DirectedLink::Empty();
}

}  // namespace

DirectedLink DirectedLink::GetNext() const
{
    return Along(direction == 0 ? link->NextLink() : link->PrevLink(), direction);
}

DirectedLink DirectedLink::GetPrevious() const
{
    return Along(direction == 0 ? link->PrevLink() : link->NextLink(), direction);
}

DirectedLink DirectedLink::GetChainStart() const
{
    // Along is not needed here: Link's chain walks return at least the link they start from, never
    // null.
    return DirectedLink(direction == 0 ? link->GetChainStart() : link->GetChainEnd(), direction);
}

DirectedLink DirectedLink::GetChainEnd() const
{
    return DirectedLink(direction == 0 ? link->GetChainEnd() : link->GetChainStart(), direction);
}

Ref<LinkEnd> DirectedLink::GetStartEnd() const
{
    return direction == 0 ? link->GetEnd0() : link->GetEnd1();
}

Ref<LinkEnd> DirectedLink::GetFinishEnd() const
{
    return direction == 0 ? link->GetEnd1() : link->GetEnd0();
}

DirectedTrack DirectedLink::GetFirstTrack() const
{
    Ref<Track> piece = direction == 0 ? link->GetFirstTrack() : link->GetLastTrack();
    return piece ? DirectedTrack(piece, direction) : DirectedTrack();
}

DirectedTrack DirectedLink::GetLastTrack() const
{
    Ref<Track> piece = direction == 0 ? link->GetLastTrack() : link->GetFirstTrack();
    return piece ? DirectedTrack(piece, direction) : DirectedTrack();
}

float DirectedLink::GetLength() const
{
    return link->GetLength();
}

TrackPosition DirectedLink::GetPositionAt(float distance) const
{
    // TrackPositionAt measures from end 0, so a reversed distance is turned round: on a link of
    // length 100, 30 from end 1 is asked for as 70.
    return link->TrackPositionAt(direction == 1 ? link->GetLength() - distance : distance);
}

LinkKind DirectedLink::GetKind() const
{
    return link->GetKind();
}

Ref<TransitLine> DirectedLink::GetLinkOwner() const
{
    return link->GetLine();
}

void DirectedLink::SetKind(LinkKind kind) const
{
    link->SetKind(kind);
}

void DirectedLink::DestroyLink() const
{
    link->Destroy(true);
}

DirectedLink DirectedLink::Extend(bool join) const
{
    // The flag is true for direction 1, whose finishing end is end 0.
    return Along(link->GetLine()->ExtendFrom(link, direction == 1, join), direction);
}

std::int32_t DirectedLink::GetSignedId() const
{
    return direction == 1 ? -link->GetId() : link->GetId();
}

bool DirectedLink::Is(Ref<Link> target, std::int32_t travel) const
{
    // Two empty values match whatever their directions; the direction counts only when there is a
    // link.
    if (!link)
        return !target;
    return link == target && direction == travel;
}

bool DirectedLink::Equals(Ref<quarn::Object> other) const
{
    if (!other || other->GetClass() != quarn::ClassOf<DirectedLink>())
        return false;
    return Equals(quarn::Unbox<DirectedLink>(other));
}

bool DirectedLink::Walk(Ref<DirectedLinkList> list, Ref<DirectedLinkStopTest> stopTest) const
{
    // The scratch list is cleared by each walk without a list, so its contents last only until the
    // next such walk. A caller's own list is not cleared: entries already in it count as visited
    // and can end the walk early.
    if (!list)
    {
        if (!scratch)
            scratch = quarn::New<DirectedLinkList>();
        list = scratch;
        list->Clear();
    }
    DirectedLink current = *this;
    while (true)
    {
        // Added before the test, so when the walk returns true the last entry is the one the test
        // held for.
        list->Add(current);
        if (stopTest->Invoke(current.link, current.direction))
            return true;
        DirectedLink next = current.GetNext();
        // On an open line of links A and B, with a test that never holds, a walk from A lists A
        // forward, B forward, B reverse, A reverse. The next step gives A forward again, which is
        // listed, so the walk returns false.
        if (next.IsEmpty() || quarn::Is<LineEndLink>(next.link))
            current = DirectedLink(current.link, current.direction == 0 ? 1 : 0);
        else
            current = next;
        if (list->Contains(current))
            return false;
    }
}

DirectedLink DirectedLink::WithLink(Ref<Link> other) const
{
    return Along(other, direction);
}

Ref<quarn::String> DirectedLink::ToString() const
{
    const std::string target = link ? link->ToString()->ToUtf8() : std::string("none");
    return quarn::Str(target + (direction == 1 ? " reverse" : " forward"));
}

bool DirectedLink::IsBuilt(Ref<Link> target)
{
    return target->GetKind() == LinkKind::Built;
}

bool DirectedLink::NeverMatches(DirectedLink)
{
    return false;
}

void DirectedLink::QuarnDescribe(quarn::ClassBuilder<DirectedLink>& quarnBuilder)
{
    QUARN_STATIC_FIELD(scratch, quarn::FieldFlags::Private);
    QUARN_FIELD(link);
    QUARN_FIELD(direction);
    QUARN_METHOD(Empty);
    QUARN_METHOD(get_Link);
    QUARN_METHOD(get_Direction);
    QUARN_METHOD(IsEmpty);
    QUARN_METHOD(Reverse);
    QUARN_METHOD(GetNext);
    QUARN_METHOD(GetPrevious);
    QUARN_METHOD(GetChainStart);
    QUARN_METHOD(GetChainEnd);
    QUARN_METHOD(GetStartEnd);
    QUARN_METHOD(GetFinishEnd);
    QUARN_METHOD(GetFirstTrack);
    QUARN_METHOD(GetLastTrack);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(GetPositionAt);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(GetLinkOwner);
    QUARN_METHOD(SetKind);
    QUARN_METHOD(DestroyLink);
    QUARN_METHOD(Extend);
    QUARN_METHOD(GetSignedId);
    QUARN_METHOD(Is);
    // Equals has two overloads; the cast picks the one that takes a boxed object.
    QUARN_METHOD_AS("Equals", static_cast<bool (DirectedLink::*)(Ref<quarn::Object>) const>(&DirectedLink::Equals));
    QUARN_METHOD(Walk);
    QUARN_METHOD(WithLink);
    QUARN_METHOD(ToString);
    QUARN_METHOD(IsBuilt);
    QUARN_METHOD(NeverMatches);
}

}  // namespace Game

QUARN_DEFINE(Game::DirectedLink);
