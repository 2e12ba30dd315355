/*
 * Checks how accounts are loaded from the settings file and how the store answers an access
 * request. The loading tests point the application folders at a temporary root, write a file there
 * and look at both the accounts and the lines reported. The access test replaces the file with an
 * override and waits for the callback from another thread.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "Platform/Host/AccountStore.h"
#include "Platform/Host/Tests/HostTestSupport.h"

namespace
{

using host_test::ApplicationFoldersScope;
using host_test::TemporaryFolder;

std::vector<std::string> AccountUserNames(const std::vector<host::Account>& accounts)
{
    std::vector<std::string> names;
    for (const host::Account& account : accounts)
        names.push_back(account.userName);
    return names;
}

// The settings folder of a temporary application folders root.
struct AccountsFile
{
    AccountsFile() : scope(folder.Path()) { std::filesystem::create_directories(folder.Path() + "/Settings"); }
    void Write(const std::string& text, mode_t mode = 0600)
    {
        const std::string path = folder.Write("Settings/accounts.json", text);
        // The mode is set explicitly because it is part of what is tested: the same kind of file
        // is accepted with 0600 and refused with 0644.
        chmod(path.c_str(), mode);
    }
    std::vector<std::string> reports;
    std::vector<host::Account> Load()
    {
        return host::LoadAccounts([this](const std::string& line) { reports.push_back(line); });
    }
    // Must stay declared before scope, which is constructed from its path and has to be destroyed
    // first.
    TemporaryFolder folder;
    ApplicationFoldersScope scope;
};

TEST(HostAccountStore, WithoutAFileThereIsTheLocalOutboxAccount)
{
    AccountsFile file;
    const std::vector<host::Account> accounts = file.Load();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].userName, "outbox");
    EXPECT_EQ(accounts[0].service, host::kAccountServiceOutbox);
    EXPECT_TRUE(file.reports.empty());
}

TEST(HostAccountStore, ReadsTheAccountsOfAPrivateFile)
{
    AccountsFile file;
    file.Write(R"({"accounts": [{"userName": "ada", "fullName": "Ada L", "service": "web"},
                                {"userName": "bob"}]})");
    const std::vector<host::Account> accounts = file.Load();
    EXPECT_EQ(AccountUserNames(accounts), (std::vector<std::string>{"ada", "bob"}));
    EXPECT_EQ(accounts[0].fullName, "Ada L");
    EXPECT_EQ(accounts[0].service, host::kAccountServiceWeb);
    // An entry without a service falls back to the outbox.
    EXPECT_EQ(accounts[1].service, host::kAccountServiceOutbox);
    EXPECT_TRUE(file.reports.empty());
}

TEST(HostAccountStore, AnUnusableFileIsReportedOnceWithoutItsContentsAndTheLocalAccountServes)
{
    struct Case
    {
        const char* name;
        const char* text;
        mode_t mode;
    };
    // Each text carries the marker "secret-token-1" in another place, such as a name, a key or a
    // service, so a report that quotes any of these pieces is caught.
    const Case cases[] = {
        {"not JSON", "secret-token-1 not json", 0600},
        {"cut short", R"({"accounts": [{"userName": "secret-token-1")", 0600},
        {"no user name", R"({"accounts": [{"fullName": "secret-token-1"}]})", 0600},
        {"readable by others", R"({"accounts": [{"userName": "secret-token-1"}]})", 0644},
        {"no list", R"({"secret-token-1": 1})", 0600},
        {"unknown service", R"({"accounts": [{"userName": "a", "service": "secret-token-1"}]})", 0600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AccountsFile file;
        file.Write(c.text, c.mode);
        EXPECT_EQ(AccountUserNames(file.Load()), (std::vector<std::string>{"outbox"}));
        // An assertion that stops the test, because the next line reads reports[0].
        ASSERT_EQ(file.reports.size(), 1u);
        EXPECT_EQ(file.reports[0].find("secret-token-1"), std::string::npos) << file.reports[0];
    }
}

// Waits for the store's answer on its worker.
struct AccessAnswer
{
    void Set(bool isGranted)
    {
        std::lock_guard lock(mutex);
        granted = isGranted;
        done = true;
        // Notifying with the mutex held keeps Wait from returning, and the caller from destroying
        // this object, before notify_all is done.
        signal.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers an answer that came before the wait began, as well as spurious
        // wake-ups.
        signal.wait(lock, [&] { return done; });
        return granted;
    }
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
    bool granted = false;
};

TEST(HostAccountStore, AccessIsAnsweredOnAWorkerWithTheAccountsOfTheType)
{
    struct Case
    {
        const char* name;
        std::optional<std::vector<host::Account>> accounts;
        bool granted;
        std::vector<std::string> names;
    };
    // No list means access is refused, while an empty list is granted with nothing in it. In the
    // last case "x" has another account type, so only "a" and "b" come back.
    const Case cases[] = {
        {"refused", std::nullopt, false, {}},
        {"none", std::vector<host::Account>{}, true, {}},
        {"two",
         std::vector<host::Account>{{"a", "", "outbox"}, {"x", "", "outbox", "com.other"}, {"b", "", "outbox"}},
         true,
         {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host::AccountStore::SetAccountsOverride(host::AccountStore::Override{c.accounts});
        host::AccountStore store;
        AccessAnswer answer;
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id answeredOn;
        store.RequestAccessToAccountsWithType(host::kAccountTypeIdentifierTwitter,
                                              [&](bool granted, const std::string&) {
                                                  // Written before Set takes the mutex, so the test
                                                  // thread reads it properly after Wait. Capturing
                                                  // locals by reference works because Wait blocks
                                                  // until the callback has run.
                                                  answeredOn = std::this_thread::get_id();
                                                  answer.Set(granted);
                                              });
        EXPECT_EQ(answer.Wait(), c.granted);
        EXPECT_NE(answeredOn, caller);
        EXPECT_EQ(AccountUserNames(store.AccountsWithAccountType(host::kAccountTypeIdentifierTwitter)), c.names);
    }
    // The override is static and would reach later tests. The loop uses only EXPECT checks, so a
    // failed one does not skip this reset.
    host::AccountStore::SetAccountsOverride(std::nullopt);
}

}  // namespace
