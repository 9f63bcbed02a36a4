/*
 * Builds a DTM from points held as nodes of a tree list. The list is the only store: GetDTM
 * assembles a fresh DTM from it, in row order, for printing and finding. Clicks, drags and the
 * edit boxes change a node's Point, call Refresh for its caption and then Changed, which drops the
 * search matches and repaints. That matters because painting shows matches instead of the points
 * while there are any. Selecting a node fills the edit boxes through RefreshEdits, and FRefreshing
 * keeps that from being taken for typing.
 */
#include "ide/shell/tools/dtmeditor.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <charconv>

#include "core/base.h"
#include "geometry/box.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_menubar.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/dialog.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/imageviewer/component_imageboxcanvas.h"
#include "ide/shell/colorswatch.h"

namespace {

// Red is the lowest byte, so 0x00FFFF is red plus green, and 0xFFFF00 is green plus blue.
constexpr TColor Red = 0x0000FF, Yellow = 0x00FFFF, Aqua = 0xFFFF00;
// In the order of EEdit, since the constructor indexes captions and edits with the same number.
constexpr const char* EditCaptions[] = {"X", "Y", "Size", "Color", "Tolerance"};

// Succeeds only when the whole text is one number in range. "12a" stops at the "a" and fails, as
// do empty text, a leading space and a value too large for T. Value is written on success only, so
// callers can parse straight into a live field.
template <class T>
bool ParseNumber(std::string_view Text, T& Value, int Base = 10) {
  T v{};
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>) r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  else r = std::from_chars(Text.data(), Text.data() + Text.size(), v, Base);
  if (r.ec != std::errc() || r.ptr != Text.data() + Text.size() || Text.empty()) return false;
  Value = v;
  return true;
}

// Decimal, or hexadecimal after "$".
bool ParseInteger(std::string_view Text, int32_t& Value) {
  if (!Text.empty() && Text[0] == '$') {
    // Read as unsigned so that all eight hex digits fit: "$FFFFFFFF" becomes -1, where a signed
    // parse would report an overflow.
    uint32_t u = 0;
    if (!ParseNumber(Text.substr(1), u, 16)) return false;
    Value = static_cast<int32_t>(u);
    return true;
  }
  return ParseNumber(Text, Value);
}

// Gives the fewest digits that read back as the same float, so 0.1f shows as "0.1" and parsing the
// text again does not change the tolerance.
std::string ShortestFloat(float Value) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return std::string(buffer, r.ptr);
}

// Text that does not parse counts as 0, which leaves that axis unmoved in the offset dialog.
int32_t IntegerOr0(const std::string& Text) {
  int32_t v = 0;
  return ParseInteger(Text, v) ? v : 0;
}

}  // namespace

std::string DTMPointCaption(const TDTMPoint& P) {
  return Format("%d, %d, %s, %.1f, %d", P.X, P.Y, ColorToStr(TColor(P.Color)), P.Tolerance, P.AreaSize);
}

std::string ExtractDTMString(const std::string& Text) {
  const size_t first = Text.find('\'');
  if (first == std::string::npos) return Text;
  const std::string rest = Text.substr(first + 1);
  // Without a closing quote find returns npos, and substr then keeps the whole rest.
  return rest.substr(0, rest.find('\''));
}

// The single quotes let LoadDTM take this printed line back as it is, through ExtractDTMString.
std::string DTMSourceLine(const TDTM& DTM) { return "DTM := TDTM.CreateFromString('" + DTM.ToString() + "');"; }

TTavikDTMEditorNew::TTavikDTMEditorNew(TImageGetter GetImage) : TTavikToolForm(std::move(GetImage)) {
  setWindowTitle("DTM Editor");
  ShowMessage = [](const std::string& Text) { TavikMessageDlg("DTM Editor", Text); };

  auto* side = static_cast<QBoxLayout*>(SidePanel->layout());
  // New widgets go in front of the last three items already in the side layout. With 5 items the
  // list lands at index 2.
  int at = side->count() - 3;
  // The factory makes each node a TDTMPointNode; the static casts in Point, Selected and AddPoint
  // depend on it.
  PointList = new TTavikTreeView(SidePanel, [] { return new TDTMPointNode(); });
  PointList->SetFilterVisible(false);
  side->insertWidget(at++, PointList, 1);
  // After the insertion this index is the item that stood where the list is now: with 6 items,
  // index 3. It gives up its stretch so that the list gets the spare height.
  side->setStretch(side->count() - 3, 0);
  for (int i = 0; i < EDIT_COUNT; i++) {
    Edits[i] = new TTavikLabeledEdit(SidePanel);
    Edits[i]->SetCaption(EditCaptions[i]);
    Edits[i]->SetLabelMeasureText("Tolerance");
    Edits[i]->Edit->OnChange = [this, i](TTavikEdit*) { EditChanged(EEdit(i)); };
    side->insertWidget(at++, Edits[i]);
  }
  auto* findColor = new TTavikButton(SidePanel);
  findColor->SetCaption("Find Color");
  findColor->OnClick = [this](TTavikButton*) { FindColor(); };
  side->insertWidget(at++, findColor);

  AddButton("Find DTM", [this](TTavikButton*) { FindDTM(); });
  AddButton("Print DTM", [this](TTavikButton*) { PrintDTM(); });
  AddButton("Update Image", [this](TTavikButton*) { UpdateImage(); });
  AddButton("Clear Image", [this](TTavikButton*) { SetMatches({}, {}); });

  auto* menu = new QMenu(this);
  menu->addAction("Load", [this] {
    bool ok = false;
    const QString text = QInputDialog::getText(this, "Load DTM",
                                               "Enter DTM String (DTM will be normalized - Use offset to move)",
                                               QLineEdit::Normal, QString(), &ok);
    if (ok) LoadDTM(text.toStdString());
  });
  menu->addAction("Offset", [this] {
    QDialog dialog(this);
    dialog.setWindowTitle("Offset DTM");
    auto* form = new QFormLayout(&dialog);
    auto* x = new QLineEdit("0", &dialog);
    auto* y = new QLineEdit("0", &dialog);
    form->addRow("X Offset", x);
    form->addRow("Y Offset", y);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() == QDialog::Accepted)
      OffsetPoints(IntegerOr0(x->text().toStdString()), IntegerOr0(y->text().toStdString()));
  });
  menu->addAction("Print", [this] { PrintDTM(); });
  menu->addAction("Find", [this] { FindDTM(); });
  MenuBar->AddMenu("DTM", menu);

  auto* popup = new QMenu(this);
  popup->addAction("Delete Selected", [this] { DeleteSelected(); });
  popup->addSeparator();
  popup->addAction("Clear", [this] { ClearPoints(); });
  PointList->Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(PointList->Tree, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& P) {
    // Scroll areas report the menu position in viewport coordinates, so the viewport does the
    // mapping.
    popup->popup(PointList->Tree->viewport()->mapToGlobal(P));
  });
  PointList->SetOnSelectionChange([this](TTavikTreeView*) { RefreshEdits(); });
  ShowColorSwatchRows(
      *PointList, [](QTreeWidgetItem* Node) { return TColor(static_cast<TDTMPointNode*>(Node)->Point.Color); }, 1.25);
}

int TTavikDTMEditorNew::PointCount() const { return PointList->Tree->topLevelItemCount(); }

TTavikDTMEditorNew::TDTMPointNode* TTavikDTMEditorNew::Point(int Index) const {
  return static_cast<TDTMPointNode*>(PointList->Tree->topLevelItem(Index));
}

TTavikDTMEditorNew::TDTMPointNode* TTavikDTMEditorNew::Selected() const {
  return static_cast<TDTMPointNode*>(PointList->GetSelected());
}

TDTM TTavikDTMEditorNew::GetDTM() const {
  TDTM dtm;
  for (int i = 0; i < PointCount(); i++) dtm.AddPoint(Point(i)->Point);
  return dtm;
}

TColor TTavikDTMEditorNew::PixelAt(int32_t X, int32_t Y) const {
  return ColorAt(ImageBox->Background(), X, Y);
}

void TTavikDTMEditorNew::Changed() { SetMatches({}, {}); }

void TTavikDTMEditorNew::AddPoint(int32_t X, int32_t Y, TColor Color) {
  auto* node = static_cast<TDTMPointNode*>(PointList->AddNode(""));
  node->Point = {X, Y, int32_t(Color), 0, 0};
  node->Refresh();
  PointList->SetSelected(node);
  Changed();
}

TTavikDTMEditorNew::TDTMPointNode* TTavikDTMEditorNew::PointAt(int32_t X, int32_t Y) const {
  for (int i = 0; i < PointCount(); i++) {
    const TDTMPoint& p = Point(i)->Point;
    // A size of 0 counts as 1, so a point stays easy to grab. At (10, 20) it is hit for X 9 to 11
    // and Y 19 to 21; with size 5, for X 5 to 15.
    const int s = p.AreaSize > 0 ? p.AreaSize : 1;
    if (X >= p.X - s && X <= p.X + s && Y >= p.Y - s && Y <= p.Y + s) return Point(i);
  }
  return nullptr;
}

// Replaces both lists at once, so a caller that fills one clears the other, and two empty lists
// bring the points back into view.
void TTavikDTMEditorNew::SetMatches(TPointArray DTM, TPointArray Color) {
  DTMMatches = std::move(DTM);
  ColorMatches = std::move(Color);
  ImageBox->ScrollBox()->update();
}

void TTavikDTMEditorNew::RefreshEdits() {
  if (TDTMPointNode* node = Selected()) {
    // While this is set, EditChanged ignores changes to the boxes, which would otherwise be parsed
    // back into the node half way through the refill.
    FRefreshing = true;
    Edits[EDIT_X]->Edit->SetText(std::to_string(node->Point.X));
    Edits[EDIT_Y]->Edit->SetText(std::to_string(node->Point.Y));
    Edits[EDIT_COLOR]->Edit->SetText(ColorToStr(TColor(node->Point.Color)));
    Edits[EDIT_TOLERANCE]->Edit->SetText(ShortestFloat(node->Point.Tolerance));
    Edits[EDIT_SIZE]->Edit->SetText(std::to_string(node->Point.AreaSize));
    FRefreshing = false;
  }
  // Also runs with nothing selected, so that the old selection's circle is repainted away.
  Changed();
}

void TTavikDTMEditorNew::EditChanged(EEdit Which) {
  TDTMPointNode* node = Selected();
  const std::string& text = Edits[Which]->Edit->Text();
  // Empty text or a lone "$" is an entry still being typed; the node keeps its last value until
  // the text parses.
  if (FRefreshing || node == nullptr || text.empty() || text == "$") return;
  TDTMPoint& p = node->Point;
  bool ok = false;
  switch (Which) {
    case EDIT_X: ok = ParseInteger(text, p.X); break;
    case EDIT_Y: ok = ParseInteger(text, p.Y); break;
    case EDIT_SIZE: ok = ParseInteger(text, p.AreaSize); break;
    case EDIT_COLOR: ok = ParseInteger(text, p.Color); break;
    case EDIT_TOLERANCE: ok = ParseNumber(text, p.Tolerance); break;
    case EDIT_COUNT: break;
  }
  if (!ok) return;
  node->Refresh();
  Changed();
}

void TTavikDTMEditorNew::LoadDTM(const std::string& Text) {
  // Cleared before parsing, so a string that fails leaves an empty list.
  ClearPoints();
  const std::string text = ExtractDTMString(Text);
  TDTM dtm;
  try {
    dtm.FromString(text);
  } catch (const std::exception&) {
    ShowMessage("Invalid DTM String: " + text);
    return;
  }
  if (!dtm.Valid()) return;
  PointList->BeginUpdate();
  // Added in the DTM's own order, because row 0 is the main point.
  for (const TDTMPoint& p : dtm.Points) {
    auto* node = static_cast<TDTMPointNode*>(PointList->AddNode(""));
    node->Point = p;
    node->Refresh();
  }
  PointList->EndUpdate();
}

// Colours are kept, not sampled again as in a drag: (10, 20) moved by (-3, 5) becomes (7, 25) with
// its old colour.
void TTavikDTMEditorNew::OffsetPoints(int32_t DX, int32_t DY) {
  for (int i = 0; i < PointCount(); i++) {
    Point(i)->Point.X += DX;
    Point(i)->Point.Y += DY;
    Point(i)->Refresh();
  }
  Changed();
}

void TTavikDTMEditorNew::PrintDTM() { OutputLine(EOutputLineFlag::FOCUS, DTMSourceLine(GetDTM())); }

void TTavikDTMEditorNew::FindDTM() {
  TDTM dtm = GetDTM();
  SetMatches(ImageBox->FindDTM(dtm), {});
}

void TTavikDTMEditorNew::FindColor() {
  // Uses the point's own tolerance in RGB with equal channel weights. With no selection the
  // current matches stay.
  if (TDTMPointNode* node = Selected())
    SetMatches({}, ImageBox->FindColor(TColorTolerance{TColor(node->Point.Color), node->Point.Tolerance,
                                                       EColorSpace::RGB, {1, 1, 1}}));
}

void TTavikDTMEditorNew::DeleteSelected() {
  if (TDTMPointNode* node = Selected()) {
    // A drag still holding this node would make the next mouse move write to freed memory.
    if (DraggedPoint == node) DraggedPoint = nullptr;
    // Deleting a tree item also takes it out of its tree.
    delete node;
    PointList->ClearSelection();
    Changed();
  }
}

void TTavikDTMEditorNew::ClearPoints() {
  PointList->Clear();
  DraggedPoint = nullptr;
  Changed();
}

void TTavikDTMEditorNew::DoImgPaint(TTavikImageBox*, TTavikImageBoxCanvas& Canvas, const TRect&) {
  if (!DTMMatches.empty()) {
    Canvas.DrawCrossArray(DTMMatches, 10, DrawColor);
    return;
  }
  if (!ColorMatches.empty()) {
    Canvas.DrawPoints(ColorMatches, DrawColor);
    return;
  }
  if (PointCount() == 0) return;
  const auto box = [](const TDTMPoint& p) {
    // One more than the area size, so a point of size 0 still gets a visible box, reaching one
    // pixel to each side.
    const int s = p.AreaSize + 1;
    return TBox{p.X - s, p.Y - s, p.X + s, p.Y + s};
  };
  const TDTMPoint& main = Point(0)->Point;
  for (int i = 0; i < PointCount(); i++) {
    const TDTMPoint& p = Point(i)->Point;
    // The line goes first, so the point's box is blended over its end.
    if (i > 0) Canvas.DrawLine({main.X, main.Y}, {p.X, p.Y}, Red);
    Canvas.DrawBoxFilled(box(p), Yellow, 0.65f);
  }
  // The main point's box is blended twice, so it stands out.
  Canvas.DrawBoxFilled(box(main), Yellow, 0.65f);
  // The radius is 5 more than the box's half-width, which puts the ring outside the middle of each
  // side.
  if (TDTMPointNode* node = Selected()) Canvas.DrawCircle({node->Point.X, node->Point.Y}, node->Point.AreaSize + 6, Aqua);
}

void TTavikDTMEditorNew::DoImgMouseMove(TTavikImageBox* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  TTavikToolForm::DoImgMouseMove(Sender, Shift, X, Y);
  if (DraggedPoint != nullptr) {
    DraggedPoint->Point.X = X;
    DraggedPoint->Point.Y = Y;
    // A dragged point takes the colour of the pixel it is now on; its tolerance and size stay.
    DraggedPoint->Point.Color = int32_t(PixelAt(X, Y));
    DraggedPoint->Refresh();
    Changed();
  }
  // Worked out after the drag has moved the point, and kept for DoImgMouseDown, which uses it to
  // choose between grabbing and adding.
  FOverPoint = PointAt(X, Y) != nullptr;
  ImageBox->ScrollBox()->setCursor(FOverPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TTavikDTMEditorNew::DoImgMouseDown(TTavikImageBox*, Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X,
                                        int32_t Y) {
  if (Button != Qt::LeftButton) return;
  DraggedPoint = PointAt(X, Y);
  if (FOverPoint && DraggedPoint != nullptr) {
    PointList->SetSelected(DraggedPoint);
  } else if (!FOverPoint) {
    AddPoint(X, Y, PixelAt(X, Y));
    // Set by hand because no mouse move has come since the point was added. A second click on the
    // spot then selects the point and does not stack another on it.
    FOverPoint = true;
    ImageBox->ScrollBox()->setCursor(Qt::PointingHandCursor);
  }
}

void TTavikDTMEditorNew::DoImgMouseUp(TTavikImageBox*, Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t,
                                      int32_t) {
  if (Button != Qt::LeftButton || DraggedPoint == nullptr) return;
  DraggedPoint = nullptr;
  // The drag updated only the node and its caption; the edit boxes get the new position and colour
  // here.
  RefreshEdits();
}
