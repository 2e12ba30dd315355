/*
 * Builds a panel from top to bottom by stacking rows under a running Cursor. A row operation
 * typically makes its widget or label, places it at or just below y = -Cursor, moves Cursor past
 * it and records the trailing gap in LastGap, so that neighbouring rows share a gap. Widgets go
 * into Items and labels into Labels, the lists through which theme and lock changes travel.
 * UpdateContentPosition then shifts the finished content and closes the panel to further rows
 * until Clear. Buttons and switches share one FocusGroup, made on first need or lent by the
 * caller.
 */
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/Simulation/Map/PieCountdown.h"

#include <algorithm>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Geometry/DashParams.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/UI/Widgets/Panels/PlatformGatedContainer.h"

// Sections: construction - text rows - row placement - spacing, bands and
// separators - free placement - button style flags - button rows - control
// rows - free items - alignment and state.

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Rect;
using quarn::New;
using quarn::Ref;

namespace
{

// The palette entry of text and separators: the ink of the interface.
constexpr std::int32_t kInkEntry = 2;
// The font slots the row operations fall back to or use.
constexpr std::int32_t kLabelFontSlot = 21;
constexpr std::int32_t kTextFontSlot = 0;
constexpr std::int32_t kHeadingFontSlot = 11;
constexpr std::int32_t kSideTextFontSlot = 17;
constexpr std::int32_t kPairValueFontSlot = 19;
// Text rows and separators draw on the row layer at this depth, bands on
// the back layer at depth 0.
constexpr std::int32_t kRowDepth = 1;
constexpr std::int32_t kBandDepth = 0;
// The separator: a dashed hairline, centred on its row.
constexpr float kSeparatorStyle[] = {1.0f, 1.0f, 5.0f, 3.0f, -1.0f, -1.0f};
constexpr std::int32_t kSeparatorAlignment = 2;
// Headings and side texts.
constexpr float kHeadingGapBefore = 20.0f;
constexpr float kHeadingGapAfter = 3.0f;
constexpr float kSideTextGapAfter = 3.0f;
constexpr float kRightTextMargin = 10.0f;
constexpr float kPairValueShiftX = 10.0f;
// Subtracted from y, and y grows upwards here, so the value stands 3 lower than its row.
constexpr float kPairValueShiftY = 3.0f;

// A value that differs between the build kinds.
template <class T>
struct BuildPair
{
    T desktop;
    T mobile;

    T Get() const { return BuildSwitches::kIsMobileBuild ? mobile : desktop; }
};

// ---- button style flags ----
struct FontChoice
{
    std::int32_t bit;
    std::int32_t desktopSlot;
    std::int32_t mobileSlot;
};
// Taken when none of the bits in kButtonFontChoices is set; the desktop slot also serves the first
// two of them.
constexpr std::int32_t kDesktopDefaultFontSlot = 8;
constexpr std::int32_t kMobileDefaultFontSlot = 6;
// In the order the bits are tested: the first set one decides.
constexpr FontChoice kButtonFontChoices[] = {
    {0x40, kDesktopDefaultFontSlot, 4},
    {0x80, kDesktopDefaultFontSlot, 3},
    {0x100, 7, 2},
    {0x200, 7, 1},
    {0x10, 8, 8},
    {0x08, 11, 11},
};
constexpr std::int32_t kQuietBackBit = 0x02;
// Outranks kQuietBackBit for the back colour and also changes the caption colour.
constexpr std::int32_t kMutedBit = 0x04;
constexpr std::int32_t kCaptionEntry = 1;
constexpr std::int32_t kMutedCaptionEntry = 7;
constexpr std::int32_t kBackEntry = 3;
constexpr std::int32_t kQuietBackEntry = 7;
constexpr std::int32_t kMutedBackEntry = 6;

// ---- button and control rows ----
constexpr BuildPair<float> kButtonRowGap = {4.0f, 8.0f};
constexpr float kButtonAnchorY = 0.5f;
constexpr std::int32_t kIconButtonDepth = 1;
constexpr std::int32_t kPulseIconEntry = 1;
constexpr std::int32_t kDisabledCaptionEntry = 7;
// Switch rows.
constexpr float kSwitchRowGap = 12.0f;
constexpr std::int32_t kSwitchCaptionFontBeside = 8;
constexpr BuildPair<std::int32_t> kSwitchCaptionFontBefore = {17, 16};
// This and the next size are factors of the caption font's face size, not lengths.
constexpr float kSwitchSizeBefore = 1.2f;
constexpr float kSwitchSizeBeside = 0.65f;
// A fraction of the caption's height: for a caption 20 high the switch stands 9 below the row's
// top.
constexpr float kSwitchBesideDrop = 0.45f;
// Scaled by anchorX, so a caption with anchor 0 is not shifted at all.
constexpr float kSwitchBesideCaptionShift = 20.0f;
// Dot switch rows.
constexpr float kDotRowGap = 4.0f;
constexpr std::int32_t kDotCaptionFontSlot = 21;
constexpr float kDotSize = 1.2f;
// Stepper rows.
constexpr float kStepperRowGap = 8.0f;
constexpr std::int32_t kStepperCaptionFontSlot = 17;
constexpr float kStepperWidth = 230.0f;
// The footer's button stands this far below the footer's text.
constexpr float kFooterButtonDrop = 14.0f;

Ref<FontSpec> FontOr(const Ref<FontSpec>& font, std::int32_t slot)
{
    // A null font means the caller has no preference, and the slot's font is used.
    return font ? font : FontSlots::Get(slot);
}

Ref<ColorPair> Ink()
{
    return UiPalette::Get(kInkEntry);
}

}  // namespace

void ScrollPanel::QuarnDescribe(quarn::ClassBuilder<ScrollPanel>& quarnBuilder)
{
    QUARN_FIELD(BackLayer);
    QUARN_FIELD(RowLayer);
    QUARN_FIELD(ViewRect);
    QUARN_FIELD(GrowToFit);
    QUARN_FIELD(Content);
    QUARN_FIELD(Theme);
    QUARN_FIELD(Group);
    QUARN_FIELD(OwnsGroup);
    QUARN_FIELD(Items);
    QUARN_FIELD(Labels);
    QUARN_FIELD(IsOpen);
    QUARN_FIELD(Cursor);
    QUARN_FIELD(LastGap);
    QUARN_FIELD(Band);
    QUARN_FIELD(InputLocked);
    QUARN_FIELD(FocusActive);
    QUARN_FIELD(BatchLabels);
    QUARN_METHOD(AddTextRow);
    QUARN_METHOD(AddLocalizedRow);
    QUARN_METHOD(AddLabel);
    QUARN_METHOD(AddLabelKey);
    QUARN_METHOD(AddText);
    QUARN_METHOD(AddLocalizedText);
    QUARN_METHOD(AddHeading);
    QUARN_METHOD(AddHeadingText);
    QUARN_METHOD(AddCentredText);
    QUARN_METHOD(AddRightText);
    QUARN_METHOD(AddPairText);
    QUARN_METHOD(PlaceRow);
    QUARN_METHOD(AddSpace);
    QUARN_METHOD(AddLargeSpace);
    QUARN_METHOD(EnsureGap);
    QUARN_METHOD(AddGap);
    QUARN_METHOD(BeginBand);
    // EndBand is overloaded, so each entry needs a cast to name the overload meant; the bare
    // member pointer would be ambiguous.
    QUARN_METHOD_AS("EndBand", static_cast<void (ScrollPanel::*)()>(&ScrollPanel::EndBand));
    QUARN_METHOD_AS("EndBand", static_cast<void (ScrollPanel::*)(Color32)>(&ScrollPanel::EndBand));
    QUARN_METHOD(AddSeparator);
    QUARN_METHOD(AddItemAt);
    QUARN_METHOD(AddLabelAt);
    QUARN_METHOD(AddProgressPie);
    QUARN_METHOD(RemoveItem);
    QUARN_METHOD(ButtonFontSlot);
    QUARN_METHOD(ButtonTextEntry);
    QUARN_METHOD(ButtonBackEntry);
    QUARN_METHOD(ButtonFont);
    QUARN_METHOD(ButtonTextColour);
    QUARN_METHOD(ButtonBackColour);
    QUARN_METHOD(PlaceButtonRow);
    QUARN_METHOD(AddButton);
    QUARN_METHOD(AddIconButtonRow);
    QUARN_METHOD(AddPulseButtonRow);
    QUARN_METHOD(AddToggleButton);
    QUARN_METHOD(AddIconButton);
    QUARN_METHOD(AddSwitchRow);
    QUARN_METHOD(AddIconSwitchRow);
    QUARN_METHOD(AddDotSwitchRow);
    QUARN_METHOD(AddStepperRow);
    QUARN_METHOD(AddFooter);
    QUARN_METHOD(AddEmblemButton);
    QUARN_METHOD(AddTickButton);
    QUARN_METHOD(AddPopIconButton);
    QUARN_METHOD(AddMapCard);
    QUARN_METHOD(AddSnapScroller);
    QUARN_METHOD(UpdateContentPosition);
    QUARN_METHOD(Clear);
    QUARN_METHOD(SetTheme);
    QUARN_METHOD(set_InputLocked);
    QUARN_METHOD(get_InputLocked);
    QUARN_METHOD(get_FocusActive);
    QUARN_METHOD(set_FocusActive);
    QUARN_METHOD(get_BatchLabels);
    QUARN_METHOD(set_BatchLabels);
    QUARN_METHOD(UnpressAll);
    QUARN_METHOD(ResetGroup);
    QUARN_METHOD(DisposeGroup);
    QUARN_METHOD(UpdateFocus);
    QUARN_METHOD(get_Bounds);
    QUARN_METHOD(get_Width);
    QUARN_METHOD(SetWidth);
    QUARN_METHOD(GetCursor);
    QUARN_METHOD(SetCursor);
    QUARN_METHOD(GetContent);
    QUARN_METHOD(GetThemeContext);
    QUARN_METHOD(GrowWidth);
    QUARN_METHOD(GetMaxLabelWidth);
}

// --- construction ------------------------------------------------------------------

ScrollPanel::ScrollPanel(Ref<MapTheme> theme, bool growToFit, Ref<FocusGroup> group, float width)
    : ViewRect(0.0f, 0.0f, width, 0.0f), Content(New<SceneContainer>()), Items(New<ItemList>()),
      Labels(New<LabelList>())
{
    Theme = theme;
    // The layer indices are read once, here, so the application hooks must be able to supply the
    // stage layers before a panel is built.
    Ref<StageLayers> layers = g_ApplicationHooks.GetStageLayers();
    BackLayer = layers->GetLayer20Index();
    RowLayer = layers->GetLayer25Index();
    GrowToFit = growToFit;
    // A lent group may serve other panels too, so Clear, DisposeGroup and UpdateFocus pass it
    // over, while ResetGroup and UnpressAll still reach it. Without one, Group stays empty until
    // EnsureGroup makes it.
    if (group)
    {
        Group = group;
        OwnsGroup = false;
    }
    // Rows, bands and separators all hang below Content, so moving that one node aligns them
    // together.
    AddChild(Content);
    SetUpdateCallback(quarn::MakeDelegate(Ref<ScrollPanel>(this), &ScrollPanel::UpdateFocus));
}

// --- text rows ---------------------------------------------------------------------

Ref<TextLabel> ScrollPanel::NewKeyLabel(const StringKey& key, const Ref<FontSpec>& font, const Ref<ColorPair>& colour,
                                        bool wrap)
{
    // The label gets the panel's width as it is at this moment; a panel that grows later does not
    // rewrap its earlier labels.
    return New<TextLabel>(Theme, key, font, colour, wrap, RowLayer, kRowDepth, ViewRect.width,
                          BatchLabels ? Ref<SceneNode>(Content) : nullptr);
}

Ref<TextLabel> ScrollPanel::NewLiteralLabel(const LocalizedString& text, const Ref<FontSpec>& font,
                                            const Ref<ColorPair>& colour, bool wrap)
{
    // This constructor takes the width before the depth, the reverse of the key form above.
    return New<TextLabel>(Theme, text.locale, text.text, font, colour, wrap, RowLayer, ViewRect.width, kRowDepth,
                          BatchLabels ? Ref<SceneNode>(Content) : nullptr);
}

Ref<TextLabel> ScrollPanel::AddTextRow(StringKey key, Ref<FontSpec> font, Ref<ColorPair> colour, std::int32_t rowType,
                                       bool pixelSnap, bool wrap, float gapBefore, float gapAfter)
{
    Ref<TextLabel> label = NewKeyLabel(key, font, colour, wrap);
    // Entered in Labels as well as in Content, so that SetTheme and GetMaxLabelWidth find it.
    Labels->Add(label);
    PlaceRow(label, rowType, pixelSnap, gapBefore, gapAfter);
    return label;
}

Ref<TextLabel> ScrollPanel::AddLocalizedRow(LocalizedString text, Ref<FontSpec> font, Ref<ColorPair> colour,
                                            std::int32_t rowType, bool wrap, float gapBefore, float gapAfter)
{
    Ref<TextLabel> label = NewLiteralLabel(text, font, colour, wrap);
    Labels->Add(label);
    PlaceRow(label, rowType, false, gapBefore, gapAfter);
    return label;
}

Ref<TextLabel> ScrollPanel::AddLabel(LocalizedString text, Ref<FontSpec> font, bool wrap, float gapBefore,
                                     float gapAfter)
{
    return AddLocalizedRow(text, FontOr(font, kLabelFontSlot), Ink(), kRowBlock, wrap, gapBefore, gapAfter);
}

Ref<TextLabel> ScrollPanel::AddLabelKey(StringKey key, Ref<FontSpec> font, bool wrap, float gapBefore, float gapAfter)
{
    return AddTextRow(key, FontOr(font, kLabelFontSlot), Ink(), kRowBlock, false, wrap, gapBefore, gapAfter);
}

Ref<TextLabel> ScrollPanel::AddText(StringKey key, Ref<FontSpec> font, std::int32_t rowType, float gapBefore,
                                    float gapAfter)
{
    return AddTextRow(key, FontOr(font, kTextFontSlot), Ink(), rowType, false, false, gapBefore, gapAfter);
}

Ref<TextLabel> ScrollPanel::AddLocalizedText(LocalizedString text, Ref<FontSpec> font, std::int32_t rowType,
                                             float gapBefore, float gapAfter)
{
    return AddLocalizedRow(text, FontOr(font, kTextFontSlot), Ink(), rowType, false, gapBefore, gapAfter);
}

Ref<TextLabel> ScrollPanel::AddHeading(TextId id)
{
    Ref<TextLabel> label = AddText(StringKey::FromTextId(id), FontSlots::Get(kHeadingFontSlot), kRowBlock,
                                   kHeadingGapBefore, kHeadingGapAfter);
    // Has to follow AddText, because PlaceRow sets the anchor to (0, 1). With x left at 0 the
    // heading is centred on x = 0, not on the middle of the panel's width.
    label->set_AnchorX(0.5f);
    return label;
}

Ref<TextLabel> ScrollPanel::AddHeadingText(LocalizedString text)
{
    Ref<TextLabel> label =
        AddLocalizedText(text, FontSlots::Get(kHeadingFontSlot), kRowBlock, kHeadingGapBefore, kHeadingGapAfter);
    label->set_AnchorX(0.5f);
    return label;
}

Ref<TextLabel> ScrollPanel::AddCentredText(LocalizedString text)
{
    Ref<TextLabel> label =
        AddLocalizedText(text, FontSlots::Get(kSideTextFontSlot), kRowBlock, 0.0f, kSideTextGapAfter);
    // Centres on x = 0 by moving the label instead of its anchor: a text 80 wide goes from x = 0
    // to x = -40 and ends at 40.
    label->set_X(label->get_X() - label->GetTextRect().width / 2.0f);
    return label;
}

Ref<ScrollPanel::LabelList> ScrollPanel::AddRightText(LocalizedString text)
{
    Ref<TextLabel> label =
        AddLocalizedText(text, FontSlots::Get(kSideTextFontSlot), kRowBlock, 0.0f, kSideTextGapAfter);
    // Puts the right edge 10 to the left of x = 0: a text 80 wide starts at -90 and ends at -10.
    label->set_X(label->get_X() - (label->GetTextRect().width + kRightTextMargin));
    auto labels = New<LabelList>();
    labels->Add(label);
    return labels;
}

Ref<ScrollPanel::LabelList> ScrollPanel::AddPairText(LocalizedString left, LocalizedString right)
{
    // The value goes first, as an overlay that leaves Cursor alone; the left text then takes the
    // same row and moves Cursor for both. In the other order the value would land one row lower.
    Ref<TextLabel> value = AddLocalizedText(right, FontSlots::Get(kPairValueFontSlot), kRowOverlay, 0.0f, 0.0f);
    value->SetPosition(value->get_X() + kPairValueShiftX, value->get_Y() - kPairValueShiftY);
    Ref<LabelList> labels = AddRightText(left);
    labels->Add(value);
    return labels;
}

// --- row placement -----------------------------------------------------------------

void ScrollPanel::AssertOpen()
{
    // Alignment has already fixed the panel's height and offset, so a later row would be counted
    // in neither.
    DebugLog::Assert(IsOpen, "ScrollPanel: a row was added after the content was aligned; Clear the panel first");
}

// Places a label by its top left corner and moves Cursor according to rowType: kRowText by the
// height of the glyphs, kRowOverlay not at all, other types by the height of the text rectangle.
// Inside a band the row is only measured and Cursor goes back, so that the next row starts from
// the same place.
void ScrollPanel::PlaceRow(Ref<TextLabel> label, std::int32_t rowType, bool pixelSnap, float gapBefore, float gapAfter)
{
    AssertOpen();
    const float saved = Cursor;
    const bool advances = rowType != kRowOverlay;
    if (advances)
        EnsureGap(gapBefore);
    // Overlay rows widen the panel too, although they take no height.
    GrowWidth(label->GetTextRect().width);
    if (pixelSnap)
        label->set_PixelSnap(true);
    label->SetAnchor(0.0f, 1.0f);
    label->SetPosition(0.0f, -Cursor);
    if (rowType == kRowText)
        Cursor += TextRowHeight(label);
    else if (rowType != kRowOverlay)
        Cursor += label->GetTextRect().height;
    if (advances)
    {
        Cursor += gapAfter;
        LastGap = gapAfter;
    }
    Content->AddChild(label);
    if (Band > kNoBand)
    {
        // The band is as tall as its tallest row, gaps included: rows 20 and 30 high with no gap
        // before and a gap of 3 after each leave Band at 33. Cursor moves by that only when the
        // band closes.
        Band = std::max(Band, Cursor - saved);
        Cursor = saved;
        // The gap after the row is held in Band, and Cursor has gone back above it. Keeping it in
        // LastGap would make the next row of the band skip part of its own gap before.
        LastGap = 0.0f;
    }
}

float ScrollPanel::TextRowHeight(const Ref<TextLabel>& label)
{
    // Measures a single line by its tallest glyph quad, so the row follows the letters actually
    // shown; several lines fall back to the text rectangle. A missing font or text counts as 0
    // high.
    Ref<FontFace> face = label->get_Font();
    if (!face || !label->get_Text())
        return 0.0f;
    Ref<FontFace::LineArray> lines = face->LayoutText(label->get_Text(), label->spacing, label->get_RightToLeft());
    // A text that lays out to no line takes no room.
    if (!lines || lines->Length() == 0)
        return 0.0f;
    if (lines->Length() > 1)
        return label->GetTextRect().height;
    const LetterQuadLine& line = (*lines)[0];
    float tallest = 0.0f;
    for (std::int32_t i = 0; i < line.quadCount; ++i)
        tallest = std::max(tallest, (*line.quads)[i].rect.height);
    return tallest;
}

// --- spacing, bands and separators -------------------------------------------------

void ScrollPanel::EnsureGap(float amount)
{
    // Tops up the gap already in Cursor instead of adding a second one. With Cursor at 50 and
    // LastGap 4, asking for 12 adds 8 and gives 58, while asking for 3 adds nothing. At Cursor 0
    // nothing is added, so the first row starts at the very top. LastGap is not changed here: the
    // caller sets it once its row is placed.
    if (Cursor != 0.0f && amount > LastGap)
        Cursor += amount - LastGap;
}

void ScrollPanel::AddGap(float amount)
{
    // Added in full whatever gap came before, even at the top of the panel. Recording it lets the
    // next EnsureGap count it.
    Cursor += amount;
    LastGap = amount;
}

void ScrollPanel::BeginBand()
{
    // Bands do not nest: one still open is closed first, without a background. Band at 0 then
    // means open but empty, while a negative value means no band.
    EndBand();
    // A gap left before the band is treated as used up, so the first row in it adds its own gap
    // before in full.
    LastGap = 0.0f;
    Band = 0.0f;
}

void ScrollPanel::EndBand()
{
    CloseBand(nullptr);
}

void ScrollPanel::EndBand(Color32 colour)
{
    CloseBand(&colour);
}

void ScrollPanel::CloseBand(const Color32* colour)
{
    // Closing with no band open changes nothing, so EndBand may be called twice.
    if (Band < 0.0f)
        return;
    if (Band > 0.0f && colour)
    {
        // The background is as wide as the panel is now; rows that widen the panel later do not
        // stretch it.
        const float width = ViewRect.width;
        auto path = New<PointPath>(true);
        path->AddPoint(0.0f, 0.0f);
        path->AddPoint(width, 0.0f);
        path->AddPoint(width, -Band);
        path->AddPoint(0.0f, -Band);
        // When no mesh comes back the band is left without a background but still takes its height
        // below.
        if (Ref<MeshData> mesh = path->CreateFill(PointPath::kFillFanFromCentre, nullptr, false))
        {
            auto background = New<MeshNode>(mesh, BackLayer, kBandDepth, nullptr);
            // Cursor still stands at the band's top here, so the shape reaches from there down to
            // -Cursor - Band. The background has to be placed before Cursor moves on.
            background->set_Y(-Cursor);
            background->set_Color(*colour);
            Content->AddChild(background);
        }
    }
    Cursor += Band;
    // The gaps of the band's rows are part of Band, so the next row is owed its whole gap before.
    LastGap = 0.0f;
    Band = kNoBand;
}

void ScrollPanel::AddSeparator(float inset, float gapBefore, float gapAfter)
{
    AssertOpen();
    EnsureGap(gapBefore);
    auto path = New<PointPath>(false);
    // A positive inset lengthens the line: with a panel 200 wide and an inset of 5 it runs from -5
    // to 205. A negative one shortens it.
    path->AddPoint(-inset, 0.0f);
    path->AddPoint(ViewRect.width + inset, 0.0f);
    auto style = New<DashParams>(kSeparatorStyle[0], kSeparatorStyle[1], kSeparatorStyle[2], kSeparatorStyle[3],
                                 kSeparatorStyle[4], kSeparatorStyle[5]);
    // No stroke for a line of no length: the row still takes its gaps.
    if (Ref<MeshData> mesh = path->CreateStroke(style, kSeparatorAlignment, true, nullptr, true, 0.0f))
    {
        auto line = New<MeshNode>(mesh, RowLayer, kRowDepth, nullptr);
        line->set_Color(Ink()->Resolve(Theme));
        line->set_Y(-Cursor);
        Content->AddChild(line);
    }
    // The line's own thickness takes no room; only the gaps around it move Cursor.
    Cursor += gapAfter;
    LastGap = gapAfter;
}

// --- free placement ----------------------------------------------------------------

void ScrollPanel::AdoptItem(const Ref<Widget>& widget)
{
    // Items is the list that SetTheme and set_InputLocked walk. The lock is handed over at once
    // because set_InputLocked only reaches widgets already listed; this way a widget added to a
    // locked panel starts locked.
    Content->AddChild(widget);
    Items->Add(widget);
    widget->set_InputLocked(InputLocked);
}

void ScrollPanel::AddItemAt(Ref<Widget> widget, float x, float y)
{
    // There is no open check here: items at fixed places may join after alignment, since they
    // change neither Cursor nor the panel's width.
    AdoptItem(widget);
    widget->SetPosition(x, y);
}

void ScrollPanel::AddLabelAt(Ref<TextLabel> label, float x, float y)
{
    Content->AddChild(label);
    Labels->Add(label);
    label->SetPosition(x, y);
}

Ref<ProgressPie> ScrollPanel::AddProgressPie(float x, float y, float radius)
{
    auto pie = quarn::New<ProgressPie>(x, y, radius);
    // The pie joins neither Items nor Labels, so the panel's lock and theme changes are not passed
    // to it.
    Content->AddChild(pie);
    return pie;
}

void ScrollPanel::RemoveItem(Ref<Widget> widget)
{
    // Rows below keep their places, because Cursor is not moved back.
    Content->RemoveChild(widget);
    Items->Remove(widget);
}

// --- button style flags ------------------------------------------------------------

std::int32_t ScrollPanel::ButtonFontSlot(std::int32_t flags, bool mobile)
{
    // The first listed bit found decides, so the table's order settles mixed flags: 0x110 matches
    // 0x100 before 0x10 and gives slot 7 on desktop and 2 on mobile. Flags of 0 match nothing and
    // give 8 and 6.
    for (const FontChoice& choice : kButtonFontChoices)
        if ((flags & choice.bit) != 0)
            return mobile ? choice.mobileSlot : choice.desktopSlot;
    return mobile ? kMobileDefaultFontSlot : kDesktopDefaultFontSlot;
}

std::int32_t ScrollPanel::ButtonTextEntry(std::int32_t flags)
{
    return (flags & kMutedBit) != 0 ? kMutedCaptionEntry : kCaptionEntry;
}

std::int32_t ScrollPanel::ButtonBackEntry(std::int32_t flags)
{
    // Muted is tested first: flags 0x06 give entry 6, while 0x02 alone gives 7 and 0 gives 3.
    if ((flags & kMutedBit) != 0)
        return kMutedBackEntry;
    return (flags & kQuietBackBit) != 0 ? kQuietBackEntry : kBackEntry;
}

Ref<FontSpec> ScrollPanel::ButtonFont(std::int32_t flags)
{
    return FontSlots::Get(ButtonFontSlot(flags, BuildSwitches::kIsMobileBuild));
}

Ref<ColorPair> ScrollPanel::ButtonTextColour(std::int32_t flags)
{
    return UiPalette::Get(ButtonTextEntry(flags));
}

Ref<ColorPair> ScrollPanel::ButtonBackColour(std::int32_t flags)
{
    return UiPalette::Get(ButtonBackEntry(flags));
}

// --- button rows -------------------------------------------------------------------

namespace
{

// The height of one line of the font's face for the current language: what
// icons and switches beside text of that font are sized by. A null font spec
// raises NullReferenceException.
float FaceSize(const Ref<FontSpec>& font)
{
    return font->GetFaceSize(LocalisationManager::GetInstance()->GetCurrentTable());
}

}  // namespace

// Shared last step of the text, icon, pulse and toggle button rows. The caller must have finished
// everything that affects the button's size, since its bounds are read once, before it is moved.
void ScrollPanel::PlaceButtonRow(Ref<TextButton> button, Ref<ButtonTouchHandler> handler)
{
    AssertOpen();
    const Rect bounds = button->GetBounds();
    // The sum is the button's right edge measured from its origin, so the part left of x = 0 does
    // not widen the panel.
    GrowWidth(bounds.width + bounds.x);
    const float gap = kButtonRowGap.Get();
    // Neighbouring buttons share one gap. On desktop, two buttons 40 high starting from Cursor 50
    // with LastGap 0 take Cursor to 54, then 98, then 142: the second finds LastGap at 4 and adds
    // nothing before itself.
    EnsureGap(gap);
    // With bounds.y at -20 and Cursor at 100 the origin goes to -120, which for a button 40 high
    // is half its height below the row's top.
    button->SetPosition(0.0f, bounds.y - Cursor);
    Cursor += bounds.height + gap;
    LastGap = gap;
    if (handler)
        button->add_Activated(handler);
    AdoptItem(button);
}

Ref<TextButton> ScrollPanel::AddButton(StringKey caption, std::int32_t flags, Ref<IconWidget> sideIcon,
                                       Ref<ButtonTouchHandler> handler, std::int32_t key, std::int32_t depth,
                                       float anchorX)
{
    // Checked ahead of EnsureGroup and the button's constructor, so a closed panel is reported
    // before either runs; PlaceButtonRow checks again.
    AssertOpen();
    auto button = New<TextButton>(Theme, caption, ButtonFont(flags), ButtonTextColour(flags), ButtonBackColour(flags),
                                  sideIcon, EnsureGroup(), anchorX, kButtonAnchorY, depth);
    button->set_Key(key);
    PlaceButtonRow(button, handler);
    return button;
}

Ref<TextButton> ScrollPanel::AddIconButtonRow(Ref<IconWidget> icon, std::int32_t flags, Ref<IconWidget> secondIcon,
                                              Ref<ButtonTouchHandler> handler, float anchorX)
{
    AssertOpen();
    // Resized before the button is built around it, so the bounds PlaceButtonRow reads are those
    // of the final icon.
    icon->SetSize(FaceSize(ButtonFont(flags)));
    auto button = New<TextButton>(Theme, icon, ButtonBackColour(flags), secondIcon, EnsureGroup(), kIconButtonDepth,
                                  anchorX, kButtonAnchorY);
    PlaceButtonRow(button, handler);
    return button;
}

Ref<PulseButton> ScrollPanel::AddPulseButtonRow(std::int32_t flags, Ref<ButtonTouchHandler> handler, float anchorX)
{
    AssertOpen();
    // This row has no caption; the font chosen by the flags serves only as the measure for the
    // icon.
    const float size = FaceSize(ButtonFont(flags));
    auto icon = New<IconWidget>(Theme, IconWidget::kVideoCamera, UiPalette::Get(kPulseIconEntry), false,
                                kIconButtonDepth, size);
    auto button = New<PulseButton>(Theme, icon, ButtonBackColour(flags), EnsureGroup(), anchorX, kButtonAnchorY);
    PlaceButtonRow(button, handler);
    return button;
}

Ref<ToggleTextButton> ScrollPanel::AddToggleButton(StringKey caption, Ref<ColorPair> selected, std::int32_t flags,
                                                   Ref<ButtonTouchHandler> handler, std::int32_t key, float anchorX)
{
    AssertOpen();
    auto button = New<ToggleTextButton>(Theme, caption, ButtonFont(flags), ButtonTextColour(flags),
                                        ButtonBackColour(flags), selected, EnsureGroup(), anchorX, kButtonAnchorY);
    button->set_Key(key);
    PlaceButtonRow(button, handler);
    return button;
}

// --- control rows ------------------------------------------------------------------

Ref<FocusGroup> ScrollPanel::EnsureGroup()
{
    // Made on first use, so a panel of plain text has no group and the state methods below must
    // allow for null. A group lent to the constructor is returned as it is.
    if (!Group)
        Group = New<FocusGroup>();
    return Group;
}

Ref<IconButton> ScrollPanel::AddIconButton(Ref<IconWidget> icon, Ref<ButtonTouchHandler> handler, std::int32_t key,
                                           float touchMargin)
{
    AssertOpen();
    auto button = New<IconButton>(icon, EnsureGroup(), touchMargin);
    button->set_Key(key);
    const Rect bounds = button->GetBounds();
    GrowWidth(bounds.width + bounds.x);
    // Only y is set and no gap is added: the button takes just the height of its bounds.
    button->set_Y(bounds.y - Cursor);
    Cursor += bounds.height;
    if (handler)
        button->add_Activated(handler);
    AdoptItem(button);
    return button;
}

Ref<TextLabel> ScrollPanel::NewCaption(TextId caption, std::int32_t fontSlot, std::int32_t colourEntry,
                                       std::int32_t depth)
{
    // Captions are made without wrapping, so their size does not depend on the panel's width.
    return New<TextLabel>(Theme, StringKey::FromTextId(caption), FontSlots::Get(fontSlot), UiPalette::Get(colourEntry),
                          false, RowLayer, depth, 0.0f, nullptr);
}

// Two layouts share this row. With captionBeside the caption is attached to the switch and the row
// takes one caption height plus the gap. Otherwise the caption is a child of Content, ending at x
// = 0 by default, with the switch to its right, and the row takes two caption heights plus the
// gap. For a caption 20 high that is 32 against 52. A negative anchorX asks for the layout's
// default.
Ref<CheckSwitch> ScrollPanel::AddSwitchRow(TextId caption, bool captionBeside, bool on, Ref<SwitchHandler> handler,
                                           bool enabled, std::int32_t depth, float anchorX)
{
    AssertOpen();
    EnsureGap(kSwitchRowGap);
    const std::int32_t fontSlot = captionBeside ? kSwitchCaptionFontBeside : kSwitchCaptionFontBefore.Get();
    Ref<TextLabel> label = NewCaption(caption, fontSlot, enabled ? kInkEntry : kDisabledCaptionEntry, depth);
    Labels->Add(label);
    // Captions before the switch end at x = 0, captions beside it start there.
    if (anchorX < 0.0f)
        anchorX = captionBeside ? 0.0f : 1.0f;
    const float face = FaceSize(label->GetFont());
    auto check = New<CheckSwitch>(Theme, on, EnsureGroup(), depth,
                                  face * (captionBeside ? kSwitchSizeBeside : kSwitchSizeBefore));
    check->set_IsEnabled(enabled);
    const float captionHeight = label->GetTextRect().height;
    label->SetAnchor(anchorX, 1.0f);
    float placedWidth = 0.0f;
    if (captionBeside)
    {
        label->SetPosition(0.0f, captionHeight / 2.0f);
        check->AttachCaption(label);
        // Lines the switch up by anchorX: with bounds 100 wide, anchor 0 gives x = 50, 0.5 gives 0
        // and 1 gives -50. The width is read after AttachCaption, so it includes what the caption
        // added.
        const float x = (0.5f - anchorX) * check->get_Bounds().width;
        check->SetPosition(x, -(kSwitchBesideDrop * captionHeight) - Cursor);
        label->set_X(x + kControlGap - kSwitchBesideCaptionShift * anchorX);
        // The caption moved after its attachment widened the bounds: cover
        // it where it stands now, so a tap on any part of it switches. The
        // panel keeps the width the switch was placed by.
        placedWidth = check->get_Bounds().width;
        check->FitBoundsToCaption(label);
        Cursor += captionHeight + kSwitchRowGap;
    }
    else
    {
        label->SetPosition(0.0f, -Cursor);
        Content->AddChild(label);
        // Half the width plus the indent puts the left edge of a switch centred on its origin at
        // kControlIndent; half the caption's height brings it level with the caption's middle.
        check->SetPosition(check->get_Bounds().width / 2.0f + kControlIndent, -(captionHeight / 2.0f) - Cursor);
        placedWidth = check->get_Bounds().width;
        Cursor += 2.0f * captionHeight + kSwitchRowGap;
    }
    if (handler)
        check->add_Switched(handler);
    // Must equal the gap just added to Cursor, because EnsureGap and UpdateContentPosition both
    // count on it being the trailing part of Cursor.
    LastGap = kSwitchRowGap;
    GrowWidth(placedWidth);
    AdoptItem(check);
    return check;
}

Ref<IconSwitch> ScrollPanel::AddIconSwitchRow(Ref<IconWidget> icon, bool on, Ref<SwitchHandler> handler, bool enabled)
{
    AssertOpen();
    EnsureGap(kSwitchRowGap);
    auto toggle = New<IconSwitch>(Theme, icon, on, EnsureGroup());
    toggle->set_IsEnabled(enabled);
    const Rect bounds = toggle->get_Bounds();
    toggle->SetPosition(bounds.width / 2.0f + kControlIndent, -Cursor);
    if (handler)
        toggle->add_Switched(handler);
    Cursor += bounds.height + kSwitchRowGap;
    LastGap = kSwitchRowGap;
    GrowWidth(bounds.width);
    AdoptItem(toggle);
    return toggle;
}

Ref<DotSwitch> ScrollPanel::AddDotSwitchRow(TextId caption, bool on, Ref<SwitchHandler> handler)
{
    AssertOpen();
    EnsureGap(kDotRowGap);
    Ref<TextLabel> label = NewCaption(caption, kDotCaptionFontSlot, kInkEntry, kRowDepth);
    Labels->Add(label);
    const float captionHeight = label->GetTextRect().height;
    auto dot = New<DotSwitch>(Theme, on, EnsureGroup(), FaceSize(label->GetFont()) * kDotSize);
    // The width is read here before the caption is attached, and again for GrowWidth afterwards.
    // The dot's place therefore does not depend on the caption, while the panel's width takes the
    // bounds as they are with it.
    dot->SetPosition(dot->get_Bounds().width / 2.0f + kControlIndent, -(captionHeight / 2.0f) - Cursor);
    dot->AttachCaption(label);
    if (handler)
        dot->add_Switched(handler);
    Cursor += 2.0f * captionHeight + kDotRowGap;
    LastGap = kDotRowGap;
    GrowWidth(dot->get_Bounds().width);
    AdoptItem(dot);
    return dot;
}

Ref<StepperControl> ScrollPanel::AddStepperRow(TextId caption, Ref<StepperHandler> handler, bool enabled,
                                               std::int32_t depth)
{
    AssertOpen();
    // The stepper's constructor takes no group; this call only sees to it that the panel has one.
    EnsureGroup();
    EnsureGap(kStepperRowGap);
    Ref<TextLabel> label =
        NewCaption(caption, kStepperCaptionFontSlot, enabled ? kInkEntry : kDisabledCaptionEntry, depth);
    Labels->Add(label);
    label->SetAnchor(1.0f, 1.0f);
    label->SetPosition(0.0f, -Cursor);
    Content->AddChild(label);
    const float captionHeight = label->GetTextRect().height;
    auto stepper = New<StepperControl>(Theme, depth, kStepperWidth);
    stepper->set_IsEnabled(enabled);
    stepper->SetPosition(stepper->get_Bounds().width / 2.0f + kControlIndent, -(captionHeight / 2.0f) - Cursor);
    if (handler)
        stepper->add_Changed(handler);
    // Two caption heights, as in the switch rows with the caption in front; the panel's width is
    // left as it is.
    Cursor += 2.0f * captionHeight + kStepperRowGap;
    LastGap = kStepperRowGap;
    AdoptItem(stepper);
    return stepper;
}

Ref<TextLabel> ScrollPanel::AddFooter(StringKey caption, Ref<FontSpec> font, Ref<ButtonTouchHandler> handler)
{
    // The footer hangs below the panel's measured content: it leaves Cursor alone, so the height
    // used for alignment does not include its text or its button.
    AssertOpen();
    // Wraps at the fixed kFooterWrap instead of the panel's width.
    auto label = New<TextLabel>(Theme, caption, font, Ink(), true, RowLayer, kRowDepth, kFooterWrap, nullptr);
    label->SetAnchor(0.5f, 1.0f);
    // Centred on the width the panel has now, so the footer has to come after the rows that widen
    // the panel.
    label->SetPosition(ViewRect.width / 2.0f, -Cursor);
    Content->AddChild(label);
    Labels->Add(label);
    if (handler)
    {
        auto button =
            New<TextButton>(Theme, StringKey::FromTextId(kFooterButtonCaption), ButtonFont(kFooterButtonFlags),
                            ButtonTextColour(kFooterButtonFlags), ButtonBackColour(kFooterButtonFlags), nullptr,
                            EnsureGroup(), 0.5f, 1.0f, kRowDepth);
        button->add_Activated(handler);
        // The panel adopts the gate and not the button itself. The gate passes the input lock on
        // to the button and hides it until the platform state allows it.
        auto gate = New<PlatformGatedContainer>(button);
        // With Cursor at 300 and a footer text 40 high the gate goes to y = -354, so the button
        // moves down as the text wraps onto more lines.
        gate->SetPosition(ViewRect.width / 2.0f, -Cursor - label->GetTextRect().height - kFooterButtonDrop);
        AdoptItem(gate);
    }
    // The footer is the panel's last row: the cursor stays.
    return label;
}

// --- free items --------------------------------------------------------------------

template <class T>
Ref<T> ScrollPanel::AdoptFreeButton(const Ref<T>& button, const Ref<ButtonTouchHandler>& handler)
{
    // The button is given no position and takes no row, so it is up to the caller to move it to
    // its place.
    if (handler)
        button->add_Activated(handler);
    AdoptItem(button);
    return button;
}

Ref<EmblemButton> ScrollPanel::AddEmblemButton(Ref<ButtonTouchHandler> handler)
{
    AssertOpen();
    return AdoptFreeButton(New<EmblemButton>(Theme, EnsureGroup()), handler);
}

Ref<TickButton> ScrollPanel::AddTickButton(std::int32_t depth, Ref<ButtonTouchHandler> handler, float size)
{
    AssertOpen();
    return AdoptFreeButton(New<TickButton>(Theme, depth, EnsureGroup(), size), handler);
}

Ref<PopIconButton> ScrollPanel::AddPopIconButton(std::int32_t iconKind, Ref<ButtonTouchHandler> handler, float size)
{
    AssertOpen();
    return AdoptFreeButton(New<PopIconButton>(Theme, iconKind, EnsureGroup(), size), handler);
}

Ref<MapCard> ScrollPanel::AddMapCard(Ref<MapDefinition> map, Ref<ButtonTouchHandler> handler)
{
    AssertOpen();
    return AdoptFreeButton(New<MapCard>(Theme, map, EnsureGroup()), handler);
}

Ref<SnapScroller> ScrollPanel::AddSnapScroller(float startX, float startY, float endX, float endY)
{
    AssertOpen();
    // As with the stepper, the group is ensured but not passed on.
    EnsureGroup();
    auto scroller = New<SnapScroller>(startX, startY, endX, endY);
    AdoptItem(scroller);
    return scroller;
}

// --- alignment and state -----------------------------------------------------------

void ScrollPanel::UpdateContentPosition(float fx, float fy)
{
    // Takes effect once per filling: a second call before Clear leaves the first alignment in
    // place, so a panel aligned by its builder keeps that alignment when a layer adds it.
    if (!IsOpen)
        return;
    // The gap after the last row is not content.
    const float height = Cursor - LastGap;
    // With width 200, Cursor 108, LastGap 8 and both fractions at 0.5, the height is 100 and the
    // rectangle becomes (-100, -50, 200, 100). A band must be closed before this, since its height
    // is not in Cursor until then.
    ViewRect.x = -(ViewRect.width * fx);
    ViewRect.y = -(height * fy);
    ViewRect.height = height;
    // ViewRect counts y downwards and nodes count it upwards, hence the sign: in that example
    // Content goes to (-100, 50) and its rows run down to -50.
    Content->SetPosition(ViewRect.x, -ViewRect.y);
    IsOpen = false;
}

void ScrollPanel::Clear()
{
    // ViewRect.width is not reset, so a panel that has grown keeps its width and new labels are
    // made with it. The input lock also stays and is handed to the items added next.
    Content->RemoveAllChildren();
    // A lent group may hold members of other panels and is left alone. An owned one is emptied but
    // kept, so the next rows use the same object.
    if (OwnsGroup && Group)
        Group->Clear();
    Items->Clear();
    Labels->Clear();
    IsOpen = true;
    Cursor = 0.0f;
    LastGap = 0.0f;
    Band = kNoBand;
}

void ScrollPanel::SetTheme(Ref<MapTheme> theme)
{
    // Separators and band backgrounds are in neither list; their colours are fixed when they are
    // made.
    for (const Ref<Widget>& item : *Items)
        item->SetTheme(theme);
    for (const Ref<TextLabel>& label : *Labels)
        label->SetTheme(theme);
}

void ScrollPanel::set_InputLocked(bool locked)
{
    if (locked == InputLocked)
        return;
    InputLocked = locked;
    // Unlocking turns focus handling on whatever FocusActive held before, so a caller that wants
    // it off has to switch it off again after unlocking.
    FocusActive = !locked;
    for (const Ref<Widget>& item : *Items)
        item->set_InputLocked(locked);
}

void ScrollPanel::UnpressAll()
{
    // Acts on a lent group as well, and so on members that other panels have put in it.
    if (Group)
        Group->UnpressAll();
}

void ScrollPanel::ResetGroup(bool keepSelection)
{
    if (Group)
        Group->ClearFocus(keepSelection);
}

void ScrollPanel::DisposeGroup()
{
    // A lent group is left to its lender. The panel keeps its reference to an owned group after
    // the members are released.
    if (OwnsGroup && Group)
        Group->ReleaseMembers();
}

void ScrollPanel::UpdateFocus()
{
    // Runs as the panel's update callback. Skipping a lent group keeps panels that share one from
    // each updating it, so its lender has to do that.
    if (FocusActive && OwnsGroup && Group)
        Group->UpdateFocus();
}

void ScrollPanel::GrowWidth(float width)
{
    // A width of 0 or less counts as not set, so the first row measured sets it even when
    // GrowToFit is off. Once it is 200, a row 250 wide changes it only with GrowToFit, and a
    // narrower row never shrinks it.
    if (ViewRect.width <= 0.0f || (GrowToFit && width > ViewRect.width))
        ViewRect.width = width;
}

float ScrollPanel::GetMaxLabelWidth()
{
    // Covers captions, footers and labels at fixed places too, since they all enter Labels. A
    // panel without labels gives 0.
    float widest = 0.0f;
    for (const Ref<TextLabel>& label : *Labels)
        widest = std::max(widest, label->GetTextRect().width);
    return widest;
}

}  // namespace Game

QUARN_DEFINE(Game::ScrollPanel);
