// The IDE's last line of defence: an exception no code caught ends in the
// application's event dispatch, which writes a crash log into the data
// folder and lets the user save the scripts and quit, or carry on.
#pragma once

#include <QApplication>
#include <exception>
#include <string>

#include "core/base.h"
#include "core/datetime.h"

// The IDE's application: its dispatch hands escaped exceptions to the
// crash handler once it is installed.
class TTavikIDEApplication : public QApplication {
public:
  TTavikIDEApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}
  bool notify(QObject* Receiver, QEvent* Event) override;
};

// Turns the handler on, and makes RaiseTavikException record where the
// IDE's own errors are raised.
void InstallCrashHandler();

// "dd-mm_hh-mm-ss.crash" for the local time.
std::string CrashLogName(TDateTime Time);
// The log's lines: the version, the commit, the message, the class and the
// trace (the raising point first, then one line per frame).
TStringArray CrashLogLines(const std::string& Message, const std::string& ClassName, const TStringArray& Trace);

// Writes the log, asks (saying where the log is, or why it could not be
// written), and on OK closes the tabs and ends the process with exit code 1.
// Anything failing inside is swallowed.
void HandleUncaughtException(std::exception_ptr Error);
