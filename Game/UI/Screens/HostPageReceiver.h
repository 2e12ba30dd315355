#pragma once
// HostPageReceiver: remembers the address of the web page that hosts the
// player, when the host sends one (the message SetPageUrl), so the game can
// tell whether a link may run as a script in that page (IsKnownHost) or
// must open as an address in the browser.
//
// PageUrl is the address in lower case; PageHost its host, taken by
// HostOf from "scheme://[user@]host[:port][/...]" (a bracketed IPv6 host
// keeps its brackets), or null when the address has no "://". Before any
// address arrives IsKnownHost is false. The instance is the last receiver
// that woke up. Main thread only.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class HostPageReceiver final : public OmbraEngine::QuarnBehaviour
{
public:
    // The host names of the game's own pages start with this.
    static constexpr std::string_view kKnownHostPrefix = "play.ombrametro";

    quarn::Ref<quarn::String> PageUrl;
    quarn::Ref<quarn::String> PageHost;

    void Awake() { instance = this; }
    static quarn::Ref<HostPageReceiver> GetInstance() { return instance; }
    void SetPageUrl(quarn::Ref<quarn::String> address);
    bool IsKnownHost();
    // The host part of an address, or null (see above).
    static quarn::Ref<quarn::String> HostOf(quarn::Ref<quarn::String> address);

    static inline quarn::Ref<HostPageReceiver> instance;

    QUARN_CLASS("Game", HostPageReceiver, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(PageUrl);
        QUARN_FIELD(PageHost);
        QUARN_METHOD(Awake);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(SetPageUrl);
        QUARN_METHOD(IsKnownHost);
        QUARN_METHOD(HostOf);
    }
};

}  // namespace Game
