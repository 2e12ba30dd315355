/*
 * Shows a player's frames by pulling, on each display refresh, the picture for the current time.
 * SetPlayer and DidMoveToWindow lead to UpdateLink, which creates or ends the display link; the
 * link calls Refresh, which moves the video output to the player's current item, takes a new frame
 * when there is one and hands over to Draw. Draw works in whatever GL context is current, so it
 * saves the state it is about to change and puts it back after presenting.
 */
#include "Platform/Host/PlayerView.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <vector>

#include "Platform/Host/Application.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/Screen.h"

namespace host
{
namespace
{
// Function must be the exact pointer type of the named entry point, as the cast checks nothing.
template <typename Function>
Function GL(const char* name)
{
    return reinterpret_cast<Function>(GLContext::GetProcAddress(name));
}
}  // namespace

PlayerView::PlayerView(Rect frame) : View(frame) {}

PlayerView::~PlayerView()
{
    // The GL objects are shared by every context of the process: any current one frees them.
    if ((m_Texture != 0 || m_Framebuffer != 0) && GLContext::GetCurrent() != nullptr)
    {
        // One of the two names may still be 0, which GL ignores in both deletes.
        GL<PFNGLDELETETEXTURESPROC>("glDeleteTextures")(1, &m_Texture);
        GL<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &m_Framebuffer);
    }
    if (m_Link != nullptr)
        m_Link->Invalidate();
    if (m_Item != nullptr && m_Output != nullptr)
        m_Item->RemoveOutput(m_Output);
}

// Leaves m_Item empty, so the next Refresh takes the new player's item as a change and gives it a
// fresh output. The shown frame is dropped at once, while m_FrameCount runs on across players.
void PlayerView::SetPlayer(std::shared_ptr<media::Player> player)
{
    if (m_Item != nullptr && m_Output != nullptr)
        m_Item->RemoveOutput(m_Output);
    m_Item.reset();
    m_Player = std::move(player);
    m_Frame.reset();
    m_FrameTime = media::Time{};
    UpdateLink();
}

void PlayerView::DidMoveToWindow()
{
    UpdateLink();
}

// Keeps one rule: a link exists exactly while there is both a player and a window. A call that
// changes neither does nothing, so swapping one player for another keeps the running link.
void PlayerView::UpdateLink()
{
    const bool wanted = m_Player != nullptr && GetWindow() != nullptr;
    if (wanted && m_Link == nullptr)
    {
        // Works only for a view owned by a shared_ptr; otherwise the lock yields null and no
        // refresh happens. The link does not keep the view alive.
        std::weak_ptr<View> weak = weak_from_this();
        m_Link = DisplayLink::Create([weak](DisplayLink&) {
            if (auto view = std::static_pointer_cast<PlayerView>(weak.lock()))
                view->Refresh();
        });
        m_Link->AddToRunLoop();
    }
    else if (!wanted && m_Link != nullptr)
    {
        m_Link->Invalidate();
        m_Link.reset();
    }
}

// For a 1600x900 video in 400x300 bounds the scales are 0.25 and 0.333. Aspect fit takes the
// smaller: 400x225 at y 37.5. Aspect fill takes the larger: 533.3x300 at x -66.7, reaching past
// both sides.
Rect PlayerView::VideoRect(Size videoSize) const
{
    const Rect bounds = GetBounds();
    // An empty video size must leave here, before it becomes a divisor.
    if (videoSize.width <= 0 || videoSize.height <= 0 || m_Gravity == kVideoGravityResize)
        return bounds;
    const double sx = bounds.size.width / videoSize.width, sy = bounds.size.height / videoSize.height;
    const double scale = m_Gravity == kVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const Size size{videoSize.width * scale, videoSize.height * scale};
    return {{bounds.origin.x + (bounds.size.width - size.width) / 2,
             bounds.origin.y + (bounds.size.height - size.height) / 2},
            size};
}

void PlayerView::Refresh()
{
    if (m_Player == nullptr)
        return;
    const std::shared_ptr<media::PlayerItem>& item = m_Player->GetCurrentItem();
    // The player may move to another item between refreshes; comparing on each one carries the
    // output over without an observer.
    if (item != m_Item)
    {
        if (m_Item != nullptr && m_Output != nullptr)
            m_Item->RemoveOutput(m_Output);
        m_Item = item;
        m_Output = media::VideoOutput::Create(media::kPixelFormat32BGRA);
        if (m_Item != nullptr)
            m_Item->AddOutput(m_Output);
    }
    if (m_Item == nullptr)
        return;
    const media::Time time = m_Output->ItemTimeForSourceTime(media::Now());
    media::Time shown;
    // When no frame comes back, the previous one stays with its time and count, and is still drawn
    // below.
    if (auto frame = m_Output->CopyPixelBufferForItemTime(time, &shown))
    {
        m_Frame = std::move(frame);
        m_FrameTime = shown;
        ++m_FrameCount;
    }
    if (m_Frame != nullptr && !Application::Shared().IsHeadless())
        Draw();
}

// The frame over the window: uploaded into a texture of the view's own,
// blitted from a framebuffer that reads it into the window's, then shown.
void PlayerView::Draw()
{
    Window* window = GetWindow();
    // Separate read and draw framebuffers and glBlitFramebuffer need OpenGL ES 3.
    if (window == nullptr || GLContext::GetCurrent() == nullptr || GLContext::GetCurrent()->GetApiLevel() < 3)
        return;
    const auto getIntegerv = GL<PFNGLGETINTEGERVPROC>("glGetIntegerv");
    const auto getFloatv = GL<PFNGLGETFLOATVPROC>("glGetFloatv");
    const auto isEnabled = GL<PFNGLISENABLEDPROC>("glIsEnabled");
    const auto enable = GL<PFNGLENABLEPROC>("glEnable");
    const auto disable = GL<PFNGLDISABLEPROC>("glDisable");
    const auto genTextures = GL<PFNGLGENTEXTURESPROC>("glGenTextures");
    const auto bindTexture = GL<PFNGLBINDTEXTUREPROC>("glBindTexture");
    const auto texImage2D = GL<PFNGLTEXIMAGE2DPROC>("glTexImage2D");
    const auto pixelStorei = GL<PFNGLPIXELSTOREIPROC>("glPixelStorei");
    const auto genFramebuffers = GL<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    const auto bindFramebuffer = GL<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    const auto attach = GL<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
    const auto clearColor = GL<PFNGLCLEARCOLORPROC>("glClearColor");
    const auto clear = GL<PFNGLCLEARPROC>("glClear");
    const auto blit = GL<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");

    // Saved before the first change below. The texture binding belongs to the active texture unit,
    // which Draw leaves alone, so the restore reaches the same unit.
    GLint readFramebuffer = 0, drawFramebuffer = 0, texture = 0, unpack = 4;
    GLfloat color[4] = {};
    getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    getIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    getIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    getFloatv(GL_COLOR_CLEAR_VALUE, color);
    const bool scissor = isEnabled(GL_SCISSOR_TEST);

    // The frame as RGBA (every OpenGL ES 3 context can read those back).
    std::vector<uint8_t> rgba(m_Frame->GetBytesPerRow() * size_t(m_Frame->GetHeight()));
    m_Frame->CopyPixels(media::kPixelFormat32RGBA, rgba.data(), m_Frame->GetBytesPerRow());
    // The GL objects are made on the first draw, because the constructor may run without a current
    // context.
    if (m_Texture == 0)
        genTextures(1, &m_Texture);
    bindTexture(GL_TEXTURE_2D, m_Texture);
    pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage is specified anew for each draw, so a frame of another size needs no special case.
    texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_Frame->GetWidth(), m_Frame->GetHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
    if (m_Framebuffer == 0)
        genFramebuffers(1, &m_Framebuffer);
    bindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
    attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);

    // View geometry times this factor gives framebuffer pixels; a factor of zero or less counts as
    // 1.
    const double scale = window->GetContentScaleFactor() > 0 ? window->GetContentScaleFactor() : 1.0;
    const Rect bounds = window->GetBounds();
    const int height = int(bounds.size.height * scale);
    const Rect video = VideoRect({double(m_Frame->GetWidth()), double(m_Frame->GetHeight())});
    const Point origin = ConvertToWindow(video.origin);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor would clip both the clear and the blit to the rectangle the engine last set.
    disable(GL_SCISSOR_TEST);
    clearColor(m_Background.r, m_Background.g, m_Background.b, m_Background.a);
    clear(GL_COLOR_BUFFER_BIT);
    // The frame's row 0 is its top row; the window's row 0 its bottom one.
    const int x0 = int(origin.x * scale), x1 = int((origin.x + video.size.width) * scale);
    // Example: a window 300 high at scale 2 is 600 pixels; a video at y 37.5, 225 high, gives top
    // 525 and bottom 75. Top being the larger makes the blit flip the picture upright.
    const int top = height - int(origin.y * scale), bottom = height - int((origin.y + video.size.height) * scale);
    blit(0, 0, m_Frame->GetWidth(), m_Frame->GetHeight(), x0, top, x1, bottom, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    GLContext::PresentWindow();

    bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    bindTexture(GL_TEXTURE_2D, GLuint(texture));
    pixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    clearColor(color[0], color[1], color[2], color[3]);
    // The test was switched off above, so only the enabled case needs restoring.
    if (scissor)
        enable(GL_SCISSOR_TEST);
}

}  // namespace host
