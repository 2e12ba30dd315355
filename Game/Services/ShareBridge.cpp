/*
 * Hands managed data to the plug-in's C entries as raw pointers and turns their integer answers
 * into bools. Picture bytes are passed in place from the managed array after a range check, while
 * texts are first copied into local UTF-8 strings.
 */
#include "Game/Services/ShareBridge.h"

#include <string>

#include "Game/NativePlugins/ShareSheets.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

namespace share_bridge
{
std::string Utf8OrEmpty(const quarn::Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : std::string();
}
}  // namespace share_bridge

bool ShareBridge::ShareImage(quarn::Ref<quarn::Array<std::uint8_t>> bytes, std::int32_t length)
{
    // The null test comes first because the last test reads the array's length. With an array of
    // 10 bytes, lengths 1 to 10 pass; 0 and 11 are refused.
    if (!bytes || length < 1 || length > bytes->Length())
    {
        OmbraEngine::Debug::LogError(quarn::Str("ShareImage: " + std::to_string(length) + " bytes of an array of " +
                                                std::to_string(bytes ? bytes->Length() : 0) + " cannot be shared"));
        return false;
    }
    // The leading "::" selects the plug-in's global entry; without it the name would find this
    // class's own method.
    return ::ShareImage(bytes->Data(), length) != 0;
}

bool ShareBridge::ShareGif(quarn::Ref<quarn::String> gifPath, quarn::Ref<quarn::String> tweetText,
                           quarn::Ref<quarn::String> cancelTitle, quarn::Ref<quarn::String> dismissTitle,
                           quarn::Ref<quarn::String> failureTitle, quarn::Ref<quarn::String> failureMessage)
{
    // Named locals keep the buffers behind the c_str() pointers alive until the entry returns.
    const std::string path = share_bridge::Utf8OrEmpty(gifPath);
    const std::string tweet = share_bridge::Utf8OrEmpty(tweetText);
    const std::string cancel = share_bridge::Utf8OrEmpty(cancelTitle);
    const std::string dismiss = share_bridge::Utf8OrEmpty(dismissTitle);
    const std::string failure = share_bridge::Utf8OrEmpty(failureTitle);
    const std::string message = share_bridge::Utf8OrEmpty(failureMessage);
    return ::ShareGif(path.c_str(), tweet.c_str(), cancel.c_str(), dismiss.c_str(), failure.c_str(), message.c_str()) !=
           0;
}

bool ShareBridge::CanShareImage()
{
    return ::CanShareImage() != 0;
}

}  // namespace Game

QUARN_DEFINE(Game::ShareBridge);
