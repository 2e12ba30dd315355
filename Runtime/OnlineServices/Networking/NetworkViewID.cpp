/*
 * Turns a view id into log text, giving the level prefix for scene ids alone.
 */
#include "Runtime/OnlineServices/Networking/NetworkViewID.h"

#include "Runtime/CoreServices/Utilities/Format.h"

core::string NetworkViewID::ToString() const
{
    if (type == kScene)
        return Format("SceneID: %u Level Prefix: %u", id, uint32_t(levelPrefix));
    return Format("AllocatedID: %u", id);
}
