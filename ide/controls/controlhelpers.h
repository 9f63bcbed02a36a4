// Small pieces the controls share: theme colours on plain widgets, finding
// children by class, and box layouts without margins.
#pragma once

#include <QBoxLayout>
#include <QWidget>
#include <vector>

#include "image/colormath.h"

// The direct children of Parent that are of class T, in child order (the
// controls declare no Qt meta-objects, so findChildren cannot tell them).
template <class T>
std::vector<T*> ChildrenOfClass(const QWidget* Parent) {
  std::vector<T*> found;
  for (QObject* child : Parent->children())
    if (auto* t = dynamic_cast<T*>(child)) found.push_back(t);
  return found;
}

// Fills a widget's background with a theme colour and sets its text colour.
void SetThemeColors(QWidget* Widget, TColor Background);
// The theme's colours for the platform's own controls in Widget and its
// children (edits, lists, check boxes, push buttons): panel, text, field
// and selection colours of the IDE instead of the platform's light ones.
void SetThemePalette(QWidget* Widget);
// The background a child of Widget shows through (its window colour).
TColor BackgroundColorOf(const QWidget* Widget);

// A box layout of Owner (none when null) without margins or spacing.
QBoxLayout* TightBox(QBoxLayout::Direction Direction, QWidget* Owner = nullptr);
// Fills Owner with a new panel and returns the panel's layout flowing in
// Flow; the panel is returned in Panel.
QBoxLayout* AddFlowPanel(QWidget* Owner, QBoxLayout::Direction Flow, QWidget*& Panel);
