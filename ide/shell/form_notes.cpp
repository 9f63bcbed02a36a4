#include "ide/shell/form_notes.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QVBoxLayout>

#include "core/settings.h"
#include "ide/editor/memo.h"
#include "ide/shell/settings_writer.h"

namespace {
// Typing goes on in bursts with short breaks between words: a write waits
// for a longer pause than other changes do.
constexpr std::chrono::milliseconds TYPING_PAUSE{2000};
}  // namespace

TTavikNotesForm::TTavikNotesForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikNotesForm");
  setWindowTitle("Notes");
  Memo = new TTavikMemo(this, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo);
  // Redo also on the key the IDE's menus show for it. Unbound here, that key
  // went to the main window's Redo, which redoes in the script instead.
  Memo->standardCommands()->find(QsciCommand::Redo)->setAlternateKey((Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toCombined());
  Load(TavikSettings().General.Notes->AsString());
  // The write takes the text through the collector below.
  QObject::connect(Memo, &QsciScintilla::textChanged, this, [] { WriteTavikSettingsSoon(TYPING_PAUSE); });
  // Another IDE on the same data folder may have stored notes of its own;
  // the settings write merges them in, and the pad shows the result.
  FNotesHandler = TTavikSettings::RegisterChangeHandler(
      TavikSettings().General.Notes, {this, [this](TTavikSetting& S) {
        if (S.AsString() != Memo->Text()) Load(S.AsString());
      }},
      false);
  AddSettingsCollector(this, [this] { Store(); });
}

TTavikNotesForm::~TTavikNotesForm() {
  RemoveSettingsCollector(this);
  FNotesHandler.reset();
  Store();
}

void TTavikNotesForm::Load(const std::string& Text) {
  Memo->SetText(Text);
  // Notes from the store are no edit of the pad: an undo right after would
  // take them out, and the write that follows would keep the pad without them.
  Memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

void TTavikNotesForm::Store() { TavikSettings().General.Notes->SetValue(Memo->Text()); }
