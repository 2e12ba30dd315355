// netkit_server --server master|facilitator|proxy|tester [options]
// Runs one of the networking kit's servers (Platform/NetKit/Servers) until
// it stops by itself: after --messages packets, --seconds of real time, or
// never more than 8 connections at a time. The first line says where it
// listens ("<server>: listening on a.b.c.d:port …"), the last why it
// stopped. It binds 127.0.0.1 unless --host names another address. Exit
// status: 0 stopped at a limit, 1 could not listen, 2 usage.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/NetKit/Servers/NetKitServers.h"
#include "Platform/System/ProgramOptions.h"

namespace
{
using namespace NetKitServers;

// Turns command-line options into one running server. main lets the parser fill Options and check
// ranges and names, then MisplacedOption rejects options that belong to another server, MakeServer
// builds the chosen one, and main starts it and waits for it to stop. The checks have to come
// first, because MakeServer relies on known names and would silently pass over options its server
// does not use. Usage errors end with kUsageExitCode before anything listens.
struct Options
{
    std::string server;
    std::string host = "127.0.0.1";
    // -1 means not given and selects DefaultPort; 0 is a real choice that lets the system pick a
    // port.
    int port = -1;
    // Filled directly by the parser, so limits that are not given keep the defaults of
    // ServerLimits.
    ServerLimits limits;
    std::string password;
    // Raw N:ACTION texts in command-line order; MakeServer parses them.
    std::vector<std::string> actions;
    std::string punch = "punch";
    bool noRelayPorts = false;
    std::string answer = "connect-back";
    int natType = 0;
};

// The port each server listens on when none is given: the engine's defaults.
int DefaultPort(const std::string& server)
{
    if (server == "master")
        return 23466;
    if (server == "facilitator")
        return 50005;
    if (server == "proxy")
        return 10746;
    // The tester's port, reached by elimination since the parser admits no other name.
    return 10737;
}

// Returns null in a single case, an action text that does not parse, with the reason in error.
// That is why main can prefix the message with --on.
std::unique_ptr<Server> MakeServer(const Options& options, std::string& error)
{
    if (options.server == "master")
    {
        MasterServerScript script;
        script.password = options.password;
        for (const std::string& text : options.actions)
        {
            MasterServerAction action;
            // The first bad text abandons the whole script, so a master never starts with part of
            // its actions.
            if (!ParseMasterServerAction(text, action, error))
                return nullptr;
            script.actions.push_back(action);
        }
        return std::make_unique<MasterServer>(options.limits, script);
    }
    if (options.server == "facilitator")
    {
        // The parser has limited the text to four values, so the final branch stands for "punch".
        const PunchOutcome outcome = options.punch == "fail"            ? PunchOutcome::Fail
                                     : options.punch == "not-connected" ? PunchOutcome::TargetNotConnected
                                     : options.punch == "lost"          ? PunchOutcome::TargetLost
                                                                        : PunchOutcome::Punch;
        return std::make_unique<NatFacilitator>(options.limits, outcome);
    }
    // The option says what is refused while the script says what is offered, hence the negation.
    if (options.server == "proxy")
        return std::make_unique<RelayProxy>(options.limits, RelayProxyScript{options.password, !options.noRelayPorts});
    // What remains is the tester. The answer is either connect-back or 254, so one flag holds it.
    ConnectionTesterScript script;
    script.connectBack = options.answer == "connect-back";
    // The parser's range of 0 to 255 makes this cast lossless.
    script.natType = std::uint8_t(options.natType);
    return std::make_unique<ConnectionTester>(options.limits, script);
}

// Options of one server given to another are a usage error, not ignored.
std::string MisplacedOption(const CLI::App& app, const Options& options)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> owners = {
        {"--on", {"master"}},         {"--password", {"master", "proxy"}},
        {"--punch", {"facilitator"}}, {"--no-relay-ports", {"proxy"}},
        {"--answer", {"tester"}},     {"--nat-type", {"tester"}},
    };
    // Counts what was typed rather than comparing values, so "--punch punch" on a proxy is refused
    // although it equals the default. The first match in table order is reported: --on with a
    // tester gives "--on is no option of the tester".
    for (const auto& [option, servers] : owners)
        if (app.count(option) != 0 && std::find(servers.begin(), servers.end(), options.server) == servers.end())
            return std::string(option) + " is no option of the " + options.server;
    return {};
}
}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("netkit_server",
                               "Runs one of the networking kit's servers on this machine until it stops by itself.\n"
                               "Exit status: 0 stopped at a limit, 1 could not listen, 2 usage.");
    CLI::App& app = commandLine.App();
    Options options;
    app.add_option("--server", options.server, "Which server: master, facilitator, proxy or tester")
        ->required()
        ->check(CLI::IsMember({"master", "facilitator", "proxy", "tester"}));
    app.add_option("--host", options.host, "The address to listen on (default 127.0.0.1)");
    app.add_option("--port", options.port,
                   "The port (0: the system chooses; default 23466, 50005, 10746 or 10737 by server)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--connections", options.limits.maxConnections, "Connections at most (1-8, default 8)")
        ->check(CLI::Range(1, 8));
    app.add_option("--messages", options.limits.maxMessages, "Stop after this many packets (1-1000, default 1000)")
        ->check(CLI::Range(1, 1000));
    app.add_option("--seconds", options.limits.maxSeconds, "Stop after this much time (1-3600, default 60)")
        ->check(CLI::Range(1.0, 3600.0));
    app.add_option("--password", options.password,
                   "master: the tables' password; proxy: the password for connecting to it (sent in clear)");
    app.add_option("--on", options.actions,
                   "master: N:ACTION after the host's N-th update (0: as it connects); ACTION is "
                   "redirect=MASTER,FACILITATOR, message=TEXT, disconnect, drop or ban")
        ->type_name("N:ACTION");
    app.add_option("--punch", options.punch, "facilitator: punch (default), fail, not-connected or lost")
        ->check(CLI::IsMember({"punch", "fail", "not-connected", "lost"}));
    app.add_flag("--no-relay-ports", options.noRelayPorts, "proxy: answer servers that no relay port is free");
    app.add_option("--answer", options.answer, "tester: connect-back (default) or 254")
        ->check(CLI::IsMember({"connect-back", "254"}));
    app.add_option("--nat-type", options.natType, "tester: the NAT type it reports (0-255, default 0)")
        ->check(CLI::Range(0, 255));
    // A result of 0 or more is an exit status to end with; a negative one means to carry on.
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    // Comes before MakeServer, so --on with a tester is reported here instead of being ignored.
    if (const std::string misplaced = MisplacedOption(app, options); !misplaced.empty())
    {
        std::fprintf(stderr, "netkit_server: %s\n", misplaced.c_str());
        return kUsageExitCode;
    }
    std::string error;
    std::unique_ptr<Server> server = MakeServer(options, error);
    if (server == nullptr)
    {
        std::fprintf(stderr, "netkit_server: --on: %s\n", error.c_str());
        return kUsageExitCode;
    }
    // Tests for 0 or more, not for non-zero, so that an explicit 0 reaches the server and is not
    // replaced by the default. The range check keeps the value within 16 bits.
    const int port = options.port >= 0 ? options.port : DefaultPort(options.server);
    if (!server->Start(options.host, std::uint16_t(port)))
        return 1;
    // The wait is repeated until it reports that the server has stopped, so one that returns
    // earlier does not end the program.
    while (!server->WaitUntilStopped(3600.0))
    {
    }
    return 0;
}
