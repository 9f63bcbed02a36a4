// The about window: version, build, the compiler and toolkit, and the SHA-1
// digest of the running executable.
#pragma once

#include <QWidget>
#include <string>

#include "ide/shell/project.h"

class QLabel;
class TTavikMemo;
class TTavikButton;

// The lines of the about text, the digest being of ExecutableFile.
std::string AboutText(const std::string& ExecutableFile);
// The running executable's file (the program, not the GUI library it loaded).
std::string RunningExecutable();

class TTavikAboutForm : public QWidget {
public:
  explicit TTavikAboutForm(QWidget* Parent = nullptr);

  QLabel *LabelTitle, *VersionLabel;
  TTavikMemo* AboutMemo;  // read-only, lines not wrapped
  TTavikButton* ButtonExit;

protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
