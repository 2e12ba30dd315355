/*
 * Shows the map cards of the menu, lets the player scroll, step or tap between them, and starts a
 * game on the selected one. Scroller moves reach OnScrolled, which shifts the preview and selects
 * the nearest card; Update then reads the preview's offset back to set each card's distance, and
 * the focus of the selected card fades the result labels. The mode isn't stored here but read from
 * MenuQueries when needed. Open builds the cards once and leaves them disabled until OnShown,
 * which also fits the scroller to them.
 */
#include "Game/Hud/MapSelectPage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Screens/MenuHooks.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/Time.h"

// Sections: layout table - construction - opening and frames - selection -
// labels - game start and input.

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;
using L = MapSelectLayout;

void MapSelectPage::QuarnDescribe(quarn::ClassBuilder<MapSelectPage>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_IMPLEMENTS(ProfileModeListener);
    QUARN_FIELD(AnchorStation, FieldFlags::Private);
    QUARN_FIELD(PagePosition, FieldFlags::Private);
    QUARN_FIELD(Group, FieldFlags::Private);
    QUARN_FIELD(MapPanel, FieldFlags::Private);
    QUARN_FIELD(PlayButton, FieldFlags::Private);
    QUARN_FIELD(ModeButton, FieldFlags::Private);
    QUARN_FIELD(MapButtons, FieldFlags::Private);
    QUARN_FIELD(SelectedButton, FieldFlags::Private);
    QUARN_FIELD(InfoBlock, FieldFlags::Private);
    QUARN_FIELD(BestCaption, FieldFlags::Private);
    QUARN_FIELD(BestValue, FieldFlags::Private);
    QUARN_FIELD(TimeCaption, FieldFlags::Private);
    QUARN_FIELD(TimeValue, FieldFlags::Private);
    QUARN_FIELD(CornerButton, FieldFlags::Private);
    QUARN_FIELD(ButtonRow, FieldFlags::Private);
    QUARN_FIELD(Scroller, FieldFlags::Private);
    QUARN_FIELD(Backdrop, FieldFlags::Private);
    QUARN_FIELD(CaptionFont, FieldFlags::Private);
    QUARN_FIELD(ValueFont, FieldFlags::Private);
    QUARN_FIELD(Narrow, FieldFlags::Private);
    QUARN_METHOD(Open);
    QUARN_METHOD(OnShown);
    QUARN_METHOD(OnHidden);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(GoToButton);
    QUARN_METHOD(GoToMap);
    QUARN_METHOD(OnScrolled);
    QUARN_METHOD(SelectButton);
    QUARN_METHOD(SetMode);
    QUARN_METHOD(UpdateInfoFade);
    QUARN_METHOD(UpdateValueLabels);
    QUARN_METHOD(LayoutLabels);
    QUARN_METHOD(GetButtonRowFlags);
    QUARN_METHOD(PlaceButtonRow);
    QUARN_METHOD(MapToPage);
    QUARN_METHOD(MapToPanel);
    QUARN_METHOD(StartGame);
    QUARN_METHOD(ShowMapDetails);
    QUARN_METHOD(OnMapButton);
    QUARN_METHOD(LockInput);
    QUARN_METHOD(UnlockInput);
    QUARN_METHOD(PulseButton);
    QUARN_METHOD(CardPagePoint);
    QUARN_METHOD(GetBestValuePosition);
    QUARN_METHOD(GetTimeValuePosition);
    QUARN_METHOD(ForwardToScroller);
    QUARN_METHOD(IsOpenInMode);
    QUARN_METHOD(SplitNearMiddle);
    QUARN_METHOD(get_MapButtons);
    QUARN_METHOD(get_SelectedButton);
}

// --- layout table ---------------------------------------------------------------------

namespace
{
Ref<FontSpec> FontOf(std::int32_t entry)
{
    return FontSlots::Get(static_cast<std::int32_t>(L::Value(entry)));
}
Ref<LocaleInfo> CurrentLocale()
{
    return LocalisationManager::GetInstance()->GetCurrentTable();
}
float TextWidth(const Ref<FontSpec>& font, const LocalizedString& text)
{
    if (!text.text || !text.locale)
        return 0.0f;
    return font->GetFont(text.locale)
        ->MeasureWidth(text.text, LabelNode::DefaultSpacing(), text.locale->IsRightToLeft() ? 1 : 0);
}
// The counted minutes text of a number of whole minutes.
LocalizedString MinutesText(std::int32_t minutes)
{
    Ref<LocaleInfo> table = CurrentLocale();
    if (!table)
        return LocalizedString();
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    parameters->Set(TextParam::Number, table->FormatNumber(minutes));
    return table->Format(StringKey::StringKeyCounted(TextId::DurationMinutes, minutes, parameters));
}
}  // namespace

bool MapSelectPage::IsOpenInMode(const Ref<MapDefinition>& map, std::int32_t mode)
{
    // The order matters: the null test guards the calls on the map, and the range test keeps a
    // mode outside 0 to kModes - 1 from reaching CheckEntry.
    return map && !map->IsHiddenInList() && mode >= 0 && mode < kModes && map->CheckEntry(mode);
}

// Turns the space closest to the middle into a line break. The search moves outwards and tries the
// right side first: "Time played" has 11 bytes and middle 5; bytes 5 and 6 are no space, byte 4
// is, so the break goes there. Text without a space comes back as the same object, which tells
// LayoutLabels that nothing was split.
Ref<quarn::String> MapSelectPage::SplitNearMiddle(const Ref<quarn::String>& text)
{
    if (!text)
        return text;
    // The middle is counted in UTF-8 bytes, not characters. Replacing a space can't damage a
    // character, since that byte value doesn't occur inside a multi-byte sequence.
    const std::string utf8 = text->ToUtf8();
    const auto size = static_cast<std::int64_t>(utf8.size());
    const std::int64_t middle = size / 2;
    for (std::int64_t i = 0; i <= middle; ++i)
        for (const std::int64_t at : {middle + i, middle - i})
            if (at >= 0 && at < size && utf8[static_cast<std::size_t>(at)] == ' ')
            {
                std::string split = utf8;
                split[static_cast<std::size_t>(at)] = '\n';
                return quarn::Str(split);
            }
    return text;
}

// --- construction ---------------------------------------------------------------------

MapSelectPage::MapSelectPage(Ref<MainMenu> menu) : MenuPage(menu), Group(New<FocusGroup>()), MapButtons(New<CardList>())
{
    SetScale(kPageScale);
    SetRotation(kPageRotation);
    SetCornerTarget(kBackPage, kCornerIconKind, kEscapeKey);

    if (Ref<MapPreview> preview = menu->GetPreview())
        if (Ref<WorldController> world = preview->GetWorld())
            for (const Ref<Station>& station : *world->stations)
                if (station->GetId() == kAnchorStationId)
                    AnchorStation = station;

    Backdrop =
        New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitSquare(), ShapeLibrary::Layers()->GetLayer20Index(), 0);
    Backdrop->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(13)));
    const Vector2 backdropScale = L::Point(L::kBackdropScale);
    Backdrop->set_ScaleX(backdropScale.x);
    Backdrop->set_ScaleY(backdropScale.y);
    const Vector2 backdropAt = L::Point(L::kBackdropPosition);
    Backdrop->SetPosition(backdropAt.x, backdropAt.y);
    Front->AddChild(Backdrop);

    InfoBlock = New<SceneContainer>();
    const Vector2 info = L::Point(L::kInfoPosition);
    InfoBlock->SetPosition(info.x, info.y);
    // The wide fonts are a starting point: LayoutLabels measures with these two members to decide
    // between wide and narrow, so they have to be set before it runs, as do the four labels it
    // positions.
    CaptionFont = FontOf(L::kCaptionFontWide);
    ValueFont = FontOf(L::kValueFontWide);
    BestCaption = NewLabel(StringKey::FromTextId(TextId::BestScore), CaptionFont);
    BestValue = NewLabel(StringKey::FromTextId(TextLabel::kLiteralText), ValueFont);
    TimeCaption = NewLabel(StringKey::FromTextId(TextId::TimePlayed), CaptionFont);
    TimeValue = NewLabel(StringKey::FromTextId(TextLabel::kLiteralText), ValueFont);
    LayoutLabels();

    CornerButton = New<IconCircleButton>(Theme, kScoresIconKind, UiPalette::Get(0), Group);
    CornerButton->set_Key(kUpKey);
    const Vector2 corner = L::Point(IsRtl() ? L::kCornerPositionRtl : L::kCornerPosition);
    CornerButton->SetPosition(corner.x, corner.y);
    CornerButton->set_Scale(L::Value(L::kCornerScale));
    CornerButton->set_Colour(UiPalette::Get(2)->Resolve(Theme));
    CornerButton->add_Pressed(quarn::MakeDelegate(Ref<MapSelectPage>(this), &MapSelectPage::OnCorner));
    InfoBlock->AddChild(CornerButton);
    Front->AddChild(InfoBlock);

    ButtonRow = New<ScrollPanel>(Theme, true, Group, 0.0f);
    // Chosen once from the wider of the two texts, so both buttons get the same flags.
    const std::int32_t flags = GetButtonRowFlags(kRowFlags);
    PlayButton =
        ButtonRow->AddButton(StringKey::FromTextId(TextId::Play), flags,
                             New<IconWidget>(Theme, kPlayIconKind, UiPalette::Get(2), false, 0, 0.0f),
                             quarn::MakeDelegate(Ref<MapSelectPage>(this), &MapSelectPage::OnPlay), kEnterKey, 1, 1.0f);
    PlayButton->set_AudioTag(kPlayAudioTag);
    AddHoverHandlers(PlayButton);
    PlayButton->set_TouchPriority(kRowTouchPriority);
    ModeButton =
        ButtonRow->AddButton(StringKey::FromTextId(TextId::GameMode), flags,
                             New<IconWidget>(Theme, kModeIconKind, UiPalette::Get(2), false, 0, 0.0f),
                             quarn::MakeDelegate(Ref<MapSelectPage>(this), &MapSelectPage::OnMode), kDownKey, 1, 1.0f);
    AddHoverHandlers(ModeButton);
    ModeButton->set_TouchPriority(kRowTouchPriority);
    if (Corner)
        for (const Ref<Widget>& item : *Corner->Items)
            if (Ref<Button> button = quarn::As<Button>(item))
                AddHoverHandlers(button);

    // No cards exist yet, so the scroll range is first taken from the preview's anchors; OnShown
    // sets it again from the cards, which can be fewer. Without anchors both ends are the origin.
    Ref<MapPreview> preview = menu->GetPreview();
    const std::int32_t anchors = preview ? preview->GetMapAnchors()->Count() : 0;
    const Vector2 first = anchors > 0 ? CardPagePoint(0) : Vector2(0.0f, 0.0f);
    const Vector2 last = anchors > 0 ? CardPagePoint(anchors - 1) : first;
    Scroller = ButtonRow->AddSnapScroller(first.x, first.y, last.x, last.y);
    Scroller->SetOutputRange(first.x, first.y, last.x, last.y);
    Ref<MapSelectPage> self(this);
    Scroller->add_Moved(
        ScrollMovedHandler::FromCallable([self](bool fast, Vector2 point, float) { self->OnScrolled(fast, point); }));
    Scroller->add_SnapReached(
        SnapReachedHandler::FromCallable([self](std::int32_t index) { self->PulseButton(index); }));
    // These two handlers are a pair: what LockInput locks when a motion starts stays locked until
    // the settle ends and UnlockInput runs.
    Scroller->add_MotionStarted(MotionStartedHandler::FromCallable([self]() { self->LockInput(); }));
    Scroller->add_SettleEnded(SettleEndedHandler::FromCallable([self](bool flag) { self->UnlockInput(flag); }));
    ButtonRow->UpdateContentPosition(0.5f, 0.5f);
    Front->AddPanel(ButtonRow);
    PlaceButtonRow();

    // The anchor station marks the first map anchor; a preview without its
    // stations places the page at that anchor itself.
    const Vector2 offset = L::Point(L::kPageOffset);
    if (AnchorStation || anchors == 0)
        PlaceAtStation(AnchorStation, offset.x, offset.y);
    else
        SetPosition(first.x, first.y);
    // Taken after the placement: Update measures card distances against this resting point and
    // uses it as the offset when there is no preview.
    PagePosition = GetPosition();
    // From here on the page can be called back, so the labels, buttons and row that the callbacks
    // touch have to be built before. Dispose takes both registrations back.
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
    MenuQueries::AddModeListener(Ref<quarn::Object>(this));
    UpdateValueLabels();
    SetMode(MenuQueries::Mode());
}

// A literal-text key marks a value label: it starts empty and gets its text in UpdateValueLabels.
// Any other key makes a caption with the text of that key. Both kinds go into InfoBlock, which
// must exist by then.
Ref<TextLabel> MapSelectPage::NewLabel(StringKey key, const Ref<FontSpec>& font)
{
    Ref<TextLabel> label;
    if (key.key == TextLabel::kLiteralText)
        label = New<TextLabel>(Theme, CurrentLocale(), quarn::Str(""), font, UiPalette::Get(2), false,
                               ShapeLibrary::Layers()->GetLayer25Index(), 0.0f, 1, nullptr);
    else
        label = New<TextLabel>(Theme, key, font, UiPalette::Get(2), false, ShapeLibrary::Layers()->GetLayer25Index(), 1,
                               0.0f, nullptr);
    label->SetBlendColour(UiPalette::Get(13));
    ApplyAlignment(label);
    InfoBlock->AddChild(label);
    return label;
}

void MapSelectPage::ApplyAlignment(const Ref<TextLabel>& label)
{
    label->set_Alignment(IsRtl() ? LabelNode::kAlignRight : LabelNode::kAlignLeft);
}

bool MapSelectPage::IsRtl()
{
    Ref<LocaleInfo> locale = CurrentLocale();
    return locale && locale->IsRightToLeft();
}

void MapSelectPage::AddHoverHandlers(const Ref<Button>& button)
{
    Ref<MapSelectPage> self(this);
    button->add_HoverStarted(quarn::MakeDelegate(self, &MapSelectPage::OnHoverStarted));
    button->add_HoverEnded(quarn::MakeDelegate(self, &MapSelectPage::OnHoverEnded));
}

void MapSelectPage::Dispose()
{
    LocalisationManager::GetInstance()->RemoveListener(Ref<quarn::Object>(this));
    MenuQueries::RemoveModeListener(Ref<quarn::Object>(this));
    for (const Ref<MapCard>& card : *MapButtons)
        card->Unsubscribe();
}

// --- opening and frames -------------------------------------------------------------------

void MapSelectPage::Open()
{
    const std::int32_t mode = MenuQueries::Mode();
    // The cards are built on the first opening and reused later, when they only need the current
    // mode.
    if (MapPanel)
    {
        for (const Ref<MapCard>& card : *MapButtons)
            card->ApplyMode(mode);
    }
    else
    {
        MapPanel = New<ScrollPanel>(Theme, false, Group, 0.0f);
        Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
        Ref<MapPreview> preview = Menu->GetPreview();
        Ref<MapPreview::PointList> anchors = preview ? preview->GetMapAnchors() : nullptr;
        auto handler = quarn::MakeDelegate(Ref<MapSelectPage>(this), &MapSelectPage::OnCard);
        for (std::int32_t i = 0; i < catalogue->GetMapCount(); ++i)
        {
            Ref<MapDefinition> map = catalogue->GetMap(i);
            if (map->IsHiddenInList())
                continue;
            Ref<MapCard> card = MapPanel->AddMapCard(map, handler);
            // The anchor is taken by the number of cards so far, not by the catalogue index, so a
            // hidden map uses none up: with the second of three maps hidden, the third gets anchor
            // 1. Cards beyond the last anchor fall back to the origin.
            const std::int32_t index = MapButtons->Count();
            const Vector2 anchor = anchors && index < anchors->Count() ? (*anchors)[index] : Vector2(0.0f, 0.0f);
            const Vector2 at = MapToPanel(anchor);
            card->SetPosition(at.x, at.y);
            card->set_IsEnabled(false);
            MapButtons->Add(card);
        }
        Back->AddPanelAt(MapPanel, 0.0f, 0.0f);
    }
    // The front layer stays locked until OnShown, so its buttons take no input while the page is
    // still coming in.
    Front->set_InputLocked(true);
    Activate();
    SetMode(mode);

    // Modes other than the current one count, since the badge sits on the button that leads to the
    // mode choice. One flagged map in one of them is enough.
    bool otherModeNew = false;
    for (std::int32_t other = 0; other < kModes; ++other)
        if (other != mode)
            for (const Ref<MapCard>& card : *MapButtons)
                otherModeNew = otherModeNew || MenuQueries::IsModeNew(card->get_Map()->GetId(), other);
    ModeButton->SetBadge(otherModeNew);

    const bool platform = MenuQueries::PlatformState() != 0;
    // The container is compared first, so repeated openings neither add the button twice nor
    // remove it when it isn't there.
    if (platform && CornerButton->container.Get() != InfoBlock.Get())
        InfoBlock->AddChild(CornerButton);
    else if (!platform && CornerButton->container.Get() == InfoBlock.Get())
        InfoBlock->RemoveChild(CornerButton);
    CornerButton->set_IsEnabled(platform);

    if (SelectedButton)
        UpdateValueLabels();
}

void MapSelectPage::Update(Ref<TimeStep> step)
{
    MenuPage::Update(step);
    Group->UpdateFocus();
    // Nothing is selected until the first frame with cards. This jump without animation selects
    // one, so that the fade and the key handling below have a card to work on.
    if (!SelectedButton && MapButtons->Count() > 0)
        GoToButton((*MapButtons)[0], false);
    UpdateInfoFade();

    Ref<MapPreview> preview = Menu->GetPreview();
    const Vector2 offset = preview ? preview->GetOffset() : PagePosition;
    // Makes up for the gap between the page's resting point and card 0, so card 0 has distance 0
    // while the offset equals PagePosition. With card points at x 100 and 300 and PagePosition
    // 110, home is 10: offset 110 gives distances 0 and 200, offset 310 gives 200 and 0.
    const Vector2 home = MapButtons->Count() > 0 ? PagePosition - CardPagePoint(0) : Vector2(0.0f, 0.0f);
    for (std::int32_t i = 0; i < MapButtons->Count(); ++i)
    {
        Ref<MapCard> card = (*MapButtons)[i];
        const std::int32_t target = Scroller->get_TargetIndex();
        // While the scroller heads for a target, the other cards are held at the far distance
        // instead of coming near as they are passed. A card that still needs layout gets its true
        // distance.
        if (target != -1 && target != i && !card->get_NeedsLayout())
            card->set_FadeDistance(kFarDistance);
        else
            card->set_FadeDistance(std::sqrt((CardPagePoint(i) - offset + home).SqrMagnitude()));
    }

    if (SelectedButton && !SelectedButton->get_InputLocked())
    {
        std::int32_t stepBy = 0;
        if (OmbraEngine::Input::GetKeyDown(kLeftKey))
            stepBy = -1;
        else if (OmbraEngine::Input::GetKeyDown(kRightKey))
            stepBy = 1;
        // Stepping stops at the ends: on card 0 the left key gives -1, which is dropped, with no
        // wrap to the last card.
        const std::int32_t next = MapButtons->IndexOf(SelectedButton) + stepBy;
        if (stepBy != 0 && next >= 0 && next < MapButtons->Count())
        {
            GoToButton((*MapButtons)[next], true);
            PostCardEvent((*MapButtons)[next]);
        }
    }
    Scroller->SetOutputPoint(offset.x, offset.y);
}

void MapSelectPage::OnShownChanged(bool shown)
{
    if (shown)
        OnShown();
    else
        OnHidden();
}

void MapSelectPage::OnShown()
{
    // An empty list is skipped because its last index would be -1. One snap point per card keeps
    // snap index and card index equal, which Update, GoToButton and PulseButton rely on.
    if (MapButtons->Count() > 0)
    {
        const Vector2 start = CardPagePoint(0);
        const Vector2 end = CardPagePoint(MapButtons->Count() - 1);
        Scroller->SetBounds(start.x, start.y, end.x, end.y);
        Scroller->SetOutputRange(start.x, start.y, end.x, end.y);
        Scroller->SetEvenSnapPoints(MapButtons->Count());
    }
    for (const Ref<MapCard>& card : *MapButtons)
    {
        card->set_IsEnabled(true);
        card->SetRuleTextSnap(true);
    }
    Front->set_InputLocked(false);
}

void MapSelectPage::OnHidden()
{
    // The base class name is needed: this class has its own LockInput, which locks just the map
    // panel and two buttons.
    TwinLayerPanel::LockInput();
    for (const Ref<MapCard>& card : *MapButtons)
    {
        card->set_IsEnabled(false);
        card->SetRuleTextSnap(false);
    }
    Front->set_InputLocked(true);
}

void MapSelectPage::Refresh()
{
    UpdateValueLabels();
    UpdateInfoFade();
    SetMode(MenuQueries::Mode());
    for (const Ref<MapCard>& card : *MapButtons)
        card->ApplyCurrentMode();
}

void MapSelectPage::OnResize()
{
    TwinLayerPanel::OnResize();
    // The row's place is worked out from the screen size and the UI scale, so it has to be set
    // again here.
    PlaceButtonRow();
}

void MapSelectPage::SetTheme(Ref<MapTheme> theme)
{
    TwinLayerPanel::SetTheme(theme);
    // The backdrop is a plain mesh node that is given a finished colour, so the palette entry has
    // to be resolved again for the new theme.
    Backdrop->set_Color(UiPalette::Get(12)->Resolve(ButtonRow->GetThemeContext()));
    for (const Ref<TextLabel>& label : {BestCaption, BestValue, TimeCaption, TimeValue})
        label->SetTheme(theme);
    CornerButton->SetTheme(theme);
    CornerButton->set_Colour(UiPalette::Get(2)->Resolve(theme));
    UpdateValueLabels();
    SetMode(MenuQueries::Mode());
}

void MapSelectPage::OnLocaleChanged(Ref<LocaleInfo>)
{
    // The order carries the result: LayoutLabels reads the captions' measured size, so they are
    // refreshed first. It may also change ValueFont, which UpdateValueLabels then applies to the
    // value labels.
    BestCaption->Refresh();
    TimeCaption->Refresh();
    const Vector2 corner = L::Point(IsRtl() ? L::kCornerPositionRtl : L::kCornerPosition);
    CornerButton->SetPosition(corner.x, corner.y);
    LayoutLabels();
    UpdateValueLabels();
}

// --- selection ----------------------------------------------------------------------------

Vector2 MapSelectPage::MapToPage(Vector2 point)
{
    // Scales, rotates, then moves; MapToPanel undoes these steps in reverse order. At rotation 0,
    // scale 2 and position (10, 0), the point (3, 1) becomes (16, 2) and back again. The x scale
    // serves both axes, so the pair fits a uniformly scaled page only.
    return VectorMath::RotateDegrees(point.x * GetScaleX(), point.y * GetScaleX(), -GetRotation()) + GetPosition();
}

Vector2 MapSelectPage::MapToPanel(Vector2 point)
{
    const Vector2 local = point - GetPosition();
    return VectorMath::RotateDegrees(local.x, local.y, GetRotation()) / GetScaleX();
}

// Gives a card's place in the coordinates that the scroller and the preview offset use. The anchor
// is read anew on each call; a missing preview or an index outside the anchors counts as the
// origin.
Vector2 MapSelectPage::CardPagePoint(std::int32_t index)
{
    Ref<MapPreview> preview = Menu->GetPreview();
    Ref<MapPreview::PointList> anchors = preview ? preview->GetMapAnchors() : nullptr;
    const Vector2 anchor = anchors && index >= 0 && index < anchors->Count() ? (*anchors)[index] : Vector2(0.0f, 0.0f);
    const Vector2 offset = L::Point(L::kPageOffset);
    return LocalToPage(anchor.x, anchor.y, offset.x, offset.y);
}

void MapSelectPage::GoToButton(Ref<MapCard> card, bool animate)
{
    const std::int32_t index = std::max(MapButtons->IndexOf(card), 0);
    // The animated way only starts the snap; the selection follows through OnScrolled as the
    // scroller moves. Without snap points the page jumps, even when animation was asked for.
    if (animate && Scroller->get_SnapPointCount() >= 1)
    {
        Scroller->SnapTo(index, true, kSnapSeconds);
        Scroller->set_IgnoreFrame(OmbraEngine::Time::get_frameCount());
        return;
    }
    // The jump does at once what a scroll does over time: it moves the offset, selects the nearest
    // card, shows its values, and puts the cards' distance and focus straight to their end state.
    OnScrolled(true, CardPagePoint(index));
    UpdateValueLabels();
    for (const Ref<MapCard>& other : *MapButtons)
    {
        if (other == card)
        {
            other->set_FadeDistance(0.0f);
            other->PlayFocus(false);
        }
        else
        {
            other->set_FadeDistance(kFarDistance);
            other->set_FocusBlend(0.0f);
        }
    }
}

void MapSelectPage::GoToMap(Ref<MapDefinition> map, bool animate)
{
    if (MapButtons->Count() == 0)
        return;
    // The first card is the fallback for a map that has no card, such as a hidden one.
    Ref<MapCard> target = (*MapButtons)[0];
    for (const Ref<MapCard>& card : *MapButtons)
        if (card->get_Map() == map)
        {
            target = card;
            break;
        }
    GoToButton(target, animate);
}

void MapSelectPage::OnScrolled(bool fast, Vector2 point)
{
    if (Ref<MapPreview> preview = Menu->GetPreview())
        preview->SetOffset(point.x, point.y);
    if (fast)
    {
        // Presses begun before a fast move are dropped, so they don't end as a click on a button.
        Front->UnpressAll();
        Back->UnpressAll();
    }
    const Vector2 extra = L::Point(L::kCardOffset);
    Ref<MapCard> nearest;
    float best = 0.0f;
    for (std::int32_t i = 0; i < MapButtons->Count(); ++i)
    {
        // Only the x distance counts, and the strict comparison below lets the earlier card win a
        // tie. With cards at x 0 and 100 and no extra offset, x 50 picks the first and x 51 the
        // second.
        const float distance = std::fabs(CardPagePoint(i).x + extra.x - point.x);
        if (!nearest || distance < best)
        {
            nearest = (*MapButtons)[i];
            best = distance;
        }
    }
    if (nearest)
        SelectButton(nearest);
}

void MapSelectPage::SelectButton(Ref<MapCard> card)
{
    if (card == SelectedButton)
        return;
    // The old card closes before the new one opens, so the two aren't open together. The labels
    // aren't touched here; UpdateInfoFade refreshes them while the info block is at alpha 0.
    if (SelectedButton)
        SelectedButton->set_IsOpen(false);
    card->set_IsOpen(true);
    SelectedButton = card;
    PlayButton->set_IsEnabled(IsOpenInMode(card->get_Map(), MenuQueries::Mode()));
}

void MapSelectPage::SetMode(std::int32_t mode)
{
    Ref<ColorPair> colour = Menu->GetModeColour(mode);
    PlayButton->SetBackgroundPair(colour, false);
    ModeButton->SetBackgroundPair(colour, false);
    PlayButton->set_IsEnabled(SelectedButton && IsOpenInMode(SelectedButton->get_Map(), mode));
    // Showing the selected map in this mode counts as having seen it, so its new flag goes. With
    // no selection the flags stay as they are.
    if (SelectedButton)
        MenuQueries::SetModeNew(SelectedButton->get_Map()->GetId(), mode, false);
}

void MapSelectPage::PulseButton(std::int32_t index)
{
    if (index >= 0 && index < MapButtons->Count())
        (*MapButtons)[index]->PlayFocus(true);
}

// --- labels -------------------------------------------------------------------------------

Ref<MapProgress> MapSelectPage::ProgressOf(const Ref<MapDefinition>& map)
{
    // Null stands for no progress: no hook set, no map, or an object of another type.
    // UpdateValueLabels then shows zeros.
    if (!g_MenuHooks.GetProgress || !map)
        return nullptr;
    return quarn::As<MapProgress>(g_MenuHooks.GetProgress(map->GetId()));
}

void MapSelectPage::UpdateInfoFade()
{
    if (SelectedButton && IsOpenInMode(SelectedButton->get_Map(), MenuQueries::Mode()))
    {
        // The texts are rebuilt while the block is invisible, so that a card fades in with its own
        // values. Outside the alternative score mode this also enables the corner button again
        // after the last lines of this method have disabled it.
        if (InfoBlock->get_Alpha() == 0)
            UpdateValueLabels();
        const float blend = SelectedButton->get_FocusBlend();
        if (blend > 0.0f)
        {
            // Maps focus 0 to 1 onto alpha 0 to 255, dropping the fraction: 0.5 gives 127. The
            // labels carry the fade, while the block itself is just on or off.
            const auto alpha = static_cast<std::int32_t>(blend * 255.0f);
            for (const Ref<TextLabel>& label : {BestCaption, BestValue, TimeCaption, TimeValue})
                label->set_Alpha(alpha);
            InfoBlock->set_Alpha(255);
        }
        else
        {
            InfoBlock->set_Alpha(0);
        }
        return;
    }
    InfoBlock->set_Alpha(0);
    CornerButton->set_IsEnabled(false);
}

void MapSelectPage::UpdateValueLabels()
{
    if (!SelectedButton)
        return;
    const std::int32_t mode = MenuQueries::Mode();
    Ref<MapProgress> progress = ProgressOf(SelectedButton->get_Map());
    // Without progress a temporary zero record fills the labels. With progress, GetRecord returns
    // the stored record, adding a zero one for a mode that has none yet.
    Ref<ModeRecord> record = progress ? progress->GetRecord(mode) : New<ModeRecord>();
    // LayoutLabels may have switched ValueFont without giving it to these two labels, so it is
    // applied here.
    BestValue->SetFont(ValueFont);
    TimeValue->SetFont(ValueFont);
    // Integer division shows whole minutes only: 179 seconds give 2.
    TimeValue->SetText(MinutesText(record->get_TotalSeconds() / 60));
    Ref<LocaleInfo> table = CurrentLocale();
    const bool alternative = mode == kAltScoreMode;
    const std::int32_t best = alternative ? record->get_BestAltScore() : record->get_BestScore();
    if (table)
        BestValue->SetText(table, table->FormatNumber(best));
    CornerButton->set_IsVisible(!alternative);
    if (!alternative)
        CornerButton->set_IsEnabled(IsOpenInMode(SelectedButton->get_Map(), mode));
    BestValue->SetPosition(GetBestValuePosition().x, GetBestValuePosition().y);
    TimeValue->SetPosition(GetTimeValuePosition().x, GetTimeValuePosition().y);
}

// Puts the value beside its caption, using the caption's current width. With the caption at x 100
// and a width plus gap of 90, the value goes to 190, or to 10 when the locale runs right to left.
Vector2 MapSelectPage::GetBestValuePosition()
{
    const float width = BestCaption->GetTextRect().width + L::Value(L::kValueGap);
    return Vector2(BestCaption->get_X() + (IsRtl() ? -width : width), BestCaption->get_Y());
}

Vector2 MapSelectPage::GetTimeValuePosition()
{
    const float width = TimeCaption->GetTextRect().width + L::Value(L::kValueGap);
    return Vector2(TimeCaption->get_X() + (IsRtl() ? -width : width), TimeCaption->get_Y());
}

// Decides between wide and narrow from fixed sample values, so the choice doesn't depend on the
// selected map: 9999 for the score, the wider of 119 and 5940 minutes for the time. One line over
// the limit switches both. The captions are placed next, and the values last, since they hang on
// the captions.
void MapSelectPage::LayoutLabels()
{
    const float gap = L::Value(L::kValueGap);
    Ref<LocaleInfo> table = CurrentLocale();
    const float number = table ? TextWidth(ValueFont, LocalizedString(table, table->FormatNumber(9999))) : 0.0f;
    const float w1 = TextWidth(CaptionFont, BestCaption->ResolveKey()) + gap + number;
    const float minutes = std::max(TextWidth(ValueFont, MinutesText(119)), TextWidth(ValueFont, MinutesText(5940)));
    const float w2 = TextWidth(CaptionFont, TimeCaption->ResolveKey()) + gap + minutes;
    Narrow = std::max(w1, w2) > L::Value(L::kWideLimit);
    CaptionFont = FontOf(Narrow ? L::kCaptionFontNarrow : L::kCaptionFontWide);
    ValueFont = FontOf(Narrow ? L::kValueFontNarrow : L::kValueFontWide);

    const bool rtl = IsRtl();
    const Vector2 best =
        L::Point(Narrow ? (rtl ? L::kBestNarrowRtl : L::kBestNarrow) : (rtl ? L::kBestWideRtl : L::kBestWide));
    const Vector2 time =
        L::Point(Narrow ? (rtl ? L::kTimeNarrowRtl : L::kTimeNarrow) : (rtl ? L::kTimeWideRtl : L::kTimeWide));
    BestCaption->SetFont(CaptionFont);
    TimeCaption->SetFont(CaptionFont);
    for (const Ref<TextLabel>& label : {BestCaption, BestValue, TimeCaption, TimeValue})
        ApplyAlignment(label);
    BestCaption->SetPosition(best.x, best.y);
    TimeCaption->SetPosition(time.x, time.y);

    if (TimeCaption->GetTextRect().width > kSplitWidth)
    {
        const float before = TimeCaption->GetTextRect().height;
        LocalizedString text = TimeCaption->ResolveKey();
        Ref<quarn::String> split = SplitNearMiddle(text.text);
        if (split != text.text)
        {
            TimeCaption->SetText(text.locale, split);
            // Half of the growth is added to y: a caption that grows from 20 to 40 high moves by
            // 10.
            const float added = TimeCaption->GetTextRect().height - before;
            TimeCaption->SetPosition(time.x, time.y + added / 2.0f);
        }
    }
    // Read after a possible split, because that changes the caption's width and y.
    const Vector2 bestValue = GetBestValuePosition();
    const Vector2 timeValue = GetTimeValuePosition();
    BestValue->SetPosition(bestValue.x, bestValue.y);
    TimeValue->SetPosition(timeValue.x, timeValue.y);
}

// Switches to the narrow flags when the wider button text doesn't fit. The room is half of what
// the backdrop's x scale leaves of the half screen, in unscaled units: half width 960 at scale 2
// is 480, a backdrop of 160 takes 80, so (480 - 80) / 2 leaves 200 and a text of 201 goes narrow.
// Without a locale the flags stay.
std::int32_t MapSelectPage::GetButtonRowFlags(std::int32_t flags)
{
    Ref<FontSpec> font = ScrollPanel::ButtonFont(flags);
    Ref<LocaleInfo> table = CurrentLocale();
    if (!table)
        return flags;
    const float widest = std::max(TextWidth(font, table->Format(StringKey::FromTextId(TextId::Play))),
                                  TextWidth(font, table->Format(StringKey::FromTextId(TextId::GameMode))));
    const float scale = g_ApplicationHooks.GetUiScale();
    const float half = SceneFramework::ScreenManager->halfWidth / scale;
    const float room = (half - L::Point(L::kBackdropScale).x / scale) / 2.0f;
    return widest > room ? kNarrowRowFlags : flags;
}

void MapSelectPage::PlaceButtonRow()
{
    const OmbraEngine::Rect bounds = ButtonRow->get_Bounds();
    const float scale = g_ApplicationHooks.GetUiScale();
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    // Keeps CornerMargin free at the right edge and at the negative y edge, with the origin at the
    // screen centre. Half width 960, row width 400, scale 2 and margin 20 give (960 - 400 - 20) /
    // 2 = 270; the row then ends at 470, which is 940 on screen.
    ButtonRow->SetPosition((screen->halfWidth - bounds.width * 0.5f * scale - CornerMargin) / scale,
                           (bounds.height * 0.5f * scale - screen->halfHeight + CornerMargin) / scale);
}

// --- game start and input -----------------------------------------------------------------

void MapSelectPage::StartGame()
{
    // A press during a menu transition is dropped, so a second one can't start another game.
    if (Menu->IsInTransition())
        return;
    Scroller->set_IgnoreFrame(OmbraEngine::Time::get_frameCount());
    const std::int32_t mode = MenuQueries::Mode();
    // Tested again although Play is disabled for a map that isn't open, because a tap on the
    // focused card comes here too.
    if (!SelectedButton || !IsOpenInMode(SelectedButton->get_Map(), mode))
        return;
    for (const Ref<MapCard>& card : *MapButtons)
    {
        card->set_NeedsLayout(false);
        card->set_IsEnabled(false);
    }
    auto world = New<WorldController>(SelectedButton->get_Map(), nullptr, 0, false);
    if (g_MainMenuHooks.NewGame)
        Menu->StartGame(g_MainMenuHooks.NewGame(mode, world));
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    director->PostEvent(GameEvent::Create(kStartEvent, nullptr, nullptr, director->GetDspTime(), 0.5f, 1.0f));
}

void MapSelectPage::ShowMapDetails()
{
    if (SelectedButton)
        Menu->ShowScores(SelectedButton->get_Map());
}

// The first tap on a card brings it into view; a tap on the selected card starts the game once its
// focus is complete. A tap while it is still coming into focus just asks for the snap again.
void MapSelectPage::OnMapButton(Ref<MapCard> card)
{
    if (card == SelectedButton && card->IsFullyFocused())
    {
        StartGame();
        return;
    }
    GoToButton(card, true);
    PostCardEvent(card);
}

void MapSelectPage::OnCard(Ref<Button> button, Ref<SceneTouch>)
{
    if (Ref<MapCard> card = quarn::As<MapCard>(button))
        OnMapButton(card);
}

void MapSelectPage::OnMode(Ref<Button>, Ref<SceneTouch>)
{
    Menu->GoToPage(kModePage);
}

// The scroller is off while one of the buttons given these handlers is hovered, so a drag begun
// there doesn't scroll the cards. OnHoverEnded has to follow, or scrolling stays off.
void MapSelectPage::OnHoverStarted(Ref<Button>, Ref<SceneTouch>)
{
    Scroller->set_Disabled(true);
}

void MapSelectPage::OnHoverEnded(Ref<Button>, Ref<SceneTouch>)
{
    Scroller->set_Disabled(false);
}

void MapSelectPage::LockInput()
{
    // MapPanel is null until the first Open, while the scroller's handlers are already connected
    // in the constructor. Play isn't among the locked buttons.
    if (MapPanel)
        MapPanel->set_InputLocked(true);
    ModeButton->set_InputLocked(true);
    CornerButton->set_InputLocked(true);
}

void MapSelectPage::UnlockInput(bool flag)
{
    if (MapPanel)
        MapPanel->set_InputLocked(false);
    ModeButton->set_InputLocked(false);
    CornerButton->set_InputLocked(false);
    // The card sound follows a settle only when the scroller passes true and a card is selected;
    // the unlocking above happens either way.
    if (flag && SelectedButton)
        PostCardEvent(SelectedButton);
}

void MapSelectPage::PostCardEvent(const Ref<MapCard>& card)
{
    SoundDirector::GetInstance()->PostEvent(GameEvent::CreateUiEvent(kCardEvent, card, nullptr, 0, false, 0.0f));
}

}  // namespace Game

QUARN_DEFINE(Game::MapSelectPage);
