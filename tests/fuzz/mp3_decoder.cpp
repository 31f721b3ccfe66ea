// MP3 framing and Layer III decoding of arbitrary bytes: every frame the
// header search accepts is decoded, as a whole-file load does.
#include "FuzzInput.h"
#include "audio/Mp3Decoder.h"
#include "audio/Mp3Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ_INPUT input(data, size);
    MP3_STREAM stream;
    try {
        stream.Open(&input);
        for (int frames = 0; !stream.end && frames < 2000; ++frames) {
            stream.DecodeFrame();
            stream.pcm->Rewind();
            stream.ReadHeader();
        }
    } catch (const char*) {
    }
    return 0;
}
