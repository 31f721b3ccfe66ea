#include "audio/Mp3Stream.h"

#include "audio/Mp3Decoder.h"
#include "audio/Mp3Tables.h"
#include "core/Memory.h"

#include <cstring>

namespace {

// The fixed fields a later header must repeat: sync, version bits, layer
// and sample-rate index.
constexpr uint32_t SyncMask = 0xFFFE0C00u;

bool IsLayer3(uint32_t h) { return ((h >> 17) & 3) == 1; }

} // namespace

// --- MP3_BITSTREAM ---------------------------------------------------------

bool MP3_BITSTREAM::FindSync(bool locked, uint32_t& header)
{
    for (;;) {
        // The end is found by position, so that a disk file never reports a
        // short read for what is simply the end of the stream.
        uint8_t bytes[4];
        if (owner->file->size - owner->file->Tell() < 4 || owner->file->Read(bytes, 4) < 4) {
            owner->end = 1;
            return false;
        }
        const uint32_t h = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        bool match;
        if (!locked) {
            // The 12-bit sync (which also rules out MPEG-2.5), Layer III and
            // a valid sampling rate.
            match = (h & 0xFFF00000u) == 0xFFF00000u && IsLayer3(h) && ((h >> 10) & 3) != 3;
        } else {
            match = (h & SyncMask) == syncWord && (((h >> 6) & 3) == 3) == singleChannel;
        }
        if (match && !locked && !ConfirmedByNextHeader(h)) match = false;
        if (match) {
            header = h;
            return true;
        }
        owner->file->Seek(-3, 1);
    }
}

bool MP3_BITSTREAM::ConfirmedByNextHeader(uint32_t h)
{
    // A first header is only taken when the frame it announces is followed
    // by a header like it (or by the end of the file): compressed data and
    // tags are full of byte pairs that look like a sync word.
    MP3_FRAME_HEADER candidate;
    candidate.versionBit = int((h >> 19) & 1);
    candidate.sampleRateIndex = int((h >> 10) & 3);
    candidate.sampleRate = Mp3SampleRates[candidate.versionBit][candidate.sampleRateIndex];
    candidate.layer = 3;
    candidate.bitrateIndex = int((h >> 12) & 15);
    candidate.paddingBit = int((h >> 9) & 1);
    candidate.protectionBit = int((h >> 16) & 1);
    candidate.mode = int((h >> 6) & 3);
    candidate.ComputeFrameSize();
    if (candidate.frameSize < 0 || candidate.frameSize > int(sizeof(words))) return true; // ReadFrame ends the stream
    FILE_HANDLE& file = *owner->file;
    const int afterHeader = file.Tell();
    const int next = afterHeader + candidate.frameSize;
    if (file.size - next < 4) return true;
    uint8_t bytes[4];
    file.Seek(next, 0);
    const int got = file.Read(bytes, 4);
    file.Seek(afterHeader, 0);
    if (got < 4) return true;
    const uint32_t following = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return (following & SyncMask) == (h & SyncMask) && (((following >> 6) & 3) == 3) == (((h >> 6) & 3) == 3);
}

void MP3_BITSTREAM::SetSyncWord(uint32_t header)
{
    syncWord = header & SyncMask;
    singleChannel = ((header >> 6) & 3) == 3;
}

bool MP3_BITSTREAM::ReadFrame(int size)
{
    if (size < 0 || size > int(sizeof(words)) || owner->file->size - owner->file->Tell() < size) {
        owner->end = 1;
        return false;
    }
    uint8_t bytes[sizeof(words) + 4] = {};
    if (owner->file->Read(bytes, size) < size) {
        owner->end = 1;
        return false;
    }
    for (int i = 0; i < 433; ++i) {
        const uint8_t* b = bytes + 4 * i;
        words[i] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    wordIndex = 0;
    bitIndex = 0;
    frameSize = size;
    return true;
}

uint32_t MP3_BITSTREAM::GetBits(int n)
{
    if (wordIndex >= 433) return 0;
    const uint64_t pair = uint64_t(words[wordIndex]) << 32 | (wordIndex + 1 < 433 ? words[wordIndex + 1] : 0u);
    const uint32_t value = uint32_t((pair << bitIndex) >> (64 - n));
    bitIndex += n;
    wordIndex += bitIndex >> 5;
    bitIndex &= 31;
    return value;
}

// --- MP3_FRAME_HEADER ------------------------------------------------------

bool MP3_FRAME_HEADER::Read(MP3_BITSTREAM& bitstream)
{
    uint32_t h = 0;
    if (!synced) {
        if (!bitstream.FindSync(false, h)) return false;
        version = int((h >> 19) & 3);
        versionBit = int((h >> 19) & 1);
        sampleRateIndex = int((h >> 10) & 3);
        bitstream.SetSyncWord(h);
        synced = true;
    } else if (!bitstream.FindSync(true, h)) {
        return false;
    }
    protectionBit = int((h >> 16) & 1);
    paddingBit = int((h >> 9) & 1);
    layer = 4 - int((h >> 17) & 3);
    bitrateIndex = int((h >> 12) & 15);
    mode = int((h >> 6) & 3);
    modeExtension = int((h >> 4) & 3);
    sampleRate = Mp3SampleRates[versionBit][sampleRateIndex];
    ComputeFrameSize();
    if (!bitstream.ReadFrame(frameSize)) return false;
    if (protectionBit == 0) bitstream.GetBits(16); // the CRC word, not verified
    return true;
}

void MP3_FRAME_HEADER::ComputeFrameSize()
{
    const int bitrate = Mp3Bitrates[versionBit][layer - 1][bitrateIndex] * 1000;
    mainDataSize = 0;
    if (layer == 1) {
        frameSize = (12 * bitrate / sampleRate + paddingBit) * 4 - 4;
        return;
    }
    int n = 144 * bitrate / sampleRate;
    if (versionBit == 0) n /= 2;
    n += paddingBit;
    frameSize = n - 4;
    if (layer == 3) {
        const bool single = mode == 3;
        const int sideInfo = versionBit ? (single ? 17 : 32) : (single ? 9 : 17);
        mainDataSize = n - sideInfo - (protectionBit == 0 ? 2 : 0) - 4;
        if (mainDataSize < 0) mainDataSize = 0;
    }
}

// --- MP3_BIT_RESERVOIR -----------------------------------------------------

uint32_t MP3_BIT_RESERVOIR::GetLongBits(int n)
{
    uint32_t result = 0;
    while (n > 0) {
        const int take = n < 24 ? n : 24;
        result = (result << take) | (PeekBits24() >> (24 - take));
        totalBits += take;
        n -= take;
    }
    return result;
}

// --- MP3_PCM_BUFFER --------------------------------------------------------

MP3_PCM_BUFFER::MP3_PCM_BUFFER(int channels, int size) : size(size), channels(channels)
{
    data = static_cast<uint8_t*>(Calloc(size_t(size), 1));
}

MP3_PCM_BUFFER::~MP3_PCM_BUFFER() { Free(data); }

void MP3_PCM_BUFFER::Rewind()
{
    writePosition[0] = 0;
    writePosition[1] = 2;
}

void MP3_PCM_BUFFER::Clear() { std::memset(data, 0, size_t(size)); }

// --- MP3_STREAM ------------------------------------------------------------

void MP3_STREAM::Open(FILE_HANDLE* input)
{
    Close();
    file = input;
    end = 0;
    bitstream = new MP3_BITSTREAM(this);
    header = new MP3_FRAME_HEADER;
    if (!header->Read(*bitstream)) end = 1;

    channelSelection = header->mode == 3 ? 1 : 0;
    const int channels = (header->mode == 3 || channelSelection != 0) ? 1 : 2;
    const int samples = header->versionBit ? 1152 : 576;
    pcm = new MP3_PCM_BUFFER(channels, channels * samples * 2);
    leftFilter = new MP3_SYNTHESIS_FILTER(0);
    if (channels == 2) rightFilter = new MP3_SYNTHESIS_FILTER(1);
    decoder = new MP3_LAYER3_DECODER(*this);
}

void MP3_STREAM::Close()
{
    delete decoder;
    delete rightFilter;
    delete leftFilter;
    delete pcm;
    delete header;
    delete bitstream;
    decoder = nullptr;
    rightFilter = leftFilter = nullptr;
    pcm = nullptr;
    header = nullptr;
    bitstream = nullptr;
    file = nullptr;
}

void MP3_STREAM::DecodeFrame()
{
    if (end) return;
    decoder->DecodeFrame();
}

bool MP3_STREAM::ReadHeader()
{
    if (header->Read(*bitstream)) return true;
    end = 1;
    return false;
}
