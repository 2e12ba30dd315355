// The headless script: what parses into which events, and the exact
// reasons for what does not.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Platform/Host/Application.h"
#include "Platform/Host/HeadlessScript.h"

using namespace host;

// One script exercises every command here; the checks that follow index into the event list by
// position, so adding or moving a command in the text shifts the indices below it.
TEST(HostHeadlessScript, ParsesEveryCommand)
{
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseHeadlessScript("# two fingers\n"
                                    "3 touch 0 began 10 20\n"
                                    "3 touch 1 began 30.5 40   # same refresh\n"
                                    "\n"
                                    "4 touch 0 moved 11 21\n"
                                    "5 touch 0 ended 11 21\n"
                                    "5 touch 1 cancelled 0 0\n"
                                    "6 resign\n7 activate\n8 background\n9 foreground\n"
                                    "10 memory-warning\n11 resize 768 1024 2\n12 quit\n"
                                    "13 screen-connect 1920 1080\n14 screen-disconnect\n"
                                    "15 screenshot shots/at-15.png\n",
                                    events, error))
        << error;
    // The leading comment line and the blank line produce no event, which leaves 15 from 17 lines.
    // The check is fatal because a shorter list would make the indexing below read past its end.
    ASSERT_EQ(events.size(), 15u);
    // Two commands may share a refresh: both touches begin at 3 and keep their order in the text.
    // The comment that ends this line is cut off before the coordinates are read.
    EXPECT_EQ(events[1].refresh, 3);
    EXPECT_EQ(events[1].finger, 1);
    EXPECT_EQ(events[1].location.x, 30.5);
    EXPECT_EQ(events[3].phase, TouchPhase::Ended);
    EXPECT_EQ(events[4].phase, TouchPhase::Cancelled);
    EXPECT_EQ(events[5].kind, ScriptEvent::Kind::Resign);
    EXPECT_EQ(events[9].kind, ScriptEvent::Kind::MemoryWarning);
    EXPECT_EQ(events[10].size.height, 1024);
    EXPECT_EQ(events[10].scale, 2);
    // Quit does not end the parsing. The commands written after it, from refresh 13 on, still
    // become events 12 to 14.
    EXPECT_EQ(events[11].kind, ScriptEvent::Kind::Quit);
    EXPECT_EQ(events[12].kind, ScriptEvent::Kind::ScreenConnect);
    EXPECT_EQ(events[12].size.width, 1920);
    EXPECT_EQ(events[12].scale, 0) << "no scale given: the screen's own";
    EXPECT_EQ(events[13].kind, ScriptEvent::Kind::ScreenDisconnect);
    EXPECT_EQ(events[14].kind, ScriptEvent::Kind::Screenshot);
    EXPECT_EQ(events[14].text, "shots/at-15.png");
}

// Each script must fail with one exact message, which names the line at fault. Rows of several
// lines depend on what earlier lines set up: which fingers are down, whether a screen is connected
// and the last refresh seen.
TEST(HostHeadlessScript, RejectsMalformedLinesWithTheirReason)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 quit", "line 1: the refresh number must be a whole number from 1"},
        {"x quit", "line 1: the refresh number must be a whole number from 1"},
        {"1", "line 1: a command must follow the refresh number"},
        {"1 jump", "line 1: unknown command 'jump'"},
        {"1 quit now", "line 1: 'quit' takes no arguments"},
        {"1 touch 0 began 1", "line 1: touch needs: <finger> <phase> <x> <y>"},
        {"1 touch -1 began 1 2", "line 1: the finger must be a whole number from 0"},
        {"1 touch 0 tapped 1 2", "line 1: the phase must be began, moved, ended or cancelled"},
        {"1 touch 0 began 1 y", "line 1: the position must be two numbers"},
        {"1 touch 0 began 1 nan", "line 1: the position must be two numbers"},
        {"1 touch 0 moved 1 2", "line 1: finger 0 has not begun"},
        {"1 touch 0 began 1 2\n2 touch 0 began 1 2", "line 2: finger 0 began again before it ended"},
        {"1 touch 0 began 1 2\n2 touch 0 ended 1 2\n3 touch 0 ended 1 2", "line 3: finger 0 has not begun"},
        {"5 quit\n4 quit", "line 2: refresh 4 comes after refresh 5"},
        {"1 resize 0 10", "line 1: the size must be two numbers of at least 1"},
        {"1 resize 10 10 -2", "line 1: the scale must be a positive number"},
        {"1 screen-connect 10", "line 1: screen-connect needs: <width> <height> [<scale>]"},
        {"1 screen-disconnect", "line 1: no connected screen to disconnect"},
        {"1 screenshot", "line 1: screenshot needs: <file> (one word)"},
        {"1 screenshot a.png b.png", "line 1: screenshot needs: <file> (one word)"},
        {"1 screen-connect 10 10\n2 screen-disconnect\n3 screen-disconnect",
         "line 3: no connected screen to disconnect"},
    };
    for (const Case& c : cases)
    {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(ParseHeadlessScript(c.text, events, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // A failed parse hands back no events, even when earlier lines were good. In "5 quit\n4
        // quit" the first line is valid by itself, yet its event must not be left in the list.
        EXPECT_TRUE(events.empty());
    }
}

// The first argument stands for the program's name and is not read as an option. A switch such as
// -batchmode passes without an error, while an unknown option with two dashes is refused.
TEST(HostOptions, ParseTheHostsArgumentsAndPassTheEngineSwitches)
{
    struct Case
    {
        std::vector<const char*> argv;
        bool ok;
        bool headless;
        // A value of -1 is what the parser leaves when no frame count is given. It cannot be asked
        // for, because negative counts are refused.
        int64_t frames;
        double width, scale;
        const char* error;
    };
    // The count must be digits from end to end: a leading space, a trailing letter or a value too
    // large for 64 bits fails, while the largest 64-bit value still passes. A value may also be
    // joined with an equals sign, as in --frames=7. The screen size 0x10 matches the
    // <width>x<height> pattern but is refused for its width of 0.
    const Case cases[] = {
        {{"p"}, true, false, -1, 1024, 1, ""},
        {{"p", "--headless", "--frames", "120", "-batchmode"}, true, true, 120, 1024, 1, ""},
        {{"p", "--screen", "768x1024@2"}, true, false, -1, 768, 2, ""},
        {{"p", "--frames"}, false, false, -1, 1024, 1, "option '--frames' needs a value"},
        {{"p", "--frames", "-3"}, false, false, -1, 1024, 1, "--frames needs a whole number of frames (0 or more)"},
        {{"p", "--frames", "12x"}, false, false, -1, 1024, 1, "--frames needs a whole number of frames (0 or more)"},
        {{"p", "--frames", "99999999999999999999"},
         false,
         false,
         -1,
         1024,
         1,
         "--frames needs a whole number of frames (0 or more)"},
        {{"p", "--frames", " 12"}, false, false, -1, 1024, 1, "--frames needs a whole number of frames (0 or more)"},
        {{"p", "--frames", "9223372036854775807"}, true, false, INT64_MAX, 1024, 1, ""},
        {{"p", "--screen", "0x10"},
         false,
         false,
         -1,
         1024,
         1,
         "--screen needs <width>x<height>[@<scale>], for example 1024x768@2"},
        {{"p", "--script"}, false, false, -1, 1024, 1, "option '--script' needs a value"},
        {{"p", "--screenshot"}, false, false, -1, 1024, 1, "option '--screenshot' needs a value"},
        {{"p", "--frames=7", "--no-vsync"}, true, false, 7, 1024, 1, ""},
        {{"p", "--bogus"}, false, false, -1, 1024, 1, "unknown option '--bogus'"},
    };
    for (const Case& c : cases)
    {
        Options options;
        std::string error;
        // The vector has no null pointer after its last argument, unlike the argv of main, so the
        // parser has to stop at the count it is given.
        EXPECT_EQ(Options::Parse(int(c.argv.size()), c.argv.data(), options, error), c.ok) << c.argv.size();
        EXPECT_EQ(error, c.error);
        // For a refused command line just the result and the message are compared. The remaining
        // columns of those rows are fillers and promise nothing about the options after a failure.
        if (!c.ok)
            continue;
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.frameLimit, c.frames);
        EXPECT_EQ(options.screenSize.width, c.width);
        EXPECT_EQ(options.screenScale, c.scale);
    }
}

// --realtime is a request of its own: the frame count it comes with stays.
TEST(HostOptions, RealtimeAsksForPacingWithAFrameCount)
{
    // The first row shows that a headless run with a frame count does not ask for real time by
    // itself; the flag has to be there.
    const std::vector<std::pair<std::vector<const char*>, bool>> cases = {
        {{"p", "--headless", "--frames", "600"}, false},
        {{"p", "--headless", "--realtime", "--frames", "600"}, true},
        {{"p", "--realtime"}, true},
    };
    for (const auto& [argv, realtime] : cases)
    {
        Options options;
        std::string error;
        ASSERT_TRUE(Options::Parse(int(argv.size()), argv.data(), options, error)) << error;
        EXPECT_EQ(options.realtime, realtime) << argv.size();
        EXPECT_FALSE(options.paceToRealTime) << "the program decides the pacing from both";
    }
    Options options;
    std::string error;
    // The literal 5 in the call below is the length of this array and must change with it.
    const char* argv[] = {"p", "--headless", "--realtime", "--frames", "600"};
    ASSERT_TRUE(Options::Parse(5, argv, options, error));
    EXPECT_EQ(options.frameLimit, 600);
}
