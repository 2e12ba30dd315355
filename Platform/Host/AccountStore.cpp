/*
 * Answers requests for the player's posting accounts on a worker queue, from a private JSON
 * settings file or from an override set by tests. A request stores the accounts of the wanted type
 * in state shared between store and worker, then calls the completion; AccountsWithAccountType
 * copies from that state and finds nothing before the first grant. Trouble with the file never
 * refuses access, it only leads to the local outbox account. Only an override can refuse.
 */
#include "Platform/Host/AccountStore.h"

#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Log.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/StoredFiles.h"

namespace host
{

namespace
{
constexpr std::size_t kMaxAccountsFileBytes = 64 * 1024;

std::mutex s_OverrideMutex;
std::optional<AccountStore::Override> s_Override;

OperationQueue& AccountWorkers()
{
    // Never deleted, so no static destructor takes the queue away at exit while an operation may
    // still be using it.
    static OperationQueue& s_Queue = *new OperationQueue("host.AccountStore", 1);
    return s_Queue;
}

std::vector<Account> LocalAccounts()
{
    return {Account{kLocalAccountUserName, "Outbox", kAccountServiceOutbox}};
}

// A missing member and one of another type both read as empty, so "userName": 5 counts as no user
// name.
std::string StringMember(const rapidjson::Value& object, const char* name)
{
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return std::string();
    return std::string(member->value.GetString(), member->value.GetStringLength());
}
}  // namespace

// The file is taken whole or not at all: one bad entry discards the good ones before it. An empty
// "accounts" list is valid and gives no accounts, without falling back to the local one.
std::vector<Account> LoadAccounts(const std::function<void(const std::string&)>& report)
{
    const std::string root = GetApplicationFoldersRoot();
    if (root.empty())
        return LocalAccounts();
    const std::string path = root + "/Settings/accounts.json";
    struct stat info
    {
    };
    // Having no settings file is normal, so this falls back without a report.
    if (lstat(path.c_str(), &info) != 0)
        return LocalAccounts();
    const auto unusable = [&](const char* why) {
        report(path + " " + why + ": the local outbox account is used");
        return LocalAccounts();
    };
    // lstat doesn't follow links, so a symbolic link fails the regular file test. The mask 077
    // covers group and others: 0600 leaves 0 and passes, 0640 leaves 040 and is refused.
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0)
        return unusable("is not a private file of this user (mode 0600)");
    std::string text;
    std::string error;
    if (ReadFileBounded(path, kMaxAccountsFileBytes, text, error) != StoredFileRead::Read)
        return unusable("cannot be read");
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return unusable("is not a JSON object");
    const auto list = document.FindMember("accounts");
    if (list == document.MemberEnd() || !list->value.IsArray())
        return unusable("has no list of accounts");
    std::vector<Account> accounts;
    for (const rapidjson::Value& entry : list->value.GetArray())
    {
        if (!entry.IsObject())
            return unusable("holds an account that is not an object");
        // The account type is not read from the file, so each entry keeps the default of Account.
        Account account{StringMember(entry, "userName"), StringMember(entry, "fullName"),
                        StringMember(entry, "service")};
        if (account.userName.empty())
            return unusable("holds an account without a user name");
        if (account.service.empty())
            account.service = kAccountServiceOutbox;
        if (account.service != kAccountServiceOutbox && account.service != kAccountServiceWeb)
            return unusable("holds an account with an unknown service");
        accounts.push_back(std::move(account));
    }
    return accounts;
}

void AccountStore::RequestAccessToAccountsWithType(const std::string& accountType, AccessCompletion completion)
{
    // The operation holds the shared state, not the store, so the store may be destroyed before
    // the answer comes.
    AccountWorkers().AddOperation([granted = m_Granted, accountType, completion = std::move(completion)] {
        std::optional<Override> answer;
        {
            // Copied under the lock, so the lock is not held while the file is read or the
            // completion runs.
            std::lock_guard lock(s_OverrideMutex);
            answer = s_Override;
        }
        std::vector<Account> accounts;
        if (answer.has_value())
        {
            // An override without a list means refusal, while an empty list is a grant with no
            // accounts. A refusal leaves the accounts of an earlier grant in place.
            if (!answer->accounts.has_value())
            {
                completion(false, "access to the accounts was refused");
                return;
            }
            accounts = *answer->accounts;
        }
        else
        {
            accounts = LoadAccounts([](const std::string& line) { Log("accounts: %s", line.c_str()); });
        }
        std::vector<Account> ofType;
        for (Account& account : accounts)
            if (account.accountType == accountType)
                ofType.push_back(std::move(account));
        {
            // Each grant replaces the last one, even if that was for another type. The lock ends
            // before the completion, which can therefore call AccountsWithAccountType without a
            // deadlock.
            std::lock_guard lock(granted->mutex);
            granted->accounts = std::move(ofType);
        }
        completion(true, std::string());
    });
}

std::vector<Account> AccountStore::AccountsWithAccountType(const std::string& accountType) const
{
    std::lock_guard lock(m_Granted->mutex);
    std::vector<Account> accounts;
    for (const Account& account : m_Granted->accounts)
        if (account.accountType == accountType)
            accounts.push_back(account);
    return accounts;
}

void AccountStore::SetAccountsOverride(std::optional<Override> answer)
{
    std::lock_guard lock(s_OverrideMutex);
    s_Override = std::move(answer);
}

}  // namespace host
