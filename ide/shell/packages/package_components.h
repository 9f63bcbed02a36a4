// The package window's own controls: the package list with two buttons per
// row, the grid of the selected package's details with its auto-update
// check box, and the grid of its release history with collapsible notes.
#pragma once

#include <QListWidget>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/controls/imagelist.h"
#include "ide/shell/packages/package.h"

class QCheckBox;

// The captions of a package row's upper and lower buttons.
struct TPackageButtons {
  std::string Upper, Lower;
  bool UpperEnabled;
};
TPackageButtons PackageButtons(const TTavikPackage& Package);

class TPackageListBox final : public QListWidget {
public:
  using TEvent = std::function<void(TPackageListBox* Sender)>;

  explicit TPackageListBox(QWidget* Parent = nullptr);
  ~TPackageListBox() override;

  // The list owns its packages.
  void AddPackage(std::unique_ptr<TTavikPackage> Package);
  // Frees it; no row is selected afterwards.
  void RemovePackage(TTavikPackage* Package);
  void ClearPackages();
  TTavikPackage* GetSelectedPackage() const;
  TTavikPackage* PackageAt(int Row) const;
  int PackageCount() const { return static_cast<int>(FPackages.size()); }

  QRect UpperButtonRect(int Row) const;
  QRect LowerButtonRect(int Row) const;
  // The package image's width and where a row draws it.
  int ImageWidth() const;
  QRect ImageRect(int Row) const;
  int HoverUpper() const { return FHoverUpper; }
  int HoverLower() const { return FHoverLower; }

  TEvent OnSelectionChange, OnFirstButtonClick, OnSecondButtonClick;

protected:
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  class TDelegate;
  friend class TDelegate;
  void Measure();
  void SetHover(int Upper, int Lower);
  QRect ButtonRect(int Row, bool Upper) const;

  std::vector<std::unique_ptr<TTavikPackage>> FPackages;
  TTavikImageList FImages;  // the package image
  int FHoverUpper = -1, FHoverLower = -1;
  int FButtonWidth = 0, FButtonHeight = 0, FRowHeight = 0;
  int FLastSelected = -1;
};

class TPackageInfoGrid final : public QTableWidget {
public:
  explicit TPackageInfoGrid(QWidget* Parent = nullptr);

  // "Not Installed" for an empty Installed, "Unknown" for an empty Latest.
  void SetInfo(const std::string& Homepage, const std::string& Installed, const std::string& Latest);
  // Without firing OnAutoUpdateChange.
  void SetAutoUpdateChecked(bool Value);

  std::function<void(TPackageInfoGrid* Sender, bool Checked)> OnAutoUpdateChange;
  QCheckBox* AutoUpdateBox;

protected:
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

private:
  void SetHomepageHover(bool Hover);
  void FitHeight();
  bool FHomepageHover = false;
};

class TPackageVersionGrid final : public QTableWidget {
public:
  explicit TPackageVersionGrid(QWidget* Parent = nullptr);

  void Fill(const TTavikPackage& Package);
  // Wraps the notes to the grid's width; the latest release's notes open.
  void UpdateRowHeights();
  // Opens or closes a notes row.
  void ToggleNotes(int Row);

  // What a row shows, for the window and its tests: a title row's name and
  // age, a notes row's lines (or "View notes" while collapsed).
  std::string RowText(int Row) const;
  bool IsNotesRow(int Row) const;
  bool IsExpanded(int Row) const;

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

private:
  class TDelegate;
  friend class TDelegate;
  struct TRow {
    bool Notes = false;     // else a title row, or the "(no versions)" row without a name
    std::string Name, AgeText;
    std::string Text;       // the notes, trimmed
    TStringArray Lines;     // wrapped
    bool Expanded = false;
  };
  void FitHeight();
  void QueueRowHeights();
  int LineHeight() const;

  std::vector<TRow> FRows;
  bool FLayoutQueued = false;
};

// Moves the element at From (clamped) to To (clamped), shifting the ones
// between; raises "MoveElement: Empty array" for an empty array.
template <class T>
void MoveElement(std::vector<T>& Array, int From, int To) {
  if (Array.empty()) RaiseTavikException("MoveElement: Empty array");
  const int last = static_cast<int>(Array.size()) - 1;
  From = std::clamp(From, 0, last);
  To = std::clamp(To, 0, last);
  T element = std::move(Array[From]);
  Array.erase(Array.begin() + From);
  Array.insert(Array.begin() + To, std::move(element));
}

// The text broken into lines of at most MaxColumns characters, at blanks,
// tabs and after hyphens where it can, and at its own line breaks.
TStringArray WrapNotes(const std::string& Text, int MaxColumns);
