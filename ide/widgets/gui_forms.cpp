/*
 * Keeps scroll ranges, runs form windows from show to close, and wraps Qt's file and colour
 * dialogs. A close request from the window system or from code goes through Close(), where
 * handlers may refuse it or choose the action. ShowModal() waits in a nested event loop that lives
 * on its stack; FModalLoop points to it so that Close() or the destructor can end the wait. The
 * dialogs likewise keep FShowing set only while their local Qt dialog is in use.
 */
#include "ide/widgets/gui_forms.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QScreen>

#include "core/base.h"
#include "ide/widgets/gui_application.h"

namespace gui {

// --- TScrollingWinControl

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TCustomControl(owner),
      FHorz(new TControlScrollBar(this, EScrollBarKind::Horizontal)),
      FVert(new TControlScrollBar(this, EScrollBarKind::Vertical)) {}

TScrollingWinControl::~TScrollingWinControl() {
  delete FHorz;
  delete FVert;
}

// The ranges reach the furthest right and bottom edges of the visible children: children at 10 and
// 50, 80 and 100 wide, give 150. With none visible both are 0.
void TScrollingWinControl::UpdateScrollbars() {
  if (!AutoScroll) return;
  int32_t right = 0, bottom = 0;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Control(i);
    if (!c->Visible()) continue;
    right = std::max(right, c->Left() + c->Width());
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  FHorz->Range = right;
  FVert->Range = bottom;
}

constexpr int32_t mrCancel = 2;

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
  FWidget->setWindowFlag(Qt::Window);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  Detach();
  // Runs while the form's own members still exist, but after its widget stopped sending it events.
  OnDestroy(this);
  if (FModalLoop != nullptr) FModalLoop->quit();
}

void TCustomForm::ApplyFlags() {
  Qt::WindowFlags flags = Qt::Window;
  switch (BorderStyle) {
    case EFormBorderStyle::None: flags |= Qt::FramelessWindowHint; break;
    case EFormBorderStyle::Dialog: flags = Qt::Dialog; break;
    case EFormBorderStyle::ToolWindow:
    case EFormBorderStyle::SizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  // The flags are built from nothing, so staying on top has to be carried over.
  if (FWidget->windowFlags() & Qt::WindowStaysOnTopHint) flags |= Qt::WindowStaysOnTopHint;
  // Qt hides a window when its flags are set, so a visible one must be shown again.
  const bool visible = FWidget->isVisible();
  FWidget->setWindowFlags(flags);
  if (visible) FWidget->show();
}

void TCustomForm::SetBorderStyle(EFormBorderStyle style) {
  BorderStyle = style;
  ApplyFlags();
}

bool TCustomForm::StayOnTop() const { return FWidget->windowFlags() & Qt::WindowStaysOnTopHint; }

void TCustomForm::SetStayOnTop(bool value) {
  const bool visible = FWidget->isVisible();
  FWidget->setWindowFlag(Qt::WindowStaysOnTopHint, value);
  if (visible) FWidget->show();
}

bool TCustomForm::Active() const { return FWidget->isActiveWindow(); }

void TCustomForm::SetActiveControl(TWinControl* control) {
  FActiveControl = control;
  if (control != nullptr && FWidget->isVisible()) control->SetFocus();
}

void TCustomForm::SetRestoredBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  FRestored = {left, top, left + width, top + height};
  SetBounds(left, top, width, height);
}

void TCustomForm::Show() {
  if (Position == EFormPosition::ScreenCenter || Position == EFormPosition::DesktopCenter ||
      Position == EFormPosition::MainFormCenter || Position == EFormPosition::OwnerFormCenter ||
      Position == EFormPosition::WorkAreaCenter) {
    const TWorkArea area = ScreenWorkArea();
    SetBounds(area.Left + (area.Width - Width()) / 2, area.Top + (area.Height - Height()) / 2, Width(), Height());
  }
  SetVisible(true);
  Width();  // places the children before the first paint
  OnShow(this);
  // Read after OnShow, so that a handler can still choose the control that gets the focus.
  if (FActiveControl != nullptr) FActiveControl->SetFocus();
}

void TCustomForm::ShowOnTop() {
  Show();
  FWidget->raise();
  FWidget->activateWindow();
}

void TCustomForm::EnsureVisible(bool moveToTop) {
  Show();
  if (moveToTop) FWidget->raise();
}

int32_t TCustomForm::ShowModal() {
  // A second run would overwrite the pointer to the outer loop, which could then no longer be
  // ended.
  if (FModalLoop != nullptr) RaiseTavikException("Cannot make a visible window modal");
  ModalResult = 0;
  // Set before Show(), as Qt applies a new modality only when the window is next shown.
  FWidget->setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  FModalLoop = &loop;
  // The loop may outlive the form when a handler frees it: keep the result.
  int32_t result = 0;
  loop.exec();
  // A form freed during the loop must not be touched again; the call then returns 0.
  if (IsLive(this)) {
    FModalLoop = nullptr;
    FWidget->setWindowModality(Qt::NonModal);
    result = ModalResult;
  }
  return result;
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  OnCloseQuery(this, &canClose);
  return canClose;
}

void TCustomForm::Close() {
  // FClosing makes a Close() from inside an OnClose handler return at once.
  if (FClosing || !CloseQuery()) return;
  FClosing = true;
  ECloseAction action = ECloseAction::Hide;
  OnClose(this, &action);
  FClosing = false;
  if (action == ECloseAction::None) return;
  // A modal form closed without a result reports cancel, while one set by a handler is kept.
  if (FModalLoop != nullptr && ModalResult == 0) ModalResult = mrCancel;
  if (action == ECloseAction::Minimize) {
    FWidget->showMinimized();
  } else {
    SetVisible(false);
    OnHide(this);
  }
  if (FModalLoop != nullptr) FModalLoop->quit();
  // Deletion waits for the queue because this method, and perhaps an event handler of the form, is
  // still on the stack.
  if (action == ECloseAction::Free)
    QueueAsyncCall([](void* form) { delete static_cast<TCustomForm*>(form); }, this, this);
}

void TCustomForm::SetMenuBar(QWidget* bar) {
  FMenuBar = bar;
  if (bar != nullptr) bar->setParent(FWidget);
  RequestLayout();
}

// Also places the menu bar, so it lies right after each layout. The result holds edges, not a
// size: a bar 22 high in a 320x240 client gives {0, 22, 320, 240}, which leaves 218 for the
// children.
TRect TCustomForm::ChildArea(int32_t width, int32_t height) {
  if (FMenuBar == nullptr || FMenuBar->isHidden()) return {0, 0, width, height};
  const int32_t h = FMenuBar->sizeHint().height();
  FMenuBar->setGeometry(0, 0, width, h);
  return {0, h, width, height};
}

bool TCustomForm::HandleEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Close:
      // The window system asks; the form decides, and hides itself.
      event->ignore();
      Close();
      return true;
    case QEvent::WindowActivate: OnActivate(this); break;
    case QEvent::WindowDeactivate: OnDeactivate(this); break;
    case QEvent::WindowStateChange: OnWindowStateChange(this); break;
    default: break;
  }
  return TScrollingWinControl::HandleEvent(event);
}

// --- Dialogs

void TCommonDialog::Close() {
  if (FShowing != nullptr) FShowing->close();
}

TFileDialog::TFileDialog(TComponent* owner) : TCommonDialog(owner), FFiles(new TStringList), FHistory(new TStringList) {}

TFileDialog::~TFileDialog() {
  delete FFiles;
  delete FHistory;
}

bool TFileDialog::Execute() {
  QFileDialog dialog;
  FShowing = &dialog;
  dialog.setWindowTitle(QString::fromStdString(Title));
  dialog.setDirectory(QString::fromStdString(InitialDir));
  if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));
  // "Text|*.txt|All|*" pairs become Qt's "Text (*.txt)" lines.
  QStringList filters;
  const QStringList parts = QString::fromStdString(Filter).split('|');
  // Steps by pairs and drops an unpaired last part. "Text|*.txt;*.md" becomes "Text (*.txt *.md)",
  // since Qt separates patterns by spaces.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) dialog.selectNameFilter(filters[FilterIndex - 1]);
  }
  dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
  dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode((Options & TOpenDialog::ofAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  if (Width > 0 && Height > 0) dialog.resize(Width, Height);
  OnShow(this);
  const bool ok = dialog.exec() == QDialog::Accepted;
  // Cleared before OnClose, so a handler calling Close() does not reach the finished dialog.
  // FileName, FFiles and FilterIndex still hold their old values there, and keep them on cancel.
  FShowing = nullptr;
  OnClose(this);
  if (!ok) return false;
  FFiles->Clear();
  for (const QString& f : dialog.selectedFiles()) FFiles->Add(f.toStdString());
  if (FFiles->Count() > 0) FileName = FFiles->Get(0);
  // FilterIndex counts from 1; a filter not in the list gives -1 + 1 = 0.
  FilterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

TColorDialog::TColorDialog(TComponent* owner) : TCommonDialog(owner), FCustomColors(new TStringList) {}
TColorDialog::~TColorDialog() { delete FCustomColors; }

bool TColorDialog::Execute() {
  QColorDialog dialog(ToQColor(Color));
  FShowing = &dialog;
  OnShow(this);
  const bool ok = dialog.exec() == QDialog::Accepted;
  FShowing = nullptr;
  OnClose(this);
  // Changes only on accept, and after OnClose has run.
  if (ok) Color = FromQColor(dialog.selectedColor());
  return ok;
}

}  // namespace gui
