/*
 * Lets the player choose one of three game modes and shows the choice by a description and by the
 * colour of a demo line in the menu's preview. A press on a row writes the mode to ProfileStore,
 * while the row's selection change refreshes the description. Enter places the page beside the
 * previous one, moves two preview stations along with it and rebuilds the line between them. The
 * page is a listener of the store from construction until Dispose, and Leave saves the profile.
 */
#include "Game/App/Screens/ModePage.h"

#include <string>

#include "Game/App/Data/SlotAndLane.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

void ModePage::QuarnDescribe(quarn::ClassBuilder<ModePage>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(ProfileModeListener);
    QUARN_FIELD(rows, FieldFlags::Private);
    QUARN_FIELD(icons, FieldFlags::Private);
    QUARN_FIELD(description, FieldFlags::Private);
    QUARN_FIELD(panel, FieldFlags::Private);
    QUARN_FIELD(stationA, FieldFlags::Private);
    QUARN_FIELD(stationB, FieldFlags::Private);
    QUARN_METHOD(GetRow);
    QUARN_METHOD(SelectMode0);
    QUARN_METHOD(SelectMode1);
    QUARN_METHOD(SelectMode2);
    QUARN_METHOD(OnRowToggled);
    QUARN_METHOD(ShowModeColour);
    QUARN_METHOD(RefreshDescription);
    QUARN_METHOD(GetDescription);
    QUARN_METHOD(GetStationA);
    QUARN_METHOD(GetStationB);
    QUARN_METHOD(IsMarkerShown);
}

namespace mode_page
{
// The constructor uses the result without a null test, so the menu's map has to contain both named
// stations.
Ref<Station> MenuStation(const Ref<WorldController>& world, std::int32_t name)
{
    return world->FindStationByKey(quarn::Str(std::string(MapDataKeys::kMenuStationNames[name])));
}

LocalizedString EmptyText()
{
    return LocalizedString(LocalisationManager::GetInstance()->GetCurrentTable(), quarn::Str(""));
}
}  // namespace mode_page

ModePage::ModePage(Ref<MainMenu> menu)
    : MenuPage(menu), rows(quarn::Array<Ref<ToggleTextButton>>::New(kModeCount)),
      icons(quarn::Array<Ref<SceneContainer>>::New(kModeCount))
{
    // The back button leads to the map selection page.
    Selection = kBackTarget;
    SetCornerTarget(kBackTarget, kBackIcon, kBackKey);

    Ref<ModePage> self(this);
    panel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    using Handler = void (ModePage::*)(Ref<Button>, Ref<SceneTouch>);
    const std::array<Handler, kModeCount> handlers = {&ModePage::SelectMode0, &ModePage::SelectMode1,
                                                      &ModePage::SelectMode2};
    // Only the first row is given a key; the other two pass 0.
    for (std::int32_t mode = 0; mode < kModeCount; ++mode)
    {
        Ref<ToggleTextButton> row =
            panel->AddToggleButton(StringKey::FromTextId(kRowTexts[mode]), UiPalette::Get(kSelectedEntry), kRowFlags,
                                   quarn::MakeDelegate(self, handlers[mode]), mode == 0 ? kFirstRowKey : 0, 0.5f);
        row->add_SelectionChanged(quarn::MakeDelegate(self, &ModePage::OnRowToggled));
        (*rows)[mode] = row;
        // SetIcon looks the row up in the array, so the row has to be stored there first.
        SetIcon(mode, Menu->GetStationIcon(mode));
    }
    panel->AddSpace(kDescriptionSpace);
    description = panel->AddLabel(mode_page::EmptyText(), FontSlots::Get(kDescriptionFont), true, kDescriptionGap,
                                  kDescriptionGap);
    // A description is a sentence or two: wrapped wider than the rows, each
    // line centred under them.
    description->WrapWidth = kDescriptionWidth;
    description->set_Alignment(0);
    panel->UpdateContentPosition(0.0f, 0.5f);
    Front->AddPanelAt(panel, kPanelPosition.x, kPanelPosition.y);
    SetScale(kPageScale);

    RefreshDescription();
    // Selecting a row can raise OnRowToggled, which writes to the description label without a
    // test; the label therefore has to exist by now.
    SelectStoredMode();

    Ref<WorldController> world = Menu->GetPreview()->GetWorld();
    stationA = mode_page::MenuStation(world, kStationAName);
    stationB = mode_page::MenuStation(world, kStationBName);
    // The two stations only carry the demo line, so spawning is switched off at both.
    stationA->SetSpawningDisabled(true);
    stationB->SetSpawningDisabled(true);

    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->AddListener(self);
    // The stored mode is applied directly here, so the line has its colour before the player
    // changes anything.
    ShowModeColour(store->GetMode());
}

void ModePage::Dispose()
{
    // Pairs with AddListener in the constructor; otherwise the store would go on listing a page
    // that has been disposed of.
    ProfileStore::GetInstance()->RemoveListener(Ref<quarn::Object>(this));
}

// ---- Rows ----

Ref<ToggleTextButton> ModePage::GetRow(std::int32_t mode)
{
    // Row 1 falls back to row 0 when it is missing, and a mode outside 0 to 2 gives null, which
    // the callers test for.
    switch (mode)
    {
    case 0: return (*rows)[0];
    case 1: return (*rows)[1] ? (*rows)[1] : (*rows)[0];
    case 2: return (*rows)[2];
    default: return nullptr;
    }
}

void ModePage::SelectStoredMode()
{
    if (Ref<ToggleTextButton> row = GetRow(ProfileStore::GetInstance()->GetMode()))
        row->set_IsSelected(true);
}

// Replaces a row's symbol and can be called repeatedly: the old one is taken out first, so symbols
// do not pile up when the theme changes. A null icon just clears the place.
void ModePage::SetIcon(std::int32_t mode, Ref<SceneContainer> icon)
{
    Ref<ToggleTextButton> row = (*rows)[mode];
    if (Ref<SceneContainer> old = (*icons)[mode])
        old->RemoveFromContainer();
    (*icons)[mode] = icon;
    if (!icon || !row)
        return;
    // The symbol stands left of the caption, as tall as half the font's face.
    const OmbraEngine::Rect bounds = row->GetBounds();
    const float face = row->GetFont()->GetFaceSize(LocalisationManager::GetInstance()->GetCurrentTable());
    const float size = face * kItemScale;
    icon->set_Scale(size / ShapeLibrary::kStationSize);
    // With a face of 40 and a scale of one half the size is 20, so a row whose left edge is at -60
    // gets its symbol at x = -80, level with the middle of the row.
    icon->SetPosition(bounds.x - size, bounds.y + bounds.height / 2.0f);
    row->AddChild(icon);
}

void ModePage::SelectMode0(Ref<Button>, Ref<SceneTouch>)
{
    ProfileStore::GetInstance()->SetMode(0);
}

void ModePage::SelectMode1(Ref<Button>, Ref<SceneTouch>)
{
    ProfileStore::GetInstance()->SetMode(1);
}

void ModePage::SelectMode2(Ref<Button>, Ref<SceneTouch>)
{
    ProfileStore::GetInstance()->SetMode(2);
}

void ModePage::OnRowToggled(Ref<Button>)
{
    RefreshDescription();
}

void ModePage::RefreshDescription()
{
    std::int32_t mode = -1;
    // The rows are asked before the store, so the text follows the toggle even if the stored mode
    // differs at that moment. The first selected row wins, and the store decides only when none is
    // selected.
    for (std::int32_t i = 0; i < kModeCount && mode < 0; ++i)
        if ((*rows)[i] && (*rows)[i]->get_IsSelected())
            mode = i;
    if (mode < 0)
        mode = ProfileStore::GetInstance()->GetMode();
    // The stored mode may lie outside the table of descriptions; the label is then emptied instead
    // of indexing past its end.
    if (mode < 0 || mode >= kModeCount)
    {
        description->SetText(mode_page::EmptyText());
        return;
    }
    description->SetKey(StringKey::FromTextId(kDescriptions[mode]));
}

void ModePage::ShowModeColour(std::int32_t mode)
{
    // The mode number itself is passed as the colour override; a preview without a demo line is
    // left alone.
    if (Ref<TransitLine> line = Menu->GetPreview()->GetDemoLine(0))
        line->SetColorOverride(mode);
}

// ---- The menu's calls ----

void ModePage::Enter(Ref<MenuPage> previous)
{
    Activate();
    if (previous)
    {
        // The offset is given in the previous page's own frame. If that page is rotated by 30, the
        // offset is turned by -30 before it is added, and this page's rotation becomes 30 + kTurn.
        const Vector2 offset =
            VectorMath::RotateDegrees(kPlacementOffset.x, kPlacementOffset.y, -previous->GetRotation());
        const Vector2 at = previous->GetPosition() + offset;
        SetPosition(at.x, at.y);
        SetRotation(previous->GetRotation() + kTurn);
    }
    // Read only after the page has been placed; an earlier reading would put the stations beside
    // its old position. The stations in turn move before RebuildLine, so the new link is made
    // between their final places.
    const Vector2 origin = GetPosition();
    const Vector2 a = LocalToMap(origin.x, origin.y, kStationAOffset.x, kStationAOffset.y);
    const Vector2 b = LocalToMap(origin.x, origin.y, kStationBOffset.x, kStationBOffset.y);
    stationA->SetPosition(a.x, a.y);
    stationB->SetPosition(b.x, b.y);
    RebuildLine();
    ShowMarkers();
    RefreshDescription();
}

void ModePage::RebuildLine()
{
    Ref<TransitLine> line = Menu->GetPreview()->GetDemoLine(0);
    if (!line)
        return;
    // One link is removed and one is added, so a line that had a single link still has a single
    // link after each entry.
    if (Ref<Link> last = line->GetLastLink())
        line->RemoveLink(last, false);
    // The link starts at station A; its other end is then set to station B, and both ends get
    // fixed slots before the line is committed.
    Ref<Link> link = line->CreateLinkAt(stationA, 0);
    link->GetEnd1()->SetStation(stationB);
    link->GetEnd0()->SetSlotAndLane(SlotAndLane(kSlotAtA, 0));
    link->GetEnd1()->SetSlotAndLane(SlotAndLane(kSlotAtB, 0));
    line->Commit(nullptr, nullptr);
    line->FinishEdit(false, nullptr, false, false);
    // The first train is taken each time, so the loop depends on RemoveTrain lowering the count.
    // The demo line is left with no trains.
    while (line->GetTrainCount() > 0)
        line->RemoveTrain(line->GetTrain(0), false);
}

// A row gets its badge when at least one map has a record in that mode. If only the second of
// three maps has one for mode 1, the search for mode 1 stops after i = 1, and the searches for
// modes 0 and 2 run through all three maps and clear their badges.
void ModePage::ShowMarkers()
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
    for (std::int32_t mode = 0; mode < kModeCount; ++mode)
    {
        bool recorded = false;
        for (std::int32_t i = 0; i < catalogue->GetMapCount() && !recorded; ++i)
        {
            Ref<MapProgress> entry = store->FindEntry(catalogue->GetMap(i)->GetId());
            // A map without a profile entry yields null and counts as having no record.
            recorded = entry && entry->Records->ContainsKey(mode);
        }
        if (Ref<ToggleTextButton> row = (*rows)[mode])
            row->SetBadge(recorded);
    }
}

bool ModePage::IsMarkerShown(std::int32_t mode)
{
    Ref<ToggleTextButton> row = GetRow(mode);
    return row && row->get_BadgeVisible();
}

void ModePage::Leave(Ref<MenuPage>)
{
    LockInput();
    // The row handlers only call SetMode; the page's explicit save comes here, as it is left.
    ProfileStore::GetInstance()->SaveProfile();
}

void ModePage::ApplyTheme(Ref<MapTheme> theme)
{
    SetTheme(theme);
    panel->SetTheme(theme);
    // The symbols are fetched again after the panel has its new theme, because SetIcon places them
    // by the row's current bounds and font.
    for (std::int32_t mode = 0; mode < kModeCount; ++mode)
        SetIcon(mode, Menu->GetStationIcon(mode));
}

void ModePage::OnProfileChanged()
{
    Ref<ToggleTextButton> row = GetRow(ProfileStore::GetInstance()->GetMode());
    // A stored mode without a row leaves both the selection and the description unchanged.
    if (!row)
        return;
    row->set_IsSelected(true);
    RefreshDescription();
}

}  // namespace Game

QUARN_DEFINE(Game::ModePage);
