#include "ide/shell/packages/package_output.h"

#include <QTextBlock>


TPackageOutput::TPackageOutput(QWidget* Parent) : QPlainTextEdit(Parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TPackageOutput::AppendLines(const TStringArray& Lines) {
  setUpdatesEnabled(false);
  for (const std::string& line : Lines) appendPlainText(QString::fromStdString(line));
  QTextCursor caret(document()->lastBlock());
  setTextCursor(caret);  // the start of the last line
  ensureCursorVisible();
  setUpdatesEnabled(true);
}

TTavikPackageInstaller::TOutput TPackageOutput::Sink() {
  return [this](const TStringArray& Lines) { AppendLines(Lines); };
}
