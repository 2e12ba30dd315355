#include "Game/App/Control/KindTally.h"

#include "Game/App/Control/GameController.h"

namespace Game
{

using quarn::Ref;

void KindTally::QuarnDescribe(quarn::ClassBuilder<KindTally>& quarnBuilder)
{
    QUARN_FIELD(game);
    QUARN_FIELD(startCounts);
    QUARN_FIELD(availableCounts);
    QUARN_FIELD(totalCounts);
    QUARN_METHOD(Increment);
    QUARN_METHOD(TryTake);
    QUARN_METHOD(Return);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(GetAvailable);
}

KindTally::KindTally(Ref<GameController> owner)
    : game(owner), startCounts(quarn::Array<std::int32_t>::New(kTallyKindCount)),
      availableCounts(quarn::Array<std::int32_t>::New(kTallyKindCount)),
      totalCounts(quarn::Array<std::int32_t>::New(kTallyKindCount))
{
}

void KindTally::Increment(std::int32_t kind, bool fromMap)
{
    if (fromMap)
        ++(*startCounts)[kind];
    ++(*totalCounts)[kind];
    ++(*availableCounts)[kind];
}

bool KindTally::TryTake(std::int32_t kind)
{
    std::int32_t& available = (*availableCounts)[kind];
    if (available < 1)
        return false;
    --available;
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::KindTally);
