#include "Game/App/Data/AchievementCatalogue.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/ProfileDataKeys.h"

namespace Game
{

using quarn::Ref;

void AchievementDef::QuarnDescribe(quarn::ClassBuilder<AchievementDef>& quarnBuilder)
{
    QUARN_FIELD(kind);
    QUARN_FIELD(id);
    QUARN_FIELD(platformId);
    QUARN_FIELD(mapId);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetPlatformId);
    QUARN_METHOD(GetMapId);
}

void AchievementCatalogue::QuarnDescribe(quarn::ClassBuilder<AchievementCatalogue>& quarnBuilder)
{
    QUARN_FIELD(definitions);
    QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(GetAt);
    QUARN_METHOD(FindById);
}

void AchievementState::QuarnDescribe(quarn::ClassBuilder<AchievementState>& quarnBuilder)
{
    QUARN_FIELD(id);
    QUARN_FIELD(unlocked);
    QUARN_FIELD(resetMark);
    QUARN_FIELD(reported);
    QUARN_METHOD(GetId);
    QUARN_METHOD(IsUnlocked);
    QUARN_METHOD(SetUnlocked);
    QUARN_METHOD(GetResetMark);
    QUARN_METHOD(SetResetMark);
    QUARN_METHOD(IsReported);
    QUARN_METHOD(SetReported);
    QUARN_METHOD(MergeFrom);
    QUARN_METHOD(GetDefinition);
    QUARN_METHOD(ToJson);
    QUARN_METHOD(FromJson);
}

Ref<AchievementCatalogue> AchievementCatalogue::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<AchievementCatalogue>();
    return s_Instance;
}

Ref<AchievementDef> AchievementCatalogue::FindById(Ref<quarn::String> id)
{
    for (const Ref<AchievementDef>& definition : *definitions)
    {
        if (quarn::String::Equals(definition->id.Get(), id.Get()))
            return definition;
    }
    return nullptr;
}

void AchievementState::SetUnlocked(bool value, bool keepResetMark)
{
    unlocked = value;
    if (value && !keepResetMark)
        resetMark = false;
}

Ref<RawTable> AchievementState::ToJson()
{
    using namespace ProfileDataKeys;
    auto table = quarn::New<RawTable>();
    table->Set(quarn::Str(kAchievementId), id);
    table->Set(quarn::Str(kAchievementUnlocked), JsonValue::Boolean(unlocked));
    table->Set(quarn::Str(kAchievementResetMark), JsonValue::Boolean(resetMark));
    table->Set(quarn::Str(kAchievementReported), JsonValue::Boolean(reported));
    return table;
}

Ref<AchievementState> AchievementState::FromJson(Ref<JsonDict> data)
{
    using namespace ProfileDataKeys;
    if (!data)
        return nullptr;
    auto state = quarn::New<AchievementState>(data->GetString(quarn::Str(kAchievementId)));
    state->unlocked = data->GetBool(quarn::Str(kAchievementUnlocked));
    state->resetMark = data->GetBool(quarn::Str(kAchievementResetMark));
    state->reported = data->GetBool(quarn::Str(kAchievementReported));
    return state;
}

}  // namespace Game

QUARN_DEFINE(Game::AchievementDef);
QUARN_DEFINE(Game::AchievementCatalogue);
QUARN_DEFINE(Game::AchievementState);
