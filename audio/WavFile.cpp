#include "audio/WavFile.h"

#include "core/FileSystem.h"
#include "core/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t MAX_FORMAT_BYTES = 256;

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// One of the reader's texts, naming the file.
std::string Fault(const char* format, const char* path)
{
    char text[FILE_NAME_LENGTH + 64];
    std::snprintf(text, sizeof(text), format, path);
    return text;
}

} // namespace

WAV_FILE::~WAV_FILE()
{
    Close();
}

void WAV_FILE::Open(const char* path)
{
    Close();
    file = FileSystem.Open(path, OpenMode(), 0);
    const std::string fault = file ? ReadHeaders(path) : Fault("SAMPLE::Load, %s is possible corrupt", path);
    if (!fault.empty()) FatalError("%s", fault.c_str());
}

std::string WAV_FILE::OpenPlayable(const char* path)
{
    Close();
    std::string fault;
    file = FileSystem.OpenOptional(path, OpenMode(), fault);
    if (file) fault = ReadHeaders(path);
    if (!fault.empty()) Close();
    return fault;
}

std::string WAV_FILE::ReadHeaders(const char* path)
{
    dataSize = 0;
    dataOffset = 0;
    format = {};
    const std::string corrupt = Fault("SAMPLE::Load, %s is possible corrupt", path);
    const std::string notWave = Fault("SAMPLE::Load, %s is not a WAVE file", path);

    // A field the file does not hold in full (a short disk file, or a pack
    // entry that ends early) makes the file corrupt, as a size that claims
    // more than the RIFF header has left does. The file's size is checked
    // first, so that the text names the file.
    auto readField = [&](void* out, int n) {
        const int at = file->Tell();
        return at >= 0 && int64_t(at) + n <= file->size && file->Read(out, n) == n;
    };

    uint8_t header[8];
    if (!readField(header, 8)) return corrupt;
    if (std::memcmp(header, "RIFF", 4) != 0) return notWave;
    int64_t remaining = U32(header + 4);
    bool wave = false;

    while (remaining != 0) {
        if (remaining < 4) return corrupt;
        uint8_t id[4];
        if (!readField(id, 4)) return corrupt;
        remaining -= 4;

        // The form type follows the RIFF header at once.
        if (!wave && std::memcmp(id, "WAVE", 4) != 0) return notWave;

        if (std::memcmp(id, "WAVE", 4) == 0) {
            wave = true;
            uint8_t chunk[8];
            if (!readField(chunk, 4)) return corrupt;
            if (std::memcmp(chunk, "fmt ", 4) != 0) return Fault("Unable to load %s, 'WAVEfmt ' chunk corrupt", path);
            if (!readField(chunk + 4, 4)) return corrupt;
            remaining -= 8;
            const uint32_t size = U32(chunk + 4);
            if (size > MAX_FORMAT_BYTES) return Fault("SAMPLE::Load %s Bad header format", path);
            if (int64_t(size) > remaining) return corrupt;
            uint8_t bytes[MAX_FORMAT_BYTES + 18] = {};
            if (!readField(bytes, int(size))) return corrupt;
            remaining -= size;
            format.wFormatTag = U16(bytes);
            format.nChannels = U16(bytes + 2);
            format.nSamplesPerSec = U32(bytes + 4);
            format.nAvgBytesPerSec = U32(bytes + 8);
            format.nBlockAlign = U16(bytes + 12);
            format.wBitsPerSample = U16(bytes + 14);
            format.cbSize = U16(bytes + 16);
            if (format.wBitsPerSample < 8) return Fault("SAMPLE::Load, %s Less than 8 bits per sample", path);
        } else {
            if (remaining < 4) return corrupt;
            uint8_t field[4];
            if (!readField(field, 4)) return corrupt;
            remaining -= 4;
            const uint32_t size = U32(field);
            if (int64_t(size) > remaining) return corrupt;
            remaining -= size;
            const int at = file->Tell();
            if (at < 0) return corrupt;
            // Never past the file's end: the next field there is missing,
            // and a position beyond the last int is never reached.
            const int64_t next = std::min<int64_t>(int64_t(at) + size, file->size);
            if (std::memcmp(id, "data", 4) == 0) {
                dataOffset = at;
                // Never more PCM than the file holds after the size field.
                dataSize = int32_t(next - at);
            }
            file->Seek(int(next), 0);
        }
    }
    // Without its "WAVE" header the file holds no format to play it by.
    if (!wave) return notWave;
    Rewind();
    return "";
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
