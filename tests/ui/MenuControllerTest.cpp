// The screen stack's logic: transitions, their queries, the black hold and
// who owns which screen, with screens that record what happens to them.
#include "ui/MenuController.h"

#include "audio/AudioTestSupport.h"
#include "core/FileSystem.h"
#include "render/Material.h"
#include "render/Primitive.h"

#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Events;

class RECORDING_MENU : public MENU {
public:
    explicit RECORDING_MENU(std::string name) : name(std::move(name)) {}
    ~RECORDING_MENU() override { Events.push_back(name + ".delete"); }
    void Activate() override { Events.push_back(name + ".Activate"); }
    void Deactivate() override { Events.push_back(name + ".Deactivate"); }
    void Update(bool isActive, float) override
    {
        ++updates;
        lastActive = isActive;
    }
    void LoadAtBlack() override { Events.push_back(name + ".LoadAtBlack"); }
    void FreeAtBlack() override { Events.push_back(name + ".FreeAtBlack"); }
    bool Loading() const override { return itemsLeft; }

    std::string name;
    bool itemsLeft = false;
    int updates = 0;
    bool lastActive = false;
};

struct MenuControllerTest : ::testing::Test {
    float savedWidth = 0, savedHeight = 0;
    void SetUp() override
    {
        savedWidth = ScreenWidth;
        savedHeight = ScreenHeight;
        ScreenWidth = 640;
        ScreenHeight = 480;
        Events.clear();
        MenuController.Init();
    }
    void TearDown() override
    {
        MenuController.Shutdown();
        ScreenWidth = savedWidth;
        ScreenHeight = savedHeight;
    }
    static RECORDING_MENU* Menu(const char* name) { return new RECORDING_MENU(name); }
    // Frames of dt until the transition's progress reaches p (or it ends).
    static void RunTo(float p, float dt = 0.01f)
    {
        for (int i = 0; i < 1000 && MenuController.GetFadeType() != FADE_NONE && MenuController.GetProgress() < p; ++i)
            MenuController.Update(dt);
    }
};

} // namespace

TEST_F(MenuControllerTest, WhatEachScreenSeesOfEveryTransition)
{
    struct CASE {
        int fade;
        float progress;
        bool topVisible[2], outgoingVisible[2]; // [incoming, outgoing screen asking]
        float alpha[2];
    };
    const CASE cases[] = {
        {FADE_BACKGROUND, 0.25f, {false, false}, {false, true}, {0.0f, 0.5f}},
        {FADE_BACKGROUND, 0.75f, {true, false}, {false, false}, {0.5f, 0.0f}},
        {FADE_BLACK, 0.25f, {false, false}, {false, true}, {0.0f, 0.5f}},
        {FADE_BLACK, 0.75f, {true, false}, {false, false}, {0.5f, 0.0f}},
        {FADE_IN, 0.25f, {true, true}, {false, false}, {0.25f, 0.0f}},
        {FADE_OUT, 0.25f, {false, false}, {true, true}, {0.0f, 0.75f}},
        {FADE_SLIDE_LEFT, 0.25f, {true, false}, {false, true}, {0.25f, 0.25f}},
        {FADE_SLIDE_RIGHT, 0.75f, {true, false}, {false, true}, {0.75f, 0.75f}},
        {FADE_NONE, 0.0f, {false, false}, {false, false}, {1.0f, 1.0f}},
    };
    for (const CASE& c : cases) {
        MenuController.Shutdown();
        MenuController.Init();
        MenuController.Push(Menu("A"), FADE_NONE);
        MenuController.Update(0);
        MenuController.Push(Menu("B"), c.fade);
        MenuController.Update(0); // B's first update starts its transition
        float speed = c.fade == FADE_BLACK ? 1.0f : 2.0f;
        float from = 0.0f;
        if (c.fade == FADE_BLACK && c.progress > 0.5f) {
            // Through the black hold: reached, then two frames held.
            for (float dt : {0.5f, 0.0f, 0.0f}) MenuController.Update(dt);
            from = 0.5f;
        }
        MenuController.Update((c.progress - from) / speed);
        ASSERT_NEAR(MenuController.GetProgress(), c.progress, 1e-4f) << c.fade;
        for (int leaving = 0; leaving < 2; ++leaving) {
            MenuController.updatingOutgoing = leaving;
            EXPECT_EQ(MenuController.IsTopVisible(), c.topVisible[leaving]) << c.fade << " " << leaving;
            EXPECT_EQ(MenuController.IsOutgoingVisible(), c.outgoingVisible[leaving]) << c.fade << " " << leaving;
            EXPECT_NEAR(MenuController.GetFadeAlpha(), c.alpha[leaving], 1e-3f) << c.fade << " " << leaving;
        }
    }
}

TEST_F(MenuControllerTest, ReplaceThroughBlackHoldsBlackWhileTheScreensSwapTheirResources)
{
    RECORDING_MENU* a = Menu("A");
    MenuController.Push(a, FADE_NONE);
    MenuController.Update(0);
    RECORDING_MENU* b = Menu("B");
    MenuController.Replace(b, FADE_BLACK);
    EXPECT_EQ(MenuController.Outgoing(), a);
    EXPECT_TRUE(MenuController.DeletesOutgoing());

    int heldFrames = 0;
    for (int frame = 0; frame < 200 && MenuController.Outgoing(); ++frame) {
        Events.push_back("frame");
        MenuController.Update(0.1f);
        if (MenuController.GetProgress() == 0.5f) ++heldFrames;
    }
    // Drop the frame markers between the interesting events.
    std::vector<std::string> seen;
    for (const std::string& e : Events)
        if (e != "frame" || (seen.size() && seen.back() != "frame")) seen.push_back(e);
    if (!seen.empty() && seen.back() == "frame") seen.pop_back();
    const std::vector<std::string> expected = {
        "A.Activate", "frame", "B.Activate", "frame", "A.FreeAtBlack", "B.LoadAtBlack", "frame",
        "A.Deactivate", "A.delete",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(heldFrames, 3); // reached, then held for the two frames of the countdown
    EXPECT_EQ(MenuController.GetFadeType(), FADE_NONE);
    EXPECT_EQ(MenuController.Top(), b);
    EXPECT_TRUE(b->lastActive);
}

TEST_F(MenuControllerTest, TheBlackHoldLetsGoEvenWithoutTime)
{
    MenuController.Push(Menu("A"), FADE_NONE);
    MenuController.Update(0);
    MenuController.Replace(Menu("B"), FADE_BLACK);
    MenuController.Update(0);
    MenuController.Update(0.5f); // reaches full black
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MenuController.GetProgress(), 0.5f);
        MenuController.Update(0);
    }
    EXPECT_EQ(MenuController.GetBlackCountdown(), BLACK_COUNTDOWN_IDLE);
    EXPECT_FLOAT_EQ(MenuController.GetProgress(), 0.5001f);
}

TEST_F(MenuControllerTest, PushPopAndBackOwnership)
{
    RECORDING_MENU* a = Menu("A");
    MenuController.Push(a, FADE_NONE);
    MenuController.Update(0);

    // A cut covers A: it is no longer updated but stays active.
    RECORDING_MENU* b = Menu("B");
    MenuController.Push(b, FADE_NONE);
    int aUpdates = a->updates;
    MenuController.Update(0.1f);
    EXPECT_EQ(a->updates, aUpdates);
    EXPECT_TRUE(a->active);
    EXPECT_EQ(MenuController.Outgoing(), nullptr);

    // A push with a transition makes B leave without deleting it.
    RECORDING_MENU* c = Menu("C");
    MenuController.Push(c, FADE_BACKGROUND);
    EXPECT_EQ(MenuController.Outgoing(), b);
    EXPECT_FALSE(MenuController.DeletesOutgoing());
    RunTo(1.0f);
    EXPECT_FALSE(b->active);
    EXPECT_EQ(MenuController.Count(), 3);

    // Back: C leaves and is deleted; B is activated again as the top.
    Events.clear();
    MenuController.Back(FADE_BACKGROUND);
    // While C is still leaving a further Back takes nothing off.
    MenuController.Back(FADE_BACKGROUND);
    EXPECT_EQ(MenuController.Count(), 2);
    RunTo(1.0f);
    EXPECT_EQ(Events, (std::vector<std::string>{"B.Activate", "C.Deactivate", "C.delete"}));
    EXPECT_EQ(MenuController.Top(), b);

    // Popping three from three with a cut: the two below the top go at
    // once, then the top, with no transition to leave by.
    Events.clear();
    MenuController.Push(Menu("D"), FADE_NONE);
    MenuController.Update(0);
    MenuController.Pop(3, FADE_NONE);
    EXPECT_EQ(Events, (std::vector<std::string>{"D.Activate", "B.Deactivate", "B.delete", "A.Deactivate",
                                                "A.delete", "D.Deactivate", "D.delete"}));
    EXPECT_EQ(MenuController.Count(), 0);
    EXPECT_EQ(MenuController.Outgoing(), nullptr);
}

TEST_F(MenuControllerTest, ACutEndsTheScreenLeavingAtOnce)
{
    // Replaced by a cut: the old screen goes when the new one starts, and the
    // new one is updated as the active screen from its first frame.
    RECORDING_MENU* a = Menu("A");
    MenuController.Push(a, FADE_NONE);
    MenuController.Update(0);
    RECORDING_MENU* b = Menu("B");
    MenuController.Replace(b, FADE_NONE);
    MenuController.Update(0.1f);
    EXPECT_EQ(Events, (std::vector<std::string>{"A.Activate", "B.Activate", "A.Deactivate", "A.delete"}));
    EXPECT_EQ(MenuController.Outgoing(), nullptr);
    EXPECT_TRUE(b->lastActive);

    // A cut pushed while B is still sliding out under C: B stops leaving
    // (it stays on the stack, covered) and the new top takes input.
    RECORDING_MENU* c = Menu("C");
    MenuController.Push(c, FADE_SLIDE_LEFT);
    MenuController.Update(0.1f);
    ASSERT_EQ(MenuController.Outgoing(), b);
    RECORDING_MENU* d = Menu("D");
    MenuController.Push(d, FADE_NONE);
    EXPECT_EQ(MenuController.Outgoing(), nullptr);
    EXPECT_FALSE(b->active);
    MenuController.Update(0.1f);
    EXPECT_TRUE(d->lastActive);
    EXPECT_EQ(MenuController.Count(), 3);
}

TEST_F(MenuControllerTest, ReturnToMenusKeepsTheBottomTwoUnderTheLoader)
{
    for (const char* name : {"title", "main", "mode", "loader", "play"}) MenuController.Push(Menu(name), FADE_NONE);
    MenuController.Update(0);
    RECORDING_MENU* loader = Menu("menus");
    MenuController.ReturnToMenus(loader, FADE_BLACK);
    RunTo(1.0f, 0.05f);
    EXPECT_EQ(MenuController.Count(), 3);
    EXPECT_EQ(MenuController.Top(), loader);
    EXPECT_EQ(MenuController.Outgoing(), nullptr);
}

TEST_F(MenuControllerTest, LoadingIsALoaderAsTheActiveTopWithItemsLeftOrTheBlackHold)
{
    RECORDING_MENU* menu = Menu("menu");
    MenuController.Push(menu, FADE_NONE);
    MenuController.Update(0);
    EXPECT_FALSE(MenuController.Loading()); // a screen that loads nothing

    RECORDING_MENU* loader = Menu("loader");
    loader->itemsLeft = true;
    MenuController.Push(loader, FADE_BLACK);
    EXPECT_FALSE(MenuController.Loading()); // pushed, not yet updated
    MenuController.Update(0.1f); // the first update starts the transition
    MenuController.Update(0.25f);
    EXPECT_FALSE(MenuController.Loading()); // still coming in over the menu
    MenuController.Update(0.25f);
    for (int held = 0; held < 3; ++held) {
        ASSERT_EQ(MenuController.GetProgress(), 0.5f);
        EXPECT_TRUE(MenuController.Loading()) << held; // full black while the screens swap
        MenuController.Update(0.05f);
    }
    EXPECT_FALSE(MenuController.Loading()); // coming out of black
    RunTo(1.0f, 0.05f);
    ASSERT_EQ(MenuController.Outgoing(), nullptr);
    EXPECT_TRUE(MenuController.Loading());

    loader->itemsLeft = false;
    EXPECT_FALSE(MenuController.Loading()); // every item loaded
    loader->itemsLeft = true;
    MenuController.Replace(Menu("play"), FADE_BLACK);
    MenuController.Update(0.1f);
    EXPECT_FALSE(MenuController.Loading()); // leaving for the screen it loaded
}

TEST_F(MenuControllerTest, ShutdownDeletesAScreenStillLeaving)
{
    MenuController.Push(Menu("A"), FADE_NONE);
    MenuController.Push(Menu("B"), FADE_NONE);
    MenuController.Update(0);
    MenuController.Back(FADE_BACKGROUND);
    MenuController.Update(0.1f);
    Events.clear();
    MenuController.Shutdown();
    EXPECT_EQ(Events, (std::vector<std::string>{"A.Deactivate", "A.delete", "B.Deactivate", "B.delete"}));
    MenuController.Init();
}

TEST_F(MenuControllerTest, SlidesEaseBothScreensAcross)
{
    MenuController.Push(Menu("A"), FADE_NONE);
    MenuController.Update(0);
    MenuController.Push(Menu("B"), FADE_SLIDE_LEFT);
    MenuController.Update(0);
    EXPECT_FLOAT_EQ(MenuController.incomingView.windowRect.x0, 640.0f);
    MenuController.Update(0.25f); // progress 0.5, eased 0.75
    EXPECT_FLOAT_EQ(MenuController.incomingView.windowRect.x0, 160.0f);
    EXPECT_FLOAT_EQ(MenuController.outgoingView.windowRect.x0, -480.0f);
    EXPECT_FLOAT_EQ(MenuController.outgoingView.windowRect.x1, 160.0f);

    MenuController.Back(FADE_SLIDE_RIGHT);
    MenuController.Update(0.25f);
    EXPECT_FLOAT_EQ(MenuController.incomingView.windowRect.x0, -160.0f);
    EXPECT_FLOAT_EQ(MenuController.outgoingView.windowRect.x0, 480.0f);
}

TEST_F(MenuControllerTest, MusicAndSoundsDoNothingWithoutVolumeOrSamples)
{
    EXPECT_EQ(MenuController.PlaySound(MENU_SOUND_ACCEPT), -1);
    MenuController.LoadMusic(0, NO_SECOND_TRACK); // no such files here
    EXPECT_EQ(MenuController.music.samples.count, 0);
    MenuController.PlayMusic(0, true);
    EXPECT_EQ(MenuController.musicChannel, -1);
    MenuController.SetMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(MenuController.musicLevel, 0.5f);
    MenuController.PauseMusic();
    MenuController.ResumeMusic();
    MenuController.StopMusic();
}

TEST_F(MenuControllerTest, PartSkinsFollowTheMaterialNames)
{
    // Three materials of a bank: a hatch, a bodywork one (only "Bodywor" is
    // compared) and one that is neither.
    int first = MaterialArray.Add(3);
    const char* names[3] = {"hatch", "BODYWORX_2", "Bod"};
    for (int i = 0; i < 3; ++i) {
        MATERIAL* material = new MATERIAL;
        std::snprintf(material->name, sizeof material->name, "%s", names[i]);
        material->stages.Add(new TEXTURE_STAGE);
        MaterialArray[first + i] = material;
    }
    ENTITY_BANK bank;
    bank.firstMaterial = first;
    bank.materialCount = 3;
    MenuController.partSkins[1].textureCount = 4; // Bodywork
    MenuController.partSkins[1].textureBase = 40;
    MenuController.partSkins[2].textureCount = 2; // Hatch

    EXPECT_EQ(MenuController.GetSkinCount(bank, 1), 4);
    EXPECT_EQ(MenuController.GetSkinCount(bank, 2), 2);
    EXPECT_EQ(MenuController.GetSkinCount(bank, 3), 0); // no trim
    MenuController.SetPartSkin(bank, 1, 3);
    EXPECT_EQ(MaterialArray[first + 1]->stages[0]->texture, 43);
    EXPECT_EQ(MaterialArray[first]->stages[0]->texture, -1);
    EXPECT_EQ(MaterialArray[first + 2]->stages[0]->texture, -1);

    bank.firstMaterial = -1;
    bank.materialCount = 0;
    for (int part : {1, 2}) {
        MenuController.partSkins[part].textureCount = 0;
        MenuController.partSkins[part].textureBase = -1;
    }
    MaterialArray.DeleteRange(first, 3);
}

namespace {

enum : int { TITLE = 0, CUSTOMS = 1, METROP = 2, CANYON = 3, INDUST = 4, GOAL = 13 };

// The menus' music from a scratch folder, over a started sound system, with
// a file-error callback that records what it is
// given and, as the game's does once the player closes the window, throws.
struct MusicLoadTest : audio_test::SOUND_SYSTEM {
    static inline std::vector<std::string> callbackTexts;

    void SetUp() override
    {
        SOUND_SYSTEM::SetUp();
        FileSystem.ClearPaths();
        FileSystem.Path(folder.c_str());
        callbackTexts.clear();
        FileSystem.FileErrorCallback = [](int, const char* text) {
            callbackTexts.push_back(text);
            throw "the window was closed";
        };
    }
    void TearDown() override
    {
        MenuController.StopMusic();
        MenuController.music.Unload();
        FileSystem.FileErrorCallback = nullptr;
        FileSystem.ClearPaths();
        SOUND_SYSTEM::TearDown();
    }
    // A track's file: bytes, then sparse up to size bytes when size is not
    // -1.
    void WriteTrack(int track, const std::vector<uint8_t>& bytes, long long size = -1)
    {
        std::string relative = MusicTracks[track];
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::filesystem::path path = folder / relative;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(fixtures::WriteFile(path.string(), bytes));
        if (size >= 0) {
            ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
        }
    }
    // A WAV file of fileSize bytes whose PCM after the first is sparse.
    static std::vector<uint8_t> Wav(long long fileSize)
    {
        const std::vector<uint8_t> pcm(64, 0);
        fixtures::WAV_LAYOUT layout;
        layout.dataSizeOverride = fileSize - 44;
        layout.riffSizeAdjust = layout.dataSizeOverride - int64_t(pcm.size());
        return fixtures::WavBytes(layout, pcm);
    }
};

} // namespace

// A track the menus cannot play (larger than its reader addresses, damaged,
// missing) is left out and said once on stderr, naming the file and why;
// the game goes on and the other track plays. A long track is streamed, so
// thirteen minutes of CD sound is no fault.
TEST_F(MusicLoadTest, ATrackThatCannotBePlayedIsLeftOutAndSaid)
{
    const std::string without = ": the game goes on without this music\n";
    const std::vector<uint8_t> good = Wav(1000);
    struct CASE {
        const char* name;
        int track;
        std::vector<uint8_t> bytes;
        long long size; // sparse up to it; -1: as written
        bool present;
        std::string said;
    };
    const CASE cases[] = {
        {"thirteen minutes of CD sound", TITLE, Wav(140'000'000), 140'000'000, true, ""},
        {"past what its reader addresses", CUSTOMS, good, (1LL << 31), true,
         "FILE_SYSTEM::Open - File Audio\\Music\\Customs.wav is too large (2147483648 bytes; at most 2147483647)" +
             without},
        {"zeroed", METROP, std::vector<uint8_t>(100, 0), -1, true,
         "SAMPLE::Load, Audio\\Music\\Metrop.wav is not a WAVE file" + without},
        {"cut in its headers", CANYON, std::vector<uint8_t>(good.begin(), good.begin() + 30), -1, true,
         "SAMPLE::Load, Audio\\Music\\Canyon.wav is possible corrupt" + without},
        {"missing", INDUST, {}, -1, false, "FILE_SYSTEM::Open - File Audio\\Music\\Indust.wav not found" + without},
    };
    WriteTrack(GOAL, good);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.present) WriteTrack(c.track, c.bytes, c.size);
        testing::internal::CaptureStderr();
        const std::string fatal = audio_test::FatalText([&] {
            for (int again = 0; again < 2; ++again) MenuController.LoadMusic(c.track, GOAL);
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << "said once, loaded twice";
        EXPECT_EQ(fatal, "");
        EXPECT_TRUE(callbackTexts.empty());
        ASSERT_EQ(MenuController.music.samples.count, c.said.empty() ? 2 : 1);
        const auto* last = static_cast<const STREAMED_SAMPLE*>(MenuController.music.samples[MenuController.music.samples.count - 1]);
        EXPECT_STREQ(last->path, MusicTracks[GOAL]);
        MenuController.PlayMusic(0, true);
        EXPECT_TRUE(ChannelController.IsActive(MenuController.musicChannel));
        MenuController.StopMusic();
    }
}

// A valid track in a format the sound layer does not play (written by music
// editors: many channels, float or 24-bit samples, the extensible format)
// is left out and said once, naming the file and the format; the other
// track plays, and a level with that track alone plays on without music.
TEST_F(MusicLoadTest, ATrackInAFormatTheSoundLayerDoesNotPlayIsLeftOutAndSaid)
{
    int track = 5; // each case its own track: a track is said once a run
    for (const audio_test::FORMAT_CASE& c : audio_test::FormatCases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(track, GOAL);
        WriteTrack(GOAL, Wav(1000));
        WriteTrack(track, audio_test::WaveFileBytes(c.shape));
        const std::string said = *c.why ? std::string("SAMPLE::Load, ") + MusicTracks[track] + " cannot be played (" +
                                              c.why + "): the game goes on without this music\n"
                                        : "";
        testing::internal::CaptureStderr();
        const std::string fatal = audio_test::FatalText([&] {
            for (int again = 0; again < 2; ++again) MenuController.LoadMusic(track, GOAL);
            MenuController.LoadMusic(track, NO_SECOND_TRACK);
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), said) << "said once, loaded three times";
        EXPECT_EQ(fatal, "");
        EXPECT_TRUE(callbackTexts.empty());
        ASSERT_EQ(MenuController.music.samples.count, said.empty() ? 1 : 0);
        MenuController.PlayMusic(0, true); // nothing to play is no fault
        EXPECT_EQ(ChannelController.IsActive(MenuController.musicChannel), said.empty());
        MenuController.StopMusic();

        MenuController.LoadMusic(track, GOAL);
        ASSERT_EQ(MenuController.music.samples.count, said.empty() ? 2 : 1);
        const auto* first = static_cast<const STREAMED_SAMPLE*>(MenuController.music.samples[0]);
        EXPECT_STREQ(first->path, MusicTracks[said.empty() ? track : GOAL]);
        MenuController.PlayMusic(0, true);
        EXPECT_TRUE(ChannelController.IsActive(MenuController.musicChannel));
        Frame(0.1);
        MenuController.StopMusic();
        ++track;
    }
}
