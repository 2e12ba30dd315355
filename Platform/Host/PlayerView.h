#pragma once
// PlayerView: a view that shows the frames of a media-kit player, the
// platform's player layer. On every display refresh while it has a player
// and is in a window it pulls the frame of the player's clock from a video
// output on the player's current item (GetShownFrame), and, where the host
// shows a window, draws it over the window scaled by its video gravity.
// Headless nothing is drawn; the shown frame is what a screen would show.
//
// Contract: main thread only. The drawing restores every GL binding and
// state it changes, so the engine's caches stay right.

#include <memory>
#include <string>

#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/View.h"
#include "Platform/MediaKit/MediaKit.h"

namespace host
{

inline constexpr const char* kVideoGravityResize = "AVLayerVideoGravityResize";
inline constexpr const char* kVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* kVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

struct RGBA
{
    float r = 0, g = 0, b = 0, a = 1;
};

class PlayerView : public View
{
public:
    explicit PlayerView(Rect frame = {});
    ~PlayerView() override;

    void SetPlayer(std::shared_ptr<media::Player> player);
    const std::shared_ptr<media::Player>& GetPlayer() const { return m_Player; }
    void SetVideoGravity(std::string gravity) { m_Gravity = std::move(gravity); }
    const std::string& GetVideoGravity() const { return m_Gravity; }
    void SetBackgroundColor(RGBA color) { m_Background = color; }
    RGBA GetBackgroundColor() const { return m_Background; }

    // The frame on screen (null before the first), its item time, and how
    // many frames were shown.
    const std::shared_ptr<media::PixelBuffer>& GetShownFrame() const { return m_Frame; }
    media::Time GetShownFrameTime() const { return m_FrameTime; }
    int GetShownFrameCount() const { return m_FrameCount; }
    // Where a video of that size lies in the bounds, for the gravity.
    Rect VideoRect(Size videoSize) const;

    // One refresh: the frame of the player's clock (the display link calls it).
    void Refresh();

    void DidMoveToWindow() override;

private:
    void UpdateLink();
    void Draw();

    std::shared_ptr<media::Player> m_Player;
    std::shared_ptr<media::PlayerItem> m_Item;
    std::shared_ptr<media::VideoOutput> m_Output;
    std::shared_ptr<DisplayLink> m_Link;
    std::string m_Gravity = kVideoGravityResizeAspect;
    RGBA m_Background;
    std::shared_ptr<media::PixelBuffer> m_Frame;
    media::Time m_FrameTime;
    int m_FrameCount = 0;
    uint32_t m_Texture = 0;
    uint32_t m_Framebuffer = 0;
};

}  // namespace host
