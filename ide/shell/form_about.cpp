/*
 * Builds the about window and the text it shows. The constructor only lays out empty controls;
 * showEvent fills them, so each showing reads the running executable again for its digest, on the
 * thread that shows the window. The version label works as a link through eventFilter, which opens
 * the same commit address that AboutText lists.
 */
#include "ide/shell/form_about.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>
#include <unistd.h>

#include "core/base.h"
#include "core/digest.h"
#include "core/fs.h"
#include "host/scripthooks.h"
#include "ide/controls/component_button.h"
#include "ide/editor/memo.h"
#include "ide/widgets/gui_application.h"

namespace {

std::string CommitURL() { return Format(TavikCommitURL, TavikCommit()); }

}  // namespace

std::string RunningExecutable() {
  // readlink writes no terminating zero, so the string is built from the count it returns. On
  // failure the count is -1 and the result is an empty string.
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string AboutText(const std::string& ExecutableFile) {
  const TStringArray lines = {
      "Tavik is free software, released under the GNU General Public License version 3.",
      "",
      Format("You are currently using version: %d", TavikVersion),
      Format("Please report bugs at: %s", TavikIssuesURL),
      "",
      "Built with:",
      Format("  GCC %d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__),
      Format("  Qt %s", QT_VERSION_STR),
      "",
      Format("Tavik SHA1 hash: %s", TTavikFile::FileHash(ExecutableFile, EHashAlgo::SHA1)),
      Format("Commit hash: %s", TavikCommit()),
      Format("Commit URL: %s", CommitURL()),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // Each line was added with a newline, so the last one is dropped. The list is never empty, which
  // pop_back needs.
  text.pop_back();
  return text;
}

TTavikAboutForm::TTavikAboutForm(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint) {
  setObjectName("TavikAboutForm");
  setWindowTitle("About");
  resize(gui::Scale96ToScreen(550), gui::Scale96ToScreen(450));
  LabelTitle = new QLabel(this);
  QFont big = LabelTitle->font();
  big.setPointSize(big.pointSize() * 2);
  LabelTitle->setFont(big);
  VersionLabel = new QLabel(this);
  VersionLabel->setStyleSheet("color: navy;");
  VersionLabel->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so its mouse events are taken in eventFilter.
  VersionLabel->installEventFilter(this);
  AboutMemo = new TTavikMemo(this, false);
  AboutMemo->setReadOnly(true);
  ButtonExit = new TTavikButton(this);
  ButtonExit->SetCaption("Exit");
  ButtonExit->OnClick = [this](TTavikButton*) { close(); };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelTitle);
  layout->addWidget(VersionLabel);
  layout->addWidget(AboutMemo, 1);
  layout->addWidget(ButtonExit, 0, Qt::AlignRight);
}

void TTavikAboutForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  LabelTitle->setText(QString::fromStdString(Format("Tavik %d", TavikVersion)));
  VersionLabel->setText(QString::fromStdString(Format("(%s)", TavikCommit())));
  AboutMemo->SetText(AboutText(RunningExecutable()));
  // Centres by the top left corner: with an available area of 1920x1080 at 0,0 and a 550x450
  // window, (959,539) - (274,224) moves it to (685,315).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

bool TTavikAboutForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VersionLabel) {
    QFont font = VersionLabel->font();
    if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
      font.setUnderline(Event->type() == QEvent::Enter);
      VersionLabel->setFont(font);
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      QDesktopServices::openUrl(QUrl(QString::fromStdString(CommitURL())));
    }
  }
  // False lets the label handle the event too, so hovering and clicking only add to its own
  // behaviour.
  return false;
}
