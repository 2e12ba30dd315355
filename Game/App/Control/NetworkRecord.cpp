#include "Game/App/Control/NetworkRecord.h"

namespace Game
{

using quarn::Ref;

Ref<NetworkRecord::Table> NetworkRecord::NewTable(std::int32_t value)
{
    Ref<Table> table = SavedGame::NewTable();
    for (const Ref<SavedGame::Row>& row : *table)
        for (std::int32_t& cell : *row)
            cell = value;
    return table;
}

void NetworkRecord::Reset()
{
    minima = NewTable(kNoMinimum);
    maxima = NewTable(0);
}

void NetworkRecord::Update(std::int32_t subject, std::int32_t variant, std::int32_t value)
{
    std::int32_t& minimum = (*(*minima)[subject])[variant];
    std::int32_t& maximum = (*(*maxima)[subject])[variant];
    if (value < minimum)
        minimum = value;
    if (maximum < value)
        maximum = value;
}

bool NetworkRecord::Breaks(Ref<AchievementCondition> condition)
{
    const std::int32_t subject = static_cast<std::int32_t>(condition->GetSubject());
    const std::int32_t variant = static_cast<std::int32_t>(condition->GetVariant());
    const bool low =
        condition->GetMin() != AchievementCondition::kNoLimit && GetMinimum(subject, variant) < condition->GetMin();
    const bool high =
        condition->GetMax() != AchievementCondition::kNoLimit && condition->GetMax() < GetMaximum(subject, variant);
    return low || high;
}

Ref<NetworkRecord::IdList> NetworkRecord::CheckAchievements(AchievementKind trigger, Ref<quarn::String> mapId,
                                                            std::int32_t score, std::int32_t day,
                                                            Ref<PlayerProfile> profile)
{
    auto unlockedNow = quarn::New<IdList>();
    Ref<AchievementCatalogue> catalogue = AchievementCatalogue::GetInstance();
    for (std::int32_t i = 0; i < catalogue->GetCount(); ++i)
    {
        Ref<AchievementDef> definition = catalogue->GetAt(i);
        if (definition->GetKind() != trigger || !quarn::String::Equals(definition->GetMapId().Get(), mapId.Get()))
            continue;
        const bool reached =
            trigger == AchievementKind::Day ? day >= definition->GetDayTarget() : score >= definition->GetScoreTarget();
        if (!reached)
            continue;
        bool ok = true;
        for (std::int32_t c = 0; ok && c < definition->GetConditionCount(); ++c)
            ok = !Breaks(definition->GetCondition(c));
        if (!ok)
        {
            definition->SetFailed(true);
            continue;
        }
        const bool before = profile->IsAchievementComplete(definition->GetId(), false);
        profile->CompleteAchievement(definition->GetId(), true, false);
        if (!before)
            unlockedNow->Add(definition->GetId());
    }
    return unlockedNow;
}

}  // namespace Game

QUARN_DEFINE(Game::NetworkRecord);
