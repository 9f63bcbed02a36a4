// A control that tells Qt it is opaque gets nothing painted behind it: it
// must paint its whole box itself, or the screen keeps there what was shown
// before (after docks move: pieces of a neighbour's filter box in a tree's
// scroll-bar corner, a caption seen twice; black around the tool buttons). Rendered over a colour no
// control uses, the way the screen is painted, no pixel of it may remain.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <functional>

#include "ide/controls/component_edit.h"
#include "ide/controls/component_tabcontrol.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_toolbar.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/controlhelpers.h"

namespace {

// Pixels of Host still in the stale colour after it and its children paint.
int StalePixels(QWidget& Host) {
  Host.show();
  QApplication::processEvents();
  const QColor stale(255, 0, 255);
  QImage image(Host.size(), QImage::Format_RGB32);
  image.fill(stale);
  Host.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == stale;
  return n;
}

TEST(OpaquePaint, ControlsPaintAllTheyCover) {
  EnsureTavikComponentTheme();
  const struct {
    const char* Name;
    std::function<QWidget*(QWidget*)> Make;
  } controls[] = {
      {"labeled edit",
       [](QWidget* Host) {
         auto* edit = new TTavikLabeledEdit(Host);
         edit->SetCaption("Search:");
         edit->SetLabelMeasureText("Location:");
         return edit;
       }},
      {"tree view", [](QWidget* Host) { return new TTavikTreeView(Host); }},
      {"tab page",
       [](QWidget* Host) {
         auto* tabs = new TTavikTabControl(Host, nullptr, "Untitled");
         tabs->AddTab();
         return tabs;
       }},
      {"tool bar",
       [](QWidget* Host) {
         auto* bar = new TTavikToolbar(nullptr, Host);
         bar->AddButton(0, "Run", nullptr);
         return bar;
       }},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.Name);
    QWidget host;
    SetThemeColors(&host, TavikComponentTheme->ColorFrame);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(control.Make(&host));
    host.resize(300, 200);
    EXPECT_EQ(StalePixels(host), 0);
  }
}

}  // namespace
