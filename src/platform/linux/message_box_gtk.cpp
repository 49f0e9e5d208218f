#include <vector>

#include "platform/linux/linux_internal.h"
#include "platform/linux/text_convert_glib.h"
#include "platform/ui.h"

namespace platform {

void ShowMessageBox(const Text& text, const Text& caption, MessageBoxStyle style) {
  const bool fatal = style == MessageBoxStyle::FatalError;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                             fatal ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", gtk::ToUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gtk::ToUtf8(caption).c_str());
  if (GtkWindow* parent = gtk::DialogParentOnWayland(dialog)) {
    // Nothing stays above every window there, and no place can be asked for.
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  } else {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  }
  // Modal to the whole program, as a task-modal box on Windows: every window
  // of ours is disabled while it runs. GTK's grab alone keeps only the
  // pointer and the keys from them, not a screen reader's press.
  std::vector<WindowId> disabled;
  for (const auto& [id, record] : gtk::Windows())
    if (record.enabled) disabled.push_back(id);
  for (WindowId id : disabled) SetWindowEnabled(id, false);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  for (WindowId id : disabled) SetWindowEnabled(id, true);
}

}  // namespace platform
