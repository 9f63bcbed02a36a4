// A script reaches the shape box's and the image box's own controls, which
// the viewer made and owns, through the ordinary button, list and panel
// classes; on the "offscreen" platform, in this process, so that a timer can
// answer the question the Clear button asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "core/base.h"
#include "core/settings.h"
#include "host/script.h"
#include "tests/bindings/script_in_process.h"
#include "ide/controls/component_button.h"
#include "ide/widgets/gui_application.h"

namespace {

class ShapeBoxControls : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::EnsureApplication();
    CreateTavikSettings();  // the boxes read the theme's sizes
  }
  static void TearDownTestSuite() { FreeTavikSettings(); }
};

// Presses the button captioned press on the next modal dialog.
void PressOnTheNextDialog(const std::string& press, std::string& asked) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, press, &asked] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    timer->stop();
    timer->deleteLater();
    asked = dialog->windowTitle().toStdString();
    // The buttons carry no meta-object of their own: findChildren<TTavikButton*> would match any widget.
    for (QWidget* w : dialog->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<TTavikButton*>(w); b != nullptr && b->Caption() == press) return b->Click();
    dialog->reject();
  });
  timer->start(5);
}

const char* const Script = R"(
var
  Form: TLazForm;
  Shapes: TShapeBox;
  I: Integer;
begin
  Form := TLazForm.Create();
  Form.SetBounds(0, 0, 500, 400);
  Shapes := TShapeBox.Create(Form);
  Shapes.Parent := Form;
  Shapes.Align := ELazAlign.Client;
  WriteLn('captions: ', Shapes.NewButton.Caption, ', ', Shapes.PrintButton.Caption, ', ', Shapes.ClearButton.Caption);
  Shapes.NewButton.Caption := 'Add';
  WriteLn('new: ', Shapes.NewButton.Caption, ' ', Shapes.NewButton.ClassName);
  WriteLn('print shown: ', Shapes.PrintButton.Visible);
  Shapes.PrintButton.Visible := False;
  WriteLn('print shown: ', Shapes.PrintButton.Visible);
  Shapes.ManualAddBox([1, 2, 3, 4], 'first');
  Shapes.ManualAddPoint([5, 6], 'second');
  Write('names:');
  for I := 0 to Shapes.ListBox.Items.Count - 1 do
    Write(' ', Shapes.ListBox.Items.Strings[I]);
  WriteLn();
  WriteLn('panel width: ', Shapes.Panel.Width > 0, ', user panel: ', Shapes.UserPanel <> nil);
  Shapes.ClearButton.Click();
  WriteLn('after clear: ', Shapes.Count, ' shapes, ', Shapes.ListBox.Items.Count, ' names');
  Form.Free();
end.
)";

TEST_F(ShapeBoxControls, ScriptChangesAndUsesTheBoxsOwnControls) {
  std::string asked;
  PressOnTheNextDialog("Yes", asked);
  EXPECT_EQ(RunInProcess(Script),
            "captions: New Shape, Print Shapes, Clear Shapes\n"
            "new: Add TBorrowedButton\n"
            "print shown: True\n"
            "print shown: False\n"
            "names: first second\n"
            "panel width: True, user panel: True\n"
            "after clear: 0 shapes, 0 names\n");
  EXPECT_EQ(asked, "Tavik");
}

}  // namespace
