// HostPageReceiver: the host taken from the hosting page's address, and
// whether it is one of the game's own pages.

#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Screens/HostPageReceiver.h"

namespace GameTests::host_page_receiver_tests
{

using Game::HostPageReceiver;

TEST(HostPageReceiver, TakesTheHostOutOfAnAddress)
{
    struct Row
    {
        const char* address;
        const char* host;  // "<null>": none
    };
    const Row rows[] = {
        {"https://play.ombrametro.example/index.html", "play.ombrametro.example"},
        {"http://play.ombrametro.example:8080/game?x=1", "play.ombrametro.example"},
        {"http://user:secret@cdn.example.org/", "cdn.example.org"},
        {"https://host.example?query", "host.example"},
        {"https://host.example#part", "host.example"},
        {"http://[::1]:8000/page", "[::1]"},
        {"file:///home/player/index.html", ""},
        {"play.ombrametro.example/index.html", "<null>"},
        {"", "<null>"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Utf8(HostPageReceiver::HostOf(quarn::Str(row.address))), row.host) << row.address;
    EXPECT_FALSE(HostPageReceiver::HostOf(nullptr));
}

TEST(HostPageReceiver, KnowsOnlyTheGamesOwnPages)
{
    auto receiver = quarn::New<HostPageReceiver>();
    EXPECT_FALSE(receiver->IsKnownHost()) << "no address yet: links open as addresses";
    receiver->SetPageUrl(quarn::Str("HTTPS://Play.OmbraMetro.example/Index.html"));
    EXPECT_EQ(Utf8(receiver->PageUrl), "https://play.ombrametro.example/index.html");
    EXPECT_EQ(Utf8(receiver->PageHost), "play.ombrametro.example");
    EXPECT_TRUE(receiver->IsKnownHost());
    receiver->SetPageUrl(quarn::Str("https://evil.example/play.ombrametro"));
    EXPECT_FALSE(receiver->IsKnownHost());
    receiver->SetPageUrl(quarn::Str("no address"));
    EXPECT_FALSE(receiver->PageHost);
    EXPECT_FALSE(receiver->IsKnownHost());
}

}  // namespace GameTests::host_page_receiver_tests
