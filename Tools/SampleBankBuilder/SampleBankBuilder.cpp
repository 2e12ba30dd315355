/*
 * Turns a folder of FLAC sounds into sample banks, the JSON of their file lists and a C++ index.
 * BuildFiles runs the whole path: the manifest fixes the slice order, the sources are decoded
 * once, BuildBank converts and encodes them on one thread per rate, and writing starts after the
 * threads have succeeded. libFLAC is driven through callbacks whose client pointer is a struct on
 * the caller's stack, SourceReader for decoding and EncodedStream for encoding. BuildBank settles
 * offsets and lengths; the index and the file lists only print from its Bank values.
 */
#include "Tools/SampleBankBuilder/SampleBankBuilder.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <set>
#include <sstream>

#include "Game/Audio/SoundNames.h"

namespace sample_bank_builder
{

namespace fs = std::filesystem;
namespace names = Game::SoundNames;

namespace
{

// A manifest is a short list of names; anything much larger is not one.
constexpr std::uintmax_t kLargestManifest = 1 << 20;

// The size is taken and tested before the text is allocated, so an oversized file costs no memory.
// A file that shrinks between the size query and the read is refused too, since the read then
// falls short and sets the fail bit.
bool ReadWholeFile(const fs::path& path, std::uintmax_t largest, std::string& text, std::string& error)
{
    std::error_code code;
    const std::uintmax_t size = fs::file_size(path, code);
    if (code || !fs::is_regular_file(path, code))
    {
        error = path.string() + ": cannot be read";
        return false;
    }
    if (size > largest)
    {
        error = path.string() + ": larger than " + std::to_string(largest) + " bytes";
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    text.assign(std::size_t(size), '\0');
    stream.read(text.data(), std::streamsize(size));
    if (!stream)
    {
        error = path.string() + ": cannot be read";
        return false;
    }
    return true;
}

// ---- Reading a source ------------------------------------------------------------

struct SourceReader
{
    // Borrowed from the caller of ReadSource, which must keep it alive while the decoder runs.
    Samples* samples = nullptr;
    std::string refusal;
};

// libFLAC calls this for each decoded frame. The layout is tested per frame, so a change in
// mid-stream is caught as well as a wrong start; aborting makes the process call in ReadSource
// return false.
FLAC__StreamDecoderWriteStatus WriteSourceFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const channels[], void* client)
{
    SourceReader& reader = *static_cast<SourceReader*>(client);
    const FLAC__FrameHeader& header = frame->header;
    if (header.channels != 1 || header.bits_per_sample != 16 || header.sample_rate != unsigned(names::kSourceRate))
    {
        reader.refusal = "is not mono 16-bit " + std::to_string(names::kSourceRate) + " Hz (" +
                         std::to_string(header.channels) + " channels, " + std::to_string(header.bits_per_sample) +
                         " bits, " + std::to_string(header.sample_rate) + " Hz)";
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    for (unsigned k = 0; k < header.blocksize; ++k)
        reader.samples->push_back(static_cast<std::int16_t>(channels[0][k]));
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC reports damage here and may go on decoding, so the text is what tells ReadSource about
// it. The first reason stays; a later error does not replace it.
void NoteSourceError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    SourceReader& reader = *static_cast<SourceReader*>(client);
    if (reader.refusal.empty())
        reader.refusal = std::string("is damaged (") + FLAC__StreamDecoderErrorStatusString[status] + ")";
}

// ---- Encoding --------------------------------------------------------------------

struct EncodedStream
{
    Bytes bytes;
    // Where the next write lands. It equals the size of bytes while the encoder appends and is
    // smaller after a seek back.
    std::size_t position = 0;
};

FLAC__StreamEncoderWriteStatus WriteEncoded(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                            uint32_t, uint32_t, void* client)
{
    EncodedStream& out = *static_cast<EncodedStream*>(client);
    // The buffer grows only when a write passes its end, so a rewrite after a seek keeps what
    // follows. With 1000 bytes held and position 8, a 34-byte write covers bytes 8 to 41 and the
    // size stays 1000.
    if (out.position + bytes > out.bytes.size())
        out.bytes.resize(out.position + bytes);
    std::memcpy(out.bytes.data() + out.position, buffer, bytes);
    out.position += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// The encoder seeks back to rewrite its stream header once the stream is
// done (sizes and signature): the stream stays whole in memory.
FLAC__StreamEncoderSeekStatus SeekEncoded(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client)
{
    static_cast<EncodedStream*>(client)->position = std::size_t(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus TellEncoded(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client)
{
    *offset = static_cast<EncodedStream*>(client)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// Lowest byte first whatever the machine's order: 300, or 0x12C, becomes 2C 01 00 00.
void AppendInt32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::string BankFileName(std::int32_t rate)
{
    char name[128];
    std::snprintf(name, sizeof name, names::kBankFilePattern, names::kBankName, static_cast<int>(rate));
    return name;
}

// Writes the file unless it already holds these bytes: an unchanged bank or
// index keeps its time, so nothing built from it is built again.
bool WriteFile(const fs::path& path, const char* data, std::size_t size, std::string& error)
{
    std::error_code code;
    if (fs::is_regular_file(path, code) && fs::file_size(path, code) == size && !code)
    {
        std::ifstream existing(path, std::ios::binary);
        std::string held(size, '\0');
        if (existing.read(held.data(), std::streamsize(size)) && std::memcmp(held.data(), data, size) == 0)
            return true;
    }
    fs::create_directories(path.parent_path(), code);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(data, std::streamsize(size));
    // Closing first flushes the buffer, so a full disk shows in the stream state tested next.
    stream.close();
    if (!stream)
    {
        error = path.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace

// The result is cleared once the object, rate and list have passed, then filled as entries pass.
// After a refused entry it holds the ones before it, so callers must go by the return value.
bool ReadManifest(const fs::path& manifest, std::vector<std::string>& result, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(manifest, kLargestManifest, text, error))
        return false;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    const std::string where = manifest.string() + ": ";
    if (document.HasParseError() || !document.IsObject())
    {
        error = where + "is not a JSON object";
        return false;
    }
    // The order of the tests is needed: rapidjson asserts on operator[] with a missing member and
    // on GetInt with another type.
    if (!document.HasMember(names::kManifestRateKey) || !document[names::kManifestRateKey].IsInt() ||
        document[names::kManifestRateKey].GetInt() != names::kSourceRate)
    {
        error = where + "\"" + names::kManifestRateKey + "\" must be " + std::to_string(names::kSourceRate);
        return false;
    }
    if (!document.HasMember(names::kManifestSlicesKey) || !document[names::kManifestSlicesKey].IsArray() ||
        document[names::kManifestSlicesKey].Empty())
    {
        error = where + "\"" + names::kManifestSlicesKey + "\" must be a list of slice names";
        return false;
    }
    std::set<std::string> seen;
    result.clear();
    for (const rapidjson::Value& entry : document[names::kManifestSlicesKey].GetArray())
    {
        // An accepted name becomes a file name in ReadSounds and is pasted unescaped into the C++
        // literals of IndexSource, so its form is settled here.
        if (!entry.IsString() || !names::IsSliceName(entry.GetString()))
        {
            error = where + "an entry of \"" + names::kManifestSlicesKey +
                    "\" is not a slice name (a family's prefix, an underscore, two digits)";
            return false;
        }
        // insert gives false in second for a name already seen. The index registers slices by
        // name, so two equal ones could not be told apart.
        if (!seen.insert(entry.GetString()).second)
        {
            error = where + "\"" + entry.GetString() + "\" is listed twice";
            return false;
        }
        result.emplace_back(entry.GetString());
    }
    return true;
}

bool ReadSource(const fs::path& file, Samples& samples, std::string& error)
{
    samples.clear();
    SourceReader reader{&samples, {}};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // Must be set before init. The stream's MD5 is compared when the decoder finishes, so samples
    // that differ from what was encoded turn up only there.
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    bool ok = FLAC__stream_decoder_init_file(decoder, file.c_str(), &WriteSourceFrame, nullptr, &NoteSourceError,
                                             &reader) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    // The process call can return true although NoteSourceError was told of damage, hence the
    // second test.
    if (ok)
        ok = FLAC__stream_decoder_process_until_end_of_stream(decoder) && reader.refusal.empty();
    if (ok)
        ok = FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    // The most exact text comes first: a recorded refusal, then a valid stream without samples,
    // then anything else, such as a missing file or an MD5 mismatch.
    if (!ok || samples.empty())
    {
        error = file.string() + ": " +
                (!reader.refusal.empty() ? reader.refusal
                 : ok                    ? std::string("holds no samples")
                                         : std::string("is not a readable FLAC file"));
        return false;
    }
    return true;
}

bool ReadSounds(const fs::path& folder, std::vector<SourceSound>& sounds, std::string& error)
{
    std::vector<std::string> list;
    if (!ReadManifest(folder / names::kManifestFile, list, error))
        return false;
    sounds.clear();
    for (const std::string& name : list)
    {
        SourceSound sound{name, {}};
        if (!ReadSource(folder / (name + names::kSourceExtension), sound.samples, error))
            return false;
        sounds.push_back(std::move(sound));
    }
    return true;
}

Samples ConvertRate(const Samples& samples, std::int32_t from, std::int32_t to)
{
    // At the source rate the samples skip the float path, so that bank can give them back bit for
    // bit.
    if (from == to || samples.empty())
        return samples;
    const double ratio = double(to) / double(from);
    std::vector<float> in(samples.size());
    src_short_to_float_array(samples.data(), in.data(), static_cast<int>(samples.size()));
    // Room for the rounded-up length plus 64 spare frames. 85 samples from 24000 to 44100 Hz: 85 *
    // 1.8375 = 156.19, rounded up to 157, gives 221. src_simple stops when the output is full, so
    // a short buffer would cut off the sound's end.
    std::vector<float> out(std::size_t(std::ceil(double(samples.size()) * ratio)) + 64);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(in.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_BEST_QUALITY, 1) != 0)
        return {};
    Samples result(std::size_t(data.output_frames_gen));
    src_float_to_short_array(out.data(), result.data(), static_cast<int>(result.size()));
    return result;
}

Bytes EncodeFlac(const std::vector<std::int32_t>& interleaved, unsigned channels, unsigned bits, unsigned rate,
                 unsigned blockSize)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr || channels == 0)
    {
        FLAC__stream_encoder_delete(encoder);
        return {};
    }
    // A frame here is one sample per channel: 400 values in 2 channels make 200 frames. The
    // division drops a trailing incomplete frame.
    const unsigned frames = static_cast<unsigned>(interleaved.size() / channels);
    FLAC__stream_encoder_set_verify(encoder, false);
    FLAC__stream_encoder_set_streamable_subset(encoder, true);
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    FLAC__stream_encoder_set_blocksize(encoder, blockSize);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
    EncodedStream out;
    // out is the client of the three callbacks and must outlive finish, which still calls them.
    bool ok = FLAC__stream_encoder_init_stream(encoder, &WriteEncoded, &SeekEncoded, &TellEncoded, nullptr, &out) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (ok)
        ok = FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(), frames);
    // finish stands first in the expression so that it runs even after a failure. It writes the
    // last, shorter block and then the final header, so out.bytes is complete only after it.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    return ok ? out.bytes : Bytes();
}

Bytes EncodeStream(const Samples& samples, std::int32_t rate)
{
    return EncodeFlac(std::vector<std::int32_t>(samples.begin(), samples.end()), 1, 16, static_cast<unsigned>(rate),
                      kBankBlockSize);
}

// Runs on several threads at once in BuildFiles: it reads the shared sounds and writes only to its
// own bank and error. On failure the bank keeps the records appended so far.
bool BuildBank(const std::vector<SourceSound>& sounds, std::int32_t rate, Bank& bank, std::string& error)
{
    bank = Bank{rate, {}, {}};
    bank.bytes.assign(names::kBankHeader.begin(), names::kBankHeader.end());
    for (const SourceSound& sound : sounds)
    {
        const Samples samples = ConvertRate(sound.samples, names::kSourceRate, rate);
        const Bytes stream = EncodeStream(samples, rate);
        if (samples.empty() || stream.empty())
        {
            error = sound.name + ": cannot be converted to " + std::to_string(rate) + " Hz and encoded";
            return false;
        }
        // The offset points at the record's length field, not at the stream. With the first record
        // at 4 and a stream of 1000 bytes, the second record starts at 4 + 4 + 1000 = 1008.
        const std::size_t offset = bank.bytes.size();
        // Tested before the casts below: offsets are signed 32-bit in BankSlice, so the end of a
        // record may be at most 2147483647.
        if (offset + 4 + stream.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        {
            error = "the " + std::to_string(rate) + " Hz bank would pass 2 GiB at " + sound.name;
            return false;
        }
        bank.slices.push_back(
            {sound.name, static_cast<std::int32_t>(offset), static_cast<std::int32_t>(samples.size())});
        AppendInt32(bank.bytes, static_cast<std::uint32_t>(stream.size()));
        bank.bytes.insert(bank.bytes.end(), stream.begin(), stream.end());
    }
    return true;
}

// The rows keep the order of bank.slices, which BuildBank fills at rising offsets. 8000 samples at
// offset 4 print as bank->RegisterSlice(quarn::Str("pad_00"), 4, 8000);
std::string IndexSource(const std::vector<Bank>& banks)
{
    std::ostringstream out;
    out << "// Generated by ombra-samplebank with the sample banks: where every slice\n"
           "// of every bank lies. Rebuilt from the game's sounds, never edited.\n"
           "#include \"Game/Audio/SampleBank.h\"\n"
           "#include \"Game/Audio/SoundLibrary.h\"\n\n"
           "namespace Game\n{\n\n"
           "void SoundLibrary::SampleBankIndex(quarn::Ref<SoundLibrary> library)\n{\n"
           "    quarn::Ref<SampleBank> bank;\n";
    for (const Bank& bank : banks)
    {
        out << "    bank = library->OpenBank(quarn::Str(\"" << names::kBankName << "\"), " << bank.rate << ");\n";
        for (const BankSlice& slice : bank.slices)
            out << "    bank->RegisterSlice(quarn::Str(\"" << slice.name << "\"), " << slice.offset << ", "
                << slice.length << ");\n";
    }
    out << "}\n\n}  // namespace Game\n";
    return out.str();
}

std::string FileListContent(const std::vector<Bank>& banks)
{
    rapidjson::StringBuffer text;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> out(text);
    out.SetIndent(' ', 2);
    out.StartObject();
    out.Key("objects");
    out.StartArray();
    for (const Bank& bank : banks)
    {
        char resource[128];
        std::snprintf(resource, sizeof resource, names::kBankListPattern, names::kBankName,
                      static_cast<int>(bank.rate));
        const std::string name = fs::path(resource).filename().string();
        out.StartObject();
        out.Key("name");
        out.String(name.c_str());
        out.Key("class");
        out.String("QuarnBehaviour");
        out.Key("resource");
        out.String(resource);
        out.Key("fields");
        out.StartObject();
        // A scriptable object: no game object, enabled, bound to its script.
        out.Key("m_GameObject");
        out.Null();
        out.Key("m_Enabled");
        out.Int(1);
        out.Key("m_Script");
        out.StartObject();
        out.Key("ref");
        out.String(kFileListScript);
        out.Key("file");
        out.String("globalgamemanagers");
        out.EndObject();
        out.Key("m_Name");
        out.String(name.c_str());
        out.Key("reference");
        out.Null();
        out.Key("sampleRate");
        out.Int(bank.rate);
        out.Key("files");
        out.StartArray();
        // Summed in 64 bits, since int32 lengths times four can pass the int32 range.
        std::int64_t totalSize = 0;
        for (const BankSlice& slice : bank.slices)
        {
            out.StartObject();
            out.Key("name");
            out.String(slice.name.c_str());
            out.Key("noteNumber");
            out.Int(0);
            out.Key("path");
            out.String(slice.name.c_str());
            out.Key("channels");
            out.Int(1);
            out.Key("frames");
            out.Int(slice.length);
            out.Key("assetReference");
            out.Null();
            out.Key("streaming");
            out.Int(0);
            out.EndObject();
            // The list's size counts four bytes a frame, as its files do.
            totalSize += std::int64_t(slice.length) * 4;
        }
        out.EndArray();
        out.Key("totalSize");
        // The field is written as an int32, so a larger sum is held at 2147483647. Slices of
        // 160000 and 2400 frames give 649600.
        out.Int(static_cast<std::int32_t>(std::min<std::int64_t>(totalSize, std::numeric_limits<std::int32_t>::max())));
        out.EndObject();
        out.EndObject();
    }
    out.EndArray();
    out.EndObject();
    return std::string(text.GetString(), text.GetSize()) + "\n";
}

bool BuildFiles(const fs::path& sounds, const fs::path& out, const fs::path& index, std::string& error)
{
    std::vector<SourceSound> sources;
    if (!ReadSounds(sounds, sources, error))
        return false;
    // The rate conversions are nearly all the work: each bank is built on a
    // thread of its own (they share nothing but the read sources).
    std::vector<Bank> banks(names::kBankRates.size());
    // Both vectors have their final size before a thread starts, so the references the threads
    // hold stay valid. One error string per bank keeps the threads from writing to the same one.
    std::vector<std::string> errors(banks.size());
    // Declared after the data the threads use: if this function is left early, the futures are
    // destroyed first and wait for their threads.
    std::vector<std::future<bool>> built;
    for (std::size_t i = 0; i < banks.size(); ++i)
        built.push_back(std::async(std::launch::async,
                                   [&, i] { return BuildBank(sources, names::kBankRates[i], banks[i], errors[i]); }));
    bool failed = false;
    // get is called before failed is looked at, so every thread is waited for. The first failing
    // rate in the order of kBankRates gives the error, whichever thread ended first.
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (!built[i].get() && !failed)
        {
            failed = true;
            error = errors[i];
        }
    if (failed)
        return false;
    for (const Bank& bank : banks)
        if (!WriteFile(out / BankFileName(bank.rate), reinterpret_cast<const char*>(bank.bytes.data()),
                       bank.bytes.size(), error))
            return false;
    const std::string lists = FileListContent(banks);
    if (!WriteFile(out / kFileListContent, lists.data(), lists.size(), error))
        return false;
    // The index goes last, so it is not replaced when a bank or the lists could not be written.
    const std::string source = IndexSource(banks);
    return WriteFile(index, source.data(), source.size(), error);
}

}  // namespace sample_bank_builder
