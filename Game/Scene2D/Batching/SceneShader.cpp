/*
 * Builds the named scene shaders and keeps them in two static views: a list in creation order,
 * searched by name, and an array indexed by slot. CreateAll walks the shader table and fills both,
 * while Create touches only the list, so a shader added through it alone has no slot. The two
 * paths share one index counter, which advances once per new shader. GetSlot reads the array and
 * returns null until CreateAll has made it.
 */
#include "Game/Scene2D/Batching/SceneShader.h"

#include <string>

#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Batching/StrokeScaleShader.h"
#include "Game/Scene2D/Framework/FrameworkException.h"

namespace Game
{

using quarn::Ref;

// Registered here rather than in the header: the hook names RenderLayer,
// which includes this header's neighbours.
void SceneShader::QuarnDescribe(quarn::ClassBuilder<SceneShader>& quarnBuilder)
{
    QUARN_FIELD(index);
    QUARN_FIELD(name);
    QUARN_FIELD(shader);
    QUARN_STATIC_FIELD(nextIndex, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(registry, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(slots, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(defaultShader);
    QUARN_METHOD(get_Name);
    QUARN_METHOD(get_Index);
    QUARN_METHOD(get_Shader);
    QUARN_METHOD(UpdateLayer, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Create);
    QUARN_METHOD(CreateAll);
    QUARN_METHOD(GetSlot);
    QUARN_METHOD(FindEngineShader);
}

SceneShader::SceneShader()
{
    quarn::Throw<quarn::NotSupportedException>(kNotSupportedMessage);
}

SceneShader::SceneShader(Ref<quarn::String> shaderName, Ref<OmbraEngine::Shader> engineShader, std::int32_t shaderIndex)
    : index(shaderIndex), name(shaderName), shader(engineShader)
{
    // A destroyed engine shader counts as missing, as the engine compares it.
    if (OmbraEngine::Object::op_Equality(engineShader, nullptr))
    {
        const std::string text = shaderName ? shaderName->ToUtf8() : std::string("(null)");
        quarn::Throw<FrameworkException>("The scene shader \"" + text + "\" has no engine shader");
    }
}

// Empty, so a shader that needs no per-frame material property costs only the virtual call;
// StrokeScaleShader overrides it.
void SceneShader::UpdateLayer(Ref<RenderLayer>) {}

Ref<SceneShader> SceneShader::Create(Ref<quarn::String> shaderName, Ref<OmbraEngine::Shader> engineShader)
{
    if (!registry)
        registry = quarn::New<quarn::List<Ref<SceneShader>>>();
    for (Ref<SceneShader>& existing : *registry)
        if (quarn::String::Equals(existing->name.Get(), shaderName.Get()))
            return existing;
    auto created = quarn::New<SceneShader>(shaderName, engineShader, nextIndex);
    // Advanced only after construction succeeded: a constructor that throws uses up no index and
    // leaves the list unchanged.
    ++nextIndex;
    registry->Add(created);
    return created;
}

Ref<OmbraEngine::Shader> SceneShader::FindEngineShader(Ref<quarn::String> engineName)
{
    Ref<OmbraEngine::Shader> found = OmbraEngine::Shader::Find(engineName);
    if (OmbraEngine::Object::op_Equality(found, nullptr))
    {
        const std::string text = engineName ? engineName->ToUtf8() : std::string("(null)");
        quarn::Throw<FrameworkException>("The engine has no shader \"" + text + "\"");
    }
    return found;
}

void SceneShader::CreateAll()
{
    // One element more than the slot count, so slot 11 indexes directly and element 0 stays null.
    if (!slots)
        slots = quarn::Array<Ref<SceneShader>>::New(SceneShaderSlot::kCount + 1);
    if (!registry)
        registry = quarn::New<quarn::List<Ref<SceneShader>>>();
    for (const SceneShaderEntry& entry : kSceneShaderTable)
    {
        Ref<SceneShader> created;
        if (entry.strokeScale)
        {
            // Built directly: they take the next index and join the list
            // without the name lookup of Create.
            created = quarn::New<StrokeScaleShader>(quarn::Str(entry.name), quarn::Str(entry.engineShader), nextIndex);
            ++nextIndex;
            registry->Add(created);
        }
        else
        {
            // The engine lookup runs before Create searches by name, so a missing engine shader
            // throws even if the name is already registered. Index and slot differ: on an empty
            // registry "Marker", the ninth entry, gets index 8 but goes into slot 11.
            created = Create(quarn::Str(entry.name), FindEngineShader(quarn::Str(entry.engineShader)));
        }
        (*slots)[entry.slot] = created;
    }
    // Reached only when every entry succeeded; a throw in the loop leaves the default as it was,
    // though earlier slots are already filled.
    defaultShader = (*slots)[SceneShaderSlot::kDefault];
}

Ref<SceneShader> SceneShader::GetSlot(std::int32_t slot)
{
    if (!slots)
        return nullptr;
    return (*slots)[slot];
}

void SceneShader::ResetRegistry()
{
    // The counter restarts together with the list, so the next CreateAll hands out the same
    // indices from 0 again.
    nextIndex = 0;
    registry = nullptr;
    slots = nullptr;
    defaultShader = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::SceneShader);
