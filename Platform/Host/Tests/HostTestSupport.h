#pragma once
// What the host tests share: a temporary folder, captured host log lines,
// a recording application delegate and a headless run of the application
// with a script. The user's data (the application folders) is a temporary
// folder for the whole test binary (HostTestMain.cpp).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/Application.h"
#include "Platform/Host/Log.h"
#include "Platform/System/PlatformSystem.h"

namespace host_test
{

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/ombra-host-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_Path); }
    const std::string& Path() const { return m_Path; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = m_Path + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    std::string m_Path;
};

// The host log's lines while it lives.
class HostLogCapture
{
public:
    HostLogCapture() : m_Previous(host::SetLogSink(&Capture)) { Lines().clear(); }
    ~HostLogCapture() { host::SetLogSink(m_Previous); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static void Capture(host::LogLevel, const char* line) { Lines().push_back(line); }
    host::LogSink m_Previous;
};

// Records the life cycle as lines ("launch", "active", ...) and lets a test
// act at launch and at each display-link callback.
class RecordingDelegate : public host::ApplicationDelegate
{
public:
    bool DidFinishLaunching(const host::Value&) override
    {
        calls.push_back("launch");
        if (onLaunch)
            onLaunch();
        return true;
    }
    void DidBecomeActive() override { calls.push_back("active"); }
    void WillResignActive() override { calls.push_back("resign"); }
    void DidEnterBackground() override { calls.push_back("background"); }
    void WillEnterForeground() override { calls.push_back("foreground"); }
    void DidReceiveMemoryWarning() override { calls.push_back("memory"); }
    void WillTerminate() override
    {
        calls.push_back("terminate");
        if (onTerminate)
            onTerminate();
    }

    std::vector<std::string> calls;
    std::function<void()> onLaunch;
    std::function<void()> onTerminate;
};

// Points the application folders (the user's data) at a folder for a scope.
class ApplicationFoldersScope
{
public:
    explicit ApplicationFoldersScope(const std::string& root) : m_Previous(GetApplicationFoldersRoot())
    {
        SetApplicationFoldersRoot(root);
    }
    ~ApplicationFoldersScope() { SetApplicationFoldersRoot(m_Previous); }

private:
    std::string m_Previous;
};

// Runs the application headless with the given arguments after the program
// name (and a script, when one is given).
inline int RunHeadless(host::ApplicationDelegate& delegate, std::vector<std::string> arguments,
                       const std::string& script = "")
{
    TemporaryFolder folder;
    std::vector<std::string> all = {"host-test", "--headless"};
    if (!script.empty())
    {
        all.push_back("--script");
        all.push_back(folder.Write("script.txt", script));
    }
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<const char*> argv;
    for (const std::string& argument : all)
        argv.push_back(argument.c_str());
    return host::ApplicationMain(int(argv.size()), argv.data(), delegate);
}

}  // namespace host_test
