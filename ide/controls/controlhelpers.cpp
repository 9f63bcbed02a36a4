/*
 * Puts theme colours into widget palettes and builds box layouts without margins. The colours are
 * copied from the global theme at the time of the call, so a later theme change reaches a widget
 * only when it is coloured again.
 */
#include "ide/controls/controlhelpers.h"

#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"

// Changes two roles, for all colour groups, on a copy of the widget's palette; the other roles
// stay as they were.
void SetThemeColors(QWidget* Widget, TColor Background) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::Window, ToQColor(Background));
  palette.setColor(QPalette::WindowText, ToQColor(TavikComponentTheme->ColorFont));
  Widget->setPalette(palette);
  // A plain child widget does not paint its window colour unless this is on.
  Widget->setAutoFillBackground(true);
}

void SetThemePalette(QWidget* Widget) {
  const TTavikComponentTheme& theme = *TavikComponentTheme;
  QPalette palette = Widget->palette();
  // Both groups get the same colours, so the controls look alike whether or not their window is
  // active. Disabled text keeps the colours it had.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, ToQColor(theme.ColorFrame));
    palette.setColor(group, QPalette::Base, ToQColor(theme.ColorBackground));
    palette.setColor(group, QPalette::AlternateBase, ToQColor(theme.ColorControl));
    palette.setColor(group, QPalette::Button, ToQColor(theme.ColorControl));
    palette.setColor(group, QPalette::Highlight, ToQColor(theme.ColorActive));
    for (const QPalette::ColorRole text :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText, QPalette::PlaceholderText})
      palette.setColor(group, text, ToQColor(theme.ColorFont));
  }
  palette.setColor(QPalette::Disabled, QPalette::Window, ToQColor(theme.ColorFrame));
  palette.setColor(QPalette::Disabled, QPalette::Base, ToQColor(theme.ColorFrame));
  palette.setColor(QPalette::Disabled, QPalette::Button, ToQColor(theme.ColorFrame));
  Widget->setPalette(palette);
  Widget->setAutoFillBackground(true);
}

TColor BackgroundColorOf(const QWidget* Widget) {
  const QColor c = Widget->palette().color(QPalette::Window);
  // Packs red into the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x302010. Alpha is
  // dropped.
  return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QBoxLayout* TightBox(QBoxLayout::Direction Direction, QWidget* Owner) {
  auto* box = new QBoxLayout(Direction, Owner);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  return box;
}

QBoxLayout* AddFlowPanel(QWidget* Owner, QBoxLayout::Direction Flow, QWidget*& Panel) {
  Panel = new QWidget(Owner);
  // This installs a layout on Owner, which must not have one yet. The layout returned below is a
  // plain one and keeps the style's margins and spacing.
  TightBox(QBoxLayout::LeftToRight, Owner)->addWidget(Panel);
  return new QBoxLayout(Flow, Panel);
}
