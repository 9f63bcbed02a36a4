// The script services of the Misc unit that go through the GUI library:
// the colour-aid form, the clipboard and the modal dialogs.
#include "bindings/import_misc.h"

// Before any Qt header: Qt's keyword macros (slots) would break it.
#include "target/finders/multiprocessing.h"

#include "bindings/binding.h"
#include "bindings/gui_units.h"
#include "bindings/import_imagebox.h"
#include "bindings/import_lcl.h"
#include "bindings/script_objectutil.h"
#include "engine/foundation/nlffiwrappers.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/dialog.h"
#include "ide/shell/aca.h"
#include "ide/widgets/gui_application.h"
#include "ide/widgets/gui_forms.h"
#include "ide/widgets/gui_stdctrls.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

using S = const std::string&;

QString Q(S text) { return QString::fromStdString(text); }

// GUI work on the main thread; from a script thread an error there becomes
// the line "RunOnMainThread exception: ..." and the caller goes on.
template <class F>
void OnMainThread(F&& work) {
  gui::EnsureApplication();
  RunOnMainThread(work);
}

// The colour aid as a script form: a plain form of the widget layer that
// the tool window fills. Its image box is a script image box control over
// the tool's own box, so the script's handlers and the tool's drawing both
// run.
class TAcaForm;

class TAcaImageBox : public gui::TImageBoxControl {
public:
  TAcaImageBox(TAcaForm* form, TTavikACA* aca);
  ~TAcaImageBox() override;

private:
  TAcaForm* FForm;
  QPointer<TTavikACA> FAca;
};

class TAcaForm : public gui::TForm {
public:
  explicit TAcaForm(gui::TMethod supplier) : gui::TForm(nullptr), FSupplier(supplier) {
    EnsureTavikComponentTheme();
    auto* aca = new TTavikACA(TTavikACA::TScriptSupplier([this](TTavikImageBox& box) { ShowScriptImage(box); }));
    Aca = aca;
    FWidget->setWindowTitle(aca->windowTitle());
    SetBounds(aca->x(), aca->y(), aca->width(), aca->height());
    aca->setParent(FWidget, Qt::Widget);
    aca->setGeometry(FWidget->rect());
    auto* splitter = static_cast<QSplitter*>(aca->ImageBox->parentWidget());
    ImageBox = new TAcaImageBox(this, aca);
    splitter->insertWidget(0, ImageBox->Widget());
    splitter->setStretchFactor(0, 1);
  }
  ~TAcaForm() override {
    // The box first: the tool's widgets hold the box control's widget.
    delete ImageBox;
  }

  // Nil once the script freed the image box (the tool goes with it).
  TTavikACA& Tool() const {
    if (Aca.isNull()) RaiseTavikException("The colour aid's image box was freed");
    return *Aca;
  }
  gui::TPanel* UserPanel() {
    if (FUserPanel == nullptr) {
      QWidget* host = Tool().ImageBox->UserPanel();
      FUserPanel = new gui::TPanel(this);
      auto* fill = host->layout() != nullptr ? host->layout() : new QVBoxLayout(host);
      fill->setContentsMargins(0, 0, 0, 0);
      fill->addWidget(FUserPanel->Widget());
    }
    return FUserPanel;
  }
  bool HandleEvent(QEvent* event) override {
    const bool handled = gui::TForm::HandleEvent(event);
    if (event->type() == QEvent::Resize && !Aca.isNull()) Aca->setGeometry(FWidget->rect());
    return handled;
  }

  QPointer<TTavikACA> Aca;
  TAcaImageBox* ImageBox;
  // Set while a script's call clicks a button (on the GUI thread, where
  // the script thread's call depth does not show).
  bool InScriptCall = false;
  // Made on first use, inside the image box's user panel.
  gui::TPanel* FUserPanel = nullptr;

private:
  // The supplier's result is one reference the caller owns: the box copies
  // the image, then the reference goes, freeing a managed image nobody else
  // holds.
  void ShowScriptImage(TTavikImageBox& box) {
    if (!FSupplier) return;
    void* record = nullptr;
    {
      // A managed result comes back through a pointer after Self.
      TNativeCallScope scope;
      reinterpret_cast<void (*)(void*, void**)>(FSupplier.Code)(FSupplier.Data, &record);
    }
    if (std::exception_ptr error = TakeFFIPendingError()) {
      // Under a script's call the script sees the error; from a click of
      // the user it becomes an output line (nothing may unwind through Qt).
      if (InScriptCall) std::rethrow_exception(error);
      gui::Dispatch([&] { std::rethrow_exception(error); });
      return;
    }
    if (record == nullptr) return;
    if (auto* image = ScriptObjectInstanceOrNil<TTavikImage>({record}, "TACAForm.UpdateImage"))
      box.SetImage(image, false);
    if (NoltDecRef(record)) {
      FreeScriptObject({record});
      NoltArrayFree(record);
    }
  }

  gui::TMethod FSupplier;
};

TAcaImageBox::TAcaImageBox(TAcaForm* form, TTavikACA* aca)
    : gui::TImageBoxControl(form, aca->ImageBox), FForm(form), FAca(aca) {
  TTavikImageBox& box = Box();
  auto paint = box.OnImgPaint;
  box.OnImgPaint = [aca, paint](TTavikImageBox* sender, TTavikImageBoxCanvas& canvas, const ::TRect& r) {
    aca->DoImgPaint(sender, canvas, r);
    paint(sender, canvas, r);
  };
  auto down = box.OnImgMouseDown;
  box.OnImgMouseDown = [aca, down](TTavikImageBox* sender, Qt::MouseButton b, Qt::KeyboardModifiers m, int32_t x,
                                   int32_t y) {
    aca->DoImgMouseDown(sender, b, m, x, y);
    down(sender, b, m, x, y);
  };
  auto up = box.OnImgMouseUp;
  box.OnImgMouseUp = [aca, up](TTavikImageBox* sender, Qt::MouseButton b, Qt::KeyboardModifiers m, int32_t x,
                               int32_t y) {
    aca->DoImgMouseUp(sender, b, m, x, y);
    up(sender, b, m, x, y);
  };
  auto move = box.OnImgMouseMove;
  box.OnImgMouseMove = [aca, move](TTavikImageBox* sender, Qt::KeyboardModifiers m, int32_t x, int32_t y) {
    aca->DoImgMouseMove(sender, m, x, y);
    move(sender, m, x, y);
  };
}

TAcaImageBox::~TAcaImageBox() {
  FForm->ImageBox = nullptr;
  // Out of the tool's splitter before the tool goes, so that the box is
  // freed once, by this control.
  Widget()->setParent(nullptr);
  if (FForm->FUserPanel != nullptr) FForm->FUserPanel->Widget()->setParent(nullptr);
  delete FAca.data();
}

void ClickAca(TAcaForm* form, TTavikButton* TTavikACA::*button) {
  TTavikButton* target = form->Tool().*button;
  const bool outer = std::exchange(form->InScriptCall, true);
  try {
    target->Click();
  } catch (...) {
    form->InScriptCall = outer;
    throw;
  }
  form->InScriptCall = outer;
}

}  // namespace

namespace misc {

void SetClipBoard(const std::string& text) {
  try {
    gui::Sync([&] { QApplication::clipboard()->setText(Q(text)); });
  } catch (...) {
  }
}

std::string GetClipBoard() {
  try {
    return gui::Sync([] { return QApplication::clipboard()->text().toStdString(); });
  } catch (...) {
    return {};
  }
}

uint32_t ShowDialog(uint32_t icon, uint32_t buttons, const std::string& title, const std::string& message) {
  auto result = ETavikDialogButton::CANCEL;
  OnMainThread([&] {
    // Not made at start-up: that would need the GUI before anything asked for it.
    EnsureTavikComponentTheme();
    result = TavikDialog(static_cast<ETavikDialogIcon>(icon), buttons, title, message);
  });
  return static_cast<uint32_t>(result);
}

bool ShowDirectoryDialog(const std::string& title, const std::string& initialDirectory, std::string& directory) {
  directory.clear();
  OnMainThread([&] {
    directory = QFileDialog::getExistingDirectory(nullptr, Q(title), Q(initialDirectory)).toStdString();
  });
  return !directory.empty();
}

bool ShowQueryDialog(const std::string& caption, const std::string& prompt, std::string& value) {
  bool confirmed = false;
  OnMainThread([&] {
    const QString text = QInputDialog::getText(nullptr, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &confirmed);
    if (confirmed) value = text.toStdString();
  });
  return confirmed;
}

int32_t ShowComboDialog(const std::string& caption, const std::string& prompt, const TStringArray& list) {
  int32_t index = -1;
  OnMainThread([&] {
    QInputDialog dialog;
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(prompt));
    QStringList items;
    for (const std::string& item : list) items.append(Q(item));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // The combo box's own index, so that equal texts still tell apart.
    if (dialog.exec() == QDialog::Accepted)
      if (auto* combo = dialog.findChild<QComboBox*>()) index = combo->currentIndex();
  });
  return index;
}

}  // namespace misc

void DeclareMiscGui(TTavikScript& script) {
  static const TDeclaration table[] = {
      Section("Misc"),
      LazClass<gui::TForm>("TACAForm", "TLazForm"),
      Callback("TAcaImageSupplier", "function(): TImage of object"),
#define A "TACAForm"
      GConstructor<A, "(ImageSupplier: TAcaImageSupplier)", [](gui::TMethod supplier) { return new TAcaForm(supplier); }>(),
      GProperty<A, "UserPanel", "TLazPanel", [](TAcaForm* self) { return self->UserPanel(); }, nullptr>(),
      GProperty<A, "Colors", "TColorArray", [](TAcaForm* self) { return self->Tool().GetColors(); },
                [](TAcaForm* self, const TColorArray& colors) { self->Tool().SetColors(colors); }>(),
      GProperty<A, "BestColor", "TColorTolerance", [](TAcaForm* self) { return self->Tool().GetBestColor(); }, nullptr>(),
      GProperty<A, "ImageBox", "TImageBox", [](TAcaForm* self) {
        self->Tool();  // raises once the box is gone
        return static_cast<gui::TImageBoxControl*>(self->ImageBox);
      }, nullptr>(),
      // The box copies the image: the script keeps it.
      GProperty<A, "Image", "TImage", nullptr, [](TAcaForm* self, TObjectArg<TTavikImage> image) {
        self->Tool().ImageBox->SetImage(image.Instance, false);
      }>(),
      GProperty<A, "DrawColor", "TColor", [](TAcaForm* self) { return self->Tool().DrawColor; },
                [](TAcaForm* self, TColor color) { self->Tool().DrawColor = color; }>(),
      GFunc<"procedure TACAForm.FindColor;", [](TAcaForm* self) { ClickAca(self, &TTavikACA::FindColorButton); }>(),
      GFunc<"procedure TACAForm.MatchColor;", [](TAcaForm* self) { ClickAca(self, &TTavikACA::MatchColorButton); }>(),
      GFunc<"procedure TACAForm.ClearImage;", [](TAcaForm* self) { ClickAca(self, &TTavikACA::ClearImageButton); }>(),
      GFunc<"procedure TACAForm.UpdateImage;", [](TAcaForm* self) { ClickAca(self, &TTavikACA::UpdateImageButton); }>(),
#undef A
      Func<"procedure SetClipBoard(Data: string)", [](S data) { misc::SetClipBoard(data); }>(),
      Func<"function GetClipBoard: String", [] { return misc::GetClipBoard(); }>(),
      Func<"function ShowDialog(Icon: EDialogIcon; Buttons: EDialogButtons; Title, Message: String): EDialogButton;",
           [](uint32_t icon, uint32_t buttons, S title, S message) {
             return misc::ShowDialog(icon, buttons, title, message);
           }>(),
      Func<"function ShowDirectoryDialog(Title, InitialDirectory: String; out Directory: String): Boolean;",
           [](S title, S initial, std::string& directory) {
             return misc::ShowDirectoryDialog(title, initial, directory);
           }>(),
      Func<"function ShowQueryDialog(Caption, Prompt: String; var Value: String): Boolean",
           [](S caption, S prompt, std::string& value) { return misc::ShowQueryDialog(caption, prompt, value); }>(),
      Func<"function ShowComboDialog(Caption, Prompt: string; List: TStringArray): Integer",
           [](S caption, S prompt, const TStringArray& list) {
             return misc::ShowComboDialog(caption, prompt, list);
           }>(),
  };
  Declare(script, table);
}
