/*
 * Keeps one shared instance per kind of facet, found by name, and builds render layers through the
 * factory stored in it. InitBuiltIns fills the quad, triangle and default slots through Create,
 * and CreateLayer then passes a group's request on to the stored delegate. The built-in slots are
 * null until InitBuiltIns has run.
 */
#include "Game/Scene2D/Batching/FacetType.h"

#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/RenderLayer.h"

namespace Game
{

using quarn::Ref;

// Registered here rather than in the header: the factory's signature names
// the layer classes, which include this header's key.
void FacetType::QuarnDescribe(quarn::ClassBuilder<FacetType>& quarnBuilder)
{
    QUARN_FIELD(index);
    QUARN_FIELD(name);
    QUARN_FIELD(verticesPerElement);
    QUARN_FIELD(initialAmount);
    QUARN_FIELD(expansionAmount);
    QUARN_FIELD(maxEmptyAmount);
    QUARN_FIELD(createLayer);
    QUARN_STATIC_FIELD(registry, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(nextIndex, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(quadType);
    QUARN_STATIC_FIELD(triangleType);
    QUARN_STATIC_FIELD(defaultType);
    QUARN_STATIC_FIELD(quadFactory, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(triangleFactory, quarn::FieldFlags::Private);
    QUARN_METHOD(Create);
    QUARN_METHOD(InitBuiltIns);
    QUARN_METHOD(CreateLayer);
}

Ref<FacetType> FacetType::Create(Ref<quarn::String> typeName, std::int32_t vertices, std::int32_t initial,
                                 std::int32_t expansion, std::int32_t maxEmpty, Ref<LayerFactory> factory)
{
    // Made on first use, so types can be registered before or after InitBuiltIns.
    if (!registry)
        registry = quarn::New<quarn::List<Ref<FacetType>>>();
    for (Ref<FacetType>& type : *registry)
        if (quarn::String::Equals(type->name.Get(), typeName.Get()))
            return type;
    // The index is consumed only when a type is really added, so it equals the type's position in
    // the registry.
    auto type = quarn::New<FacetType>(nextIndex++, typeName, vertices, initial, expansion, maxEmpty, factory);
    registry->Add(type);
    return type;
}

void FacetType::InitBuiltIns()
{
    // Kept across calls; the Create calls below then find both names registered and return the
    // same instances.
    if (!quadFactory)
        quadFactory = quarn::MakeDelegate(&CreateQuadLayer);
    if (!triangleFactory)
        triangleFactory = quarn::MakeDelegate(&CreateTriangleLayer);
    quadType = Create(quarn::Str("Quad"), 4, 10, 10, 60, quadFactory);
    triangleType = Create(quarn::Str("Triangle"), 3, 16, 16, 64, triangleFactory);
    defaultType = quadType;
}

Ref<RenderLayer> FacetType::CreateLayer(Ref<RenderGroup> group, FacetKey key, bool markDynamic)
{
    // The layer comes back inactive and without buffers; RenderGroup::OpenLayer lists and
    // activates it.
    return createLayer->Invoke(group, key, markDynamic);
}

Ref<RenderLayer> FacetType::CreateQuadLayer(Ref<RenderGroup> group, FacetKey key, bool markDynamic)
{
    return quarn::New<QuadRenderLayer>(group, key, markDynamic);
}

Ref<RenderLayer> FacetType::CreateTriangleLayer(Ref<RenderGroup> group, FacetKey key, bool markDynamic)
{
    return quarn::New<TriangleRenderLayer>(group, key, markDynamic);
}

}  // namespace Game

QUARN_DEFINE(Game::FacetType);
