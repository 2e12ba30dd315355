#pragma once
// The managed renderer components: Renderer (the base of everything drawn,
// its switch, shadows and first material), MeshRenderer (draws the mesh of a
// MeshFilter on the same game object) and MeshFilter.
//
// Contract:
// - Components made by the engine (AddComponent, loading); every member is an
//   internal-call wrapper (Renderers.cpp).
// - `material` is the renderer's own copy of its first material, made on the
//   first read (changing it changes this renderer only); `sharedMaterial` is
//   the material itself. Both setters put the material in slot 0 only and
//   keep the other slots.
// - `mesh` of a MeshFilter is likewise the filter's own copy of its mesh.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Mesh.h"

namespace OmbraEngine
{

namespace Rendering
{
enum class ShadowCastingMode : std::int32_t
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};
QUARN_ENUM("OmbraEngine.Rendering", ShadowCastingMode);
}  // namespace Rendering

class Renderer : public Component
{
public:
    bool get_enabled();
    void set_enabled(bool value);
    void set_shadowCastingMode(Rendering::ShadowCastingMode value);
    void set_receiveShadows(bool value);
    quarn::Ref<Material> get_material();
    void set_material(quarn::Ref<Material> value);
    // Null when the renderer has no material slots.
    quarn::Ref<Material> get_sharedMaterial();
    void set_sharedMaterial(quarn::Ref<Material> value);

    QUARN_CLASS("OmbraEngine", Renderer, Component)
    {
        QUARN_METHOD(get_enabled);
        QUARN_METHOD(set_enabled);
        QUARN_METHOD(set_shadowCastingMode);
        QUARN_METHOD(set_receiveShadows);
        QUARN_METHOD(get_material);
        QUARN_METHOD(set_material);
        QUARN_METHOD(get_sharedMaterial);
        QUARN_METHOD(set_sharedMaterial);
    }
};

class MeshRenderer final : public Renderer
{
public:
    QUARN_CLASS("OmbraEngine", MeshRenderer, Renderer) {}
};

class MeshFilter final : public Component
{
public:
    quarn::Ref<Mesh> get_mesh();
    // Null detaches the mesh.
    void set_sharedMesh(quarn::Ref<Mesh> value);

    QUARN_CLASS("OmbraEngine", MeshFilter, Component)
    {
        QUARN_METHOD(get_mesh);
        QUARN_METHOD(set_sharedMesh);
    }
};

}  // namespace OmbraEngine
