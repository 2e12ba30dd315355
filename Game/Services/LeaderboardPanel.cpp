/*
 * Shows one leaderboard by rebuilding everything whenever something changes. A new board, the
 * board's change event and RebuildAndNotify all lead to Rebuild, which lays out the header and
 * then chooses between sign-in, an error message, a spinner and the rows. The rank column's width
 * is measured on the header and handed to ListEntries, so that rows and header share their
 * columns. Between rebuilds UpdateSpinner replaces the spinner's disc as game time passes. Text
 * and layout direction come from the current locale table, read anew on each rebuild.
 */
#include "Game/Services/LeaderboardPanel.h"

#include <algorithm>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;
using quarn::String;

namespace
{

constexpr std::int32_t kBoardInkEntry = 2;
constexpr std::int32_t kBoardRowEntry = 8;
constexpr std::int32_t kBoardSpinnerEntry = 6;
constexpr std::int32_t kBoardSpinnerDepth = 1;
// Alignment 2: right-aligned (anchor x 1).
constexpr std::int32_t kBoardAlignRight = 2;
constexpr std::int32_t kBoardAlignLeft = 1;
// How far below the row's top the name sits, to line up with the numbers.
constexpr float kBoardNameDrop = 1.0f;
// The percentile steps: ranks fall into 20 steps of 5%.
constexpr std::int64_t kBoardPercentSteps = 20;
// Tied to the constant above: 20 steps of 5 make 100, so changing one alone would skew the
// percentages.
constexpr std::int32_t kBoardPercentStep = 5;

Ref<String> BoardNumberText(std::int64_t value)
{
    return quarn::Str(std::to_string(value));
}

// May be null; BoardRightToLeft then answers left-to-right and BoardResolve gives null text.
Ref<LocaleInfo> BoardLocale()
{
    return LocalisationManager::GetInstance()->GetCurrentTable();
}

bool BoardRightToLeft()
{
    Ref<LocaleInfo> locale = BoardLocale();
    return locale && locale->IsRightToLeft();
}

Ref<String> BoardResolve(const StringKey& key)
{
    Ref<LocaleInfo> locale = BoardLocale();
    return locale ? locale->Format(key).text : nullptr;
}

// True for U+0000 to U+001F and U+007F to U+009F; the space (0x20) is the first character kept.
bool IsNameControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

void LeaderboardPanel::QuarnDescribe(quarn::ClassBuilder<LeaderboardPanel>& quarnBuilder)
{
    QUARN_FIELD(Query);
    QUARN_FIELD(Spinner);
    QUARN_FIELD(MessagePanel);
    QUARN_FIELD(SpinnerTime);
    QUARN_FIELD(HideUnscored);
    QUARN_FIELD(Rebuilt, quarn::FieldFlags::Private);
    QUARN_FIELD(ChangeHandler, quarn::FieldFlags::Private);
    QUARN_FIELD(LocalBand);
    QUARN_FIELD(FriendBand);
    QUARN_METHOD(Bind);
    QUARN_METHOD(Rebuild);
    QUARN_METHOD(RebuildAndNotify);
    QUARN_METHOD(add_Rebuilt);
    QUARN_METHOD(remove_Rebuilt);
    QUARN_METHOD(UpdateSpinner);
    QUARN_METHOD(RemoveSpinner);
    QUARN_METHOD(DisposeGroup);
    QUARN_METHOD(GetQuery);
    QUARN_METHOD(ShowMessage);
    QUARN_METHOD(PercentileKey);
    QUARN_METHOD(DisplayName);
}

// Bind comes last because it subscribes ChangeHandler and rebuilds at once, which reads the bands
// and HideUnscored. With a null board Bind returns early, since Query is null too, and not even
// the header is built.
LeaderboardPanel::LeaderboardPanel(Ref<MapTheme> theme, Ref<Leaderboard> query, bool hideUnscored)
    : ScrollPanel(theme, false, nullptr, kWidth)
{
    LocalBand = quarn::New<ColorPair>(LocalBandLight(), LocalBandAlternate());
    FriendBand = quarn::New<ColorPair>(FriendBandLight(), FriendBandAlternate());
    MessagePanel = quarn::New<ScrollPanel>(theme, false, nullptr, kListWidth);
    // Kept in a field so that Bind can remove from the old board the same delegate it added.
    ChangeHandler = quarn::MakeDelegate(Ref<LeaderboardPanel>(this), &LeaderboardPanel::OnQueryChanged);
    HideUnscored = hideUnscored;
    Bind(query);
}

void LeaderboardPanel::Bind(Ref<Leaderboard> query)
{
    if (query.Get() == Query.Get())
        return;
    // The handler leaves the old board before it joins the new one, so the panel follows at most
    // one. Query must be set before Rebuild, which reads it; a null board leaves just the header.
    if (Query)
        Query->remove_Changed(ChangeHandler);
    if (query)
        query->add_Changed(ChangeHandler);
    Query = query;
    Rebuild();
}

// The argument can be ignored because the handler is attached only to the board in Query. Rebuilt
// is not raised on this path.
void LeaderboardPanel::OnQueryChanged(Ref<Leaderboard> /*query*/)
{
    Rebuild();
}

void LeaderboardPanel::RebuildAndNotify()
{
    Rebuild();
    // The local reference keeps the handler list alive if a handler changes Rebuilt during the
    // call.
    if (Ref<LeaderboardPanelHandler> handlers = Rebuilt)
        handlers->Invoke(this);
}

void LeaderboardPanel::Rebuild()
{
    Clear();
    BeginBand();
    Ref<FontSpec> headerFont = FontSlots::Get(kHeaderFontSlot);
    Ref<ColorPair> ink = UiPalette::Get(kBoardInkEntry);
    auto header = [&](TextId id) {
        return AddTextRow(StringKey::FromTextId(id), headerFont, ink, kRowBlock, true, false, 0.0f, 0.0f);
    };
    Ref<TextLabel> rankHeader = header(TextId::BoardRank);
    Ref<TextLabel> nameHeader = header(TextId::BoardPlayer);
    Ref<TextLabel> scoreHeader = header(TextId::BoardScore);
    // A long translated header widens the column: a text 100 wide gives 115, while one 60 wide
    // stays at the minimum of 95.
    const float rankColumn = std::max(kRankColumnWidth, rankHeader->GetTextRect().width + kMargin);
    const float scoreWidth = scoreHeader->GetTextRect().width;
    if (BoardRightToLeft())
    {
        // Right-aligned labels take X as their right edge. The rank ends at 635, which is 15 in
        // from the panel's 650, and the score header's left edge lands on the 15 margin.
        rankHeader->set_Alignment(kBoardAlignRight);
        nameHeader->set_Alignment(kBoardAlignRight);
        scoreHeader->set_Alignment(kBoardAlignRight);
        rankHeader->set_X(kListWidth + kMargin);
        nameHeader->set_X(kListWidth - rankColumn - kMargin);
        scoreHeader->set_X(scoreWidth + kMargin);
    }
    else
    {
        rankHeader->set_X(kMargin);
        nameHeader->set_X(rankColumn + kMargin);
        scoreHeader->set_X(get_Width() - scoreWidth - kMargin);
    }
    EndBand();
    AddSeparator(0.0f, 1.0f, 3.0f);

    if (!Query)
        return;
    Ref<Platform> platform = Platform::GetCurrent();
    // A missing platform counts as None and returns below, so the sign-in branch always has an
    // object to call.
    const PlatformState platformState = platform ? platform->get_State() : PlatformState::None;
    const LeaderboardState queryState = Query->GetState();
    if (platformState == PlatformState::None)
    {
        RemoveSpinner();
        return;
    }
    if (platformState == PlatformState::SignedOut || platformState == PlatformState::SignInAvailable)
    {
        RemoveSpinner();
        Cursor += kMessageSpace;
        platform->AddSignInPanelButton(this);
        return;
    }
    // Tested after the sign-in states, so a signed-out player is offered sign-in even when the
    // board has failed.
    if (queryState == LeaderboardState::Failed || platformState == PlatformState::StartFailed)
    {
        RemoveSpinner();
        // Must come before ShowMessage, which places its panel at the cursor.
        Cursor += kMessageSpace;
        ShowMessage(TextId::BoardUnavailable);
        return;
    }
    if (queryState == LeaderboardState::WaitingForService || queryState == LeaderboardState::Loading)
    {
        // Reset here and not in ShowSpinner, which UpdateSpinner also calls and which would
        // otherwise never get past phase 0.
        SpinnerTime = 0.0f;
        ShowSpinner();
        return;
    }
    // Idle, Loaded and Stale boards get here, so the rows of a stale board stay visible until its
    // refresh begins.
    RemoveSpinner();
    ListEntries(rankColumn);
}

// Needs a bound board.
void LeaderboardPanel::ListEntries(float rankColumn)
{
    if (Query->GetEntryCount() < 1)
        return;
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    const bool friendsOnly = store->GetFriendsOnly();
    const bool rightToLeft = BoardRightToLeft();
    Ref<LocaleInfo> locale = BoardLocale();
    Ref<FontSpec> nameFont = FontSlots::Get(kNameFontSlot);
    Ref<FontSpec> localFont = FontSlots::Get(kLocalFontSlot);
    Ref<FontSpec> numberFont = FontSlots::Get(kNumberFontSlot);
    Ref<ColorPair> rowColour = UiPalette::Get(kBoardRowEntry);

    // True while the one separator may still be drawn. Friends-only starts it at false, which also
    // lets the local row show its percentile without a gap.
    bool gapMarker = !friendsOnly;
    std::int32_t listed = 0;
    // The place held for the local row. Until that row is listed, others stop at 11 (11 + 1 >=
    // 12); afterwards reserve is 0 and they may fill all 12.
    std::int32_t reserve = 1;
    std::int32_t previousRank = 0;
    for (std::int32_t i = 0; i < Query->GetEntryCount(); ++i)
    {
        Ref<LeaderboardEntry> entry = Query->GetEntry(i);
        const std::int32_t kind = entry->GetKind();
        const std::int32_t rank = entry->GetRank();
        if (kind == kOtherRow && friendsOnly)
            continue;
        // Skips instead of ending the loop, since the local row may come later. Skipped rows leave
        // previousRank alone: with ranks 1 to 11 listed and 12 and 13 skipped, a local row of rank
        // 14 still gets its separator.
        if (kind != kLocalRow && listed + reserve >= kRowLimit)
            continue;
        // Rank 3 followed by 5 is a gap (3 < 4); 3 followed by 4, or a tie, is not. The
        // subtraction is done in 64 bits so that the lowest rank value cannot overflow.
        if (listed > 0 && !friendsOnly && gapMarker && static_cast<std::int64_t>(previousRank) < std::int64_t(rank) - 1)
        {
            AddSeparator(0.0f, 0.0f, 0.0f);
            gapMarker = false;
        }

        LocalizedString name(locale, DisplayName(entry->GetPlayerName()));
        Ref<FontSpec> font = nameFont;
        if (kind == kLocalRow)
        {
            reserve = 0;
            font = localFont;
            name.text = BoardResolve(StringKey::FromTextId(TextId::BoardYou));
            const std::int32_t total = Query->GetTotal();
            if (!gapMarker && total >= 1)
            {
                Ref<String> percentile = BoardResolve(PercentileKey(rank, total));
                std::u16string joined;
                auto append = [&](const Ref<String>& text) {
                    if (text)
                        joined.append(text->View());
                };
                // Name first in reading order: "You (top 5%)".
                if (rightToLeft)
                {
                    joined += u"(";
                    append(percentile);
                    joined += u") ";
                    append(name.text);
                }
                else
                {
                    append(name.text);
                    joined += u" (";
                    append(percentile);
                    joined += u")";
                }
                name.text = String::FromUtf16(joined);
            }
        }

        BeginBand();
        // Such a row shows a dash for its score and no rank, but it keeps its name column and
        // still counts towards the limit and the gap test.
        const bool hideRank = HideUnscored && entry->GetScore() == 0;
        if (!hideRank)
        {
            Ref<TextLabel> rankLabel = AddLocalizedRow(LocalizedString(locale, BoardNumberText(rank)), numberFont,
                                                       rowColour, kRowBlock, false, kRowGap, kRowGap);
            if (rightToLeft)
            {
                rankLabel->set_Alignment(kBoardAlignRight);
                rankLabel->set_X(kMargin + kListWidth);
            }
            else
            {
                rankLabel->set_X(kMargin);
            }
        }
        Ref<TextLabel> nameLabel = AddLocalizedRow(name, font, rowColour, kRowBlock, false, kRowGap, kRowGap);
        nameLabel->set_Y(nameLabel->get_Y() - kBoardNameDrop);
        if (rightToLeft)
        {
            nameLabel->set_Alignment(kBoardAlignRight);
            nameLabel->set_X(kListWidth - rankColumn - kMargin);
        }
        else
        {
            nameLabel->set_X(rankColumn + kMargin);
        }
        Ref<String> scoreText = hideRank ? quarn::Str(kHiddenScoreText)
                                         : String::Concat(BoardNumberText(entry->GetScore()), quarn::Str(kScoreSuffix));
        Ref<TextLabel> scoreLabel = AddLocalizedRow(LocalizedString(locale, scoreText), numberFont, rowColour,
                                                    kRowBlock, false, kRowGap, kRowGap);
        if (rightToLeft)
        {
            // Left-aligned, unlike its header, but both have their left edge at the margin.
            scoreLabel->set_Alignment(kBoardAlignLeft);
            scoreLabel->set_X(kMargin);
        }
        else
        {
            // Each score is measured by itself, so scores of different lengths end at the same
            // right edge.
            scoreLabel->set_X(get_Width() - scoreLabel->GetTextRect().width - kMargin);
        }
        if (kind == kFriendRow)
            EndBand(ColorPair::ResolveCurrent(FriendBand));
        else if (kind == kLocalRow)
            EndBand(ColorPair::ResolveCurrent(LocalBand));
        else
            EndBand();
        ++listed;
        previousRank = rank;
    }
}

// Rounds up to the next 5% step. Rank 7 of 100 gives (140 + 99) / 100 = 2 steps, so "top 10%";
// rank 80 gives 16 steps, 80%, and is told as 105 - 80, "bottom 25%".
StringKey LeaderboardPanel::PercentileKey(std::int64_t rank, std::int64_t total)
{
    // Clamped before anything is multiplied: a service may send any rank.
    total = std::max<std::int64_t>(total, 1);
    // Needs total to be at least 1 already, or the range would be reversed. Rank 0 yields 0 steps,
    // which the clamp below lifts to 5%.
    rank = std::clamp<std::int64_t>(rank, 0, total);
    const std::int64_t steps = (rank * kBoardPercentSteps + total - 1) / total;
    const std::int32_t percent =
        std::clamp(static_cast<std::int32_t>(steps) * kBoardPercentStep, kBoardPercentStep, 100);
    // Exactly half counts as the top: rank 50 of 100 reads "top 50%" and rank 51 "bottom 50%".
    const bool topHalf = 2 * rank <= total;
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    parameters->Set(TextParam::Number, BoardNumberText(topHalf ? percent : 100 + kBoardPercentStep - percent));
    return StringKey(topHalf ? TextId::BoardTopPercent : TextId::BoardBottomPercent, parameters);
}

Ref<String> LeaderboardPanel::DisplayName(Ref<String> name)
{
    if (!name)
        return String::Empty();
    std::u16string kept;
    for (char16_t c : name->View())
    {
        // Tested before the length, so dropped characters use up none of the 64 units. With 63
        // letters and then a surrogate pair, the pair's first half is kept as unit 64 and removed
        // after the loop, leaving 63.
        if (IsNameControl(c))
            continue;
        if (static_cast<std::int32_t>(kept.size()) >= kMaxNameLength)
            break;
        kept.push_back(c);
    }
    // A high surrogate cut off from its pair would draw as a broken glyph.
    if (!kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF &&
        static_cast<std::int32_t>(kept.size()) == kMaxNameLength)
        kept.pop_back();
    return String::FromUtf16(kept);
}

void LeaderboardPanel::ShowMessage(TextId id)
{
    // The same message panel serves every message, so the previous text has to go first.
    MessagePanel->Clear();
    const std::int32_t slot = BuildSwitches::kIsMobileBuild ? kMessageFontSlotMobile : kMessageFontSlotDesktop;
    Ref<TextLabel> label = MessagePanel->AddTextRow(StringKey::FromTextId(id), FontSlots::Get(slot),
                                                    UiPalette::Get(kBoardInkEntry), kRowBlock, true, true, 0.0f, 0.0f);
    label->set_AnchorX(0.5f);
    label->set_X(MessagePanel->get_Width() / 2.0f);
    MessagePanel->SetPosition((get_Width() - kListWidth) / 2.0f, -Cursor);
    Content->AddChild(MessagePanel);
}

// Builds a new disc for the current phase instead of turning the old one. At 6.25 seconds the
// remainder is 1.25 of 5, a phase of 0.25.
void LeaderboardPanel::ShowSpinner()
{
    RemoveSpinner();
    const float size = BuildSwitches::kIsMobileBuild ? kSpinnerSizeMobile : kSpinnerSizeDesktop;
    const float phase = std::fmod(SpinnerTime, kSpinnerPeriod) / kSpinnerPeriod;
    Spinner = ShapeLibrary::GetInstance()->CreateCycleDisc(ShapeLibrary::Layers()->GetLayer20Index(),
                                                           kBoardSpinnerDepth, size / 2.0f, phase);
    Spinner->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(kBoardSpinnerEntry)));
    Spinner->SetPosition(0.0f, kSpinnerY);
    // Added to the panel itself and not to Content, so RemoveSpinner must take it from the panel
    // as well.
    AddChild(Spinner);
}

// Does nothing without a spinner. Clearing the reference also stops UpdateSpinner, which takes a
// null Spinner to mean that nothing is loading.
void LeaderboardPanel::RemoveSpinner()
{
    if (!Spinner)
        return;
    RemoveChild(Spinner);
    Spinner = nullptr;
}

void LeaderboardPanel::UpdateSpinner(Ref<TimeStep> step)
{
    if (!Spinner)
        return;
    SpinnerTime += step->GetGameDelta();
    ShowSpinner();
}

void LeaderboardPanel::DisposeGroup()
{
    // Must precede the base clean-up: unbinding a board rebuilds the header, which would otherwise
    // be added to a group already disposed.
    Bind(nullptr);
    ScrollPanel::DisposeGroup();
}

}  // namespace Game

QUARN_DEFINE(Game::LeaderboardPanel);
