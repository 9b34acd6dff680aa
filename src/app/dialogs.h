// dialogs: the setup dialog that asks for the video mode before the display opens, and the
// message boxes of start-up failures. Both are GTK 3 dialogs; every message box text is also
// written to standard error, and without a desktop only there.
// Needs: GTK 3.
#pragma once

// The start-up settings the dialog shows and changes.
struct SetupSettings {
    int resolution;  // 1 = 640 x 480, 2 = 800 x 600 (any other value counts as 1)
    int fullscreen;  // 1 = full screen, 0 = window
};

enum EDialogResult { DIALOG_UNAVAILABLE = -1, DIALOG_CANCEL = 0, DIALOG_OK = 1 };

// Shows the modal dialog "Frostel II" with the two resolutions and the full-screen box set from
// *settings. OK (or Enter) writes the choices back and gives DIALOG_OK; Cancel, Escape and
// closing the window give DIALOG_CANCEL and leave *settings alone. DIALOG_UNAVAILABLE when no
// desktop can be reached.
EDialogResult ShowSetupDialog(SetupSettings* settings);

enum EMessageIcon { MESSAGE_PLAIN, MESSAGE_ERROR };

// Writes `text` and a line feed to standard error, then, when a desktop can be reached, shows
// it in a modal message box with `caption`, the icon and an OK button, and returns once the
// box is closed.
void ShowMessageBox(const char* caption, const char* text, EMessageIcon icon);
