/*
 * Inserts each new level into a list kept sorted by maximum length, so a scan from the front meets
 * the smallest fitting level first.
 */
#include "Game/Scene2D/Framework/SceneParams.h"

namespace Game
{

quarn::Ref<ResolutionLevel> SceneParams::AddResolutionLevel(quarn::Ref<quarn::String> suffix, float maxLength,
                                                            float displayScale, float resourceScale)
{
    auto level = quarn::New<ResolutionLevel>();
    level->maxLength = maxLength;
    level->displayScale = displayScale;
    level->resourceScale = resourceScale;
    level->resourceSuffix = suffix;
    std::int32_t at = 0;
    // With levels of 480, 960 and 960, adding another 960 stops at index 3.
    while (at < resolutionLevels->Count() && (*resolutionLevels)[at]->maxLength <= maxLength)
        ++at;
    resolutionLevels->Insert(at, level);
    return level;
}

}  // namespace Game

QUARN_DEFINE(Game::ResolutionLevel);
QUARN_DEFINE(Game::SceneParams);
