#include "ide/widgets/gui_comctrls.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>

#include "core/base.h"

namespace gui {

// --- TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner, new TBridged<QProgressBar>(this)) {
  SetBounds(0, 0, 100, 20);
  Bar()->setTextVisible(false);
  Apply();
}

void TProgressBar::Apply() {
  Bar()->setRange(FMin, FMax);
  Bar()->setValue(FPosition);
}

void TProgressBar::SetMin(int32_t v) {
  FMin = v;
  FMax = std::max(FMax, v);
  SetPosition(FPosition);
}

void TProgressBar::SetMax(int32_t v) {
  FMax = v;
  FMin = std::min(FMin, v);
  SetPosition(FPosition);
}

void TProgressBar::SetPosition(int32_t v) {
  FPosition = std::clamp(v, FMin, FMax);
  Apply();
}

bool TProgressBar::BarShowText() const { return Bar()->isTextVisible(); }
void TProgressBar::SetBarShowText(bool v) { Bar()->setTextVisible(v); }

void TProgressBar::StepIt() {
  const int64_t next = int64_t{FPosition} + Step;
  SetPosition(next > FMax ? FMin : static_cast<int32_t>(std::max<int64_t>(next, FMin)));
}

void TProgressBar::StepBy(int32_t delta) { SetPosition(static_cast<int32_t>(std::clamp<int64_t>(int64_t{FPosition} + delta, FMin, FMax))); }

// --- TTrackBar

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner, new TBridged<QSlider>(this)) {
  Slider()->setOrientation(Qt::Horizontal);
  Slider()->setRange(0, 10);
  Slider()->setPageStep(2);
  Slider()->setTickInterval(1);
  SetBounds(0, 0, 100, 25);
  ApplyTicks();
  QObject::connect(Slider(), &QSlider::valueChanged, [this] { Dispatch([this] { OnChange(this); }); });
}

int32_t TTrackBar::Frequency() const { return Slider()->tickInterval(); }
void TTrackBar::SetFrequency(int32_t v) { Slider()->setTickInterval(v); }
int32_t TTrackBar::LineSize() const { return Slider()->singleStep(); }
void TTrackBar::SetLineSize(int32_t v) { Slider()->setSingleStep(v); }
int32_t TTrackBar::PageSize() const { return Slider()->pageStep(); }
void TTrackBar::SetPageSize(int32_t v) { Slider()->setPageStep(v); }
int32_t TTrackBar::Min() const { return Slider()->minimum(); }
void TTrackBar::SetMin(int32_t v) { Slider()->setMinimum(v); }
int32_t TTrackBar::Max() const { return Slider()->maximum(); }
void TTrackBar::SetMax(int32_t v) { Slider()->setMaximum(v); }
int32_t TTrackBar::Position() const { return Slider()->value(); }
void TTrackBar::SetPosition(int32_t v) { Slider()->setValue(v); }
bool TTrackBar::Reversed() const { return Slider()->invertedAppearance(); }
void TTrackBar::SetReversed(bool v) { Slider()->setInvertedAppearance(v); }

ETrackBarOrientation TTrackBar::Orientation() const {
  return Slider()->orientation() == Qt::Horizontal ? ETrackBarOrientation::Horizontal : ETrackBarOrientation::Vertical;
}

void TTrackBar::SetOrientation(ETrackBarOrientation o) {
  if (o == Orientation()) return;
  Slider()->setOrientation(o == ETrackBarOrientation::Horizontal ? Qt::Horizontal : Qt::Vertical);
  // Turning the bar swaps its sides.
  SetBounds(Left(), Top(), Height(), Width());
}

void TTrackBar::SetTickMarks(ETickMark m) {
  FTickMarks = m;
  ApplyTicks();
}

void TTrackBar::SetTickStyle(ETickStyle s) {
  FTickStyle = s;
  ApplyTicks();
}

void TTrackBar::SetTick(int32_t value) {
  if (std::find(FTicks.begin(), FTicks.end(), value) == FTicks.end()) FTicks.push_back(value);
}

void TTrackBar::ApplyTicks() {
  static constexpr QSlider::TickPosition marks[] = {QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides};
  Slider()->setTickPosition(FTickStyle == ETickStyle::None ? QSlider::NoTicks : marks[static_cast<int>(FTickMarks)]);
}

// --- TCheckListBox

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner) {
  QObject::connect(List(), &QListWidget::itemChanged, [this](QListWidgetItem* item) {
    if (FDecorating) return;
    Dispatch([this, item] {
      const int32_t index = List()->row(item);
      const Qt::CheckState s = item->checkState();
      Mark(index).State = s == Qt::Checked ? ECheckBoxState::Checked
                          : s == Qt::PartiallyChecked ? ECheckBoxState::Grayed
                                                      : ECheckBoxState::Unchecked;
      OnClickCheck(this);
    });
  });
}

TCheckListBox::TMark& TCheckListBox::Mark(int32_t index) {
  Items().Get(index);  // the range check
  if (FMarks.size() < static_cast<size_t>(Count())) FMarks.resize(static_cast<size_t>(Count()));
  return FMarks[static_cast<size_t>(index)];
}

const TCheckListBox::TMark& TCheckListBox::Mark(int32_t index) const {
  static const TMark blank;
  const_cast<TCheckListBox*>(this)->Items().Get(index);
  return static_cast<size_t>(index) < FMarks.size() ? FMarks[static_cast<size_t>(index)] : blank;
}

void TCheckListBox::Decorate() {
  FMarks.resize(static_cast<size_t>(Count()));
  FDecorating = true;
  for (int32_t i = 0; i < List()->count(); ++i) {
    QListWidgetItem* item = List()->item(i);
    const TMark& m = FMarks[static_cast<size_t>(i)];
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
    if (AllowGrayed) flags |= Qt::ItemIsUserTristate;
    if (!m.Enabled) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(m.State == ECheckBoxState::Checked   ? Qt::Checked
                        : m.State == ECheckBoxState::Grayed ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
  }
  FDecorating = false;
}

ECheckBoxState TCheckListBox::State(int32_t index) const { return Mark(index).State; }

void TCheckListBox::SetState(int32_t index, ECheckBoxState state) {
  Mark(index).State = state;
  Decorate();
}

bool TCheckListBox::ItemEnabled(int32_t index) const { return Mark(index).Enabled; }

void TCheckListBox::SetItemEnabled(int32_t index, bool value) {
  Mark(index).Enabled = value;
  Decorate();
}

void TCheckListBox::Toggle(int32_t index) {
  const ECheckBoxState s = State(index);
  SetState(index, s == ECheckBoxState::Unchecked                  ? ECheckBoxState::Checked
                  : s == ECheckBoxState::Checked && AllowGrayed ? ECheckBoxState::Grayed
                                                                : ECheckBoxState::Unchecked);
}

void TCheckListBox::CheckAll(ECheckBoxState state, bool allowGrayed, bool allowDisabled) {
  for (int32_t i = 0; i < Count(); ++i) {
    TMark& m = Mark(i);
    if (!allowGrayed && m.State == ECheckBoxState::Grayed) continue;
    if (!allowDisabled && !m.Enabled) continue;
    m.State = state;
  }
  Decorate();
}

// --- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { SetAlign(EAlign::Client); }

TTabSheet::~TTabSheet() {
  if (FPageControl != nullptr) FPageControl->Remove(this);
}

void TTabSheet::SetPageControl(TPageControl* control) {
  if (control == FPageControl) return;
  if (FPageControl != nullptr) FPageControl->Remove(this);
  TWinControl::SetParent(control);
  if (control != nullptr) control->Insert(this);
}

void TTabSheet::SetParent(TWinControl* parent) {
  if (auto* pages = dynamic_cast<TPageControl*>(parent)) {
    SetPageControl(pages);
    return;
  }
  if (FPageControl != nullptr) FPageControl->Remove(this);
  TWinControl::SetParent(parent);
}

void TTabSheet::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  if (FPageControl != nullptr) FPageControl->SyncTabs();
}

void TTabSheet::SetTabVisible(bool value) {
  FTabVisible = value;
  if (FPageControl != nullptr) FPageControl->SyncTabs();
}

int32_t TTabSheet::TabIndex() const {
  if (!FTabVisible || FPageControl == nullptr) return -1;
  int32_t index = 0;
  for (const TTabSheet* page : FPageControl->FPages) {
    if (page == this) return index;
    if (page->FTabVisible) ++index;
  }
  return -1;
}

// --- TPageControl

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner), FBar(new QTabBar(FWidget)) {
  FBar->setDrawBase(true);
  SetBounds(0, 0, 200, 150);
  QObject::connect(FBar, &QTabBar::currentChanged, [this](int tab) {
    if (FSyncing) return;
    Dispatch([this, tab] { SetActiveTab(PageOfTab(tab)); });
  });
}

TPageControl::~TPageControl() {
  // The pages go with the control as its children; none calls back.
  for (TTabSheet* page : FPages) page->FPageControl = nullptr;
  FPages.clear();
  QObject::disconnect(FBar, nullptr, nullptr, nullptr);
}

TTabSheet* TPageControl::Tab(int32_t index) const {
  if (index < 0 || index >= TabCount()) RaiseTavikException("List index (%d) out of bounds", index);
  return FPages[static_cast<size_t>(index)];
}

int32_t TPageControl::IndexOfPage(const TTabSheet* sheet) const {
  const auto at = std::find(FPages.begin(), FPages.end(), sheet);
  return at == FPages.end() ? -1 : static_cast<int32_t>(at - FPages.begin());
}

TTabSheet* TPageControl::AddTab() {
  auto* sheet = new TTabSheet(this);
  sheet->SetPageControl(this);
  return sheet;
}

void TPageControl::Insert(TTabSheet* sheet) {
  sheet->FPageControl = this;
  FPages.push_back(sheet);
  if (FActive == nullptr) SetActiveTab(sheet);
  else sheet->SetVisible(false);
  SyncTabs();
}

void TPageControl::Remove(TTabSheet* sheet) {
  const int32_t index = IndexOfPage(sheet);
  if (index < 0) return;
  FPages.erase(FPages.begin() + index);
  sheet->FPageControl = nullptr;
  if (FActive == sheet) {
    FActive = nullptr;
    if (!FPages.empty()) SetActiveTab(FPages[static_cast<size_t>(std::min<int32_t>(index, TabCount() - 1))]);
  }
  SyncTabs();
}

TTabSheet* TPageControl::PageOfTab(int32_t tabIndex) const {
  for (TTabSheet* page : FPages)
    if (page->TabIndex() == tabIndex && tabIndex >= 0) return page;
  return nullptr;
}

void TPageControl::SetActiveTab(TTabSheet* sheet) {
  if (sheet == FActive || (sheet != nullptr && sheet->FPageControl != this)) return;
  bool allow = true;
  OnChanging(this, &allow);
  if (!allow) {
    SyncTabs();
    return;
  }
  TTabSheet* old = FActive;
  FActive = sheet;
  if (old != nullptr) {
    old->SetVisible(false);
    old->OnHide(old);
  }
  if (sheet != nullptr) {
    sheet->SetVisible(true);
    sheet->OnShow(sheet);
  }
  SyncTabs();
  OnChange(this);
}

void TPageControl::SetActiveTabIndex(int32_t tabIndex) { SetActiveTab(PageOfTab(tabIndex)); }

void TPageControl::SyncTabs() {
  FSyncing = true;
  while (FBar->count() > 0) FBar->removeTab(0);
  for (const TTabSheet* page : FPages)
    if (page->FTabVisible) FBar->addTab(QString::fromStdString(page->Caption()));
  FBar->setCurrentIndex(ActiveTabIndex());
  FBar->setVisible(FShowTabs);
  FSyncing = false;
  RequestLayout();
}

void TPageControl::SetShowTabs(bool value) {
  FShowTabs = value;
  SyncTabs();
}

void TPageControl::SetTabPosition(ETabPosition p) {
  FTabPosition = p;
  static constexpr QTabBar::Shape shapes[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest,
                                              QTabBar::RoundedEast};
  FBar->setShape(shapes[static_cast<int>(p)]);
  RequestLayout();
}

TRect TPageControl::ChildArea(int32_t width, int32_t height) {
  if (!FShowTabs) {
    FBar->setGeometry(0, 0, 0, 0);
    return {0, 0, width, height};
  }
  const QSize hint = FBar->sizeHint();
  switch (FTabPosition) {
    case ETabPosition::Bottom:
      FBar->setGeometry(0, height - hint.height(), width, hint.height());
      return {0, 0, width, height - hint.height()};
    case ETabPosition::Left:
      FBar->setGeometry(0, 0, hint.width(), height);
      return {hint.width(), 0, width, height};
    case ETabPosition::Right:
      FBar->setGeometry(width - hint.width(), 0, hint.width(), height);
      return {0, 0, width - hint.width(), height};
    default:
      FBar->setGeometry(0, 0, width, hint.height());
      return {0, hint.height(), width, height};
  }
}

TRect TPageControl::TabRect(int32_t tabIndex) const {
  const QRect r = FBar->tabRect(tabIndex).translated(FBar->pos());
  if (!r.isValid()) return {0, 0, 0, 0};
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

int32_t TPageControl::IndexOfTabAt(int32_t x, int32_t y) const { return FBar->tabAt(FBar->mapFrom(FWidget, QPoint(x, y))); }

// --- Status bar

void TStatusPanel::Assign(const TStatusPanel& o) {
  Alignment = o.Alignment;
  Text = o.Text;
  Width = o.Width;
  Changed();
}

void TStatusPanel::Changed() {
  if (FBar != nullptr) FBar->Invalidate();
}

TStatusPanels::~TStatusPanels() { Clear(); }

TStatusPanel* TStatusPanels::Add() {
  FItems.push_back(new TStatusPanel(FBar));
  if (FBar != nullptr) FBar->Invalidate();
  return FItems.back();
}

TStatusPanel* TStatusPanels::Item(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseTavikException("List index (%d) out of bounds", index);
  return FItems[static_cast<size_t>(index)];
}

void TStatusPanels::Assign(const TStatusPanels& other) {
  if (&other == this) return;
  Clear();
  for (const TStatusPanel* p : other.FItems) Add()->Assign(*p);
}

void TStatusPanels::Clear() {
  for (TStatusPanel* p : FItems) delete p;
  FItems.clear();
  if (FBar != nullptr) FBar->Invalidate();
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner), FPanels(new TStatusPanels(this)), FCanvas(new TCanvas) {
  SetBounds(0, 0, 200, FWidget->fontMetrics().height() + 6);
  SetAlign(EAlign::Bottom);
}

TStatusBar::~TStatusBar() {
  Detach();
  delete FPanels;
  delete FCanvas;
}

void TStatusBar::SetSimpleText(const std::string& text) {
  FSimpleText = text;
  Invalidate();
}

void TStatusBar::SetSimplePanel(bool value) {
  FSimplePanel = value;
  Invalidate();
}

int32_t TStatusBar::GetPanelIndexAt(int32_t x, int32_t y) {
  if (y < 0 || y >= Height() || x < 0) return -1;
  if (FSimplePanel) return x < Width() ? 0 : -1;
  int32_t left = 0;
  for (int32_t i = 0; i < FPanels->Count(); ++i) {
    // The last panel takes the rest of the bar.
    const int32_t right = i == FPanels->Count() - 1 ? Width() : left + FPanels->Item(i)->Width;
    if (x < right) return i;
    left = right;
  }
  return -1;
}

bool TStatusBar::HandleEvent(QEvent* event) {
  if (event->type() != QEvent::Paint) return TWinControl::HandleEvent(event);
  QPainter painter(FWidget);
  painter.fillRect(FWidget->rect(), FWidget->palette().window());
  painter.setPen(FWidget->palette().windowText().color());
  const int32_t h = Height();
  const auto draw = [&](int32_t left, int32_t right, int32_t alignment, const std::string& text) {
    static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    painter.drawText(QRect(left + 2, 0, std::max(0, right - left - 4), h),
                     horizontal[std::clamp(alignment, 0, 2)] | Qt::AlignVCenter, QString::fromStdString(text));
  };
  if (FSimplePanel) {
    draw(0, Width(), 0, FSimpleText);
    return true;
  }
  int32_t left = 0;
  for (int32_t i = 0; i < FPanels->Count(); ++i) {
    const TStatusPanel& p = *FPanels->Item(i);
    const int32_t right = i == FPanels->Count() - 1 ? Width() : left + p.Width;
    draw(left, right, p.Alignment, p.Text);
    if (i + 1 < FPanels->Count()) painter.drawLine(right - 1, 2, right - 1, h - 3);
    left = right;
  }
  return true;
}

}  // namespace gui
