#pragma once
// SymbolAtlasBaker: a development behaviour that bakes the symbol atlas. On
// Start it draws circles at three times the detail (restored when it ends),
// sizes the scene framework to the target and adds a stage of one render
// group; its first Update starts Bake, which lays the symbols out as a
// SymbolAtlasGrid, waits two seconds and renders every camera into the
// target. The picture is read back, its edges softened through the
// distance-field filter (source colours, filterA inside, filterB outside)
// and handed to Save, which keeps nothing in this program (it returns 0).
// No menu of the game opens it: it runs when a scene holding it loads.
//
// Contract:
// - A missing target raises NullReferenceException where it is first used.
// - RenderToTexture gives every camera and the active render texture back
//   the target they had, also when drawing fails.
// - GameTuning::CircleSegments is multiplied by 3 once, on Start, and
//   divided back on OnDestroy.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class SymbolAtlasBaker final : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr const char* kStageName = "Symbol Atlas";
    static constexpr const char* kLayerName = "Symbols";
    static constexpr const char* kShaderProperty = "_SymbolAtlasFade";
    static constexpr const char* kSaveName = "SymbolAtlas";
    static constexpr float kSettleSeconds = 2.0f;
    static constexpr std::int32_t kDetailFactor = 3;

    quarn::Ref<OmbraEngine::RenderTexture> target;
    OmbraEngine::Color background;
    std::int32_t columns = 4;
    OmbraEngine::Color clearColour = OmbraEngine::Color::get_black();
    float symbolScale = 5.2f;
    float filterA = 2.0f;
    float filterB = 2.0f;
    bool ready = false;
    quarn::Ref<Stage> stage;
    // Whether Start raised the circle detail (OnDestroy lowers it again).
    bool detailRaised = false;

    void Start();
    void Update();
    void OnDestroy();
    quarn::Ref<quarn::Enumerator> Bake();
    // The softened atlas, or null when there is no camera to render.
    quarn::Ref<OmbraEngine::Texture2D> RenderToTexture();
    std::int32_t Save(quarn::Ref<OmbraEngine::Texture2D> texture, quarn::Ref<quarn::String> name) { return 0; }

    QUARN_CLASS("Game", SymbolAtlasBaker, OmbraEngine::QuarnBehaviour);
};

}  // namespace Game
