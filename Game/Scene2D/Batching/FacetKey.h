#pragma once
// FacetKey: what a batched drawable draws, and so what it batches by. Every
// render layer holds exactly one key; drawables of equal keys in one render
// group write into the same engine mesh while it has room.
//
// Contract:
// - A value type, copied everywhere. Fields: the facet type (the primitive
//   kind), the scene shader, the atlas (its texture becomes the layer's main
//   texture), the engine layer, and the transform node (null in most keys;
//   when set, the layer's GameObject follows that node's matrix).
// - The short constructor takes the framework's default shader and no
//   transform node.
// - Equality compares every field, references by identity; two keys that
//   differ only in the transform node differ.
// - GetHashCode is hash(facetType) ^ hash(shader) ^ hash(atlas) ^ layer; a
//   key with a null facet type, shader or atlas raises NullReferenceException
//   when hashed.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Atlas;
class FacetType;
class SceneNode;
class SceneShader;

struct FacetKey
{
    quarn::Ref<FacetType> facetType;
    quarn::Ref<SceneShader> shader;
    quarn::Ref<Atlas> atlas;
    std::int32_t layer = 0;
    quarn::Ref<SceneNode> transformNode;
    // -1 in every key; compared, never hashed.
    std::int32_t reserved = -1;

    FacetKey() = default;
    FacetKey(quarn::Ref<FacetType> type, quarn::Ref<SceneShader> keyShader, quarn::Ref<Atlas> keyAtlas,
             std::int32_t engineLayer, quarn::Ref<SceneNode> node)
        : facetType(type), shader(keyShader), atlas(keyAtlas), layer(engineLayer), transformNode(node)
    {
    }
    // The default shader, no transform node.
    FacetKey(quarn::Ref<FacetType> type, quarn::Ref<Atlas> keyAtlas, std::int32_t engineLayer);

    // Identity of the references (compared as addresses, so the classes
    // need not be complete here), values of the integers.
    bool Equals(const FacetKey& other) const
    {
        return facetType.Get() == other.facetType.Get() && shader.Get() == other.shader.Get() &&
               atlas.Get() == other.atlas.Get() && layer == other.layer &&
               transformNode.Get() == other.transformNode.Get() && reserved == other.reserved;
    }
    // False for null and for anything that is not a boxed key.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    std::int32_t GetHashCode() const;

    QUARN_STRUCT("Game", FacetKey);
};

inline bool operator==(const FacetKey& a, const FacetKey& b)
{
    return a.Equals(b);
}
inline bool operator!=(const FacetKey& a, const FacetKey& b)
{
    return !a.Equals(b);
}

}  // namespace Game
