#include "ide/widgets/gui_stdctrls.h"

#include <QFontMetrics>

#include "ide/widgets/gui_forms.h"

namespace gui {

// --- TButton

TButton::TButton(TComponent* owner) : TButtonControl(owner, new TBridged<QPushButton>(this)) {
  SetBounds(0, 0, 75, 25);
  QObject::connect(Button(), &QPushButton::clicked, [this] { Dispatch([this] { Click(); }); });
}

void TButton::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  Button()->setText(QString::fromStdString(caption));
}

void TButton::Click() {
  // A modal result closes the modal form the button is on.
  if (ModalResult != 0)
    if (auto* form = dynamic_cast<TCustomForm*>(Root())) form->ModalResult = ModalResult;
  TButtonControl::Click();
  if (ModalResult != 0)
    if (auto* form = dynamic_cast<TCustomForm*>(Root())) form->Close();
}

// --- TCheckBox

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner, new TBridged<QCheckBox>(this)) {
  auto* box = static_cast<QCheckBox*>(FWidget);
  QObject::connect(box, &QCheckBox::toggled, [this] { Dispatch([this] { OnChange(this); }); });
  QObject::connect(box, &QCheckBox::clicked, [this] { Dispatch([this] { Click(); }); });
}

void TCustomCheckBox::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  static_cast<QCheckBox*>(FWidget)->setText(QString::fromStdString(caption));
}

bool TCustomCheckBox::Checked() const { return static_cast<QCheckBox*>(FWidget)->isChecked(); }
void TCustomCheckBox::SetChecked(bool value) { static_cast<QCheckBox*>(FWidget)->setChecked(value); }

// --- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  // The label draws through a QLabel in place of the plain widget.
  delete FWidget;
  auto* label = new TBridged<QLabel>(this);
  FWidget = label;
  FBridge = label;
  SetAutoSize(true);
  ApplyAlignment();
}

void TLabel::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  static_cast<QLabel*>(FWidget)->setText(QString::fromStdString(caption));
  RequestLayout();
}

void TLabel::SetColor(TColor color) { TControl::SetColor(color); }
bool TLabel::WordWrap() const { return static_cast<QLabel*>(FWidget)->wordWrap(); }
void TLabel::SetWordWrap(bool value) { static_cast<QLabel*>(FWidget)->setWordWrap(value); }

void TLabel::ApplyAlignment() {
  static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  static constexpr Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  static_cast<QLabel*>(FWidget)->setAlignment(horizontal[std::clamp(Alignment, 0, 2)] | vertical[std::clamp(Layout, 0, 2)]);
}

// --- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner, new TBridged<QLineEdit>(this)) {
  SetBounds(0, 0, 80, FWidget->sizeHint().height());
  QObject::connect(Edit(), &QLineEdit::textChanged, [this] { Dispatch([this] { OnChange(this); }); });
}

std::string TCustomEdit::Text() const { return Edit()->text().toStdString(); }
void TCustomEdit::SetText(const std::string& text) { Edit()->setText(QString::fromStdString(text)); }
bool TCustomEdit::ReadOnly() const { return Edit()->isReadOnly(); }
void TCustomEdit::SetReadOnly(bool value) { Edit()->setReadOnly(value); }
int32_t TCustomEdit::MaxLength() const { return Edit()->maxLength() == 32767 ? 0 : Edit()->maxLength(); }
void TCustomEdit::SetMaxLength(int32_t value) { Edit()->setMaxLength(value <= 0 ? 32767 : value); }
void TCustomEdit::SelectAll() { Edit()->selectAll(); }

void TCustomEdit::SetPasswordChar(char c) {
  FPasswordChar = c;
  Edit()->setEchoMode(c == 0 ? QLineEdit::Normal : QLineEdit::Password);
}

// --- TListBox

void TListBoxStrings::Changed() {
  if (FUpdateCount == 0) FBox->Refill();
}

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner, new TBridged<QListWidget>(this)), FItems(new TListBoxStrings(this)) {
  SetBounds(0, 0, 100, 100);
  QObject::connect(List(), &QListWidget::itemSelectionChanged, [this] { Dispatch([this] { OnSelectionChange(this); }); });
}

TCustomListBox::~TCustomListBox() {
  Detach();
  delete FItems;
}

void TCustomListBox::Refill() {
  const QSignalBlocker block(List());
  const int32_t index = ItemIndex();
  List()->clear();
  for (const std::string& line : FItems->ToStringArray()) List()->addItem(QString::fromStdString(line));
  if (index < List()->count()) List()->setCurrentRow(index);
}

void TCustomListBox::SetItems(const TStrings& items) {
  FItems->BeginUpdate();
  FItems->Clear();
  FItems->AddStrings(items);
  FItems->EndUpdate();
}

int32_t TCustomListBox::ItemIndex() const { return List()->currentRow(); }
void TCustomListBox::SetItemIndex(int32_t index) { List()->setCurrentRow(index); }
bool TCustomListBox::MultiSelect() const { return List()->selectionMode() == QAbstractItemView::ExtendedSelection; }
void TCustomListBox::SetMultiSelect(bool value) {
  List()->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int32_t index) const {
  FItems->Get(index);  // the range check
  return List()->item(index)->isSelected();
}

void TCustomListBox::SetSelected(int32_t index, bool value) {
  FItems->Get(index);
  List()->item(index)->setSelected(value);
}

int32_t TCustomListBox::SelCount() const { return static_cast<int32_t>(List()->selectedItems().size()); }

// --- TCustomPanel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 170, 50); }

void TCustomPanel::Paint() {
  TCanvas& canvas = *Canvas();
  canvas.Brush().Color = Color() == clDefault ? 0xF0F0F0 : Color();
  canvas.Brush().Style = EBrushStyle::Solid;
  canvas.Pen().Style = EPenStyle::Clear;
  canvas.FillRect(0, 0, Width(), Height());
  if (BevelOuter != EBevelCut::None) {
    canvas.Pen().Style = EPenStyle::Solid;
    canvas.Pen().Color = BevelOuter == EBevelCut::Raised ? 0xFFFFFF : 0xA0A0A0;
    canvas.Pen().Mode = EPenMode::Copy;
    canvas.Frame(0, 0, Width(), Height());
  }
  if (!Caption().empty()) canvas.TextOut((Width() - canvas.TextWidth(Caption())) / 2,
                                         (Height() - canvas.TextHeight(Caption())) / 2, Caption());
  TCustomControl::Paint();
}

}  // namespace gui
