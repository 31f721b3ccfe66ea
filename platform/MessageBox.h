#pragma once
// Modal message boxes with one OK button and no owner window.
#include <string>

namespace platform {

// True when KESTRIX_HEADLESS is set (tests, CI, benchmarks): a run that no
// one watches, drawn into nothing when there is no display.
bool IsHeadless();
// True when no one can answer a dialog: the run is headless or there is no
// display to show one on.
bool IsUnattended();

enum BOX_END {
    BOX_ANSWERED,    // the player pressed OK
    BOX_NOT_SHOWN,   // unattended, or the box could not be shown: the text went to stderr
    BOX_INTERRUPTED, // SIGTERM, SIGINT or SIGHUP came while the box was up: the box is gone
};

// Shows text under title and waits for OK. Unattended, or when the dialog
// cannot be shown, writes "title: text" to stderr instead and returns at
// once. With alsoOnStderr, that line is written first whatever happens (a
// fatal text reaches a log even while the box is up). The box runs in a
// process of its own that ends with this one, however this one ends.
BOX_END ShowMessageBox(const std::string& title, const std::string& text, bool alsoOnStderr = false);

} // namespace platform
