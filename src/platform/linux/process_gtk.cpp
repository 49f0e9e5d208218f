#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/common/path_parts.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/program_place.h"
#include "platform/linux/window_keeper_glib.h"
#include "platform/process.h"
#include "platform/start_trace.h"

namespace platform {

void InitializeUiThread() {
  // The command line is not the program's business: GTK gets none of it.
  gtk_init(nullptr, nullptr);
  TraceStart("gtk ready");
  gtk::InstallProgramIcon();
  gtk::KeepWindowsDuringNetworkWaits();
}

void CreateOwnerWindow() { gtk::Owner() = gtk_window_new(GTK_WINDOW_TOPLEVEL); }

void ReleaseAll() {
  gtk::Windows().DestroyEveryWindow(gtk_widget_destroy);
  if (gtk::Owner()) {
    gtk_widget_destroy(gtk::Owner());
    gtk::Owner() = nullptr;
  }
  gtk::UnloadLibraries();
}

void ExitProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

// Empty when the path has no exact form in the system's text: every path the
// system builds on it then names the program's directory or a file directly
// in it, which the backend finds where the program really is.
Text ProgramPath() { return gtk::RunningProgram().path; }

char PathSeparator() { return '/'; }

void SetWorkingDirectory(const Text& directory) {
  const std::optional<std::string> path = gtk::FileSystemPath(directory, gtk::RunningProgram());
  if (!path) return;
  // An empty path is the root, the directory of a program in "/". A failure
  // is not looked at by the system: the program runs on from where it started.
  if (chdir(path->empty() ? "/" : path->c_str()) != 0) return;
}

void SetWindowDestroyedListener(void (*listener)()) {
  gtk::Windows().SetDestroyedListener(listener);
}

namespace gtk {

std::string ExecutablePathUtf8() { return ExecutablePath("/proc/self/exe"); }

std::string AssetPath(const char* name) {
  return DirectoryOf(ExecutablePathUtf8(), '/') + "/assets/" + name;
}

void InstallProgramIcon() {
  gtk_window_set_default_icon_from_file(AssetPath("icon.png").c_str(), nullptr);
}

GtkWidget*& Owner() {
  static GtkWidget* owner = nullptr;
  return owner;
}

}  // namespace gtk

}  // namespace platform
