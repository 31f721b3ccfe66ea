#pragma once
// Modal message boxes with one OK button and no owner window.
#include <string>

namespace platform {

// True when no one can answer a dialog: KESTRIX_HEADLESS is set (tests, CI)
// or there is no display to show one on.
bool IsUnattended();

// Shows text under title and waits for OK. Unattended, or when the dialog
// cannot be shown, writes "title: text" to stderr instead and returns at once.
void ShowMessageBox(const std::string& title, const std::string& text);

} // namespace platform
