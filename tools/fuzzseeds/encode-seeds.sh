#!/usr/bin/env bash
# Turns the PCM that make_fuzz_seeds left in <seeds>/pcm into the Ogg Vorbis
# and MP3 seeds, with the same Debian encoders the audio tests compare
# against: every channel count and rate family the readers take, a chained
# Ogg stream and a very short one that a looping read wraps many times.
set -euo pipefail
seeds=$1
pcm="$seeds/pcm"
mkdir -p "$seeds/ogg_file" "$seeds/mp3_decoder"

for rate in 8000 22050 44100; do
  for channels in 1 2; do
    oggenc -Q -q 0 -o "$seeds/ogg_file/${rate}_${channels}.ogg" "$pcm/${rate}_${channels}.wav"
  done
done
# A chained stream: two logical streams of different layouts back to back.
cat "$seeds/ogg_file/8000_1.ogg" "$seeds/ogg_file/44100_2.ogg" > "$seeds/ogg_file/chained.ogg"
# A hundredth of a second: looping reads go round it many times per buffer.
# (The source's PCM starts after its 44-byte header.)
tail -c +45 "$pcm/8000_1.wav" | head -c 160 > "$pcm/short.raw"
oggenc -Q -q 0 --raw --raw-chan=1 --raw-rate=8000 -o "$seeds/ogg_file/looping.ogg" "$pcm/short.raw"

# MPEG-1, -2 and -2.5 rates; stereo, joint, dual and mono channel modes; one
# with CRC protection. The click in the source gives short blocks.
mp3() { lame --quiet --nores "$@"; }
mp3 -m s -b 128 "$pcm/44100_2.wav" "$seeds/mp3_decoder/mpeg1_stereo.mp3"
mp3 -m j -b 96 "$pcm/48000_2.wav" "$seeds/mp3_decoder/mpeg1_joint.mp3"
mp3 -m d -b 64 -p "$pcm/32000_2.wav" "$seeds/mp3_decoder/mpeg1_dual_crc.mp3"
mp3 -m m -b 32 "$pcm/22050_1.wav" "$seeds/mp3_decoder/mpeg2_mono.mp3"
mp3 -m j -b 32 "$pcm/16000_2.wav" "$seeds/mp3_decoder/mpeg2_joint.mp3"
mp3 -m m -b 8 "$pcm/8000_1.wav" "$seeds/mp3_decoder/mpeg25_mono.mp3"
mp3 -m s -b 16 "$pcm/11025_2.wav" "$seeds/mp3_decoder/mpeg25_stereo.mp3"
# Variable bit rate: frames of several sizes and the bit reservoir in use.
lame --quiet -V 2 "$pcm/44100_2.wav" "$seeds/mp3_decoder/vbr_reservoir.mp3"
