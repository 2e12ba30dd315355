// netkit_server as a person runs it: it says where it listens, serves a
// client of the kit, stops by itself at its limits, and refuses what its
// options do not allow.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "Platform/NetKit/Servers/NetKitServers.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

// Tests the server program from outside, as a child process. ProgramRun starts it with its output
// in a pipe; a test reads the first line to learn the port, may connect a real client to it, and
// then checks the closing line and the exit status. Servers are started on port 0, so the system
// picks a free port and runs do not collide. Output stays in the pipe after the program ends, so
// it can be read after Exit.
extern char** environ;

namespace netkit_server_tool
{
using namespace netkit_test;

// The program running with its standard output in a pipe; killed if it
// outlives the test.
class ProgramRun
{
public:
    // Takes the arguments by value because argv needs writable strings that live until the spawn.
    // If the pipe cannot be made, both m_Pid and m_Out stay -1 and Exit returns -1.
    explicit ProgramRun(std::vector<std::string> arguments)
    {
        int pipeEnds[2];
        // Close-on-exec keeps the pipe's own descriptors out of the program; the copy that adddup2
        // makes as descriptor 1 stays open.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Inserted before the pointers are collected, since a later insertion could move the
        // strings and leave argv dangling.
        arguments.insert(arguments.begin(), NETKIT_SERVER_PROGRAM);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_Pid, NETKIT_SERVER_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its writing end, or read would never see the end of the output once
        // the program exits.
        close(pipeEnds[1]);
        m_Out = pipeEnds[0];
    }
    ~ProgramRun()
    {
        // A process that Exit has already reaped is skipped, because its number may belong to
        // another process by now. Otherwise waitpid after the kill prevents a zombie.
        if (m_Pid > 0 && !m_Exited)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Out >= 0)
            close(m_Out);
    }
    // The next line of its output, empty after `timeoutMs`.
    std::string Line(int timeoutMs = 5000)
    {
        // A fixed deadline limits the whole call, however many chunks arrive. A line already in
        // the buffer is returned without touching the pipe.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_Buffer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            // Waits in slices of 50 ms so that the deadline is checked again while the program is
            // silent.
            pollfd wait{m_Out, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0)
                continue;
            char chunk[512];
            const ssize_t size = read(m_Out, chunk, sizeof chunk);
            // End of output or an error. Text without a closing newline is not returned as a line,
            // so the caller gets an empty string before the timeout.
            if (size <= 0)
                break;
            m_Buffer.append(chunk, std::size_t(size));
        }
        const std::size_t end = m_Buffer.find('\n');
        if (end == std::string::npos)
            return {};
        std::string line = m_Buffer.substr(0, end);
        // A read can bring several lines at once; the rest stays for the next call. From "a\nb\n"
        // this call returns "a" and keeps "b\n".
        m_Buffer.erase(0, end + 1);
        return line;
    }
    // Its exit status, -1 when it still runs after `timeoutMs`.
    int Exit(int timeoutMs = 5000)
    {
        // Polls without blocking, so a program that hangs makes the test fail instead of stalling
        // it. The status is kept, and a second call returns it at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_Pid > 0 && !m_Exited && std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Exited = true;
                // 128 stands for an end by signal, which keeps a crash apart from the statuses 0,
                // 1 and 2 the tests expect.
                m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_Exited ? m_Status : -1;
    }

private:
    pid_t m_Pid = -1;
    int m_Out = -1;
    bool m_Exited = false;
    int m_Status = -1;
    std::string m_Buffer;
};

// The port of a "…: listening on 127.0.0.1:PORT (…" line, 0 if none.
std::uint16_t ListeningPort(const std::string& line)
{
    const std::string marker = "listening on 127.0.0.1:";
    const std::size_t at = line.find(marker);
    return at == std::string::npos ? 0 : std::uint16_t(std::stoi(line.substr(at + marker.size())));
}

TEST(NetKitServerTool, ServesAHostAndStopsAtItsMessageLimit)
{
    ProgramRun server({"--server", "master", "--port", "0", "--messages", "2", "--seconds", "30"});
    const std::string first = server.Line();
    const std::uint16_t port = ListeningPort(first);
    // Without a port the rest has nothing to connect to, so the test ends here and shows the line
    // it got.
    ASSERT_NE(port, 0) << first;
    EXPECT_NE(first.find("master: listening on"), std::string::npos);
    EXPECT_NE(first.find("at most 8 connections, 2 messages, 30 s"), std::string::npos) << first;

    PeerPtr host = StartPeer();
    LightweightDatabaseClient database;
    host->AttachPlugin(&database);
    ASSERT_TRUE(host->Connect("127.0.0.1", port, nullptr, 0));
    ASSERT_TRUE(WaitForId(host.get(), kIdConnectionRequestAccepted));
    RowCell name;
    name.columnName = "Game name";
    name.columnType = ColumnType::Text;
    name.value.Set("Loop line");
    const std::uint8_t tag[3] = {2, 0, 0};
    ASSERT_TRUE(database.UpdateRow(tag, "MetroGame", "", kUpdateOrAddRow, false, 0, &name, 1,
                                   SystemAddress{0x7F000001u, port}));
    // Awaited before the disconnection, which shows that the host gets its answer although the
    // server then stops at its limit.
    Received rowId = WaitForId(host.get(), NetKitServers::kIdMasterRowId);
    EXPECT_TRUE(rowId);
    EXPECT_TRUE(WaitForId(host.get(), kIdDisconnectionNotification));
    EXPECT_EQ(server.Exit(), 0);
    std::string last;
    // Keeps the last line, however many come between. The program has exited, so the loop ends at
    // the end of the output rather than by waiting.
    for (std::string line = server.Line(200); !line.empty(); line = server.Line(200))
        last = line;
    EXPECT_EQ(last, "master: stopped (its message limit) after 2 messages");
}

TEST(NetKitServerTool, StopsAtItsTimeLimit)
{
    ProgramRun server({"--server", "tester", "--port", "0", "--seconds", "1"});
    EXPECT_NE(ListeningPort(server.Line()), 0);
    // Allows 3 s for a limit of 1 s. No client connects, so the line after the first must already
    // be the closing one.
    EXPECT_EQ(server.Line(3000), "tester: stopped (its time limit) after 0 messages");
    EXPECT_EQ(server.Exit(), 0);
}

TEST(NetKitServerTool, RefusesWhatItsOptionsDoNotAllow)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    };
    const std::vector<Case> cases = {
        {"NoServer", {"--port", "0"}, 2},
        {"UnknownServer", {"--server", "relay", "--port", "0"}, 2},
        {"NineConnections", {"--server", "master", "--port", "0", "--connections", "9"}, 2},
        {"TooManyMessages", {"--server", "master", "--port", "0", "--messages", "1001"}, 2},
        {"TooLong", {"--server", "master", "--port", "0", "--seconds", "3601"}, 2},
        {"AnActionOfNoKind", {"--server", "master", "--port", "0", "--on", "1:explode"}, 2},
        {"AMastersOptionOnATester", {"--server", "tester", "--port", "0", "--on", "1:ban"}, 2},
        {"APunchOnAProxy", {"--server", "proxy", "--port", "0", "--punch", "fail"}, 2},
        {"AnAddressNotOfThisMachine", {"--server", "master", "--host", "192.0.2.1", "--port", "0"}, 1},
    };
    for (const Case& c : cases)
    {
        ProgramRun run(c.arguments);
        // A program that wrongly accepts its options keeps running, so Exit gives -1 after its
        // timeout, the comparison fails under the case's name, and the destructor kills the
        // program.
        EXPECT_EQ(run.Exit(), c.status) << c.name;
    }
}
}  // namespace netkit_server_tool
