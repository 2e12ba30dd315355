#pragma once
// ScrollPanel: the vertical list panel that nearly every menu page, settings
// page, popup and leaderboard is built from. A screen makes a panel with a
// width, appends rows from top to bottom (text rows, separators, coloured
// bands, spacing, widgets), then calls UpdateContentPosition once to align
// the finished content about the panel's origin. It does not scroll by
// touch: the position it applies is an alignment by two fractions.
//
//   auto panel = quarn::New<ScrollPanel>(theme, true, nullptr, 0.0f);
//   panel->AddHeading(TextId::Play);
//   panel->AddLabel(paragraph, nullptr, true, 0.0f, 12.0f);
//   panel->AddSeparator(10.0f, 12.0f, 12.0f);
//   panel->UpdateContentPosition(0.5f, 0.5f);
//
// Layout (every row is a child of Content; y grows upwards):
// - One cursor says how far below the top the next row starts; a row is
//   placed at y = -Cursor with its top-left corner there (anchor (0, 1)).
// - Gap rule, before every advancing row: the larger of the previous row's
//   gap after (LastGap) and this row's gap before separates them, never
//   their sum; the first row of a panel (cursor 0) gets no gap before it.
// - Row types: 0 advances by the text's height (a single line by its
//   tallest glyph box, several lines by the label's height, no line at all
//   by nothing); 1 by the label's height; 2 overlays and does not advance
//   (no gap rule, no gap after).
// - Bands: between BeginBand and EndBand every row starts at the band's top
//   and the band is as tall as its tallest row with that row's gap after;
//   EndBand with a colour draws it behind the rows (BackLayer, depth 0),
//   without one only advances.
// - The width grows to the widest row when GrowToFit is set, and from 0 in
//   any case (GrowWidth).
// - UpdateContentPosition(fx, fy) aligns once: ViewRect becomes
//   (-width·fx, -h·fy, width, h) with h the cursor less the last gap after,
//   Content moves to (ViewRect.x, -ViewRect.y), and the panel closes. A
//   closed panel ignores further alignments until Clear opens it again.
// - Rows added to a closed panel fail a DebugLog assertion (silent in this
//   build) and are added at the cursor all the same.
// - Items (the panel's widgets) take the panel's input lock; the panel runs
//   its own focus group's focus update every frame while FocusActive.
// - Control rows make the panel's own focus group when it has none yet
//   (the group's shortcut dispatch then reaches their keys), create their
//   widget with the panel's theme and group, put the caller's handler on
//   its activation (Activated), switch (Switched) or value (Changed) event
//   and add it to Content and Items with the panel's input lock.
// - Button rows (PlaceButtonRow): the button's style comes from a flag word
//   (ButtonFont, ButtonTextColour, ButtonBackColour); its top edge goes to
//   the cursor at x 0 and rows of buttons keep the gap rule with 8 (4 on
//   desktop) before and after each.
// - Control column: switches and the stepper are centred half their width
//   plus kControlIndent right of x = 0, with their captions ending at x = 0
//   (or, with the caption beside, inside the switch). Switch rows keep a
//   gap of 12, dot switch rows 4, the stepper 8.
// - The footer (AddFooter) is the last row: it does not move the cursor.
// - Free items (AddEmblemButton, AddTickButton, AddPopIconButton,
//   AddSnapScroller) keep their own position and the cursor.
// - A null font spec in the slot a flag word chooses raises
//   NullReferenceException in the rows that size an icon by it.
// Needs AppMain's stage layers at construction (BackLayer, RowLayer). Main
// thread only.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/UI/Widgets/Buttons/EmblemButton.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"
#include "Game/UI/Widgets/Buttons/MapCard.h"
#include "Game/UI/Widgets/Buttons/PopIconButton.h"
#include "Game/UI/Widgets/Buttons/PulseButton.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Buttons/TickButton.h"
#include "Game/UI/Widgets/Buttons/ToggleTextButton.h"
#include "Game/UI/Widgets/Controls/SnapScroller.h"
#include "Game/UI/Widgets/Controls/StepperControl.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Core/Widget.h"
#include "Game/UI/Widgets/Switches/CheckSwitch.h"
#include "Game/UI/Widgets/Switches/DotSwitch.h"
#include "Game/UI/Widgets/Switches/IconSwitch.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class ProgressPie;

class ScrollPanel : public SceneContainer
{
public:
    using ItemList = quarn::List<quarn::Ref<Widget>>;
    using LabelList = quarn::List<quarn::Ref<TextLabel>>;

    // Row types of PlaceRow.
    static constexpr std::int32_t kRowText = 0;
    static constexpr std::int32_t kRowBlock = 1;
    static constexpr std::int32_t kRowOverlay = 2;
    // A switch or stepper is centred half its width plus this right of the
    // panel's left edge; this far from its caption.
    static constexpr float kControlIndent = 40.0f;
    static constexpr float kControlGap = 10.0f;
    static constexpr float kLargeSpace = 75.0f;
    // The footer's wrap width (a leaderboard list's width) and its button.
    static constexpr float kFooterWrap = 620.0f;
    static constexpr TextId kFooterButtonCaption = TextId::ShowMore;
    static constexpr std::int32_t kFooterButtonFlags = 0x11;
    // Band while no band is open.
    static constexpr float kNoBand = -1.0f;

    std::int32_t BackLayer = 0;
    std::int32_t RowLayer = 0;
    OmbraEngine::Rect ViewRect;
    bool GrowToFit = false;
    quarn::Ref<SceneContainer> Content;
    quarn::Ref<MapTheme> Theme;
    quarn::Ref<FocusGroup> Group;
    bool OwnsGroup = true;
    quarn::Ref<ItemList> Items;
    quarn::Ref<LabelList> Labels;
    bool IsOpen = true;
    float Cursor = 0.0f;
    float LastGap = 0.0f;
    float Band = kNoBand;
    bool InputLocked = false;
    bool FocusActive = true;
    bool BatchLabels = false;

    // A group given here is the panel's but not its own: the panel neither
    // clears nor releases it, nor runs its focus update.
    ScrollPanel(quarn::Ref<MapTheme> theme, bool growToFit, quarn::Ref<FocusGroup> group, float width);

    // ---- Text rows (each returns its label) ----
    quarn::Ref<TextLabel> AddTextRow(StringKey key, quarn::Ref<FontSpec> font, quarn::Ref<ColorPair> colour,
                                     std::int32_t rowType, bool pixelSnap, bool wrap, float gapBefore, float gapAfter);
    quarn::Ref<TextLabel> AddLocalizedRow(LocalizedString text, quarn::Ref<FontSpec> font, quarn::Ref<ColorPair> colour,
                                          std::int32_t rowType, bool wrap, float gapBefore, float gapAfter);
    // Row type 1 in ink (palette entry 2), font slot 21 when none is given.
    quarn::Ref<TextLabel> AddLabel(LocalizedString text, quarn::Ref<FontSpec> font, bool wrap, float gapBefore,
                                   float gapAfter);
    quarn::Ref<TextLabel> AddLabelKey(StringKey key, quarn::Ref<FontSpec> font, bool wrap, float gapBefore,
                                      float gapAfter);
    // Unwrapped, in ink, font slot 0 when none is given.
    quarn::Ref<TextLabel> AddText(StringKey key, quarn::Ref<FontSpec> font, std::int32_t rowType, float gapBefore,
                                  float gapAfter);
    quarn::Ref<TextLabel> AddLocalizedText(LocalizedString text, quarn::Ref<FontSpec> font, std::int32_t rowType,
                                           float gapBefore, float gapAfter);
    // Font slot 11, gaps 20 and 3, centred on x = 0 (anchor x 0.5).
    quarn::Ref<TextLabel> AddHeading(TextId id);
    quarn::Ref<TextLabel> AddHeadingText(LocalizedString text);
    // Font slot 17, gaps 0 and 3, moved left by half its width.
    quarn::Ref<TextLabel> AddCentredText(LocalizedString text);
    // Font slot 17, gaps 0 and 3, ending 10 left of x = 0; a new list of it.
    quarn::Ref<LabelList> AddRightText(LocalizedString text);
    // The right text (font slot 19, an overlay row 10 right and 3 down of
    // the row's top), then the left one as AddRightText; both in the list.
    quarn::Ref<LabelList> AddPairText(LocalizedString left, LocalizedString right);
    void PlaceRow(quarn::Ref<TextLabel> label, std::int32_t rowType, bool pixelSnap, float gapBefore, float gapAfter);

    // ---- Spacing, bands and separators ----
    void AddSpace(float amount) { Cursor += amount; }
    void AddLargeSpace() { Cursor += kLargeSpace; }
    void EnsureGap(float amount);
    void AddGap(float amount);
    void BeginBand();
    void EndBand();
    void EndBand(OmbraEngine::Color32 colour);
    // A dashed line from inset left of the panel to inset right of it.
    void AddSeparator(float inset, float gapBefore, float gapAfter);

    // ---- Free placement ----
    void AddItemAt(quarn::Ref<Widget> widget, float x, float y);
    void AddLabelAt(quarn::Ref<TextLabel> label, float x, float y);
    // A progress pie of the radius at (x, y), in Content only (no widget).
    quarn::Ref<ProgressPie> AddProgressPie(float x, float y, float radius);
    void RemoveItem(quarn::Ref<Widget> widget);

    // ---- Button style flags ----
    // Caption font bits, tested in this order, the first set one deciding:
    // 0x40 slot 4, 0x80 slot 3, 0x100 slot 2, 0x200 slot 1, 0x10 slot 8,
    // 0x08 slot 11; none set, slot 6. On desktop 0x40 and 0x80 give the
    // default (slot 8, as none set does) and 0x100 and 0x200 slot 7.
    // Colour bits: 0x04 a muted caption (entry 7, not 1) and background
    // (entry 6); 0x02 a quiet background (entry 7, not 3), which 0x04 beats.
    //
    // The font slot of the flags for a mobile or a desktop build.
    static std::int32_t ButtonFontSlot(std::int32_t flags, bool mobile);
    // The UiPalette entries of the flags.
    static std::int32_t ButtonTextEntry(std::int32_t flags);
    static std::int32_t ButtonBackEntry(std::int32_t flags);
    // The three choices for this build.
    static quarn::Ref<FontSpec> ButtonFont(std::int32_t flags);
    static quarn::Ref<ColorPair> ButtonTextColour(std::int32_t flags);
    static quarn::Ref<ColorPair> ButtonBackColour(std::int32_t flags);

    // ---- Button rows ----
    // Places a made button as the next row (its top edge at the cursor,
    // x 0, the gap rule with the row gap before and after it), widens the
    // panel by the button's right edge, puts the handler (when given) on
    // Activated and adopts the button.
    void PlaceButtonRow(quarn::Ref<TextButton> button, quarn::Ref<ButtonTouchHandler> handler);
    // A text button of the caption in the flags' style with the side icon
    // (or none) and the key (0: none), anchored (anchorX, 0.5).
    quarn::Ref<TextButton> AddButton(StringKey caption, std::int32_t flags, quarn::Ref<IconWidget> sideIcon,
                                     quarn::Ref<ButtonTouchHandler> handler, std::int32_t key, std::int32_t depth,
                                     float anchorX);
    // An icon-only text button on the flags' background; the icon is sized
    // to the flags' font's face size.
    quarn::Ref<TextButton> AddIconButtonRow(quarn::Ref<IconWidget> icon, std::int32_t flags,
                                            quarn::Ref<IconWidget> secondIcon, quarn::Ref<ButtonTouchHandler> handler,
                                            float anchorX);
    // The pulsing record button: a video camera icon (UiPalette entry 1) of
    // the flags' font's face size on the flags' background.
    quarn::Ref<PulseButton> AddPulseButtonRow(std::int32_t flags, quarn::Ref<ButtonTouchHandler> handler,
                                              float anchorX);
    // A toggle text button in the flags' style that shows `selected` while
    // selected.
    quarn::Ref<ToggleTextButton> AddToggleButton(StringKey caption, quarn::Ref<ColorPair> selected, std::int32_t flags,
                                                 quarn::Ref<ButtonTouchHandler> handler, std::int32_t key,
                                                 float anchorX);

    // ---- Control rows ----
    // An IconButton of the icon with the touch margin and the key (0: none),
    // in the panel's group; its top edge at the cursor, x 0, the cursor
    // moved by its height with no gap rule (LastGap unchanged); the handler,
    // when given, on Activated. The width grows by the button's right edge.
    quarn::Ref<IconButton> AddIconButton(quarn::Ref<IconWidget> icon, quarn::Ref<ButtonTouchHandler> handler,
                                         std::int32_t key, float touchMargin);
    // A check switch with its caption: before the switch (right-aligned at
    // x = 0 for an anchor below 0, font slot 16) or, with captionBeside,
    // inside the switch beside it (font slot 8, left-aligned for an anchor
    // below 0), where the switch's hit bounds cover it (the panel grows by
    // the width the switch was placed by). The caption is greyed (entry 7)
    // when not enabled.
    quarn::Ref<CheckSwitch> AddSwitchRow(TextId caption, bool captionBeside, bool on, quarn::Ref<SwitchHandler> handler,
                                         bool enabled, std::int32_t depth, float anchorX);
    // An icon switch at the control column, its top edge at the cursor.
    quarn::Ref<IconSwitch> AddIconSwitchRow(quarn::Ref<IconWidget> icon, bool on, quarn::Ref<SwitchHandler> handler,
                                            bool enabled);
    // A dot switch whose caption (font slot 21) stands 25 left of the dot.
    quarn::Ref<DotSwitch> AddDotSwitchRow(TextId caption, bool on, quarn::Ref<SwitchHandler> handler);
    // A stepper 230 wide with its caption (font slot 17) ending at x = 0;
    // the handler on its Changed event.
    quarn::Ref<StepperControl> AddStepperRow(TextId caption, quarn::Ref<StepperHandler> handler, bool enabled,
                                             std::int32_t depth);
    // The panel's last row: the text centred on the panel, wrapped at
    // kFooterWrap, and with a handler a button (caption 4032, flags 0x11)
    // below it that shows only while the platform services are in state 2
    // (PlatformGatedContainer). The cursor does not move. Returns the text.
    quarn::Ref<TextLabel> AddFooter(StringKey caption, quarn::Ref<FontSpec> font,
                                    quarn::Ref<ButtonTouchHandler> handler);

    // ---- Free items: at their own position, the cursor unchanged ----
    quarn::Ref<EmblemButton> AddEmblemButton(quarn::Ref<ButtonTouchHandler> handler);
    quarn::Ref<TickButton> AddTickButton(std::int32_t depth, quarn::Ref<ButtonTouchHandler> handler, float size);
    quarn::Ref<PopIconButton> AddPopIconButton(std::int32_t iconKind, quarn::Ref<ButtonTouchHandler> handler,
                                               float size);
    // A map card of the map with the panel's theme and group, where it was
    // made (the owner places it).
    quarn::Ref<MapCard> AddMapCard(quarn::Ref<MapDefinition> map, quarn::Ref<ButtonTouchHandler> handler);
    // A snap scroller from the start point to the end point.
    quarn::Ref<SnapScroller> AddSnapScroller(float startX, float startY, float endX, float endY);

    // ---- Alignment and state ----
    void UpdateContentPosition(float fx, float fy);
    void Clear();
    // Every item's and every label's theme; the panel's own stays.
    void SetTheme(quarn::Ref<MapTheme> theme);
    void set_InputLocked(bool locked);
    bool get_InputLocked() { return InputLocked; }
    bool get_FocusActive() { return FocusActive; }
    void set_FocusActive(bool active) { FocusActive = active; }
    bool get_BatchLabels() { return BatchLabels; }
    void set_BatchLabels(bool batch) { BatchLabels = batch; }
    void UnpressAll();
    void ResetGroup(bool keepSelection);
    // The clean-up of a panel that is torn down: its own group's members
    // give up what they hold (FocusGroup::ReleaseMembers).
    void DisposeGroup();
    // The per-frame handler.
    void UpdateFocus();

    // ---- Accessors ----
    OmbraEngine::Rect get_Bounds() { return ViewRect; }
    float get_Width() { return ViewRect.width; }
    void SetWidth(float width) { ViewRect.width = width; }
    float GetCursor() { return Cursor; }
    void SetCursor(float cursor) { Cursor = cursor; }
    quarn::Ref<SceneContainer> GetContent() { return Content; }
    quarn::Ref<MapTheme> GetThemeContext() { return Theme; }
    void GrowWidth(float width);
    float GetMaxLabelWidth();

    QUARN_CLASS("Game", ScrollPanel, SceneContainer);

protected:
    // What every row operation checks first: the panel is open. A failed
    // check is silent and the row is added anyway.
    void AssertOpen();
    // Adds a widget to Content and Items with the panel's input lock: the
    // step every placed or free widget row ends with.
    void AdoptItem(const quarn::Ref<Widget>& widget);
    // The group control rows put their buttons in: the panel's own, made
    // empty the first time one is needed (OwnsGroup stays true).
    quarn::Ref<FocusGroup> EnsureGroup();

private:
    quarn::Ref<TextLabel> NewKeyLabel(const StringKey& key, const quarn::Ref<FontSpec>& font,
                                      const quarn::Ref<ColorPair>& colour, bool wrap);
    quarn::Ref<TextLabel> NewLiteralLabel(const LocalizedString& text, const quarn::Ref<FontSpec>& font,
                                          const quarn::Ref<ColorPair>& colour, bool wrap);
    // The advance of a row of type 0: its text's line structure decides.
    float TextRowHeight(const quarn::Ref<TextLabel>& label);
    // An unwrapped caption of a control row, on the row layer.
    quarn::Ref<TextLabel> NewCaption(TextId caption, std::int32_t fontSlot, std::int32_t colourEntry,
                                     std::int32_t depth);
    // Adds a free item in the panel's group with the handler on Activated.
    template <class T>
    quarn::Ref<T> AdoptFreeButton(const quarn::Ref<T>& button, const quarn::Ref<ButtonTouchHandler>& handler);
    void CloseBand(const OmbraEngine::Color32* colour);
};

}  // namespace Game
