#include "Game/Network/Lines/TransitLine.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

bool IsPendingOrBuilt(const Ref<Link>& link)
{
    return link->GetKind() == LinkKind::Pending || link->GetKind() == LinkKind::Built;
}

}  // namespace

TransitLine::TransitLine(Ref<WorldController> owner, std::int32_t colourSlot, Ref<Station> station, bool byPlayer)
    : world(owner), index(colourSlot), links(quarn::New<LinkList>()), caps(CapArray::New(2)),
      trains(quarn::New<TrainList>()), startedByPlayer(byPlayer)
{
    CreateLinkAt(station, 0);
}

Ref<Link> TransitLine::NewLink()
{
    auto link = quarn::New<Link>(Ref<TransitLine>(this), world->TakeLinkId());
    links->Add(link);
    return link;
}

Ref<Link> TransitLine::CreateLinkAt(Ref<Station> station, std::int32_t whichEnd)
{
    Ref<Link> link = NewLink();
    link->GetEnd(whichEnd)->SetStation(station);
    return link;
}

Ref<Link> TransitLine::ExtendFrom(Ref<Link> link, bool atStart, bool join)
{
    DebugLog::Assert(IsPendingOrBuilt(link), "a line extends only a pending or built link");
    Ref<Link> extension = NewLink();
    Ref<LinkEnd> touching = atStart ? link->GetEnd0() : link->GetEnd1();
    Ref<LinkEnd> newEnd = atStart ? extension->GetEnd1() : extension->GetEnd0();
    newEnd->SetStation(touching->GetStation());
    if (!join)
        return extension;
    DebugLog::Assert(!touching->GetJoint(), "the extended end already has a joint");
    auto joint = quarn::New<LinkJoint>(touching, newEnd);
    newEnd->SetJoint(joint);
    DebugLog::Assert(!(atStart ? link->PrevLink() : link->NextLink()), "the extended link already continues there");
    touching->AttachJoint(joint, link->GetKind());
    return extension;
}

Ref<Link> TransitLine::SplitEnd(Ref<Link> link, bool atEnd1)
{
    DebugLog::Assert(IsPendingOrBuilt(link), "a line splits only a pending or built link");
    Ref<Link> split = NewLink();
    const std::int32_t which = atEnd1 ? 1 : 0;
    split->GetEnd(which)->SetStation(link->GetEnd(which)->GetStation());
    return split;
}

void TransitLine::RemoveLink(Ref<Link> link, bool animate)
{
    const bool listed = links->Remove(link);
    DebugLog::Assert(listed || quarn::Is<LineEndLink>(link), "the removed link is not on the line");
    link->Destroy(animate);
}

std::int32_t TransitLine::CountCrossings(Ref<LinkPath> path, Ref<quarn::List<OmbraEngine::Vector2>> points)
{
    constexpr float kPartingRadius = 36.0f;
    Ref<Station> ends[2] = {path->GetStartStation(), path->GetEndStation()};
    const std::int32_t slots[2] = {path->GetStartSlot(), path->GetEndSlot()};
    std::int32_t count = 0;
    for (Ref<Link> link : *links)
    {
        const LinkKind kind = link->GetKind();
        if ((kind != LinkKind::Pending && kind != LinkKind::Built) || link->IsReplaced())
            continue;
        Ref<Station> noted[2];
        bool beside = false;
        for (std::int32_t i = 0; i < 2 && !beside; ++i)
        {
            Ref<LinkEnd> end = ends[i] ? link->FindEndAt(ends[i]) : nullptr;
            if (!end)
                continue;
            if (end->GetSlot() == slots[i])
                beside = true;
            else
                noted[i] = ends[i];
        }
        if (beside)
            continue;
        const std::int32_t before = points->Count();
        count += path->CountIntersections(link->GetPath(), points);
        for (std::int32_t p = points->Count() - 1; p >= before; --p)
        {
            const OmbraEngine::Vector2 point = (*points)[p];
            for (const Ref<Station>& station : noted)
                if (station && OmbraEngine::Vector2::Distance(point, station->GetPosition()) < kPartingRadius)
                {
                    points->RemoveAt(p);
                    --count;
                    break;
                }
        }
    }
    return count;
}

void TransitLine::SetZone(std::int32_t value)
{
    if (zone == value)
        return;
    for (Ref<Link> link : *links)
        if (link->GetKind() == LinkKind::Pending || link->GetKind() == LinkKind::Built)
            return;
    zone = value;
    for (Ref<Link> link : *links)
        if (link->GetKind() == LinkKind::Dangling)
            link->SetZone(value);
}

bool TransitLine::HasDanglingLinks()
{
    bool seen = false;
    for (Ref<Link> link : *links)
    {
        if (link->GetKind() != LinkKind::Dangling)
            continue;
        if (seen)
            return true;
        seen = true;
    }
    return false;
}

OmbraEngine::Color32 TransitLine::NoSlotColor()
{
    if (!g_SharedPaletteQuery)
        quarn::Throw<quarn::InvalidOperationException>("a line without a colour slot asked for the no-slot colour "
                                                       "before the interface palette was installed");
    return g_SharedPaletteQuery(kNoSlotPaletteEntry)->Resolve(world->GetTheme());
}

OmbraEngine::Color32 TransitLine::GetColor()
{
    return retiring ? GetRetiredColor() : GetColor32();
}

OmbraEngine::Color32 TransitLine::GetColor32()
{
    const std::int32_t slot = GetColorSlot();
    return slot == -1 ? NoSlotColor() : world->GetTheme()->GetEntry(slot, false);
}

OmbraEngine::Color32 TransitLine::GetRetiredColor()
{
    const std::int32_t slot = GetColorSlot();
    return slot == -1 ? NoSlotColor() : world->GetTheme()->GetLineBlend(slot);
}

Ref<Link> TransitLine::FindLink(std::int32_t id)
{
    for (Ref<Link> link : *links)
        if (link->GetId() == id)
            return link;
    return nullptr;
}

Ref<Link> TransitLine::GetHeadLink()
{
    return links->Count() > 0 ? (*links)[0]->GetChainStart() : nullptr;
}

Ref<Station> TransitLine::GetLoopStation()
{
    return loopEnd ? loopEnd->GetStation() : nullptr;
}

bool TransitLine::HasTrainCallingAt(Ref<Station> station)
{
    for (Ref<Train> train : *trains)
        if (train->IsCallingAt(station))
            return true;
    return false;
}

Ref<LineEndLink> TransitLine::GetCap(std::int32_t i)
{
    DebugLog::Assert(i == 0 || i == 1, "a line has cap slots 0 and 1");
    return (*caps)[i];
}

// ---- Stored form ----

Ref<StoredLine> TransitLine::ToStored(bool includeAll, bool withTrains)
{
    if (retiring && !includeAll)
        return nullptr;
    auto stored = quarn::New<StoredLine>();
    stored->index = index;
    if (loopEnd && loopEnd->GetLink())
    {
        stored->loopLinkId = loopEnd->GetLink()->GetId();
        stored->loopEndIndex = loopEnd->GetIndex();
    }
    for (const Ref<Link>& link : *links)
    {
        if (!includeAll && link->GetKind() != LinkKind::Built)
            continue;
        if (Ref<StoredLink> record = link->ToStored())
            stored->links->Add(record);
    }
    if (withTrains)
    {
        for (const Ref<Train>& train : *trains)
        {
            Ref<Locomotive> locomotive = train->GetLocomotive();
            if (locomotive && locomotive->GetState() == Train::kHeld)
                continue;
            if (Ref<TrainRecord> record = train->ToRecord())
                stored->trains->Add(record);
        }
    }
    return stored;
}

void TransitLine::QuarnDescribe(quarn::ClassBuilder<TransitLine>& quarnBuilder)
{
    QUARN_FIELD(world);
    QUARN_FIELD(index);
    QUARN_FIELD(colorOverride);
    QUARN_FIELD(zone);
    QUARN_FIELD(links);
    QUARN_FIELD(loopEnd);
    QUARN_FIELD(capWidth);
    QUARN_FIELD(caps);
    QUARN_FIELD(retiring);
    QUARN_FIELD(awaitingTrain);
    QUARN_FIELD(trains);
    QUARN_FIELD(inEdit);
    QUARN_FIELD(startedByPlayer);
    QUARN_FIELD(pendingEventCode);
    QUARN_FIELD(pendingEventStation);
    QUARN_METHOD(CreateLinkAt);
    QUARN_METHOD(ExtendFrom);
    QUARN_METHOD(SplitEnd);
    QUARN_METHOD(RemoveLink);
    QUARN_METHOD(GetLinkCount);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(HasDanglingLinks);
    QUARN_METHOD(CountCrossings);
    QUARN_METHOD(SetZone);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetIndex);
    QUARN_METHOD(GetZone);
    QUARN_METHOD(IsRetiring);
    QUARN_METHOD(GetColorSlot);
    QUARN_METHOD(GetColor);
    QUARN_METHOD(GetColor32);
    QUARN_METHOD(GetRetiredColor);
    QUARN_METHOD(IsLoop);
    QUARN_METHOD(GetLoopEnd);
    QUARN_METHOD(GetLoopStation);
    QUARN_METHOD(FindLink);
    QUARN_METHOD(GetHeadLink);
    QUARN_METHOD(GetTrainCount);
    QUARN_METHOD(GetTrain);
    QUARN_METHOD(HasTrainCallingAt);
    QUARN_METHOD(AllLinksKind8);
    QUARN_METHOD(GetEndLinkLength);
    QUARN_METHOD(IsNearSlowPoint);
    QUARN_METHOD(MoveTrains);
    QUARN_METHOD(Update);
    QUARN_METHOD(LookAhead);
    QUARN_METHOD(PostStartEvents);
    QUARN_METHOD(GetCap);
    QUARN_METHOD(GetCapWidth);
    QUARN_METHOD(ToStored);
    QUARN_METHOD(NewLink, quarn::MethodFlags::Private);
    QUARN_METHOD(NoSlotColor, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::TransitLine);
