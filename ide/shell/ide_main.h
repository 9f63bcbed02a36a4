// The IDE's road through the program entry, inside the GUI library: the
// application, every IDE library's registration, the start-up stages, the
// forms and Qt's loop.
#pragma once

class QWidget;

// Registers the start-up procedures of every IDE library (once).
void RegisterIDELibraries();

// One IDE from its application to its end. Creation runs stages 4 and 0,
// makes the forms, starts stage 2 and runs stage 1; destruction frees the
// main window, then runs stages 3 and 5.
class TTavikIDESession {
public:
  TTavikIDESession();
  ~TTavikIDESession();
  TTavikIDESession(const TTavikIDESession&) = delete;
  TTavikIDESession& operator=(const TTavikIDESession&) = delete;

  // Qt's loop until the main window has closed; the process's exit code.
  int Run();
};

// The module's entry: 1 with a line on standard error when no display is
// usable (and no platform was chosen), else the IDE's exit code.
int TavikIDEMain();
