/*
 * Runs the stack of screens and the transitions between them, and holds the banks, fonts, sounds
 * and music they share. Push, Pop and Replace rearrange the stack and note a fade; Update advances
 * it, activates screens on their first update and restarts the fade once the new top is active.
 * Draw then paints the background, the leaving screen, the top and the black quad, in that order.
 * A leaving screen is kept in outgoing, and deleteOutgoing tells whether it has left the stack and
 * is to be deleted or is merely covered.
 */
#include "ui/MenuController.h"

#include "audio/ChannelController.h"
#include "audio/Listener.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "ui/Loading.h"
#include "ui/MenuHooks.h"
#include "ui/UserInterface.h"
#include "render/Material.h"
#include "render/Primitive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

MENU_CONTROLLER MenuController;
int32_t MenuBackground = BACKGROUND_NONE;
int32_t CurrentFontSize = 0;

const char* const MusicTracks[MUSIC_TRACKS] = {
    "Audio\\Music\\Title.wav",  "Audio\\Music\\Customs.wav", "Audio\\Music\\Metrop.wav",
    "Audio\\Music\\Canyon.wav", "Audio\\Music\\Indust.wav",  "Audio\\Music\\Space.wav",
    "Audio\\Music\\Ecos.wav",   "Audio\\Music\\Hell.wav",    "Audio\\Music\\Heaven.wav",
    "Audio\\Music\\Mystic.wav", "Audio\\Music\\XBall.wav",   "Audio\\Music\\XFight.wav",
    "Audio\\Music\\bowling.wav", "Audio\\Music\\Goal.wav",   "Audio\\Music\\BowlWin.wav",
};

// Indexed by part number, like partSkins; a model's materials are matched to a part by these
// names.
const char* const PartNames[PART_SKIN_BANKS] = {"Shell", "Bodywork", "Hatch", "Trim", "Light"};

const char* const MenuSounds[5] = {
    "Audio\\Menu\\MAccept.wav", "Audio\\Menu\\MBack.wav", "Audio\\Menu\\MMove.wav",
    "Audio\\Menu\\MToggle.wav", "Audio\\Menu\\Buy.wav",
};

namespace {

constexpr float FADE_SPEED = 2.0f;       // per second: half a second
constexpr float BLACK_FADE_SPEED = 1.0f; // through black: one second
constexpr float BLACK_MIDPOINT = 0.5f;
constexpr float BLACK_UNSTICK = 0.5001f;
constexpr int32_t BLACK_HOLD_FRAMES = 2;

// Music plays at the lowest priority: it never takes a sound's channel, and
// with every plain channel busy a new sound may take the music's.
constexpr int MENU_SOUND_PRIORITY = 50;
constexpr int MUSIC_PRIORITY = 0;

// Layers of the background and the fade quad.
constexpr int BACKGROUND_LAYER = 18;
constexpr int BACKGROUND_FLOOR_LAYER = 19;
constexpr int FADE_LAYER = 7;

// The grey gradient, in 640 × 480 layout units.
constexpr float GRADIENT_SPLIT_X = 390.0f;
constexpr float GRADIENT_FLOOR_Y = 295.0f;
constexpr uint32_t GRADIENT_DARK = 0xFF666666;
constexpr uint32_t GRADIENT_LIGHT = 0xFFA5A5A5;
constexpr uint32_t OPAQUE_BLACK = 0xFF000000;

RECTANGLE ScreenRect(float x)
{
    RECTANGLE r;
    r.Set(x, 0.0f, x + ScreenWidth, ScreenHeight);
    return r;
}

// All three rectangles move together, so a slide shifts the whole picture of a screen instead of
// cropping it.
void ApplyRect(VIEW& view, const RECTANGLE& r)
{
    view.SetWindow(r);
    view.SetScreenRect(r);
    view.SetViewport(r);
}

VECTOR2 Layout(float x, float y)
{
    return VECTOR2(x * ScreenWidth / 640.0f, y * ScreenHeight / 480.0f);
}

void DrawGradientBackground()
{
    // Four triangles make two quads, grey along the top and black at the floor line; the rectangle
    // below fills the rest. Layout scales the corners, so x 390 lands on 780 on a screen 1280
    // wide.
    PRIM* prim = PRIM::SetVertex(PRIM_TRIANGLES_2D, 4);
    prim->SetLayer(BACKGROUND_LAYER);
    const COLOUR_ARGB dark(GRADIENT_DARK), light(GRADIENT_LIGHT), black(OPAQUE_BLACK);
    // Left quad: the lighter top-right corner is its first triangle's only.
    prim->SetVertex2D(0, Layout(0, 0), dark);
    prim->SetVertex2D(1, Layout(GRADIENT_SPLIT_X, 0), light);
    prim->SetVertex2D(2, Layout(0, GRADIENT_FLOOR_Y), black);
    prim->SetVertex2D(3, Layout(GRADIENT_SPLIT_X, 0), dark);
    prim->SetVertex2D(4, Layout(GRADIENT_SPLIT_X, GRADIENT_FLOOR_Y), black);
    prim->SetVertex2D(5, Layout(0, GRADIENT_FLOOR_Y), black);
    // Right quad.
    prim->SetVertex2D(6, Layout(GRADIENT_SPLIT_X, 0), dark);
    prim->SetVertex2D(7, Layout(640, 0), dark);
    prim->SetVertex2D(8, Layout(GRADIENT_SPLIT_X, GRADIENT_FLOOR_Y), black);
    prim->SetVertex2D(9, Layout(640, 0), dark);
    prim->SetVertex2D(10, Layout(640, GRADIENT_FLOOR_Y), black);
    prim->SetVertex2D(11, Layout(GRADIENT_SPLIT_X, GRADIENT_FLOOR_Y), black);
    PRIM::Submit(prim);

    VECTOR2 top = Layout(0, GRADIENT_FLOOR_Y), bottom = Layout(640, 480);
    USER_INTERFACE::FillRect(top.x, top.y, bottom.x, bottom.y, BACKGROUND_FLOOR_LAYER, COLOUR_ARGB(OPAQUE_BLACK));
}

bool DrawableBackgroundCount(int sprites)
{
    // An empty bank counts as drawable: DrawBackground then leaves just the cleared black. Of a
    // bank of six, only sprite 0 is drawn.
    return sprites == 0 || sprites == 1 || sprites == 6;
}

[[noreturn]] void UndrawableBackground(int sprites)
{
    FatalError("MENU_CONTROLLER::Draw, Don't know how to draw background image: %d Sprites in bank", sprites);
}

} // namespace

// ---- life ----------------------------------------------------------------------------

void MENU_CONTROLLER::Init()
{
    backgroundView.Init();
    backgroundView.SetRenderTarget(0, 0);
    backgroundView.flags |= VIEW_CLEAR_TARGET;
    backgroundView.clearColour = COLOUR_ARGB(OPAQUE_BLACK);
    VIEW* screens[2] = {&incomingView, &outgoingView};
    for (int i = 0; i < 2; ++i) {
        screens[i]->Init();
        screens[i]->SetRenderTarget(0, 0);
        screens[i]->SetCamera(&cameras[i]);
    }
    overlayView.Init();
    overlayView.SetRenderTarget(0, 0);
    clockB = 0.0f;
    outgoing = nullptr;
    deleteOutgoing = false;
    MenuBackground = BACKGROUND_NONE;
    musicChannel = -1;
    listener = ChannelController.AddListener();
    musicLevel = 1.0f;
}

void MENU_CONTROLLER::Shutdown()
{
    while (count > 0) DeleteTop();
    // A screen popped or replaced whose transition had not ended yet is no
    // longer on the stack, but still the controller's.
    if (outgoing && deleteOutgoing) {
        // A screen that was merely covered by a push is still on the stack, so DeleteTop has
        // already deleted it and cleared outgoing. Only one that left the stack reaches this
        // point, which keeps it from being deleted twice.
        outgoing->Deactivate();
        outgoing->active = false;
        delete outgoing;
    }
    outgoing = nullptr;
    deleteOutgoing = false;
    fadeType = FADE_NONE;

    for (SPRITE_BANK& bank : backgrounds) bank.Release();
    for (GAME_FONT& font : fonts) font.Release();
    for (SPRITE_BANK& bank : partSkins) bank.Release();
    memCard.Release();
    menuSprites.Release();
    envMap.Release();
    chars.Release();
    loadPictures.Release();
    // The models give their table ranges back before the engine's tables go.
    planets.Free();
    for (ENTITY_BANK& bank : xorbs) bank.Free();
    charModels.Free();
    spareModels.Free();
    menuSounds.Unload();
    if (listener) ChannelController.RemoveListener(listener);
    listener = nullptr;
    // The channel is stopped before the samples it plays are unloaded; LoadMusic keeps the same
    // order.
    StopMusic();
    music.Unload();
}

void MENU_CONTROLLER::DeleteTop()
{
    // The screen is off the stack before its Deactivate runs, so Top no longer answers with it
    // there.
    MENU* menu = stack[--count];
    stack[count] = nullptr;
    if (menu == outgoing) {
        // A covered screen still leaving under a push: it goes now.
        outgoing = nullptr;
        deleteOutgoing = false;
    }
    menu->Deactivate();
    menu->active = false;
    delete menu;
}

// ---- the stack -------------------------------------------------------------------------

void MENU_CONTROLLER::Push(MENU* menu, int fade)
{
    if (count >= MENU_STACK_SIZE) FatalError("MENU_CONTROLLER::Push, Too many menus (%d)", count);
    // The covered screen stays on the stack while it leaves, hence no deletion at the end. With
    // FADE_NONE it does not become outgoing and gets no Deactivate; with a screen already leaving,
    // that one stays the outgoing screen.
    if (!outgoing && count > 0 && fade != FADE_NONE) {
        outgoing = stack[count - 1];
        deleteOutgoing = false;
    }
    stack[count++] = menu;
    pendingFade = fade;
    StartFade(fade);
    clockA = 0.0f;
}

void MENU_CONTROLLER::Pop(int n, int fade)
{
    if (count > 0) {
        if (!outgoing) {
            // The popped screen lives on as outgoing until its transition ends, and only the
            // others of the n are deleted at once. With FADE_NONE, StartFade below deletes it
            // before Pop returns, so a screen popping itself that way must not touch its members
            // afterwards.
            outgoing = stack[--count];
            stack[count] = nullptr;
            deleteOutgoing = true;
        }
        for (int i = 1; i < n && count > 0; ++i) DeleteTop();
    }
    pendingFade = fade;
    StartFade(fade);
    clockA = 0.0f;
}

void MENU_CONTROLLER::Replace(MENU* menu, int fade)
{
    if (!outgoing && count > 0) {
        outgoing = stack[--count];
        stack[count] = nullptr;
        deleteOutgoing = true;
    } else if (count > 0) {
        // A screen is still leaving: the top it would replace has no
        // transition to leave by, so it goes at once instead of being lost.
        DeleteTop();
    }
    stack[count++] = menu;
    clockA = 0.0f;
    // Unlike Push and Pop, this does not start the fade: Update does so with pendingFade once it
    // has activated the new top.
    pendingFade = fade;
}

void MENU_CONTROLLER::ReturnToMenus(MENU* loader, int fade)
{
    // With five screens and none leaving, this pops three: the top becomes outgoing, two are
    // deleted and the bottom two stay. The Push then finds outgoing taken and keeps it, so the old
    // top leaves under the loader's fade, not FADE_BACKGROUND.
    Pop(count - 2, FADE_BACKGROUND);
    Push(loader, fade);
}

// ---- transitions -------------------------------------------------------------------------

void MENU_CONTROLLER::StartFade(int fade)
{
    fadeType = fade;
    progress = 0.0f;
    speed = fade == FADE_BLACK ? BLACK_FADE_SPEED : FADE_SPEED;
    blackCountdown = BLACK_COUNTDOWN_IDLE;
    // The arriving screen starts one screen width to the side, where AdvanceFade also puts it at
    // progress 0.
    float shift = fade == FADE_SLIDE_LEFT ? ScreenWidth : fade == FADE_SLIDE_RIGHT ? -ScreenWidth : 0.0f;
    SetScreenRects(shift, 0.0f);
    // A cut has no progress to end a transition by: a screen still leaving
    // goes now, or it would stay the outgoing screen and the top would never
    // be updated as active.
    if (fade == FADE_NONE && outgoing) EndFade();
}

void MENU_CONTROLLER::SetScreenRects(float incomingX, float outgoingX)
{
    ApplyRect(incomingView, ScreenRect(incomingX));
    ApplyRect(outgoingView, ScreenRect(outgoingX));
}

void MENU_CONTROLLER::AdvanceFade(float dt)
{
    float previous = progress;
    progress = std::min(progress + speed * dt, 1.0f);
    // The slide starts fast and slows down: at progress 0.5 eased is 0.75, so on a screen 640 wide
    // a left slide has the arriving screen at 160 and the leaving one at -480. They stay exactly
    // one width apart, so their edges meet.
    float eased = 1.0f - (1.0f - progress) * (1.0f - progress);

    float incomingX = 0.0f, outgoingX = 0.0f;
    if (fadeType == FADE_SLIDE_LEFT) {
        incomingX = ScreenWidth * (1.0f - eased);
        outgoingX = -ScreenWidth * eased;
    } else if (fadeType == FADE_SLIDE_RIGHT) {
        incomingX = -ScreenWidth * (1.0f - eased);
        outgoingX = ScreenWidth * eased;
    }

    if (fadeType == FADE_BLACK) {
        // Testing for the crossing, not for a value, means a long frame cannot skip the hold: a
        // jump from 0.3 to 1.0 is put back to the midpoint. The countdown goes 2, 1, 0 over three
        // updates, and the free and load calls come at 0, after two black frames.
        if (previous < BLACK_MIDPOINT && progress >= BLACK_MIDPOINT) blackCountdown = BLACK_HOLD_FRAMES;
        if (blackCountdown != BLACK_COUNTDOWN_IDLE) progress = BLACK_MIDPOINT;
        else if (progress == BLACK_MIDPOINT) progress = BLACK_UNSTICK;
    }

    SetScreenRects(incomingX, outgoingX);
    if (progress >= 1.0f) EndFade();
}

void MENU_CONTROLLER::EndFade()
{
    if (outgoing) {
        outgoing->Deactivate();
        outgoing->active = false;
        if (deleteOutgoing) delete outgoing;
    }
    outgoing = nullptr;
    deleteOutgoing = false;
    fadeType = FADE_NONE;
}

void MENU_CONTROLLER::Update(float dt)
{
    // This comes before the updates, so a transition that ends here has already let go of its
    // outgoing screen and the top is updated as active in the same frame.
    if (fadeType != FADE_NONE) AdvanceFade(dt);

    if (outgoing) {
        updatingOutgoing = 1;
        // A screen can be popped or replaced before its first update; activating it here gives the
        // Deactivate in EndFade its matching Activate.
        if (!outgoing->active) {
            outgoing->Activate();
            outgoing->active = true;
        }
        if (blackCountdown == 0) outgoing->FreeAtBlack();
        outgoing->Update(false, dt);
    }

    clockA += dt;
    clockB += dt;

    if (MENU* top = Top()) {
        updatingOutgoing = 0;
        if (!top->active) {
            top->Activate();
            top->active = true;
            // The transition restarts from 0 after Activate, so time that passed before the screen
            // was ready does not count. A screen uncovered by Pop comes through here too if a
            // finished transition had cleared its active flag.
            StartFade(pendingFade);
            pendingFade = FADE_NONE;
        }
        if (blackCountdown == 0) top->LoadAtBlack();
        top->Update(outgoing == nullptr, dt);
    }

    // Counted down after both screens had their chance at 0, so FreeAtBlack and LoadAtBlack run
    // once for each hold.
    if (blackCountdown != BLACK_COUNTDOWN_IDLE && --blackCountdown < 0) blackCountdown = BLACK_COUNTDOWN_IDLE;
}

bool MENU_CONTROLLER::IsTopVisible() const
{
    switch (fadeType) {
    case FADE_BLACK:
    // The answer depends on who asks: Update and DrawScreen set updatingOutgoing before they call
    // a screen, so this is true only for the top, from the middle of the transition on.
    case FADE_BACKGROUND: return updatingOutgoing == 0 && progress >= 0.5f;
    case FADE_IN: return true;
    case FADE_SLIDE_LEFT:
    case FADE_SLIDE_RIGHT: return updatingOutgoing == 0;
    default: return false;
    }
}

bool MENU_CONTROLLER::IsOutgoingVisible() const
{
    switch (fadeType) {
    case FADE_BLACK:
    case FADE_BACKGROUND: return updatingOutgoing == 1 && progress < 0.5f;
    case FADE_OUT: return true;
    case FADE_SLIDE_LEFT:
    case FADE_SLIDE_RIGHT: return updatingOutgoing == 1;
    default: return false;
    }
}

bool MENU_CONTROLLER::Loading() const
{
    // Only the black hold sits exactly on the midpoint.
    if (fadeType == FADE_BLACK && progress == BLACK_MIDPOINT) return true;
    const MENU* top = Top();
    return !outgoing && top && top->active && top->Loading();
}

float MENU_CONTROLLER::GetFadeAlpha() const
{
    bool leaving = updatingOutgoing == 1;
    switch (fadeType) {
    case FADE_NONE: return 1.0f;
    case FADE_BLACK:
    case FADE_BACKGROUND:
        // The two halves do not overlap: at progress 0.25 the leaving screen has 0.5 and the
        // arriving one 0, at 0.75 it is the other way round.
        return leaving ? Clamp(1.0f - 2.0f * progress, 0.0f, 1.0f) : Clamp(2.0f * progress - 1.0f, 0.0f, 1.0f);
    case FADE_IN: return leaving ? 0.0f : progress;
    case FADE_OUT: return leaving ? 1.0f - progress : 0.0f;
    case FADE_SLIDE_LEFT:
    case FADE_SLIDE_RIGHT: return progress;
    default: return 0.0f;
    }
}

// ---- drawing ---------------------------------------------------------------------------------

float MENU_CONTROLLER::DrawDistance() const
{
    return MenuDrawDistance();
}

void MENU_CONTROLLER::DrawBackground()
{
    backgroundView.Begin();
    if (MenuBackground == BACKGROUND_GRADIENT) {
        DrawGradientBackground();
    } else if (MenuBackground >= 0 && MenuBackground < BACKGROUND_BANKS) {
        SPRITE_BANK& bank = backgrounds[MenuBackground];
        if (!DrawableBackgroundCount(bank.spriteCount)) UndrawableBackground(bank.spriteCount);
        RECTANGLE whole;
        whole.Set(0.0f, 0.0f, ScreenWidth, ScreenHeight);
        if (bank.spriteCount > 0) bank.Draw(0, whole, BACKGROUND_LAYER, COLOUR_ARGB(0xFFFFFFFF));
    }
    backgroundView.Render(true);
}

void MENU_CONTROLLER::DrawScreen(MENU* menu, VIEW& view, int leaving)
{
    // Set before Draw so that GetFadeAlpha and the visibility tests answer for this screen, also
    // for one that draws itself.
    updatingOutgoing = leaving;
    if (menu->drawsItself) {
        menu->Draw();
        return;
    }
    view.farClip = DrawDistance();
    view.Begin();
    if (!leaving) CurrentFontSize = 0;
    menu->Draw();
    view.Render(true);
}

void MENU_CONTROLLER::Draw()
{
    DrawBackground();

    bool black = fadeType == FADE_BLACK;
    // A screen not yet activated is not drawn. In a black transition the leaving screen stops at
    // the midpoint and the top starts only beyond it, so during the hold neither is drawn and just
    // the full black quad shows.
    if (fadeType != FADE_NONE && outgoing && outgoing->active && fadeType != FADE_IN &&
        !(black && progress >= BLACK_MIDPOINT))
        DrawScreen(outgoing, outgoingView, 1);

    MENU* top = Top();
    if (top && top->active && !(black && progress <= BLACK_MIDPOINT)) DrawScreen(top, incomingView, 0);

    if (fadeType == FADE_BLACK || fadeType == FADE_IN || fadeType == FADE_OUT) {
        float alpha = fadeType == FADE_BLACK ? 1.0f - 2.0f * std::fabs(progress - BLACK_MIDPOINT)
                      : fadeType == FADE_IN  ? 1.0f - progress
                                             : progress;
        overlayView.Begin();
        USER_INTERFACE::FillRect(0.0f, 0.0f, ScreenWidth, ScreenHeight, FADE_LAYER,
                                 COLOUR_ARGB(0.0f, 0.0f, 0.0f, alpha));
        overlayView.Render(true);
    }
}

// ---- sound ---------------------------------------------------------------------------------

int MENU_CONTROLLER::PlaySound(int index)
{
    float volume = MenuEffectsVolume();
    // Written as a negated comparison so that a volume that is not a number also counts as silent.
    if (!(volume > 0.0f) || menuSounds.samples.count == 0) return -1;
    int channel = menuSounds.Play(index, 0, MENU_SOUND_PRIORITY);
    ChannelController.SetVolume(channel, volume);
    return channel;
}

void MENU_CONTROLLER::LoadMusic(int first, int second)
{
    StopMusic();
    music.Unload();
    // PlayMusic's index counts the samples loaded here, not the entries of MusicTracks. The
    // buffers are created once, after both tracks are in.
    LoadTrack(first);
    if (second != NO_SECOND_TRACK) LoadTrack(second);
    music.CreateBuffers();
}

void MENU_CONTROLLER::LoadTrack(int track)
{
    if (track < 0 || track >= MUSIC_TRACKS) return;
    // The game plays on without music it cannot play. A track is loaded
    // again for every level: said once a run.
    const std::string fault = music.LoadOptional(MusicTracks[track]);
    if (!fault.empty()) WarnOnce(MusicTracks[track], "%s: the game goes on without this music\n", fault.c_str());
}

void MENU_CONTROLLER::PlayMusic(int index, bool loop)
{
    // Music that is already playing goes on; to change it, StopMusic or LoadMusic must come first.
    if (ChannelController.IsActive(musicChannel)) return;
    if (index < 0 || index >= music.samples.count || !(MenuMusicVolume() > 0.0f)) return;
    musicChannel = music.Play(index, loop ? 1 : 0, MUSIC_PRIORITY);
    SetMusicVolume(1.0f);
}

void MENU_CONTROLLER::StopMusic()
{
    if (musicChannel == -1) return;
    ChannelController.Stop(musicChannel);
    musicChannel = -1;
}

void MENU_CONTROLLER::PauseMusic()
{
    ChannelController.Pause(musicChannel);
}

void MENU_CONTROLLER::ResumeMusic()
{
    ChannelController.Resume(musicChannel);
}

void MENU_CONTROLLER::SetMusicVolume(float level)
{
    // The level is kept even with nothing playing. A level of 0.5 under a music setting of 0.8
    // plays at 0.4.
    musicLevel = level;
    if (ChannelController.IsActive(musicChannel))
        ChannelController.SetVolume(musicChannel, level * MenuMusicVolume());
}

// ---- banks -----------------------------------------------------------------------------------

namespace {

constexpr size_t PART_NAME_COMPARED = 7;

// The bank's materials of the part: a name beginning with the part's name.
template <typename VISIT>
void ForPartMaterials(const ENTITY_BANK& bank, int part, VISIT visit)
{
    if (part < 0 || part >= PART_SKIN_BANKS || bank.firstMaterial < 0) return;
    const char* name = PartNames[part];
    // Case is ignored and at most seven letters count, so "Bodywork" matches any material
    // beginning with "bodywor", while "Trim" compares its four.
    size_t compared = std::min(std::strlen(name), PART_NAME_COMPARED);
    for (int i = bank.firstMaterial; i < bank.firstMaterial + bank.materialCount && i < MaterialArray.count; ++i)
        if (MATERIAL* material = MaterialArray[i])
            if (strncasecmp(material->name, name, compared) == 0) visit(*material);
}

} // namespace

int MENU_CONTROLLER::GetSkinCount(const ENTITY_BANK& bank, int part) const
{
    bool found = false;
    // An invalid part visits nothing, so found stays false and partSkins is not indexed with it.
    ForPartMaterials(bank, part, [&](MATERIAL&) { found = true; });
    return found ? partSkins[part].textureCount : 0;
}

void SetPartTexture(const ENTITY_BANK& bank, int part, int slot)
{
    ForPartMaterials(bank, part, [&](MATERIAL& material) {
        if (material.stages.count > 0) material.stages[0]->texture = slot;
    });
}

void MENU_CONTROLLER::SetPartSkin(const ENTITY_BANK& bank, int part, int skin)
{
    if (part < 0 || part >= PART_SKIN_BANKS) return;
    // Skins count from 0 within the part's bank: with a texture base of 40, skin 2 is slot 42. The
    // range check above must come before partSkins is indexed.
    SetPartTexture(bank, part, partSkins[part].textureBase + skin);
}

void MENU_CONTROLLER::LoadBackground(int bank, const char* file)
{
    if (bank < 0 || bank >= BACKGROUND_BANKS) FatalError("MENU_CONTROLLER::LoadBackground, No bank %d", bank);
    SPRITE_BANK& background = backgrounds[bank];
    LoadSpriteBank(background, file);
    if (!DrawableBackgroundCount(background.spriteCount)) {
        // The count is read before Release so that the message can still name what the file held.
        int sprites = background.spriteCount;
        background.Release();
        UndrawableBackground(sprites);
    }
}
