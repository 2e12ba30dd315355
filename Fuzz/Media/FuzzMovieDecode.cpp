// Fuzzes the media kit's demuxing and decoding of movies (libavformat and
// libavcodec behind the kit's checks): the input is served as a movie of the
// "ombravideo" scheme through a resource loader, its keys are loaded and its
// first video track is read frame by frame; then the same for the first
// half and the first quarter of the input (cut movies). The seeds are the
// test movies Tools/MovieMaker writes into the build folder.
// Input: the movie's bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/MediaKit/MediaKit.h"

namespace fuzz_movie_decode
{
constexpr int kMaxFrames = 64;

class BytesDelegate final : public media::ResourceLoaderDelegate
{
public:
    BytesDelegate(const uint8_t* data, size_t size) : m_Data(data), m_Size(int64_t(size)) {}
    bool ShouldWaitForLoadingOfRequestedResource(media::ResourceLoader&,
                                                 const std::shared_ptr<media::ResourceLoadingRequest>& request) override
    {
        if (auto* info = request->GetContentInformationRequest())
            info->contentLength = m_Size;
        const int64_t from = request->GetRequestedOffset();
        if (from >= 0 && from < m_Size)
            request->RespondWithData(m_Data + from, size_t(std::min(request->GetRequestedLength(), m_Size - from)));
        request->FinishLoading();
        return true;
    }

private:
    const uint8_t* m_Data;
    int64_t m_Size;
};

void DecodeMovie(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    BytesDelegate delegate(data, size);
    auto asset = media::Asset::Create(media::AssetURL::FromText("ombravideo:///fuzz.mp4"));
    asset->GetResourceLoader().SetDelegate(&delegate);
    asset->LoadNow();
    const auto video = asset->GetTracksWithMediaType(media::kMediaTypeVideo);
    if (asset->StatusOfValue("tracks", nullptr) != media::KeyValueStatus::Loaded || video.empty())
        return;
    auto reader = media::AssetReader::Create(asset, nullptr);
    auto output = media::AssetReaderTrackOutput::Create(video[0], media::kPixelFormat32BGRA);
    if (reader == nullptr || !reader->CanAddOutput(*output))
        return;
    reader->AddOutput(output);
    if (!reader->StartReading())
        return;
    for (int i = 0; i < kMaxFrames; ++i)
    {
        auto sample = output->CopyNextSampleBuffer();
        if (sample == nullptr)
            break;
        // Every pixel of the frame is there to read.
        const media::PixelBuffer& image = *sample->GetImageBuffer();
        volatile uint8_t last = image.GetBaseAddress()[image.GetBytesPerRow() * size_t(image.GetHeight()) - 1];
        (void)last;
    }
    reader->CancelReading();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodeMovie(data, size);
    DecodeMovie(data, size / 2);
    DecodeMovie(data, size / 4);
    return 0;
}

}  // namespace fuzz_movie_decode
