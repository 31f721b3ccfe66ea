#pragma once
// The front half of the MP3 decoder: the stream that owns the decoder's
// objects, the search for frame headers, the reading of one frame's bytes
// and the bit reservoir from which Layer III frames take their main data.
//
// Only Layer III is decoded. Both header searches pass over anything that
// is not a Layer III header (Layer I and II frames, MPEG-2.5, junk), so no
// other frame ever reaches the Layer III path.
#include "core/FileHandle.h"

#include <bit>
#include <cstdint>
#include <cstring>

class MP3_STREAM;
class MP3_SYNTHESIS_FILTER;
class MP3_LAYER3_DECODER;

class MP3_BITSTREAM {
public:
    explicit MP3_BITSTREAM(MP3_STREAM* owner) : owner(owner) {}

    // Reads 4 bytes at a time, stepping one byte on a mismatch, until they
    // form an acceptable header; false (and the owner's end flag) when the
    // file has fewer than 4 bytes left. Unlocked: any MPEG-1 or MPEG-2 Layer
    // III header whose frame is followed by a header like it. Locked: also
    // the version, sample-rate index and single-channel-ness of the first
    // header.
    bool FindSync(bool locked, uint32_t& header);
    // Keeps the fixed fields of the first header for the locked search.
    void SetSyncWord(uint32_t header);
    // Reads the frame's bytes after its header; false (and the end flag)
    // when the size does not fit the buffer or the file ends inside it.
    bool ReadFrame(int size);
    // The next n bits of the frame, 1 <= n <= 16, most significant first.
    // Reading past the frame's bytes delivers zero bits.
    uint32_t GetBits(int n);
    // The frame's byte at the current (byte-aligned) read position, then
    // advances by 8 bits.
    int GetByte() { return int(GetBits(8)); }

    bool singleChannel = false;
    int frameSize = 0;
    int bitIndex = 0;           // next bit within the current word, 0 = most significant
    int wordIndex = 0;          // the current word of the buffer
    uint32_t syncWord = 0;      // bits 31-19 and 11-10 of the first header
    uint32_t words[433] = {};   // the frame after its header, big-endian words

private:
    bool ConfirmedByNextHeader(uint32_t header);

    MP3_STREAM* owner;
};

class MP3_FRAME_HEADER {
public:
    // Finds, parses and reads the next frame; false at the end of the stream.
    bool Read(MP3_BITSTREAM& bitstream);
    // Bytes of the frame after its 4 header bytes (and, for Layer III, the
    // main data it carries) from the fields parsed from h.
    void ComputeFrameSize();

    int sampleRate = 0;
    int version = 0;          // 3 MPEG-1, 2 MPEG-2 (low sampling rates)
    bool synced = false;
    int layer = 0;
    int protectionBit = 0;    // 1: no CRC word
    int bitrateIndex = 0;
    int paddingBit = 0;
    int modeExtension = 0;
    int frameSize = 0;
    int mainDataSize = 0;
    int versionBit = 0;       // 1 MPEG-1, 0 low sampling rates
    int mode = 0;             // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int sampleRateIndex = 0;
};

// The ring of main-data bytes. Reads are counted in total bits, which is
// also the read position: bit p is bit (p mod 8) of byte (p / 8) mod 4096.
class MP3_BIT_RESERVOIR {
public:
    void PutByte(int value)
    {
        ring[writeIndex] = uint8_t(value);
        // The first bytes repeat past the end so that a 64-bit read at any
        // position needs no wrap.
        if (writeIndex < RingTail) ring[4096 + writeIndex] = uint8_t(value);
        writeIndex = (writeIndex + 1) & 4095;
    }
    // The next n bits, most significant first; n may exceed 32 to skip
    // bits, and then only the last 32 of the result are meaningful.
    uint32_t GetBits(int n)
    {
        if (n <= 24) {
            const uint32_t value = n ? PeekBits24() >> (24 - n) : 0;
            totalBits += n;
            return value;
        }
        return GetLongBits(n);
    }
    void RewindBits(int n) { totalBits -= n; }

    // The next 24 bits without taking them.
    uint32_t PeekBits24() const { return uint32_t(Peek64(totalBits) >> 40); }
    // At least 57 bits from bit position `position` on, in the top bits.
    uint64_t Peek64(int position) const
    {
        const uint8_t* at = ring + ((position >> 3) & 4095);
        uint64_t word;
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        return word << (position & 7);
    }
    void SkipBits(int n) { totalBits += n; }

    int totalBits = 0;
    int writeIndex = 0;
    static constexpr int RingTail = 8;
    uint8_t ring[4096 + RingTail] = {};

private:
    uint32_t GetLongBits(int n);
};

// One frame's interleaved 16-bit output.
class MP3_PCM_BUFFER {
public:
    // size in bytes: channels x 2304 for MPEG-1, half that for low rates.
    MP3_PCM_BUFFER(int channels, int size);
    ~MP3_PCM_BUFFER();
    MP3_PCM_BUFFER(const MP3_PCM_BUFFER&) = delete;
    MP3_PCM_BUFFER& operator=(const MP3_PCM_BUFFER&) = delete;

    void Append(int channel, int16_t sample)
    {
        if (writePosition[channel] + 2 > size) return;
        uint8_t* at = data + writePosition[channel];
        at[0] = uint8_t(sample);
        at[1] = uint8_t(uint16_t(sample) >> 8);
        writePosition[channel] += channels * 2;
    }
    // Appends up to `count` samples of one channel, as many as fit.
    void AppendBlock(int channel, const int16_t* samples, int count)
    {
        const int step = channels * 2;
        int position = writePosition[channel];
        const int room = position + 2 > size ? 0 : (size - position - 2) / step + 1;
        const int n = count < room ? count : room;
        uint8_t* at = data + position;
        if constexpr (std::endian::native == std::endian::little) {
            for (int i = 0; i < n; ++i, at += step) std::memcpy(at, samples + i, 2);
        } else {
            for (int i = 0; i < n; ++i, at += step) {
                at[0] = uint8_t(samples[i]);
                at[1] = uint8_t(uint16_t(samples[i]) >> 8);
            }
        }
        writePosition[channel] = position + n * step;
    }
    void Rewind();
    // A frame that cannot be decoded leaves silence, not the previous frame.
    void Clear();

    uint8_t* data = nullptr;
    int writePosition[2] = {0, 2};
    int size = 0;
    int channels = 1;
};

class MP3_STREAM {
public:
    MP3_STREAM() = default;
    ~MP3_STREAM() { Close(); }
    MP3_STREAM(const MP3_STREAM&) = delete;
    MP3_STREAM& operator=(const MP3_STREAM&) = delete;

    // The file is opened by the caller; reads the first header and builds
    // the objects for the channels it announces. A file without a Layer III
    // header leaves the end flag set.
    void Open(FILE_HANDLE* input);
    void Close();
    // Decodes the frame the last header read announced into the PCM buffer.
    void DecodeFrame();
    // The next header and frame; false (end flag set) at the end.
    bool ReadHeader();
    // The output channels: 1 for single-channel streams, else 2.
    int Channels() const { return pcm->channels; }

    FILE_HANDLE* file = nullptr;
    MP3_FRAME_HEADER* header = nullptr;
    MP3_PCM_BUFFER* pcm = nullptr;
    int channelSelection = 0;
    MP3_BITSTREAM* bitstream = nullptr;
    MP3_SYNTHESIS_FILTER* leftFilter = nullptr;
    MP3_SYNTHESIS_FILTER* rightFilter = nullptr;
    MP3_LAYER3_DECODER* decoder = nullptr;
    int end = 0;
};
