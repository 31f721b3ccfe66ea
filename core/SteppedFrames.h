#pragma once
// Frames stepped by game time, for the tests that start the program as a
// process of its own and drive it with real key presses: on a busy machine
// those frames come late and the wall clock tells a test nothing about what
// the program has done. Off unless the environment names a report file in
// KESTRIX_FRAME_REPORT (a player never sets it; off, nothing here runs but a
// test of one flag). While on:
//   - every clock of the program (the performance counter under every
//     TIMER) stands still within a frame and moves on exactly a 30th of a
//     second at the end of each, whatever the wall clock did, and the frames
//     are not paced (they come as fast as the machine draws them);
//   - the report file takes a line at the end of every frame, "frame N"
//     (N counts from 1), and one for every change of a key the keyboard
//     takes in a frame, "down K" or "up K" (K the key's code), before that
//     frame's line;
//   - a control file named in KESTRIX_FRAME_CONTROL, when there is one, is
//     read at the end of every frame. Its one line is "S hold N", "S go" or
//     "S go N", S a number the test raises with each command it writes (a
//     command is taken once). After "hold N" the next press the keyboard takes holds
//     the frames still at the end of the N-th frame after the one that took
//     it: the report says "held", and the program waits (its window still)
//     until "go" ("go" also drops a hold whose press never came). A test
//     releases the key in between, so the key is down for a known number of
//     frames however slowly the machine runs. "S go N" lets go and holds
//     the next press as "hold N" does: keys changed while the frames stand
//     still are taken together in the next frame, so a test can hand one
//     key over to the next without a frame between them.
#include <cstdint>

// Whether the frames are stepped (after StartSteppedFrames).
bool SteppedFrames();
// Reads the environment once, at the start of the game's main routine.
// A report file that cannot be written is said on stderr and leaves the
// frames as a player gets them.
void StartSteppedFrames();
// The end of a presented frame: the clock on, the frame's line, the
// control file read, and the wait of a hold that ends here.
void EndSteppedFrame();
// A key the keyboard took going down or up in this frame.
void ReportKeyChange(int key, bool down);
// The frames as a player gets them again, the report closed (for a process
// that starts the switch more than once, as the tests of it do).
void StopSteppedFrames();
