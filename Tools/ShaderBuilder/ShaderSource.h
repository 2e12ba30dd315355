#pragma once
// The authored shader source (Assets/Shaders/*.shader, grammar in
// Assets/Shaders/README.md): GLSL ES 3.00 with "#pragma" lines that give the
// shader's name, properties, subshaders with tags and level of detail,
// passes with names, tags, render state and keyword variants, UsePass and
// GrabPass entries and the fallback.
//
// Contract:
// - ParseShaderSource reads the whole text and reports every error it finds
//   as "<file>:<line>: <message>"; the description is meaningful only when
//   it returns true.
// - A pass's code is every line from its "#pragma pass" line to the next
//   structural line (subshader, pass, usepass, grabpass) or the end, with
//   the pragma lines blanked, so its line numbers are the file's from
//   codeFirstLine on.
// - Tag and property names are interned (shader tag registry, property
//   names): both must be set up.

#include <string>
#include <vector>

#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"

struct ShaderSourcePass
{
    int line = 0;  // of its "#pragma pass" (usepass, grabpass) line
    std::int32_t type = kSerializedPassNormal;
    core::string useName;      // UsePass: "<shader name>/<pass name>"
    core::string textureName;  // GrabPass: the texture property, may be empty
    SerializedShaderState state;
    // Keyword groups: every variant takes one keyword of each group ("_" for
    // none), every combination in order.
    std::vector<std::vector<std::string>> keywordGroups;
    std::string code;
    int codeFirstLine = 0;
};

struct ShaderSourceSubShader
{
    SerializedTagMap tags;
    std::int32_t lod = 0;
    std::vector<ShaderSourcePass> passes;
};

struct ShaderSourceDescription
{
    core::string name;
    core::string fallback;
    std::vector<SerializedProperty> properties;
    std::vector<ShaderSourceSubShader> subShaders;
};

bool ParseShaderSource(const std::string& fileName, const std::string& text, ShaderSourceDescription& description,
                       std::vector<std::string>& errors);
