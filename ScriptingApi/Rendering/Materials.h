#pragma once
// The managed Shader and Material: shaders found by name, property names
// turned into ids, global and per-material property values.
//
// Contract:
// - Engine objects (EngineObjects.h); shaders are only ever made by the
//   engine, a material by the engine or by the constructor with a shader.
// - Every string-named overload asks Shader.PropertyToID for the name on
//   each call and then behaves as the id overload; a caller on a hot path
//   keeps the id.
// - Colours and vectors share one storage per property: SetVector then
//   GetColor reads the same four floats back.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace OmbraEngine
{

class Shader final : public Object
{
public:
    // Null when no loaded shader has the name.
    static quarn::Ref<Shader> Find(quarn::Ref<quarn::String> name);
    bool get_isSupported();
    // -1 for a null name; a new name gets the next free id.
    static std::int32_t PropertyToID(quarn::Ref<quarn::String> name);
    static void SetGlobalFloat(quarn::Ref<quarn::String> name, float value)
    {
        SetGlobalFloat(PropertyToID(name), value);
    }
    static void SetGlobalFloat(std::int32_t nameID, float value) { SetGlobalFloatImpl(nameID, value); }

    static void SetGlobalFloatImpl(std::int32_t nameID, float value);

    QUARN_CLASS("OmbraEngine", Shader, Object)
    {
        QUARN_METHOD(Find);
        QUARN_METHOD(get_isSupported);
        QUARN_METHOD(PropertyToID);
        QUARN_METHOD_AS("SetGlobalFloat",
                        static_cast<void (*)(quarn::Ref<quarn::String>, float)>(&Shader::SetGlobalFloat));
        QUARN_METHOD_AS("SetGlobalFloat", static_cast<void (*)(std::int32_t, float)>(&Shader::SetGlobalFloat));
        QUARN_METHOD(SetGlobalFloatImpl, quarn::MethodFlags::Private);
    }
};

class Material final : public Object
{
public:
    // The names of the main colour and the main texture in the engine's shaders.
    static constexpr const char* kMainColorName = "_Color";
    static constexpr const char* kMainTextureName = "_MainTex";

    Material() = default;
    // A new material drawn with the shader; a null or destroyed shader
    // raises NullReferenceException.
    explicit Material(quarn::Ref<Shader> shader) { Internal_CreateWithShader(this, shader); }

    quarn::Ref<Shader> get_shader();
    Color get_color() { return GetColor(quarn::Str(kMainColorName)); }
    void set_color(Color value) { SetColor(quarn::Str(kMainColorName), value); }
    quarn::Ref<Texture> get_mainTexture() { return GetTexture(quarn::Str(kMainTextureName)); }
    void set_mainTexture(quarn::Ref<Texture> value) { SetTexture(quarn::Str(kMainTextureName), value); }

    void SetFloat(quarn::Ref<quarn::String> name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetFloat(std::int32_t nameID, float value) { SetFloatImpl(nameID, value); }
    void SetColor(quarn::Ref<quarn::String> name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    void SetColor(std::int32_t nameID, Color value) { INTERNAL_CALL_SetColorImpl(this, nameID, value); }
    void SetVector(std::int32_t nameID, Vector4 value) { INTERNAL_CALL_SetVectorImpl(this, nameID, value); }
    // Null clears the property.
    void SetTexture(quarn::Ref<quarn::String> name, quarn::Ref<Texture> value)
    {
        SetTexture(Shader::PropertyToID(name), value);
    }
    void SetTexture(std::int32_t nameID, quarn::Ref<Texture> value) { SetTextureImpl(nameID, value); }
    void SetVectorArray(quarn::Ref<quarn::String> name, quarn::Ref<quarn::Array<Vector4>> values)
    {
        SetVectorArray(Shader::PropertyToID(name), values);
    }
    // A null array raises ArgumentNullException, an empty one ArgumentException.
    void SetVectorArray(std::int32_t nameID, quarn::Ref<quarn::Array<Vector4>> values);
    Color GetColor(quarn::Ref<quarn::String> name) { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(std::int32_t nameID) { return INTERNAL_CALL_GetColorImpl(this, nameID); }
    quarn::Ref<Texture> GetTexture(quarn::Ref<quarn::String> name) { return GetTexture(Shader::PropertyToID(name)); }
    quarn::Ref<Texture> GetTexture(std::int32_t nameID) { return GetTextureImpl(nameID); }
    std::int32_t get_renderQueue();
    void set_renderQueue(std::int32_t value);
    // A null or destroyed source is reported by the engine; nothing changes.
    void CopyPropertiesFromMaterial(quarn::Ref<Material> other);

    void SetFloatImpl(std::int32_t nameID, float value);
    static void INTERNAL_CALL_SetColorImpl(quarn::Ref<Material> self, std::int32_t nameID, Color value);
    static void INTERNAL_CALL_SetVectorImpl(quarn::Ref<Material> self, std::int32_t nameID, Vector4 value);
    void SetTextureImpl(std::int32_t nameID, quarn::Ref<Texture> value);
    void SetVectorArrayImpl(std::int32_t nameID, quarn::Ref<quarn::Array<Vector4>> values);
    static Color INTERNAL_CALL_GetColorImpl(quarn::Ref<Material> self, std::int32_t nameID);
    quarn::Ref<Texture> GetTextureImpl(std::int32_t nameID);
    static void Internal_CreateWithShader(quarn::Ref<Material> self, quarn::Ref<Shader> shader);

    QUARN_CLASS("OmbraEngine", Material, Object)
    {
        QUARN_METHOD(get_shader);
        QUARN_METHOD(get_color);
        QUARN_METHOD(set_color);
        QUARN_METHOD(get_mainTexture);
        QUARN_METHOD(set_mainTexture);
        QUARN_METHOD_AS("SetFloat",
                        static_cast<void (Material::*)(quarn::Ref<quarn::String>, float)>(&Material::SetFloat));
        QUARN_METHOD_AS("SetFloat", static_cast<void (Material::*)(std::int32_t, float)>(&Material::SetFloat));
        QUARN_METHOD_AS("SetColor",
                        static_cast<void (Material::*)(quarn::Ref<quarn::String>, Color)>(&Material::SetColor));
        QUARN_METHOD_AS("SetColor", static_cast<void (Material::*)(std::int32_t, Color)>(&Material::SetColor));
        QUARN_METHOD(SetVector);
        QUARN_METHOD_AS("SetTexture", static_cast<void (Material::*)(quarn::Ref<quarn::String>, quarn::Ref<Texture>)>(
                                          &Material::SetTexture));
        QUARN_METHOD_AS("SetTexture",
                        static_cast<void (Material::*)(std::int32_t, quarn::Ref<Texture>)>(&Material::SetTexture));
        QUARN_METHOD_AS("SetVectorArray",
                        static_cast<void (Material::*)(quarn::Ref<quarn::String>, quarn::Ref<quarn::Array<Vector4>>)>(
                            &Material::SetVectorArray));
        QUARN_METHOD_AS("SetVectorArray",
                        static_cast<void (Material::*)(std::int32_t, quarn::Ref<quarn::Array<Vector4>>)>(
                            &Material::SetVectorArray));
        QUARN_METHOD_AS("GetColor", static_cast<Color (Material::*)(quarn::Ref<quarn::String>)>(&Material::GetColor));
        QUARN_METHOD_AS("GetColor", static_cast<Color (Material::*)(std::int32_t)>(&Material::GetColor));
        QUARN_METHOD_AS("GetTexture", static_cast<quarn::Ref<Texture> (Material::*)(quarn::Ref<quarn::String>)>(
                                          &Material::GetTexture));
        QUARN_METHOD_AS("GetTexture",
                        static_cast<quarn::Ref<Texture> (Material::*)(std::int32_t)>(&Material::GetTexture));
        QUARN_METHOD(get_renderQueue);
        QUARN_METHOD(set_renderQueue);
        QUARN_METHOD(CopyPropertiesFromMaterial);
        QUARN_METHOD(SetFloatImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(INTERNAL_CALL_SetColorImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(INTERNAL_CALL_SetVectorImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(SetTextureImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(SetVectorArrayImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(INTERNAL_CALL_GetColorImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(GetTextureImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(Internal_CreateWithShader, quarn::MethodFlags::Private);
    }
};

}  // namespace OmbraEngine
