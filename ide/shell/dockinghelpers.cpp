#include "ide/shell/dockinghelpers.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ide/controls/colors.h"
#include "ide/controls/component_tabstrip.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/fonthelpers.h"
#include "ide/ide_events.h"
#include "ide/widgets/gui_application.h"

namespace {

constexpr int SEPARATOR_WIDTH96 = 6;
constexpr int HOVER_INSET = 3;
constexpr int LAYOUT_VERSION = 1;

const TTavikComponentTheme& Theme() {
  EnsureTavikComponentTheme();
  return *TavikComponentTheme;
}

// Watches a tab strip for a press on its empty part followed by a move
// far enough to be a drag, then presses the site's header in its place and
// lets Qt's own dock drag follow the mouse from there.
class TStripDragger final : public QObject {
public:
  explicit TStripDragger(TTavikTabStrip* Strip) : QObject(Strip), FStrip(Strip) { Strip->installEventFilter(this); }

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        FPressed = mouse->button() == Qt::LeftButton &&
                   FStrip->HitTest(mouse->position().toPoint()) == TTavikTabStrip::EmptySpace;
        FPressAt = mouse->globalPosition().toPoint();
        FSite = nullptr;
        break;
      }
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (FSite != nullptr) return Hand(QEvent::MouseMove, mouse->globalPosition().toPoint());
        const QPoint moved = mouse->globalPosition().toPoint() - FPressAt;
        if (!FPressed || !(mouse->buttons() & Qt::LeftButton) ||
            FStrip->HitTest(mouse->position().toPoint()) != TTavikTabStrip::EmptySpace ||
            std::abs(moved.x()) <= TTavikDocking::StripDragThreshold ||
            std::abs(moved.y()) <= TTavikDocking::StripDragThreshold)
          break;
        return StartDrag(mouse->globalPosition().toPoint());
      }
      case QEvent::MouseButtonRelease:
        if (FSite != nullptr) Hand(QEvent::MouseButtonRelease, static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
        FPressed = false;
        FSite = nullptr;
        break;
      case QEvent::Leave:
        if (FSite == nullptr) FPressed = false;
        break;
      default:
        break;
    }
    return false;
  }

private:
  TTavikDockSite* SiteOfStrip() const {
    for (QWidget* w = FStrip->parentWidget(); w != nullptr; w = w->parentWidget())
      if (auto* site = dynamic_cast<TTavikDockSite*>(w)) return site;
    return nullptr;
  }

  bool StartDrag(const QPoint& Global) {
    FPressed = false;
    TTavikDockSite* site = SiteOfStrip();
    if (site == nullptr || !(site->features() & QDockWidget::DockWidgetMovable)) return false;
    site->SetHeaderVisible(true);
    if (site->layout() != nullptr) site->layout()->activate();
    FSite = site;
    // The header is pressed where the strip was, kept inside the header.
    QWidget* header = site->titleBarWidget();
    const QPoint at = header->mapTo(site, QPoint(std::clamp(site->mapFromGlobal(FPressAt).x(), 0, header->width() - 1),
                                                 header->height() / 2));
    FPressOffset = site->mapToGlobal(at) - FPressAt;
    QMouseEvent press(QEvent::MouseButtonPress, at, site->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(site, &press);
    return Hand(QEvent::MouseMove, Global);
  }

  // The strip's mouse event as the header would have it.
  bool Hand(QEvent::Type Type, const QPoint& Global) {
    if (FSite == nullptr) return false;
    const QPoint global = Global + FPressOffset;
    const QPoint at = FSite->mapFromGlobal(global);
    const Qt::MouseButtons buttons = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, at, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(FSite, &event);
    return true;
  }

  TTavikTabStrip* FStrip;
  QPointer<TTavikDockSite> FSite;
  bool FPressed = false;
  QPoint FPressAt, FPressOffset;
};

}  // namespace

// --- placing windows

QRect WorkAreaOf(const QWidget* Window) {
  QScreen* screen = Window != nullptr ? Window->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void CentreWindow(QWidget* Window, const QRect& Area) {
  QRect frame = Window->frameGeometry();
  frame.moveCenter(Area.center());
  // A window larger than the area shows its top left corner.
  frame.moveLeft(std::max(frame.left(), Area.left()));
  frame.moveTop(std::max(frame.top(), Area.top()));
  Window->move(frame.topLeft());
}

namespace {

class TFirstShowCentring final : public QObject {
public:
  TFirstShowCentring(QWidget* Window, QWidget* Over, bool OnScreen)
      : QObject(Window), FWindow(Window), FOver(Over), FOnScreen(OnScreen) {
    Window->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != FWindow || Event->type() != QEvent::Show) return false;
    const QWidget* over = FOver.isNull() ? nullptr : FOver->window();
    CentreWindow(FWindow, FOnScreen || over == nullptr || !over->isVisible() ? WorkAreaOf(over) : over->frameGeometry());
    deleteLater();
    FWindow->removeEventFilter(this);
    return false;
  }

private:
  QWidget* FWindow;
  QPointer<QWidget> FOver;
  bool FOnScreen;
};

}  // namespace

void CentreOnFirstShow(QWidget* Window, QWidget* Over, bool CentreOnScreen) {
  new TFirstShowCentring(Window, Over, CentreOnScreen);
}

// --- splitter

Qt::Edges TTavikDockSplitter::SideOf(const QWidget* Site) const {
  if (Site == nullptr || !Site->isVisible() || Site->window() != Main) return {};
  const QRect frame(Site->mapTo(Main, QPoint(0, 0)), Site->size());
  const int extent = Main->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, Main);
  const bool across = At.y() >= frame.top() && At.y() <= frame.bottom();
  const bool along = At.x() >= frame.left() && At.x() <= frame.right();
  if (across && At.x() < frame.left() && At.x() >= frame.left() - extent) return Qt::LeftEdge;
  if (across && At.x() > frame.right() && At.x() <= frame.right() + extent) return Qt::RightEdge;
  if (along && At.y() < frame.top() && At.y() >= frame.top() - extent) return Qt::TopEdge;
  if (along && At.y() > frame.bottom() && At.y() <= frame.bottom() + extent) return Qt::BottomEdge;
  return {};
}

void FitDockedWidth(QWidget* Form, const TTavikDockSplitter* Splitter, int ContentWidth) {
  auto* site = dynamic_cast<QDockWidget*>(Form->parentWidget());
  auto* main = site != nullptr ? dynamic_cast<QMainWindow*>(site->parentWidget()) : nullptr;
  if (Splitter == nullptr || main == nullptr || site->isFloating()) return;
  const Qt::Edges side = Splitter->SideOf(site);
  if (side != Qt::LeftEdge && side != Qt::RightEdge) return;
  const int frame = site->width() - Form->width();
  main->resizeDocks({site}, {ContentWidth + frame}, Qt::Horizontal);
}

// --- header

TTavikDockHeader::TTavikDockHeader(QDockWidget* Dock) : QWidget(Dock), FDock(Dock) {
  setToolTip("Use the mouse to drag and dock this window");
  QFont header = font();
  header.setPointSize(GetFontSize(Dock, 1));
  setFont(header);
}

QSize TTavikDockHeader::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(FDock->windowTitle()), fontMetrics().height());
}

void TTavikDockHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(Theme().ColorFrame));
  painter.setPen(ToQColor(Theme().ColorFont));
  painter.drawText(rect(), Qt::AlignCenter, FDock->windowTitle());
}

void TTavikDockHeader::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::ParentChange || Event->type() == QEvent::FontChange) {
    QFont header = font();
    const int size = GetFontSize(FDock, 1);
    if (header.pointSize() != size && size > 0) {
      header.setPointSize(size);
      setFont(header);
    }
  }
  QWidget::changeEvent(Event);
}

// --- style

TTavikDockStyle::TTavikDockStyle(int SeparatorWidth) : FSeparatorWidth(SeparatorWidth) {}

int TTavikDockStyle::pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const {
  if (Metric == PM_DockWidgetSeparatorExtent) return FSeparatorWidth;
  return QProxyStyle::pixelMetric(Metric, Option, Widget);
}

void TTavikDockStyle::drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                                  const QWidget* Widget) const {
  if (Element == CE_Splitter) {
    Painter->fillRect(Option->rect, ToQColor(Theme().ColorFrame));
    if (Option->state & State_MouseOver)
      Painter->fillRect(Option->rect.adjusted(HOVER_INSET, HOVER_INSET, -HOVER_INSET, -HOVER_INSET),
                        ToQColor(Theme().ColorActive));
    return;
  }
  QProxyStyle::drawControl(Element, Option, Painter, Widget);
}

// --- site

TTavikDockSite::TTavikDockSite(const std::string& Caption, QWidget* Form, QMainWindow* Main)
    : QDockWidget(QString::fromStdString(Caption), Main),
      FloatingSize(Form->testAttribute(Qt::WA_Resized) ? Form->size()
                                                        : Form->sizeHint().expandedTo(Form->minimumSizeHint())) {
  setWidget(Form);
  Form->installEventFilter(this);
  FHeader = new TTavikDockHeader(this);
  FNoHeader = new QWidget(this);
  FNoHeader->hide();
  setTitleBarWidget(FHeader);
  setFeatures(DockWidgetMovable | DockWidgetFloatable);
  QObject::connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    NotifyIDE(floating ? ETavikIDEEvent::DOCK_FLOATING : ETavikIDEEvent::DOCK_DOCKED, this);
  });
  QObject::connect(this, &QDockWidget::visibilityChanged, this, [this](bool) {
    if (MenuItem != nullptr) MenuItem->setChecked(!isHidden());
  });
}

void TTavikDockSite::SetHeaderVisible(bool Visible) {
  // An empty widget as the title bar hides Qt's own.
  setTitleBarWidget(Visible ? static_cast<QWidget*>(FHeader) : FNoHeader);
  FHeader->setVisible(Visible);
  FNoHeader->setVisible(!Visible);
}

bool TTavikDockSite::HeaderVisible() const { return titleBarWidget() == FHeader; }

bool TTavikDockSite::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != widget() || Event->type() != QEvent::Close || FFormClosing) return false;
  FFormClosing = true;
  QCloseEvent formClose;
  QApplication::sendEvent(widget(), &formClose);
  FFormClosing = false;
  Event->ignore();
  if (formClose.isAccepted()) close();
  return true;
}

void TTavikDockSite::closeEvent(QCloseEvent* Event) {
  QDockWidget::closeEvent(Event);
  if (MenuItem != nullptr) MenuItem->setChecked(false);
}

// --- docking

int DockSplitterWidth() { return gui::Scale96ToScreen(SEPARATOR_WIDTH96); }

TTavikDocking::TTavikDocking(QMainWindow* Main) : QObject(Main), FMain(Main) {
  auto* style = new TTavikDockStyle(DockSplitterWidth());
  style->setParent(this);
  FMain->setStyle(style);
  FMain->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  FMain->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  FMain->setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  FMain->installEventFilter(this);
}

TTavikDocking::~TTavikDocking() = default;

TTavikDockSite* TTavikDocking::MakeDockable(QWidget* Form, const std::string& Name, const std::string& Caption,
                                           QAction* Item) {
  auto* site = new TTavikDockSite(Caption, Form, FMain);
  // Fixed names: the stored state finds its docks by them.
  site->setObjectName(QString::fromStdString(Name));
  site->hide();
  site->MenuItem = Item;
  if (Item != nullptr) {
    Item->setCheckable(true);
    Item->setChecked(false);
    QObject::connect(Item, &QAction::triggered, site, [this, site](bool checked) {
      if (checked)
        ShowDockSite(site);
      else
        site->close();
    });
    QObject::connect(Item, &QObject::destroyed, site, [site] { site->MenuItem = nullptr; });
  }
  FSites.push_back(site);
  return site;
}

TTavikDockSite* TTavikDocking::Site(const std::string& Name) const {
  for (TTavikDockSite* site : FSites)
    if (site->objectName().toStdString() == Name) return site;
  return nullptr;
}

void TTavikDocking::ShowDockSite(TTavikDockSite* Site, bool Activate) {
  // A site the layout never placed would show as a bare child over the
  // main window's bars: it floats as a window of its form's size, and the
  // main window's layout knows it, so that it can be docked by dragging.
  if (!Site->isFloating() && FMain->dockWidgetArea(Site) == Qt::NoDockWidgetArea) {
    FMain->addDockWidget(Qt::RightDockWidgetArea, Site);
    Site->setFloating(true);
    Site->resize(Site->FloatingSize + (Site->sizeHint() - Site->widget()->sizeHint()));
    Site->NeedsCentering = true;
  }
  if (Site->NeedsCentering) {
    Site->NeedsCentering = false;
    if (Site->isFloating()) CentreWindow(Site, WorkAreaOf(FMain));
  }
  if (Site->isFloating()) {
    // On screen, also when the stored place lies outside every screen now.
    const QRect area = WorkAreaOf(Site);
    if (!area.intersects(Site->frameGeometry())) CentreWindow(Site, area);
  }
  Site->show();
  Site->raise();
  if (Activate) Site->activateWindow();
}

std::string TTavikDocking::SaveLayout() const {
  return (FMain->saveGeometry().toBase64() + ";" + FMain->saveState(LAYOUT_VERSION).toBase64()).toStdString();
}

bool TTavikDocking::LoadLayout(const std::string& Text) {
  const size_t split = Text.find(';');
  if (split == std::string::npos) return false;
  const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(Text.substr(0, split)));
  const QByteArray state = QByteArray::fromBase64(QByteArray::fromStdString(Text.substr(split + 1)));
  if (geometry.isEmpty() || state.isEmpty()) return false;
  if (!FMain->restoreGeometry(geometry)) return false;
  if (!FMain->restoreState(state, LAYOUT_VERSION)) return false;
  for (TTavikDockSite* site : FSites) {
    site->NeedsCentering = false;
    // A floating window mapped before the main window would end up under
    // it, out of sight while its View item is ticked: it shows after the
    // main window instead.
    if (!FMain->isVisible() && site->isFloating() && !site->isHidden()) {
      site->hide();
      FShowWithMain.push_back(site);
    }
  }
  return true;
}

void TTavikDocking::DefaultLayout() {
  TTavikDockSite* output = Site("Output");
  TTavikDockSite* functions = Site("FunctionList");
  TTavikDockSite* files = Site("FileBrowser");
  for (TTavikDockSite* site : FSites) {
    site->setFloating(false);
    site->hide();
    // The windows outside the default layout leave it: their next show
    // floats them centred, as on the first start.
    if (site != output && site != functions && site != files) {
      FMain->removeDockWidget(site);
      site->NeedsCentering = true;
    }
  }
  if (output != nullptr) FMain->addDockWidget(Qt::BottomDockWidgetArea, output);
  if (functions != nullptr) FMain->addDockWidget(Qt::LeftDockWidgetArea, functions);
  if (files != nullptr) FMain->addDockWidget(Qt::RightDockWidgetArea, files);
  for (TTavikDockSite* site : {output, functions, files})
    if (site != nullptr) {
      site->show();
      site->NeedsCentering = false;
    }
  if (output != nullptr) output->SetHeaderVisible(false);

  const int width = gui::Scale96ToScreen(DefaultWidth), height = gui::Scale96ToScreen(DefaultHeight);
  FMain->resize(width, height);
  const QRect area = FMain->screen() != nullptr ? FMain->screen()->availableGeometry() : QRect(0, 0, width, height);
  FMain->move(area.center() - QPoint(width / 2, height / 2));
  FMain->show();
  FMain->raise();
  FMain->activateWindow();
  // Each separator's middle goes to its place: the docks' sizes follow from
  // the window's size and its bars, whose heights are known before the
  // window has been laid out.
  const int half = FMain->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, FMain) / 2;
  const auto* status = FMain->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  const int bottom = height - (status != nullptr ? status->sizeHint().height() : 0);
  QList<QDockWidget*> across;
  QList<int> widths;
  if (functions != nullptr) {
    across << functions;
    widths << gui::Scale96ToScreen(DefaultLeft) - half;
  }
  if (files != nullptr) {
    across << files;
    widths << width - gui::Scale96ToScreen(DefaultRight) - half;
  }
  if (!across.isEmpty()) FMain->resizeDocks(across, widths, Qt::Horizontal);
  if (output != nullptr)
    FMain->resizeDocks({output}, {bottom - gui::Scale96ToScreen(DefaultBottom) - half}, Qt::Vertical);
}

void TTavikDocking::ResetLayout() {
  FMain->hide();
  FMain->showNormal();
  for (TTavikDockSite* site : FSites) {
    site->hide();
    site->setFloating(false);
    site->SetHeaderVisible(!FLocked);
  }
  DefaultLayout();
}

void TTavikDocking::SetLocked(bool Locked) {
  FLocked = Locked;
  for (TTavikDockSite* site : FSites) {
    site->setFeatures(Locked ? QDockWidget::NoDockWidgetFeatures
                             : QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    if (site->objectName() != "Output") site->SetHeaderVisible(!Locked);
  }
}

void TTavikDocking::MinimizeFloatingSites() {
  for (TTavikDockSite* site : FSites)
    if (site->isFloating() && site->isVisible() && site->MenuItem != nullptr && site->MenuItem->isChecked()) {
      site->HiddenByMinimize = true;
      site->hide();
    }
}

void TTavikDocking::RestoreFloatingSites() {
  for (TTavikDockSite* site : FSites)
    if (site->HiddenByMinimize) {
      site->HiddenByMinimize = false;
      site->show();
    }
}

void TTavikDocking::DragByStrip(TTavikTabStrip* Strip) { new TStripDragger(Strip); }

bool TTavikDocking::eventFilter(QObject* Watched, QEvent* Event) {
  // The show event comes before the main window is mapped: the windows
  // follow from the event loop, once it is.
  if (Watched == FMain && Event->type() == QEvent::Show && !FShowWithMain.empty())
    QTimer::singleShot(0, this, [this] {
      for (TTavikDockSite* site : std::exchange(FShowWithMain, {})) site->show();
    });
  // A double click on a separator between docks is told, never a drag.
  if (Watched == FMain && Event->type() == QEvent::MouseButtonDblClick) {
    const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
    if (FMain->childAt(at) == nullptr) {
      TTavikDockSplitter splitter{FMain, at};
      NotifyIDE(ETavikIDEEvent::DOCK_SPLITTER_DBLCLICK, &splitter);
      return true;
    }
  }
  return false;
}
