#include "Game/Simulation/Stations/Station.h"

#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/WorldController.h"

namespace Game
{

Station::Station() : linkEnds(quarn::New<LinkEndList>()) {}

bool Station::AddLinkEnd(quarn::Ref<LinkEnd> end)
{
    linkEnds->Add(end);
    return true;
}

bool Station::RemoveLinkEnd(quarn::Ref<LinkEnd> end)
{
    return linkEnds->Remove(end);
}

void Station::QuarnDescribe(quarn::ClassBuilder<Station>& quarnBuilder)
{
    QUARN_FIELD(world);
    QUARN_FIELD(position);
    QUARN_FIELD(linkEnds);
    QUARN_FIELD(id);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(GetLinkEnds);
    QUARN_METHOD(AddLinkEnd);
    QUARN_METHOD(RemoveLinkEnd);
}

}  // namespace Game

QUARN_DEFINE(Game::Station);
