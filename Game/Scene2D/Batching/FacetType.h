#pragma once
// FacetType: the kind of primitive (the facet) a batched drawable is made of
// and a render layer holds: the quad type (4 vertices an element) or the
// triangle type (3). One instance per kind, registered by name and never
// destroyed; the framework creates the two built-in kinds at start-up.
//
// Contract:
// - Create returns the registered type of that name when there is one (its
//   other arguments are then ignored); otherwise it registers a new type
//   with the next index (from 0, in registration order).
// - InitBuiltIns registers the quad type ("Quad": 4, 10, 10, 60) and the
//   triangle type ("Triangle": 3, 16, 16, 64) and makes the quad type the
//   default; calling it again changes nothing.
// - Each type builds its layers through its factory (group, key,
//   mark-dynamic flag): the quad type's makes QuadRenderLayer, the triangle
//   type's TriangleRenderLayer; the two factories are made once and kept.
// - Main thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetKey.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class RenderGroup;
class RenderLayer;

using LayerFactory = quarn::Delegate<quarn::Ref<RenderLayer>(quarn::Ref<RenderGroup>, FacetKey, bool)>;

class FacetType final : public quarn::Object
{
public:
    std::int32_t index = 0;
    quarn::Ref<quarn::String> name;
    std::int32_t verticesPerElement = 0;
    // Stored as registered; the layers' sizing does not use it.
    std::int32_t initialAmount = 0;
    // Copied into each render layer of the type.
    std::int32_t expansionAmount = 0;
    std::int32_t maxEmptyAmount = 0;
    quarn::Ref<LayerFactory> createLayer;

    static inline quarn::Ref<quarn::List<quarn::Ref<FacetType>>> registry;
    static inline std::int32_t nextIndex = 0;
    static inline quarn::Ref<FacetType> quadType;
    static inline quarn::Ref<FacetType> triangleType;
    static inline quarn::Ref<FacetType> defaultType;
    static inline quarn::Ref<LayerFactory> quadFactory;
    static inline quarn::Ref<LayerFactory> triangleFactory;

    FacetType(std::int32_t typeIndex, quarn::Ref<quarn::String> typeName, std::int32_t vertices, std::int32_t initial,
              std::int32_t expansion, std::int32_t maxEmpty, quarn::Ref<LayerFactory> factory)
        : index(typeIndex), name(typeName), verticesPerElement(vertices), initialAmount(initial),
          expansionAmount(expansion), maxEmptyAmount(maxEmpty), createLayer(factory)
    {
    }

    static quarn::Ref<FacetType> Create(quarn::Ref<quarn::String> typeName, std::int32_t vertices, std::int32_t initial,
                                        std::int32_t expansion, std::int32_t maxEmpty,
                                        quarn::Ref<LayerFactory> factory);
    static void InitBuiltIns();
    // A new layer of this type for the key (the factory's).
    quarn::Ref<RenderLayer> CreateLayer(quarn::Ref<RenderGroup> group, FacetKey key, bool markDynamic);
    static quarn::Ref<RenderLayer> CreateQuadLayer(quarn::Ref<RenderGroup> group, FacetKey key, bool markDynamic);
    static quarn::Ref<RenderLayer> CreateTriangleLayer(quarn::Ref<RenderGroup> group, FacetKey key, bool markDynamic);

    // Described in FacetType.cpp, where the layer classes are complete.
    QUARN_CLASS("Game", FacetType, quarn::Object);
};

}  // namespace Game
