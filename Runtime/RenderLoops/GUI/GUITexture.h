#pragma once
// GUI texture drawing: a texture over a pixel rectangle of the current render
// target, as one quad or as a nine-slice grid whose borders keep their pixel
// size. The managed Graphics.DrawTexture reaches it through the renderers'
// hooks (the cameras forward their entry to the render loops' hooks).
//
// Contract:
// - Main thread, on the process-wide device, between the device's frame
//   begin and end (the geometry goes into the frame's dynamic buffer).
// - Rectangles are in pixels of the current target with the device's current
//   matrices; the caller sets up a pixel projection. Edges snap to whole
//   pixels (floor(x + 0.5)).
// - The source rectangle is in texture space (0..1 covers the data of a
//   texture whose storage is padded); borders are pixels, scaled in texture
//   space by the border scale.
// - Errors are reported (mode error) and draw nothing: a null texture, and a
//   pass at or past the material's pass count. A dynamic-buffer chunk that
//   cannot be had ends the draw silently.
// - The material (null: the "Hidden/Internal-GUITexture" default) gets the
//   texture as "_MainTex": the call writes the material's properties.

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"

class Material;
class Texture;

// The vertex of a GUI texture quad: position, colour, texture coordinate 0.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24);

// Where a nine-slice grid's edges lie: four columns and four rows of pixel
// positions and texture coordinates (rows from the rectangle's far y edge to
// its near one).
struct GUITextureGrid
{
    float x[4], u[4];
    float y[4], v[4];
};

// The grid of one draw (see the source for the rules); `borders` are left,
// right, top, bottom.
GUITextureGrid ComputeGUITextureGrid(const Rectf& screen, const Texture& texture, const Rectf& source,
                                     const int32_t borders[4], float borderScale);
// The vertices (4 without borders, else 16) and their triangle-list indices
// (6, else 54) of a grid; `bordered` selects the nine-slice form.
int FillGUITextureVertices(const GUITextureGrid& grid, bool bordered, ColorRGBA32 color, GUITextureVertex* vertices);
int FillGUITextureIndices(bool bordered, std::uint16_t* indices);

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int32_t leftBorder, int32_t rightBorder,
                    int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color, float borderScale, Material* material,
                    int pass);
// The whole texture, no borders, border scale 1.
void DrawGUITextureSimple(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material, int pass);
// Border scale 1.
void DrawGUITextureScaled(const Rectf& screen, Texture* texture, const Rectf& source, int32_t leftBorder,
                          int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color,
                          Material* material, int pass);

// Binds the texture as the material's "_MainTex" and, when the material has
// that property, sets its scale and offset so that 0..1 covers the texture's
// data (non-power-of-two data in padded storage is scaled down).
void SetGUITextureProperties(Material& material, Texture* texture);
