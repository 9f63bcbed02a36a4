#include "ide/shell/packages/form_package.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/fs.h"
#include "core/httpclient.h"
#include "core/settings.h"
#include "core/vartype_string.h"
#include "ide/controls/dialog.h"
#include "ide/ide_utils.h"
#include "ide/shell/dockinghelpers.h"
#include "ide/shell/packages/form_packageinstall.h"
#include "ide/shell/packages/package_components.h"
#include "ide/shell/packages/package_installer.h"
#include "ide/shell/packages/package_output.h"

namespace {

std::string Relative(const std::string& Path) { return TTavikPath::PathExtractRelative(TavikEnv::TavikPath, Path); }

}  // namespace

TTavikPackageForm::TTavikPackageForm(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setWindowTitle("Tavik Packages");
  const double scale = logicalDpiX() / 96.0;
  resize(static_cast<int>(650 * scale), static_cast<int>(600 * scale));
  setMinimumSize(static_cast<int>(438 * scale), static_cast<int>(438 * scale));
  CentreOnFirstShow(this, Parent, false);

  Notebook1 = new QStackedWidget;
  MainPage = new QWidget;
  LoadingPage = new QWidget;
  Notebook1->addWidget(MainPage);
  Notebook1->addWidget(LoadingPage);
  LoadingLabel = new QLabel("Downloading package list. Please wait...");
  QFont bold = LoadingLabel->font();
  bold.setBold(true);
  LoadingLabel->setFont(bold);
  LoadingLabel->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(LoadingPage))->addWidget(LoadingLabel);

  ListBox = new TPackageListBox;
  auto* listPanel = new QWidget;
  auto* listLayout = new QVBoxLayout(listPanel);
  listLayout->setContentsMargins(5, 5, 5, 5);
  listLayout->addWidget(ListBox);
  listPanel->resize(listPanel->width(), static_cast<int>(260 * scale));

  InfoGrid = new TPackageInfoGrid;
  VersionGrid = new TPackageVersionGrid;
  auto* versions = new QWidget;
  auto* versionsLayout = new QVBoxLayout(versions);
  versionsLayout->setContentsMargins(5, 5, 5, 5);
  versionsLayout->setSpacing(0);
  versionsLayout->addWidget(InfoGrid);
  versionsLayout->addWidget(VersionGrid);
  versionsLayout->addStretch();
  PageVersions = new QScrollArea;
  PageVersions->setWidgetResizable(true);
  PageVersions->setWidget(versions);

  PageInstalling = new QWidget;
  OutputSynEdit = new TPackageOutput;
  InstallingButton = new QPushButton("Installing...");
  auto* installingLayout = new QVBoxLayout(PageInstalling);
  installingLayout->addWidget(OutputSynEdit, 1);
  installingLayout->addWidget(InstallingButton);

  BottomNotebook = new QStackedWidget;
  BottomNotebook->addWidget(PageVersions);
  BottomNotebook->addWidget(PageInstalling);
  Splitter1 = new QSplitter(Qt::Vertical);
  Splitter1->addWidget(listPanel);
  Splitter1->addWidget(BottomNotebook);
  Splitter1->setSizes({static_cast<int>(260 * scale), static_cast<int>(340 * scale)});
  (new QVBoxLayout(MainPage))->addWidget(Splitter1);

  ButtonRefresh = new QPushButton("Refresh");
  ButtonAddRepository = new QPushButton("Add Repository");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ButtonRefresh);
  bottom->addWidget(ButtonAddRepository);
  bottom->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Notebook1, 1);
  layout->addLayout(bottom);

  ListBox->OnSelectionChange = [this](TPackageListBox*) { ShowPackage(); };
  ListBox->OnFirstButtonClick = [this](TPackageListBox*) { FirstButtonClick(); };
  ListBox->OnSecondButtonClick = [this](TPackageListBox*) { SecondButtonClick(); };
  InfoGrid->OnAutoUpdateChange = [this](TPackageInfoGrid*, bool Checked) {
    if (TTavikPackage* package = ListBox->GetSelectedPackage()) package->SetAutoUpdate(Checked);
  };
  connect(InstallingButton, &QPushButton::clicked, [this] {
    if (FInstaller) FInstaller->Cancel();
    else BottomNotebook->setCurrentWidget(PageVersions);
  });
  connect(ButtonRefresh, &QPushButton::clicked, [this] { QTimer::singleShot(0, this, [this] { LoadPackages(); }); });
  connect(ButtonAddRepository, &QPushButton::clicked, [this] { ButtonAddRepositoryClick(); });
  // Escape closes it as it closes the other tool windows; Return stays the
  // focused control's.
  AnswerDialogKeys(this, nullptr);
}

void TTavikPackageForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  QTimer::singleShot(0, this, [this] { LoadPackages(); });
}

void TTavikPackageForm::closeEvent(QCloseEvent* Event) {
  QWidget::closeEvent(Event);
  if (OnClose) OnClose();
}

void TTavikPackageForm::SetLoading(bool Loading) {
  FLoading = Loading;
  ButtonRefresh->setEnabled(!Loading);
  ButtonAddRepository->setEnabled(!Loading);
  Notebook1->setCurrentWidget(Loading ? LoadingPage : MainPage);
  if (Loading) TApplicationHelper::ProcessMessages();
}

void TTavikPackageForm::SetInstalling(bool Installing) {
  InstallingButton->setText(Installing ? "Cancel" : "Close");
  ButtonRefresh->setEnabled(!Installing);
  ButtonAddRepository->setEnabled(!Installing);
  ListBox->setEnabled(!Installing);
}

void TTavikPackageForm::LoadPackages() {
  // The list owns the packages: refilling it would free the one installing.
  if (FLoading || FInstaller || FDialogPackage) return;
  SetLoading(true);
  TStringArray urls;
  TApplicationHelper::RunInThread([&] {
    for (const TStringArray& list : {GetRemotePackageURLs(), GetConfigPackageURLs(false)})
      for (const std::string& url : list)
        if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(url);
  });
  TTavikPackageArray packages;
  std::vector<TApplicationHelper::TProc> loads;
  for (const std::string& url : urls) {
    packages.push_back(std::make_unique<TTavikPackage>(url));
    TTavikPackage* package = packages.back().get();
    loads.push_back([package] { package->LoadVersions(); });
  }
  TApplicationHelper::RunInThreadsAndWait(loads);

  // Updates first, then the other installed packages, then the rest.
  for (size_t i = 0; i < packages.size(); ++i)
    if (packages[i]->IsInstalled()) MoveElement(packages, static_cast<int>(i), 0);
  for (size_t i = 0; i < packages.size(); ++i)
    if (packages[i]->HasUpdate()) MoveElement(packages, static_cast<int>(i), 0);

  ListBox->setUpdatesEnabled(false);
  ListBox->ClearPackages();
  for (auto& package : packages) ListBox->AddPackage(std::move(package));
  ListBox->setUpdatesEnabled(true);
  if (ListBox->PackageCount() > 0) ListBox->setCurrentRow(0);
  SetLoading(false);
}

void TTavikPackageForm::ShowPackage() {
  TTavikPackage* package = ListBox->GetSelectedPackage();
  if (!package) return;
  BottomNotebook->setCurrentWidget(PageVersions);
  InfoGrid->SetInfo(package->URL, package->GetInstalledVersion(), package->GetLatestVersion());
  InfoGrid->SetAutoUpdateChecked(package->GetAutoUpdate());
  VersionGrid->setUpdatesEnabled(false);
  VersionGrid->Fill(*package);
  VersionGrid->setUpdatesEnabled(true);
  ListBox->viewport()->update();
}

bool TTavikPackageForm::QuickInstall(TTavikPackage* Package) {
  if (!Package->HasVersions()) return false;
  TTavikPackageInstaller installer(Package, OutputSynEdit->Sink());
  installer.SetVersion(Package->Versions[0]);
  if (!installer.HasOptions) return false;
  OutputSynEdit->clear();
  if (TavikQuestionDlg("Install Package", Format("Install package \"%s\" to \"%s\" ?", Package->FullName,
                                                 Relative(installer.Options.Path))) == ETavikDialogButton::YES) {
    // The install keeps the messages flowing: nothing else may start
    // meanwhile, and the button offers to stop it.
    FInstaller = &installer;
    SetInstalling(true);
    BottomNotebook->setCurrentWidget(PageInstalling);
    installer.Install(installer.Options);
    FInstaller = nullptr;
    SetInstalling(false);
  }
  return true;
}

void TTavikPackageForm::ShowInstallDialog(TTavikPackage* Package) {
  TTavikPackageInstallForm dialog(this, Package);
  FDialogPackage = Package;
  dialog.exec();
  FDialogPackage = nullptr;
}

void TTavikPackageForm::FirstButtonClick() {
  TTavikPackage* package = ListBox->GetSelectedPackage();
  if (!package) return;
  ListBox->setEnabled(false);
  if (!QuickInstall(package)) ShowInstallDialog(package);
  ListBox->setEnabled(true);
  ListBox->viewport()->update();
}

void TTavikPackageForm::SecondButtonClick() {
  TTavikPackage* package = ListBox->GetSelectedPackage();
  if (!package) return;
  if (package->IsInstalled()) {
    if (TavikQuestionDlg("Uninstall Package", Format("Do you want to uninstall \"%s\"", package->FullName)) !=
        ETavikDialogButton::YES)
      return;
    const bool deleteFiles =
        TavikQuestionDlg("Uninstall Package", Format("Permanently delete all files in \"%s\"?",
                                                     package->GetInstalledPath())) == ETavikDialogButton::YES;
    const bool remove =
        TavikQuestionDlg("Uninstall Package", "Also remove the package from the list?") == ETavikDialogButton::YES;
    package->Uninstall(deleteFiles, remove);
    if (remove) ListBox->RemovePackage(package);
  } else {
    ShowInstallDialog(package);
  }
  ShowPackage();
}

void TTavikPackageForm::ButtonAddRepositoryClick() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, "Add Package", "Enter package URL", QLineEdit::Normal, "", &ok);
  if (ok) AddRepository(text.toStdString());
}

bool TTavikPackageForm::AddRepository(std::string Text) {
  if (Text.find('.') == std::string::npos && Text.find('/') != std::string::npos)
    Text = TavikSettings().General.PackageWebServer->AsString() + "/" + Text;
  auto package = std::make_unique<TTavikPackage>(Text);
  SetLoading(true);
  std::string error;
  if (!StringStartsWith(Text, "https://", false)) {
    error = "Only https addresses can be added";
  } else {
    error = TApplicationHelper::RunInThread([&] { package->LoadVersions(); });
    if (error.empty() && package->Endpoint->HTTPStatus != 200)
      error = HTTPStatusAsString(static_cast<EHTTPStatus>(package->Endpoint->HTTPStatus.load()));
  }
  bool added = false;
  if (!error.empty()) {
    TavikMessageDlg("Package error", TStringArray{Format("Package not found: %s", Text), Format("Error: %s", error)});
  } else {
    package->SetInstalledVersion("");
    ListBox->AddPackage(std::move(package));
    ListBox->setCurrentRow(ListBox->PackageCount() - 1);
    added = true;
  }
  SetLoading(false);
  return added;
}
