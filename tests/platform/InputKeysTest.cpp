#include "platform/Input.h"

#include <SDL.h>
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

// Set-1 scan codes up to 0x58 equal Linux's key numbers: an outside oracle
// for the keys read by position.
TEST(InputKeys, ScancodesMapToSetOneCodesAsLinuxNumbersThem)
{
#define K(sdl, linux) {SDL_SCANCODE_##sdl, KEY_##linux}
    const struct {
        SDL_Scancode scancode;
        int linux;
    } keys[] = {
        K(ESCAPE, ESC), K(1, 1), K(2, 2), K(3, 3), K(4, 4), K(5, 5), K(6, 6), K(7, 7), K(8, 8), K(9, 9), K(0, 0),
        K(MINUS, MINUS), K(EQUALS, EQUAL), K(BACKSPACE, BACKSPACE), K(TAB, TAB), K(Q, Q), K(W, W), K(E, E),
        K(R, R), K(T, T), K(Y, Y), K(U, U), K(I, I), K(O, O), K(P, P), K(LEFTBRACKET, LEFTBRACE),
        K(RIGHTBRACKET, RIGHTBRACE), K(RETURN, ENTER), K(LCTRL, LEFTCTRL), K(A, A), K(S, S), K(D, D), K(F, F),
        K(G, G), K(H, H), K(J, J), K(K, K), K(L, L), K(SEMICOLON, SEMICOLON), K(APOSTROPHE, APOSTROPHE),
        K(GRAVE, GRAVE), K(LSHIFT, LEFTSHIFT), K(BACKSLASH, BACKSLASH), K(Z, Z), K(X, X), K(C, C), K(V, V),
        K(B, B), K(N, N), K(M, M), K(COMMA, COMMA), K(PERIOD, DOT), K(SLASH, SLASH), K(RSHIFT, RIGHTSHIFT),
        K(KP_MULTIPLY, KPASTERISK), K(LALT, LEFTALT), K(SPACE, SPACE), K(CAPSLOCK, CAPSLOCK), K(F1, F1),
        K(F2, F2), K(F3, F3), K(F4, F4), K(F5, F5), K(F6, F6), K(F7, F7), K(F8, F8), K(F9, F9), K(F10, F10),
        K(NUMLOCKCLEAR, NUMLOCK), K(SCROLLLOCK, SCROLLLOCK), K(KP_7, KP7), K(KP_8, KP8), K(KP_9, KP9),
        K(KP_MINUS, KPMINUS), K(KP_4, KP4), K(KP_5, KP5), K(KP_6, KP6), K(KP_PLUS, KPPLUS), K(KP_1, KP1),
        K(KP_2, KP2), K(KP_3, KP3), K(KP_0, KP0), K(KP_PERIOD, KPDOT), K(NONUSBACKSLASH, 102ND), K(F11, F11),
        K(F12, F12),
    };
#undef K
    for (const auto& key : keys) EXPECT_EQ(platform::ScanCodeFromScancode(key.scancode), key.linux) << key.linux;
    // Extended keys carry bit 7 over their base key's code.
    EXPECT_EQ(platform::ScanCodeFromScancode(SDL_SCANCODE_RCTRL), 0x80 | KEY_LEFTCTRL);
    EXPECT_EQ(platform::ScanCodeFromScancode(SDL_SCANCODE_KP_ENTER), 0x80 | KEY_ENTER);
    EXPECT_EQ(platform::ScanCodeFromScancode(SDL_SCANCODE_UP), 0x80 | KEY_KP8);
    EXPECT_EQ(platform::ScanCodeFromScancode(SDL_SCANCODE_RALT), 0x80 | KEY_LEFTALT);
    EXPECT_EQ(platform::ScanCodeFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(platform::ScanCodeFromScancode(-1), 0);
    EXPECT_EQ(platform::ScanCodeFromScancode(SDL_NUM_SCANCODES), 0);
}
