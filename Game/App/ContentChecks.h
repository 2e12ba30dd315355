#pragma once
// ContentChecks: the game's own loaders run over one shipped document, for
// the data builder (a content object's "check", Tools/DataBuilder), so that
// a document the game would skip fails the build instead of vanishing from
// the player's data.
//
// Contract:
// - Each check takes the document's text and returns null when the game
//   loads it, else the reason it would skip it (one line). The checks read
//   the text as the game does (JsonAccess::Parse) and hand it to the loader
//   the game uses for such a document; they change no state of the game.
// - CheckLocaleTable: a locale table (LocalisationManager::ReadTableDocument);
//   a table without a text "id" or a "texts" object fails too, as the game
//   would leave it out without a word.
// - CheckMapTheme: a theme of the catalogue's list, which needs an id;
//   CheckOverrideTheme: the override theme, which does not
//   (ThemeCatalogue::ReadThemeDocument).
// - CheckGameTuning: the tuning data file (GameTuning::ReadRewardThresholds).
// - CheckAchievementCatalogue: the achievement catalogue
//   (AchievementCatalogue::ReadDocument); a definition skipped or a
//   condition left out fails it, and so does a root without the list.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ContentChecks final : public quarn::Object
{
public:
    static quarn::Ref<quarn::String> CheckLocaleTable(quarn::Ref<quarn::String> text);
    static quarn::Ref<quarn::String> CheckMapTheme(quarn::Ref<quarn::String> text);
    static quarn::Ref<quarn::String> CheckOverrideTheme(quarn::Ref<quarn::String> text);
    static quarn::Ref<quarn::String> CheckGameTuning(quarn::Ref<quarn::String> text);
    static quarn::Ref<quarn::String> CheckAchievementCatalogue(quarn::Ref<quarn::String> text);

    QUARN_CLASS("Game", ContentChecks, quarn::Object)
    {
        QUARN_METHOD(CheckLocaleTable);
        QUARN_METHOD(CheckMapTheme);
        QUARN_METHOD(CheckOverrideTheme);
        QUARN_METHOD(CheckGameTuning);
        QUARN_METHOD(CheckAchievementCatalogue);
    }
};

}  // namespace Game
