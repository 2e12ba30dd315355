/*
 * Joins one media-kit item and player to a view, and turns the item's status changes into
 * notifications in a fixed order: source type, media types, natural size. PrepareToPlay builds the
 * item, player and observers once; the status observer then leads to OnStatus, which fills in what
 * the getters return. Play may come first: it leaves a wish in m_WantsPlay that OnStatus honours
 * once the item is ready.
 */
#include "Platform/Host/MoviePlayerController.h"

#include <filesystem>

#include "Platform/Host/Foundation/NotificationCenter.h"

namespace host
{
namespace
{
// Mode None and unknown numbers fall to the aspect-fit gravity, so every int gives a usable one.
const char* GravityOfScalingMode(int mode)
{
    switch (mode)
    {
    case kMovieScalingModeAspectFill: return kVideoGravityResizeAspectFill;
    case kMovieScalingModeFill: return kVideoGravityResize;
    default: return kVideoGravityResizeAspect;
    }
}
}  // namespace

MoviePlayerController::MoviePlayerController(const media::AssetURL& url, int) : m_URL(url)
{
    // The host draws no playback controls, so the movie's views take no
    // touches: they reach the view the movie is in.
    m_View = View::Make<View>();
    m_View->SetUserInteractionEnabled(false);
    m_PlayerView = View::Make<PlayerView>();
    m_PlayerView->SetUserInteractionEnabled(false);
    m_PlayerView->SetAutoresizingMask(View::kFlexibleWidth | View::kFlexibleHeight);
    m_View->AddSubview(m_PlayerView);
    m_PlayerView->SetVideoGravity(GravityOfScalingMode(m_ScalingMode));
}

std::shared_ptr<MoviePlayerController> MoviePlayerController::Create(const media::AssetURL& url)
{
    if (url.text.empty())
        return nullptr;
    // Shared ownership is required: PrepareToPlay and OnStatus take weak and shared pointers to
    // this object.
    return std::make_shared<MoviePlayerController>(url, 0);
}

MoviePlayerController::~MoviePlayerController()
{
    // Without an item PrepareToPlay never ran, and the tokens name no observers.
    if (m_Item != nullptr)
    {
        m_Item->RemoveStatusObserver(m_StatusToken);
        m_Item->RemoveDidPlayToEndObserver(m_EndToken);
    }
}

void MoviePlayerController::SetScalingMode(int mode)
{
    m_ScalingMode = mode;
    m_PlayerView->SetVideoGravity(GravityOfScalingMode(mode));
}

// Later calls do nothing, so Play can call it each time without reloading the movie or observing
// it twice.
void MoviePlayerController::PrepareToPlay()
{
    if (m_Item != nullptr)
        return;
    m_Item = media::PlayerItem::Create(media::Asset::Create(m_URL));
    m_Player = std::make_shared<media::Player>(m_Item);
    m_PlayerView->SetPlayer(m_Player);
    // The callbacks hold the controller weakly: it owns the item, so a strong pointer stored there
    // would form a cycle.
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    m_StatusToken = m_Item->AddStatusObserver(
        [weak] {
            if (auto self = weak.lock())
                self->OnStatus();
        },
        false);
    m_EndToken = m_Item->AddDidPlayToEndObserver([weak] {
        if (auto self = weak.lock())
            self->Post(kMoviePlayerPlaybackDidFinishNotification);
    });
}

void MoviePlayerController::OnStatus()
{
    const media::PlayerItemStatus status = m_Item->GetStatus();
    if (status == media::PlayerItemStatus::Unknown)
        return;
    // Keeps the members valid to the end of the method, should a notification's handler drop the
    // last outside reference.
    std::shared_ptr<MoviePlayerController> self = shared_from_this();
    // A local file that is there is a file source even when it will not
    // play; anything that could not be reached is of an unknown type.
    std::error_code error;
    // With the error argument a missing or unreadable path gives false instead of an exception.
    const bool fileThere = m_URL.IsFileURL() && std::filesystem::is_regular_file(m_URL.path, error);
    // A broken file on disk still becomes File; a failed remote movie stays Unknown and stops
    // after the first notification.
    if (status == media::PlayerItemStatus::ReadyToPlay || fileThere)
        m_SourceType = m_URL.IsFileURL() || m_URL.scheme == media::kCustomScheme ? kMovieSourceTypeFile
                                                                                 : kMovieSourceTypeStreaming;
    Post(kMovieSourceTypeAvailableNotification);
    if (m_SourceType == kMovieSourceTypeUnknown)
        return;
    // Tracks are read only when ready, so a broken local file keeps the mask None and the size is
    // not announced.
    if (status == media::PlayerItemStatus::ReadyToPlay)
        for (const media::PlayerItemTrack& track : m_Item->GetTracks())
        {
            if (track.assetTrack.mediaType == media::kMediaTypeVideo)
            {
                m_MediaTypes |= kMovieMediaTypeMaskVideo;
                // The first video track with a width sets the size; a movie with sound only keeps
                // the default size, which is announced all the same.
                if (m_NaturalSize.width == 0)
                    m_NaturalSize = {track.assetTrack.naturalWidth, track.assetTrack.naturalHeight};
            }
            else if (track.assetTrack.mediaType == media::kMediaTypeAudio)
            {
                m_MediaTypes |= kMovieMediaTypeMaskAudio;
            }
        }
    Post(kMovieMediaTypesAvailableNotification);
    if (m_MediaTypes == kMovieMediaTypeMaskNone)
        return;
    Post(kMovieNaturalSizeAvailableNotification);
    // Read after the notifications, so a Pause made by then cancels the start.
    if (m_WantsPlay && m_Player != nullptr)
        m_Player->Play();
}

void MoviePlayerController::Play()
{
    PrepareToPlay();
    m_WantsPlay = true;
    // An item that is already ready starts here; otherwise OnStatus starts it.
    if (m_Item->GetStatus() == media::PlayerItemStatus::ReadyToPlay)
        m_Player->Play();
}

void MoviePlayerController::Pause()
{
    m_WantsPlay = false;
    if (m_Player != nullptr)
        m_Player->Pause();
}

void MoviePlayerController::Stop()
{
    // Also clears m_WantsPlay, so a movie still loading does not start after Stop.
    Pause();
    if (m_Player != nullptr)
        m_Player->SeekToTime(media::TimeZero());
}

void MoviePlayerController::Post(const char* name)
{
    NotificationCenter::Default().Post(name, this);
}

}  // namespace host
