/*
 * Edits a list of token and attribute pairs kept in one setting as "token=attribute," text. Load
 * splits the text into list entries, and Save joins them again. The entries themselves hold the
 * data: selecting one copies its pair into the fields, and changing a field writes both values
 * back to the current entry. Updating separates these two directions, so filling the fields does
 * not count as an edit.
 */
#include "ide/shell/frame_editor_tokens.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings.h"
#include "ide/editor/editor_highlighter.h"

namespace {

// Each entry carries its token and attribute; the list frees them with it.
constexpr int TokenRole = Qt::UserRole + 1, AttributeRole = Qt::UserRole + 2;

QString EntryCaption(const QString& Token, const QString& Attribute) {
  return "Token \"" + Token + "\" Attribute: " + Attribute;
}

}  // namespace

TEditorCustomTokenAttriFrame::TEditorCustomTokenAttriFrame(QWidget* Parent) : QWidget(Parent) {
  ButtonAdd = new QPushButton("Add");
  ButtonRemove = new QPushButton("Remove");
  ListBox = new QListWidget();
  LabelToken = new QLabel("Token");
  EditToken = new QLineEdit();
  LabelAttribute = new QLabel("Attribute");
  ComboAttributes = new QComboBox();
  ComboAttributes->setEditable(false);

  // A new entry starts with an empty pair, and Save leaves it out until both halves are filled.
  connect(ButtonAdd, &QPushButton::clicked, this, [this] { AddEntry("", "", "Token: \"\" Attribute:"); });
  connect(ButtonRemove, &QPushButton::clicked, this, [this] {
    QListWidgetItem* item = ListBox->currentItem();
    if (item == nullptr) return;
    Updating = true;
    delete item;
    // Removing the current item can make a neighbour current. It is deselected before the fields
    // are cleared, so that the empty values have no entry to land in.
    ListBox->setCurrentItem(nullptr);
    ClearControls();
    Updating = false;
  });
  connect(ListBox, &QListWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(EditToken, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
  connect(ComboAttributes, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(ButtonAdd);
  buttons->addWidget(ButtonRemove);
  buttons->addStretch();
  auto* fields = new QGridLayout();
  fields->addWidget(LabelToken, 0, 0);
  fields->addWidget(EditToken, 0, 1);
  fields->addWidget(LabelAttribute, 1, 0);
  fields->addWidget(ComboAttributes, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(ListBox, 1);
  layout->addLayout(fields);
  ClearControls();
}

void TEditorCustomTokenAttriFrame::AddEntry(const QString& Token, const QString& Attribute, const QString& Caption) {
  // Given the list as parent, the item appends itself and belongs to the list.
  auto* item = new QListWidgetItem(Caption, ListBox);
  item->setData(TokenRole, Token);
  item->setData(AttributeRole, Attribute);
}

void TEditorCustomTokenAttriFrame::ClearControls() {
  EditToken->clear();
  EditToken->setEnabled(false);
  ComboAttributes->setCurrentIndex(-1);
  ComboAttributes->setEnabled(false);
}

void TEditorCustomTokenAttriFrame::SelectionChanged() {
  // Without the flag, setting the token text would run ControlChanged while the combo box still
  // shows the previous entry's attribute, and store that in the new entry.
  Updating = true;
  if (QListWidgetItem* item = ListBox->currentItem()) {
    EditToken->setEnabled(true);
    EditToken->setText(item->data(TokenRole).toString());
    ComboAttributes->setEnabled(true);
    // An attribute the highlighter does not know shows as the reserved-word
    // colour, but the entry keeps it until the user changes something.
    int at = ComboAttributes->findText(item->data(AttributeRole).toString());
    // If this name is missing too, the index stays -1 and the box is blank.
    if (at < 0) at = ComboAttributes->findText("Reserved word");
    ComboAttributes->setCurrentIndex(at);
  } else {
    ClearControls();
  }
  Updating = false;
}

void TEditorCustomTokenAttriFrame::ControlChanged() {
  if (Updating) return;
  QListWidgetItem* item = ListBox->currentItem();
  if (item == nullptr) return;
  // Both fields are stored whichever one changed, so editing only the token also replaces an
  // unknown attribute with the one shown.
  const QString token = EditToken->text(), attribute = ComboAttributes->currentText();
  item->setData(TokenRole, token);
  item->setData(AttributeRole, attribute);
  item->setText(EntryCaption(token, attribute));
}

void TEditorCustomTokenAttriFrame::Load() {
  Updating = true;
  // The names are added once and kept for later loads. Filling the box selects its first name,
  // which ClearControls below undoes.
  if (ComboAttributes->count() == 0)
    for (const std::string& name : TTavikEditorHighlighter::GetAttributeNames())
      ComboAttributes->addItem(QString::fromStdString(name));
  ListBox->clear();
  ClearControls();
  const QString value = QString::fromStdString(TavikSettings().Editor.CustomTokenAttris->AsString());
  // From "if=Comment,=x,end," only the pair "if" and "Comment" is listed: "=x" has no token, "end"
  // has no equals sign, and the empty part after the last comma is skipped.
  for (const QString& part : value.split(',', Qt::SkipEmptyParts)) {
    const qsizetype equals = part.indexOf('=');
    if (equals < 0) continue;
    const QString token = part.left(equals), attribute = part.mid(equals + 1);
    if (token.isEmpty() || attribute.isEmpty()) continue;
    AddEntry(token, attribute, EntryCaption(token, attribute));
  }
  Updating = false;
}

void TEditorCustomTokenAttriFrame::Save() {
  std::string value;
  for (int i = 0; i < ListBox->count(); ++i) {
    const QString token = ListBox->item(i)->data(TokenRole).toString();
    const QString attribute = ListBox->item(i)->data(AttributeRole).toString();
    // Each pair ends with a comma, the last one included, which Load accepts. Incomplete entries
    // are left out, so a list without a complete pair stores an empty text.
    if (!token.isEmpty() && !attribute.isEmpty()) value += (token + "=" + attribute + ",").toStdString();
  }
  TavikSettings().Editor.CustomTokenAttris->SetValue(value);
}
