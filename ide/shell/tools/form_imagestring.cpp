#include "ide/shell/tools/form_imagestring.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

#include "core/base.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/controlhelpers.h"
#include "ide/imageviewer/bitmap_bridge.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/widgets/gui_application.h"
#include "image/image.h"

namespace {
constexpr size_t PaddedLineLength = 65;
}

std::string ImageStringSource(std::string S, bool Pad) {
  if (!Pad) return "Image := TImage.CreateFromString('" + S + "');";
  std::string out = "Image := TImage.CreateFromString(\n";
  for (size_t at = 0; at < S.size(); at += PaddedLineLength) out += "  '" + S.substr(at, PaddedLineLength) + "' +\n";
  if (!S.empty()) out.resize(out.size() - 3);  // the last " +" and its line feed
  return out + ");";
}

TTavikImageStringForm::TTavikImageStringForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikImageStringForm");
  setWindowTitle("Image To String");
  setAcceptDrops(true);
  EnsureTavikComponentTheme();
  SetThemePalette(this);
  setMinimumSize(gui::Scale96ToScreen(350), gui::Scale96ToScreen(250));
  resize(gui::Scale96ToScreen(500), gui::Scale96ToScreen(300));
  CentreOnFirstShow(this, Parent, false);

  GroupBox = new QGroupBox("Image", this);
  ImagePreview = new QLabel(GroupBox);
  ImagePreview->setAlignment(Qt::AlignCenter);
  ImagePreview->setMinimumSize(1, 1);
  (new QVBoxLayout(GroupBox))->addWidget(ImagePreview);

  OpenButton = new TTavikButton(this);
  OpenButton->SetCaption("Open Image");
  OpenButton->OnClick = [this](TTavikButton*) {
    const QString file = QFileDialog::getOpenFileName(this, "Open Image");
    if (!file.isEmpty()) LoadFile(file.toStdString());
  };
  ClipboardButton = new TTavikButton(this);
  ClipboardButton->SetCaption("Load Image From Clipboard");
  ClipboardButton->OnClick = [this](TTavikButton*) { LoadClipboard(); };
  ToStringButton = new TTavikButton(this);
  ToStringButton->SetCaption("      Convert      ");
  ToStringButton->OnClick = [this](TTavikButton*) { Convert(); };
  PadOutput = new QCheckBox("Pad output", this);
  PadOutput->setChecked(true);

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(OpenButton);
  buttons->addWidget(ClipboardButton);
  buttons->addStretch();
  buttons->addWidget(PadOutput);
  buttons->addWidget(ToStringButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox, 1);
  layout->addLayout(buttons);
}

void TTavikImageStringForm::SetPicture(const QImage& Image) {
  Picture = Image;
  GroupBox->setTitle(Picture.isNull() ? "Image" : QString::fromStdString(Format("(%d,%d)", Picture.width(), Picture.height())));
  UpdatePreview();
}

void TTavikImageStringForm::UpdatePreview() {
  if (Picture.isNull()) {
    ImagePreview->clear();
    return;
  }
  ImagePreview->setPixmap(QPixmap::fromImage(Picture).scaled(ImagePreview->size().expandedTo(QSize(1, 1)),
                                                             Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TTavikImageStringForm::LoadFile(const std::string& FileName) {
  QImage image(QString::fromStdString(FileName));
  if (image.isNull()) {
    Picture = QImage();
    UpdatePreview();
    return;
  }
  SetPicture(image);
}

void TTavikImageStringForm::LoadClipboard() {
  const QImage image = QApplication::clipboard()->image();
  if (image.isNull()) {
    Picture = QImage();
    UpdatePreview();
    return;
  }
  SetPicture(image);
}

void TTavikImageStringForm::Convert() {
  if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0) return;
  const std::string text =
      ImageStringSource(BitmapToTavikImage(Picture.convertToFormat(QImage::Format_RGB32))->SaveToString(),
                        PadOutput->isChecked());
  QApplication::clipboard()->setText(QString::fromStdString(text));
  OutputLine(EOutputLineFlag::FOCUS, text);
}

void TTavikImageStringForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TTavikImageStringForm::dropEvent(QDropEvent* Event) {
  const QList<QUrl> urls = Event->mimeData()->urls();
  if (!urls.isEmpty()) LoadFile(urls.first().toLocalFile().toStdString());
}

void TTavikImageStringForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  UpdatePreview();
}
