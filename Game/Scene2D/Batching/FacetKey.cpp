/*
 * Holds the parts of the batching key that need its referenced classes complete: reflection, the
 * short constructor, boxed equality and the hash.
 */
#include "Game/Scene2D/Batching/FacetKey.h"

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Nodes/SceneNode.h"

namespace Game
{

using quarn::Ref;

// Registered here rather than in the header: the key names classes that
// include it themselves.
void FacetKey::QuarnDescribe(quarn::ClassBuilder<FacetKey>& quarnBuilder)
{
    QUARN_FIELD(facetType);
    QUARN_FIELD(shader);
    QUARN_FIELD(atlas);
    QUARN_FIELD(layer);
    QUARN_FIELD(transformNode);
    QUARN_FIELD(reserved, quarn::FieldFlags::Private);
    QUARN_METHOD_AS("Equals", static_cast<bool (FacetKey::*)(Ref<quarn::Object>) const>(&FacetKey::Equals));
    QUARN_METHOD(GetHashCode);
}

FacetKey::FacetKey(Ref<FacetType> type, Ref<Atlas> keyAtlas, std::int32_t engineLayer)
    : FacetKey(type, SceneShader::defaultShader, keyAtlas, engineLayer, nullptr)
{
}

bool FacetKey::Equals(Ref<quarn::Object> other) const
{
    // The exact class is checked first because Unbox expects a boxed key.
    if (!other || other->GetClass() != quarn::ClassOf<FacetKey>())
        return false;
    return Equals(quarn::Unbox<FacetKey>(other));
}

// The transform node and reserved are left out, which keeps the rule that equal keys hash alike.
// Keys that differ only there share a hash and are told apart by Equals.
std::int32_t FacetKey::GetHashCode() const
{
    // Dereferencing raises NullReferenceException for a missing reference.
    return facetType->GetHashCode() ^ shader->GetHashCode() ^ atlas->GetHashCode() ^ layer;
}

}  // namespace Game

QUARN_DEFINE(Game::FacetKey);
