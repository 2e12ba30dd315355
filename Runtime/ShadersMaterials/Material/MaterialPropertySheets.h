#pragma once
// The two forms of a material's property values and the conversions between
// them: the saved sheet (OmbraPropertySheet, what files hold, gamma colours)
// and the built ShaderPropertySheet (what rendering reads, holding only the
// properties the shader declares, colours in the active colour space).
//
// A material builds its sheet in three steps: copy the shader's default
// sheet, AddSheetPropertiesToSaved (the saved maps learn every declared
// property they lack), then ApplySavedPropertiesToSheet. Main thread: applying
// resolves texture references, which may load them.

#include "Runtime/ShadersMaterials/Material/OmbraPropertySheet.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

class Texture;

// What a sheet binds for the texture: its ids, dimension, sizes and decode
// values (of its decode kind, the linear variant when the project renders in
// linear space and the texture is sampled as sRGB).
TextureBindingSource MakeTextureBindingSource(const Texture& texture);

// Writes every saved value whose id the sheet holds under the matching kind
// (floats as Float entries, colours as Vector entries, texture environments
// as Texture entries with their scale and offset), each map in id order.
// Saved values the sheet does not hold stay out of it.
void ApplySavedPropertiesToSheet(const OmbraPropertySheet& saved, ShaderPropertySheet& sheet);

// Adds to the saved maps every Float, Vector (companions excepted) and
// Texture entry of the sheet they lack, as the sheet reports it (colours back
// in gamma space; a texture as its scale and offset, without the texture).
// Existing saved values never change. True when anything was added.
bool AddSheetPropertiesToSaved(OmbraPropertySheet& saved, const ShaderPropertySheet& sheet);
