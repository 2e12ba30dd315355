/*
 * Gives hint bubbles their lifetime, their text plate and their fade. ShowLabel resolves the text
 * key through the virtual GetTextKey, so subclasses change the wording without overriding how the
 * plate is built, while Tick counts `life` down for the default Update.
 */
#include "Game/App/Hints/HintNode.h"

#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Simulation/Hints/HintPlate.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

void HintNode::QuarnDescribe(quarn::ClassBuilder<HintNode>& quarnBuilder)
{
    QUARN_FIELD(world);
    QUARN_FIELD(life);
    QUARN_METHOD(Update);
    QUARN_METHOD(ShowLabel);
    QUARN_METHOD(Tick);
    QUARN_METHOD(Hide);
    QUARN_METHOD(Remove);
    QUARN_METHOD(GetLife);
}

void TextHintNode::QuarnDescribe(quarn::ClassBuilder<TextHintNode>& quarnBuilder) {}

void CustomHintNode::QuarnDescribe(quarn::ClassBuilder<CustomHintNode>& quarnBuilder)
{
    QUARN_FIELD(textId);
    QUARN_FIELD(count);
    QUARN_METHOD(GetCount);
}

void TipNode::QuarnDescribe(quarn::ClassBuilder<TipNode>& quarnBuilder) {}
void RendererTip::QuarnDescribe(quarn::ClassBuilder<RendererTip>& quarnBuilder) {}
void SecondaryTip::QuarnDescribe(quarn::ClassBuilder<SecondaryTip>& quarnBuilder) {}

// The test includes 0: a life of 6 s in steps of 0.5 s is exactly 0 after 12 steps and still
// answers true; the 13th answers false. A paused step leaves life as it was.
bool HintNode::Tick(Ref<TimeStep> step)
{
    if (!step->IsPaused())
        life -= step->GetRealDelta();
    return life >= 0.0f;
}

void ShowHintPlate(Ref<SceneContainer> owner, StringKey key, Ref<WorldController> world, const char* who)
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    if (!locale || !g_ApplicationHooks.GetStageLayers())
        return;
    LocalizedString text = locale->Format(key);
    Ref<HintPlate> plate;
    // Only a FrameworkException is turned into a log entry; every other managed exception is
    // rethrown unchanged. The plate is added after construction succeeds, so a failure leaves the
    // owner without a half-built child.
    try
    {
        plate = quarn::New<HintPlate>(text.locale, text.text, world ? world->GetTheme() : nullptr, 0);
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<FrameworkException>())
            throw;
        OmbraEngine::Debug::LogError(
            quarn::Str((std::string(who) + ": the hint font is not loaded; the text is not shown").c_str()));
        return;
    }
    owner->AddChild(plate);
    plate->Show();
}

void HintNode::ShowLabel()
{
    ShowHintPlate(Ref<SceneContainer>(this), GetTextKey(), world, "HintNode");
}

// Starts the fade and leaves `life` alone, so Tick's answer does not change because of it.
void HintNode::Hide()
{
    NodeTweens::TweenValueProperty(Ref<HintNode>(this), kFadeSeconds, 0.0f);
}

}  // namespace Game

QUARN_DEFINE(Game::HintNode);
QUARN_DEFINE(Game::TextHintNode);
QUARN_DEFINE(Game::CustomHintNode);
QUARN_DEFINE(Game::TipNode);
QUARN_DEFINE(Game::RendererTip);
QUARN_DEFINE(Game::SecondaryTip);
