#pragma once
// The two small documents the platform object reads from the network at
// start-up, and where their addresses come from:
// - the store-link document, a JSON object whose links object maps platform
//   keys (Platform::PlatformKey) to the game's store page;
// - the update document, a JSON object with the newest build's version text
//   and build number (decimal text), compared with BuildInfo's stamp.
//
// Settings (StoreServiceSettings): the store-link document's address, the
// store's host, the update document's base address and the three document
// keys, from the environment (OMBRA_STORE_LINK_URL, OMBRA_STORE_HOST,
// OMBRA_UPDATE_URL, OMBRA_STORE_LINKS_KEY, OMBRA_UPDATE_VERSION_KEY,
// OMBRA_UPDATE_BUILD_KEY). All empty by default: while an address is empty
// no request is made at all.
//
// Contract:
// - Document addresses must be https (plain http only to 127.0.0.1 while the
//   settings allow the loopback host: tests). Replies over kMaxReplyBytes
//   are ignored (logged).
// - A store link is taken only when it is an https address on the
//   configured store host; anything else leaves Platform::StoreUrl as it was.
// - The update suffix is letters, digits, '.', '_' and '-' only (no "..");
//   another one starts no request.
// - A build number that is not all decimal digits (or beyond 64 bits) is
//   logged and read as 0. A newer build posts notice UpdateAvailableLink
//   with Link = the store link, or UpdateAvailable without one.
// - Logs name what was read (the link, the numbers), never an address.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Platform;

struct StoreServiceSettings
{
    std::string storeLinkAddress;
    std::string storeHost;
    std::string updateBaseAddress;
    std::string linksKey;
    std::string versionKey;
    std::string buildKey;
    bool allowLoopbackHttp = false;
};

class StoreLink final
{
public:
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    static StoreServiceSettings LoadSettings();
    // Tests: settings in place of the environment (nullopt: back to it).
    static void SetSettingsOverride(std::optional<StoreServiceSettings> settings);

    // Whether a document may be fetched from the address.
    static bool IsAllowedDocumentAddress(std::string_view address, const StoreServiceSettings& settings);
    // Whether the link is an https address on the configured store host.
    static bool IsAllowedStoreLink(std::string_view link, const StoreServiceSettings& settings);
    static bool IsAllowedSuffix(std::string_view suffix);
    // The decimal digits as a number; nullopt for anything else.
    static std::optional<std::uint64_t> ParseBuildNumber(std::string_view text);

    // The routines AppMain runs: one request each, read when it finished.
    static quarn::Ref<quarn::Enumerator> StoreLinkRoutine(quarn::Ref<quarn::String> address,
                                                          quarn::Ref<Platform> platform);
    static quarn::Ref<quarn::Enumerator> UpdateCheckRoutine(quarn::Ref<quarn::String> addressSuffix,
                                                            quarn::Ref<quarn::String> storeLink);
};

}  // namespace Game
