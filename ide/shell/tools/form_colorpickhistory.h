// The pick history: one row per picked colour with its point, RGB and HSL
// values below it; copied to the clipboard, deleted, cleared, and kept from
// one IDE run to the next in General.ColorPickerHistory, which is written a
// moment after each change.
#pragma once

#include <QTreeWidgetItem>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/point.h"
#include "image/colormath.h"

class QMenu;
class QAction;
class TTavikTreeView;
class TButtonPanelButton;

struct TColorPick {
  TPoint Point;
  TColor Color = 0;
  bool operator==(const TColorPick&) const = default;
};

// The stored form: 12 bytes per pick, X, Y and the colour as little-endian
// 32-bit integers, nothing between them. A short remainder is ignored.
std::string EncodeColorPicks(const std::vector<TColorPick>& Picks);
std::vector<TColorPick> DecodeColorPicks(std::string_view Data);

struct TColorPickTexts {
  std::string Point, RGB, HSL;
};
TColorPickTexts ColorPickTexts(TPoint Point, TColor Color);
// What "Copy" puts on the clipboard for a row: the value after the first
// ": ", or the whole caption.
std::string CopyTextOfCaption(const std::string& Caption);

class TColorNode : public QTreeWidgetItem {
public:
  TColor Color = 0;
  TPoint Point;
  std::string PointText, RGBText, HSLText;
};

class TTavikColorPickHistoryForm : public QWidget {
public:
  explicit TTavikColorPickHistoryForm(QWidget* Parent = nullptr);
  ~TTavikColorPickHistoryForm() override;

  // A new pick at the end of the list.
  void Add(TPoint Point, TColor Color, bool Select);
  void Load();
  void Save();
  // Brings the window's dock site on screen when it is docked.
  void ShowDocked();

  void Copy();
  void CopyPoint();
  void CopyRGB();
  void CopyHSL();
  void DeleteSelected();
  void Clear();
  std::vector<TColorPick> Picks() const;

  TTavikTreeView* Tree;
  TButtonPanelButton* PickButton;
  QMenu* ContextMenu;
  QAction *MenuItemCopy, *MenuItemCopyPoint, *MenuItemCopyRGB, *MenuItemCopyHSL, *MenuItemDelete, *MenuItemClear;

private:
  void AddNode(TPoint Point, TColor Color, bool Select);
  // Stores the list and has the settings file written soon.
  void Changed();
  TColorNode* SelectedNode() const;
  void ContextMenuPopup();
};

extern TTavikColorPickHistoryForm* TavikColorPickHistoryForm;
