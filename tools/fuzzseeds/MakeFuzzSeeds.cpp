// Writes the starting corpus of every fuzz target into one folder per target
// (<out>/<target>/...): files made by the project's own writers, plus the
// PCM that encode-seeds.sh turns into Ogg Vorbis and MP3 seeds with Debian's
// encoders. Small files on purpose: the fuzzers mutate faster and reach the
// deep paths sooner from a few hundred bytes than from megabytes. The
// settings files also get a few over 100 KiB, in the shapes a repair or a
// save must handle at any size: libFuzzer grows its inputs only slowly past
// the largest seed, so a cost that grows faster than the file would never
// show from small ones alone.
#include "core/SaveStorage.h"
#include "game/settings/LevelConfig.h"
#include "fixtures/Bytes.h"
#include "fixtures/EffectBanks.h"
#include "fixtures/ModelBank.h"
#include "fixtures/PackWriter.h"
#include "fixtures/RawDeflate.h"
#include "fixtures/SpriteBanks.h"
#include "fixtures/Wav.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string outRoot;

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string folder = outRoot + "/" + target;
    ::mkdir(folder.c_str(), 0755);
    if (!fixtures::WriteFile(folder + "/" + name, bytes)) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
}

// A tone with a click in it: the click makes MP3 encoders switch to short
// blocks, so the decoder's short and mixed paths get seeds too.
std::vector<int16_t> ToneWithClick(int frames, int channels, uint32_t rate)
{
    std::vector<int16_t> tone = fixtures::TonePcm16(frames, rate, 440.0, 0.4);
    std::vector<int16_t> pcm;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            int v = tone[size_t(f)] / (c + 1);
            if (f >= frames / 2 && f < frames / 2 + 8) v = (f & 1) ? 30000 : -30000;
            pcm.push_back(int16_t(v));
        }
    return pcm;
}

void WavSeeds()
{
    struct CASE { const char* name; int channels, bits; uint32_t rate; uint32_t formatBytes; bool list; };
    const CASE cases[] = {
        {"mono8_11025.wav", 1, 8, 11025, 16, false},  {"stereo8_22050.wav", 2, 8, 22050, 16, true},
        {"mono16_44100.wav", 1, 16, 44100, 18, false}, {"stereo16_48000.wav", 2, 16, 48000, 16, false},
    };
    for (const CASE& c : cases) {
        fixtures::WAV_LAYOUT layout;
        layout.channels = c.channels;
        layout.bits = c.bits;
        layout.rate = c.rate;
        layout.formatBytes = c.formatBytes;
        layout.listBeforeData = c.list;
        std::vector<int16_t> samples = fixtures::CountingPcm16(48, c.channels);
        std::vector<uint8_t> pcm;
        if (c.bits == 8)
            for (int16_t s : samples) pcm.push_back(uint8_t((s >> 8) + 128));
        else
            pcm = fixtures::Pcm16(samples);
        Write("wav_reader", c.name, fixtures::WavBytes(layout, pcm));
    }
}

// Sources for encode-seeds.sh: a tenth of a second at each rate and layout
// the audio decoders take.
void EncoderSources()
{
    const std::string folder = outRoot + "/pcm";
    ::mkdir(folder.c_str(), 0755);
    for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u})
        for (int channels : {1, 2}) {
            fixtures::WAV_LAYOUT layout;
            layout.channels = channels;
            layout.rate = rate;
            const int frames = int(rate / 10);
            const std::string name = folder + "/" + std::to_string(rate) + "_" + std::to_string(channels) + ".wav";
            fixtures::WriteFile(name, fixtures::WavBytes(layout, fixtures::Pcm16(ToneWithClick(frames, channels, rate))));
        }
}

void PackSeeds()
{
    std::vector<uint8_t> text = Text("packed text, packed text, packed text, packed text\n");
    std::vector<uint8_t> binary;
    for (int i = 0; i < 300; ++i) binary.push_back(uint8_t(i * 7));
    using fixtures::DeflatedEntry;
    using fixtures::StoredEntry;
    Write("pack_file", "stored.bra", fixtures::WritePack({StoredEntry("a.txt", text), StoredEntry("c", {})}));
    Write("pack_file", "deflated.bra",
          fixtures::WritePack({DeflatedEntry("B.BIN", fixtures::RawDeflate(binary), uint32_t(binary.size())),
                               StoredEntry("Levels\\b.bin", text)}));
    Write("pack_file", "mixed.bra",
          fixtures::WritePack({StoredEntry("a.txt", text),
                               DeflatedEntry("levels\\B.bin", fixtures::RawDeflate(text, 1), uint32_t(text.size())),
                               DeflatedEntry("c", fixtures::RawDeflate(binary, 9, Z_FIXED), uint32_t(binary.size()))}));
    // A lone packed block, as model banks keep their parts.
    fixtures::BYTES block;
    std::vector<uint8_t> stream = fixtures::RawDeflate(binary);
    block.U32(uint32_t(binary.size()));
    block.U32(1);
    block.U32(0);
    block.U32(6);
    block.Raw(stream.data(), stream.size());
    Write("pack_file", "block", block.data);
}

void InflateSeeds()
{
    std::vector<uint8_t> text = Text("the quick brown fox jumps over the lazy dog; the quick brown fox again\n");
    std::vector<uint8_t> noise;
    uint32_t x = 12345;
    for (int i = 0; i < 200; ++i) noise.push_back(uint8_t((x = x * 1103515245u + 12345u) >> 24));
    Write("inflate", "dynamic", fixtures::RawDeflate(text, 9));
    Write("inflate", "fixed", fixtures::RawDeflate(text, 9, Z_FIXED));
    Write("inflate", "stored", fixtures::RawDeflate(noise, 0));
    Write("inflate", "rle", fixtures::RawDeflate(std::vector<uint8_t>(500, 'a'), 9, Z_RLE));
    Write("inflate", "huffman_only", fixtures::RawDeflate(noise, 9, Z_HUFFMAN_ONLY));
}

void ProfileSeeds(const std::string& installIni)
{
    std::ifstream in(installIni, std::ios::binary);
    const std::string installation{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Write("profile", "install.ini", Text(installation));
    // The per-user file as first copied from the installation's.
    Write("settings", "install.ini", Text(installation));
    Write("profile", "spacing.ini",
          Text("; settings\r\n[ video card (adapter 0) ]\r\n Width = 640 \r\nHeight=\r\n\r\n[Physics]\r\nGravity = -9.81\r\n"
               "COF_High=1.0\r\n[Settings]\r\nVersion=3\r\nControllerGuid=\r\n"));
    Write("profile", "no_newline.ini", Text("[Graphics]\nWidth=800\n[physics]\ngravity=1e3"));
}

// Large settings files: lines made by line(i) until the text passes
// LARGE_SEED bytes.
constexpr size_t LARGE_SEED = 100 * 1024 + 512;

template <typename LINE>
std::string Grown(std::string text, LINE line)
{
    for (int i = 0; text.size() <= LARGE_SEED; ++i) text += line(i);
    return text;
}

std::string Numbered(const char* format, int i)
{
    char line[64];
    std::snprintf(line, sizeof line, format, i, i);
    return line;
}

void LargeSettingsSeeds(const std::string& installIni)
{
    std::ifstream in(installIni, std::ios::binary);
    std::string installation{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Section headers of their own, with and without a key each; keys with
    // no section; one section of many keys.
    Write("settings", "large-headers.ini", Text(Grown("", [](int i) { return Numbered("[Section%06d]\n", i); })));
    Write("settings", "large-headers-with-key.ini",
          Text(Grown("", [](int i) { return Numbered("[Section%06d]\nKey%06d=1\n", i); })));
    Write("settings", "large-keys-without-section.ini",
          Text(Grown("", [](int i) { return Numbered("Key%06d=%d\n", i); })));
    Write("settings", "large-one-section.ini",
          Text(Grown("[Settings]\n", [](int i) { return Numbered("Key%06d=%d\n", i); })));
    // The installation's text with a value the reader rejects and writes
    // back, behind lines of the player's own notes.
    const size_t gamma = installation.find("Gamma=");
    if (gamma != std::string::npos)
        installation.replace(gamma, installation.find('\n', gamma) - gamma, "Gamma=x");
    Write("settings", "large-value-written-back.ini",
          Text(Grown(installation, [](int i) { return Numbered("; note %06d of the player's own\n", i); })));

    // Special.ini: two levels of the themes the save does not pack at their
    // most, the other levels one special each.
    std::string full;
    char name[16];
    for (int r = 0; r < 60; ++r) {
        LevelSectionName(r, name);
        const int count = r == 48 || r == 49 ? 1000 : 1;
        full += std::string("[") + name + "]\nNumberOfSpecials=" + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            for (char axis : {'X', 'Y', 'Z'}) {
                char line[48];
                std::snprintf(line, sizeof line, "Pos%c%03d=%f\n", axis, i, double(i % 97) * 0.5 - double(axis - 'X'));
                full += line;
            }
    }
    Write("special_config", "large-two-full-levels.ini", Text(full));
    // Every level once, then sections the game does not read, the last line
    // cut off in its value.
    std::string padded;
    for (int r = 0; r < 60; ++r) {
        LevelSectionName(r, name);
        padded += std::string("[") + name + "]\nNumberOfSpecials=1\nPosX000=1.000000\nPosY000=2.000000\nPosZ000=3.000000\n";
    }
    padded = Grown(padded, [](int i) { return Numbered("[Notes%06d]\nText=kept as written %d\n", i); });
    padded += "[Theme01a]\nPosX001=1.5";
    Write("special_config", "large-cut-after-notes.ini", Text(padded));
}

// Saves written by the save storage itself, so the checksum is its own.
void SaveSeeds()
{
    const std::string appData = outRoot + "/save-home";
    ::setenv("XDG_DATA_HOME", appData.c_str(), 1);
    SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
    SaveStorage.CreateFolder();
    const std::string file = appData + "/harrowdel/kestrix/KESTRIX";
    struct CASE { const char* name; std::vector<uint8_t> content; };
    std::vector<uint8_t> counting;
    for (int i = 0; i < 64; ++i) counting.push_back(uint8_t(i));
    const CASE cases[] = {{"empty.sav", {}}, {"small.sav", Text("Kestrix")}, {"counting.sav", counting}};
    for (const CASE& c : cases) {
        if (SaveStorage.Save("Kestrix", c.content.data(), int(c.content.size())) != SAVE_DONE) {
            std::fprintf(stderr, "make_fuzz_seeds: the save storage failed to write %s\n", c.name);
            std::exit(1);
        }
        std::ifstream in(file, std::ios::binary);
        Write("save", c.name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    std::system(("rm -rf '" + appData + "'").c_str());
}

// A kerned font over three small textures, a bank of one 565 texture whose
// record gives no frame count, and an empty bank.
void SpriteBankSeeds()
{
    fixtures::FONT_DESCRIPTION font;
    font.lineHeight = 6;
    for (int c = ' '; c <= 'z'; ++c) {
        fixtures::GLYPH g;
        g.character = c;
        if (c != ' ') g.image = fixtures::RGBA_IMAGE::Filled(1 + c % 3, 5, 0xFF000000u | uint32_t(c));
        g.advance = float(2 + c % 3);
        g.pivotY = 4;
        font.glyphs.push_back(g);
    }
    font.kerning = {{'A', 'V', -1}, {'W', 'y', 1}};
    Write("sprite_bank", "font_kerned.spr", fixtures::FontFile(font, 32));

    fixtures::SPRITE_BANK_LAYOUT bank;
    fixtures::TEXTURE_SPEC texture;
    texture.format = 5;
    texture.width = 4;
    texture.height = 2;
    texture.frames = 0;
    texture.frameData = {std::vector<uint8_t>(16, 0x55)};
    bank.textures = {texture};
    fixtures::SPRITE_RECORD sprite;
    sprite.width = 4;
    sprite.height = 2;
    sprite.uR = sprite.vB = 1;
    sprite.pivotX = 2;
    sprite.pivotY = 1;
    sprite.advance = 4;
    bank.sprites = {sprite, sprite};
    Write("sprite_bank", "one_565_texture.spr", fixtures::SpriteBankFile(bank));
    Write("sprite_bank", "empty.spr", fixtures::SpriteBankFile(fixtures::SPRITE_BANK_LAYOUT()));
}

void LanguageSeeds()
{
    Write("language_table", "three.txf", fixtures::LanguageFile({"Play", "##Quit#n", ""}));
    Write("language_table", "empty.txf", fixtures::LanguageFile({}));
}

void EffectSeeds()
{
    fixtures::EFFECT_EMITTER points;
    points.name = "Sparks";
    points.spawnBox = {1, 1, 1};
    points.spawnInterval = 0.02f;
    points.velocity = {2, 2, 2};
    points.lifetime = 0.5f;
    points.spriteCount = 4;
    fixtures::EFFECT_EMITTER trail = points;
    trail.name = "Trail";
    trail.mode = fixtures::pef::MODE_TRAILS;
    trail.drift = {0, 3, 0};
    trail.trailSegments = 4;
    trail.spriteMode = fixtures::pef::SPRITE_AT_RANDOM;
    Write("effect_bank", "two.pef", fixtures::EffectFile({"Game\\", "SparkSO.spr", {points, trail}}));
    Write("effect_bank", "empty.pef", fixtures::EffectFile({"", "", {}}));
}

// Model banks of every entity type, whole (also for a streaming load) and
// with stored and deflated blocks, and one with a cell grid.
void ModelBankSeeds()
{
    fixtures::MODEL_BANK every = fixtures::EveryTypeBank();
    // The emitter gets a pool and spawns, so that the target's instance of
    // the bank has particles to place.
    fixtures::BANK_ENTITY& smoke = every.entities[6];
    smoke.SetTypeU32(280, 16);  // particles
    smoke.SetTypeF32(284, 0.05f); // spawn interval
    smoke.SetTypeF32(288, 1.0f);  // lifetime
    smoke.SetTypeF32(292, 2.0f);  // speed
    smoke.SetTypeF32(296, 0.5f);  // size
    fixtures::BANK_PACKING stored, deflated;
    stored.packed = deflated.packed = true;
    deflated.deflate = [](const std::vector<uint8_t>& block) { return fixtures::RawDeflate(block); };
    Write("model_bank", "every_type.3df", fixtures::WriteModelBank(every));
    // Header flags bit 1 asks the fuzz target for a streaming load.
    std::vector<uint8_t> streaming = fixtures::WriteModelBank(every);
    streaming[fixtures::bank_file::FLAGS] |= 0x2;
    Write("model_bank", "every_type_streaming.3df", streaming);
    Write("model_bank", "every_type_stored.3df", fixtures::WriteModelBank(every, stored));
    Write("model_bank", "every_type_deflated.3df", fixtures::WriteModelBank(every, deflated));
    fixtures::MODEL_BANK grid = every;
    grid.grid = {2, 1, 2};
    grid.cells = {1, 0, 1, 2};
    Write("model_bank", "grid.3df", fixtures::WriteModelBank(grid));
    Write("model_bank", "empty.3df", fixtures::WriteModelBank(fixtures::MODEL_BANK()));
}

// Recorded runs: 52-byte samples of little-endian floats (the time, then
// the matrix column by column), the last one's time FLT_MAX. A short run the
// ghost takes, rolling along x, and the same run without its marker.
void RecordedRunSeeds()
{
    std::vector<uint8_t> run;
    auto put = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int k = 0; k < 4; ++k) run.push_back(uint8_t(bits >> (8 * k)));
    };
    for (int i = 0; i < 12; ++i) {
        float angle = 0.3f * float(i), c = std::cos(angle), s = std::sin(angle);
        const float rows[4][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}, {float(i), 1, 0}};
        put(0.1f * float(i));
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row) put(rows[row][column]);
    }
    Write("recorded_run", "unmarked.bin", run);
    put(3.40282347e38f);
    for (int k = 0; k < 12; ++k) put(0);
    Write("recorded_run", "run.bin", run);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <output folder> <installation KESTRIX.INI>\n");
        return 2;
    }
    outRoot = argv[1];
    ::mkdir(outRoot.c_str(), 0755);
    WavSeeds();
    EncoderSources();
    PackSeeds();
    InflateSeeds();
    ProfileSeeds(argv[2]);
    LargeSettingsSeeds(argv[2]);
    SaveSeeds();
    SpriteBankSeeds();
    LanguageSeeds();
    EffectSeeds();
    ModelBankSeeds();
    RecordedRunSeeds();
    return 0;
}
