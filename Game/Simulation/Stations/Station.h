#pragma once
// Station: one stop on the map of a game in progress, where passengers wait
// for trains and the lines' link ends attach. Passengers remember the
// stations they have been at (their visited list) and tell them apart by
// identity.
//
// What is here: the world, the map position, the id and the list of
// attached link ends (in attachment order), which the link ends keep up as
// they attach and leave. The station's construction by the world, its
// shape, appearance, passengers and drawing join with their own parts.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class LinkEnd;
class WorldController;

class Station : public quarn::Object
{
public:
    using LinkEndList = quarn::List<quarn::Ref<LinkEnd>>;

    quarn::Ref<WorldController> world;
    OmbraEngine::Vector2 position;
    quarn::Ref<LinkEndList> linkEnds;
    std::int32_t id = 0;

    Station();

    quarn::Ref<WorldController> GetWorld() { return world; }
    std::int32_t GetId() { return id; }
    OmbraEngine::Vector2 GetPosition() { return position; }
    void SetPosition(float x, float y) { position = OmbraEngine::Vector2(x, y); }
    quarn::Ref<LinkEndList> GetLinkEnds() { return linkEnds; }
    // Appends the end; true.
    bool AddLinkEnd(quarn::Ref<LinkEnd> end);
    // Removes its first occurrence: whether it was there.
    bool RemoveLinkEnd(quarn::Ref<LinkEnd> end);

    // Described in Station.cpp.
    QUARN_CLASS("Game", Station, quarn::Object);
};

}  // namespace Game
