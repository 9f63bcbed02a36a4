#include "ide/shell/form_notes.h"

#include <QVBoxLayout>

#include "core/settings.h"
#include "ide/editor/memo.h"

TTavikNotesForm::TTavikNotesForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikNotesForm");
  setWindowTitle("Notes");
  Memo = new TTavikMemo(this, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo);
  Memo->SetText(TavikSettings().General.Notes->AsString());
}

// Written only here: notes typed since the start are lost when the IDE crashes.
TTavikNotesForm::~TTavikNotesForm() { TavikSettings().General.Notes->SetValue(Memo->Text()); }
