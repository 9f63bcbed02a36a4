/*
 * Exercises the window that shows an image beside a panel of buttons. An image getter supplies the
 * picture on the first show, on F5 and on UpdateImage, and a file dialog can replace it. The tests
 * also cover the start size on different screens, the colour menu, the button layout and whether
 * closing hides or deletes the form. Screen settings are global, so they are set before a form is
 * made and put back afterwards.
 */
#include "ide/imageviewer/toolform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include "ide/controls/component_button.h"
#include "ide/controls/component_menubar.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/widgets/gui_application.h"

namespace {

TTavikImage* NewImage(int W, int H) { return new TTavikImage(W, H); }

void PressKey(QWidget* W, int Key) {
  QKeyEvent e(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

TEST(ToolForm, SizeIsCappedByTheWorkArea) {
  // The size is 1000 by 650 at 96 pixels per inch and grows with it: 144 gives 1500 by 975. In the
  // first case 650 is too tall for a 720 high area and is cut to 620, and the centred form then
  // sits at (140, 50).
  struct {
    int PPI, AreaWidth, AreaHeight, Width, Height;
  } cases[] = {{96, 1280, 720, 1000, 620}, {96, 1920, 1080, 1000, 650}, {144, 1920, 1080, 1500, 975}};
  for (const auto& c : cases) {
    gui::SetScreenPixelsPerInch(c.PPI);
    gui::SetScreenWorkArea({0, 0, c.AreaWidth, c.AreaHeight});
    TTavikToolForm form(nullptr);
    EXPECT_EQ(form.size(), QSize(c.Width, c.Height)) << c.AreaWidth << " at " << c.PPI;
    EXPECT_EQ(form.pos(), QPoint((c.AreaWidth - c.Width) / 2, (c.AreaHeight - c.Height) / 2));
  }
  gui::SetScreenPixelsPerInch(0);
  gui::SetScreenWorkArea({0, 0, 0, 0});
}

TEST(ToolForm, ShowAndF5UpdateTheImage) {
  int calls = 0, updates = 0;
  // A local struct cannot use the locals of the test function, so the counter comes in through a
  // pointer. It has to be set before the first image update, which the show below causes.
  struct TTool : TTavikToolForm {
    using TTavikToolForm::TTavikToolForm;
    int* Updates = nullptr;
    void DoImageUpdated() override { ++*Updates; }
  } form([&] { return ++calls == 3 ? nullptr : NewImage(10 * calls, 5); });
  form.Updates = &updates;
  ASSERT_EQ(form.MenuBar->MenuCount(), 1);
  EXPECT_EQ(form.MenuBar->MenuItems()[0].Text, "Image");
  form.show();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(form.ImageBox->Background().width(), 10);
  form.hide();
  form.show();  // only the first show updates
  EXPECT_EQ(calls, 1);
  PressKey(form.ImageBox->ScrollBox(), Qt::Key_F5);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(form.ImageBox->Background().width(), 20);
  PressKey(form.ImageBox->ScrollBox(), Qt::Key_F4);
  EXPECT_EQ(calls, 2);
  // This is the third call of the getter, the one that returns nullptr. DoImageUpdated still runs,
  // which is why updates ends at 3 and not 2.
  form.UpdateImage();  // the getter has nothing: the image stays
  EXPECT_EQ(form.ImageBox->Background().width(), 20);
  EXPECT_EQ(updates, 3);

  // The first of several images is shown; the form frees them all.
  TTavikToolForm* many = TTavikToolForm::CreateWithImages([] { return std::vector{NewImage(7, 7), NewImage(3, 3)}; });
  many->UpdateImage();
  EXPECT_EQ(many->ImageBox->Background().width(), 7);
  delete many;
}

TEST(ToolForm, DrawColorItems) {
  TTavikToolForm form(nullptr);
  EXPECT_EQ(form.DrawColor, TColor(0x0000FF));
  const QList<QAction*> items = form.DrawColorMenu->menu()->actions();
  // The values hold red in the low byte, so blue is 0xFF0000 and yellow, red plus green, is
  // 0x00FFFF. Red comes last because it is also the start colour: by then choosing it is a real
  // change.
  struct {
    const char* Caption;
    TColor Color;
  } cases[] = {{"Green", 0x008000}, {"Blue", 0xFF0000}, {"Yellow", 0x00FFFF}, {"Aqua", 0xFFFF00}, {"Red", 0x0000FF}};
  ASSERT_EQ(items.size(), 5);
  for (const auto& c : cases) {
    QAction* item = nullptr;
    for (QAction* a : items)
      if (a->text() == c.Caption) item = a;
    ASSERT_NE(item, nullptr) << c.Caption;
    item->trigger();
    EXPECT_EQ(form.DrawColor, c.Color) << c.Caption;
    for (QAction* a : items) EXPECT_EQ(a->isChecked(), a == item) << c.Caption;
  }
}

TEST(ToolForm, ButtonsTwoToALineAndFreeOnClose) {
  // QPointer turns null once the form is deleted, which lets the test ask whether it still exists
  // without touching freed memory.
  QPointer<TTavikToolForm> form = new TTavikToolForm(nullptr);
  TTavikButton* a = form->AddButton("Find", nullptr);
  TTavikButton* b = form->AddButton("Clear", nullptr);
  TTavikButton* c = form->AddButton("A longer caption", nullptr);
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(a->y(), b->y());
  EXPECT_GT(c->y(), a->y());
  EXPECT_EQ(c->x(), a->x());
  EXPECT_EQ(a->width(), b->width());
  EXPECT_GE(form->SidePanel->width(), 500);
  form->close();
  // Deferred deletes wait for an event loop to handle them, and none runs here, so they are
  // delivered by hand. Doing it after the first close as well proves that no delete was pending.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(form.isNull());  // closing only hides
  form->FreeOnClose = true;
  form->show();
  form->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

// Answers the next modal file dialog with File, or cancels it when empty.
void AnswerFileDialog(const QString& File) {
  // The dialog blocks its caller in an event loop of its own, so the answer is set up before the
  // dialog opens. The timer looks every 5 ms until a file dialog is the active modal widget. It
  // captures by value, as this function has returned long before.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, File] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    // The timer is finished before the dialog is answered, so it cannot fire a second time. It is
    // running its own callback, hence deleteLater and not delete.
    timer->stop();
    timer->deleteLater();
    if (File.isEmpty()) return dialog->reject();
    dialog->selectFile(File);
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  timer->start(5);
}

TEST(ToolForm, LoadImageFromAFile) {
  QTemporaryDir folder;
  const QString file = folder.filePath("shot.png");
  QImage picture(9, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(file));
  TTavikToolForm form([] { return NewImage(2, 2); });
  form.show();
  AnswerFileDialog("");
  form.LoadImageClick();
  EXPECT_EQ(form.ImageBox->Background().width(), 2);  // cancelled: unchanged
  AnswerFileDialog(file);
  form.LoadImageClick();
  EXPECT_EQ(form.ImageBox->Background().size(), QSize(9, 4));
}

}  // namespace
