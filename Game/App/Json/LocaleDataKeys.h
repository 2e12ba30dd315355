#pragma once
// The names of the locale tables: their resource names, the locale names the
// game itself knows, the keys of a locale document and the member names of
// its enumerations. The game reads the tables and the content under
// Assets/Game/Locales is written to them, so both go by this header: plain
// constants, no runtime.
//
// A locale document is one JSON object:
//
//   { "id": "ar",                        the locale's name (required)
//     "enabled": true,                   optional, default true
//     "direction": "rtl",                right to left exactly for kRightToLeft
//     "numberStyle": "CommaGroups",      member names of the enumerations
//     "pluralRule": "OneOther",          below (optional; a table with an
//     "weekStart": "MondayFirst",        unknown name is skipped, reported)
//     "keepCase": false,                 optional, default false
//     "font": "arabic",                  optional, default kDefaultFontName
//     "displayName": "العربية",          the language's own name
//     "lineBreaking": { "noBreakBefore": "...", "noBreakAfter": "...", "noBreakAround": "..." },
//     "inflection": { "<inflection key>": "text", ... },    optional, see Inflections
//     "texts": { "<text id member name>": "text" or ["form 0", "form 1", ...] } }   (required)
//
// Sections: resource and locale names, document keys, enumeration names, the
// text ids and placeholders, inflections, device languages.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Game::LocaleDataKeys
{

// The engine text resources that hold the locale tables, in loading order.
inline constexpr std::array<std::string_view, 4> kLocaleResourceNames = {
    "Locales/en",
    "Locales/ar",
    "Locales/pl",
    "Locales/zh_CN",
};

// The locale that supplies every text another locale lacks, and the one
// chosen when no device language matches.
inline constexpr std::string_view kDefaultLocaleName = "en";

// The font of a locale whose document names none.
inline constexpr std::string_view kDefaultFontName = "latin";

// The keys of a locale document.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kEnabled = "enabled";
inline constexpr std::string_view kDirection = "direction";
inline constexpr std::string_view kNumberStyle = "numberStyle";
inline constexpr std::string_view kPluralRule = "pluralRule";
inline constexpr std::string_view kWeekStart = "weekStart";
inline constexpr std::string_view kKeepCase = "keepCase";
inline constexpr std::string_view kFont = "font";
inline constexpr std::string_view kDisplayName = "displayName";
inline constexpr std::string_view kLineBreaking = "lineBreaking";
inline constexpr std::string_view kNoBreakBefore = "noBreakBefore";
inline constexpr std::string_view kNoBreakAfter = "noBreakAfter";
inline constexpr std::string_view kNoBreakAround = "noBreakAround";
inline constexpr std::string_view kTexts = "texts";

// The one "direction" that makes a locale right to left (compared exactly).
inline constexpr std::string_view kRightToLeft = "rtl";

// The member names of the enumerations, by value.
inline constexpr std::array<std::string_view, 12> kPluralRuleNames = {
    "Single",    "OneOther",  "OneIncludesZero", "OneTwoToFourOther", "OneFewByTens",       "OneFewByHundreds",
    "EndsInOne", "ZeroToSix", "EndsInOneStrict", "HundredsOneTwoFew", "OneTwoFewManyOther", "ZeroOneTwoFewManyOther",
};
inline constexpr std::array<std::string_view, 5> kNumberStyleNames = {
    "CommaGroups", "SpaceGroups", "DotGroups", "GroupsOfFour", "IndianGroups",
};
inline constexpr std::array<std::string_view, 2> kWeekStartNames = {"SundayFirst", "MondayFirst"};

// Every text of the game: X(member name, value), ascending by value. The
// member name keys the text in a document's "texts" and names the TextId
// enumerator (Game/App/Localisation/StringKey.h). Texts a count selects a form of
// are marked in their locale documents by a list of forms.
// clang-format off
#define OMBRA_TEXT_IDS(X)                                                                        \
    X(GameTitle, 0)                  /* the game's name (pause overlay title, export folder) */ \
    X(Tutorial, 1000)                /* settings: the tutorial button */                      \
    X(Play, 4000)                    /* menu, map selection, challenge, pause overlay */      \
    X(ChallengeShort, 4001)          /* menu: the challenge button, short and long */         \
    X(ChallengeLong, 4002)                                                                      \
    X(Options, 4003)                 /* menu: the settings page */                            \
    X(MainMenu, 4004)                /* in-game menu: leave to the menu */                    \
    X(LinkWebsite, 4008)             /* about page: its three links */                        \
    X(LinkPrivacy, 4009)                                                                        \
    X(LinkLicences, 4010)                                                                       \
    X(ModeClassic, 4011)             /* the game modes 0-2 by name (4011 + mode) */           \
    X(ModeEndless, 4012)                                                                        \
    X(ModeExpert, 4013)                                                                         \
    X(ModeClassicInfo, 4014)         /* mode page: the descriptions of the modes */           \
    X(ModeEndlessInfo, 4015)                                                                    \
    X(ModeExpertInfo, 4016)                                                                     \
    X(OptionNightMode, 4021)         /* settings: the four option toggles */                  \
    X(OptionLineColours, 4022)                                                                  \
    X(OptionSkipTransitions, 4023)                                                              \
    X(Sound, 4024)                   /* settings toggle; credits heading */                   \
    X(OptionCloudSaves, 4025)        /* settings: the game service's cloud toggle */          \
    X(ResetProgress, 4028)           /* settings: the second button */                        \
    X(ShowMore, 4032)                /* list footers: the footer button */                    \
    X(SignIn, 4034)                  /* game service sign-in buttons ({Service}) */           \
    X(SignInForScores, 4035)                                                                    \
    X(BestScore, 4042)               /* map selection: the info captions */                   \
    X(TimePlayed, 4043)                                                                         \
    X(DurationSeconds, 4044)         /* counted: {Number} seconds */                          \
    X(DurationMinutes, 4045)         /* counted: {Number} minutes */                          \
    X(GameMode, 4047)                /* map selection and challenge: the mode caption */      \
    X(UnlockPassengers, 4048)        /* map unlock descriptions; +1: this map's own */        \
    X(UnlockPassengersHere, 4049)                                                               \
    X(UnlockWeek, 4050)                                                                         \
    X(UnlockWeekHere, 4051)                                                                     \
    X(UnlockDays, 4052)                                                                         \
    X(UnlockDaysHere, 4053)                                                                     \
    X(ListComma, 4054)               /* name lists: {First} and {Second} joined */            \
    X(ListOr, 4055)                                                                             \
    X(ListLastOr, 4056)                                                                         \
    X(ChallengeTitle, 4068)          /* challenge page: title, captions and messages */       \
    X(ChallengeCity, 4069)                                                                      \
    X(ChallengeTimeLeft, 4070)                                                                  \
    X(ChallengeUnavailable, 4071)                                                               \
    X(ChallengeNeedsUpdate, 4072)                                                               \
    X(Continue, 4073)                /* in-game menu and notice panel */                      \
    X(RewardWeek, 4076)              /* reward panel: titles and captions */                  \
    X(RewardMilestone, 4077)                                                                    \
    X(RewardTakeItems, 4078)         /* counted */                                            \
    X(RewardChooseItem, 4079)                                                                   \
    X(RewardTakeBonus, 4080)                                                                    \
    X(RewardChooseBonus, 4081)                                                                  \
    X(RewardMoreToCome, 4082)        /* counted */                                            \
    X(GameOverTitle, 4083)           /* game-over panel: the card and its buttons */          \
    X(GameOverReason, 4084)                                                                     \
    X(GameOverPassengers, 4085)                                                                 \
    X(GameOverDays, 4086)                                                                       \
    X(GameOverResult, 4087)                                                                     \
    X(PlayAgain, 4088)                                                                          \
    X(ContinueLong, 4089)                                                                       \
    X(ContinueShort, 4090)                                                                      \
    X(Leave, 4091)                                                                              \
    X(BackToMenu, 4092)                                                                         \
    X(StatDay, 4093)                 /* statistics chart: the day of a point */               \
    X(BoardRank, 4095)               /* leaderboards: headers, own row, message */            \
    X(BoardPlayer, 4096)                                                                        \
    X(BoardScore, 4097)                                                                         \
    X(BoardYou, 4098)                                                                           \
    X(BoardTopPercent, 4099)                                                                    \
    X(BoardBottomPercent, 4100)                                                                 \
    X(BoardUnavailable, 4101)                                                                   \
    X(Monday, 4102)                  /* the day names, Monday first */                        \
    X(Tuesday, 4103)                                                                            \
    X(Wednesday, 4104)                                                                          \
    X(Thursday, 4105)                                                                           \
    X(Friday, 4106)                                                                             \
    X(Saturday, 4107)                                                                           \
    X(Sunday, 4108)                                                                             \
    X(RateGame, 4109)                /* game-over panel: the rate button */                   \
    X(HintDrawLine, 4110)            /* hints and tips */                                     \
    X(HintExtendLine, 4111)                                                                     \
    X(HintShapes, 4112)                                                                         \
    X(HintUnservedStation, 4113)                                                                \
    X(HintBridge, 4114)                                                                         \
    X(HintTunnel, 4115)                                                                         \
    X(HintAllLinesUsed, 4116)                                                                   \
    X(HintNewLine, 4117)                                                                        \
    X(HintRepeatedStation, 4118)                                                                \
    X(PausedNotice, 4119)            /* pause overlay: the two lines under the title */       \
    X(PausedHint, 4120)                                                                         \
    X(HintPlaceTrain, 4121)          /* tips: a train onto a line, an item from the HUD */    \
    X(PictureSaved, 4122)            /* capture and sharing notices */                        \
    X(HintPlaceItem, 4123)           /* tips and hints, continued */                          \
    X(HintLineFull, 4124)                                                                       \
    X(PictureFailed, 4125)                                                                      \
    X(AnimationSaved, 4127)                                                                     \
    X(ShareMessage, 4132)            /* the animated-image share sheet */                     \
    X(ShareDone, 4133)                                                                          \
    X(ShareCancel, 4134)                                                                        \
    X(ShareFailedTitle, 4135)                                                                   \
    X(ShareFailedMessage, 4136)                                                                 \
    X(ItemOther, 4137)               /* item captions: titles by kind (counted) */            \
    X(ItemLocomotive, 4139)                                                                     \
    X(ItemLongTrain, 4140)                                                                      \
    X(ItemFastTrain, 4141)                                                                      \
    X(ItemShuttle, 4142)                                                                        \
    X(ItemCarriage, 4143)                                                                       \
    X(ItemInterchange, 4144)                                                                    \
    X(ItemTunnel, 4145)                                                                         \
    X(ItemBridge, 4146)                                                                         \
    X(ItemLocomotiveInfo, 4147)      /* item captions: subtitles by kind */                   \
    X(ItemLongTrainInfo, 4148)                                                                  \
    X(ItemFastTrainInfo, 4149)                                                                  \
    X(ItemShuttleInfo, 4150)                                                                    \
    X(ItemOtherInfo, 4151)                                                                      \
    X(ItemCarriageInfo, 4153)                                                                   \
    X(ItemInterchangeInfo, 4154)                                                                \
    X(ItemCrossingInfo, 4155)                                                                   \
    X(StatDelivered, 4156)           /* statistics: the series titles */                      \
    X(StatNewPassengers, 4157)                                                                  \
    X(StatLongestQueue, 4158)                                                                   \
    X(StatTrips, 4159)                                                                          \
    X(StatStations, 4160)                                                                       \
    X(StatDistance, 4161)                                                                       \
    X(StatAverageRide, 4162)                                                                    \
    X(StatAverageWait, 4163)                                                                    \
    X(StatStopsPerRide, 4164)                                                                   \
    X(StatBusiestStation, 4165)                                                                 \
    X(StatAverageCrowd, 4166)                                                                   \
    X(UnitPassengers, 4167)          /* statistics: the counted units ({Number}) */           \
    X(UnitInQueue, 4168)                                                                        \
    X(UnitTrips, 4169)                                                                          \
    X(UnitStations, 4170)                                                                       \
    X(UnitKilometres, 4171)                                                                     \
    X(UnitStops, 4172)                                                                          \
    X(UnitWaiting, 4173)                                                                        \
    X(CreditsCreatedBy, 4174)        /* credits: the headings */                              \
    X(CreditsArt, 4175)                                                                         \
    X(CreditsMusic, 4176)                                                                       \
    X(CreditsEngine, 4177)                                                                      \
    X(CreditsTools, 4178)                                                                       \
    X(CreditsTesting, 4179)                                                                     \
    X(CreditsFonts, 4180)                                                                       \
    X(CreditsLibraries, 4181)                                                                   \
    X(CreditsProduction, 4182)                                                                  \
    X(CreditsTranslations, 4183)                                                                \
    X(CreditsThanks, 4184)                                                                      \
    X(CreditsPlayers, 4185)                                                                     \
    X(UpdateAvailableLink, 4188)     /* update notices ({Link}) */                            \
    X(UpdateAvailable, 4189)                                                                    \
    X(ExportFolder, 4191)            /* the export folder's name ({Game}) */                  \
    X(MapVessmouth, 4200)            /* the maps: name, then the map selection's caption */   \
    X(MapVessmouthCaption, 4201)                                                                \
    X(MapSaltmere, 4202)                                                                        \
    X(MapSaltmereCaption, 4203)                                                                 \
    X(MapAmbrevale, 4204)                                                                       \
    X(MapAmbrevaleCaption, 4205)
// clang-format on

// Every placeholder of the texts: X(member name, value), ascending by value.
// A text names a placeholder as kPlaceholderOpen, the member name,
// kPlaceholderClose: "{Number} minutes".
// clang-format off
#define OMBRA_TEXT_PARAMS(X)                                                     \
    X(Result, 0)     /* game over: the passengers text in the result sentence */ \
    X(Passengers, 1) /* a number of passengers */                                \
    X(Days, 2)       /* a number of days, or the days text */                    \
    X(Day, 3)        /* a day number */                                          \
    X(Week, 4)       /* a week number */                                         \
    X(First, 5)      /* name lists: the two parts joined */                      \
    X(Second, 6)                                                                 \
    X(City, 8)       /* a map's name */                                          \
    X(Cities, 9)     /* a list of map names */                                   \
    X(Detail, 10)    /* an achievement's own text */                             \
    X(Number, 15)    /* the number of a counted text */                          \
    X(Link, 17)      /* a web address */                                         \
    X(Game, 18)      /* the game's name */                                       \
    X(Hashtag, 19)   /* the tag of a shared animation */                         \
    X(Service, 20)   /* the game service's name */
// clang-format on

// A text id with the member name that keys it in a document's "texts".
struct TextIdName
{
    std::int32_t value;
    std::string_view name;
};

#define OMBRA_TEXT_NAME_ROW(NAME, VALUE) TextIdName{VALUE, #NAME},
// Every text id, in ascending value order: the texts a locale table holds.
inline constexpr TextIdName kTextIdNames[] = {OMBRA_TEXT_IDS(OMBRA_TEXT_NAME_ROW)};
#undef OMBRA_TEXT_NAME_ROW

// A placeholder id with the member name its placeholder spells in a text.
struct TextParamName
{
    std::int32_t value;
    std::string_view name;
};

#define OMBRA_TEXT_PARAM_ROW(NAME, VALUE) TextParamName{VALUE, #NAME},
// Every placeholder id, in ascending value order.
inline constexpr TextParamName kTextParamNames[] = {OMBRA_TEXT_PARAMS(OMBRA_TEXT_PARAM_ROW)};
#undef OMBRA_TEXT_PARAM_ROW
inline constexpr std::string_view kPlaceholderOpen = "{";
inline constexpr std::string_view kPlaceholderClose = "}";

template <class Row, std::size_t N>
constexpr bool IsAscendingByValue(const Row (&rows)[N])
{
    for (std::size_t i = 1; i < N; ++i)
        if (rows[i - 1].value >= rows[i].value)
            return false;
    return true;
}
static_assert(IsAscendingByValue(kTextIdNames), "text ids are listed once each, ascending by value");
static_assert(IsAscendingByValue(kTextParamNames), "placeholder ids are listed once each, ascending by value");

// --- Inflections -------------------------------------------------------------------
// Which inflection rules a locale applies is decided by its name; what they
// add and replace is the locale's data, under kInflection (all texts):
//
//   "inflection": { "suffixA": "u", "suffixP1": "ie", ... }
//
// A rule whose entries the locale lacks leaves its input unchanged.
enum class InflectionRule
{
    None,
    A,  // city name: final a -> i, final o -> u, else suffixA; noun phrase: endingA1 -> endingA2
    C,  // city name: final a -> и, final letter of finalC -> replaceC, else suffixC; noun phrase: endingC1 -> endingC2
    H,  // city name: the final short vowel lengthened, then suffixH1, or suffixH2 after a first vowel of setH2
    P,  // city name and noun phrase, word by word: suffixA, suffixP1-P3 by the final letter, else E1 -> R1, E2 -> R2
    F,  // share target: a final vowel of vowelsF doubled and suffixF, else after endingF1 suffixF2
};

struct InflectionLocale
{
    std::string_view locale;
    InflectionRule rule;
};

inline constexpr std::array<InflectionLocale, 6> kInflectionLocales = {{
    {"hr", InflectionRule::A},
    {"sr", InflectionRule::A},
    {"uk", InflectionRule::C},
    {"hu", InflectionRule::H},
    {"pl", InflectionRule::P},
    {"fi", InflectionRule::F},
}};

inline constexpr std::string_view kInflection = "inflection";
inline constexpr std::string_view kSuffixA = "suffixA";
inline constexpr std::string_view kEndingA1 = "endingA1";
inline constexpr std::string_view kEndingA2 = "endingA2";
inline constexpr std::string_view kSuffixC = "suffixC";
inline constexpr std::string_view kFinalC = "finalC";
inline constexpr std::string_view kReplaceC = "replaceC";
inline constexpr std::string_view kEndingC1 = "endingC1";
inline constexpr std::string_view kEndingC2 = "endingC2";
inline constexpr std::string_view kSetH1 = "setH1";
inline constexpr std::string_view kSetH2 = "setH2";
inline constexpr std::string_view kSuffixH1 = "suffixH1";
inline constexpr std::string_view kSuffixH2 = "suffixH2";
inline constexpr std::string_view kSuffixP1 = "suffixP1";
inline constexpr std::string_view kSuffixP2 = "suffixP2";
inline constexpr std::string_view kSuffixP3 = "suffixP3";
inline constexpr std::string_view kEndingE1 = "endingE1";
inline constexpr std::string_view kReplaceR1 = "replaceR1";
inline constexpr std::string_view kEndingE2 = "endingE2";
inline constexpr std::string_view kReplaceR2 = "replaceR2";
inline constexpr std::string_view kJoiner = "joiner";
inline constexpr std::string_view kVowelsF = "vowelsF";
inline constexpr std::string_view kSuffixF = "suffixF";
inline constexpr std::string_view kEndingF1 = "endingF1";
inline constexpr std::string_view kSuffixF2 = "suffixF2";

// --- Device languages ----------------------------------------------------------------
// A device language code ("pt-BR", "zh-Hant-TW") is matched to a locale name:
// kLanguageSeparator becomes kLanguageJoiner, the code is cut at
// kLanguageJoiner, and the language (with its first subtag) goes through the
// tables below.
inline constexpr std::string_view kLanguageSeparator = "-";
inline constexpr std::string_view kLanguageJoiner = "_";

struct LanguageSubstitution
{
    std::string_view from;
    std::string_view to;
};

// The language code that stands for the Norwegian locale.
inline constexpr LanguageSubstitution kNorwegian = {"nb", "no"};
// Language with subtag -> locale name.
inline constexpr std::array<LanguageSubstitution, 2> kTagSubstitutions = {{
    {"zh_Hant", "zh_TW"},
    {"zh_Hans", "zh_CN"},
}};
// A bare language -> locale name, when no locale has the language with its
// subtag as its name.
inline constexpr std::array<LanguageSubstitution, 7> kLanguageSubstitutions = {{
    {"es", "es_ES"},
    {"pt", "pt_BR"},
    {"sv", "sv_SE"},
    {"zh", "zh_CN"},
    {"iw", "he"},
    {"in", "id"},
    {"nn", "no"},
}};

}  // namespace Game::LocaleDataKeys
