/*
 * Three controls show packages: a list, a details grid and a release history. The list and the
 * history keep their own data (FPackages, FRows) in step with the widget's rows, and their
 * delegates paint from that data by row number. The list's buttons are painted, not real widgets,
 * so ButtonRect serves drawing and hit testing alike, and the hover fields carry the result from
 * mouse moves to clicks. Both grids have no scroll bars: they fix their height to their content
 * and pass wheel turns to the scroll box around them.
 */
#include "ide/shell/packages/package_components.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "core/settings.h"
#include "ide/controls/component_images.h"
#include "core/vartype_string.h"
#include "target/platform/nativeinterface.h"

namespace {

const QColor SelectedRow(159, 180, 208), PlainRow(240, 240, 240), GridLine(0xCC, 0xCC, 0xCC),
    TitleRow(0xDE, 0xDE, 0xDE), Disabled(0x80, 0x80, 0x80);
constexpr int ButtonMargin = 10;
constexpr int ImageWidth96 = 36;  // the package image, drawn from its largest bitmap

// Increment is in points relative to the given font. Bold is set either way, so leaving it out
// turns a bold font back to normal.
QFont Sized(QFont Font, int Increment, bool Bold = false) {
  Font.setPointSizeF(Font.pointSizeF() + Increment);
  Font.setBold(Bold);
  return Font;
}

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Wheel turns over a grid scroll the scroll box the grid sits in.
void WheelToParent(QWidget* Grid, QWheelEvent* Event) {
  for (QWidget* w = Grid->parentWidget(); w; w = w->parentWidget())
    if (auto* area = dynamic_cast<QScrollArea*>(w)) {
      QScrollBar* bar = area->verticalScrollBar();
      // A usual wheel notch is 120, which moves the bar by 60; turning away from the user is
      // positive and so lowers the value.
      bar->setValue(bar->value() - Event->angleDelta().y() / 2);
      Event->accept();
      return;
    }
  // With no scroll box above, the event is left unhandled so that Qt can offer it to the parent.
  Event->ignore();
}

// UpdateRowHeights turns pixels into columns by the width of one letter, which only works for a
// fixed-width font; hence the monospace fallback and style hint.
QFont NotesFont(const QFont& GridFont) {
  QFont font = TavikEditorDefaultFontName.empty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                  : QFont(Q(TavikEditorDefaultFontName));
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(GridFont.pointSizeF());
  return font;
}

// Three pixels at 96 dpi, rounded and at least 1: 144 dpi gives 4.5 and so 5.
int CellPadding(const QWidget* W) { return std::max(1, static_cast<int>(3 * W->logicalDpiY() / 96.0 + 0.5)); }

}  // namespace

TPackageButtons PackageButtons(const TTavikPackage& Package) {
  // Tested before IsInstalled, since an installed package with an update would otherwise show "Up
  // to date". The delegate compares the caption with "Update" to draw it bold, so the two texts
  // must stay equal.
  if (Package.HasUpdate()) return {"Update", "Uninstall", true};
  if (Package.IsInstalled()) return {"Up to date", "Uninstall", false};
  return {"Install", "Custom Install", true};
}

TStringArray WrapNotes(const std::string& Text, int MaxColumns) {
  TStringArray lines;
  // A narrow grid can ask for zero or fewer columns; at least 1 makes sure each cut takes
  // something off the rest and the loop ends.
  const size_t width = static_cast<size_t>(std::max(1, MaxColumns));
  for (std::string rest : StringSplitLines(Text)) {
    while (rest.size() > width) {
      // Cuts after the last separator, which stays at the end of its line. With a width of 10,
      // "install the package" becomes "install ", "the " and "package". A word without a
      // separator, or with one only at its start, is cut at the width itself.
      size_t cut = rest.find_last_of(" \t-", width);
      cut = cut == std::string::npos || cut == 0 ? width : cut + 1;
      lines.push_back(rest.substr(0, cut));
      rest = rest.substr(cut);
    }
    lines.push_back(rest);
  }
  return lines;
}

// ---- TPackageListBox ----

class TPackageListBox::TDelegate final : public QStyledItemDelegate {
public:
  explicit TDelegate(TPackageListBox* List) : QStyledItemDelegate(List), FList(List) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {FList->viewport()->width(), FList->FRowHeight};
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // The row number leads to the package, so list rows and FPackages must keep the same order.
    const TTavikPackage* package = FList->PackageAt(Index.row());
    if (!package) return;
    const QRect r = Option.rect;
    Painter->save();
    // The colour follows currentRow and not the style's selection state, so it stays the same when
    // the list loses the focus.
    Painter->fillRect(r, Index.row() == FList->currentRow() ? SelectedRow : PlainRow);
    const QFont base = FList->font();
    const QRect image = FList->ImageRect(Index.row());
    FList->FImages.Draw(*Painter, image.left(), image.top(), 0, image.width());
    const int textX = r.left() + image.width() + 20;
    // The left edge of the buttons limits the width of the three text lines, so long names do not
    // run under them.
    const QRect right = FList->ButtonRect(Index.row(), true);
    Painter->setPen(Qt::black);
    Painter->setFont(Sized(base, 1, true));
    const int nameHeight = QFontMetrics(Painter->font()).height();
    Painter->drawText(QRect(textX, r.top() + 3, right.left() - textX, nameHeight), Qt::AlignLeft, Q(package->Name));
    Painter->setFont(Sized(base, -1));
    const int lineHeight = QFontMetrics(Painter->font()).height();
    Painter->drawText(QRect(textX, r.top() + 3 + nameHeight, right.left() - textX, lineHeight), Qt::AlignLeft,
                      Q("Latest Version: " + package->GetLatestVersion()));
    Painter->drawText(QRect(textX, r.top() + 3 + nameHeight + lineHeight, right.left() - textX, lineHeight),
                      Qt::AlignLeft, Q("Installed Version: " + package->GetInstalledVersion()));
    const TPackageButtons buttons = PackageButtons(*package);
    DrawButton(*Painter, FList->ButtonRect(Index.row(), true), buttons.Upper, buttons.UpperEnabled,
               FList->FHoverUpper == Index.row(), buttons.Upper == "Update");
    DrawButton(*Painter, FList->ButtonRect(Index.row(), false), buttons.Lower, true,
               FList->FHoverLower == Index.row(), false);
    Painter->restore();
  }

private:
  void DrawButton(QPainter& Painter, const QRect& Rect, const std::string& Caption, bool Enabled, bool Hot,
                  bool Bold) const {
    QStyleOptionButton option;
    // Must come first: it fills the rectangle, state and palette from the list, and the lines
    // below replace them with the button's own.
    option.initFrom(FList);
    option.rect = Rect;
    option.text = Q(Caption);
    option.state = QStyle::State_Raised;
    if (Enabled) option.state |= QStyle::State_Enabled;
    if (Hot && Enabled) option.state |= QStyle::State_MouseOver;
    option.palette.setColor(QPalette::ButtonText, Enabled ? QColor(Qt::black) : Disabled);
    Painter.setFont(Sized(FList->font(), -1, Bold));
    FList->style()->drawControl(QStyle::CE_PushButton, &option, &Painter, FList);
  }

  TPackageListBox* FList;
};

TPackageListBox::TPackageListBox(QWidget* Parent) : QListWidget(Parent) {
  FImages.RegisterResolutions({16, 24, 32});
  FImages.AddMultipleResolutions({LoadEmbeddedImage("IDE_14"), LoadEmbeddedImage("IDE_14_150"),
                                  LoadEmbeddedImage("IDE_14_200")});
  setItemDelegate(new TDelegate(this));
  // Without tracking, Qt sends moves only while a mouse button is down, and the hover that clicks
  // depend on would not be known.
  setMouseTracking(true);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Needed before the first AddPackage, which gives its item the row height measured here.
  Measure();
  connect(this, &QListWidget::currentRowChanged, [this](int Row) {
    // Passes on real changes only. The methods that remove rows set FLastSelected back to -1, so
    // choosing the same row number afterwards counts as a change.
    if (Row == FLastSelected) return;
    FLastSelected = Row;
    if (OnSelectionChange) OnSelectionChange(this);
  });
}

// The fields are destroyed before the base class clears its items; a row change signalled then
// would run the constructor's lambda on fields that are gone.
TPackageListBox::~TPackageListBox() { blockSignals(true); }

void TPackageListBox::Measure() {
  // Measured with larger fonts than paint uses: one point up instead of one down for the version
  // lines, two up instead of one for the name. The difference makes room for the gap above the
  // text.
  const QFontMetrics metrics(Sized(font(), 1));
  FButtonWidth = metrics.horizontalAdvance("Custom Install") + 10;
  FButtonHeight = metrics.height() + 4;
  FRowHeight = 2 * metrics.height() + QFontMetrics(Sized(font(), 2, true)).height();
}

void TPackageListBox::changeEvent(QEvent* Event) {
  QListWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) Measure();
  // Clears the highlight, because a disabled list gets no mouse moves that would do so.
  if (Event->type() == QEvent::EnabledChange) SetHover(-1, -1);
}

void TPackageListBox::AddPackage(std::unique_ptr<TTavikPackage> Package) {
  // The package goes in before its item, so a paint or selection change caused by the new row
  // already finds it.
  FPackages.push_back(std::move(Package));
  auto* item = new QListWidgetItem(Q(FPackages.back()->Name), this);
  item->setSizeHint({0, FRowHeight});
}

void TPackageListBox::RemovePackage(TTavikPackage* Package) {
  for (size_t i = 0; i < FPackages.size(); ++i)
    if (FPackages[i].get() == Package) {
      // Taking the item out can move the current row. Blocking keeps OnSelectionChange from firing
      // while items and packages are out of step, so the caller has to refresh what it shows for
      // the selection.
      blockSignals(true);
      // takeItem hands the item over to the caller, hence the delete. The package itself is freed
      // by the erase, after which the Package pointer is no longer valid.
      delete takeItem(static_cast<int>(i));
      FPackages.erase(FPackages.begin() + static_cast<std::ptrdiff_t>(i));
      setCurrentRow(-1);
      FLastSelected = -1;
      blockSignals(false);
      return;
    }
}

void TPackageListBox::ClearPackages() {
  blockSignals(true);
  clear();
  FPackages.clear();
  FLastSelected = -1;
  blockSignals(false);
}

TTavikPackage* TPackageListBox::PackageAt(int Row) const {
  // Row -1, which currentRow gives without a selection, yields null, so GetSelectedPackage is null
  // then.
  return Row >= 0 && Row < PackageCount() ? FPackages[static_cast<size_t>(Row)].get() : nullptr;
}

TTavikPackage* TPackageListBox::GetSelectedPackage() const { return PackageAt(currentRow()); }

QRect TPackageListBox::ButtonRect(int Row, bool Upper) const {
  const QListWidgetItem* it = item(Row);
  if (!it) return {};
  // In viewport coordinates, so the rectangle moves with scrolling. A missing row gives an empty
  // rectangle, which contains no point.
  const QRect row = visualItemRect(it);
  const int middle = row.top() + row.height() / 2;
  const int left = row.right() - ButtonMargin - FButtonWidth;
  // The buttons sit around the row's middle with two pixels between them. In a row 50 high with
  // buttons of 20, the upper one covers pixels 4 to 23 and the lower one 26 to 45.
  return Upper ? QRect(left, middle - 1 - FButtonHeight, FButtonWidth, FButtonHeight)
               : QRect(left, middle + 1, FButtonWidth, FButtonHeight);
}

// 36 pixels at 96 dpi, 45 at 120 and 54 at 144.
int TPackageListBox::ImageWidth() const { return static_cast<int>(ImageWidth96 * logicalDpiX() / 96.0 + 0.5); }

QRect TPackageListBox::ImageRect(int Row) const {
  const QListWidgetItem* it = item(Row);
  if (!it) return {};
  const QRect row = visualItemRect(it);
  const int width = ImageWidth();
  return {row.left() + 10, row.top() + (row.height() - width) / 2, width, width};
}

QRect TPackageListBox::UpperButtonRect(int Row) const { return ButtonRect(Row, true); }
QRect TPackageListBox::LowerButtonRect(int Row) const { return ButtonRect(Row, false); }

void TPackageListBox::SetHover(int Upper, int Lower) {
  // Mouse moves come in quick succession; only a change of button repaints the list.
  if (Upper == FHoverUpper && Lower == FHoverLower) return;
  FHoverUpper = Upper;
  FHoverLower = Lower;
  viewport()->update();
}

void TPackageListBox::mouseMoveEvent(QMouseEvent* Event) {
  QListWidget::mouseMoveEvent(Event);
  const QPoint p = Event->position().toPoint();
  // At most one of the two hover rows is set, and both are -1 away from the buttons, so a click on
  // the rest of a row only selects it.
  for (int row = 0; row < count(); ++row) {
    if (ButtonRect(row, true).contains(p)) return SetHover(row, -1);
    if (ButtonRect(row, false).contains(p)) return SetHover(-1, row);
  }
  SetHover(-1, -1);
}

void TPackageListBox::leaveEvent(QEvent* Event) {
  QListWidget::leaveEvent(Event);
  SetHover(-1, -1);
}

void TPackageListBox::mouseReleaseEvent(QMouseEvent* Event) {
  QListWidget::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  // The handler gets the list but no row. The press that came before has made the row under the
  // mouse current, so GetSelectedPackage names the package meant.
  if (FHoverUpper >= 0 && OnFirstButtonClick) OnFirstButtonClick(this);
  else if (FHoverLower >= 0 && OnSecondButtonClick) OnSecondButtonClick(this);
}

// ---- TPackageInfoGrid ----

TPackageInfoGrid::TPackageInfoGrid(QWidget* Parent) : QTableWidget(5, 2, Parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setSelectionMode(QAbstractItemView::NoSelection);
  setMouseTracking(true);
  setStyleSheet("QTableWidget { gridline-color: #CCCCCC; }");
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  horizontalHeader()->setStretchLastSection(true);
  QFont bold = font();
  bold.setBold(true);
  setColumnWidth(0, QFontMetrics(bold).horizontalAdvance("Package Information :::: "));
  // The row order is fixed: SetInfo writes rows 1 to 3, the homepage link is row 1 and the check
  // box sits in row 4. Moving a caption means changing those numbers too.
  const char* captions[] = {"Package Information", "Homepage", "Installed Version", "Latest Version",
                            "Automatically Update"};
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 2; ++column) {
      auto* cell = new QTableWidgetItem(column == 0 ? captions[row] : "");
      cell->setBackground(row == 0 ? GridLine : QColor(Qt::white));
      cell->setForeground(Qt::black);
      if (column == 0) cell->setFont(bold);
      setItem(row, column, cell);
    }
  }
  AutoUpdateBox = new QCheckBox(this);
  // The holder gives the box a left margin of 5 and keeps it from stretching over the cell; the
  // layout makes the holder its parent.
  auto* holder = new QWidget(this);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(5, 0, 0, 0);
  layout->addWidget(AutoUpdateBox);
  layout->addStretch();
  setCellWidget(4, 1, holder);
  connect(AutoUpdateBox, &QCheckBox::toggled, [this](bool Checked) {
    if (OnAutoUpdateChange) OnAutoUpdateChange(this, Checked);
  });
  FitHeight();
}

void TPackageInfoGrid::SetInfo(const std::string& Homepage, const std::string& Installed, const std::string& Latest) {
  item(1, 1)->setText(Q(Homepage));
  item(2, 1)->setText(Q(Installed.empty() ? "Not Installed" : Installed));
  item(3, 1)->setText(Q(Latest.empty() ? "Unknown" : Latest));
}

void TPackageInfoGrid::SetAutoUpdateChecked(bool Value) {
  // Puts back the earlier blocking state instead of plain false, so a caller that had already
  // blocked the box keeps it blocked.
  const bool blocked = AutoUpdateBox->blockSignals(true);
  AutoUpdateBox->setChecked(Value);
  AutoUpdateBox->blockSignals(blocked);
}

void TPackageInfoGrid::SetHomepageHover(bool Hover) {
  if (Hover == FHomepageHover) return;
  FHomepageHover = Hover;
  item(1, 1)->setForeground(Hover ? QColor(Qt::blue) : QColor(Qt::black));
}

void TPackageInfoGrid::mouseMoveEvent(QMouseEvent* Event) {
  QTableWidget::mouseMoveEvent(Event);
  const QModelIndex at = indexAt(Event->position().toPoint());
  // Outside the cells the index is invalid with row -1, which ends the hover.
  SetHomepageHover(at.row() == 1 && at.column() == 1);
}

void TPackageInfoGrid::leaveEvent(QEvent* Event) {
  QTableWidget::leaveEvent(Event);
  SetHomepageHover(false);
}

void TPackageInfoGrid::mouseReleaseEvent(QMouseEvent* Event) {
  QTableWidget::mouseReleaseEvent(Event);
  if (FHomepageHover && !item(1, 1)->text().isEmpty()) NativeInterface().OpenURL(item(1, 1)->text().toStdString());
}

void TPackageInfoGrid::FitHeight() {
  // The frame counts at top and bottom: five rows of 30 with a frame of 1 give 152.
  int height = 2 * frameWidth();
  for (int row = 0; row < rowCount(); ++row) height += rowHeight(row);
  setFixedHeight(height);
}

void TPackageInfoGrid::resizeEvent(QResizeEvent* Event) {
  QTableWidget::resizeEvent(Event);
  FitHeight();
}

void TPackageInfoGrid::wheelEvent(QWheelEvent* Event) { WheelToParent(this, Event); }

// ---- TPackageVersionGrid ----

class TPackageVersionGrid::TDelegate final : public QStyledItemDelegate {
public:
  explicit TDelegate(TPackageVersionGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const size_t row = static_cast<size_t>(Index.row());
    // Fill empties FRows before it sets the new row count, so the table can briefly have rows
    // without data.
    if (row >= FGrid->FRows.size()) return;
    const TRow& r = FGrid->FRows[row];
    const QRect rect = Option.rect.adjusted(3, 0, -3, 0);
    Painter->save();
    Painter->setPen(Qt::black);
    if (!r.Notes) {
      // Only the "(no versions)" row has no name among the title rows; it is drawn white with its
      // Text in place of the name.
      Painter->fillRect(Option.rect, r.Name.empty() ? QColor(Qt::white) : TitleRow);
      QFont bold = QApplication::font();
      bold.setBold(true);
      Painter->setFont(bold);
      const QString name = Q(r.Name.empty() ? r.Text : r.Name);
      Painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, name);
      QFont italic = QApplication::font();
      italic.setItalic(true);
      Painter->setFont(italic);
      // The age starts where the bold name and one blank end, so the width is measured with the
      // bold font although the italic one is now set.
      Painter->drawText(rect.adjusted(QFontMetrics(bold).horizontalAdvance(name + " "), 0, 0, 0),
                        Qt::AlignLeft | Qt::AlignVCenter, Q(r.AgeText));
    } else {
      Painter->fillRect(Option.rect, Qt::white);
      QFont notes = NotesFont(FGrid->font());
      // The underline marks the collapsed "View notes" as something to click.
      notes.setUnderline(!r.Expanded);
      Painter->setFont(notes);
      Painter->drawText(rect.adjusted(0, CellPadding(FGrid), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        Q(FGrid->RowText(Index.row())));
    }
    Painter->restore();
  }

private:
  TPackageVersionGrid* FGrid;
};

TPackageVersionGrid::TPackageVersionGrid(QWidget* Parent) : QTableWidget(0, 1, Parent) {
  setHorizontalHeaderLabels({"Package Version History"});
  QFont bold = font();
  bold.setBold(true);
  horizontalHeader()->setFont(bold);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setStyleSheet("QHeaderView::section { background: #CCCCCC; color: black; }");
  verticalHeader()->hide();
  setShowGrid(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setItemDelegate(new TDelegate(this));
}

void TPackageVersionGrid::Fill(const TTavikPackage& Package) {
  FRows.clear();
  for (const TTavikPackageVersion& version : Package.Versions) {
    if (version.IsBranch) break;  // releases come first
    // A release takes two rows, its title and then its notes: three releases fill rows 0 to 5,
    // with notes in 1, 3 and 5. The loop stops at the first branch, so a release listed after one
    // would not be shown.
    FRows.push_back({false, version.Name, version.AgeText, "", {}, false});
    FRows.push_back({true, "", "", StringTrim(version.Notes), {}, false});
  }
  if (FRows.empty()) FRows.push_back({false, "", "", "(no versions)", {}, false});
  setRowCount(static_cast<int>(FRows.size()));
  // Starts with one line per row; the notes have no wrapped Lines until the queued
  // UpdateRowHeights has run.
  for (int row = 0; row < rowCount(); ++row) setRowHeight(row, LineHeight());
  FitHeight();
  QueueRowHeights();
}

// The width is known once the layout settles: wrap then, once per burst of
// size changes (the timer goes with the grid).
void TPackageVersionGrid::QueueRowHeights() {
  if (FLayoutQueued) return;
  FLayoutQueued = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the update, so a width change that the update itself brings about can queue
    // another pass.
    FLayoutQueued = false;
    UpdateRowHeights();
  });
}

int TPackageVersionGrid::LineHeight() const {
  return QFontMetrics(NotesFont(font())).height() + CellPadding(this);
}

void TPackageVersionGrid::UpdateRowHeights() {
  const QFontMetrics metrics(NotesFont(font()));
  // A viewport of 400 pixels with letters 8 wide gives 50 - 2 = 48 columns; the two spare ones
  // allow for the cell's side margins. The inner max prevents a division by zero.
  const int maxColumns = viewport()->width() / std::max(1, metrics.horizontalAdvance('i')) - 2;
  bool first = true;
  for (size_t row = 0; row < FRows.size(); ++row) {
    TRow& r = FRows[row];
    if (!r.Notes) continue;
    r.Lines = WrapNotes(r.Text, maxColumns);
    // Every pass opens the first notes row and closes the others, so a width change also undoes
    // what the user opened or closed.
    r.Expanded = first;
    first = false;
    setRowHeight(static_cast<int>(row),
                 r.Expanded ? static_cast<int>(r.Lines.size()) * metrics.height() + CellPadding(this) : LineHeight());
  }
  FitHeight();
}

void TPackageVersionGrid::ToggleNotes(int Row) {
  // Title rows and the -1 that rowAt gives below the last row end here, so mouseReleaseEvent can
  // pass on any row.
  if (!IsNotesRow(Row)) return;
  TRow& r = FRows[static_cast<size_t>(Row)];
  r.Expanded = !r.Expanded;
  // Notes without lines still count as one line, so the row stays visible and can be clicked
  // again. Five lines of 16 with a padding of 3 give a height of 83.
  const int lines = r.Expanded ? std::max<int>(1, static_cast<int>(r.Lines.size())) : 1;
  setRowHeight(Row, lines * QFontMetrics(NotesFont(font())).height() + CellPadding(this));
  FitHeight();
}

bool TPackageVersionGrid::IsNotesRow(int Row) const {
  return Row >= 0 && Row < static_cast<int>(FRows.size()) && FRows[static_cast<size_t>(Row)].Notes;
}

bool TPackageVersionGrid::IsExpanded(int Row) const {
  return IsNotesRow(Row) && FRows[static_cast<size_t>(Row)].Expanded;
}

std::string TPackageVersionGrid::RowText(int Row) const {
  if (Row < 0 || Row >= static_cast<int>(FRows.size())) return "";
  const TRow& r = FRows[static_cast<size_t>(Row)];
  if (!r.Notes) return r.Name.empty() ? r.Text : r.Name + " " + r.AgeText;
  if (!r.Expanded) return "View notes";
  std::string text;
  // WrapNotes leaves the blank it cut after at the end of a line; it is trimmed here and the lines
  // are joined by breaks for drawing.
  for (const std::string& line : r.Lines) text += (text.empty() ? "" : "\n") + StringTrimRight(line);
  return text;
}

void TPackageVersionGrid::FitHeight() {
  // The header counts as well. There is no frame to add, as the constructor turned it off.
  int height = horizontalHeader()->height();
  for (int row = 0; row < rowCount(); ++row) height += rowHeight(row);
  setFixedHeight(height);
}

void TPackageVersionGrid::mouseReleaseEvent(QMouseEvent* Event) {
  QTableWidget::mouseReleaseEvent(Event);
  ToggleNotes(rowAt(Event->position().toPoint().y()));
}

void TPackageVersionGrid::resizeEvent(QResizeEvent* Event) {
  QTableWidget::resizeEvent(Event);
  // Only the width affects wrapping. FitHeight changes the height itself, and reacting to that
  // would queue pass after pass and keep closing opened notes.
  if (Event->oldSize().width() != Event->size().width() && !FRows.empty()) QueueRowHeights();
}

void TPackageVersionGrid::wheelEvent(QWheelEvent* Event) { WheelToParent(this, Event); }
