// MP3 framing and Layer III decoding of arbitrary bytes: every frame the
// header search accepts is decoded, as a whole-file load does.
#include "audio/Mp3Decoder.h"
#include "audio/Mp3Stream.h"
#include "core/FileSystem.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    // Mode 73: a memory handle over the caller's block.
    FILE_HANDLE* file = FileSystem.Open(reinterpret_cast<const char*>(data), 73, int(size));
    MP3_STREAM stream;
    try {
        stream.Open(file);
        for (int frames = 0; !stream.end && frames < 2000; ++frames) {
            stream.DecodeFrame();
            stream.pcm->Rewind();
            stream.ReadHeader();
        }
    } catch (const char*) {
    }
    stream.Close();
    FileSystem.Release(file);
    return 0;
}
