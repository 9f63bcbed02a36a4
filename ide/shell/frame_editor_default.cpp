/*
 * Edits the three settings that describe a new tab's starting script. Each radio button's id
 * doubles as the stored type and as the index of the page shown, so checking a radio is enough to
 * switch pages. Load copies the settings into the widgets and Save copies them back; nothing is
 * stored in between.
 */
#include "ide/shell/frame_editor_default.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/settings.h"
#include "ide/editor/memo.h"

TEditorDefaultFrame::TEditorDefaultFrame(QWidget* Parent) : QWidget(Parent) {
  RadioGroup1 = new QGroupBox("On New Tab");
  RadioItems = new QButtonGroup(this);
  auto* radios = new QHBoxLayout(RadioGroup1);
  for (const char* caption : {"Load File", "Set Script"}) {
    auto* radio = new QRadioButton(caption);
    // The id is the number of buttons already in the group, so "Load File" gets 0 and "Set Script"
    // gets 1.
    RadioItems->addButton(radio, RadioItems->buttons().size());
    radios->addWidget(radio);
  }
  radios->addStretch();

  PageLoadFile = new QWidget();
  LabelFileName = new QLabel("File To Load");
  FileNameEdit1 = new QLineEdit();
  FileNameBrowseButton = new QToolButton();
  FileNameBrowseButton->setText("...");
  connect(FileNameBrowseButton, &QToolButton::clicked, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, "File To Load", FileNameEdit1->text());
    // A cancelled dialog returns an empty name, which must not wipe the current one.
    if (!name.isEmpty()) FileNameEdit1->setText(name);
  });
  auto* file = new QHBoxLayout();
  file->addWidget(FileNameEdit1, 1);
  file->addWidget(FileNameBrowseButton);
  auto* loadLayout = new QVBoxLayout(PageLoadFile);
  loadLayout->addWidget(LabelFileName);
  loadLayout->addLayout(file);
  loadLayout->addStretch();

  PageSetScript = new QWidget();
  Label1 = new QLabel("Script");
  Memo1 = new TTavikMemo(PageSetScript);
  auto* scriptLayout = new QVBoxLayout(PageSetScript);
  scriptLayout->addWidget(Label1);
  scriptLayout->addWidget(Memo1, 1);

  Notebook1 = new QStackedWidget();
  // The pages go in by radio id: 0, then 1.
  Notebook1->addWidget(PageLoadFile);
  Notebook1->addWidget(PageSetScript);
  // A switch reports both the radio turned off and the one turned on; only the latter picks the
  // page.
  connect(RadioItems, &QButtonGroup::idToggled, this, [this](int Id, bool Checked) {
    if (Checked) Notebook1->setCurrentIndex(Id);
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RadioGroup1);
  layout->addWidget(Notebook1, 1);
}

void TEditorDefaultFrame::Load() {
  TTavikSettings& s = TavikSettings();
  Memo1->SetText(s.Editor.DefaultScript->AsString());
  FileNameEdit1->setText(QString::fromStdString(s.Editor.DefaultScriptFile->AsString()));
  // An id without a button gives null, and the radios are left alone.
  if (QAbstractButton* radio = RadioItems->button(int(s.Editor.DefaultScriptType->AsInteger())))
    radio->setChecked(true);
}

void TEditorDefaultFrame::Save() {
  TTavikSettings& s = TavikSettings();
  // Text and file name are both stored whichever type is chosen, so switching type loses neither.
  s.Editor.DefaultScript->SetValue(Memo1->Text());
  s.Editor.DefaultScriptFile->SetValue(FileNameEdit1->text().toStdString());
  // A stored type neither item stands for stays as it is.
  if (RadioItems->checkedId() >= 0) s.Editor.DefaultScriptType->SetValue(int64_t(RadioItems->checkedId()));
}
