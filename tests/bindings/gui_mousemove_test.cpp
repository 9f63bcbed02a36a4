// A script's OnMouseMove gets the moves a user makes without holding a
// button, on a form and on a control; on the "offscreen" platform, in this
// process, so that the test can send the moves while the form is modal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "core/base.h"
#include "core/settings.h"
#include "host/script.h"
#include "ide/widgets/gui_application.h"

namespace {

class GuiMouseMove : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gui::EnsureApplication();
    CreateTavikSettings();  // a form reads the theme
  }
  static void TearDownTestSuite() { FreeTavikSettings(); }
};

// Once the modal form shows, moves the mouse over it at each point, no
// button held, as the window system delivers them; then closes the form.
void MoveOverTheModalForm(const std::vector<QPoint>& Points) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, Points] {
    QWidget* form = QApplication::activeModalWidget();
    if (form == nullptr || !form->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    for (const QPoint& at : Points) {
      QWidget* target = form->childAt(at) != nullptr ? form->childAt(at) : form;
      const QPoint local = target->mapFrom(form, at);
      QMouseEvent move(QEvent::MouseMove, local, form->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
    }
    form->close();
  });
  timer->start(5);
}

std::string RunInProcess(const std::string& text) {
  std::string out;
  // Write hands over its pieces, and each line end is an empty line.
  OutputLineHook = [&out](const std::string& piece) { out += piece.empty() ? "\n" : piece; };
  TTavikScript script;
  script.ScriptText = text;
  script.ScriptFile = "test.tavik";
  try {
    if (script.Compile()) script.Run();
  } catch (const std::exception& e) {
    out += std::string("error: ") + e.what() + "\n";
  }
  OutputLineHook = nullptr;
  return out;
}

const char* const Script = R"(
type
  TMoves = record
    Form: TLazForm;
    Panel: TLazPanel;
    Quiet: TLazPanel;
  end;
procedure TMoves.FormMoved(Sender: TLazObject; Shift: ELazShiftStates; X, Y: Integer);
begin
  WriteLn('form ', X, ',', Y, ' left ', ELazShiftStates.Left in Shift);
end;
procedure TMoves.PanelMoved(Sender: TLazObject; Shift: ELazShiftStates; X, Y: Integer);
begin
  WriteLn('panel ', X, ',', Y, ' left ', ELazShiftStates.Left in Shift);
end;
var
  M: TMoves;
begin
  M.Form := TLazForm.Create();
  M.Form.SetBounds(0, 0, 300, 100);
  M.Form.OnMouseMove := @M.FormMoved;
  M.Panel := TLazPanel.Create(M.Form);
  M.Panel.Parent := M.Form;
  M.Panel.SetBounds(100, 0, 100, 100);
  M.Panel.OnMouseMove := @M.PanelMoved;
  // Without a handler a control keeps to itself: the move is no one's.
  M.Quiet := TLazPanel.Create(M.Form);
  M.Quiet.Parent := M.Form;
  M.Quiet.SetBounds(200, 0, 100, 100);
  M.Form.ShowModal();
  M.Form.Free();
  WriteLn('closed');
end.
)";

TEST_F(GuiMouseMove, HandlersGetMovesWithoutAButton) {
  using ::testing::HasSubstr;
  MoveOverTheModalForm({{10, 20}, {130, 40}, {250, 50}});
  const std::string out = RunInProcess(Script);
  EXPECT_THAT(out, HasSubstr("form 10,20 left False\n"));
  EXPECT_THAT(out, HasSubstr("panel 30,40 left False\n"));
  // Over the control without a handler the move is the control's own.
  EXPECT_THAT(out, ::testing::Not(HasSubstr("250,50")));
  EXPECT_THAT(out, ::testing::EndsWith("closed\n"));
}

}  // namespace
