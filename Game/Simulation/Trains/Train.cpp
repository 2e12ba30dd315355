#include "Game/Simulation/Trains/Train.h"

#include "Game/Network/Links/Link.h"

namespace Game
{

void Train::MirrorOffset()
{
    offset = directedLink.GetLength() - offset;
}

void Train::QuarnDescribe(quarn::ClassBuilder<Train>& quarnBuilder)
{
    QUARN_FIELD(directedLink);
    QUARN_FIELD(offset);
    QUARN_FIELD(relocateRequested);
    QUARN_METHOD(GetDirectedLink);
    QUARN_METHOD(GetDirection);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(MirrorOffset);
    QUARN_METHOD(MarkRouteDirty);
}

}  // namespace Game

QUARN_DEFINE(Game::Train);
