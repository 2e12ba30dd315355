/*
 * Times the scale change of one cell and turns that scale into the room the cell takes in its
 * panel. SetShown and StartScale set up a change, Advance plays it and Finish cuts it short;
 * GetExtent then reads the resulting Scale. In a spacer, Scale instead holds the weight the gap
 * last settled on. Spacers walk the panel's list outward from Index, so Index must match the
 * cell's place there.
 */
#include "Game/Hud/HudSlot.h"

#include <algorithm>
#include <string>

#include "Game/Foundation/EaseFunctions.h"
#include "Game/Hud/HudButton.h"
#include "Game/Hud/HudPanel.h"

namespace Game
{

using quarn::Ref;

void HudSlot::QuarnDescribe(quarn::ClassBuilder<HudSlot>& quarnBuilder)
{
    QUARN_FIELD(Panel);
    QUARN_FIELD(IsShown);
    QUARN_FIELD(Size);
    QUARN_FIELD(Scale);
    QUARN_FIELD(ScaleFrom);
    QUARN_FIELD(ScaleTo);
    QUARN_FIELD(Delay);
    QUARN_FIELD(Remaining);
    QUARN_FIELD(Duration);
    QUARN_FIELD(IsDirty);
    QUARN_FIELD(Index);
    QUARN_FIELD(Button);
    QUARN_METHOD(SetShown);
    QUARN_METHOD(StartScale);
    QUARN_METHOD(Advance);
    QUARN_METHOD(Finish);
    QUARN_METHOD(GetExtent);
    QUARN_METHOD(GetNeighbourWeight);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(IsBusy);
    QUARN_METHOD(IsSpacer);
    QUARN_METHOD(get_Index);
    QUARN_METHOD(set_Index);
    QUARN_METHOD(get_Button);
    QUARN_METHOD(set_Button);
    QUARN_METHOD(get_IsShown);
    QUARN_METHOD(set_IsShown);
    QUARN_METHOD(get_Scale);
    QUARN_METHOD(get_Size);
}

HudSlot::HudSlot(Ref<HudPanel> panel, std::int32_t index, Ref<HudButton> button, float size)
    : Panel(panel), Size(size), Index(index), Button(button)
{
    // Gives the button its way back to the cell, which KindButton::FlashRestoreCell uses through
    // get_Slot.
    if (button)
        button->set_Slot(this);
}

void HudSlot::RequireButton(const char* operation)
{
    if (!Button)
        quarn::Throw<quarn::NullReferenceException>(std::string("HudSlot.") + operation +
                                                    ": a spacer has no button to show or scale");
}

// Changes the flag alone; unlike SetShown it leaves the button's visibility, container and scale
// as they are.
void HudSlot::set_IsShown(bool value)
{
    if (value != IsShown)
        IsShown = value;
}

void HudSlot::SetShown(bool shown, Ref<SceneContainer> container, bool animate, float delay)
{
    RequireButton("SetShown");
    if (shown == IsShown)
        return;
    IsShown = shown;
    if (animate)
    {
        // Must run before the button is made visible, because StartScale takes an invisible
        // button's starting scale as 0. In the other order it would start from the button's old
        // scale, say 1, with nothing left to grow.
        StartScale(shown ? 1.0f : 0.0f, delay);
        Button->set_IsVisible(true);
        if (shown)
            Button->set_Scale(0.0f);
    }
    else
    {
        IsDirty = true;
        Button->set_IsVisible(shown);
        Scale = shown ? 1.0f : 0.0f;
    }
    // A hidden button leaves at once; only its cell shrinks.
    if (shown && !Button->get_Container())
        container->AddChild(Button);
    else if (!shown && Button->get_Container())
        Button->RemoveFromContainer();
}

void HudSlot::StartScale(float target, float delay)
{
    RequireButton("StartScale");
    ScaleFrom = Button->get_IsVisible() ? Button->get_ScaleX() : 0.0f;
    ScaleTo = target;
    Delay = delay;
    Duration = (ScaleFrom == 0.0f || ScaleTo == 0.0f) ? kShowSeconds : kRescaleSeconds;
    Remaining = Duration;
}

void HudSlot::Advance(Ref<TimeStep> step)
{
    float dt = step->GetRealDelta();
    if (Delay > 0.0f)
    {
        // A delay of 0.05 s in a frame of 0.02 s drops to 0.03 s and returns, with IsDirty
        // untouched. A delay of 0.01 s falls through and leaves 0.01 s for the animation.
        if (Delay > dt)
        {
            Delay -= dt;
            return;
        }
        dt -= Delay;
        Delay = 0.0f;
    }
    if (Remaining > 0.0f)
    {
        // The clamp makes t end at exactly 1 however long the last frame is; 0.3125 s left of 1.25
        // s gives t = 0.75.
        Remaining = std::max(0.0f, Remaining - dt);
        if (Button)
        {
            const float t = 1.0f - Remaining / Duration;
            const float change = ScaleTo - ScaleFrom;
            float value;
            if (ScaleTo > ScaleFrom)
                value = EaseFunctions::ElasticOut(t, ScaleFrom, change, 1.0f);
            else if (ScaleTo > 0.0f)
                value = EaseFunctions::BackInOut(t, ScaleFrom, change, 1.0f);
            else
                value = EaseFunctions::BackIn(t, ScaleFrom, change, 1.0f);
            Scale = value;
            Button->set_Scale(value);
            Button->set_ExtraOffset(Scale > 1.0f ? (Scale - 1.0f) * Button->get_Radius() : 0.0f);
        }
    }
    IsDirty = false;
}

void HudSlot::Finish()
{
    if (Remaining <= 0.0f)
        return;
    Delay = 0.0f;
    Remaining = 0.0f;
    IsDirty = true;
    if (IsShown)
        Button->set_Scale(ScaleTo);
    else
        Button->set_IsVisible(false);
    Scale = IsShown ? 1.0f : 0.0f;
}

Ref<HudSlot> HudSlot::FindShownNeighbour(std::int32_t direction)
{
    for (std::int32_t i = Index + direction;; i += direction)
    {
        Ref<HudSlot> slot = Panel->GetSlot(i);
        if (!slot || slot->IsSpacer())
            return nullptr;
        if (slot->IsShown)
            return slot;
    }
}

float HudSlot::GetExtent()
{
    if (Button)
    {
        // An animated SetShown leaves the shrinking button visible, so this query also has to hide
        // it once the scale is 0.
        if (!IsShown && Scale == 0.0f)
            Button->set_IsVisible(false);
        return Size * Scale;
    }
    const float w = GetNeighbourWeight();
    if (w == Scale)
        return Scale * kSpacerExtent;
    float d = -1.0f;
    for (std::int32_t direction : {-1, 1})
    {
        Ref<HudSlot> neighbour = FindShownNeighbour(direction);
        if (neighbour && neighbour->Scale < 1.0f)
            d = std::max(d, neighbour->Scale);
    }
    if (d == -1.0f || d == 1.0f)
    {
        Scale = w;
        return w * kSpacerExtent;
    }
    // Blends from the settled weight to the new one as the neighbour grows: Scale 0.5, w 1 and d
    // 0.5 give 0.75 x 26 = 19.5. Scale is not written here, since it stays the blend's starting
    // point until the gap settles.
    return (w * d + (1.0f - d) * Scale) * kSpacerExtent;
}

float HudSlot::GetNeighbourWeight()
{
    if (Button)
        return 0.0f;
    std::int32_t count = 0;
    for (std::int32_t direction : {-1, 1})
    {
        for (std::int32_t i = Index + direction;; i += direction)
        {
            Ref<HudSlot> slot = Panel->GetSlot(i);
            // Off either end of the list: no weight at all.
            if (!slot)
                return 0.0f;
            // Another spacer ends this side only; the other side can still add its half. Two
            // spacers with no shown cell between them, but one on each outer side, settle at 13
            // each, together one full gap of 26.
            if (slot->IsSpacer())
                break;
            if (slot->IsShown)
            {
                ++count;
                break;
            }
        }
    }
    return static_cast<float>(count) * 0.5f;
}

void HudSlot::SetPosition(float value)
{
    if (!Button)
        return;
    if (Panel->IsHorizontal())
        Button->set_X(value);
    else
        Button->set_Y(value);
}

float HudSlot::GetPosition()
{
    if (!Button)
        return 0.0f;
    return Panel->IsHorizontal() ? Button->get_X() : Button->get_Y();
}

}  // namespace Game

QUARN_DEFINE(Game::HudSlot);
