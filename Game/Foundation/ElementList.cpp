/*
 * Holds the one part of ordered insertion that needs no template.
 */
#include "Game/Foundation/ElementList.h"

namespace Game::detail
{

void WarnElementNotCreated()
{
    // Only logs; the caller carries on with the same element afterwards.
    OmbraEngine::Debug::LogWarning(quarn::Str("ElementList.AddOrdered: the new element could not be created"));
}

}  // namespace Game::detail
