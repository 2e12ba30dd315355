#pragma once
// RegionQuadMesh: a stand-alone engine mesh that shows one atlas region as a
// single quad centred on its origin, for game objects drawn outside the
// batched render layers. The quad has the size a sprite of the region has at
// scale 1 (scene units), and a trimmed region keeps its place inside the
// untrimmed image. Built once; the mesh never changes afterwards.
//
// Contract: the region is found by name in SceneFramework::Atlases. A name
// that is not registered fails the game's assertion (which only logs) and
// then raises NullReferenceException. Main thread only.

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Rendering/Mesh.h"

namespace Game
{

class RegionQuadMesh final : public quarn::Object
{
public:
    quarn::Ref<AtlasRegion> region;
    quarn::Ref<OmbraEngine::Mesh> mesh;

    explicit RegionQuadMesh(quarn::Ref<quarn::String> regionName);

    quarn::Ref<quarn::String> get_RegionName() { return region->name; }

    QUARN_CLASS("Game", RegionQuadMesh, quarn::Object)
    {
        QUARN_FIELD(region);
        QUARN_FIELD(mesh);
        QUARN_METHOD(get_RegionName);
    }
};

}  // namespace Game
