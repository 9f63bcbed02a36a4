#include "ide/shell/form_notes.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/settings.h"

TTavikNotesForm::TTavikNotesForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikNotesForm");
  setWindowTitle("Notes");
  Memo = new QPlainTextEdit(this);
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo);
  Memo->setPlainText(QString::fromStdString(TavikSettings().General.Notes->AsString()));
}

// Written only here: notes typed since the start are lost when the IDE crashes.
TTavikNotesForm::~TTavikNotesForm() { TavikSettings().General.Notes->SetValue(Memo->toPlainText().toStdString()); }
