/*
 * Pairs a tab strip with one page widget per tab and shows the active page below the strip and a
 * coloured band. The strip keeps order, captions and active index; the Object of each entry is the
 * page, by which GetTab and IndexOf translate between the two. The strip's callbacks lead to the
 * Do methods, which switch or delete pages and raise the control's own events. ShowControl does
 * the switching, and page geometry comes from PlacePage.
 */
#include "ide/controls/component_tabcontrol.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>

#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_tabstrip.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/fonthelpers.h"
#include "ide/widgets/gui_application.h"

TTavikTab::TTavikTab(TTavikTabControl* TabControl) : QWidget(TabControl), FTabControl(TabControl) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTavikTab::paintEvent(QPaintEvent*) {
  // Opaque: what the page's controls leave (the corner between an editor's
  // scroll bars) is the page's to paint, or it would show whatever was on
  // screen there before.
  QPainter(this).fillRect(rect(), ToQColor(TavikComponentTheme->ColorFrame));
}

void TTavikTab::SetImageIndex(int Index) {
  const int tab = FTabControl->IndexOf(this);
  // A page that is not on the strip yet, such as one still in its constructor, has no tab to
  // change, so the call has no effect.
  if (tab >= 0) FTabControl->Tabs->SetImageIndex(tab, Index);
}

void TTavikTab::SetCaption(const std::string& Caption) {
  // The title is kept even without a tab, but AddTab replaces it with its own caption when it puts
  // the page on the strip.
  setWindowTitle(QString::fromStdString(Caption));
  const int tab = FTabControl->IndexOf(this);
  if (tab >= 0) FTabControl->Tabs->SetCaption(tab, Caption);
}

TTavikTabControl::TTavikTabControl(QWidget* Parent, TTabClass TabClass, const std::string& NewTabCaption,
                                   TTavikImageList* Images)
    : QWidget(Parent), NewTabCaption(NewTabCaption), FTabClass(std::move(TabClass)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  Tabs = new TTavikTabStrip(this);
  Tabs->Images = Images;
  Tabs->OnTabChanged = [this](TTavikTabStrip*) { DoTabChanged(); };
  // The empty caption makes AddTab use NewTabCaption.
  Tabs->OnTabPlusClick = [this](TTavikTabStrip*) { AddTab(""); };
  Tabs->OnTabMove = [this](TTavikTabStrip*, int From, int To) { DoTabMove(From, To); };
  Tabs->OnTabClose = [this](TTavikTabStrip*, int Index, bool& CanClose, bool& CanContinue) {
    DoTabClose(Index, CanClose, CanContinue);
  };
  Tabs->OnTabChangeQuery = [this](TTavikTabStrip*, int NewIndex, bool& CanChange) {
    DoTabChangeQuery(NewIndex, CanChange);
  };
  Tabs->OnContextPopup = [this](TTavikTabStrip*, const QPoint& At, bool& Handled) { DoContextPopup(At, Handled); };
  // Needs Tabs to exist. The height is then up to date, so the watch below does not ask for a call
  // at once.
  UpdateTabHeight();
  FImageSizeHandler = WatchCustomImageSize(this, [this](int) { UpdateTabHeight(); }, false);
}

TTavikTabControl::~TTavikTabControl() = default;

int TTavikTabControl::CalculateTabHeight() const {
  QFont font = this->font();
  font.setPointSize(GetFontSize(this, 0));
  const int text = QFontMetrics(font).height();
  const int image = ImageWidthForPPI(gui::ScreenPixelsPerInch());
  // The taller of image and text decides: image 16, text 20 and an unscaled margin of 8 give 28.
  return std::max(image, text) + gui::Scale96ToScreen(8);
}

void TTavikTabControl::UpdateTabHeight() {
  Tabs->TabHeight = CalculateTabHeight();
  // Called directly because the control's own size has not changed and Qt would send no resize
  // event. The handler does not read its event, so null will do.
  resizeEvent(nullptr);
  update();
}

void TTavikTabControl::PlacePage(TTavikTab* Page) {
  const int top = Tabs->TabHeight + BandHeight;
  // A control lower than strip and band together would give a negative height, hence the 0.
  Page->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TTavikTabControl::resizeEvent(QResizeEvent*) {
  Tabs->setGeometry(0, 0, width(), Tabs->TabHeight);
  // Hidden pages are placed too, so a page has its right size before it is shown.
  for (int i = 0; i < GetTabCount(); ++i) PlacePage(GetTab(i));
}

void TTavikTabControl::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange) UpdateTabHeight();
  QWidget::changeEvent(Event);
}

void TTavikTabControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(TavikComponentTheme->ColorFrame));
  painter.fillRect(QRect(0, Tabs->TabHeight, width(), BandHeight), ToQColor(TavikComponentTheme->ColorActive));
}

TTavikTab* TTavikTabControl::AddTab(const std::string& Caption) {
  TTavikTab* page = FTabClass ? FTabClass(this) : new TTavikTab(this);
  PlacePage(page);
  const int countBefore = GetTabCount();
  const std::string caption = Caption.empty() ? NewTabCaption : Caption;
  page->setWindowTitle(QString::fromStdString(caption));
  // The entry has to be on the strip before its index is selected, because DoTabChanged finds the
  // page through it.
  Tabs->AddTab({caption, page, -1});
  Tabs->SetTabIndex(GetTabCount() - 1);
  // The first tab may not change the strip's index, yet it is activated.
  if (countBefore == 0) {
    ShowControl(page);
    if (OnTabChange) OnTabChange(this, page);
  }
  return page;
}

void TTavikTabControl::DeleteTab(TTavikTab* Tab) { Tabs->DeleteTab(IndexOf(Tab)); }

TTavikTab* TTavikTabControl::GetTab(int Index) const {
  // Null for anything outside the strip lets GetTabAt and GetActiveTab pass on a hit code or index
  // unchecked.
  if (Index < 0 || Index >= GetTabCount()) return nullptr;
  // The cast holds because AddTab stores a TTavikTab here; an entry put on the strip another way
  // must do the same.
  return static_cast<TTavikTab*>(Tabs->Tab(Index).Object);
}

TTavikTab* TTavikTabControl::GetActiveTab() const { return GetTab(Tabs->TabIndex()); }

void TTavikTabControl::SetActiveTab(TTavikTab* Tab) {
  if (Tab != nullptr) Tabs->SetTabIndex(IndexOf(Tab));
}

int TTavikTabControl::GetTabCount() const { return Tabs->TabCount(); }
int TTavikTabControl::IndexOf(const TTavikTab* Tab) const { return Tabs->FindObject(Tab); }

TTavikTab* TTavikTabControl::GetTabAt(int X, int Y) const { return GetTab(Tabs->HitTest(QPoint(X, Y))); }

bool TTavikTabControl::IsEmptySpaceAt(int X, int Y) const {
  return Tabs->HitTest(QPoint(X, Y)) == TTavikTabStrip::EmptySpace;
}

void TTavikTabControl::MoveTab(int FromIndex, int ToIndex) { Tabs->MoveTab(FromIndex, ToIndex); }
void TTavikTabControl::SetDoubleClickAddsTab(bool Value) { Tabs->DoubleClickAddsTab = Value; }
void TTavikTabControl::SetMouseDragEnabled(bool Value) { Tabs->MouseDragEnabled = Value; }

void TTavikTabControl::SetShowCloseButtons(bool Value) {
  Tabs->ShowCloseButtons = Value;
  Tabs->update();
}

bool TTavikTabControl::IsClickingCloseButton() const { return Tabs->IsClickingCloseButton(); }

void TTavikTabControl::ShowControl(TTavikTab* Tab) {
  // A page that was moved to another parent is not this control's to show.
  if (Tab == nullptr || Tab->parentWidget() != this) return;
  for (int i = 0; i < GetTabCount(); ++i)
    if (GetTab(i) != Tab && GetTab(i)->isVisible()) GetTab(i)->hide();
  PlacePage(Tab);
  Tab->show();
  // Coming from DoTabChanged, the strip is already at this index; a direct call brings the strip
  // in line with the page.
  Tabs->SetTabIndex(IndexOf(Tab));
}

void TTavikTabControl::DoTabChanged() {
  TTavikTab* page = GetActiveTab();
  if (page != nullptr) ShowControl(page);
  if (OnTabChange) OnTabChange(this, page);
}

void TTavikTabControl::DoTabClose(int Index, bool& CanClose, bool& CanContinue) {
  TTavikTab* page = GetTab(Index);
  if (page == nullptr) return;
  if (OnTabClose) {
    OnTabClose(this, page, CanClose, CanContinue);
    // A refusal by the handler clears CanContinue as well as CanClose.
    CanContinue = CanClose;
  }
  if (!CanClose) return;
  // The handler has run by now, so it could still use the page; a pointer kept after this is
  // invalid. The strip's entry still holds the old pointer until this callback returns, so calling
  // DoTabChanged directly could reach the deleted page.
  delete page;
  // Once the strip has dropped the tab, show the page it activates.
  FQueued.Queue([this] { DoTabChanged(); });
}

void TTavikTabControl::DoTabChangeQuery(int NewIndex, bool& CanChange) {
  // Selecting the current tab again asks nobody and leaves CanChange as the strip set it.
  if (OnTabCanChange && NewIndex != Tabs->TabIndex()) OnTabCanChange(this, GetActiveTab(), GetTab(NewIndex), CanChange);
}

void TTavikTabControl::DoTabMove(int FromIndex, int ToIndex) {
  if (OnTabMoved && FromIndex != -1 && ToIndex != -1) OnTabMoved(this, FromIndex, ToIndex);
}

void TTavikTabControl::DoContextPopup(const QPoint& MousePos, bool& Handled) {
  // MousePos is in the strip's coordinates, so the strip does the mapping. The menu opens only
  // over a tab.
  if (PopupMenu != nullptr && Tabs->HitTest(MousePos) >= 0) PopupMenu->popup(Tabs->mapToGlobal(MousePos));
  // Set even where no menu opens, so the strip takes every such click as dealt with.
  Handled = true;
}
