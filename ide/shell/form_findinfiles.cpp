#include "ide/shell/form_findinfiles.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBlock>
#include <algorithm>
#include <cctype>

#include "core/base.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_buttonpanel.h"
#include "ide/controls/component_divider.h"
#include "ide/controls/component_edit.h"
#include "ide/controls/component_theme.h"
#include "ide/shell/form_tabs.h"
#include "ide/shell/ide_tab.h"

namespace {

constexpr TColor FileLineColour = 0x0050D8FB, LinkColour = 0x00CC6600;

bool IsWordChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

char Fold(char C, bool CaseSensitive) {
  return CaseSensitive ? C : char(std::tolower(static_cast<unsigned char>(C)));
}

// Every start of Pattern in Line, each search going on after the last match.
std::vector<size_t> FindAll(const std::string& Line, const std::string& Pattern, bool CaseSensitive, bool WholeWords) {
  std::vector<size_t> found;
  if (Pattern.empty() || Line.size() < Pattern.size()) return found;
  for (size_t at = 0; at + Pattern.size() <= Line.size();) {
    bool match = true;
    for (size_t i = 0; i < Pattern.size() && match; i++)
      match = Fold(Line[at + i], CaseSensitive) == Fold(Pattern[i], CaseSensitive);
    if (match && WholeWords) {
      const size_t end = at + Pattern.size();
      match = (at == 0 || !IsWordChar(Line[at - 1])) && (end == Line.size() || !IsWordChar(Line[end]));
    }
    if (match) {
      found.push_back(at);
      at += Pattern.size();
    } else {
      at++;
    }
  }
  return found;
}

std::string Trimmed(const std::string& Text) {
  size_t first = 0, last = Text.size();
  while (first < last && static_cast<unsigned char>(Text[first]) <= 32) first++;
  while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 32) last--;
  return Text.substr(first, last - first);
}

}  // namespace

TFileMatches SearchFileForText(const std::string& FileName, const TFindInFilesOptions& Options) {
  TFileMatches result{FileName, {}};
  if (Options.SearchText.empty() || !TTavikFile::FileIsText(FileName)) return result;
  const TStringArray lines = TTavikFile::FileReadLines(FileName);
  for (size_t i = 0; i < lines.size(); i++)
    for (size_t n = FindAll(lines[i], Options.SearchText, Options.CaseSensitive, Options.WholeWords).size(); n > 0; n--)
      result.Matches.push_back({int(i + 1), lines[i]});
  return result;
}

std::string MatchLineText(int Line, const std::string& Text) { return Format("  Line %-4d -> %s", Line, Trimmed(Text)); }

std::string MatchesLabelText(int MatchCount, int FileCount) {
  if (MatchCount == 0) return "Matches: 0";
  return Format("Matches: %d in %d files", MatchCount, FileCount);
}

TResultsMemo::TResultsMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  viewport()->setCursor(Qt::ArrowCursor);
}

void TResultsMemo::AddLine(const std::string& Text, std::optional<TLineInfo> Info, bool FileColour) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  if (!FInfos.empty()) cursor.insertBlock();
  QTextCharFormat format;
  if (FileColour) format.setForeground(ToQColor(FileLineColour));
  else if (Info && Info->IsMatch) format.setForeground(ToQColor(LinkColour));
  cursor.insertText(QString::fromStdString(Text), format);
  FInfos.push_back(std::move(Info));
}

void TResultsMemo::AddFile(const std::string& FileName) { AddLine(FileName, TLineInfo{true, false, FileName, 0}, true); }

void TResultsMemo::AddMatch(const std::string& FileName, int Line, const std::string& Text) {
  AddLine(MatchLineText(Line, Text), TLineInfo{false, true, FileName, Line}, false);
}

void TResultsMemo::AddEmptyLine() { AddLine("", std::nullopt, false); }

void TResultsMemo::ClearResults() {
  clear();
  FInfos.clear();
}

const TResultsMemo::TLineInfo* TResultsMemo::LineInfo(int Index) const {
  if (Index < 0 || size_t(Index) >= FInfos.size() || !FInfos[Index]) return nullptr;
  return &*FInfos[Index];
}

void TResultsMemo::FollowLink(int Index) {
  const TLineInfo* info = LineInfo(Index);
  if (info == nullptr || !info->IsMatch || TavikScriptTabsForm == nullptr) return;
  if (TavikScriptTabsForm->Open(info->FileName, true))
    if (TTavikScriptTab* tab = TavikScriptTabsForm->GetCurrentTab()) tab->GotoLine(info->Line);
}

void TResultsMemo::mouseReleaseEvent(QMouseEvent* Event) {
  QPlainTextEdit::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton || textCursor().hasSelection()) return;
  const QTextCursor at = cursorForPosition(Event->position().toPoint());
  const QString line = at.block().text();
  // The link covers the trimmed text only.
  int first = 0, last = int(line.size());
  while (first < last && line[first].unicode() <= 32) first++;
  while (last > first && line[last - 1].unicode() <= 32) last--;
  if (at.positionInBlock() >= first && at.positionInBlock() < last) FollowLink(at.blockNumber());
}

TTavikFindInFilesForm::TTavikFindInFilesForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("TavikFindInFilesForm");
  setWindowTitle("Find in Files");
  TTavikSettings& settings = TavikSettings();

  SearchEdit = new TTavikLabeledEdit(this);
  SearchEdit->SetCaption("Search:");
  SearchEdit->SetLabelMeasureText("Location:");
  LocationEdit = new TTavikLabeledEdit(this);
  LocationEdit->SetCaption("Location:");
  LocationEdit->SetLabelMeasureText("Location:");
  LocationButton = new TTavikButton(this);
  LocationButton->SetButtonGlyph(4);
  LocationEdit->SetRightControl(LocationButton);
  LocationButton->OnClick = [this](TTavikButton*) {
    const std::string start = LocationEdit->Edit->Text().empty() ? TavikEnv::TavikPath : LocationEdit->Edit->Text();
    const QString folder = QFileDialog::getExistingDirectory(this, "Select location", QString::fromStdString(start));
    if (!folder.isEmpty()) LocationEdit->Edit->SetText(folder.toStdString());
  };
  OptionsGroup = new TTavikCheckButtonGroup(this);
  for (const char* caption : {"Search Subdirectories", "Case Sensitive", "Whole Words Only"})
    OptionsGroup->AddButton(caption);
  FindButton = new TTavikButton(this);
  FindButton->SetCaption("Find");
  FindButton->SetXPadding(20);
  FindButton->OnClick = [this](TTavikButton*) { Find(); };
  MatchesLabel = new QLabel("Matches:", this);
  OpenAllLabel = new QLabel(this);
  OpenAllLabel->installEventFilter(this);
  OpenAllLabel->setCursor(Qt::PointingHandCursor);
  Results = new TResultsMemo(this);
  ButtonPanel = new TTavikButtonPanel(this);
  ButtonPanel->ButtonCancel->hide();
  ButtonPanel->ButtonOk->SetCaption("Close");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(SearchEdit);
  layout->addWidget(LocationEdit);
  layout->addWidget(OptionsGroup);
  layout->addWidget(FindButton, 0, Qt::AlignLeft);
  layout->addSpacing(10);
  layout->addWidget(new TTavikDivider(this));
  layout->addSpacing(10);
  auto* labels = new QHBoxLayout();
  labels->addWidget(MatchesLabel);
  labels->addSpacing(5);
  labels->addWidget(OpenAllLabel);
  labels->addStretch();
  layout->addLayout(labels);
  layout->addWidget(Results, 1);
  layout->addWidget(ButtonPanel);

  resize(int(settings.General.FindInFilesWidth->AsInteger()), int(settings.General.FindInFilesHeight->AsInteger()));
  SearchEdit->Edit->SetText(settings.General.FindInFilesSearch->AsString());
  LocationEdit->Edit->SetText(settings.General.FindInFilesLocation->AsString());
  OptionsGroup->SetChecked(0, settings.General.FindInFilesSubDirs->AsBoolean());
  OptionsGroup->SetChecked(1, settings.General.FindInFilesCaseSens->AsBoolean());
  OptionsGroup->SetChecked(2, settings.General.FindInFilesWholeWords->AsBoolean());
}

TTavikFindInFilesForm::~TTavikFindInFilesForm() { *FAlive = false; }

void TTavikFindInFilesForm::closeEvent(QCloseEvent* Event) {
  TTavikSettings& settings = TavikSettings();
  settings.General.FindInFilesWidth->SetValue(int64_t(width()));
  settings.General.FindInFilesHeight->SetValue(int64_t(height()));
  settings.General.FindInFilesSearch->SetValue(SearchEdit->Edit->Text());
  settings.General.FindInFilesLocation->SetValue(LocationEdit->Edit->Text());
  settings.General.FindInFilesSubDirs->SetValue(OptionsGroup->GetChecked(0));
  settings.General.FindInFilesCaseSens->SetValue(OptionsGroup->GetChecked(1));
  settings.General.FindInFilesWholeWords->SetValue(OptionsGroup->GetChecked(2));
  QWidget::closeEvent(Event);
}

bool TTavikFindInFilesForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == OpenAllLabel) {
    QFont font = OpenAllLabel->font();
    if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
      font.setUnderline(Event->type() == QEvent::Enter);
      OpenAllLabel->setFont(font);
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      OpenAllFiles();
    }
  }
  return false;
}

void TTavikFindInFilesForm::OpenAllFiles() {
  if (TavikScriptTabsForm == nullptr) return;
  for (int i = 0; i < Results->blockCount(); i++)
    if (const TResultsMemo::TLineInfo* info = Results->LineInfo(i); info != nullptr && info->IsFile)
      TavikScriptTabsForm->Open(info->FileName, true);
}

void TTavikFindInFilesForm::Find() {
  if (FSearching) return;
  const TFindInFilesOptions options{SearchEdit->Edit->Text(), LocationEdit->Edit->Text(), OptionsGroup->GetChecked(0),
                                    OptionsGroup->GetChecked(1), OptionsGroup->GetChecked(2)};
  FSearching = true;
  MatchCount = FileCount = 0;
  MatchesLabel->setText("Searching...");
  OpenAllLabel->clear();
  FindButton->setEnabled(false);
  Results->hide();
  Results->ClearResults();
  // The worker hands each file's lines over through the main-thread queue;
  // the guard drops them once the window is gone.
  RunInThread(
      [this, options, alive = FAlive] {
        const auto deliver = [alive](std::function<void()> Call) {
          QueueOnMainThread([alive, Call = std::move(Call)] {
            if (*alive) Call();
          });
        };
        try {
          if (!options.SearchText.empty())
            for (const std::string& file : TTavikDir::DirListFiles(options.Location, options.SubDirs)) {
              TFileMatches found = SearchFileForText(file, options);
              if (found.Matches.empty()) continue;
              deliver([this, found = std::move(found)] {
                FileCount++;
                MatchCount += int(found.Matches.size());
                Results->AddFile(found.FileName);
                for (const TFileMatches::TMatch& m : found.Matches) Results->AddMatch(found.FileName, m.Line, m.Text);
                Results->AddEmptyLine();
              });
            }
        } catch (const std::exception& e) {
          OutputLine("Find in files: %s", e.what());
        }
        // A failure ends the search as well: the window goes back to idle.
        deliver([this] { Finished(); });
      },
      true);
}

void TTavikFindInFilesForm::Finished() {
  FSearching = false;
  FindButton->setEnabled(true);
  Results->show();
  MatchesLabel->setText(QString::fromStdString(MatchesLabelText(MatchCount, FileCount)));
  OpenAllLabel->setText("(click to open all files)");
}
