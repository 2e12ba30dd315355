/*
 * Puts atlas quads on screen through pooled engine objects, one per node on a stage. Joining
 * borrows or builds an object, gives it mesh, texture and layer, and registers it with the render
 * group; a redraw then pushes visibility, pose and tinted colour, in that order; leaving
 * unregisters and pools it. The group, layer and sprite setters act on an attached object at once
 * and otherwise just store the value for the next join. A reused object carries its former user's
 * state until the join and the first visible redraw overwrite it.
 */
#include "Game/Scene2D/Drawables/SpriteObjectNode.h"

#include "Game/Foundation/ColourAlpha.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Drawables/ObjectDrawing.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

namespace
{

// The class-wide shader: the sprite-object scene shader's engine shader,
// taken again only when the engine's shader went away (another player).
Ref<OmbraEngine::Shader> SpriteShader()
{
    // The cached reference can outlive the engine's shader, hence IsGone and not a plain null
    // test.
    if (!IsGone(SpriteObject::spriteShader))
        return SpriteObject::spriteShader;
    Ref<SceneShader> named = SceneShader::GetSlot(SceneShaderSlot::kSpriteObject);
    if (!named)
        quarn::Throw<FrameworkException>("A sprite object needs the scene shaders: SceneFramework.Init makes them");
    SpriteObject::spriteShader = named->shader;
    return SpriteObject::spriteShader;
}

}  // namespace

// ---- SpriteObject -------------------------------------------------------------------------

void SpriteObject::QuarnDescribe(quarn::ClassBuilder<SpriteObject>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(ExternalRenderable);
    QUARN_FIELD(queueOffset);
    QUARN_FIELD(color);
    QUARN_FIELD(gameObject);
    QUARN_FIELD(meshFilter);
    QUARN_FIELD(meshRenderer);
    QUARN_FIELD(renderer);
    QUARN_FIELD(visible);
    QUARN_FIELD(material, FieldFlags::Private);
    QUARN_STATIC_FIELD(spriteShader, FieldFlags::Private);
    QUARN_STATIC_FIELD(pool, FieldFlags::Private);
    QUARN_METHOD(TakeFromPool);
    QUARN_METHOD(ReturnToPool);
    QUARN_METHOD(SetAsset);
    QUARN_METHOD(SetColor);
    QUARN_METHOD(SetVisible);
    QUARN_METHOD(UpdateEnabled);
    QUARN_METHOD(SyncTransform);
    QUARN_METHOD(SetLayer);
    QUARN_METHOD(GetOrderKey);
    QUARN_METHOD(SetRenderQueue);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(get_Layer);
    QUARN_METHOD(get_Visible);
    QUARN_METHOD(get_Renderer);
}

SpriteObject::SpriteObject() : color(OpaqueWhite())
{
    // Taken before the game object is made, so that a missing scene shader raises without leaving
    // a stray object behind.
    Ref<OmbraEngine::Shader> shader = SpriteShader();
    gameObject = CreateObjectWithRenderer();
    meshFilter = gameObject->GetComponent<OmbraEngine::MeshFilter>();
    meshRenderer = gameObject->GetComponent<OmbraEngine::MeshRenderer>();
    renderer = gameObject->GetComponent<OmbraEngine::Renderer>();
    material = quarn::New<OmbraEngine::Material>(shader);
    renderer->set_sharedMaterial(material);
}

Ref<SpriteObject> SpriteObject::TakeFromPool()
{
    // Works from the end of the list and drops entries whose game object is gone: with [A, B] and
    // B gone, B is discarded and A returned. Null tells the caller to build a new object.
    while (pool && pool->Count() > 0)
    {
        Ref<SpriteObject> last = (*pool)[pool->Count() - 1];
        pool->RemoveAt(pool->Count() - 1);
        if (!IsGone(last->gameObject))
            return last;
    }
    return nullptr;
}

void SpriteObject::ReturnToPool(Ref<SpriteObject> object)
{
    if (!pool)
        pool = quarn::New<Pool>();
    // Nothing checks for duplicates, so an object must be returned once per take; otherwise two
    // nodes could share it.
    pool->Add(object);
}

void SpriteObject::ResetPool()
{
    // Both are made again on demand: the list by the next return, the shader by the next object
    // built.
    pool = nullptr;
    spriteShader = nullptr;
}

void SpriteObject::SetAsset(Ref<RegionQuadMesh> sprite, Ref<Stage> stage)
{
    meshFilter->set_sharedMesh(sprite->mesh);
    material->set_mainTexture(sprite->region->atlas->texture);
    // Material and field go to white together, because SetColor skips the write when the field
    // already matches. Resetting just one would let a reused object keep its old tint.
    material->set_color(OmbraEngine::Color::get_white());
    color = OpaqueWhite();
    gameObject->get_transform()->set_parent(stage->GetInnermostTransform());
}

void SpriteObject::SetColor(Color32 c)
{
    if (c == color)
        return;
    material->set_color(c);
    // Stored before UpdateEnabled, which reads the new alpha from this field.
    color = c;
    UpdateEnabled();
}

void SpriteObject::SetVisible(bool value)
{
    visible = value;
    UpdateEnabled();
}

void SpriteObject::UpdateEnabled()
{
    // Visibility and alpha both decide: visible with alpha 0 is off, visible with alpha 1 is on.
    // The renderer's own flag serves as the record of the last state, so unchanged calls touch
    // neither object.
    const bool on = visible && color.a != 0;
    if (renderer->get_enabled() == on)
        return;
    renderer->set_enabled(on);
    gameObject->SetActive(on);
}

void SpriteObject::SyncTransform(Ref<SceneNode> node)
{
    ApplyObjectPose(*gameObject->get_transform(), *node);
}

void SpriteObject::SetLayer(std::int32_t layer)
{
    gameObject->set_layer(layer);
}

void SpriteObject::SetRenderQueue(Ref<RenderGroup>, std::int32_t offset)
{
    if (offset == queueOffset)
        return;
    // The offset is recorded even when the game object is gone; just the material write is skipped
    // then.
    queueOffset = offset;
    if (!IsGone(gameObject))
        material->set_renderQueue(offset + SceneFramework::baseRenderQueue);
}

// ---- SpriteObjectNode ---------------------------------------------------------------------

void SpriteObjectNode::QuarnDescribe(quarn::ClassBuilder<SpriteObjectNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(groupNumber);
    QUARN_FIELD(engineLayer);
    QUARN_FIELD(sprite);
    QUARN_FIELD(spriteObject);
    QUARN_FIELD(color);
    QUARN_FIELD(transformDirty);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(get_GroupNumber);
    QUARN_METHOD(set_GroupNumber);
    QUARN_METHOD(get_EngineLayer);
    QUARN_METHOD(set_EngineLayer);
    QUARN_METHOD(get_Sprite);
    QUARN_METHOD(set_Sprite);
    QUARN_METHOD(get_RegionWidth);
    QUARN_METHOD(get_Renderer);
    QUARN_METHOD(get_HasSpriteObject);
    QUARN_METHOD(HandleMatrixUpdated, MethodFlags::Virtual);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(HandleAddedToStage, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromStage, MethodFlags::Virtual);
}

SpriteObjectNode::SpriteObjectNode(Ref<RegionQuadMesh> quad, std::int32_t renderGroup, std::int32_t layer)
    : groupNumber(renderGroup), engineLayer(layer), sprite(quad)
{
}

void SpriteObjectNode::set_Color(Color32 value)
{
    if (value == color)
        return;
    color = value;
    Invalidate(true);
}

void SpriteObjectNode::set_GroupNumber(std::int32_t value)
{
    if (value == groupNumber)
        return;
    if (spriteObject)
    {
        Ref<FacetRenderer> facets = stage->GetRenderer();
        // The target group is looked up before the old registration is removed, so a lookup that
        // raises leaves the object registered under the number the node still holds.
        Ref<RenderGroup> target = facets->GetGroup(value);
        facets->RemoveExternal(groupNumber, spriteObject);
        target->AddExternal(spriteObject);
    }
    groupNumber = value;
}

void SpriteObjectNode::set_EngineLayer(std::int32_t value)
{
    if (value == engineLayer)
        return;
    engineLayer = value;
    if (spriteObject)
        spriteObject->SetLayer(value);
}

void SpriteObjectNode::set_Sprite(Ref<RegionQuadMesh> value)
{
    if (spriteObject)
    {
        spriteObject->SetAsset(value, stage);
        // SetAsset has just whitened the object, so a redraw is needed to put the node's colour
        // back.
        Invalidate(true);
    }
    sprite = value;
}

float SpriteObjectNode::get_RegionWidth()
{
    // Needs a sprite; there is no null check here.
    return sprite->region->sourceSize.x;
}

Ref<OmbraEngine::Renderer> SpriteObjectNode::get_Renderer()
{
    return spriteObject ? spriteObject->renderer : nullptr;
}

void SpriteObjectNode::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    // Cleared before the work, so a request made after this point stays pending for a later
    // redraw.
    redrawPending = false;
    UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
    if (!spriteObject)
        return;
    spriteObject->SetVisible(isVisible);
    // A hidden node stops here with transformDirty still set, so a pose change made while hidden
    // is applied at the next visible redraw.
    if (!isVisible)
        return;
    if (transformDirty)
    {
        spriteObject->SyncTransform(this);
        transformDirty = false;
    }
    // The node's own colour stays unscaled; just the product reaches the object. At concatenated
    // alpha 0 the product's alpha is 0, and SetColor switches the renderer off although
    // SetVisible(true) came first.
    spriteObject->SetColor(MultiplyColourAlpha(color, concatenatedAlpha));
}

void SpriteObjectNode::HandleAddedToStage()
{
    if (onStage)
        return;
    SceneNode::HandleAddedToStage();
    // A pooled object still has the pose of its last user, so the first visible redraw must write
    // this node's.
    transformDirty = true;
    // The group lookup and the sprite check come before the pool is touched, so a failure in
    // either does not lose a pooled object.
    Ref<RenderGroup> group = stage->GetRenderer()->GetGroup(groupNumber);
    if (!sprite)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<SpriteObject> object = SpriteObject::TakeFromPool();
    if (!object)
        object = quarn::New<SpriteObject>();
    object->SetAsset(sprite, stage);
    object->SetLayer(engineLayer);
    group->AddExternal(object);
    spriteObject = object;
}

void SpriteObjectNode::HandleRemovedFromStage()
{
    if (!onStage)
        return;
    SceneNode::HandleRemovedFromStage();
    // No object is attached if joining raised before its last step.
    if (!spriteObject)
        return;
    // Relies on stage still being set after the base call, and on groupNumber naming the group
    // that holds the object, which set_GroupNumber maintains.
    stage->GetRenderer()->RemoveExternal(groupNumber, spriteObject);
    SpriteObject::ReturnToPool(spriteObject);
    // Hides the object through the node's reference, which must therefore be cleared last.
    spriteObject->SetVisible(false);
    spriteObject = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::SpriteObject);
QUARN_DEFINE(Game::SpriteObjectNode);
