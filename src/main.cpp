// The program: the frame, with MainWindow (and with it the start-up sequence)
// as its first window. Arguments and environment are deliberately not looked at.
#include "app/entry.h"
#include "main_window/main_window.h"

int main() {
  return app::RunProgram([] { return main_window::Create(); });
}
