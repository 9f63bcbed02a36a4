// An image box in which the user defines named shapes over the image by
// clicking, reshapes them by dragging, nudges them with the arrow keys,
// and lists, renames, duplicates, prints, saves and loads them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/imageviewer/component_imagebox.h"
#include "ide/imageviewer/shapebox_shapes.h"

class QListWidget;
class QMenu;
class TTavikButton;

// What scripts read of one shape; zero-filled for an invalid index.
struct TShapeBoxShapeRecord {
  std::string Name;
  int32_t Index = 0;
  void* UserData = nullptr;
  bool IsBox = false, IsPoint = false, IsPoly = false, IsPath = false;
  TBox Box;
  TPoint Point;
  TPointArray Path, Poly;
};

class TTavikShapeBox : public TTavikImageBox {
public:
  explicit TTavikShapeBox(QWidget* Parent = nullptr, int32_t UserDataSize = 0);
  ~TTavikShapeBox() override;

  int32_t UserDataSize() const { return FUserDataSize; }
  bool QueryName = false;
  std::function<void(TTavikShapeBox*)> OnSelectionChange;
  // Asks for a text (title, prompt, value in and out); False when cancelled.
  // A dialog by default; tests answer it themselves.
  std::function<bool(const std::string& Title, const std::string& Prompt, std::string& Value)> InputQuery;
  // Asks a yes/no question (title, message); True for yes.
  std::function<bool(const std::string& Title, const std::string& Message)> Confirm;

  TShapeBoxShapeRecord GetShape(int32_t Index) const;
  int32_t GetCount() const { return int32_t(FShapes.size()); }
  int32_t SelectedIndex() const;
  void SetSelectedIndex(int32_t Index);
  bool GetHasSelection() const;
  TShapeBoxShapeRecord GetSelected() const { return GetShape(SelectedIndex()); }

  // The index of the copy (now selected), -1 for an invalid index or a
  // cancelled name query.
  int32_t Copy(int32_t Index);
  void Delete(int32_t Index);
  void Clear();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  void SaveToFile(const std::string& FileName);
  void LoadFromFile(const std::string& FileName);

  void ManualAddPoint(TPoint Point, const std::string& AName = "", const void* UserData = nullptr);
  void ManualAddBox(const TBox& Box, const std::string& AName = "", const void* UserData = nullptr);
  void ManualAddPoly(const TPointArray& Poly, const std::string& AName = "", const void* UserData = nullptr);
  void ManualAddPath(const TPointArray& Path, const std::string& AName = "", const void* UserData = nullptr);

  // Starts an interactive creation of that kind, as the "New Shape" menu does.
  void NewShape(const std::string& Kind);
  void SetCreating(TTavikShapeBoxShape* Shape);
  TTavikShapeBoxShape* Creating() const { return FCreating; }
  TTavikShapeBoxShape* Dragging() const { return FDragging; }
  void Rename(int32_t Index, const std::string& Name);
  TTavikShapeBoxShape* ShapeAt(TPoint P) const;
  TTavikShapeBoxShape* Shape(int32_t Index) const { return FShapes[size_t(Index)].get(); }
  void PrintShapes();
  void PrintSelected();
  // "Clear Shapes": asks first.
  void ClearWithQuestion();

  QListWidget* ListBox() const { return FListBox; }
  QWidget* Panel() const { return FSidePanel; }
  TTavikButton* NewButton() const { return FNewButton; }
  TTavikButton* ClearButton() const { return FClearButton; }
  TTavikButton* PrintButton() const { return FPrintButton; }

  void ImgKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
  void ImgMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) override;
  void ImgMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) override;
  void ImgMouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) override;
  void ImgPaint(TTavikImageBoxCanvas& Canvas, const TRect& R) override;

private:
  void AddShape(std::unique_ptr<TTavikShapeBoxShape> Shape, bool Creating);
  void ManualAdd(std::unique_ptr<TTavikShapeBoxShape> Shape, const std::string& AName, const void* UserData);
  void SetDragging(TTavikShapeBoxShape* Shape);
  // Forgets a shape about to be removed as the one created or dragged.
  void Forget(const TTavikShapeBoxShape* Shape);
  void SelectionChanged(bool User);
  bool AskName(const std::string& Title, const std::string& Prompt, std::string& Name);
  bool ValidIndex(int32_t Index) const { return Index >= 0 && Index < GetCount(); }

  std::vector<std::unique_ptr<TTavikShapeBoxShape>> FShapes;
  TTavikShapeBoxShape* FCreating = nullptr;
  TTavikShapeBoxShape* FDragging = nullptr;
  int32_t FUpdateCount = 0;
  int32_t FUserDataSize;
  bool FSelecting = false;  // the selection is being changed by code
  QWidget* FSidePanel;
  QListWidget* FListBox;
  QMenu* FListMenu;
  QMenu* FNewMenu;
  TTavikButton* FNewButton;
  TTavikButton* FClearButton;
  TTavikButton* FPrintButton;
};
