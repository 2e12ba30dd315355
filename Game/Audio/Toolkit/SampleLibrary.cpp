// The sample library and the processing sample collection. Sections:
// selecting and loading; adding and removing; lookups and copies; the
// processing collection.
#include "Game/Audio/Toolkit/SampleLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Game/Audio/Toolkit/AudioFileLoader.h"
#include "Game/Audio/Toolkit/AudioMath.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"

namespace Game
{

using quarn::Ref;

// ---- Selecting and loading --------------------------------------------------------

SampleLibrary::SampleLibrary() : lists(quarn::New<Lists>()) {}

// The list is chosen before loading because LoadAll returns without doing anything while
// selectedList is null.
void SampleLibrary::Awake()
{
    SelectList();
    if (loadOnAwake)
        LoadAll();
}

// Returns true when no list ends up selected, so true means failure. The first list whose sample
// rate equals the output rate wins and null entries are skipped; without a match, an earlier
// selection stays in place.
bool SampleLibrary::SelectList()
{
    if (!selectedList && (!lists || lists->Count() == 0))
        return true;
    for (Ref<SoundFileList>& list : *lists)
    {
        if (list && list->get_SampleRate() == AudioOutputInfo::get_OutputSampleRate())
        {
            selectedList = list;
            break;
        }
    }
    return !selectedList;
}

// Replaces both containers without releasing what they hold, so it is meant for the state where
// samples is null. A negative extraCapacity can outweigh the file count: -10 with 4 files gives
// -6, which becomes 0.
void SampleLibrary::Initialise()
{
    capacity = extraCapacity + (selectedList ? selectedList->get_Files()->Count() : 0);
    capacity = std::max(capacity, 0);
    byName = quarn::New<ByName>(capacity);
    samples = quarn::New<Samples>(capacity);
}

void SampleLibrary::EnsureContainers()
{
    // Testing samples alone is enough, since byName is created and dropped together with it.
    if (!samples)
        Initialise();
}

void SampleLibrary::LoadAll()
{
    if (!selectedList)
        return;
    EnsureContainers();
    AddBufferMap(selectedList->LoadAll(loadMode));
    namesCache = nullptr;
}

void SampleLibrary::LoadNamed(Ref<SoundFileList::Names> names)
{
    if (!selectedList)
        return;
    EnsureContainers();
    AddBufferMap(selectedList->LoadNamed(names, loadMode));
    namesCache = nullptr;
}

// Without a selected list this returns at once and completion is not called from here. Otherwise
// the loader receives this library along with the callback.
void SampleLibrary::LoadNamedAsync(Ref<SoundFileList::Names> names, Ref<LoadCompletedCallback> completion)
{
    if (!selectedList)
        return;
    AudioFileLoader::GetInstance()->LoadFiles(selectedList->StreamingPaths(names), 3, Ref<SampleLibrary>(this),
                                              loadMode, completion, false);
}

// ---- Adding and removing ------------------------------------------------------------

void SampleLibrary::AddSample(Ref<SampleBuffer> buffer, Ref<quarn::String> name)
{
    EnsureContainers();
    buffer->set_SampleName(name);
    // The name goes in first: if this Add raises, the list and the reference count are still
    // unchanged.
    byName->Add(name, buffer);
    samples->Add(buffer);
    // The library's own reference, given back by the single Release in RemoveSample or UnloadAll.
    buffer->Retain();
    namesCache = nullptr;
}

// Registers one file's channels under its bare name: "Drums/kick.v2.wav" becomes "kick.v2". A
// single buffer gets that name itself; several get one ChannelName each, by index.
void SampleLibrary::AddBuffers(Ref<Buffers> buffers, Ref<quarn::String> fileName)
{
    std::string text = fileName ? fileName->ToUtf8() : std::string();
    std::size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    // Searched after the directory is cut off, so a dot in a folder name does no harm: "v1.2/kick"
    // stays "kick".
    std::size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text = text.substr(0, dot);
    Ref<quarn::String> name = quarn::Str(text);
    if (buffers->Length() == 1)
    {
        AddSample((*buffers)[0], name);
        return;
    }
    for (std::int32_t i = 0; i < buffers->Length(); ++i)
        AddSample((*buffers)[i], SoundFileList::ChannelName(name, i));
}

void SampleLibrary::AddBufferMap(Ref<SoundFileList::BufferMap> buffers)
{
    for (auto entry : *buffers)
        AddSample(entry.value, entry.key);
}

void SampleLibrary::RemoveSample(Ref<quarn::String> name)
{
    // An emptied library has no dictionary, so a removal then reports a missing key instead of
    // dereferencing null.
    if (!byName)
        quarn::Throw<quarn::KeyNotFoundException>();
    // Held in a local because the entry is about to leave the dictionary, while the list removal
    // below still needs the buffer.
    Ref<SampleBuffer> buffer = byName->Get(name);
    buffer->Release();
    byName->Remove(name);
    samples->Remove(buffer);
    namesCache = nullptr;
    // Back to the unloaded state: the next add goes through EnsureContainers and computes the
    // capacity afresh.
    if (samples->Count() == 0)
    {
        samples = nullptr;
        byName = nullptr;
    }
}

// Gives back one reference per list entry before the containers go. Calling it on an empty library
// does nothing harmful, as samples is then null.
void SampleLibrary::UnloadAll()
{
    if (samples)
        for (Ref<SampleBuffer>& buffer : *samples)
            buffer->Release();
    samples = nullptr;
    byName = nullptr;
    namesCache = nullptr;
}

// ---- Lookups and copies ------------------------------------------------------------

Ref<SampleLibrary::Names> SampleLibrary::get_Names()
{
    if (!byName)
        return nullptr;
    // The array is built once and shared by all callers until an add, removal or load clears it,
    // so callers should not write to it. Its order is the dictionary's, which nothing here ties to
    // the indices GetAt takes.
    if (!namesCache)
    {
        namesCache = Names::New(byName->Count());
        std::int32_t i = 0;
        for (auto entry : *byName)
            (*namesCache)[i++] = entry.key;
    }
    return namesCache;
}

bool SampleLibrary::Contains(Ref<quarn::String> name)
{
    return byName && byName->ContainsKey(name);
}

Ref<SampleBuffer> SampleLibrary::Get(Ref<quarn::String> name)
{
    if (!byName)
        quarn::Throw<quarn::KeyNotFoundException>();
    return byName->Get(name);
}

Ref<SampleBuffer> SampleLibrary::GetAt(std::int32_t index)
{
    if (!samples)
        quarn::Throw<quarn::ArgumentOutOfRangeException>();
    return (*samples)[index];
}

// Copies to the start of destination and returns how many samples were copied. With 250 samples in
// source, start 200 and count 100, it copies 50; the rest of destination keeps its old content,
// unlike in ResampleFromBuffer.
std::int32_t SampleLibrary::CopyFromBuffer(Ref<SampleBuffer> source, Ref<SampleBuffer> destination, std::int32_t start,
                                           std::int32_t count)
{
    std::int32_t n = std::min(count, source->get_Count() - start);
    if (n <= 0)
        return 0;
    source->CopyToBuffer(destination, 0, start, n);
    return n;
}

void SampleLibrary::ResampleFromBuffer(Ref<SampleBuffer> source, Ref<SampleBuffer> destination, std::int32_t start,
                                       std::int32_t count, double pitch)
{
    std::int32_t n = count;
    double available = source->get_Count() - start;
    // Each output sample advances pitch source samples. With 1000 samples, start 900, count 100
    // and pitch 2, only 100 of the 200 needed remain, so n becomes 50.
    if (available < count * pitch)
        n = static_cast<std::int32_t>(available / pitch);
    // The division only keeps positions before the end, but linear interpolation also involves the
    // following sample: at pitch 1 from 900, the 100th position is 999 and its neighbour 1000 lies
    // outside. Sources with a float array therefore get this second limit; bank-backed ones have
    // no such array and skip it.
    if (source->get_Samples())
        n = ProcessedSample::PairsInside(start, pitch, n, source->get_Count());
    // A start beyond the end makes n negative. It must be 0 before the Clear below, which would
    // otherwise begin at a negative index.
    n = std::max(n, 0);
    if (n > 0)
        destination->ResampleFromBuffer(source, n, 0, start, pitch);
    // Silences the remainder, so destination does not keep stale samples: n 50 of count 100 clears
    // 50 to 99.
    if (n < count)
        destination->Clear(n, count - n);
}

std::int32_t SampleLibrary::Copy(Ref<quarn::String> name, Ref<SampleBuffer> destination, std::int32_t start,
                                 std::int32_t count)
{
    return CopyFromBuffer(Get(name), destination, start, count);
}

std::int32_t SampleLibrary::CopyAt(std::int32_t index, Ref<SampleBuffer> destination, std::int32_t start,
                                   std::int32_t count)
{
    return CopyFromBuffer(GetAt(index), destination, start, count);
}

void SampleLibrary::CopyResampled(Ref<quarn::String> name, Ref<SampleBuffer> destination, std::int32_t start,
                                  std::int32_t count, double pitch)
{
    ResampleFromBuffer(Get(name), destination, start, count, pitch);
}

void SampleLibrary::CopyResampledAt(std::int32_t index, Ref<SampleBuffer> destination, std::int32_t start,
                                    std::int32_t count, double pitch)
{
    ResampleFromBuffer(GetAt(index), destination, start, count, pitch);
}

// Picks the file whose note number is closest and sets the ratio that shifts it to note. For files
// at 48, 60 and 72, note 67 selects 72 with a shift of -5 semitones.
Ref<SampleBuffer> SampleLibrary::NearestByNote(std::int32_t note, float& pitchRatio)
{
    pitchRatio = 1.0f;
    if (!selectedList || selectedList->get_Files()->Count() == 0)
        return nullptr;
    SoundFileList::Files& files = *selectedList->get_Files();
    std::int32_t chosen = 0;
    // Widened to 64 bits before subtracting, so extreme note values cannot overflow.
    std::int64_t best = std::llabs(std::int64_t{note} - files[0]->get_NoteNumber());
    for (std::int32_t i = 1; i < files.Count(); ++i)
    {
        std::int64_t d = std::llabs(std::int64_t{note} - files[i]->get_NoteNumber());
        // Stopping at the first distance that does not shrink relies on the files being ordered by
        // strictly rising note number. A tie keeps the lower note: 66 between 60 and 72 selects
        // 60.
        if (d >= best)
            break;
        best = d;
        chosen = i;
    }
    Ref<SoundFileInfo> file = files[chosen];
    // Set before the sample is looked up, so a null result can come with a ratio other than 1 when
    // the file is not loaded.
    pitchRatio = AudioMath::SemitonesToRatio(static_cast<float>(note - file->get_NoteNumber()));
    // The sample of that file: the index of the list of files is not an
    // index of the loaded samples (a file may have several channels, or not
    // be loaded), so the file's name finds it.
    if (!byName)
        return nullptr;
    Ref<SampleBuffer>* found = byName->Find(file->get_Name());
    return found ? *found : nullptr;
}

// The plain library keeps no processed samples and answers null for any request;
// ProcessingSampleCollection answers from its cache.
Ref<ProcessedSample> SampleLibrary::GetProcessedSample(Ref<quarn::String>, Ref<SampleProcessingOptions>, double)
{
    return nullptr;
}

// Ignored silently once loaded. The load methods pass on the mode held at the time of their call,
// so it has to be set beforehand.
void SampleLibrary::set_LoadMode(std::int32_t value)
{
    if (!get_IsLoaded())
        loadMode = value;
}

// ---- The processing collection -------------------------------------------------------

void ProcessingSampleCollection::AddSample(Ref<SampleBuffer> buffer, Ref<quarn::String> name)
{
    // Runs first because it creates the containers and thereby computes capacity, which sizes the
    // cache below.
    SampleLibrary::AddSample(buffer, name);
    if (!cache)
        cache = quarn::New<ProcessedSampleCache>(capacity);
    cache->AddSource(buffer);
}

void ProcessingSampleCollection::RemoveSample(Ref<quarn::String> name)
{
    // Fetched before the removal, after which the name no longer leads to the buffer the cache
    // must forget. An unknown name raises here, before anything changes.
    Ref<SampleBuffer> buffer = Get(name);
    SampleLibrary::RemoveSample(name);
    if (cache)
        cache->RemoveSource(buffer);
}

void ProcessingSampleCollection::UnloadAll()
{
    SampleLibrary::UnloadAll();
    ReleaseCache();
}

Ref<ProcessedSample> ProcessingSampleCollection::GetProcessedSample(Ref<quarn::String> name,
                                                                    Ref<SampleProcessingOptions> options, double pitch)
{
    // The lookup comes before the cache is touched, so an empty library raises
    // KeyNotFoundException here. The cache itself exists from the first AddSample on.
    Ref<SampleBuffer> buffer = Get(name);
    return cache->Get(buffer, options, pitch);
}

Ref<ProcessedSample> ProcessingSampleCollection::GetProcessedSampleAt(std::int32_t index,
                                                                      Ref<SampleProcessingOptions> options,
                                                                      double pitch)
{
    Ref<SampleBuffer> buffer = GetAt(index);
    return cache->Get(buffer, options, pitch);
}

void ProcessingSampleCollection::FlushEnvelope(Ref<SampleProcessingOptions> options)
{
    if (cache)
        cache->Flush(options);
}

// Can be called repeatedly; a later AddSample builds a new cache.
void ProcessingSampleCollection::ReleaseCache()
{
    if (!cache)
        return;
    cache->Dispose();
    cache = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::SampleLibrary);
QUARN_DEFINE(Game::ProcessingSampleCollection);
