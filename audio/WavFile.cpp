#include "audio/WavFile.h"

#include "core/FileSystem.h"
#include "core/Memory.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int FILE_MODE_READ_BINARY = 9;
constexpr uint32_t MAX_FORMAT_BYTES = 256;

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

WAV_FILE::~WAV_FILE()
{
    Close();
}

void WAV_FILE::Open(const char* path)
{
    Close();
    file = FileSystem.Open(path, FILE_MODE_READ_BINARY, 0);
    dataSize = 0;
    dataOffset = 0;
    format = {};
    if (!file) FatalError("SAMPLE::Load, %s is possible corrupt", path);

    // A field the file does not hold in full (a short disk file, or a pack
    // entry that ends early) makes the file corrupt, as a size that claims
    // more than the RIFF header has left does. The file's size is checked
    // first, so that the text names the file.
    auto readField = [&](void* out, int n) {
        const int at = file->Tell();
        if (at < 0 || int64_t(at) + n > file->size || file->Read(out, n) != n)
            FatalError("SAMPLE::Load, %s is possible corrupt", path);
    };

    uint8_t header[8];
    readField(header, 8);
    if (std::memcmp(header, "RIFF", 4) != 0) FatalError("SAMPLE::Load, %s is not a WAVE file", path);
    int64_t remaining = U32(header + 4);
    bool wave = false;

    while (remaining != 0) {
        if (remaining < 4) FatalError("SAMPLE::Load, %s is possible corrupt", path);
        uint8_t id[4];
        readField(id, 4);
        remaining -= 4;

        // The form type follows the RIFF header at once.
        if (!wave && std::memcmp(id, "WAVE", 4) != 0) FatalError("SAMPLE::Load, %s is not a WAVE file", path);

        if (std::memcmp(id, "WAVE", 4) == 0) {
            wave = true;
            uint8_t chunk[8];
            readField(chunk, 4);
            if (std::memcmp(chunk, "fmt ", 4) != 0)
                FatalError("Unable to load %s, 'WAVEfmt ' chunk corrupt", path);
            readField(chunk + 4, 4);
            remaining -= 8;
            const uint32_t size = U32(chunk + 4);
            if (size > MAX_FORMAT_BYTES) FatalError("SAMPLE::Load %s Bad header format", path);
            if (int64_t(size) > remaining) FatalError("SAMPLE::Load, %s is possible corrupt", path);
            uint8_t bytes[MAX_FORMAT_BYTES + 18] = {};
            readField(bytes, int(size));
            remaining -= size;
            format.wFormatTag = U16(bytes);
            format.nChannels = U16(bytes + 2);
            format.nSamplesPerSec = U32(bytes + 4);
            format.nAvgBytesPerSec = U32(bytes + 8);
            format.nBlockAlign = U16(bytes + 12);
            format.wBitsPerSample = U16(bytes + 14);
            format.cbSize = U16(bytes + 16);
            if (format.wBitsPerSample < 8)
                FatalError("SAMPLE::Load, %s Less than 8 bits per sample", path);
        } else {
            if (remaining < 4) FatalError("SAMPLE::Load, %s is possible corrupt", path);
            uint8_t field[4];
            readField(field, 4);
            remaining -= 4;
            const uint32_t size = U32(field);
            if (int64_t(size) > remaining) FatalError("SAMPLE::Load, %s is possible corrupt", path);
            remaining -= size;
            if (std::memcmp(id, "data", 4) == 0) {
                dataOffset = file->Tell();
                // Never more PCM than the file holds after the size field.
                const int64_t held = std::max<int64_t>(0, int64_t(file->size) - dataOffset);
                dataSize = int32_t(std::min<int64_t>(size, held));
            }
            file->Seek(int(std::min<int64_t>(size, INT32_MAX)), 1);
        }
    }
    // Without its "WAVE" header the file holds no format to play it by.
    if (!wave) FatalError("SAMPLE::Load, %s is not a WAVE file", path);
    Rewind();
}

void WAV_FILE::Rewind()
{
    if (file) file->Seek(dataOffset, 0);
}

int WAV_FILE::Read(void* destination, int n)
{
    if (!file || n <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    int total = 0;
    do {
        const int64_t position = file->Tell();
        const int64_t available =
            std::clamp<int64_t>(int64_t(dataSize) - (position - dataOffset), 0, dataSize);
        const int take = int(std::min<int64_t>(n, available));
        int got = take > 0 ? file->Read(out, take) : 0;
        if (got < 0) got = 0;
        total += got;
        out += got;
        n -= got;
        if (got < take) break; // the file ended early: deliver what there was
        if (loop && position + got >= int64_t(dataOffset) + dataSize) file->Seek(dataOffset, 0);
    } while (loop && n > 0 && dataSize > 0);
    return total;
}

void WAV_FILE::Close()
{
    if (file) {
        FileSystem.Release(file);
        file = nullptr;
    }
}

void WAV_FILE::Finish()
{
    Close();
}
