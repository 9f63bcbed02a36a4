/*
 * Resolves an expression to its declaration and takes the user there. FindDeclaration parses the
 * script and, for routines, gathers the candidates of the same name: one is opened directly, two
 * or more are offered in a dialog. Either way GoToDeclaration decides between moving an editor and
 * printing the header to the output, for declarations without a reachable source. Tabs are reached
 * only through the callbacks of the shared host object, which are tested before use.
 */
#include "ide/editor/showdeclaration.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/base.h"
#include "core/env.h"
#include "core/fs.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/dialog.h"
#include "ide/controls/imagelist.h"
#include "ide/editor/codeinsight/codeinsight.h"
#include "ide/editor/editor.h"
#include "ide/editor/editor_tab.h"
#include "ide/widgets/gui_application.h"

using namespace codeinsight;

namespace {

constexpr int Indent = 4;
constexpr int ImageWidth = 16;

void Report(const char* where, const std::string& fileName, const std::string& header) {
  OutputLine(EOutputLineFlag::FOCUS, Format(where, fileName));
  OutputLine(EOutputLineFlag::FOCUS, header);
}

// Paints the kind picture centred in the first column.
class TImageDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // The standard painting goes first, so the row's background and selection lie under the
    // picture.
    QStyledItemDelegate::paint(Painter, Option, Index);
    const TTavikImageList* images = ShowDeclarationHost().Images;
    const int image = Index.data(Qt::UserRole).toInt();
    if (Index.column() != 0 || !images || image < 0) return;
    const QRect r = Option.rect;
    // In the column width set by the dialog, 2 * 4 + 16 = 24, the picture starts (24 - 16) / 2 = 4
    // pixels from the left.
    images->Draw(*Painter, r.left() + (r.width() - ImageWidth) / 2, r.top() + (r.height() - ImageWidth) / 2, image,
                 ImageWidth);
  }
};

}  // namespace

TShowDeclarationHost& ShowDeclarationHost() {
  // Created on the first call and shared by all later ones, so callbacks set through the returned
  // reference apply everywhere.
  static TShowDeclarationHost host;
  return host;
}

void ShowInternalDeclaration(const std::string& Header, const std::string& FileName) {
  if (!Header.empty()) Report("Declared internally in Tavik: %s", FileName, "Declaration: " + Header);
}

void ShowPluginDeclaration(const std::string& Header, const std::string& FileName) {
  if (!Header.empty()) Report("Declared internally in plugin: %s", FileName, "Declaration: " + Header);
}

// Selects a range and scrolls it to the middle of the window. The file is opened before the
// current tab is asked for, so that the selection lands in the opened script; an empty file name
// means the tab that is current already.
void GoToPosition(int32_t StartPos, int32_t EndPos, int32_t Line, const std::string& FileName) {
  TShowDeclarationHost& host = ShowDeclarationHost();
  if (!FileName.empty() && TTavikFile::FileIsRegular(FileName) && host.OpenFile) host.OpenFile(FileName);
  TTavikEditorTab* tab = host.CurrentTab ? host.CurrentTab() : nullptr;
  TTavikEditor* editor = tab ? tab->GetEditor() : nullptr;
  if (!editor) return;
  // Declarations carry 1-based byte positions; the editor counts from 0.
  editor->SendScintilla(QsciScintilla::SCI_SETSEL, StartPos - 1, EndPos - 1);
  editor->SetTopLine(std::max(1, (Line + 1) - editor->LinesInWindow() / 2));
  if (editor->isEnabled() && editor->isVisible()) editor->setFocus();
}

// The plug-in test comes first, so such a declaration is reported even if its file exists. An
// empty file name stands for the current script, while a name with no file behind it is reported
// as internal.
void GoToDeclaration(TDeclaration* Decl) {
  const TDocPos pos = Decl->DocPos();
  if (Decl->Parser && Decl->Parser->Kind == 2) {
    Report("Declared internally in plugin: %s", pos.FileName, Decl->Header());
  } else if (pos.FileName.empty() || TTavikFile::FileExists(pos.FileName)) {
    GoToPosition(Decl->StartPos, Decl->EndPos, pos.Line, pos.FileName);
  } else {
    Report("Declared internally in Tavik: %s", pos.FileName, Decl->Header());
  }
}

void FindDeclaration(const std::string& Script, const std::string& FileName, int32_t CaretPos,
                     const std::string& Expression) {
  TCodeinsight ci;
  ci.SetScript(Script, FileName, CaretPos);
  ci.Run();
  TDeclarationArray members;
  TDeclaration* d = ci.ParseExpression(Expression, members);
  if (!d) return;
  auto* method = dynamic_cast<TDeclaration_Method*>(d);
  // Only routines can have overloads to choose from, so anything else is opened at once.
  if (!method) {
    GoToDeclaration(d);
    return;
  }
  TDeclarationArray types;
  if (auto* ofType = dynamic_cast<TDeclaration_MethodOfType*>(method))
    types = GetByClass(ci.GetSymbols(ofType->ObjectName), ClassOf<TDeclaration_Type>());
  TDeclarationArray candidates;
  if (types.empty() && Is<TDeclaration_MethodOfType>(method)) {
    // A type without a name of its own (var A: array of T): its members are
    // the candidates the expression was resolved among.
    candidates = GetByClassAndName(members, d->Name(), ClassOf<TDeclaration_MethodOfType>(), false);
  } else if (types.empty()) {
    // The exact class test keeps methods of types, which derive from TDeclaration_Method, out of
    // the candidates for a plain routine.
    for (TDeclaration* x : ci.GetSymbols(d->Name()))
      if (x->IsName(d->Name()) && IsExactly<TDeclaration_Method>(x)) candidates.push_back(x);
  } else {
    candidates = GetByClassAndName(ci.GetMembersOfType(types[0], true), d->Name(),
                                   ClassOf<TDeclaration_MethodOfType>(), false);
  }
  // With no candidate left, nothing happens.
  if (candidates.size() >= 2)
    ShowDeclarationForm(candidates);
  else if (candidates.size() == 1)
    GoToDeclaration(candidates[0]);
}

TShowDeclarationForm::TShowDeclarationForm(const TDeclarationArray& Decls, QWidget* Parent)
    : QDialog(Parent), FDecls(Decls), FList(new QTreeWidget(this)) {
  setWindowTitle("Open Declaration");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Flush: the gap would show the platform's light window colour between the
  // themed list and the button panel.
  layout->setSpacing(0);
  FList->setColumnCount(4);
  FList->setHeaderLabels({"", "Header", "Line", "File"});
  FList->setRootIsDecorated(false);
  FList->setIndentation(0);
  FList->setFocusPolicy(Qt::StrongFocus);
  // A view does not take ownership of its delegate, so the list is made its parent.
  FList->setItemDelegate(new TImageDelegate(FList));
  const QFontMetrics metrics(font());
  int headerWidth = metrics.horizontalAdvance("123456"), lineWidth = headerWidth, fileWidth = headerWidth;
  for (TDeclaration* d : FDecls) {
    const TDocPos pos = d->DocPos();
    const std::string header = d->Header();
    // Files under the program folder relative to it; section names and
    // other files as they are.
    const std::string file = !pos.FileName.empty() && pos.FileName[0] == '/' &&
                                     TTavikPath::PathIsInDir(pos.FileName, TavikEnv::TavikPath)
                                 ? TTavikPath::PathExtractRelative(TavikEnv::TavikPath, pos.FileName)
                                 : pos.FileName;
    // Rows are added in the order of FDecls and must stay so: OpenClick uses the row number as the
    // index into that array.
    auto* row = new QTreeWidgetItem(FList, {"", QString::fromStdString(header), QString::number(pos.Line + 1),
                                            QString::fromStdString(file)});
    row->setData(0, Qt::UserRole, DeclarationImageIndex(d));
    // The header and file columns grow to their longest text, starting from the width of six
    // digits; the line column keeps that width.
    headerWidth = std::max(headerWidth, metrics.horizontalAdvance(QString::fromStdString(header)));
    fileWidth = std::max(fileWidth, metrics.horizontalAdvance(QString::fromStdString(file)));
  }
  FList->setColumnWidth(0, 2 * Indent + ImageWidth);
  FList->setColumnWidth(1, 4 * Indent + headerWidth);
  FList->setColumnWidth(2, 4 * Indent + lineWidth);
  FList->setColumnWidth(3, 4 * Indent + fileWidth);
  // A row is chosen from the start, so Return has something to open.
  if (FList->topLevelItemCount() > 0) FList->setCurrentItem(FList->topLevelItem(0));
  QObject::connect(FList, &QTreeWidget::itemDoubleClicked, [this] { OpenClick(true); });
  layout->addWidget(FList);
  auto* buttons = new TTavikButtonPanel(this);
  buttons->ButtonOk->SetCaption("Open");
  buttons->ButtonOk->OnClick = [this](TTavikButton*) { OpenClick(false); };
  layout->addWidget(buttons);
  resize(gui::Scale96ToScreen(650), gui::Scale96ToScreen(350));
  // Return opens the chosen row as Open does, Escape closes.
  AnswerDialogKeys(this, [buttons] { buttons->ButtonOk->Click(); });
}

// Without a current item the row is -1 and nothing is opened. Only a double-click closes the
// dialog from here; the Open button passes false.
void TShowDeclarationForm::OpenClick(bool FromList) {
  const int row = FList->indexOfTopLevelItem(FList->currentItem());
  if (row >= 0 && row < int(FDecls.size())) GoToDeclaration(FDecls[size_t(row)]);
  if (FromList) accept();
}

void ShowDeclarationForm(const TDeclarationArray& Decls) {
  // Centred over the window that asked (the main window).
  TShowDeclarationForm form(Decls, QApplication::activeWindow());
  // Blocks until the dialog closes, which keeps FindDeclaration's local TCodeinsight, the source
  // of these pointers, alive while a row can still be opened.
  form.exec();
}
