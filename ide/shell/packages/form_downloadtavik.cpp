#include "ide/shell/packages/form_downloadtavik.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/settings.h"
#include "core/threading.h"
#include "core/vartype_string.h"
#include "ide/controls/colors.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_theme.h"
#include "ide/controls/component_treeview.h"
#include "ide/controls/dialog.h"
#include "ide/shell/dockinghelpers.h"
#include "target/platform/nativeinterface.h"

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

constexpr int FileImage = 40;
constexpr TColor Purple = 0x800080;

// Keeps 200/256 of the colour and takes the rest from the tint.
TColor Tinted(TColor Color, TColor Tint) {
  TColor result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (Color >> shift) & 0xFF, b = (Tint >> shift) & 0xFF;
    result |= ((a * 200 + b * 56) / 256) << shift;
  }
  return result;
}

TDownloaderFormNode* Node(QTreeWidgetItem* Item) { return dynamic_cast<TDownloaderFormNode*>(Item); }

QLabel* LinkLabel(const std::string& URL) {
  auto* label = new QLabel(Q(URL));
  label->setStyleSheet("color: #85E2FF;");  // $FFE285 as BGR
  label->setCursor(Qt::PointingHandCursor);
  label->setMouseTracking(true);
  return label;
}

// Opens its caption in the browser; underlined while the mouse is over it.
class TLinkFilter final : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* label = static_cast<QLabel*>(Watched);
    QFont font = label->font();
    switch (Event->type()) {
      case QEvent::Enter:
      case QEvent::Leave:
        font.setUnderline(Event->type() == QEvent::Enter);
        label->setFont(font);
        break;
      case QEvent::MouseButtonRelease: NativeInterface().OpenURL(label->text().toStdString()); break;
      default: break;
    }
    return false;
  }
};

}  // namespace

TTavikDownloadTavikForm::TTavikDownloadTavikForm(QWidget* Parent, std::string RunningCommit)
    : QWidget(Parent, Qt::Window), FRunningCommit(std::move(RunningCommit)) {
  setWindowTitle("Download Tavik");
  const double scale = logicalDpiX() / 96.0;
  resize(static_cast<int>(750 * scale), static_cast<int>(450 * scale));

  ShowAllBranchesCheck = new TTavikLabeledCheckButton;
  ShowAllBranchesCheck->SetCaption("Show all branches");
  ShowAllBranchesCheck->setContentsMargins(5, 5, 5, 5);
  ShowAllBranchesCheck->CheckButton->OnClick = [this](TTavikButton* Button) { ShowAllBranches(Button->Down()); };

  Notebook1 = new QStackedWidget;
  MainPage = new QWidget;
  ErrorPage = new QWidget;
  Notebook1->addWidget(MainPage);
  Notebook1->addWidget(ErrorPage);
  TreeView = new TTavikTreeView(MainPage, [] { return new TDownloaderFormNode; });
  TreeView->SetFilterVisible(false);
  (new QVBoxLayout(MainPage))->addWidget(TreeView);
  TreeView->OnGetNodeColor = [this](TTavikTreeView*, TTavikTreeNode* Item, TColor& Color) {
    if (const TDownloaderFormNode* node = Node(Item); node && IsTinted(*node)) Color = Tinted(Color, Purple);
  };
  TreeView->SetOnDoubleClick([this](TTavikTreeView*) { DownloadSelected(); });

  auto* links = new TLinkFilter(this);
  Label6 = LinkLabel(TavikSettings().General.ReleasesPageURL->AsString());
  Label5 = LinkLabel(TavikSettings().General.BuildArchivePageURL->AsString());
  auto* error = new QVBoxLayout(ErrorPage);
  error->addWidget(new QLabel("No downloads found!"));
  error->addWidget(new QLabel("You'll have to manually download from:"));
  for (auto [caption, link] : {std::pair{"Releases: ", Label6}, std::pair{"Development builds:", Label5}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    row->addWidget(link);
    row->addStretch();
    link->installEventFilter(links);
    error->addLayout(row);
  }
  error->addStretch();

  // The theme's colours: the form in its background, the pages in its
  // frame colour, text in its font colour.
  EnsureTavikComponentTheme();
  const auto themed = [](QWidget* W, TColor Background) {
    QPalette palette = W->palette();
    palette.setColor(QPalette::Window, ToQColor(Background));
    palette.setColor(QPalette::WindowText, ToQColor(TavikComponentTheme->ColorFont));
    W->setPalette(palette);
    W->setAutoFillBackground(true);
  };
  themed(this, TavikComponentTheme->ColorBackground);
  themed(MainPage, TavikComponentTheme->ColorFrame);
  themed(ErrorPage, TavikComponentTheme->ColorFrame);

  StatusLabel = new QLabel("Double click on an item to download it!");
  StatusLabel->setContentsMargins(5, 0, 0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ShowAllBranchesCheck);
  layout->addWidget(Notebook1, 1);
  layout->addWidget(StatusLabel);
  AnswerDialogKeys(this, [this] { DownloadSelected(); });
  CentreOnFirstShow(this, Parent, false);
}

void TTavikDownloadTavikForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  QPointer<TTavikDownloadTavikForm> self(this);
  RunInThread(
      [self] {
        auto list = std::make_shared<TDownloadBuildList>(LoadBuildList());
        QueueOnMainThread([self, list] {
          if (self) self->FillTree(*list);
        });
      },
      true);
}

bool TTavikDownloadTavikForm::IsTinted(const TDownloaderFormNode& Node) const {
  return !FRunningCommit.empty() && StringStartsWith(Node.Commit, FRunningCommit, false);
}

void TTavikDownloadTavikForm::FillTree(const TDownloadBuildList& List) {
  if (List.Builds.empty()) {
    Notebook1->setCurrentWidget(ErrorPage);
    return;
  }
  Notebook1->setCurrentWidget(MainPage);
  FCurrentBranch = List.CurrentBranch;
  const std::string files = TavikSettings().General.BuildArchiveFilesURL->AsString();
  TreeView->BeginUpdate();
  TreeView->Clear();
  for (const TDownloadBuild& build : List.Builds) {
    auto* top = Node(TreeView->AddNode(build.Title + " | " + build.Branch + " | " + build.Commit));
    top->Commit = build.Commit;
    top->Branch = build.Branch;
    for (const std::string& link : build.Links) {
      auto* file = Node(TreeView->AddChildNode(top, BuildLinkCaption(link), FileImage));
      file->Commit = build.Commit;
      file->URL = files + link;
    }
  }
  TreeView->EndUpdate();
  if (TreeView->Tree->topLevelItemCount() > 0) TreeView->Tree->topLevelItem(0)->setExpanded(true);
  ShowAllBranches(ShowAllBranchesCheck->CheckButton->Down());
}

void TTavikDownloadTavikForm::ShowAllBranches(bool All) {
  if (FCurrentBranch.empty()) return;
  for (int i = 0; i < TreeView->Tree->topLevelItemCount(); ++i) {
    TTavikTreeNode* item = TreeView->Tree->topLevelItem(i);
    if (const TDownloaderFormNode* node = Node(item)) item->setHidden(!All && node->Branch != FCurrentBranch);
  }
}

void TTavikDownloadTavikForm::DownloadSelected() {
  if (const TDownloaderFormNode* node = Node(TreeView->GetSelected()); node && !node->URL.empty()) Download(*node);
}

void TTavikDownloadTavikForm::Download(const TDownloaderFormNode& Node) {
  auto downloader = std::make_shared<TBuildDownloader>(Node.URL, Node.Commit);
  QPointer<QLabel> status(StatusLabel);
  auto* timer = new QTimer(StatusLabel);
  timer->setInterval(500);
  QObject::connect(timer, &QTimer::timeout, [status, downloader] {
    if (status) status->setText(Q(downloader->Status()));
  });
  timer->start();
  QPointer<QTimer> ticking(timer);
  RunInThread(
      [downloader, status, ticking] {
        downloader->Run();
        QueueOnMainThread([downloader, status, ticking] {
          if (ticking) ticking->deleteLater();
          if (status) status->setText(Q(downloader->Result()));
        });
      },
      true);
}
