// The installer's log as the package windows show it: a read-only memo whose
// lines are appended at the end in one update, the view following the last
// line.
#pragma once

#include "ide/editor/memo.h"
#include "ide/shell/packages/package_installer.h"

class TPackageOutput final : public TTavikMemo {
public:
  explicit TPackageOutput(QWidget* Parent = nullptr);
  void AppendLines(const TStringArray& Lines);
  // The sink an installer writes to.
  TTavikPackageInstaller::TOutput Sink();
};
