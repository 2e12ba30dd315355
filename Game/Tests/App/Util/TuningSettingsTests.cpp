// Tuning settings listed and changed through their registered fields: the
// items of a settings class (order, kinds, labels, ranges and headers), the
// writes of SetFloat and SetBool, and the registry of settings classes by
// name.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Util/AudioLayerHandle.h"
#include "Game/App/Util/TuningRegistry.h"
#include "Game/App/Util/TuningSettings.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::tuning
{

using quarn::New;
using quarn::Ref;

// Holds the one inherited field, which shows where a base class's fields land in the item list.
class TuningBase : public Game::TuningSettings
{
public:
    float inherited = 2.0f;

    QUARN_CLASS("GameTests", TuningBase, Game::TuningSettings) { QUARN_FIELD(inherited); }
};

// One field for each case of the item list. The tests reach items by index (0 size, 1 level, 2
// enabled), so a new or moved field shifts them. Of the eight instance fields declared here seven
// become items, and the inherited one makes eight.
class VoiceTuning final : public TuningBase
{
public:
    float size = 1.0f;
    double level = 0.036;
    bool enabled = true;
    std::int32_t count = 3;
    Ref<quarn::String> note;
    float hidden = 5.0f;
    float speed = 0.258f;
    bool muted = false;
    static inline float s_Shared = 9.0f;

    QUARN_CLASS("GameTests", VoiceTuning, TuningBase)
    {
        using quarn::Attr;
        // Range and header together: the item gets the range and does not count as a header,
        // unlike level below, which carries the header alone.
        QUARN_FIELD(size, Attr<Game::TuningRange>(0.0f, 2.0f), Attr<Game::TuningHeader>());
        QUARN_FIELD(level, Attr<Game::TuningHeader>());
        QUARN_FIELD(enabled);
        // Neither an integer nor a string has a label or a value to show, yet both still take a
        // place in the list.
        QUARN_FIELD(count);
        QUARN_FIELD(note);
        QUARN_FIELD(hidden, quarn::FieldFlags::Private);
        // Two headers on one field: the item is then not a header, as the table in the first test
        // expects.
        QUARN_FIELD(speed, Attr<Game::TuningHeader>(), Attr<Game::TuningHeader>());
        // A range on a switch is still reported by its item, although the label shows no number.
        QUARN_FIELD(muted, Attr<Game::TuningRange>(0.0f, 1.0f));
        QUARN_STATIC_FIELD(s_Shared);
    }
};

class FilterTuning final : public Game::TuningSettings
{
public:
    float frequency = 440.0f;

    // Runs for each object made, so it relies on RegisterOnce accepting a class that is already
    // registered; Register itself raises for a repeated name or class.
    FilterTuning() { Game::TuningRegistry::RegisterOnce<FilterTuning>("GameTests.FilterTuning"); }

    QUARN_CLASS("GameTests", FilterTuning, Game::TuningSettings) { QUARN_FIELD(frequency); }
};

// Has no fields, since the registry tests need it only as a further distinct class.
class SizeTuning final : public Game::TuningSettings
{
public:
    QUARN_CLASS("GameTests", SizeTuning, Game::TuningSettings) {}
};

// Records the fades it was turned off with, and whether it was still active
// then.
class RecordingLayer final : public Game::AudioLayerHandle
{
public:
    std::vector<float> fades;
    std::vector<bool> activeWhenTurnedOff;

    explicit RecordingLayer(std::int32_t layerId) : AudioLayerHandle(layerId) {}

    QUARN_CLASS("GameTests", RecordingLayer, Game::AudioLayerHandle) {}

protected:
    // Called by SetActive while turning off. Reading IsActive in here is what makes the order
    // visible: true means that the flag has not been cleared yet.
    void Deactivate(float fade) override
    {
        fades.push_back(fade);
        activeWhenTurnedOff.push_back(IsActive());
    }
};

namespace
{

// Turns a null string into "(none)", so that a missing label can be compared in a table and stays
// distinct from an empty one.
std::string Text(const Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : "(none)";
}

TEST(TuningSettings, ItemsFollowTheRegisteredPublicFields)
{
    auto settings = New<VoiceTuning>();
    // -1 stands for no selection. The setter then takes 4 although no items have been asked for
    // yet.
    EXPECT_EQ(settings->GetSelectedIndex(), -1);
    settings->SetSelectedIndex(4);
    EXPECT_EQ(settings->GetSelectedIndex(), 4);

    // What an item is expected to show. The number stays 0 for fields that are not floating point,
    // and the flag stays false for fields that are not switches.
    struct Row
    {
        std::string label;
        float number;
        bool flag;
        bool ranged;
        bool header;
    };
    // The class's own fields in declaration order, then the base's; the
    // private and the static field are not items.
    const std::vector<Row> rows = {
        {"size: 1.000", 1.0f, false, true, false}, {"level: 0.036", 0.036f, false, false, true},
        {"enabled", 0.0f, true, false, false},     {"(none)", 0.0f, false, false, false},
        {"(none)", 0.0f, false, false, false},     {"speed: 0.258", 0.258f, false, false, false},
        {"muted", 0.0f, false, true, false},       {"inherited: 2.000", 2.0f, false, false, false},
    };
    Ref<quarn::Array<Ref<Game::TuningItem>>> items = settings->GetItems();
    // An assertion and not an expectation, because the loop below indexes the array by the row
    // count.
    ASSERT_EQ(items->Length(), std::int32_t(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Row& row = rows[i];
        Ref<Game::TuningItem> item = (*items)[std::int32_t(i)];
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Text(item->GetLabel()), row.label);
        // The double 0.036 is read through a float, so the comparison allows for rounding.
        EXPECT_FLOAT_EQ(item->GetFloat(), row.number);
        EXPECT_EQ(item->GetBool(), row.flag);
        // An item without a range gives a null reference, so a caller tests it before reading min
        // and max.
        EXPECT_EQ(bool(item->GetRange()), row.ranged);
        EXPECT_EQ(item->IsHeader(), row.header);
    }
    EXPECT_EQ((*items)[0]->GetRange()->min, 0.0f);
    EXPECT_EQ((*items)[0]->GetRange()->max, 2.0f);
}

TEST(TuningItem, WritesReachTheFieldOnlyWhenTheValueChanges)
{
    auto settings = New<VoiceTuning>();
    // The items take their values here: size 1.0, level 0.036 and enabled true. The later steps
    // depend on these stored values, not on what the fields hold by then.
    Ref<quarn::Array<Ref<Game::TuningItem>>> items = settings->GetItems();
    Ref<Game::TuningItem> size = (*items)[0];
    Ref<Game::TuningItem> level = (*items)[1];
    Ref<Game::TuningItem> enabled = (*items)[2];

    // The field changed behind the item's back: the item's own value is
    // asked for again, so nothing is written.
    settings->size = 7.0f;
    size->SetFloat(1.0f);
    EXPECT_EQ(settings->size, 7.0f);
    EXPECT_EQ(Text(size->GetLabel()), "size: 1.000");
    // 0.5 differs from the item's 1.0, so it is written and replaces the 7.0 in the field; the
    // item's value and label follow.
    size->SetFloat(0.5f);
    EXPECT_EQ(settings->size, 0.5f);
    EXPECT_EQ(size->GetFloat(), 0.5f);
    EXPECT_EQ(Text(size->GetLabel()), "size: 0.500");

    // A double field takes the float widened, its neighbours untouched.
    level->SetFloat(0.25f);
    // 0.25 has an exact binary form, so the widened value can be compared with plain equality.
    EXPECT_EQ(settings->level, 0.25);
    EXPECT_EQ(Text(level->GetLabel()), "level: 0.250");
    EXPECT_EQ(settings->size, 0.5f);
    EXPECT_TRUE(settings->enabled);

    // The same for a switch: only a change of the item's value is written.
    settings->enabled = false;
    enabled->SetBool(true);
    EXPECT_FALSE(settings->enabled) << "true is the item's value already";
    // The item goes from true to false here. The next request for false finds no change, so the
    // field set to true in between keeps its value.
    enabled->SetBool(false);
    EXPECT_FALSE(enabled->GetBool());
    settings->enabled = true;
    enabled->SetBool(false);
    EXPECT_TRUE(settings->enabled);
    settings->enabled = false;
    // The item holds false at this point, so true counts as a change and reaches the field.
    enabled->SetBool(true);
    EXPECT_TRUE(settings->enabled);
    EXPECT_TRUE(enabled->GetBool());
    EXPECT_EQ(Text(enabled->GetLabel()), "enabled");
}

TEST(TuningRegistry, NamesInRegistrationOrderCachedUntilTheNextRegistration)
{
    auto registry = New<Game::TuningRegistry>();
    // An empty registry gives an array of length 0, not null.
    EXPECT_EQ(registry->GetNames()->Length(), 0);
    registry->Register(quarn::Str("Voices"), quarn::TypeOf<VoiceTuning>());
    registry->Register(quarn::Str("Filters"), quarn::TypeOf<FilterTuning>());
    Ref<Game::TuningRegistry::NameArray> names = registry->GetNames();
    ASSERT_EQ(names->Length(), 2);
    EXPECT_EQ(Text((*names)[0]), "Voices");
    EXPECT_EQ(Text((*names)[1]), "Filters");
    EXPECT_EQ(registry->GetNames().Get(), names.Get()) << "the same array until a registration";

    registry->Register(quarn::Str("Sizes"), quarn::TypeOf<SizeTuning>());
    Ref<Game::TuningRegistry::NameArray> rebuilt = registry->GetNames();
    // The reference to the old array is still held, so the two addresses can only differ if a new
    // array was built.
    EXPECT_NE(rebuilt.Get(), names.Get());
    ASSERT_EQ(rebuilt->Length(), 3);
    EXPECT_EQ(Text((*rebuilt)[2]), "Sizes");

    EXPECT_EQ(registry->GetType(quarn::Str("Filters")).Get(), quarn::TypeOf<FilterTuning>().Get());
    EXPECT_EQ(Text(registry->GetName(quarn::TypeOf<SizeTuning>())), "Sizes");
    // An unknown name and an unregistered class both give null rather than an exception.
    EXPECT_FALSE(registry->GetType(quarn::Str("Nothing")));
    EXPECT_FALSE(registry->GetName(quarn::TypeOf<TuningBase>()));
}

TEST(TuningRegistry, ANameOrAClassRegisteredTwiceIsRefused)
{
    struct Row
    {
        const char* name;
        const char* registeredName;
        Ref<quarn::SystemType> type;
    };
    // Both rows start from "Voices" with VoiceTuning: the first repeats the name with another
    // class, the second repeats the class under another name.
    const Row rows[] = {
        {"two classes of one name", "Voices", quarn::TypeOf<SizeTuning>()},
        {"one class under two names", "Others", quarn::TypeOf<VoiceTuning>()},
    };
    for (const Row& row : rows)
    {
        auto registry = New<Game::TuningRegistry>();
        registry->Register(quarn::Str("Voices"), quarn::TypeOf<VoiceTuning>());
        // Fetched before the refused call: getting the same array back afterwards shows that the
        // failure did not drop the cached names.
        Ref<Game::TuningRegistry::NameArray> before = registry->GetNames();
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] {
            registry->Register(quarn::Str(row.registeredName), row.type);
        })) << row.name;
        EXPECT_EQ(registry->GetNames().Get(), before.Get()) << row.name;
        EXPECT_EQ(registry->GetType(quarn::Str("Voices")).Get(), quarn::TypeOf<VoiceTuning>().Get()) << row.name;
        // In the first row SizeTuning was offered and refused. Finding no name for it shows that
        // nothing was half stored, for instance the class without its name.
        EXPECT_FALSE(registry->GetName(quarn::TypeOf<SizeTuning>())) << row.name;
    }
}

TEST(TuningRegistry, ASettingsClassRegistersItselfOnFirstUse)
{
    // The first object registers the class; the second runs the same constructor and must not
    // raise for the repeated name.
    New<FilterTuning>();
    auto second = New<FilterTuning>();
    // This registry is shared by the whole process, so the test looks up its own name and makes no
    // assumption about the count.
    Ref<Game::TuningRegistry> registry = Game::TuningRegistry::Get();
    EXPECT_EQ(registry.Get(), Game::TuningRegistry::Get().Get());
    EXPECT_EQ(registry->GetType(quarn::Str("GameTests.FilterTuning")).Get(), quarn::TypeOf<FilterTuning>().Get());
    EXPECT_EQ(Text((*second->GetItems())[0]->GetLabel()), "frequency: 440.000");
}

TEST(AudioLayerHandle, TurningOffRunsTheDeactivationOnceBeforeTheFlagChanges)
{
    auto layer = New<RecordingLayer>(7);
    EXPECT_EQ(layer->GetId(), 7);
    EXPECT_FALSE(layer->IsActive());
    struct Step
    {
        bool value;
        float fade;
        bool active;
        std::size_t deactivations;
    };
    // Deactivations are a running count. Turning off a layer that is already off adds none; of the
    // three requests to turn off, only the one with fade 0.5 finds the layer on, so the count ends
    // at 1.
    const Step steps[] = {
        {false, 1.0f, false, 0}, {true, 2.0f, true, 0},   {true, 3.0f, true, 0},
        {false, 0.5f, false, 1}, {false, 4.0f, false, 1}, {true, 0.0f, true, 1},
    };
    for (const Step& step : steps)
    {
        layer->SetActive(step.value, step.fade);
        EXPECT_EQ(layer->IsActive(), step.active);
        EXPECT_EQ(layer->fades.size(), step.deactivations);
    }
    // The fade is the one passed to the call that turned the layer off; 1.0 and 4.0 came with
    // calls that changed nothing.
    EXPECT_EQ(layer->fades, std::vector<float>{0.5f});
    EXPECT_EQ(layer->activeWhenTurnedOff, std::vector<bool>{true});
}

}  // namespace
}  // namespace GameTests::tuning

// These stand at global scope after the namespaces are closed, with full names, one for each class
// declared with QUARN_CLASS above.
QUARN_DEFINE_INLINE(GameTests::tuning::TuningBase);
QUARN_DEFINE_INLINE(GameTests::tuning::VoiceTuning);
QUARN_DEFINE_INLINE(GameTests::tuning::FilterTuning);
QUARN_DEFINE_INLINE(GameTests::tuning::SizeTuning);
QUARN_DEFINE_INLINE(GameTests::tuning::RecordingLayer);
