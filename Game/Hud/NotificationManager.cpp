/*
 * Queues short messages and steps them through the screen one bubble at a time. Post filters
 * repeats and appends; the frame-driven Update counts one shared timer down and, when it runs out,
 * either lets the bubble go or has ShowFirst build the next one from the head of the queue.
 * Visibility decides whether the current bubble sits in a container, while the timer and the queue
 * go on regardless.
 */
#include "Game/Hud/NotificationManager.h"

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::Ref;

Ref<NotificationManager> NotificationManager::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<NotificationManager>();
    return s_Instance;
}

bool NotificationManager::IsDuplicate(const Ref<quarn::String>& text)
{
    for (std::int32_t i = 0; i < queue->Count(); ++i)
        if (quarn::String::Equals(text.Get(), (*queue)[i].Message.text.Get()))
            return true;
    return current && quarn::String::Equals(text.Get(), current->GetText().Get());
}

void NotificationManager::Post(LocalizedString message, std::int32_t placement)
{
    if (IsDuplicate(message.text))
        return;
    queue->Add(Notification(message, placement));
}

void NotificationManager::Update(float deltaTime)
{
    // Time past zero is not carried over: 0.1 left and a delta of 0.3 give -0.2, and the next
    // phase still starts at its full length.
    if (timer > 0.0f)
        timer -= deltaTime;
    if (timer > 0.0f)
        return;
    if (current)
    {
        NodeTweens::TweenValueProperty(current, kFadeTime, 0.0f);
        // With the reference dropped, the same text can be posted again while the old bubble is
        // still fading.
        current = nullptr;
        timer = kGapTime;
        return;
    }
    if (queue->Count() == 0)
        return;
    ShowFirst();
    // Removal comes after ShowFirst, which reads the entry through a reference into the queue.
    queue->RemoveAt(0);
    timer = kShowTime;
}

void NotificationManager::ShowFirst()
{
    const Notification& next = (*queue)[0];
    current = quarn::New<HintPlate>(next.Message.locale, next.Message.text, nullptr, kBubbleDepth);
    if (visible)
        ShapeLibrary::Layers()->GetOverlayStack()->AddChild(current);
    const OmbraEngine::Rect bounds = current->GetBounds();
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    // Positions are bubble centres measured from the middle of the stage: with halfHeight 400 and
    // a height of 40, the top placement gives y = 400 - 20 - 50 = 330.
    if (next.Placement == kTopCentre)
        current->SetPosition(0.0f, screen.halfHeight - bounds.height / 2.0f - kEdgeMargin);
    else if (next.Placement == kBottomLeft)
        current->SetPosition(bounds.width / 2.0f - screen.halfWidth + kEdgeMargin,
                             bounds.height / 2.0f - screen.halfHeight + kEdgeMargin);
    current->Show();
}

void NotificationManager::Clear()
{
    if (timer > 0.0f)
        timer = 0.0f;
    queue->Clear();
}

void NotificationManager::set_IsVisible(bool value)
{
    if (value == visible)
        return;
    visible = value;
    if (!current)
        return;
    if (value)
        ShapeLibrary::Layers()->GetOverlayStack()->AddChild(current);
    else
        current->RemoveFromContainer();
}

}  // namespace Game

QUARN_DEFINE(Game::Notification);
QUARN_DEFINE(Game::NotificationManager);
