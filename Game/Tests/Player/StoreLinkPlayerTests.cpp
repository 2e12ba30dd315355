// The store-link and update-check routines in the running player, against a
// loopback server: what a reply changes, what it leaves alone, and that no
// request goes out while an address is empty.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Services/Platform.h"
#include "Game/Services/StoreLink.h"
#include "Game/Tests/Support/LoopbackWWWConnection.h"
#include "Game/Tests/Support/OverlayPlayer.h"
#include "Game/UI/Screens/ToolkitRecords.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "ScriptingApi/Core/WWW.h"

namespace GameTests::overlay_player
{
namespace
{

using Game::NotificationManager;
using Game::Platform;
using Game::StoreLink;
using Game::StoreServiceSettings;

// Points the store-link code at a local server through a settings override and gives it a platform
// whose store address is known. A test routes a reply, runs a routine, and then looks at the
// platform's address or the posted notices.
class StoreLinkInPlayer : public OverlayInPlayer
{
protected:
    void SetUp() override
    {
        OverlayInPlayer::SetUp();
        StoreServiceSettings settings;
        settings.storeHost = "store.example.com";
        settings.linksKey = "links";
        settings.versionKey = "version";
        settings.buildKey = "build";
        // Lets the routines fetch from the local server over plain HTTP. It does not loosen the
        // check on the link inside a reply, where a plain http address is still refused.
        settings.allowLoopbackHttp = true;
        // Kept so that a test can fill in the server's addresses later and install the settings
        // again.
        m_Settings = settings;
        StoreLink::SetSettingsOverride(settings);
        m_Platform = quarn::New<Platform>();
        m_Platform->set_PlatformKey(quarn::Str("ios"));
        // A recognisable starting address, so that a refused reply can be told from an accepted
        // one.
        m_Platform->set_StoreUrl(quarn::Str("https://store.example.com/default"));
    }
    void TearDown() override
    {
        // The override is static and would otherwise carry over into the tests that follow.
        StoreLink::SetSettingsOverride(std::nullopt);
        m_Server.Stop();
        OverlayInPlayer::TearDown();
    }

    void Serve(const std::string& path, loopback_http::Response response)
    {
        // The reply is captured by value because the handler is called after this function has
        // returned.
        m_Server.Route(path, [response](const loopback_http::Request&) { return response; });
    }

    void RunRoutine(Ref<quarn::Enumerator> routine)
    {
        // The routine waits on a web reply, so the callback keeps the player's frames going one at
        // a time while it is being driven.
        loopback_www::RunWebRoutine(routine, [this] { RunFrames(1); });
    }

    // The texts posted or on screen.
    static std::vector<std::string> Notices()
    {
        Ref<NotificationManager> manager = NotificationManager::GetInstance();
        std::vector<std::string> texts;
        // The notice on screen is no longer in the queue, so it is read separately and put first;
        // it is null when nothing is showing.
        if (manager->current)
            texts.push_back(manager->current->GetText()->ToUtf8());
        for (std::int32_t i = 0; i < manager->queue->Count(); ++i)
            texts.push_back((*manager->queue)[i].Message.text->ToUtf8());
        return texts;
    }

    // Looks the text up in the current language table, so the expected notice is not tied to one
    // language.
    static std::string Text(Game::TextId id)
    {
        return Game::LocalisationManager::GetInstance()
            ->GetCurrentTable()
            ->Format(Game::StringKey::FromTextId(id))
            .text->ToUtf8();
    }

    loopback_www::LoopbackWWWScope m_Connections;
    loopback_http::Server m_Server;
    StoreServiceSettings m_Settings;
    quarn::Handle<Platform> m_Platform;
};

TEST_F(StoreLinkInPlayer, TheStoreLinkIsTakenOnlyFromAWellFormedReplyOnTheStoresHost)
{
    // The link in this reply is acceptable and the JSON is complete. The padding alone fills
    // kMaxReplyBytes, so the whole body is over the limit and only its size can be the reason to
    // refuse it.
    const std::string large = R"({"links": {"ios": "https://store.example.com/big"}, "pad": ")" +
                              std::string(StoreLink::kMaxReplyBytes, 'x') + "\"}";
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        // Null means the reply must leave the default address in place.
        const char* storeUrl;
    };
    const Case cases[] = {
        {"taken", 200, R"({"links": {"ios": "https://store.example.com/app/1", "mac": "x"}})",
         "https://store.example.com/app/1"},
        {"no key for the platform", 200, R"({"links": {"mac": "https://store.example.com/m"}})", nullptr},
        {"no links object", 200, R"({"link": {"ios": "https://store.example.com/app/1"}})", nullptr},
        {"not an object", 200, R"(["https://store.example.com/app/1"])", nullptr},
        {"truncated", 200, R"({"links": {"ios": "https://store.exa)", nullptr},
        {"another host", 200, R"({"links": {"ios": "https://evil.test/app"}})", nullptr},
        {"plain http", 200, R"({"links": {"ios": "http://store.example.com/app"}})", nullptr},
        {"server error", 500, R"({"links": {"ios": "https://store.example.com/app/1"}})", nullptr},
        {"too large", 200, large, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The first case changes the address, so without this reset every refusal after it would
        // be compared with the wrong starting value.
        m_Platform->set_StoreUrl(quarn::Str("https://store.example.com/default"));
        Serve("/links.json", loopback_http::TextResponse(test.status, "Answer", test.body));
        RunRoutine(StoreLink::StoreLinkRoutine(quarn::Str(m_Server.Url("/links.json")), m_Platform));
        EXPECT_EQ(m_Platform->get_StoreUrl()->ToUtf8(),
                  test.storeUrl ? test.storeUrl : "https://store.example.com/default");
    }
}

TEST_F(StoreLinkInPlayer, ANewerBuildPostsOneNoticeWithTheLinkWhenThereIsOne)
{
    const std::string running = std::to_string(Game::BuildInfo::GetBuildStamp());
    // One more than the running stamp is the smallest newer build. With the equal case in the
    // table, the two sit on either side of the limit: equal posts nothing, plus one posts a
    // notice.
    const std::string newer = std::to_string(Game::BuildInfo::GetBuildStamp() + 1);
    struct Case
    {
        const char* name;
        std::string body;
        const char* storeLink;
        int notices;
        bool withLink;
    };
    const Case cases[] = {
        {"the running build", R"({"version": "1.2", "build": ")" + running + "\"}", "", 0, false},
        {"an older build", R"({"version": "1.0", "build": "201601010000"})", "", 0, false},
        {"newer, with a link", R"({"version": "1.3", "build": ")" + newer + "\"}", "https://store.example.com/a", 1,
         true},
        {"newer, no link", R"({"version": "1.3", "build": ")" + newer + "\"}", "", 1, false},
        {"newer, no version text", R"({"build": ")" + newer + "\"}", "", 1, false},
        {"letters in the number", R"({"version": "1.3", "build": "2099abc"})", "", 0, false},
        {"not an object", R"("2099")", "", 0, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Removes the notice of the previous case, which would otherwise be counted again.
        NotificationManager::GetInstance()->Clear();
        Serve("/update/ios.json", loopback_http::TextResponse(200, "OK", test.body));
        // The routine appends its suffix to this base, so "/update/" and "ios.json" must meet at
        // the route served above; the request path is checked at the end.
        m_Settings.updateBaseAddress = m_Server.Url("/update/");
        StoreLink::SetSettingsOverride(m_Settings);
        RunRoutine(StoreLink::UpdateCheckRoutine(quarn::Str("ios.json"), quarn::Str(test.storeLink)));
        const std::vector<std::string> notices = Notices();
        // An assertion and not an expectation, because notices[0] is read below.
        ASSERT_EQ(static_cast<int>(notices.size()), test.notices);
        if (test.notices == 0)
            continue;
        if (test.withLink)
            EXPECT_NE(notices[0].find(test.storeLink), std::string::npos) << notices[0];
        else
            EXPECT_EQ(notices[0], Text(Game::TextId::UpdateAvailable));
    }
    EXPECT_EQ(m_Server.Requests()[0].Path(), "/update/ios.json");
}

TEST_F(StoreLinkInPlayer, NothingIsFetchedWhileAnAddressIsEmptyAndTheConfiguredOneOnce)
{
    Serve("/links.json",
          loopback_http::TextResponse(200, "OK", R"({"links": {"ios": "https://store.example.com/b"}})"));
    // Both addresses are still unset here, and the frames that follow give a wrongly started
    // request time to reach the server.
    Platform::FetchStoreLink(m_Platform);
    Platform::CheckForUpdate(quarn::Str("ios.json"), nullptr);
    RunFrames(5);
    EXPECT_EQ(m_Server.RequestCount(), 0u);

    m_Settings.storeLinkAddress = m_Server.Url("/links.json");
    m_Settings.updateBaseAddress = m_Server.Url("/update/");
    StoreLink::SetSettingsOverride(m_Settings);
    // Joined to the update folder, this suffix would lead to /links.json, which the server does
    // answer. A request for it would be counted, so the total of one below shows that it never
    // started.
    Platform::CheckForUpdate(quarn::Str("../links.json"), nullptr);
    Platform::FetchStoreLink(m_Platform);
    // These calls hand back no routine to drive, so the test runs frames until the address
    // changes. The limit of 500 rounds with a 10 ms sleep in each makes a missing reply fail after
    // some five seconds instead of hanging.
    for (int i = 0; i < 500 && m_Platform->get_StoreUrl()->ToUtf8() != "https://store.example.com/b"; ++i)
    {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop also ends when its rounds run out, so the address is checked again here.
    EXPECT_EQ(m_Platform->get_StoreUrl()->ToUtf8(), "https://store.example.com/b");
    ASSERT_EQ(m_Server.RequestCount(), 1u) << "a suffix that leaves its folder starts no request";
    EXPECT_EQ(m_Server.Requests()[0].method, "GET");
}

}  // namespace
}  // namespace GameTests::overlay_player
