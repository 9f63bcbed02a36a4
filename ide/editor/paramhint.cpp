/*
 * Finds the bracket the caret stands in, resolves the expression before it and shows the matching
 * parameter lists in a floating window. CommandHook decides when to call Open, which sets
 * BracketPos, parses the script and hands the declarations to the form. The form runs the same
 * drawing code twice: ShowDecls measures with no painter to size the window, then the paint event
 * draws. While the window is visible, each caret move recounts the parameter from BracketPos, and
 * an index of -1 hides it.
 */
#include "ide/editor/paramhint.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "core/base.h"
#include "core/settings.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_theme.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_highlighter.h"

using namespace codeinsight;

namespace {

bool ParamHintOpenAutomatically() {
  try {
    return std::get<bool>(TavikSettings().CodeTools.ParamHintOpenAutomatically->Value());
  } catch (const ETavikException&) {
    return true;  // a process without settings
  }
}

TColor HintBackground() { return TavikComponentTheme ? TavikComponentTheme->ColorControl : 0x464341; }
TColor FrameColor() { return TavikComponentTheme ? TavikComponentTheme->ColorLine : 0x657076; }

}  // namespace

// ---- window ----

TTavikParamHintForm::TTavikParamHintForm()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  // The editor must keep the focus: the plug-in's event filter hides the hint when the editor
  // loses it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // Runs the font handler by hand so that LineHeight fits the initial font, for which no change
  // event may come.
  QEvent change(QEvent::FontChange);
  changeEvent(&change);
}

// Takes the line height from a font one point larger than the one drawn, which leaves some air;
// "Fj" covers both a tall letter and a descender.
void TTavikParamHintForm::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() != QEvent::FontChange) return;
  QFont bigger = font();
  bigger.setPointSizeF(bigger.pointSizeF() + 1);
  LineHeight = QFontMetrics(bigger).boundingRect("Fj").height();
}

// Drops the declaration pointers with the window, as they come from the plug-in's Codeinsight,
// which parses anew at the next Open.
void TTavikParamHintForm::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  Decls.clear();
}

// Only stores the index unless it is -1; a caller that moves the highlight has to request the
// repaint itself.
void TTavikParamHintForm::SetParameterIndex(int Index) {
  ParameterIndex = Index;
  if (Index == -1) hide();
}

// Measuring and painting both advance X by the width in the font asked for, so bold text takes its
// wider space in both passes. The 10000 pixel rectangle keeps the text from being cut at its own
// edge.
int TTavikParamHintForm::Fragment(QPainter* Painter, int X, int Y, const std::string& Text, bool Bold) {
  QFont f = font();
  f.setBold(Bold);
  const QString text = QString::fromStdString(Text);
  if (!Measuring && Painter) {
    Painter->setFont(f);
    Painter->setPen(FontColor);
    Painter->drawText(QRect(X, Y, 10000, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
  }
  return X + QFontMetrics(f).horizontalAdvance(text);
}

// Lays out one routine as a line. Parameters are numbered across all groups, the way
// GetParameterIndex counts commas: for (A, B: Integer; C: String) the first group covers 0 to 1
// and the second 2, so index 2 sets C and its type in bold.
int TTavikParamHintForm::DrawCallLine(QPainter* Painter, const TDeclaration* Decl, int Y) {
  const auto* method = dynamic_cast<const TDeclaration_Method*>(Decl);
  const std::string name = (HintFlags & 1) ? std::string() : Decl->Name();
  const std::string result = method ? method->ResultString() : std::string();
  const auto* list = Decl->Items.GetFirstByClass<TDeclaration_ParamList>();
  const TDeclarationArray groups = list ? list->Items.GetByClass<TDeclaration_ParamGroup>(false, false) : TDeclarationArray();
  int x = 4;
  if (groups.empty()) return Fragment(Painter, x, Y, name + "()" + result + ";", false);
  x = Fragment(Painter, x, Y, name + "(", false);
  int number = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) x = Fragment(Painter, x, Y, "; ", false);
    const TDeclarationArray params = groups[g]->Items.GetByClass<TDeclaration_Parameter>(true, false);
    if (params.empty()) continue;
    const bool current = ParameterIndex >= number && ParameterIndex <= number + int(params.size()) - 1;
    const auto* first = static_cast<const TDeclaration_Parameter*>(params[0]);
    const char* modifier = first->ParamType == tokOut ? "out " : first->ParamType == tokVar ? "var " : "";
    // Measured in bold whichever group is current, because ShowDecls sizes the window once and the
    // highlight moves afterwards without a new size. The type and default below follow the same
    // rule.
    if (*modifier) x = Fragment(Painter, x, Y, modifier, current || Measuring);
    for (size_t p = 0; p < params.size(); ++p, ++number) {
      if (p > 0) x = Fragment(Painter, x, Y, ", ", false);
      x = Fragment(Painter, x, Y, params[p]->Name(), number == ParameterIndex);
    }
    if (!first->VarTypeString().empty()) x = Fragment(Painter, x, Y, first->VarTypeString(), current || Measuring);
    if (!first->VarDefaultString().empty()) x = Fragment(Painter, x, Y, first->VarDefaultString(), current || Measuring);
  }
  return Fragment(Painter, x, Y, ")" + result + ";", false);
}

// Lays out one indexed property. Used comes back false for another kind of declaration or a
// property without index parameters, and Draw then gives it no line.
int TTavikParamHintForm::DrawIndexLine(QPainter* Painter, const TDeclaration* Decl, int Y, bool& Used) {
  const auto* property = dynamic_cast<const TDeclaration_Property*>(Decl);
  const TDeclarationArray params = Decl->Items.GetByClass<TDeclaration_Parameter>(true, true);
  Used = property && !params.empty();
  if (!Used) return 0;
  const auto typeText = [](const TDeclaration* p) {
    return p->Items.GetTextOfClassNoCommentsSingleLine(ClassOf<TDeclaration_VarType>(), ": ");
  };
  const bool reading = property->IsRead();
  // When the property is not being read, its last parameter stays out of the brackets and supplies
  // the type shown after them: with two parameters, one appears inside.
  const size_t shown = reading ? params.size() : params.size() - 1;
  int x = Fragment(Painter, 4, Y, Decl->Name() + "[", false);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) x = Fragment(Painter, x, Y, "; ", false);
    const bool bold = int(i) == ParameterIndex || Measuring;
    x = Fragment(Painter, x, Y, params[i]->Name(), bold);
    x = Fragment(Painter, x, Y, typeText(params[i]), bold);
  }
  return Fragment(Painter, x, Y, "]" + (reading ? property->ResultString() : typeText(params.back())), false);
}

// Serves both passes and leaves the needed size in MaxWidth and TotalHeight. MaxWidth only grows
// here, so callers zero it first. Three lines of 16 pixels give 2 + 48 + 2 = 52 in height.
void TTavikParamHintForm::Draw(QPainter* Painter) {
  if (!Measuring) Painter->fillRect(rect(), ToQColor(HintBackground()));
  int y = 2;
  for (const TDeclaration* decl : Decls) {
    bool used = true;
    const int width = IsIndexHint ? DrawIndexLine(Painter, decl, y, used) : DrawCallLine(Painter, decl, y);
    if (!used) continue;
    MaxWidth = std::max(MaxWidth, width);
    y += LineHeight;
  }
  if (!Measuring) {
    Painter->setPen(ToQColor(FrameColor()));
    // A one pixel pen draws an outline one pixel past the rectangle's width and height, hence the
    // -1 to stay inside the window.
    Painter->drawRect(rect().adjusted(0, 0, -1, -1));
    Painter->setPen(ToQColor(BlendHalf(HintBackground(), FrameColor())));
    Painter->drawRect(rect().adjusted(1, 1, -2, -2));
  }
  // Matches the 4 pixels that each line leaves free on the left.
  MaxWidth += 4;
  TotalHeight = y + 2;
}

void TTavikParamHintForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Measuring = false;
  MaxWidth = 0;
  Draw(&painter);
}

void TTavikParamHintForm::ShowDecls(const QPoint& ScreenPos, const TDeclarationArray& NewDecls, bool IndexHint) {
  IsIndexHint = IndexHint;
  Decls = NewDecls;
  TotalHeight = MaxWidth = 0;
  Measuring = true;
  Draw(nullptr);
  Measuring = false;
  // The bottom edge sits at ScreenPos, so the lines stand above the text; the 4 pixels to the left
  // cancel the inner margin and align the hint's text with ScreenPos.
  QRect r(ScreenPos.x() - 4, ScreenPos.y() - TotalHeight, MaxWidth, TotalHeight);
  if (const QScreen* s = screen(); s && r.right() > s->geometry().right()) r.setRight(s->geometry().right());
  setGeometry(r);
  show();
  // A window already visible at the same geometry would not repaint from show() alone.
  update();
}

// ---- plug-in ----

TTavikParamHint::TTavikParamHint(TTavikEditor* Editor) : TTavikEditorPlugin(Editor), HintForm(new TTavikParamHintForm()) {
  Editor->AddCaretHandler(this, [this] {
    if (!HintForm->isVisible()) return;
    HintForm->SetParameterIndex(GetParameterIndex());
    HintForm->update();
  });
  Editor->AddKeyPreHandler(this, [this](QKeyEvent* Event) {
    if (Event->type() == QEvent::KeyPress && Event->key() == Qt::Key_Escape && HintForm->isVisible()) HintForm->hide();
    return false;
  });
  Editor->AddCommandHook(this, [this](bool After, bool& Handled, int& Command, std::string& Char) {
    CommandHook(After, Handled, Command, Char);
  });
  Editor->AddStatusChangeHandler(this, [this](int Changes) {
    // The window is placed in screen coordinates and would not follow the text when it scrolls.
    if ((Changes & scTopLine) && HintForm->isVisible()) HintForm->hide();
  });
  Editor->ParamHintPopup = HintForm;
  Editor->installEventFilter(this);
}

bool TTavikParamHint::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Editor && (Event->type() == QEvent::FocusOut || Event->type() == QEvent::Hide) && HintForm->isVisible())
    HintForm->hide();
  return false;
}

// The registered handlers use this object and HintForm, so they come off before the form is
// deleted. The form has no parent widget that would delete it.
TTavikParamHint::~TTavikParamHint() {
  Editor->removeEventFilter(this);
  Editor->RemoveCaretHandler(this);
  Editor->RemoveKeyPreHandler(this);
  Editor->RemoveCommandHook(this);
  Editor->RemoveStatusChangeHandler(this);
  delete HintForm;
}

// Scans back from the character before the selection start. Closing brackets raise the depth and
// opening ones lower it, so an opening bracket met at depth 1 is the unmatched one. In "Foo(A,
// Bar(1)" with the caret at the end, Bar's pair cancels out and the bracket at column 3 is
// returned. IsSquare is set only when one is found.
QPoint TTavikParamHint::FindOpenBracket(bool& IsSquare) const {
  const std::string text = Editor->Text();
  const int c = int(Editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART)) + 1;  // 1-based index at the caret
  if (int(text.size()) < c - 1) return {-1, -1};
  int depth = 1;
  for (int i = c - 1; i >= 1; --i) {
    const char ch = text[size_t(i - 1)];
    if (ch == ')' || ch == ']') {
      ++depth;
    } else if (ch == '(' || ch == '[') {
      if (depth == 1) {
        IsSquare = ch == '[';
        int line = 0, column = 0;
        Editor->OffsetToLineColumn(i - 1, line, column);
        return {column, line};
      }
      --depth;
    }
  }
  return {-1, -1};
}

// Counts the commas directly inside the bracket at BracketPos, up to the caret. For "(A, Bar(1,
// 2), " the result is 2, since the inner comma lies at depth 2. Using the lexer keeps commas
// within strings and comments out of the count. Returns -1 when the caret is not behind the
// bracket.
int TTavikParamHint::GetParameterIndex() const {
  const int caretLine = Editor->CaretLine(), caretColumn = Editor->CaretColumn();
  if (caretLine < BracketPos.y() || (caretColumn < BracketPos.x() && caretLine <= BracketPos.y())) return -1;
  const int from = Editor->Offset(BracketPos.y(), BracketPos.x());
  const int to = int(Editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
  if (to <= from) return -1;
  TPasLexer lexer(Editor->Text().substr(size_t(from), size_t(to - from)), "");
  lexer.NextNoJunk();
  // The text may have been edited since Open, so BracketPos may no longer point at a bracket.
  if (lexer.Token() != tokRoundOpen && lexer.Token() != tokSquareOpen) return -1;
  int depth = 0, result = -1;
  for (; lexer.Token() != tokNull; lexer.NextNoJunk()) {
    switch (lexer.Token()) {
      case tokRoundOpen:
      case tokSquareOpen:
        if (++depth == 1) result = 0;
        break;
      case tokComma:
        if (depth == 1) ++result;
        break;
      case tokRoundClose:
      case tokSquareClose:
        // The bracket was closed before the caret, so the caret has left the call.
        if (--depth == 0) return -1;
        break;
      default: break;
    }
  }
  return result;
}

void TTavikParamHint::CommandHook(bool After, bool& Handled, int Command, const std::string& Char) {
  // Acts after the command, when a typed bracket is already in the text and FindOpenBracket can
  // find it.
  if (!After || Handled) return;
  const bool wanted =
      Command == ecParamHint || (ParamHintOpenAutomatically() && Command == ecChar && (Char == "(" || Char == "["));
  if (!wanted || !CodetoolsSetup.load(std::memory_order_acquire)) return;
  Handled = true;
  if (Editor->IsHighlighterAttribute({"Number", "Comment"})) return;
  Open();
}

void TTavikParamHint::Open() {
  bool square = false;
  const QPoint bracket = FindOpenBracket(square);
  if (bracket.x() < 0) return;
  // An index bracket typed within a call, as in "Foo(A[", leaves the visible hint for Foo alone;
  // BracketPos must not have changed yet.
  if (HintForm->isVisible() && square) return;
  // The form is reused, so a flag left from an earlier constructor hint has to go.
  HintForm->HintFlags = 0;
  BracketPos = NamePos = bracket;
  Codeinsight.SetScript(Editor->Text(), Editor->GetFileName(), Editor->GetCaretPos(true));
  Codeinsight.Run();
  const std::string expr = Editor->GetExpression(bracket.x() - 1, bracket.y());
  TDeclarationArray members;
  TDeclaration* d = Codeinsight.ParseExpression(expr, members);
  TDeclarationArray list;
  if (d && !square) {
    if (auto* var = dynamic_cast<TDeclaration_Var*>(d)) {
      if (auto* type = dynamic_cast<TDeclaration_TypeMethod*>(Codeinsight.ResolveVarType(var->VarType())))
        if (type->Method()) list = {type->Method()};
    } else if (auto* ofType = dynamic_cast<TDeclaration_MethodOfType*>(d)) {
      // Moves the anchor from the bracket to the start of the name: bracket column 5 less the 3
      // letters of Foo gives 2. For a variable of a method type it stays at the bracket.
      NamePos.rx() -= int(ofType->Name().size());
      list = GetByClassAndName(members, ofType->Name(), ClassOf<TDeclaration_MethodOfType>(), true);
    } else if (Is<TDeclaration_Method>(d)) {
      NamePos.rx() -= int(d->Name().size());
      list = GetByClassAndName(Codeinsight.Symbols().Get(d->Name()), d->Name(), ClassOf<TDeclaration_Method>(), true);
    } else if (Is<TDeclaration_TypeObject>(d)) {
      // A type name before the bracket lists the type's "Construct" methods, without their name in
      // the line.
      HintForm->HintFlags |= 1;
      list = GetByClassAndName(Codeinsight.Symbols().Get(d->Name()), "Construct", ClassOf<TDeclaration_MethodOfType>(),
                               false);
    }
  } else if (d && square && Is<TDeclaration_Property>(d)) {
    list = RemoveDuplicateProperties(GetByClassAndName(members, d->Name(), ClassOf<TDeclaration_Property>(), false));
  }
  list = RemoveOverridingMethods(list);
  // The caret in a declaration's own parameter list is not in a call.
  TCodeParser& parser = Codeinsight.ScriptParser();
  if (TDeclaration* at = parser.Items().ItemAtPosition(parser.CaretPos);
      Is<TDeclaration_ParamList>(at) && Is<TDeclaration_Method>(at->Owner))
    Remove(list, at->Owner);
  // Also closes a hint still showing for an earlier call, whose declarations predate this parse.
  if (list.empty()) {
    HintForm->hide();
    return;
  }
  // The font goes first: its change event updates LineHeight, which ShowDecls measures with.
  HintForm->setFont(Editor->EditorFont());
  if (TTavikEditorHighlighter* highlighter = Editor->Highlighter())
    HintForm->FontColor = highlighter->color(int(EHighlighterStyle::Identifier));
  HintForm->SetParameterIndex(GetParameterIndex());
  const int pos = Editor->Offset(NamePos.y(), std::max(1, NamePos.x()));
  const int x = int(Editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, long(pos)));
  const int y = int(Editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, long(pos)));
  HintForm->ShowDecls(Editor->viewport()->mapToGlobal(QPoint(x, y)), list, square);
}
