#include "audio/Sample.h"

#include "core/Memory.h"

// The Ogg Vorbis and MP3 loaders arrive with their decoders; until then
// such a file is refused as the loader refuses any unknown kind.
void SAMPLE::LoadOgg(const char* path, bool)
{
    FatalError("SAMPLE::Load(\"%s\") - Unknown file extension", path);
}

void SAMPLE::LoadMp3(const char* path, bool)
{
    FatalError("SAMPLE::Load(\"%s\") - Unknown file extension", path);
}
