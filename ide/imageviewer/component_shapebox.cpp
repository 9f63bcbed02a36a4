/*
 * Keeps a list of named shapes over an image and turns mouse, keyboard and button input into
 * creating, selecting, dragging and editing them. FShapes owns the shapes and the list box mirrors
 * it row by row, so an index means the same in both and each insertion or removal has to touch
 * both. FCreating and FDragging are borrowed pointers into FShapes and must be cleared before
 * their shape goes. Input is routed to the shape being created first, then to the dragged or
 * selected one. Selection changes pass through SelectionChanged, which is muted between
 * BeginUpdate and EndUpdate.
 */
#include "ide/imageviewer/component_shapebox.h"

#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

#include "core/base.h"
#include "core/fs.h"
#include "core/json.h"
#include "core/jsonparser.h"
#include "ide/controls/component_button.h"
#include "ide/controls/dialog.h"

namespace {

// Border spacing of the side panel's controls.
constexpr int PanelSpacing = 5;

const char* CreationHint(const std::string& Kind) {
  if (Kind == "Point") return "Selecting point: Click to set";
  if (Kind == "Box") return "Selecting box: Click to set top left then again for bottom left";
  if (Kind == "Path") return "Selecting path: Click to set points and press ENTER to finish";
  return "Selecting polygon: Click to set points and press ENTER to finish";
}

constexpr int StatusPanel = 3;

}  // namespace

TTavikShapeBox::TTavikShapeBox(QWidget* Parent, int32_t UserDataSize)
    : TTavikImageBox(Parent), FUserDataSize(UserDataSize) {
  // On cancel Value stays untouched and the result is false, which the callers take as a reason to
  // give up the whole operation.
  InputQuery = [this](const std::string& Title, const std::string& Prompt, std::string& Value) {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QString::fromStdString(Title), QString::fromStdString(Prompt),
                                               QLineEdit::Normal, QString::fromStdString(Value), &ok);
    if (ok) Value = text.toStdString();
    return ok;
  };
  Confirm = [](const std::string& Title, const std::string& Message) {
    return TavikQuestionDlg(Title, Message) == ETavikDialogButton::YES;
  };

  FSidePanel = new QWidget(this);
  FSidePanel->setFixedWidth(int(std::nearbyint(1.5 * fontMetrics().horizontalAdvance("Delete All Shapes"))));
  auto* column = new QVBoxLayout(FSidePanel);
  column->setContentsMargins(PanelSpacing, PanelSpacing, PanelSpacing, PanelSpacing);
  column->setSpacing(PanelSpacing);

  FNewMenu = new QMenu(this);
  // The captions double as the kind strings that CreateKind compares, so changing one here without
  // the other would make the menu entry do nothing. Capturing the bare pointer is enough because
  // string literals live as long as the program.
  for (const char* kind : {"Point", "Box", "Poly", "Path"})
    FNewMenu->addAction(kind, [this, kind] { NewShape(kind); });
  // The side panel's buttons span its width.
  const auto addButton = [&](const char* Caption) {
    auto* button = new TTavikButton(FSidePanel);
    button->SetCaption(Caption);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(button);
    return button;
  };
  FNewButton = addButton("New Shape");
  // The menu opens at the button's lower left corner, converted to screen coordinates as popup
  // expects.
  FNewButton->OnClick = [this](TTavikButton* Button) { FNewMenu->popup(Button->mapToGlobal(QPoint(0, Button->height()))); };

  FListBox = new QListWidget(FSidePanel);
  column->addWidget(FListBox, 1);
  FListMenu = new QMenu(this);
  FListMenu->addAction("Delete", [this] {
    Delete(SelectedIndex());
    ScrollBox()->update();
  });
  FListMenu->addAction("Duplicate", [this] { Copy(SelectedIndex()); });
  FListMenu->addAction("Name", [this] {
    std::string name;
    if (GetHasSelection() && AskName("Shape name", "Enter shape name", name)) Rename(SelectedIndex(), name);
  });
  FListMenu->addAction("Print", [this] { PrintSelected(); });
  FListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(FListBox, &QListWidget::customContextMenuRequested,
                   [this](const QPoint& At) { FListMenu->popup(FListBox->viewport()->mapToGlobal(At)); });
  // Qt emits this signal while the row is being changed, so FSelecting, raised around changes made
  // by code, tells those apart from a click in the list.
  QObject::connect(FListBox, &QListWidget::currentRowChanged, [this](int) { SelectionChanged(!FSelecting); });

  FClearButton = addButton("Clear Shapes");
  FPrintButton = addButton("Print Shapes");
  FClearButton->OnClick = [this](TTavikButton*) { ClearWithQuestion(); };
  FPrintButton->OnClick = [this](TTavikButton*) { PrintShapes(); };
  InsertLeft(FSidePanel);
}

TTavikShapeBox::~TTavikShapeBox() {
  FSelecting = true;  // the list goes with the box; nothing to report
}

TShapeBoxShapeRecord TTavikShapeBox::GetShape(int32_t Index) const {
  TShapeBoxShapeRecord record;
  // An invalid index yields a record whose four kind flags are all false. Its Index is 0, the same
  // as for the first shape, so the flags are what tells the two apart.
  if (!ValidIndex(Index)) return record;
  TTavikShapeBoxShape* shape = Shape(Index);
  record.Index = Index;
  record.Name = shape->Name;
  // This points into the shape's own buffer and is valid only while the shape exists. It is null
  // when the shape carries no user data.
  record.UserData = shape->UserData.empty() ? nullptr : shape->UserData.data();
  if (auto* point = dynamic_cast<TTavikShapeBoxShape_Point*>(shape)) {
    record.IsPoint = true;
    record.Point = point->Point;
  } else if (auto* box = dynamic_cast<TTavikShapeBoxShape_Box*>(shape)) {
    record.IsBox = true;
    const TBox& b = box->Box;
    // The stored corners may be in any order, for instance after a drag past the opposite corner.
    // The record gets them sorted: {10, 20, 4, 8} is reported as {4, 8, 10, 20}.
    record.Box = {std::min(b.X1, b.X2), std::min(b.Y1, b.Y2), std::max(b.X1, b.X2), std::max(b.Y1, b.Y2)};
  } else if (auto* path = dynamic_cast<TTavikShapeBoxShape_Path*>(shape)) {
    record.IsPath = true;
    record.Path = path->Points;
  } else if (auto* poly = dynamic_cast<TTavikShapeBoxShape_Poly*>(shape)) {
    record.IsPoly = true;
    record.Poly = poly->Points;
  }
  return record;
}

int32_t TTavikShapeBox::SelectedIndex() const { return FListBox->currentRow(); }

void TTavikShapeBox::SetSelectedIndex(int32_t Index) {
  // Marks the change as made by code: OnSelectionChange still fires, but the view does not scroll
  // to the shape.
  FSelecting = true;
  FListBox->setCurrentRow(Index);
  FSelecting = false;
}

bool TTavikShapeBox::GetHasSelection() const { return ValidIndex(SelectedIndex()); }

bool TTavikShapeBox::AskName(const std::string& Title, const std::string& Prompt, std::string& Name) {
  return InputQuery ? InputQuery(Title, Prompt, Name) : false;
}

void TTavikShapeBox::AddShape(std::unique_ptr<TTavikShapeBoxShape> Shape, bool Creating) {
  // The raw pointer is taken before the move empties Shape, and stays valid because the vector
  // moves its unique_ptrs, not the shapes.
  TTavikShapeBoxShape* added = Shape.get();
  // The shape goes in before its row, so that the selection signal raised below finds it under the
  // new index and GetCount() - 1 is that index.
  FShapes.push_back(std::move(Shape));
  FSelecting = true;
  FListBox->addItem(QString::fromStdString(added->Name));
  FListBox->setCurrentRow(GetCount() - 1);
  FSelecting = false;
  if (Creating) SetCreating(added);
}

int32_t TTavikShapeBox::Copy(int32_t Index) {
  if (!ValidIndex(Index)) return -1;
  std::string name = Shape(Index)->Name;
  // The query starts with the source's name, and cancelling it returns before anything is cloned.
  if (QueryName && !AskName("Tavik", "Enter name", name)) return -1;
  std::unique_ptr<TTavikShapeBoxShape> copy = Shape(Index)->Clone();
  if (QueryName) copy->Name = name;
  // Clone copies the name and the geometry but leaves the new user data zeroed, so the bytes are
  // carried over here.
  if (FUserDataSize > 0) copy->UserData = Shape(Index)->UserData;
  AddShape(std::move(copy), false);
  return SelectedIndex();
}

void TTavikShapeBox::Forget(const TTavikShapeBoxShape* Shape) {
  // Goes through SetCreating rather than resetting the field, so that the creation hint leaves the
  // status bar too.
  if (FCreating == Shape) SetCreating(nullptr);
  if (FDragging == Shape) FDragging = nullptr;
}

void TTavikShapeBox::Delete(int32_t Index) {
  if (!ValidIndex(Index)) return;
  Forget(Shape(Index));
  FSelecting = true;
  // takeItem hands the item to the caller, hence the delete. The row goes before the shape: a
  // selection signal raised by the removal then still finds a shape for each row, whereas erasing
  // first could leave the last row without one.
  delete FListBox->takeItem(Index);
  FSelecting = false;
  FShapes.erase(FShapes.begin() + Index);
}

void TTavikShapeBox::Clear() {
  // The borrowed pointers are reset before the shapes they point to are destroyed. SetCreating is
  // called only when a creation is running, so otherwise the status text is left alone.
  if (FCreating != nullptr) SetCreating(nullptr);
  FDragging = nullptr;
  FSelecting = true;
  FListBox->clear();
  FSelecting = false;
  FShapes.clear();
}

void TTavikShapeBox::ClearWithQuestion() {
  // Without a Confirm callback the answer counts as no.
  if (!Confirm || !Confirm("Tavik", "Delete all shapes?")) return;
  Clear();
  ScrollBox()->update();
}

void TTavikShapeBox::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, which keeps the counter from going negative.
  if (FUpdateCount <= 0) return;
  // Only the outermost call reports, once for the whole batch and as a user change, so the view
  // moves to the selected shape if its centre is out of sight.
  if (--FUpdateCount == 0) SelectionChanged(true);
}

void TTavikShapeBox::SelectionChanged(bool User) {
  // Also skips the scrolling and the repaint; the closing EndUpdate makes up for all three.
  if (FUpdateCount > 0) return;
  if (User && GetHasSelection()) {
    const TPoint centre = Shape(SelectedIndex())->Center();
    if (!IsPointVisible(centre)) MoveTo(centre);
  }
  if (OnSelectionChange) OnSelectionChange(this);
  ScrollBox()->update();
}

void TTavikShapeBox::SaveToFile(const std::string& FileName) {
  // Failures end up as an output line, and with no return value the caller cannot tell them from
  // success. User data is not part of the file.
  try {
    // Saving no shapes writes an empty array, so cleared shapes stay cleared.
    std::string text = "[]";
    if (!FShapes.empty()) {
      auto root = TJSONItem::NewArray();
      for (const auto& shape : FShapes) {
        TJSONItem* item = root->Add("", TJSONItem::NewObject().release());
        // The type name is the key LoadFromFile hands to CreateKind, so renaming a kind makes
        // files saved earlier lose those shapes on loading.
        item->AddString("shape", shape->TypeName);
        item->AddString("name", shape->Name);
        item->AddString("value", shape->ToString());
      }
      text = root->Format(0, 2);
    }
    std::string error;
    if (!TTavikFile::FileWriteAtomic(FileName, text, error))
      RaiseTavikException("Unable to create file \"%s\": %s", FileName, error);
  } catch (const std::exception& e) {
    OutputLine(Format("TTavikShapeBox.SaveToFile: %s", e.what()));
  }
}

void TTavikShapeBox::LoadFromFile(const std::string& FileName) {
  // Holds back the report that each added shape would cause; loading three shapes ends in one
  // OnSelectionChange, from EndUpdate.
  BeginUpdate();
  // Happens before the file is looked at, so a missing or unparsable file leaves the box empty.
  Clear();
  try {
    if (TTavikFile::FileIsRegular(FileName)) {
      const std::unique_ptr<TJSONItem> root = JSONParseFile(FileName);
      for (int32_t i = 0; i < root->Count(); ++i) {
        const TJSONItem* item = root->Item(i);
        // Entries that are not objects, lack one of the three strings or name an unknown kind are
        // skipped one by one, and the rest still load.
        if (item == nullptr || item->Kind() != TJSONItem::EKind::OBJECT) continue;
        std::string kind, name, value;
        if (!item->Has("shape", EJSONItemType::STR) || !item->Has("name", EJSONItemType::STR) ||
            !item->Has("value", EJSONItemType::STR))
          continue;
        item->GetString("shape", kind);
        item->GetString("name", name);
        item->GetString("value", value);
        std::unique_ptr<TTavikShapeBoxShape> shape = TTavikShapeBoxShape::CreateKind(this, kind);
        if (shape == nullptr) continue;
        shape->FromString(value);
        shape->Name = name;
        AddShape(std::move(shape), false);
      }
    }
  } catch (const std::exception& e) {
    OutputLine(Format("TTavikShapeBox.LoadFromFile: %s", e.what()));
  }
  // Placed after the catch so that the update count is balanced when parsing fails as well.
  EndUpdate();
}

void TTavikShapeBox::ManualAdd(std::unique_ptr<TTavikShapeBoxShape> Shape, const std::string& AName,
                               const void* UserData) {
  // An empty name keeps the one the constructor gave, which is the kind.
  if (!AName.empty()) Shape->Name = AName;
  // Exactly FUserDataSize bytes are read, so the caller's block must be at least that large. The
  // target has that size because the shape was constructed with this box.
  if (UserData != nullptr && FUserDataSize > 0) std::memcpy(Shape->UserData.data(), UserData, size_t(FUserDataSize));
  AddShape(std::move(Shape), false);
}

void TTavikShapeBox::ManualAddPoint(TPoint Point, const std::string& AName, const void* UserData) {
  auto shape = std::make_unique<TTavikShapeBoxShape_Point>(this);
  shape->Point = Point;
  ManualAdd(std::move(shape), AName, UserData);
}

void TTavikShapeBox::ManualAddBox(const TBox& Box, const std::string& AName, const void* UserData) {
  auto shape = std::make_unique<TTavikShapeBoxShape_Box>(this);
  shape->Box = Box;
  ManualAdd(std::move(shape), AName, UserData);
}

void TTavikShapeBox::ManualAddPoly(const TPointArray& Poly, const std::string& AName, const void* UserData) {
  auto shape = std::make_unique<TTavikShapeBoxShape_Poly>(this);
  shape->Points = Poly;
  ManualAdd(std::move(shape), AName, UserData);
}

void TTavikShapeBox::ManualAddPath(const TPointArray& Path, const std::string& AName, const void* UserData) {
  auto shape = std::make_unique<TTavikShapeBoxShape_Path>(this);
  shape->Points = Path;
  ManualAdd(std::move(shape), AName, UserData);
}

void TTavikShapeBox::NewShape(const std::string& Kind) {
  std::string name;
  // Asked before the shape exists, so cancelling leaves no trace in the list.
  if (QueryName && !AskName("Tavik", "Enter name", name)) return;
  std::unique_ptr<TTavikShapeBoxShape> shape = TTavikShapeBoxShape::CreateKind(this, Kind);
  if (shape == nullptr) return;
  if (QueryName) shape->Name = name;
  // The shape is listed and selected from the start, with its geometry still to be clicked;
  // finishing therefore only has to end the creating state.
  AddShape(std::move(shape), true);
  SetStatus(CreationHint(Kind));
}

void TTavikShapeBox::SetCreating(TTavikShapeBoxShape* Shape) {
  FCreating = Shape;
  // The hint is cleared only when a creation ends. NewShape sets it after this call when one
  // starts.
  if (Shape == nullptr) SetStatus("");
  ScrollBox()->update();
}

void TTavikShapeBox::SetDragging(TTavikShapeBoxShape* Shape) {
  FDragging = Shape;
  // Selects the grabbed shape through SetSelectedIndex, so the image does not scroll under the
  // mouse as the drag begins.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (FShapes[size_t(i)].get() == Shape) SetSelectedIndex(i);
}

void TTavikShapeBox::Rename(int32_t Index, const std::string& Name) {
  if (!ValidIndex(Index)) return;
  Shape(Index)->Name = Name;
  FListBox->item(Index)->setText(QString::fromStdString(Name));
}

TTavikShapeBoxShape* TTavikShapeBox::ShapeAt(TPoint P) const {
  int32_t best = INT32_MAX;
  TTavikShapeBoxShape* result = nullptr;
  // Walks from the newest shape back, and the strict comparison lets the newest win a tie,
  // matching the paint order. Distance decides between overlapping shapes: at (50, 45), box {40,
  // 40, 60, 60} is 5 away and box {0, 0, 100, 100} is 45 away, so the inner one is picked.
  for (auto it = FShapes.rbegin(); it != FShapes.rend(); ++it) {
    const int32_t d = (*it)->DistanceTo(P);
    if ((*it)->Contains(P, 4) && d < best) {
      result = it->get();
      best = d;
    }
  }
  return result;
}

void TTavikShapeBox::PrintShapes() {
  for (const auto& shape : FShapes) OutputLine(EOutputLineFlag::FOCUS, shape->Name + " := [" + shape->ToString() + "];");
}

void TTavikShapeBox::PrintSelected() {
  if (GetHasSelection()) OutputLine(EOutputLineFlag::FOCUS, Shape(SelectedIndex())->ToString());
}

void TTavikShapeBox::ImgKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  TTavikImageBox::ImgKeyDown(Key, Shift);
  if (FCreating != nullptr) {
    FCreating->CreationKeyDown(Key, Shift, MouseXY());
    // A Key of 0 means handled. During a creation each key is swallowed, so the arrows cannot
    // nudge the unfinished shape, which is also the selected one.
    Key = 0;
  } else if (GetHasSelection()) {
    TTavikShapeBoxShape* selected = Shape(SelectedIndex());
    switch (Key) {
      case Qt::Key_Left:
        selected->Offset(-1, 0), Key = 0;
        break;
      case Qt::Key_Up:
        selected->Offset(0, -1), Key = 0;
        break;
      case Qt::Key_Right:
        selected->Offset(1, 0), Key = 0;
        break;
      case Qt::Key_Down:
        selected->Offset(0, 1), Key = 0;
        break;
      default:
        break;
    }
  }
  if (Key == 0) ScrollBox()->update();
}

void TTavikShapeBox::ImgMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  TTavikImageBox::ImgMouseDown(Button, Shift, X, Y);
  if (Button != Qt::LeftButton) return;
  if (FCreating == nullptr) {
    TTavikShapeBoxShape* shape = ShapeAt(MouseXY());
    // BeginDrag may refuse a point that ShapeAt accepted; then nothing is dragged and the
    // selection stays as it was.
    if (shape != nullptr && shape->BeginDrag(MouseXY())) SetDragging(shape);
  } else {
    FCreating->CreationMouseDown(Button, Shift, MouseXY());
  }
}

void TTavikShapeBox::ImgMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  TTavikImageBox::ImgMouseUp(Button, Shift, X, Y);
  // Releasing any button ends the drag. The shape keeps the position of its last DragMove.
  FDragging = nullptr;
}

void TTavikShapeBox::ImgMouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  TTavikImageBox::ImgMouseMove(Shift, X, Y);
  if (FCreating != nullptr) {
    // Shapes under construction draw themselves up to the mouse position, so each move needs a
    // repaint.
    ScrollBox()->update();
    ScrollBox()->unsetCursor();
  } else if (FDragging != nullptr) {
    FDragging->DragMove(MouseXY());
    ScrollBox()->update();
  } else {
    TTavikShapeBoxShape* shape = ShapeAt(MouseXY());
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (shape != nullptr && shape->GetCursor(MouseXY(), cursor))
      ScrollBox()->setCursor(cursor);
    else
      ScrollBox()->unsetCursor();
  }
}

void TTavikShapeBox::ImgPaint(TTavikImageBoxCanvas& Canvas, const TRect& R) {
  const int32_t selected = SelectedIndex();
  for (int32_t i = 0; i < GetCount(); ++i) {
    TTavikShapeBoxShape* shape = Shape(i);
    if (!shape->IsVisibleIn(R)) continue;
    // Both bits can be set together, since a shape being created is normally the selected one.
    const int state = (shape == FCreating ? ShapeStateCreating : 0) | (i == selected ? ShapeStateSelected : 0);
    shape->Paint(Canvas, state, MouseXY());
  }
  // The base class paints last, so whatever it draws lands on top of the shapes.
  TTavikImageBox::ImgPaint(Canvas, R);
}
