#pragma once

#include <functional>

class MainWindow;

// The program's start-up and its run, in a fixed order: toolkit attributes,
// the compiled-in resources, the application object with its settings, the
// translation, the main window and the one-time acceptance of the US FCC
// warning, then the event loop. Returns the program's exit code: the event
// loop's, or 0 when the user refuses the FCC warning.
//
// `shown`, when given, is called once the main window is on show and before
// the FCC warning (tests drive the program from there).
int ProgramEntry(int &argc, char **argv, const std::function<void(MainWindow &)> &shown = {});
