#pragma once
// ShareBridge: the game's managed entries into the native plug-in's share
// sheets (Game/NativePlugins/ShareSheets.h): a picture's PNG bytes, a GIF
// file with its texts, and whether a picture sheet can open now. The
// game-service platform's share queue shares through them.
//
// Contract:
// - Each entry calls the plug-in's entry of the same name and answers
//   whether it returned non-zero.
// - ShareImage hands the first `length` bytes of the array; a null array,
//   a length below 1 or beyond the array is refused (false, reported)
//   without calling the plug-in.
// - ShareGif converts its six texts to UTF-8 for the call (a null text is
//   the empty text); the copies live only for the call.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ShareBridge final : public quarn::Object
{
public:
    static bool ShareImage(quarn::Ref<quarn::Array<std::uint8_t>> bytes, std::int32_t length);
    static bool ShareGif(quarn::Ref<quarn::String> gifPath, quarn::Ref<quarn::String> tweetText,
                         quarn::Ref<quarn::String> cancelTitle, quarn::Ref<quarn::String> dismissTitle,
                         quarn::Ref<quarn::String> failureTitle, quarn::Ref<quarn::String> failureMessage);
    static bool CanShareImage();

    QUARN_CLASS("Game", ShareBridge, quarn::Object)
    {
        QUARN_METHOD(ShareImage);
        QUARN_METHOD(ShareGif);
        QUARN_METHOD(CanShareImage);
    }
};

}  // namespace Game
