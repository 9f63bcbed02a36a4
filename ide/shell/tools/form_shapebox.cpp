#include "ide/shell/tools/form_shapebox.h"

#include <QFileDialog>
#include <QMenuBar>
#include <QVBoxLayout>

#include "core/env.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/controlhelpers.h"
#include "ide/imageviewer/component_shapebox.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/widgets/gui_application.h"
#include "image/image.h"
#include "target/platform/windowhandle.h"

namespace {
constexpr int BlankSize = 1500;
}

std::string TTavikShapeBoxForm::ShapesFile() { return TavikEnv::DataPath + "shapes.json"; }

TTavikShapeBoxForm::TTavikShapeBoxForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikShapeBoxForm");
  setWindowTitle("Shape Box ");
  EnsureTavikComponentTheme();
  SetThemePalette(this);
  resize(gui::Scale96ToScreen(800), gui::Scale96ToScreen(600));
  CentreOnFirstShow(this, Parent, true);
  ShapeBox = new TTavikShapeBox(this, 0);

  // Loading and saving both ask through one open dialog, which also takes a
  // new file name.
  auto open = [this] {
    QFileDialog dialog(this);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first().toStdString()
               : std::string();
  };
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu("File");
  file->addAction("Load Shapes", [this, open] {
    if (const std::string name = open(); !name.empty()) ShapeBox->LoadFromFile(name);
  });
  file->addAction("Save Shapes", [this, open] {
    if (const std::string name = open(); !name.empty()) ShapeBox->SaveToFile(name);
  });
  QMenu* image = menu->addMenu("Image");
  image->addAction("Load Image", [this, open] {
    if (const std::string name = open(); !name.empty()) {
      try {
        ShapeBox->SetImage(TTavikImage::CreateFromFile(name).release(), true);
      } catch (const std::exception&) {
        // An unreadable file leaves the image as it was.
      }
    }
  });
  image->addAction("Load Target Image", [this] {
    ShapeBox->SetImage(TTavikImage::CreateFromWindow(WindowGetValidOrDesktop(ToolbarSelectedWindow())).release(), true);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menu);
  layout->addWidget(ShapeBox);
}

void TTavikShapeBoxForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (ShapeBox->Background().width() == 0 || ShapeBox->Background().height() == 0)
    ShapeBox->SetImage(new TTavikImage(BlankSize, BlankSize), true);
  ShapeBox->LoadFromFile(ShapesFile());
}

void TTavikShapeBoxForm::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  ShapeBox->PrintShapes();
  ShapeBox->SaveToFile(ShapesFile());
}
