#pragma once
// Built-in shader materials: the materials the render loops draw their
// internal passes with (deferred lighting and reflections, screen-space
// shadows, motion vectors, light halos), made from the shaders the graphics
// settings name.
//
// Contract:
// - A material is made on first use (hide flags 61) into the caller's slot
//   and kept for the life of the process; a later request with another
//   shader re-targets the same material. While the shader is missing or
//   unusable nothing is cached and every request looks again.
// - Main thread only.

#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class Material;
class Shader;

// The material in `slot` for the shader, made or re-targeted as needed;
// null (the slot untouched) when the shader is missing, or when its active
// subshader has fewer passes than asked, which reports "This custom render
// path shader needs to have at least %i passes." (error, the shader's
// instance id).
Material* GetBuiltinShaderMaterial(PPtr<Shader> shader, Material*& slot, int minimumPassCount);

// The cached material of a built-in shader setting of the graphics settings
// (deferred: 2 passes, deferred reflections: 1, legacy deferred: 2,
// screen-space shadows: 1, the others: 1); null without settings or shader.
Material* GetBuiltinShaderSettingsMaterial(int builtinShaderType);
// The shader of a built-in shader setting while the setting is on (mode not
// 0); null without settings, when off, or when the shader is missing.
Shader* GetBuiltinShaderSettingsShader(int builtinShaderType);
// Forgets the settings' cached materials (they are not destroyed); the
// module's clean-up step, as for the blit materials.
void ResetBuiltinShaderSettingsMaterials(void* = nullptr);
