#include "audio/SampleBank.h"

#include "audio/ChannelController.h"
#include "audio/Sample.h"
#include "core/Memory.h"

#include <cstdio>
#include <memory>

SAMPLE_BANK::SAMPLE_BANK()
{
    std::snprintf(samples.name, sizeof(samples.name), "SAMPLE_BANK::Sample");
}

SAMPLE_BANK::~SAMPLE_BANK()
{
    Unload();
}

void SAMPLE_BANK::Load(const char* path, int mode)
{
    MemoryTracker.SetTag("File %s", path);
    SAMPLE* sample = nullptr;
    if (mode == 0) sample = new SAMPLE;
    else if (mode == 1 || mode == 2) sample = new STREAMED_SAMPLE;
    else FatalError("SAMPLE_BANK::Load, Undefined mode specified");
    samples.Add(sample);
    sample->Load(path, true);
    MemoryTracker.SetTag("");
}

std::string SAMPLE_BANK::LoadOptional(const char* path)
{
    MemoryTracker.SetTag("File %s", path);
    std::unique_ptr<STREAMED_SAMPLE> sample = std::make_unique<STREAMED_SAMPLE>();
    const std::string fault = sample->LoadPlayable(path);
    if (fault.empty()) samples.Add(sample.release());
    MemoryTracker.SetTag("");
    return fault;
}

void SAMPLE_BANK::CreateBuffers()
{
    for (int i = 0; i < samples.count; ++i) samples[i]->CreateBuffer();
}

SAMPLE* SAMPLE_BANK::Get(int index) const
{
    return index >= 0 && index < samples.count ? samples[index] : nullptr;
}

int SAMPLE_BANK::Play(int index, int loop, int priority)
{
    SAMPLE* sample = Get(index);
    return sample ? ChannelController.Play(sample, loop, priority) : -1;
}

void SAMPLE_BANK::Unload()
{
    for (int i = 0; i < samples.count; ++i) {
        ChannelController.StopSample(samples[i]);
        samples[i]->Release();
    }
    samples.Clear();
}
