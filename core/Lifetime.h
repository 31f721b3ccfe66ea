#pragma once
// The order in which the program's shared stores are made and ended.
//
// Game objects that live for the whole run (the screen stack, the game, the
// save data) hand back what they hold in their destructors: entities,
// materials, textures, sounds, open files. Whatever ends the process (the
// end of main, exit() from inside a library) runs those destructors in an
// order the linker chose, so the stores they hand back into must outlive
// every one of them. Each store is made before any ordinary global and
// ended after all of them, the lower layers' stores last.
#define LIFETIME_CORE_STORE __attribute__((init_priority(1000)))
#define LIFETIME_RENDER_STORE __attribute__((init_priority(1100)))
// Stores whose destructors use the render stores: ended before them.
#define LIFETIME_ENGINE_STORE __attribute__((init_priority(1200)))
