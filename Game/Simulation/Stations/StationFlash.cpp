/*
 * Plays a coloured disc at a station, either spreading and fading out or closing in and fading in.
 * Both plays first call Prepare, which stops the previous run and places the shared disc, then set
 * the starting scale and alpha, and last call Run, whose tweens know only the end values; that
 * order matters. The timeline field links the calls: it is set while a flash runs, cleared when
 * one stops or completes, and lets a completion callback tell whether it still belongs to the
 * current play.
 */
#include "Game/Simulation/Stations/StationFlash.h"

#include "Game/Foundation/EaseType.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

void StationFlash::Play(Ref<Station> station, Ref<TransitLine> line)
{
    const float s = Prepare(station, line);
    flashNode->set_Scale(1.0f);
    flashNode->set_Alpha(kStartAlpha);
    // At zoom 0.5, s is 36, so the disc spreads from scale 1 to 288; PlayOut would start at 360.
    Run(8.0f * s, EaseType::ExpoOut, 0, EaseType::QuartOut);
}

void StationFlash::PlayOut(Ref<Station> station, Ref<TransitLine> line)
{
    const float s = Prepare(station, line);
    flashNode->set_Scale(10.0f * s);
    flashNode->set_Alpha(1);
    Run(1.0f, EaseType::QuartIn, kStartAlpha, EaseType::CircIn);
}

void StationFlash::Detach()
{
    StopTimeline();
    if (flashNode)
        flashNode->RemoveFromContainer();
}

float StationFlash::Prepare(const Ref<Station>& station, const Ref<TransitLine>& line)
{
    StopTimeline();
    Ref<WorldController> world = station->GetWorld();
    if (!flashNode)
        flashNode =
            quarn::New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircle(),
                                       DrawLayers::IndexOf(DrawLayers::kStationFlashLayerName), world->GetVariant());
    const OmbraEngine::Vector2 at = station->GetPosition();
    flashNode->SetPosition(at.x, at.y);
    flashNode->set_Color(line->GetColor());
    // Stopping a timeline does not take the disc off the map, so after an interrupted play it
    // still has a parent and must leave it before being added again.
    flashNode->RemoveFromContainer();
    world->GetView()->GetLayer(MapView::kEffectsLayer)->AddChild(flashNode);
    const float zoom = world->GetZoom();
    return kSizeOnScreen / (zoom != 0.0f ? zoom : 1.0f);
}

void StationFlash::Run(float scale, std::int32_t scaleEase, std::int32_t alpha, std::int32_t alphaEase)
{
    Ref<TweenConfig> grow = quarn::New<TweenConfig>()
                                ->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, scale)
                                ->SetEaseType(scaleEase);
    Ref<TweenConfig> fade =
        quarn::New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), alpha, false)->SetEaseType(alphaEase);
    auto flow = quarn::New<TweenFlow>();
    flow->Insert(0.0f, TweenManager::To(flashNode, kDuration, grow));
    flow->Insert(0.0f, TweenManager::To(flashNode, kDuration, fade));
    Ref<StationFlash> self(this);
    flow->onComplete = quarn::MakeDelegate<void(Ref<TweenBase>)>([self](Ref<TweenBase> finished) {
        // A timeline that is no longer the current one must not remove the disc, which by then
        // belongs to a newer play.
        if (self->timeline != finished)
            return;
        self->timeline = nullptr;
        self->flashNode->RemoveFromContainer();
    });
    // Stored before Play, so that the callback's comparison holds however soon the timeline
    // completes.
    timeline = flow;
    flow->Play();
}

void StationFlash::StopTimeline()
{
    if (!timeline)
        return;
    Ref<TweenFlow> running = timeline;
    // The field is cleared before Destroy, so a completion raised from there would find no match
    // and leave the disc alone. The local reference keeps the timeline alive until then.
    timeline = nullptr;
    running->Destroy();
}

void StationFlash::QuarnDescribe(quarn::ClassBuilder<StationFlash>& quarnBuilder)
{
    QUARN_FIELD(flashNode);
    QUARN_FIELD(timeline);
    QUARN_METHOD(Play);
    QUARN_METHOD(PlayOut);
    QUARN_METHOD(Detach);
    QUARN_METHOD(GetNode);
    QUARN_METHOD(IsPlaying);
    QUARN_METHOD(Prepare, quarn::MethodFlags::Private);
    QUARN_METHOD(Run, quarn::MethodFlags::Private);
    QUARN_METHOD(StopTimeline, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::StationFlash);
