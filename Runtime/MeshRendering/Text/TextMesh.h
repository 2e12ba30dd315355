#pragma once
// TextMesh: a text drawn into a mesh of its own through the text mesh cache,
// scaled from the font's pixels into the text's character size, its anchor
// at the origin, y upwards.
//
// No text mesh component is registered among this engine's classes, so the
// player never makes one; this is the refresh such a component runs, over
// the fields it stores, usable on its own. Every live TextMesh is refreshed
// when a font texture is rebuilt (RebuildAllTextMeshes).
//
// Contract: main thread only. The mesh is an engine object with hide flags
// 61 made on the first refresh and destroyed with the TextMesh; a game
// object named here that has a MeshFilter gets it as its mesh.

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class GameObject;
class Mesh;

namespace TextRendering
{
class Font;

class TextMesh
{
public:
    TextMesh();
    ~TextMesh();
    TextMesh(const TextMesh&) = delete;
    TextMesh& operator=(const TextMesh&) = delete;

    // Lays the text out again and copies it into the mesh.
    void ApplyToMesh();
    // The mesh (null before the first refresh).
    Mesh* GetMesh() const;

    // Refreshes every live TextMesh.
    static void ApplyToAllTextMeshes();

    core::string m_Text;  // UTF-8
    PPtr<Font> m_Font;    // null: the built-in "Arial.ttf"
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_RichText = true;
    float m_OffsetZ = 0.0f;
    PPtr<GameObject> m_GameObject;

private:
    int32_t m_MeshID = 0;
};
}  // namespace TextRendering
