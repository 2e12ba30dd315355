/*
 * Pins down which addresses IsOpenableURL accepts and how OpenURLWithProgram tells a started
 * opener, a missing one and a refused address apart.
 */
#include <gtest/gtest.h>

#include "Platform/System/OpenURL.h"

namespace open_url_tests
{

TEST(OpenURL, OnlyWebAddressesWithoutControlCharactersAreHandedOver)
{
    struct Case
    {
        const char* url;
        bool openable;
    };
    // The scheme matches in either letter case and something must follow "://". A newline or the
    // DEL character (0x7f) refuses an address that is otherwise good.
    const Case cases[] = {
        {"http://example.org", true},
        {"https://example.org/a?b=c;d", true},
        {"HTTPS://Example.org", true},
        {"https://example.org/$(reboot)`x` | y", true},  // one argument: nothing is interpreted
        {"http://", false},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"-http://example.org", false},
        {"", false},
        {"https://example.org/\nsecond", false},
        {"https://example.org/\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableURL(c.url), c.openable) << c.url;
}

TEST(OpenURL, TheResultSaysWhetherTheOpenerStarted)
{
    // The "true" command ignores its arguments and succeeds, so no browser is needed.
    EXPECT_EQ(OpenURLWithProgram("true", "https://example.org"), OpenURLResult::Opened);
    EXPECT_EQ(OpenURLWithProgram("/nonexistent/opener", "https://example.org"), OpenURLResult::NoOpener);
    // This opener started above, so the refusal comes from the address alone.
    EXPECT_EQ(OpenURLWithProgram("true", "ftp://example.org"), OpenURLResult::Refused);
}

}  // namespace open_url_tests
