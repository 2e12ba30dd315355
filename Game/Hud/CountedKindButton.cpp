/*
 * Keeps the count label, tint and interactability of a kind button in step with its count. Redraw
 * either starts a pulse, whose hook calls RefreshCount later, or calls RefreshCount at once;
 * RefreshCount rewrites the label and ends in RefreshColours. DisplayedCount holds the number last
 * written to the label, and Redraw compares it with Count to detect a rise.
 */
#include "Game/Hud/CountedKindButton.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

void CountedKindButton::QuarnDescribe(quarn::ClassBuilder<CountedKindButton>& quarnBuilder)
{
    QUARN_FIELD(CountLabel, quarn::FieldFlags::Private);
    QUARN_METHOD(RefreshCount);
    QUARN_METHOD(get_CountLabel);
}

CountedKindButton::CountedKindButton(Ref<HudPanel> panel, Ref<quarn::Object> controller, std::int32_t kind,
                                     Ref<FocusGroup> group)
    : KindButton(panel, controller, kind, group)
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    CountLabel = New<LabelNode>(FontSlots::Get(kFontSlot)->GetFont(locale), locale->FormatNumber(Count), 0,
                                ShapeLibrary::Layers()->GetLayer25Index(), 0, nullptr);
    CountLabel->set_Color(Colour);
    CountLabel->SetPosition(kLabelX / RadiusNormal, kLabelY / RadiusNormal);
    CountLabel->set_Scale(kLabelScale / RadiusNormal);
    Body->AddChild(CountLabel);
    // The label was built with this Count, so the next Redraw must not take it for a rise and
    // pulse.
    DisplayedCount = Count;
    // The theme operation ran in the base's construction, before the label
    // and the colours of this class existed.
    RefreshColours();
}

void CountedKindButton::Redraw()
{
    // Returning early leaves DisplayedCount behind until RefreshCount catches it up, and a pending
    // fly target waits for a later Redraw. A fall from 3 to 2 fails this test and shows at once.
    if (DisplayedCount < Count && IsFullyIn())
    {
        // The new number shows at the pulse's peak.
        PulseOnce();
        return;
    }
    if (HasFlyTarget)
    {
        // Cleared before the hook runs, so a Redraw entered from inside it could not start a
        // second flight.
        HasFlyTarget = false;
        g_GameControllerHooks.FlyKindToMap(Panel->get_Controller(), Ref<KindButton>(this), FlyTargetX, FlyTargetY);
    }
    RefreshCount();
}

void CountedKindButton::RefreshCount()
{
    DisplayedCount = Count;
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    CountLabel->set_Font(FontSlots::Get(kFontSlot)->GetFont(locale));
    CountLabel->set_Text(locale->FormatNumber(Count), 0);
    SetInteractable(Count >= 1 && !IsSpecialKind(Kind));
    RefreshColours();
}

void CountedKindButton::RefreshColours()
{
    const bool muted = IsSpecialKind(Kind) || Count == 0;
    const Color32 tint = UiPalette::Get(muted ? 6 : 2)->Resolve(Theme);
    const Color32 first = UiPalette::Get(0)->Resolve(Theme);
    set_Colour(tint);
    ColourOutlines(Symbol, first, tint);
}

void CountedKindButton::OnColourChanged()
{
    AnimateColour();
    // The label is null until the constructor assigns it.
    if (CountLabel)
        CountLabel->set_Color(Colour);
}

}  // namespace Game

QUARN_DEFINE(Game::CountedKindButton);
