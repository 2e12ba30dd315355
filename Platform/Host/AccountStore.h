#pragma once
// AccountStore: the accounts the player has set up for posting, the
// platform's account store on this machine.
//
// Access is asked (RequestAccessToAccountsWithType) and answered on a
// worker thread; the accounts are read then, from
// "<application folders root>/Settings/accounts.json":
//   {"accounts": [{"userName": "..", "fullName": "..", "service": ".."}]}
// used only when the file is the user's own and readable by nobody else
// (0600). "service" says where the account posts: "outbox" (the outbox
// folder of the share sheets) or "web" (the configured end points). With no
// file there is one local account, user name "outbox", posting to the
// outbox. A file that cannot be used (not private, not JSON, cut short, an
// account without a user name) is reported once, never with its contents,
// and the local account serves instead.
//
// Tests replace the answer (SetAccountsOverride): nullopt refuses access,
// a list grants it with those accounts.
//
// Contract: RequestAccessToAccountsWithType from any thread; the
// completion runs on the store's worker thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host
{

inline constexpr const char* kServiceTypeTwitter = "com.apple.social.twitter";
inline constexpr const char* kAccountTypeIdentifierTwitter = "com.apple.twitter";
inline constexpr const char* kAccountServiceOutbox = "outbox";
inline constexpr const char* kAccountServiceWeb = "web";
inline constexpr const char* kLocalAccountUserName = "outbox";

struct Account
{
    std::string userName;
    std::string fullName;
    // kAccountServiceOutbox or kAccountServiceWeb.
    std::string service;
    std::string accountType = kAccountTypeIdentifierTwitter;
};

// The accounts of the settings file (or the local account); `report`
// gets the one line about a file that cannot be used.
std::vector<Account> LoadAccounts(const std::function<void(const std::string&)>& report);

class AccountStore
{
public:
    using AccessCompletion = std::function<void(bool granted, const std::string& error)>;

    // Worker thread: completion(granted, error); on a grant the accounts of
    // that type are kept for AccountsWithAccountType.
    void RequestAccessToAccountsWithType(const std::string& accountType, AccessCompletion completion);
    // The accounts of the last granted access of that type (none before).
    std::vector<Account> AccountsWithAccountType(const std::string& accountType) const;

    // Tests: the answer in place of the file (see above); unset: the file.
    struct Override
    {
        std::optional<std::vector<Account>> accounts;
    };
    static void SetAccountsOverride(std::optional<Override> answer);

private:
    // Shared with the worker, which may answer after the store is gone.
    struct Granted
    {
        std::mutex mutex;
        std::vector<Account> accounts;
    };
    std::shared_ptr<Granted> m_Granted = std::make_shared<Granted>();
};

}  // namespace host
