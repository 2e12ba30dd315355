/*
 * Keeps one shared facet type per name, found by a linear search of a registry that is created on
 * first use.
 */
#include "Game/Scene2D/FacetType.h"

namespace Game
{

quarn::Ref<FacetType> FacetType::Create(quarn::Ref<quarn::String> typeName, std::int32_t vertices, std::int32_t initial,
                                        std::int32_t expansion, std::int32_t maxEmpty)
{
    if (!registry)
        registry = quarn::New<quarn::List<quarn::Ref<FacetType>>>();
    for (quarn::Ref<FacetType>& type : *registry)
        if (quarn::String::Equals(type->name.Get(), typeName.Get()))
            return type;
    // The index advances just for a new name, so it equals the type's registry position: 0 for the
    // first, 1 for the second.
    auto type = quarn::New<FacetType>(nextIndex++, typeName, vertices, initial, expansion, maxEmpty);
    registry->Add(type);
    return type;
}

void FacetType::InitBuiltIns()
{
    quadType = Create(quarn::Str("Quad"), 4, 10, 10, 60);
    triangleType = Create(quarn::Str("Triangle"), 3, 16, 16, 64);
    defaultType = quadType;
}

}  // namespace Game
