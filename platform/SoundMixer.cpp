#include "platform/SoundMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

float GainOfLevel(int32_t level)
{
    if (level <= -10000) return 0.0f;
    if (level >= 0) return 1.0f;
    return float(std::pow(10.0, double(level) / 2000.0));
}

SOUND_MIXER::SOUND_MIXER(uint32_t rate) : outputRate(rate) {}

void SOUND_MIXER::AddVoice(SOUND_VOICE* voice)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    voices.push_back(voice);
}

void SOUND_MIXER::RemoveVoice(SOUND_VOICE* voice)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
}

void SOUND_MIXER::SetFocus(bool hasFocus)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    focused = hasFocus;
}

namespace {

template <int BITS>
inline float ReadSample(const uint8_t* p)
{
    if constexpr (BITS == 16) {
        int16_t s;
        std::memcpy(&s, p, 2);
        return float(s);
    } else {
        return float((int(p[0]) - 128) * 256);
    }
}

template <int BITS, int CHANNELS>
inline void ReadFrame(const uint8_t* memory, uint32_t frame, float& left, float& right)
{
    const uint8_t* p = memory + size_t(frame) * (BITS / 8) * CHANNELS;
    left = ReadSample<BITS>(p);
    right = CHANNELS == 2 ? ReadSample<BITS>(p + BITS / 8) : left;
}

// Mixes up to frames output frames of one voice into acc. The position
// steps by frequency/outputRate frames as a whole part and a remainder, so
// no error builds up however long the voice plays. Between two source frames
// the value is interpolated linearly; at the exact device rate the remainder
// stays 0 and each source frame is copied as it is.
template <int BITS, int CHANNELS>
void MixFrames(SOUND_VOICE& v, float* acc, int frames, float gainLeft, float gainRight,
               uint32_t outputRate)
{
    const uint8_t* memory = v.memory->bytes.data();
    const uint32_t count = v.frames;
    const uint32_t whole = v.frequency / outputRate;
    const uint32_t fraction = v.frequency % outputRate;
    const float perRemainder = 1.0f / float(outputRate);
    uint32_t frame = v.frame;
    uint32_t remainder = v.remainder;

    for (int i = 0; i < frames; ++i) {
        if (frame >= count) {
            if (!v.looping) break;
            frame %= count;
        }
        float left, right;
        ReadFrame<BITS, CHANNELS>(memory, frame, left, right);
        if (remainder != 0) {
            uint32_t next = frame + 1;
            if (next >= count) next = v.looping ? 0 : count - 1;
            float nextLeft, nextRight;
            ReadFrame<BITS, CHANNELS>(memory, next, nextLeft, nextRight);
            const float t = float(remainder) * perRemainder;
            left += (nextLeft - left) * t;
            right += (nextRight - right) * t;
        }
        acc[2 * i] += left * gainLeft;
        acc[2 * i + 1] += right * gainRight;

        frame += whole;
        remainder += fraction;
        if (remainder >= outputRate) {
            remainder -= outputRate;
            ++frame;
        }
    }
    // A one-shot that has read its last frame ends here, so its status
    // clears as soon as the block that finished it is mixed, and its cursor
    // goes back to the start.
    if (frame >= count) {
        if (v.looping) {
            frame %= count;
        } else {
            v.playing = false;
            frame = 0;
            remainder = 0;
        }
    }
    v.frame = frame;
    v.remainder = remainder;
}

} // namespace

void SOUND_MIXER::SkipVoice(SOUND_VOICE& v, int frames)
{
    const uint64_t rate = outputRate;
    const uint64_t length = uint64_t(v.frames) * rate;
    uint64_t position = uint64_t(v.frame) * rate + v.remainder + uint64_t(frames) * v.frequency;
    if (position >= length) {
        if (!v.looping) {
            v.playing = false;
            v.frame = 0;
            v.remainder = 0;
            return;
        }
        position %= length;
    }
    v.frame = uint32_t(position / rate);
    v.remainder = uint32_t(position % rate);
}

void SOUND_MIXER::MixVoice(SOUND_VOICE& v, int frames)
{
    if (v.frames == 0 || !v.memory) {
        v.playing = false;
        return;
    }
    const float gainLeft = GainOfLevel(v.volume + std::min(0, -v.pan));
    const float gainRight = GainOfLevel(v.volume + std::min(0, v.pan));
    if (gainLeft == 0.0f && gainRight == 0.0f) {
        SkipVoice(v, frames);
        return;
    }
    float* acc = accumulator.data();
    const bool stereo = v.format.nChannels == 2;
    if (v.format.wBitsPerSample == 16) {
        if (stereo) MixFrames<16, 2>(v, acc, frames, gainLeft, gainRight, outputRate);
        else MixFrames<16, 1>(v, acc, frames, gainLeft, gainRight, outputRate);
    } else {
        if (stereo) MixFrames<8, 2>(v, acc, frames, gainLeft, gainRight, outputRate);
        else MixFrames<8, 1>(v, acc, frames, gainLeft, gainRight, outputRate);
    }
}

void SOUND_MIXER::Mix(int16_t* out, int frames)
{
    if (frames <= 0) return;
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (accumulator.size() < size_t(frames) * 2) accumulator.resize(size_t(frames) * 2);
    std::fill(accumulator.begin(), accumulator.begin() + size_t(frames) * 2, 0.0f);

    for (SOUND_VOICE* voice : voices)
        if (voice->playing) MixVoice(*voice, frames);

    if (!focused) {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
        return;
    }
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        const float v = std::nearbyint(accumulator[i]);
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

} // namespace platform
