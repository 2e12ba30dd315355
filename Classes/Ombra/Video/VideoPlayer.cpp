/*
 * Loads a movie asset, plays it through a media player and, on request, copies its frames into a
 * texture. LoadVideo fetches the asset's values in the background and continues in PrepareAsset on
 * the main thread, which makes the item and, once, the player. Two observers then report the asset
 * and the current item; when both have done so the player is ready, the delegate is told, and the
 * play methods stop refusing. For texture playback a separate reader decodes the file, and
 * CurFrameTexture keeps it in step with the player's clock. Callbacks that can outlive the object
 * check the shared m_Alive flag first.
 */
#include "Classes/Ombra/Video/VideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"

namespace
{
// One flag for all players of the process: the first paused player that is asked for its frame
// texture uses it up.
bool s_AudioRouteChanged = false;

void PrintError(const char* category, const std::string& description, const std::string& reason)
{
    std::printf("[%s]Error: %s\n", category, description.c_str());
    if (!reason.empty())
        std::printf("%s\n", reason.c_str());
    std::fflush(stdout);
}
}  // namespace

VideoPlayerView::~VideoPlayerView()
{
    SetPlayer(nullptr);
}

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer()
{
    *m_Alive = false;
    // The alive flag is cleared first, so a callback that comes during or after the unloading
    // finds it false and leaves this object alone.
    UnloadPlayer();
}

bool VideoPlayer::IsAudioRouteChanged()
{
    return s_AudioRouteChanged;
}

void VideoPlayer::SetAudioRouteChanged(bool changed)
{
    s_AudioRouteChanged = changed;
}

bool VideoPlayer::CanPlayToTexture(const media::AssetURL& url)
{
    return url.IsFileURL();
}

bool VideoPlayer::CheckScalingModeAspectFill(host::Size videoSize, host::Size screenSize)
{
    if (videoSize.height <= 0 || screenSize.width <= 0 || screenSize.height <= 0)
        return false;
    // k is the video's aspect ratio over the screen's, and scaling by it must round up to the
    // video's own size. 1920x1080 on 1334x750 gives k of about 0.9995, and 1919.04 and 1079.46
    // round up to 1920 and 1080: true. On 1280x960 k is 1.333 and the width becomes 2560: false.
    const double k = (videoSize.width / videoSize.height) / (screenSize.width / screenSize.height);
    return std::ceil(float(videoSize.width * k)) == float(videoSize.width) &&
           std::ceil(float(videoSize.height * k)) == float(videoSize.height);
}

float VideoPlayer::DurationSeconds() const
{
    return (_duration.flags & media::kTimeFlagValid) != 0 ? float(media::TimeSeconds(_duration)) : 0.0f;
}

bool VideoPlayer::IsPlaying() const
{
    return _playerReady && _player != nullptr && _player->GetRate() != 0;
}

// True says only that loading began; later failures reach the delegate through OnPlayerError.
bool VideoPlayer::LoadVideo(const media::AssetURL& url)
{
    std::shared_ptr<media::Asset> asset = media::Asset::Create(url);
    if (asset == nullptr)
        return false;
    const std::vector<std::string> keys{"tracks", "playable"};
    std::weak_ptr<bool> alive = m_Alive;
    asset->LoadValuesAsynchronously(keys, [this, alive, asset, keys] {
        // The work moves to the main thread before the flag is checked, so a player destroyed on
        // that thread cannot go between the check and PrepareAsset.
        media::DispatchToMain([this, alive, asset, keys] {
            if (auto flag = alive.lock(); flag && *flag)
                PrepareAsset(asset, keys);
        });
    });
    return true;
}

void VideoPlayer::PrepareAsset(const std::shared_ptr<media::Asset>& asset, const std::vector<std::string>& keys)
{
    // 1. Every key loaded.
    for (const std::string& key : keys)
    {
        media::Error error;
        if (asset->StatusOfValue(key, &error) == media::KeyValueStatus::Failed)
        {
            ReportError(error, "prepareAsset");
            return;
        }
    }
    // 2. Something to play.
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // 3. The previous item goes.
    if (_playerItem != nullptr)
    {
        // The player may still hold the old item, whose end would then be reported as the new
        // one's. The tokens are also overwritten below, after which these observers could no
        // longer be removed.
        _playerItem->RemoveStatusObserver(m_StatusToken);
        _playerItem->RemoveDidPlayToEndObserver(m_EndToken);
        _playerItem.reset();
    }
    // 4. The new item.
    _playerItem = media::PlayerItem::Create(asset);
    ObserveStatus();
    std::weak_ptr<bool> alive = m_Alive;
    m_EndToken = _playerItem->AddDidPlayToEndObserver([this, alive] {
        if (auto flag = alive.lock(); flag && *flag)
            PlayerItemDidReachEnd();
    });
    // 5. The player, once.
    if (_player == nullptr)
    {
        // A first load makes the player with the new item already in it, so step 6 only seeks to
        // the start; a later load keeps the player and swaps the item.
        _player = std::make_shared<media::Player>(_playerItem);
        ObserveCurrentItem();
        _player->SetAllowsExternalPlayback(false);
        GetGlobalCallbacks().audioConfigurationChanged.Register(&VideoPlayer::OnAudioConfigurationChanged, this);
        m_ObservesRoute = true;
    }
    // 6. The new item becomes current, or the player starts it over.
    if (_player->GetCurrentItem() != _playerItem)
        _player->ReplaceCurrentItem(_playerItem);
    else
        _player->SeekToTime(media::TimeZero());
}

void VideoPlayer::ObserveStatus()
{
    std::weak_ptr<bool> alive = m_Alive;
    // Held weakly because the item keeps this observer: a strong pointer in it would make the item
    // keep itself alive.
    std::weak_ptr<media::PlayerItem> weakItem = _playerItem;
    m_StatusToken = _playerItem->AddStatusObserver(
        [this, alive, weakItem] {
            auto flag = alive.lock();
            std::shared_ptr<media::PlayerItem> item = weakItem.lock();
            if (!flag || !*flag || item == nullptr)
                return;
            if (item->GetStatus() == media::PlayerItemStatus::ReadyToPlay)
            {
                const auto video = item->GetAsset()->GetTracksWithMediaType(media::kMediaTypeVideo);
                if (!video.empty())
                    _videoSize = {video[0].naturalWidth, video[0].naturalHeight};
                _duration = item->GetDuration();
                // One half of the readiness; the other, _itemReady, comes from ObserveCurrentItem.
                // They may arrive in either order, and the later one sets _playerReady and tells
                // the delegate.
                _assetReady = true;
                if (_itemReady)
                {
                    _playerReady = true;
                    if (m_Delegate != nullptr)
                        m_Delegate->OnPlayerReady();
                }
            }
            else if (item->GetStatus() == media::PlayerItemStatus::Failed)
            {
                ReportError(item->GetError().value_or(media::Error{}), "prepareAsset");
            }
        },
        true);
}

void VideoPlayer::ObserveCurrentItem()
{
    std::weak_ptr<bool> alive = m_Alive;
    m_CurrentItemToken = _player->AddCurrentItemObserver(
        [this, alive] {
            auto flag = alive.lock();
            if (!flag || !*flag || _player == nullptr || _player->GetCurrentItem() == nullptr)
                return;
            _itemReady = true;
            if (_assetReady)
            {
                _playerReady = true;
                if (m_Delegate != nullptr)
                    m_Delegate->OnPlayerReady();
            }
        },
        true);
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return PlayWithPrepareBlock([this, view] {
        if (view != nullptr)
            view->SetPlayer(_player);
        return true;
    });
}

bool VideoPlayer::PlayToTexture()
{
    return PlayWithPrepareBlock([this] { return PrepareReader(); });
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepareBlock(nullptr);
}

bool VideoPlayer::PlayWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!_playerReady)
        return false;
    if (prepare && !prepare())
        return false;
    // CurFrameTexture takes a frame only if it is later than _lastFrameTimestamp, so a stamp left
    // from an earlier run would hold back the first frames.
    _lastFrameTimestamp = _curFrameTimestamp = media::TimeZero();
    _player->Play();
    return true;
}

void VideoPlayer::Pause()
{
    if (_playerReady && _player->GetRate() != 0)
        _player->Pause();
}

void VideoPlayer::Resume()
{
    if (_playerReady && _player->GetRate() == 0)
        _player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(media::TimeZero());
}

void VideoPlayer::SeekTo(float seconds)
{
    // With a timescale of 1 the unit of the time is a whole second.
    SeekToTimestamp(media::MakeTimeWithSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(const media::Time& time)
{
    if (_player != nullptr)
        _player->SeekToTime(time);
    _lastFrameTimestamp = _curFrameTimestamp = time;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    // The new mix replaces the item's former one as a whole and belongs to this item, so after
    // another load the volume has to be set again. Without audio tracks the mix is empty and the
    // answer is still true.
    auto mix = std::make_shared<media::AudioMix>();
    for (const media::AssetTrack& track : _playerItem->GetAsset()->GetTracksWithMediaType(media::kMediaTypeAudio))
    {
        media::AudioMixInputParameters parameters;
        parameters.SetVolume(volume, media::TimeZero());
        parameters.trackID = track.trackID;
        mix->inputParameters.push_back(std::move(parameters));
    }
    _playerItem->SetAudioMix(std::move(mix));
    return true;
}

void VideoPlayer::ReleaseReader()
{
    if (_reader != nullptr)
        _reader->CancelReading();
    _reader.reset();
    _videoOut.reset();
}

bool VideoPlayer::PrepareReader()
{
    if (!_playerReady)
        return false;
    ReleaseReader();
    const std::shared_ptr<media::Asset>& asset = _playerItem->GetAsset();
    if (!asset->GetURL().IsFileURL())
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    media::Error error;
    _reader = media::AssetReader::Create(asset, &error);
    if (_reader == nullptr)
    {
        // Reported; the preparation goes on with what it got (nothing).
        ReportError(error, "prepareReader");
        // The delegate hears of this failure twice, first with the error and then with null.
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->SetTimeRange({media::TimeZero(), _duration});
    const auto video = asset->GetTracksWithMediaType(media::kMediaTypeVideo);
    _videoOut = video.empty() ? nullptr : media::AssetReaderTrackOutput::Create(video[0], media::kPixelFormat32BGRA);
    if (_videoOut != nullptr)
        _videoOut->SetAlwaysCopiesSampleData(false);
    if (_videoOut == nullptr || !_reader->CanAddOutput(*_videoOut))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    // The reader accepts outputs only before StartReading.
    _reader->AddOutput(_videoOut);
    if (!_reader->StartReading())
    {
        ReportError(_reader->GetError().value_or(media::Error{}), "prepareReader");
        return false;
    }
    _cmSampleBuffer.reset();
    ReleaseCMVideoSampling(&_videoSampling);
    InitCMVideoSampling(&_videoSampling);
    return true;
}

uintptr_t VideoPlayer::CurFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    uintptr_t result = LastSampledTextureOfCMVideoSampling(&_videoSampling);
    const media::Time time = _player != nullptr ? _player->GetCurrentTime() : media::TimeZero();
    // After a route change a paused player is restarted, once: the flag is
    // cleared here, or the player could never stay paused again.
    if (s_AudioRouteChanged && _player != nullptr && _player->GetRate() == 0)
    {
        _player->SetRate(1);
        s_AudioRouteChanged = false;
    }
    // If the clock has not moved (a paused player, or a second call at the same time) or the
    // reader is not reading, the last texture is given again.
    if (media::CompareTime(time, _curTime) == 0 || _reader->GetStatus() != media::AssetReaderStatus::Reading)
        return result;
    _curTime = time;
    // Reads on until a frame lies after the clock, dropping those in between. With frames 0.04 s
    // apart, the clock at 0.10 and the last stamp 0.04, it reads 0.08 and then 0.12 and stops. A
    // call at 0.11 reads nothing, finds both stamps equal and returns the same texture.
    while (_reader->GetStatus() == media::AssetReaderStatus::Reading &&
           media::CompareTime(_curFrameTimestamp, _curTime) <= 0)
    {
        _cmSampleBuffer.reset();
        _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
        if (_cmSampleBuffer == nullptr)
        {
            // No further sample came: the textures are released and 0 tells the caller that there
            // is no frame.
            ReleaseCMVideoSampling(&_videoSampling);
            return 0;
        }
        _curFrameTimestamp = _cmSampleBuffer->GetPresentationTimeStamp();
    }
    if (media::CompareTime(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return result;
    _lastFrameTimestamp = _curFrameTimestamp;
    int width = 0, height = 0;
    result = SampleBufferToCMVideoSampling(&_videoSampling, *_cmSampleBuffer, &width, &height);
    _videoSize = {double(width), double(height)};
    return result;
}

void VideoPlayer::CleanupPlayer()
{
    if (_player == nullptr)
        return;
    if (m_ObservesRoute)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Unregister(&VideoPlayer::OnAudioConfigurationChanged, this);
        m_ObservesRoute = false;
    }
    if (const std::shared_ptr<media::PlayerItem>& current = _player->GetCurrentItem();
        current == _playerItem && current)
        current->RemoveStatusObserver(m_StatusToken);
    _player->RemoveCurrentItemObserver(m_CurrentItemToken);
    // A view given the player by PlayToView may still hold it, so it is paused before this
    // reference goes; otherwise it could play on.
    _player->Pause();
    _player.reset();
    if (_playerItem != nullptr)
    {
        _playerItem->RemoveStatusObserver(m_StatusToken);
        _playerItem->RemoveDidPlayToEndObserver(m_EndToken);
    }
    _playerItem.reset();
}

void VideoPlayer::UnloadPlayer()
{
    _cmSampleBuffer.reset();
    ReleaseCMVideoSampling(&_videoSampling);
    ReleaseReader();
    CleanupPlayer();
    _videoSize = {};
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = media::TimeZero();
    // With the flags cleared, playing, reading frames and setting the volume are refused until a
    // new load makes the player ready.
    _playerReady = _assetReady = _itemReady = false;
}

void VideoPlayer::PlayerItemDidReachEnd()
{
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::AudioRouteChanged()
{
    s_AudioRouteChanged = true;
}

void VideoPlayer::OnAudioConfigurationChanged(void* player, bool deviceChanged)
{
    // The untyped pointer is the object given to Register in PrepareAsset; CleanupPlayer has to
    // unregister the same pair before the object goes.
    if (deviceChanged)
        static_cast<VideoPlayer*>(player)->AudioRouteChanged();
}

void VideoPlayer::ReportError(const media::Error& error, const char* category)
{
    PrintError(category, error.localizedDescription, error.localizedFailureReason);
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerError(&error);
}

void VideoPlayer::ReportErrorWithString(const char* text, const char* category)
{
    PrintError(category, text, "");
    // Null stands for a failure without a kit error, so a delegate has to check the pointer before
    // reading it.
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerError(nullptr);
}
