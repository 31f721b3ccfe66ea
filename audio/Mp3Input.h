#pragma once
// The bytes an MP3 stream is decoded from.
class MP3_INPUT {
public:
    virtual ~MP3_INPUT() = default;
    virtual int Read(void* buffer, int n) = 0;
    virtual void Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
    int size = 0;
};
