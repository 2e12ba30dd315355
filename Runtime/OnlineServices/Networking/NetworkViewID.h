#pragma once
// NetworkViewID: the name of a network view on the wire and in log lines.
//
// A scene view id (type 1) is fixed by the scene and qualified by the
// scene's level prefix; an allocated id (type 0) comes from the batches a
// server hands out. Three 32-bit fields, compared all three together. The
// wire encoding is the compact one of StatePacker.h.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

struct NetworkViewID
{
    enum Type : int32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    int32_t levelPrefix = 0;
    uint32_t id = 0;
    int32_t type = kAllocated;

    bool IsZero() const { return levelPrefix == 0 && id == 0 && type == 0; }
    bool operator==(const NetworkViewID&) const = default;

    // "SceneID: %u Level Prefix: %u" for a scene id, else "AllocatedID: %u".
    core::string ToString() const;
};
