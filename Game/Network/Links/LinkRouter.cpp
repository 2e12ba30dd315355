#include "Game/Network/Links/LinkRouter.h"

#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

Ref<LinkRouter> LinkRouter::GetInstance()
{
    if (!instance)
        instance = quarn::New<LinkRouter>();
    return instance;
}

bool LinkRouter::Route(Ref<Link> link)
{
    // An end without a position, or ends that coincide: nothing to choose.
    if (!link->GetEnd0()->HasPosition() || !link->GetEnd1()->HasPosition() ||
        OmbraEngine::Mathf::Approximately(link->GetChordLength(), 0.0f))
        return true;
    // The ends keep the slots and lanes they hold.
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::LinkRouter);
