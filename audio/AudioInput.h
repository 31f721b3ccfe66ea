#pragma once
// The bytes a decoder reads: the open file in the game, a block of memory
// in tests and fuzzing. The calls are those of the file system's handles.
class AUDIO_INPUT {
public:
    virtual ~AUDIO_INPUT() = default;
    virtual int Read(void* buffer, int n) = 0;
    virtual void Seek(int offset, int origin) = 0; // origin 0 start, 1 current, 2 end
    virtual int Tell() = 0;
    int size = 0;
};
