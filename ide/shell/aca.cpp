/*
 * Collects colours that the user clicks on an image, works out one best colour with tolerance and
 * multipliers for them, and shows where it matches. A change to the list runs CalculateBestColor,
 * which writes its result into the edits; the searches read the edits back, so values typed by
 * hand count too. A search fills either Points or MatchMatrix and empties the other, and
 * DoImgPaint draws whichever is filled. RepeatSearch uses the same pair to run the last search
 * again after a new image or colour space. Colour lists are stored as text in an ini file and read
 * by the same parser as the clipboard.
 */
#include "ide/shell/aca.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QInputDialog>
#include <QMenu>
#include <charconv>
#include <unordered_set>

#include "core/base.h"
#include "core/env.h"
#include "core/ini.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_menubar.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_treeview.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/imageviewer/component_imageboxcanvas.h"
#include "ide/imageviewer/component_imageboxzoom.h"
#include "ide/shell/colorswatch.h"
#include "target/finders/bestcolor.h"

namespace {

// Caption is what the button shows and what ColorSpace() compares with, while Name goes into
// copied text. They differ for DeltaE, which scripts spell DELTAE.
struct TSpaceButton {
  const char* Caption;
  EColorSpace Space;
  const char* Name;  // the enumeration's own name, for script text
};
constexpr std::array<TSpaceButton, 5> SpaceButtons = {{{"RGB", EColorSpace::RGB, "RGB"},
                                                       {"HSL", EColorSpace::HSL, "HSL"},
                                                       {"HSV", EColorSpace::HSV, "HSV"},
                                                       {"LCH", EColorSpace::LCH, "LCH"},
                                                       {"DeltaE", EColorSpace::DELTAE, "DELTAE"}}};

constexpr std::array<const char*, 5> EditCaptions = {"Best Color", "Best Tolerance", "Best Multiplier[0]",
                                                     "Best Multiplier[1]", "Best Multiplier[2]"};
// Indexes into Edits and EditCaptions, so the order must match. MULTIPLIER_EDIT is 2 and stands
// for the first of three: adding 0 to 2 gives the edits 2, 3 and 4.
enum { COLOR_EDIT, TOLERANCE_EDIT, MULTIPLIER_EDIT };

constexpr const char* ColorsKey = "Colors";
// The colour is kept as a number in the node's data, so ColorOf need not parse the row's text.
constexpr int ColorRole = Qt::UserRole + 1;

// The cast matters: clipboard text is UTF-8, its bytes above 127 can be negative as char, and the
// character tests are undefined for such values.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// 0 when Text is not a whole integer; "$" hexadecimal accepted.
int64_t IntegerOf(std::string_view text) {
  int64_t value = 0;
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    text.remove_prefix(1);
    base = 16;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used up: "$FF" gives 255, but "12x" and a lone "$" give 0.
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : 0;
}

// The decimal point whatever the locale; 0 when Text is not a number.
float NumberOf(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : 0;
}

TColor ColorOf(const TTavikTreeNode* node) { return node->data(0, ColorRole).toUInt(); }

}  // namespace

// Picks the numbers out of any text and skips everything else, so a list may come with brackets,
// commas or words: "[255, $00FF00]" gives 255 and 65280. Only "$" marks hexadecimal; "0x10" reads
// as 0 and 10. Order and duplicates are kept.
TColorArray ParseColorText(std::string_view text) {
  TColorArray colors;
  size_t i = 0;
  while (i < text.size()) {
    const bool negative = text[i] == '-';
    size_t start = i + (negative ? 1 : 0);
    const bool hex = start < text.size() && text[start] == '$';
    if (hex) ++start;
    size_t end = start;
    while (end < text.size() && (hex ? IsHex(text[end]) : IsDigit(text[end]))) ++end;
    // No digits followed, so just one character is skipped. In "--5" or "$$5" the second sign is
    // then looked at afresh as the possible start of a number.
    if (end == start) {
      ++i;
      continue;
    }
    // 64 bits wide so that values just above the 32-bit limit can be recognised and refused; still
    // longer runs of digits make from_chars report an error.
    uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data() + start, text.data() + end, value, hex ? 16 : 10);
    // "-0" is still zero; any other negative number is out of range.
    if (error == std::errc() && value <= 0xFFFFFFFFu && (!negative || value == 0))
      colors.push_back(static_cast<TColor>(value));
    // Steps over the whole run even if its value was refused. 4294967296 therefore adds nothing,
    // instead of a colour made from its last digits.
    i = end;
  }
  return colors;
}

// The comma after the last colour does no harm, since ParseColorText passes over separators.
std::string ColorSetText(const TColorArray& colors) {
  std::string text;
  for (TColor c : colors) text += ColorToStr(c) + ",";
  return text;
}

std::string FoundMatchesText(size_t count) { return Format("Found %.0n matches", static_cast<double>(count)); }

std::string ColorToleranceLiteral(const std::string& color, const std::string& tolerance, EColorSpace space,
                                  const std::array<std::string, 3>& m) {
  std::string name = "RGB";
  for (const TSpaceButton& b : SpaceButtons)
    if (b.Space == space) name = b.Name;
  // The colour goes through StrToColor and back, which gives it one uniform spelling. Tolerance
  // and multipliers are pasted exactly as they stand in the edits, so an empty edit leaves an
  // empty place in the result.
  return Format("[%s, %s, %s, [%s, %s, %s]]", ColorToStr(StrToColor(color)), tolerance, "EColorSpace." + name, m[0],
                m[1], m[2]);
}

// Keeps just the file name. Each operation opens the ini file anew, so no contents are held
// between calls; every set is a section with a single key.
TAcaColorSets::TAcaColorSets(std::string fileName) : FFileName(std::move(fileName)) {}

TStringArray TAcaColorSets::Names() const { return TTavikIniFile(FFileName).ReadSections(); }

TColorArray TAcaColorSets::Load(const std::string& name) const {
  return ParseColorText(TTavikIniFile(FFileName).ReadString(name, ColorsKey, ""));
}

void TAcaColorSets::Save(const std::string& name, const TColorArray& colors) const {
  TTavikIniFile ini(FFileName);
  ini.WriteString(name, ColorsKey, ColorSetText(colors));
}

void TAcaColorSets::Delete(const std::string& name) const {
  TTavikIniFile ini(FFileName);
  ini.EraseSection(name);
}

// The explicit type selects the constructor that takes an image getter. That one builds the whole
// window before this body runs, so ImageBox exists by the time the supplier is used.
TTavikACA::TTavikACA(TScriptSupplier supplier) : TTavikACA(TImageGetter(nullptr)) {
  ScriptSupplier = std::move(supplier);
  // The supplier fills the box itself; the getter then has nothing to hand over.
  GetImage = [this]() -> TTavikImage* {
    // Returning null makes UpdateImage keep what the supplier has just put into the box.
    // DoImageUpdated still follows, so an active search is repeated on the new picture.
    if (ScriptSupplier) ScriptSupplier(*ImageBox);
    return nullptr;
  };
}

TTavikACA::TTavikACA(TImageGetter IDESupplier) : TTavikToolForm(std::move(IDESupplier)) {
  setWindowTitle("Auto Color Aid");

  ColorsMenu = new QMenu(this);
  ColorsMenu->setStyle(TavikMenuStyle());
  ColorsMenu->addAction("Clear Color List", [this] { SetColors({}); });
  ColorsMenu->addAction("Add Colors From Clipboard", [this] { AddFromClipboard(); })->setShortcut(Qt::CTRL | Qt::Key_V);
  ColorsMenu->addSeparator();
  QMenu* load = ColorsMenu->addMenu("Load Colors");
  ColorsMenu->addAction("Save Colors ...", [this] { AskAndSaveColors(); });
  QMenu* remove = ColorsMenu->addMenu("Delete Colors");
  ColorsMenu->addSeparator();
  ColorsMenu->addAction("Copy Best Color", [this] { CopyBestColor(); })->setShortcut(Qt::CTRL | Qt::Key_C);
  // Both submenus are filled again each time the menu opens, so sets saved or deleted meanwhile
  // show up correctly.
  QObject::connect(ColorsMenu, &QMenu::aboutToShow, this, [this, load, remove] {
    FillSetMenu(load, &TTavikACA::LoadColors);
    FillSetMenu(remove, &TTavikACA::DeleteColors);
  });
  MenuBar->AddMenu("Colors", ColorsMenu);

  QAction* circle = new QAction("Load HSL Circle", ImageMenu);
  QObject::connect(circle, &QAction::triggered, this, [this] {
    bool ok = false;
    const QString text = QInputDialog::getText(this, "Tavik - ACA", "HSL Circle Radius?", QLineEdit::Normal, QString(), &ok);
    bool isInteger = false;
    const int radius = text.toInt(&isInteger);
    // Cancelled input and text that is not a whole number are dropped without a message;
    // LoadHSLCircle turns away zero and negative values.
    if (ok && isInteger) LoadHSLCircle(radius);
  });
  // Inserted before the present first action, so it stands above "Load Image".
  ImageMenu->insertAction(ImageMenu->actions().value(0), circle);

  // The tool's controls go above the side panel's closing stretch.
  auto* side = static_cast<QBoxLayout*>(SidePanel->layout());
  // The base form leaves six items in the layout, so this is 6 - 3 = 3, the index of the stretch.
  // Each insertion at at++ then pushes the stretch, the divider and the buttons down.
  int at = side->count() - 3;
  ColorList = new TTavikTreeView(SidePanel);
  ColorList->SetFilterVisible(false);
  side->insertWidget(at++, ColorList, 1);
  // With the list inserted there are 7 items and the stretch has moved to 7 - 3 = 4. Doing this
  // before the insertion would hit the wrong item.
  side->setStretch(side->count() - 3, 0);  // the list takes the free height instead
  ColorSpaceGroup = new TTavikLabeledToggleButtonGroup(SidePanel);
  ColorSpaceGroup->SetCaption("Color Space");
  for (const TSpaceButton& b : SpaceButtons) ColorSpaceGroup->ButtonGroup->AddButton(b.Caption);
  side->insertWidget(at++, ColorSpaceGroup);
  for (size_t i = 0; i < Edits.size(); ++i) {
    Edits[i] = new TTavikLabeledEdit(SidePanel);
    Edits[i]->SetCaption(EditCaptions[i]);
    // All five edits measure their labels with the same text, so the labels get one common width.
    Edits[i]->SetLabelMeasureText(EditCaptions[MULTIPLIER_EDIT]);
    side->insertWidget(at++, Edits[i]);
  }
  FindColorButton = AddButton("Find Color", [this](TTavikButton*) { FindColorClick(); });
  ClearImageButton = AddButton("Clear Image", [this](TTavikButton*) { ClearImageClick(); });
  MatchColorButton = AddButton("Match Color", [this](TTavikButton*) { MatchColorClick(); });
  UpdateImageButton = AddButton("Update Image", [this](TTavikButton*) { UpdateImage(); });

  ColorList->OnChange = [this](TTavikTreeView*) { ListChanged(); };
  ColorList->SetOnSelectionChange([this](TTavikTreeView* list) {
    // The selection can also become empty, in which case the last colour stays in the zoom panel.
    if (TTavikTreeNode* node = list->GetSelected()) ZoomPanel->ShowColor(ColorOf(node));
  });
  ColorList->AddKeyEventHandler(Qt::Key_Delete, Qt::NoModifier, [](TTavikTreeView* list, int& key, Qt::KeyboardModifiers) {
    list->DeleteSelected();
    // Marks the key as used, in the same way as FormKeyDown.
    key = 0;
  });
  ShowColorSwatchRows(*ColorList, ColorOf, 1.5);

  ColorListMenu = new QMenu(this);
  ColorListMenu->setStyle(TavikMenuStyle());
  ColorListMenu->addAction("Delete Selected", [this] { ColorList->DeleteSelected(); });
  ColorListMenu->addSeparator();
  ColorListMenu->addAction("Clear", [this] { SetColors({}); });
  ColorListMenu->addAction("Add From Clipboard", [this] { AddFromClipboard(); });
  ColorListMenu->addSeparator();
  ColorListMenu->addAction("Save ...", [this] { AskAndSaveColors(); });
  QMenu* listLoad = ColorListMenu->addMenu("Load");
  QMenu* listDelete = ColorListMenu->addMenu("Delete");
  QObject::connect(ColorListMenu, &QMenu::aboutToShow, this, [this, listLoad, listDelete] {
    FillSetMenu(listLoad, &TTavikACA::LoadColors);
    FillSetMenu(listDelete, &TTavikACA::DeleteColors);
  });
  ColorList->Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scrolling view Qt gives this position relative to the viewport, so it is mapped from
  // there; mapping from the tree itself would be off by its frame and header.
  QObject::connect(ColorList->Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    ColorListMenu->popup(ColorList->Tree->viewport()->mapToGlobal(At));
  });

  ColorSpaceGroup->ButtonGroup->OnChange = [this](TTavikToggleButtonGroup*) {
    // The order matters: the search reads the edits, so they must hold the values for the new
    // colour space first.
    CalculateBestColor();
    RepeatSearch();
  };
}

TColorArray TTavikACA::GetColors() const {
  TColorArray colors;
  colors.reserve(ColorList->GetCount());
  for (int i = 0; i < ColorList->GetCount(); ++i) colors.push_back(ColorOf(ColorList->GetNode(i)));
  return colors;
}

// Marks on the image belong to the former colours, so they are removed instead of being searched
// for again.
void TTavikACA::ListChanged() {
  CalculateBestColor();
  ClearImageClick();
}

void TTavikACA::SetColors(const TColorArray& colors) {
  // Clearing the tree resets it without a removal of rows: an emptied list
  // is reported here.
  const bool emptied = colors.empty() && ColorList->GetCount() > 0;
  ColorList->BeginUpdate();
  ColorList->Clear();
  // Keeps the first of equal colours and the given order: 5, 7, 5 becomes 5, 7.
  std::unordered_set<TColor> seen;
  for (TColor c : colors)
    if (seen.insert(c).second) ColorList->AddNode(ColorToStr(c))->setData(0, ColorRole, c);
  ColorList->EndUpdate();
  if (emptied) ListChanged();
}

void TTavikACA::AddColors(const TColorArray& colors) {
  ColorList->BeginUpdate();
  for (TColor c : colors) {
    // Read again for every colour, so a value that occurs twice in the input is found in the list
    // the second time and added once.
    const TColorArray have = GetColors();
    if (std::find(have.begin(), have.end(), c) == have.end()) ColorList->AddNode(ColorToStr(c))->setData(0, ColorRole, c);
  }
  ColorList->EndUpdate();
}

void TTavikACA::AddColor(TColor color) { AddColors({color}); }

// Falls back to RGB when no button is selected or the caption is unknown.
EColorSpace TTavikACA::ColorSpace() const {
  const std::string caption = ColorSpaceGroup->ButtonGroup->GetSelectedName();
  for (const TSpaceButton& b : SpaceButtons)
    if (caption == b.Caption) return b.Space;
  return EColorSpace::RGB;
}

// Reads the edits and not the list, so a search uses what is on screen. Text that is not a number
// counts as 0.
TColorTolerance TTavikACA::GetBestColor() const {
  TColorTolerance result;
  result.Color = static_cast<TColor>(IntegerOf(Edits[COLOR_EDIT]->Edit->Text()));
  result.Tolerance = NumberOf(Edits[TOLERANCE_EDIT]->Edit->Text());
  result.ColorSpace = ColorSpace();
  for (size_t i = 0; i < 3; ++i) result.Multipliers[i] = NumberOf(Edits[MULTIPLIER_EDIT + i]->Edit->Text());
  return result;
}

void TTavikACA::CalculateBestColor() {
  const TColorArray colors = GetColors();
  if (colors.empty()) {
    // Without colours there is no best colour, and stale values would otherwise be used by the
    // next search.
    for (TTavikLabeledEdit* e : Edits) e->Edit->Clear();
    return;
  }
  // The leading :: is required: inside the class the name GetBestColor finds the member without
  // parameters, and the call would not compile.
  const TBestColor best = ::GetBestColor(ColorSpace(), colors);
  Edits[COLOR_EDIT]->Edit->SetText(ColorToStr(best.Color));
  // The searches read this text back, so they work with the rounded value: 12.34567 is used as
  // 12.346.
  Edits[TOLERANCE_EDIT]->Edit->SetText(Format("%.3f", static_cast<double>(best.Tolerance)));
  for (size_t i = 0; i < 3; ++i)
    Edits[MULTIPLIER_EDIT + i]->Edit->SetText(Format("%.3f", static_cast<double>(best.Mods[i])));
}

void TTavikACA::SetImage(TTavikImage* image) { ImageBox->SetImage(image, true); }

void TTavikACA::Repaint() {
  ImageBox->update();
  ImageBox->ScrollBox()->update();
}

void TTavikACA::FindColorClick() {
  // Emptied first because only one kind of result may exist at a time; painting and repeating
  // check Points before the matrix.
  MatchMatrix = {};
  Points = ImageBox->FindColor(GetBestColor());
  ImageBox->SetStatus(FoundMatchesText(Points.size()));
  Repaint();
}

void TTavikACA::MatchColorClick() {
  Points = {};
  // Scales the scores to the range 0 to 1, so the heatmap uses its full span whatever the raw
  // values are.
  MatchMatrix = NormMinMax(ImageBox->MatchColor(GetBestColor()), 0, 1);
  Repaint();
}

void TTavikACA::ClearImageClick() {
  // A matrix of empty rows counts as nothing to clear. The early return avoids repainting when no
  // marks are shown.
  const bool anyCell = !MatchMatrix.empty() && !MatchMatrix.front().empty();
  if (Points.empty() && !anyCell) return;
  Points = {};
  MatchMatrix = {};
  Repaint();
}

void TTavikACA::RepeatSearch() {
  // The results themselves tell which search ran last. A colour search without matches leaves both
  // empty, so nothing is repeated after it.
  if (!Points.empty()) FindColorClick();
  else if (!MatchMatrix.empty()) MatchColorClick();
}

void TTavikACA::DoImageUpdated() { RepeatSearch(); }

void TTavikACA::DoImgPaint(TTavikImageBox*, TTavikImageBoxCanvas& canvas, const TRect&) {
  // DrawColor is read at paint time, so choosing another colour in the menu needs a repaint but no
  // new search.
  if (!Points.empty()) canvas.DrawPoints(Points, DrawColor);
  else if (!MatchMatrix.empty()) canvas.DrawHeatmap(MatchMatrix);
}

void TTavikACA::DoImgMouseDown(TTavikImageBox*, Qt::MouseButton button, Qt::KeyboardModifiers, int32_t x, int32_t y) {
  const QImage& image = ImageBox->Background();
  // A click may land beside the picture, and reading a pixel there would be out of range, so the
  // position is checked first.
  if (button != Qt::LeftButton || !image.valid(x, y)) return;
  AddColor(ColorAt(image, x, y));
}

// Ctrl+C is left alone while a text edit has the focus, so that selected text can still be copied
// from it. Ctrl+V is taken everywhere in the window, even from an edit. All other keys go to the
// base form, which handles F5.
void TTavikACA::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  const bool ctrl = shift & Qt::ControlModifier;
  if (ctrl && key == Qt::Key_V) {
    AddFromClipboard();
    key = 0;
  } else if (ctrl && key == Qt::Key_C && dynamic_cast<TTavikEdit*>(QApplication::focusWidget()) == nullptr) {
    CopyBestColor();
    key = 0;
  } else {
    TTavikToolForm::FormKeyDown(key, shift);
  }
}

void TTavikACA::CopyBestColor() {
  std::array<std::string, 3> mods;
  for (size_t i = 0; i < 3; ++i) mods[i] = Edits[MULTIPLIER_EDIT + i]->Edit->Text();
  const std::string text = ColorToleranceLiteral(Edits[COLOR_EDIT]->Edit->Text(), Edits[TOLERANCE_EDIT]->Edit->Text(),
                                                 ColorSpace(), mods);
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TTavikACA::AddFromClipboard() { AddColors(ParseColorText(QApplication::clipboard()->text().toStdString())); }

TAcaColorSets TTavikACA::ColorSets() const { return TAcaColorSets(TavikEnv::DataPath + "aca.ini"); }

void TTavikACA::SaveColors(const std::string& name) { ColorSets().Save(name, GetColors()); }
// Replaces the list on screen, while DeleteColors touches the file alone and leaves the list as it
// is.
void TTavikACA::LoadColors(const std::string& name) { SetColors(ColorSets().Load(name)); }
void TTavikACA::DeleteColors(const std::string& name) { ColorSets().Delete(name); }

void TTavikACA::AskAndSaveColors() {
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, "Auto Color Aid", "Save under what name?", QLineEdit::Normal, QString(), &ok);
  if (ok) SaveColors(name.toStdString());
}

// The member pointer lets one routine serve both loading and deleting. Each action captures name
// by value, because the loop's reference is gone by the time the user clicks.
void TTavikACA::FillSetMenu(QMenu* menu, void (TTavikACA::*choose)(const std::string&)) {
  menu->clear();
  for (const std::string& name : ColorSets().Names())
    menu->addAction(QString::fromStdString(name), [this, choose, name] { (this->*choose)(name); });
}

void TTavikACA::LoadHSLCircle(int32_t radius) {
  if (radius <= 0) return;
  // Old marks are cleared before the picture changes, as they refer to positions in the previous
  // image.
  ClearImageClick();
  // The square just holds the circle: radius 100 gives 200 by 200 pixels with the centre at (100,
  // 100).
  auto* image = new TTavikImage(radius * 2, radius * 2);
  image->DrawHSLCircle({radius, radius}, radius);
  SetImage(image);
}
