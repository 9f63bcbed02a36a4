/*
 * Shows installer output in a memo by joining each batch of lines into one text and appending it
 * in one go.
 */
#include "ide/shell/packages/package_output.h"

TPackageOutput::TPackageOutput(QWidget* Parent) : TTavikMemo(Parent, false) { setReadOnly(true); }

void TPackageOutput::AppendLines(const TStringArray& Lines) {
  if (Lines.empty()) return;
  // After existing text the lines b and c are added as "\nb\nc"; an empty memo gets "b\nc",
  // without a blank first line.
  std::string chunk = length() > 0 ? "\n" : "";
  for (size_t i = 0; i < Lines.size(); ++i) chunk += (i ? "\n" : "") + Lines[i];
  setUpdatesEnabled(false);
  append(QString::fromStdString(chunk));
  SetCaret(LineCount(), 1);  // the start of the last line
  ensureLineVisible(LineCount() - 1);
  setUpdatesEnabled(true);
}

TTavikPackageInstaller::TOutput TPackageOutput::Sink() {
  // Holds a bare pointer to this memo, which must outlive the installer using it.
  return [this](const TStringArray& Lines) { AppendLines(Lines); };
}
