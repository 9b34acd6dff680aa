// dialogs: the setup dialog and the message boxes over GTK 3; see dialogs.h.
#include "app/dialogs.h"

#include <gtk/gtk.h>

#include <cstdio>

// Lays out the setup window from fixed rectangles, runs it in a nested GTK loop and copies the
// choices back only on OK. Both public functions ask DesktopAvailable before they touch GTK, and
// end by destroying their window and calling FlushDesktop. Buttons and keys do not close the setup
// window themselves: they send a response id to the dialog, which makes gtk_dialog_run return it.
#define DIALOG_UNIT 2  // pixels per dialog unit of the layout table

// One control of the setup dialog, placed in dialog units.
struct ControlRow {
    const char* text;
    int x, y, width, height;
};

static const ControlRow groupBox = {" Video Resolution: ", 25, 10, 80, 48};
static const ControlRow radio640 = {"640x480x32bpp", 30, 20, 65, 12};
static const ControlRow radio800 = {"800x600x32bpp", 30, 35, 65, 16};
static const ControlRow fullscreenBox = {"Fullscreen", 35, 65, 57, 10};
static const ControlRow okButton = {"OK", 10, 90, 40, 14};
static const ControlRow cancelButton = {"Cancel", 80, 90, 40, 14};
static const int dialogWidth = 130, dialogHeight = 110;

// GTK is started once, on first use; false when no desktop can be reached.
static bool DesktopAvailable()
{
    // -1 means not tried yet, 0 no desktop, 1 ready. A failed start is remembered too, so later
    // calls return false without trying again.
    static int state = -1;
    if (state < 0) {
        // Has to come before gtk_init_check, which would otherwise switch the whole program to the
        // user's locale and could change, for instance, the decimal point in number parsing and
        // printing.
        gtk_disable_setlocale();
        // Unlike gtk_init, this reports a missing display instead of ending the program.
        state = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    }
    return state == 1;
}

// Lets GTK finish what a closed window left (unmapping it) before the caller goes on.
static void FlushDesktop()
{
    while (gtk_events_pending()) gtk_main_iteration();
}

static void Place(GtkWidget* fixed, GtkWidget* widget, const ControlRow& row)
{
    // Size and position are both scaled: the OK row (10, 90, 40, 14) becomes an 80 x 28 pixel
    // button at 20, 180. The size is a minimum, so GTK may make a control larger when its label
    // needs it.
    gtk_widget_set_size_request(widget, row.width * DIALOG_UNIT, row.height * DIALOG_UNIT);
    gtk_fixed_put(GTK_FIXED(fixed), widget, row.x * DIALOG_UNIT, row.y * DIALOG_UNIT);
}

// The "clicked" signal passes the button first; the dialog arrives as the user data given in
// AddButton.
static void RespondOk(GtkWidget*, gpointer dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK); }

static void RespondCancel(GtkWidget*, gpointer dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
}

// Enter chooses OK and Escape cancels, wherever the focus is.
static gboolean OnKey(GtkWidget* dialog, GdkEventKey* event, gpointer)
{
    // TRUE ends the handling of the key here. Otherwise Enter would also reach the focused control
    // and could press Cancel when that button has the focus.
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK); return TRUE;
    case GDK_KEY_Escape: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); return TRUE;
    // Lets Tab, the arrows and Space through to GTK's own focus and button handling.
    default: return FALSE;
    }
}

static GtkWidget* AddButton(GtkWidget* fixed, GtkWidget* dialog, const ControlRow& row,
                            void (*onClick)(GtkWidget*, gpointer))
{
    GtkWidget* button = gtk_button_new_with_label(row.text);
    g_signal_connect(button, "clicked", G_CALLBACK(onClick), dialog);
    Place(fixed, button, row);
    return button;
}

EDialogResult ShowSetupDialog(SetupSettings* settings)
{
    if (!DesktopAvailable()) return DIALOG_UNAVAILABLE;

    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Frostel II");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(dialog), dialogWidth * DIALOG_UNIT, dialogHeight * DIALOG_UNIT);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKey), nullptr);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), fixed, TRUE, TRUE, 0);

    // The frame is only a border: the radio buttons are placed in the same container at their own
    // coordinates, not inside the frame.
    Place(fixed, gtk_frame_new(groupBox.text), groupBox);
    GtkWidget* r640 = gtk_radio_button_new_with_label(nullptr, radio640.text);
    // Made from r640 to join its group, so switching one on switches the other off.
    GtkWidget* r800 = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(r640), radio800.text);
    GtkWidget* full = gtk_check_button_new_with_label(fullscreenBox.text);
    Place(fixed, r640, radio640);
    Place(fixed, r800, radio800);
    Place(fixed, full, fullscreenBox);
    GtkWidget* ok = AddButton(fixed, dialog, okButton, RespondOk);
    AddButton(fixed, dialog, cancelButton, RespondCancel);

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(settings->resolution == 2 ? r800 : r640), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(full), settings->fullscreen ? TRUE : FALSE);

    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(ok);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Closing the window gives a response id of its own, neither OK nor CANCEL, so everything but
    // OK counts as cancel.
    EDialogResult result = response == GTK_RESPONSE_OK ? DIALOG_OK : DIALOG_CANCEL;
    if (result == DIALOG_OK) {
        // The buttons must be read before gtk_widget_destroy below, which takes them down with the
        // dialog.
        settings->fullscreen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(full)) ? 1 : 0;
        settings->resolution = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(r640)) ? 1 : 2;
    }
    gtk_widget_destroy(dialog);
    FlushDesktop();
    return result;
}

void ShowMessageBox(const char* caption, const char* text, EMessageIcon icon)
{
    // Comes before the desktop test so that the text gets out even when no box can be shown, and
    // is flushed before the box blocks.
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    if (!DesktopAvailable()) return;
    // The text goes through "%s" because this argument is a printf format: a percent sign in the
    // message would otherwise be read as a conversion.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                            icon == MESSAGE_ERROR ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    FlushDesktop();
}
