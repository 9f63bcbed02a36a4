/*
 * Ties the script editor to code insight. The completion command or a typed "." leads to Open,
 * which parses the script, fills Filter with candidates and has the base class show the form.
 * Typing comes back through OnSearchPosition, which filters again, and accepting an item passes
 * through the base class's Validate to Accept, which supplies the text to write. Form, hint and
 * box share one Filter and address it by row index, so an index holds only until the next
 * filtering.
 */
#include "ide/editor/completionbox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/codeinsight/codetools_setup.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_highlighter.h"

using namespace codeinsight;

namespace {

// Settings are read where they exist; a process without them (a test of a
// bare editor) gets the defaults.
template <class F, class T>
T SettingOr(F read, T fallback) {
  // Only ETavikException leads to the fallback; other exceptions pass through. The fallback's type
  // is the result type, so what read returns must convert to it.
  try {
    return read();
  } catch (const ETavikException&) {
    return fallback;
  }
}

bool CompletionOpenAutomatically() {
  return SettingOr([] { return std::get<bool>(TavikSettings().CodeTools.CompletionOpenAutomatically->Value()); }, true);
}
bool CompletionAddKeywords() {
  return SettingOr([] { return std::get<bool>(TavikSettings().CodeTools.CompletionAddKeywords->Value()); }, true);
}

TColor ThemePopupColor() { return TavikComponentTheme ? TavikComponentTheme->ColorPopup : 0x2D2E2F; }
TColor ThemeLineColor() { return TavikComponentTheme ? TavikComponentTheme->ColorLine : 0x657076; }

}  // namespace

// ---- form ----

TTavikCompletionBox_Form::TTavikCompletionBox_Form(TTavikCompletionBox* Box) : TTavikCompletionForm(Box), FBox(Box) {
  SetDrawBorderWidth(5);
  SizeDrag->OnPaint = [](QPainter& Painter, const QRect& R) {
    Painter.fillRect(R, ToQColor(ThemePopupColor()));
    Painter.setPen(ToQColor(ThemeLineColor()));
    for (int d = 2; d < R.height() - 3; d += 3)
      Painter.drawLine(R.right() + 1 - d, R.bottom() + 1 - 2, R.right(), R.bottom() + 1 - d - 1);
  };
}

bool TTavikCompletionBox_Form::KeyDown(QKeyEvent* Event) {
  // The base form would accept on a comma too, but with empty modifiers. Here the real ones go
  // along, so a held Shift reaches Validate and affects how much of the word is replaced.
  if (Event->key() == Qt::Key_Comma) {
    if (OnValidate) OnValidate(",", Event->modifiers());
    return true;
  }
  return TTavikCompletionForm::KeyDown(Event);
}

// Runs on font change events; the call in the base constructor reaches only the base version. The
// row height measured by the base is replaced by that of a font three points larger, and
// SetNbLinesInWindow then resizes the window to match.
void TTavikCompletionBox_Form::FontChanged() {
  TTavikCompletionForm::FontChanged();
  if (Hint) Hint->setFont(font());
  KindColumnWidth = fontMetrics().horizontalAdvance("procedure ");
  QFont bigger = font();
  bigger.setPointSizeF(bigger.pointSizeF() + 3);
  SetFontHeight(QFontMetrics(bigger).boundingRect("Tay").height());
  SetNbLinesInWindow(NbLinesInWindow());
}

void TTavikCompletionBox_Form::showEvent(QShowEvent* Event) {
  const int width = SettingOr([] { return int(std::get<int64_t>(TavikSettings().Editor.AutoCompleteWidth->Value())); }, 400);
  const int lines = SettingOr([] { return int(std::get<int64_t>(TavikSettings().Editor.AutoCompleteLines->Value())); }, 8);
  resize(width, height());
  SetNbLinesInWindow(lines);
  TTavikCompletionForm::showEvent(Event);
}

void TTavikCompletionBox_Form::hideEvent(QHideEvent* Event) {
  TTavikCompletionForm::hideEvent(Event);
  // Keeps the size for the next showEvent. The lambda returns a bool only because SettingOr needs
  // a result; without settings nothing is stored.
  SettingOr(
      [this] {
        TavikSettings().Editor.AutoCompleteWidth->SetValue(int64_t(width()));
        TavikSettings().Editor.AutoCompleteLines->SetValue(int64_t(NbLinesInWindow()));
        return true;
      },
      false);
}

void TTavikCompletionBox_Form::PaintRows(QPainter& Painter) {
  // The bar is needed when fewer lines fit than there are items. With the size grip shown it stays
  // visible but disabled, so the rows keep the same right edge.
  const bool enabled = NbLinesInWindow() < ItemCount();
  ScrollBar->setEnabled(enabled);
  ScrollBar->setVisible(enabled || ShowSizeDrag());
  // The bar's last position is its maximum less its page.
  if (ScrollBar->isVisible() && enabled) {
    // With 20 items and 8 lines the last position is 20 - 8 = 12, which shows items 12 to 19.
    ScrollBar->LargeChange = NbLinesInWindow();
    ScrollBar->SetPageSize(NbLinesInWindow());
    ScrollBar->SetMax(ItemCount());
  } else {
    ScrollBar->SetPageSize(1);
    ScrollBar->SetMax(1);
  }
  const int b = DrawBorderWidth();
  const int right = ScrollBar->isVisible() ? ScrollBar->x() : width() - b;
  // The index of the last row, not a count: 5 items in 8 lines give min(7, 4) = 4, and an empty
  // list gives -1, so the loop does not run.
  const int rows = std::min(NbLinesInWindow() - 1, ItemCount() - ScrollPosition() - 1);
  for (int i = 0; i <= rows; ++i) {
    const int k = ScrollPosition() + i;
    TDeclaration* decl = FBox->GetDecl(k);
    if (!decl) continue;
    const QRect row(b, i * FontHeight() + b, right - b, FontHeight());
    if (k == Position()) Painter.fillRect(row, ToQColor(SelectedColor));
    const TColumnFormat& kind = KindColumnFormat(decl);
    Painter.setFont(font());
    Painter.setPen(ToQColor(kind.Color));
    Painter.drawText(row.adjusted(0, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(kind.Text));
    FBox->PaintNameAndDetail(Painter, row, row.left() + KindColumnWidth, decl, false);
  }
  // Painted after the rows, so that the border covers text running past the right edge.
  if (b > 0) {
    const QColor border = ToQColor(DrawBorderColor);
    Painter.fillRect(0, 0, width(), b, border);
    Painter.fillRect(width() - b, 0, b, height(), border);
    Painter.fillRect(0, height() - b, width(), b, border);
    Painter.fillRect(0, 0, b, height(), border);
  }
}

// ---- hint ----

TTavikCompletionBox_Hint::TTavikCompletionBox_Hint(TTavikCompletionForm* Form, TTavikCompletionBox* Box)
    : TTavikCompletionItemHint(Form), FBox(Box) {}

// Uses global coordinates, because the hint is a window of its own, and starts at the name column
// to lie over the row's text. With border 5, row height 20 and scroll position 10, item 12 sits 45
// pixels below the form's top. An empty rectangle makes ShowItemHint hide the hint.
QRect TTavikCompletionBox_Hint::GetItemRect(int Index) {
  TDeclaration* decl = FBox->GetDecl(Index);
  if (!decl) return {};
  auto* form = static_cast<TTavikCompletionBox_Form*>(FForm);
  const QPoint topLeft = form->mapToGlobal(QPoint(
      form->DrawBorderWidth() + form->KindColumnWidth,
      form->FontHeight() * (Index - form->ScrollPosition()) + form->DrawBorderWidth()));
  return QRect(topLeft, QSize(FBox->NameAndDetailWidth(decl, true), form->FontHeight()));
}

void TTavikCompletionBox_Hint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(Index == FForm->Position() ? FForm->SelectedColor : FForm->BackgroundColor()));
  if (TDeclaration* decl = FBox->GetDecl(Index)) FBox->PaintNameAndDetail(painter, rect(), 0, decl, true);
}

// ---- box ----

TTavikCompletionBox::TTavikCompletionBox(TTavikEditor* Editor) : TTavikCompletion(Editor) {
  // Calls virtual methods, so it runs here and not in a base constructor, from where the overrides
  // below would not be reached.
  CreateForm();
  AutoUseSingleIdent = false;
  ExecCommandID = 0;  // only its own command and "." open the box
  Form()->SetShowSizeDrag(true);
  // SetCurrentString calls this after each change of the filter text. The item count is set before
  // the returned row is selected, so that row is clamped against the new list.
  Form()->OnSearchPosition = [this](int& Position) {
    Position = Filter.Filter(Form()->CurrentString());
    Form()->SetItemCount(Filter.ItemCount());
  };
  Form()->OnKeyCompletePrefix = [this] { Form()->OnValidate("", {}); };
  OnCodeCompletion = [this](std::string& Value, const std::string& SourceValue, QPoint& SourceStart, QPoint&,
                            const std::string& KeyChar, Qt::KeyboardModifiers) {
    Accept(Value, SourceValue, SourceStart, KeyChar);
  };
  // Runs in Execute after filtering and before the window opens, so font and colours follow the
  // editor's current ones. A TColor holds red in its low byte: red 255, green 128, blue 0 becomes
  // 0x0080FF.
  OnExecute = [this] {
    TTavikCompletionForm* form = Form();
    TColor text = 0xFFFFFF;
    if (TTavikEditorHighlighter* highlighter = this->Editor->Highlighter()) {
      const QColor c = highlighter->color(int(EHighlighterStyle::Identifier));
      text = c.red() | (c.green() << 8) | (c.blue() << 16);
    }
    form->TextColor = form->TextSelectedColor = text;
    form->DrawBorderColor = ThemePopupColor();
    form->SetBackgroundColor(ThemePopupColor());
    const QColor selection = this->Editor->palette().highlight().color();
    form->SelectedColor = selection.red() | (selection.green() << 8) | (selection.blue() << 16);
    form->setFont(this->Editor->EditorFont());
    form->SetScrollPosition(0);
  };
  Editor->AddCommandHook(this, [this](bool After, bool& Handled, int& Command, std::string& Char) {
    CommandHook(After, Handled, Command, Char);
  });
  Editor->CompletionPopup = Form();
}

// The hook captures this, so it must go with the box. The base class's own hook is registered
// under the form and removed separately.
TTavikCompletionBox::~TTavikCompletionBox() { Editor->RemoveCommandHook(this); }

TTavikCompletionForm* TTavikCompletionBox::GetCompletionForm() { return new TTavikCompletionBox_Form(this); }

TTavikCompletionItemHint* TTavikCompletionBox::GetCompletionHint(TTavikCompletionForm* Form) {
  return new TTavikCompletionBox_Hint(Form, this);
}

// Acts after the command, when a typed "." is already in the text that Open reads. In a number or
// comment the command counts as handled but nothing opens; until CodetoolsSetup is set it is left
// unhandled.
void TTavikCompletionBox::CommandHook(bool After, bool& Handled, int Command, const std::string& Char) {
  if (!After || Handled) return;
  const bool wanted = Command == ecCompletionBox || (CompletionOpenAutomatically() && Command == ecChar && Char == ".");
  if (!wanted || !CodetoolsSetup.load(std::memory_order_acquire)) return;
  Handled = true;
  if (Editor->IsHighlighterAttribute({"Number", "Comment"})) return;
  Open();
}

void TTavikCompletionBox::Open() {
  // The lists hold plain pointers to declarations from the last run, so they are emptied before
  // the script is parsed anew.
  Filter.Decls.clear();
  Filter.LocalDecls.clear();
  Codeinsight.SetScript(Editor->Text(), Editor->GetFileName(), Editor->GetCaretPos(true));
  Codeinsight.Run();
  std::string expr = Editor->GetExpression(Editor->CaretColumn() - 1, Editor->CaretLine());
  std::string filter;
  // A dot asks for members: "Foo.Ba" gives the filter "Ba" and the expression "Foo", while "Foo."
  // is passed on whole with an empty filter. Without a dot the text filters globals, locals and,
  // if the setting allows, keywords.
  if (expr.find('.') != std::string::npos) {
    if (expr.back() != '.') {
      const size_t dot = expr.rfind('.');
      filter = expr.substr(dot + 1);
      expr = expr.substr(0, dot);
    }
    TDeclaration* d = Codeinsight.ParseExpression(expr);
    // A method stands for what it returns and a variable for its type. A failed cast leaves d as
    // it is, and an expression that does not end at a type lists nothing.
    if (auto* method = dynamic_cast<TDeclaration_Method*>(d)) d = Codeinsight.ResolveVarType(method->ResultType());
    if (auto* var = dynamic_cast<TDeclaration_Var*>(d)) d = Codeinsight.ResolveVarType(var->VarType());
    if (Is<TDeclaration_Type>(d)) Filter.Decls = Codeinsight.GetMembersOfType(d, true);
    Filter.Decls = RemoveDuplicateProperties(Filter.Decls);
  } else {
    filter = expr;
    Filter.Decls = Codeinsight.GetGlobals();
    if (CompletionAddKeywords())
      for (const auto& keyword : KeywordDeclarations()) Filter.Decls.push_back(keyword.get());
    Filter.LocalDecls = Codeinsight.GetLocals();
  }
  // Scintilla positions count bytes, as filter.size() does, so the list opens under the start of
  // the word: caret 120 with filter "Ba" gives 118.
  const int start = int(Editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)) - int(filter.size());
  const int x = int(Editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, long(start)));
  const int y = int(Editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, long(start)));
  const QPoint screen = Editor->viewport()->mapToGlobal(QPoint(x, y + Editor->LineHeightPixels()));
  Execute(filter, screen.x(), screen.y());
}

void TTavikCompletionBox::Accept(std::string& Value, const std::string& SourceValue, QPoint& SourceStart,
                                 const std::string& KeyChar) {
  if (Editor->isReadOnly()) return;
  TDeclaration* x = GetDecl(Form()->Position());
  auto* method = dynamic_cast<TDeclaration_MethodOfType*>(x);
  TDeclarationArray owner;
  if (method && method->IsName("Construct")) owner = Codeinsight.GetSymbols(method->ObjectName);
  if (!owner.empty() && Is<TDeclaration_TypeObject>(Codeinsight.ResolveVarType(owner[0]))) {
    // "T.Construct" becomes "new T": the type name and dot go too.
    Value.clear();
    const std::string line = Editor->LineText(SourceStart.y());
    if (!line.empty()) {
      while (SourceStart.x() > 2 && int(line.size()) >= SourceStart.x() - 1 && line[size_t(SourceStart.x() - 2)] != ' ')
        SourceStart.rx()--;
      std::string before = line.substr(0, size_t(std::max(0, SourceStart.x() - 2)));
      while (!before.empty() && before.back() == ' ') before.pop_back();
      // For "a := new TFoo.Con" the start has moved to column 10 and before is "a := new", so only
      // "TFoo" is written; "a := TFoo.Con" becomes "a := new TFoo".
      if (before.size() < 3 || SymbolKey(before.substr(before.size() - 3)) != "NEW") Value = "new ";
    }
    Value += method->ObjectName;
  } else {
    // With no item, or one whose name already matches, the typed text stays as it is.
    Value = !x || x->IsName(SourceValue) ? SourceValue : x->Name();
  }
  Value += KeyChar;
  int followUp = 0;
  if (KeyChar == ".") followUp = ecCompletionBox;
  if (KeyChar == "," || KeyChar == "(") followUp = ecParamHint;
  // Queued, because Validate writes Value into the document only after Accept returns, and the
  // follow-up command has to find the text with its closing character.
  if (followUp) {
    TTavikEditor* editor = Editor;
    Editor->QueuedCalls().Queue([editor, followUp] { editor->ExecuteCommand(followUp); });
  }
}

// Has to measure the same fonts and texts that PaintNameAndDetail draws, or the hint's width would
// not fit its contents.
int TTavikCompletionBox::NameAndDetailWidth(TDeclaration* Decl, bool ForHint) const {
  QFont bold = Form()->font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(QString::fromStdString(Decl->Name())) +
         QFontMetrics(Form()->font()).horizontalAdvance(QString::fromStdString(DeclarationDetail(Decl, ForHint))) + 2;
}

int TTavikCompletionBox::PaintNameAndDetail(QPainter& Painter, const QRect& Row, int X, TDeclaration* Decl,
                                            bool ForHint) {
  TTavikCompletionForm* form = Form();
  QFont bold = form->font();
  bold.setBold(true);
  const QColor text = ToQColor(form->TextColor);
  // Draws at X and moves X on by the width of the text, so successive calls continue the line.
  const auto fragment = [&](const std::string& s, const QFont& font, const QColor& color) {
    const QString q = QString::fromStdString(s);
    Painter.setFont(font);
    Painter.setPen(color);
    Painter.drawText(QRect(X, Row.top(), 10000, Row.height()), Qt::AlignVCenter | Qt::AlignLeft, q);
    const int width = QFontMetrics(font).horizontalAdvance(q);
    X += width;
    return width;
  };
  const std::string name = Decl->Name();
  const std::string& filter = form->CurrentString();
  // The match is sought in upper-cased copies whose bytes line up with the original, so the offset
  // is valid in name: "GetMouse" with filter "mo" gives 3 and is drawn as "Get", "Mo", "use".
  const size_t at = filter.empty() ? std::string::npos : SymbolKey(name).find(SymbolKey(filter));
  if (at == std::string::npos) {
    fragment(name, bold, text);
  } else {
    fragment(name.substr(0, at), bold, text);
    const int left = X;
    const int width = fragment(name.substr(at, filter.size()), bold, text);
    QPen pen(text, 1, Qt::SolidLine, Qt::FlatCap);
    Painter.setPen(pen);
    const int y = Row.top() + form->FontHeight() - 4;
    Painter.drawLine(left + 1, y, left + width - 2, y);
    pen.setColor(ToQColor(BlendHalf(form->BackgroundColor(), form->TextColor)));
    Painter.setPen(pen);
    Painter.drawLine(left + 1, y + 1, left + width - 2, y + 1);
    fragment(name.substr(at + filter.size()), bold, text);
  }
  // The detail reads as script: each token in its highlighter colour.
  const std::string detail = DeclarationDetail(Decl, ForHint);
  if (detail.empty()) return X;
  TTavikEditorHighlighter* highlighter = Editor->Highlighter();
  if (!highlighter) {
    fragment(detail, form->font(), text);
    return X;
  }
  std::vector<char> styles(detail.size());
  ScanScriptText(detail.data(), detail.size(), 0, &highlighter->CustomTokens(), styles.data(), nullptr);
  // Draws runs of equal style in one go. A run contains at least its first byte, so j ends past i
  // and the loop moves on.
  for (size_t i = 0; i < detail.size();) {
    size_t j = i;
    while (j < detail.size() && styles[j] == styles[i]) ++j;
    fragment(detail.substr(i, j - i), form->font(), highlighter->color(styles[i]));
    i = j;
  }
  return X;
}
