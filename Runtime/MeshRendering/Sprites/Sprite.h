#pragma once
// Sprite: an asset naming a rectangle of a texture (in pixels, with a pivot,
// a nine-slice border and a pixels-per-unit scale) with ready-made geometry
// for it in its SpriteRenderData: the texture references, a mesh (vertex
// data, index buffer, sub-meshes) and where the rectangle lies in the
// texture or atlas.
//
// Contract:
// - Sprites are loaded (or made by the data builder); nothing edits their
//   geometry at run time. The render data's mesh and rendering records are
//   counted; every read of the render data makes the mesh record unique
//   first, so a holder of the old one keeps what it had.
// - Drawing components join the users list with a SpriteUser; when the
//   sprite goes it clears both references each user caches and empties the
//   list, so no user is left pointing at it.
// - Main thread only.
// - Stored form: m_Name, m_Rect, m_Offset, m_Border, m_PixelsToUnits,
//   m_Pivot, m_Extrude, m_IsPolygon (then align), m_RD ("SpriteRenderData"
//   version 2: texture, alphaTexture, m_SubMeshes, m_IndexBuffer, m_VertexData,
//   textureRect, textureRectOffset, atlasRectOffset, settingsRaw,
//   uvTransform). Version 1 render data without sub-meshes keeps its
//   vertices as "SpriteVertex" records and 16-bit indices, made into one
//   triangle sub-mesh on read.

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Mesh/SharedMeshData.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"

class Sprite;
class Texture2D;

class SpriteRenderData
{
public:
    DECLARE_SERIALIZE(SpriteRenderData)
    static constexpr int kStoredVersion = 2;

    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    // Replaces the mesh record by a copy (label "Sprites") when others hold it.
    void MakeMeshDataUnique();
    SharedMeshData& GetMeshData() { return *m_MeshData; }
    const SharedMeshData& GetMeshData() const { return *m_MeshData; }
    const SharedMeshRenderingData* GetRenderingData() const { return m_RenderingData; }
    // Drops both records (the sprite's clean-up); the render data is empty after.
    void Release();

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f atlasRectOffset{-1.0f, -1.0f};
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    uint32_t settingsRaw = 0;  // carried as stored

private:
    template <class TransferFunction>
    void TransferGeometry(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferOldGeometry(TransferFunction& transfer);

    SharedMeshData* m_MeshData = nullptr;
    SharedMeshRenderingData* m_RenderingData = nullptr;
};

// What a component that draws a sprite keeps of it: its node on the
// sprite's users list and two cached references (the sprite and its render
// data) that the sprite clears when it goes.
struct SpriteUser
{
    explicit SpriteUser(Object* owner) : node(this), user(owner) {}

    ListNode<SpriteUser> node;
    Object* user;
    Sprite* cachedSprite = nullptr;
    const SpriteRenderData* cachedRenderData = nullptr;
};

class Sprite final : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(Sprite, NamedObject)

    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    // Clears every user's cached references, empties the list, releases the
    // render data's records.
    void CleanupBeforeDestroy() override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    // The box of the sprite placed at `position`, in world units, optionally
    // mirrored; z from -0.1 to 0.1. A scale of 0 pixels per unit counts as 1.
    AABB GetBounds(const Vector2f& position = Vector2f(0.0f, 0.0f), bool flipX = false, bool flipY = false) const;

    // Joins the users list (the user's references are set to this sprite).
    void AddUser(SpriteUser& user);
    size_t GetUserCount() const { return m_Users.size(); }

    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.0f, 0.0f};
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;

    OMBRA_DECLARE_TRANSFER_SLOTS(Sprite)

private:
    SpriteRenderData m_RD;
    List<SpriteUser> m_Users;
};
