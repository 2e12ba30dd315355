// The notice feed: which entries of a reply become notices (time window,
// platform, language, seen ids, malformed replies), the one notice of a run
// after a game, and the offline rule (no address: nothing requested).

#include <string>
#include <vector>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Tests/Services/ServicesTestSupport.h"

namespace GameTests::notice_feed_tests
{

using Game::LocaleInfo;
using Game::LocalisationManager;
using Game::NoticeFeed;
using quarn::Ref;
using quarn::Str;

// A platform with a key and a device language of its own.
class KeyedPlatform final : public Game::Platform
{
public:
    // Public so that a test can change the device language after SetUp, before it feeds a reply.
    Text language;
    Text GetLanguage() override { return language; }

    QUARN_CLASS("GameTests", KeyedPlatform, Game::Platform) { QUARN_FIELD(language); }
};

// The clock handed to AddFromText, so the windows do not depend on the real time. The "ended" and
// "not started" cases lie one second to either side of it.
constexpr std::int64_t kNow = 1800000000;

class NoticeFeedTest : public services::ServicesTest
{
protected:
    void SetUp() override
    {
        services::ServicesTest::SetUp();
        platform = quarn::New<KeyedPlatform>();
        platform->set_PlatformKey(Str("linux"));
        platform->language = Str("de");
        Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
        // Read before the English table is made current, since TearDown has to put this one back.
        savedCurrent = manager->GetCurrentTable();
        english = quarn::New<LocaleInfo>(Str("en"));
        german = quarn::New<LocaleInfo>(Str("de"));
        // The manager is shared with other tests. These two locales are the ones a text is matched
        // against here, and TearDown removes them again.
        manager->locales->Add(english);
        manager->locales->Add(german);
        manager->SetCurrentTable(english);
        // The feed and the notification manager are single instances that remember a seen game, an
        // armed notice or a queue, so both are dropped before and after each test.
        NoticeFeed::ResetInstance();
        // Default settings carry no address, so no test starts a real download by accident.
        NoticeFeed::SetSettingsOverride(Game::NoticeFeedSettings{});
        Game::NotificationManager::ResetInstance();
    }
    void TearDown() override
    {
        Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
        manager->locales->Remove(english);
        manager->locales->Remove(german);
        manager->SetCurrentTable(savedCurrent);
        NoticeFeed::ResetInstance();
        // An empty optional removes the override; default settings would leave one in place.
        NoticeFeed::SetSettingsOverride(std::nullopt);
        Game::NotificationManager::ResetInstance();
        services::ServicesTest::TearDown();
    }

    // Writes each notice as "id:locale:text", so a comparison also shows which language was
    // picked.
    static std::vector<std::string> Texts(const Ref<NoticeFeed>& feed)
    {
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < feed->GetNoticeCount(); ++i)
            texts.push_back(std::to_string(feed->GetNotice(i)->get_Id()) + ":" +
                            Utf8(feed->GetNotice(i)->get_Message().locale->GetName()) + ":" +
                            Utf8(feed->GetNotice(i)->get_Message().text));
        return texts;
    }

    quarn::Handle<KeyedPlatform> platform;
    quarn::Handle<LocaleInfo> savedCurrent;
    quarn::Handle<LocaleInfo> english;
    quarn::Handle<LocaleInfo> german;
};

// Wraps the entry unchanged, so several entries joined by commas, or a bad one, can be passed as
// one string.
std::string Document(const std::string& entry)
{
    return R"({"notices": [)" + entry + "]}";
}

// A bad entry costs only itself: in "in order, bad ones skipped" the bare 7 and the ended id 2
// drop out while 1 and 3 stay. A reply that is malformed as a whole gives no notices.
TEST_F(NoticeFeedTest, EntriesBecomeNoticesOnlyWhereTheyApply)
{
    struct Case
    {
        const char* name;
        std::string reply;
        std::vector<std::string> expected;
    };
    // A bound of -1 means the same as a missing one. English matches the current table and German
    // the device language; French matches neither. The id 9999999999 must be refused, not cut to
    // 32 bits, where it would become the valid-looking 1410065407.
    const std::vector<Case> cases = {
        {"plain", Document(R"({"id": 4, "texts": {"en": "Hello"}})"), {"4:en:Hello"}},
        {"open window", Document(R"({"id": 4, "start": -1, "end": -1, "texts": {"en": "Hi"}})"), {"4:en:Hi"}},
        {"inside window",
         Document(R"({"id": 4, "start": 1700000000, "end": 1900000000, "texts": {"en": "Hi"}})"),
         {"4:en:Hi"}},
        {"ended", Document(R"({"id": 4, "end": 1799999999, "texts": {"en": "Hi"}})"), {}},
        {"not started", Document(R"({"id": 4, "start": 1800000001, "texts": {"en": "Hi"}})"), {}},
        {"no id", Document(R"({"texts": {"en": "Hi"}})"), {}},
        {"id -1", Document(R"({"id": -1, "texts": {"en": "Hi"}})"), {}},
        {"no texts", Document(R"({"id": 4})"), {}},
        {"platform listed",
         Document(R"({"id": 4, "platforms": ["ios", "linux"], "texts": {"en": "Hi"}})"),
         {"4:en:Hi"}},
        {"platform not listed", Document(R"({"id": 4, "platforms": ["ios"], "texts": {"en": "Hi"}})"), {}},
        {"device language", Document(R"({"id": 4, "texts": {"de": "Hallo"}})"), {"4:de:Hallo"}},
        {"no language of ours", Document(R"({"id": 4, "texts": {"fr": "Salut"}})"), {}},
        {"in order, bad ones skipped",
         Document(R"({"id": 1, "texts": {"en": "A"}}, 7, {"id": 2, "end": 5, "texts": {"en": "B"}},
                    {"id": 3, "texts": {"en": "C"}})"),
         {"1:en:A", "3:en:C"}},
        {"not json", "{\"notices\": [", {}},
        {"not an object", "[1, 2]", {}},
        {"no list", "{}", {}},
        {"id beyond 32 bits", Document(R"({"id": 9999999999, "texts": {"en": "Hi"}})"), {}},
    };
    for (const Case& test : cases)
    {
        // A new feed for every case, since AddFromText adds to the list and earlier notices would
        // remain.
        auto feed = quarn::New<NoticeFeed>();
        feed->AddFromText(Str(test.reply), kNow);
        EXPECT_EQ(Texts(feed), test.expected) << test.name;
    }
}

// French is now the device language, but the manager has no French locale, so the text still finds
// no match.
TEST_F(NoticeFeedTest, TheDeviceLanguageNeedsALoadedLocale)
{
    platform->language = Str("fr");
    auto feed = quarn::New<NoticeFeed>();
    feed->AddFromText(Str(Document(R"({"id": 4, "texts": {"fr": "Salut"}})")), kNow);
    EXPECT_EQ(feed->GetNoticeCount(), 0);
}

TEST_F(NoticeFeedTest, OneNoticePerRunAfterAGameIsRecordedAsSeen)
{
    Ref<NoticeFeed> feed = NoticeFeed::GetInstance();
    const std::string reply = Document(R"({"id": 1, "texts": {"en": "A"}}, {"id": 2, "texts": {"en": "B"}})");
    feed->AddFromText(Str(reply), kNow);

    // No game yet: arming does nothing.
    feed->Arm();
    feed->Update(5.0f);
    EXPECT_EQ(feed->GetNoticeCount(), 2);

    feed->MarkGameSeen();
    feed->Arm();
    // The delay adds up over updates: after 0.5 nothing has happened, and at 0.5 + 0.5 = 1 second
    // the first notice leaves the list and enters the notification queue.
    feed->Update(0.5f);
    EXPECT_EQ(feed->GetNoticeCount(), 2);
    feed->Update(0.5f);
    EXPECT_EQ(Texts(feed), std::vector<std::string>{"2:en:B"});
    // The id is written to the profile, which is how a feed made later knows to skip it.
    EXPECT_TRUE(Game::ProfileStore::GetInstance()->ContainsNumber(1));
    EXPECT_EQ(Game::NotificationManager::GetInstance()->queue->Count(), 1);

    // A second return to the menu shows nothing more.
    feed->Arm();
    feed->Update(5.0f);
    EXPECT_EQ(feed->GetNoticeCount(), 1);

    // The seen notice is skipped by every later download.
    auto later = quarn::New<NoticeFeed>();
    later->AddFromText(Str(reply), kNow);
    EXPECT_EQ(Texts(later), std::vector<std::string>{"2:en:B"});
}

// The list is cleared in every case, even when no download follows.
TEST_F(NoticeFeedTest, StartingClearsTheListAndRequestsNothingWithoutAnAddressOrWhileLoading)
{
    Ref<NoticeFeed> feed = NoticeFeed::GetInstance();
    feed->AddFromText(Str(Document(R"({"id": 1, "texts": {"en": "A"}})")), kNow);
    feed->StartDownload();
    EXPECT_EQ(feed->GetNoticeCount(), 0);
    EXPECT_FALSE(feed->IsLoading());

    // An address alone is not enough: with the second setting false, the feed still does not start
    // loading.
    NoticeFeed::SetSettingsOverride(Game::NoticeFeedSettings{"http://example.com/notices.json", false});
    feed->StartDownload();
    EXPECT_FALSE(feed->IsLoading());

    // Refilled because the list is empty by now; otherwise the clearing could not be seen.
    feed->AddFromText(Str(Document(R"({"id": 1, "texts": {"en": "A"}})")), kNow);
    // Set by hand to stand for a download under way. Starting again must leave that flag alone
    // while still emptying the list.
    feed->loading = true;
    feed->StartDownload();
    EXPECT_EQ(feed->GetNoticeCount(), 0);
    EXPECT_TRUE(feed->IsLoading());
}

}  // namespace GameTests::notice_feed_tests

QUARN_DEFINE(GameTests::notice_feed_tests::KeyedPlatform);
