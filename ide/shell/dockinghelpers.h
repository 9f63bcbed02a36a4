// Docking of the IDE's windows into the main window: the editor is the
// central widget, the others dock beside it or float, each with a themed
// header to drag it by; the arrangement is kept in General.Layout.
#pragma once

#include <QDockWidget>
#include <QProxyStyle>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class TTavikTabStrip;

// The width of the separators between docks, scaled to the screen; other
// windows' splitters take it to look the same.
int DockSplitterWidth();

// The dock's header: the caption centred, in the font one point larger
// than its parent's, theme colours 3 and 7, no buttons.
class TTavikDockHeader : public QWidget {
public:
  explicit TTavikDockHeader(QDockWidget* Dock);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  QDockWidget* FDock;
};

// Draws the separators between docks in theme colour 3, the hovered one
// with an inset in colour 4, and sizes them.
class TTavikDockStyle : public QProxyStyle {
public:
  explicit TTavikDockStyle(int SeparatorWidth);
  int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override;
  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override;

private:
  int FSeparatorWidth;
};

// The sender of DOCK_SPLITTER_DBLCLICK: the separator between docks that
// was double-clicked, known by the point of the click.
struct TTavikDockSplitter {
  QMainWindow* Main;
  QPoint At;  // in Main's coordinates
  // The side of Site's frame this separator runs along: Qt::LeftEdge,
  // RightEdge, TopEdge or BottomEdge, or no edge.
  Qt::Edges SideOf(const QWidget* Site) const;
};

// The answer of a docked window to a double-click on a separator (Splitter,
// the event's sender): a separator along its left or right side makes it as
// wide as ContentWidth needs; floating, undocked or any other separator
// leaves it alone.
void FitDockedWidth(QWidget* Form, const TTavikDockSplitter* Splitter, int ContentWidth);

// The work area of the screen Window is on (the primary screen's when it
// has none).
QRect WorkAreaOf(const QWidget* Window);
// Moves the top-level Window so that its frame is centred on Area, kept
// inside Area where it fits.
void CentreWindow(QWidget* Window, const QRect& Area);
// Centres Window on Over's frame (on Over's work area when CentreOnScreen)
// each time it is about to show for the first time; null Over stands for
// the primary screen.
void CentreOnFirstShow(QWidget* Window, QWidget* Over, bool CentreOnScreen);

class TTavikDockSite : public QDockWidget {
public:
  TTavikDockSite(const std::string& Caption, QWidget* Form, QMainWindow* Main);
  QWidget* Form() const { return widget(); }
  // The form's own size when it floats the first time: the size it gave
  // itself, else the size it prefers.
  QSize FloatingSize;
  QAction* MenuItem = nullptr;
  bool NeedsCentering = true;
  bool HiddenByMinimize = false;
  void SetHeaderVisible(bool Visible);
  bool HeaderVisible() const;

protected:
  void closeEvent(QCloseEvent* Event) override;
  // Closing the hosted form closes the site instead: the form's own close
  // handling runs, and when it agrees the site closes while the form stays
  // in it, ready for the next show.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TTavikDockHeader* FHeader;
  QWidget* FNoHeader;
  bool FFormClosing = false;
};

class TTavikDocking : public QObject {
public:
  explicit TTavikDocking(QMainWindow* Main);
  ~TTavikDocking() override;

  TTavikDockSite* MakeDockable(QWidget* Form, const std::string& Name, const std::string& Caption, QAction* Item);
  TTavikDockSite* Site(const std::string& Name) const;

  // Base64 of the window's geometry, ";", Base64 of its dock state.
  std::string SaveLayout() const;
  // False (nothing changed) for text that is not such a layout.
  bool LoadLayout(const std::string& Text);
  void DefaultLayout();
  void ResetLayout();
  void SetLocked(bool Locked);
  // Activate = false for a site a script brings up: it must not take the
  // keyboard from the window the script works on.
  void ShowDockSite(TTavikDockSite* Site, bool Activate = true);
  void MinimizeFloatingSites();
  void RestoreFloatingSites();
  // The empty part of the strip drags the dock site the strip sits in, as
  // its header would (the editor's and output's headers are hidden): a
  // press there and a move of more than 10 pixels both ways hand the drag
  // to the header, which is shown from then on. Nothing while the strip
  // sits in no site or the layout is locked.
  static void DragByStrip(TTavikTabStrip* Strip);
  static constexpr int StripDragThreshold = 10;
  // The default layout's positions, scaled from 96 PPI.
  static constexpr int DefaultWidth = 1200, DefaultHeight = 850, DefaultLeft = 250, DefaultRight = 950,
                       DefaultBottom = 500;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QMainWindow* FMain;
  std::vector<TTavikDockSite*> FSites;
  // Floating windows a stored layout shows, held back until the main
  // window shows.
  std::vector<TTavikDockSite*> FShowWithMain;
  bool FLocked = false;
};
