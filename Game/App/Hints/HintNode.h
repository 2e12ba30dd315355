#pragma once
// HintNode and TipNode: the two kinds of hint the game's hint controller
// shows. A HintNode is a bubble (a HintPlate with one text) that lives
// kLife seconds of unpaused real time; a TipNode is a timed tip, a bubble
// that stays until its kLife runs out or the player does what it teaches.
//
// Contract:
// - HintNode (controller): the world is the game's; life = kLife. Tick
//   subtracts the real delta unless the step is paused and answers whether
//   life is still >= 0. ShowLabel builds the plate with the current
//   locale's text of GetTextId and the world's theme, then shows it.
// - TipNode: Update (step) is Tick; Hide fades out over kFadeSeconds and
//   then leaves its container; Remove leaves it at once.
// Main thread only.

#include <cstdint>

#include "Game/App/Hints/HintKinds.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// Adds the plate of a hint's or tip's text to `owner` and shows it. A game
// without a loaded locale or without the application's stages (a headless
// game) shows no text; neither does one whose hint font the application has
// not loaded, where the fault is reported (`who` names the element) rather
// than raised out of the game's frame.
void ShowHintPlate(quarn::Ref<SceneContainer> owner, StringKey key, quarn::Ref<WorldController> world, const char* who);

class HintNode : public SceneContainer
{
public:
    static constexpr float kLife = 6.0f;
    static constexpr float kFadeSeconds = 0.45f;

    quarn::Ref<WorldController> world;
    float life = kLife;

    explicit HintNode(quarn::Ref<WorldController> gameWorld) : world(gameWorld) {}

    // ---- Virtual operations, in slot order ----
    // The per-frame operation: true while the bubble stays.
    virtual bool Update(quarn::Ref<TimeStep> step) { return Tick(step); }
    virtual TextId GetTextId() { return TextId::HintShapes; }
    virtual void ShowLabel();
    // What the plate says: the text of GetTextId unless a hint fills in
    // more.
    virtual StringKey GetTextKey() { return StringKey::FromTextId(GetTextId()); }

    bool Tick(quarn::Ref<TimeStep> step);
    // Fades out, then leaves its container.
    void Hide();
    void Remove() { RemoveFromContainer(); }
    float GetLife() { return life; }

    QUARN_CLASS("Game", HintNode, SceneContainer);
};

// A bubble with a fixed text.
class TextHintNode final : public HintNode
{
public:
    TextId textId;

    TextHintNode(quarn::Ref<WorldController> gameWorld, TextId text) : HintNode(gameWorld), textId(text) {}
    TextId GetTextId() override { return textId; }

    QUARN_CLASS("Game", TextHintNode, HintNode);
};

// The one-time bubble about the passengers' shapes (text 4112), marked in
// the profile under its class's name.
class RendererTip final : public HintNode
{
public:
    static constexpr const char* kKey = HintKinds::kHintD;

    explicit RendererTip(quarn::Ref<WorldController> gameWorld) : HintNode(gameWorld) {}
    TextId GetTextId() override { return TextId::HintShapes; }

    QUARN_CLASS("Game", RendererTip, HintNode);
};

// The first of the two queued line lessons (text 4110), marked in the
// profile under its class's name for both.
class SecondaryTip final : public HintNode
{
public:
    static constexpr const char* kKey = HintKinds::kHintE;

    explicit SecondaryTip(quarn::Ref<WorldController> gameWorld) : HintNode(gameWorld) {}
    TextId GetTextId() override { return TextId::HintDrawLine; }

    QUARN_CLASS("Game", SecondaryTip, HintNode);
};

// A bubble the game's script asks for: its text in the plural form (and
// with the number) of its count.
class CustomHintNode final : public HintNode
{
public:
    TextId textId;
    std::int32_t count;

    CustomHintNode(quarn::Ref<WorldController> gameWorld, TextId text, std::int32_t textCount)
        : HintNode(gameWorld), textId(text), count(textCount)
    {
    }
    TextId GetTextId() override { return textId; }
    StringKey GetTextKey() override { return StringKey::StringKeyCounted(textId, count, nullptr); }
    std::int32_t GetCount() { return count; }

    QUARN_CLASS("Game", CustomHintNode, HintNode);
};

// A timed tip: its text and the profile kind it teaches.
class TipNode : public HintNode
{
public:
    static constexpr float kTipLife = 8.0f;

    const char* kind;
    TextId textId;

    TipNode(quarn::Ref<WorldController> gameWorld, const char* tipKind, TextId text)
        : HintNode(gameWorld), kind(tipKind), textId(text)
    {
        life = kTipLife;
    }
    TextId GetTextId() override { return textId; }
    const char* GetKind() { return kind; }

    QUARN_CLASS("Game", TipNode, HintNode);
};

}  // namespace Game
