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
// - Main thread only. The render layers add the per-type layer factory.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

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

    static inline quarn::Ref<quarn::List<quarn::Ref<FacetType>>> registry;
    static inline std::int32_t nextIndex = 0;
    static inline quarn::Ref<FacetType> quadType;
    static inline quarn::Ref<FacetType> triangleType;
    static inline quarn::Ref<FacetType> defaultType;

    FacetType(std::int32_t typeIndex, quarn::Ref<quarn::String> typeName, std::int32_t vertices, std::int32_t initial,
              std::int32_t expansion, std::int32_t maxEmpty)
        : index(typeIndex), name(typeName), verticesPerElement(vertices), initialAmount(initial),
          expansionAmount(expansion), maxEmptyAmount(maxEmpty)
    {
    }

    static quarn::Ref<FacetType> Create(quarn::Ref<quarn::String> typeName, std::int32_t vertices, std::int32_t initial,
                                        std::int32_t expansion, std::int32_t maxEmpty);
    static void InitBuiltIns();

    QUARN_CLASS("Game", FacetType, quarn::Object)
    {
        QUARN_FIELD(index);
        QUARN_FIELD(name);
        QUARN_FIELD(verticesPerElement);
        QUARN_FIELD(initialAmount);
        QUARN_FIELD(expansionAmount);
        QUARN_FIELD(maxEmptyAmount);
        QUARN_STATIC_FIELD(registry, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(nextIndex, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(quadType);
        QUARN_STATIC_FIELD(triangleType);
        QUARN_STATIC_FIELD(defaultType);
        QUARN_METHOD(Create);
        QUARN_METHOD(InitBuiltIns);
    }
};

}  // namespace Game
