// The managed metadata of the classes of PostEffect.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Scene2D/Framework/PostEffect.h"

QUARN_DEFINE(Game::PostEffect);
QUARN_DEFINE(Game::PostEffectHolder);
