/*
 * Lets the user pick a version of one package and the options to install it with. The constructor
 * builds an input page and a loading page, binds an installer to the dialog's own output and
 * queues the first fill. From then on the selected version is handed to the installer, its options
 * fill the inputs, and whatever the inputs hold when Install is clicked is what gets installed. A
 * row of the version box is an index into the package's Versions, so the two must change together.
 */
#include "ide/shell/packages/form_packageinstall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/fs.h"
#include "core/vartype_string.h"
#include "ide/controls/dialog.h"
#include "ide/ide_utils.h"
#include "ide/shell/packages/package_endpointgithub.h"
#include "ide/shell/packages/package_output.h"

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// ChosenOptions reverses this by putting TavikPath back in front of a path that does not start
// with a slash.
std::string Relative(const std::string& Path) {
  return TTavikPath::PathExtractRelative(TavikEnv::TavikPath, Path);
}

}  // namespace

TTavikPackageInstallForm::TTavikPackageInstallForm(QWidget* Owner, TTavikPackage* Package)
    : QDialog(Owner), FPackage(Package) {
  setWindowTitle("Package - Custom Install");
  // 96 dpi counts as scale 1, so a 144 dpi screen gives 1.5 and a window of 900 by 675.
  const double scale = logicalDpiX() / 96.0;
  resize(static_cast<int>(600 * scale), static_cast<int>(450 * scale));

  Notebook1 = new QStackedWidget(this);
  MainPage = new QWidget;
  LoadingPage = new QWidget;
  Notebook1->addWidget(MainPage);
  Notebook1->addWidget(LoadingPage);
  LoadingLabel = new QLabel("Loading...", LoadingPage);
  QFont bold = LoadingLabel->font();
  bold.setBold(true);
  LoadingLabel->setFont(bold);
  LoadingLabel->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(LoadingPage))->addWidget(LoadingLabel);

  auto* options = new QGridLayout;
  VersionsList = new QComboBox;
  RefreshVersionButton = new QToolButton;
  RefreshVersionButton->setText("...");
  RefreshVersionButton->setToolTip("Reload versions.\r\nIf this package is from GitHub branches will also be fetched.");
  PathEdit = new QLineEdit;
  PathBrowseButton = new QToolButton;
  PathBrowseButton->setText("...");
  FlatCheckbox = new QCheckBox("Extract Flat");
  IgnoreListMemo = new QPlainTextEdit;
  InstallButton = new QPushButton("Install");
  options->addWidget(new QLabel("Version"), 0, 0);
  options->addWidget(VersionsList, 0, 1);
  options->addWidget(RefreshVersionButton, 0, 2);
  options->addWidget(new QLabel("Path"), 1, 0);
  options->addWidget(PathEdit, 1, 1);
  options->addWidget(PathBrowseButton, 1, 2);
  options->addWidget(FlatCheckbox, 2, 1);
  options->addWidget(new QLabel("Ignore List"), 3, 0);
  options->addWidget(IgnoreListMemo, 3, 1, 1, 2);
  options->addWidget(InstallButton, 4, 1);
  Output = new TPackageOutput;
  auto* main = new QVBoxLayout(MainPage);
  main->addLayout(options);
  main->addWidget(Output, 1);
  (new QVBoxLayout(this))->addWidget(Notebook1);

  FInstaller = std::make_unique<TTavikPackageInstaller>(Package, Output->Sink());
  FInstaller->OnStartInstall = [this](TTavikPackageInstaller*) { SetInstalling(true); };
  FInstaller->OnEndInstall = [this](TTavikPackageInstaller*) { SetInstalling(false); };
  connect(VersionsList, &QComboBox::currentIndexChanged, [this](int) { DoVersionChange(); });
  connect(RefreshVersionButton, &QToolButton::clicked, [this] { DoRefreshVersions(); });
  connect(InstallButton, &QPushButton::clicked, [this] { DoInstallButtonClick(); });
  connect(PathBrowseButton, &QToolButton::clicked, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, "Path", Q(ChosenOptions().Path));
    // A cancelled folder dialog returns an empty string, which leaves the typed path alone.
    if (!folder.isEmpty()) PathEdit->setText(Q(Relative(folder.toStdString())));
  });
  // Runs once the event loop gets control, after the constructor has returned; with the dialog as
  // context, Qt drops the call if the dialog is destroyed first.
  QTimer::singleShot(0, this, [this] { FillVersions(); });
}

TTavikPackageInstallForm::~TTavikPackageInstallForm() = default;

void TTavikPackageInstallForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  RefreshVersionButton->setFixedWidth(PathBrowseButton->sizeHint().width());
}

void TTavikPackageInstallForm::SetInstalling(bool Installing) {
  FInstalling = Installing;
  InstallButton->setText(Installing ? "Installing..." : "Install");
  for (QWidget* input : std::initializer_list<QWidget*>{InstallButton, VersionsList, RefreshVersionButton, PathEdit,
                                                        PathBrowseButton, FlatCheckbox, IgnoreListMemo})
    input->setEnabled(!Installing);
}

void TTavikPackageInstallForm::reject() {
  // Qt brings both Escape and the window's close button through here.
  if (FInstalling) FInstaller->Cancel();
  QDialog::reject();
}

// Calls are not counted: when FillVersions calls DoVersionChange, the inner HideLoading already
// brings the main page back and the outer one does nothing. Messages are processed so that the
// notice is painted before the work that follows.
void TTavikPackageInstallForm::ShowLoading() {
  if (FLoading) return;
  FLoading = true;
  LoadingLabel->setFixedHeight(MainPage->height());
  Notebook1->setCurrentWidget(LoadingPage);
  TApplicationHelper::ProcessMessages();
}

void TTavikPackageInstallForm::HideLoading() {
  if (!FLoading) return;
  FLoading = false;
  Notebook1->setCurrentWidget(MainPage);
  TApplicationHelper::ProcessMessages();
}

void TTavikPackageInstallForm::FillVersions() {
  ShowLoading();
  {
    // Clearing and refilling would otherwise fire currentIndexChanged and run DoVersionChange on a
    // half-filled list.
    const QSignalBlocker blocker(VersionsList);
    VersionsList->clear();
    for (const TTavikPackageVersion& version : FPackage->Versions)
      VersionsList->addItem(Q(version.IsBranch ? version.Name + " (branch)" : version.Name + " " + version.AgeText));
    if (VersionsList->count() > 0) VersionsList->setCurrentIndex(0);
  }
  // Needed for an empty list as well: the index is then -1 and Install gets disabled.
  DoVersionChange();
  HideLoading();
}

void TTavikPackageInstallForm::DoVersionChange() {
  ShowLoading();
  // Defaults go in first, so a version without options does not inherit those of the one selected
  // before. Edits made to the inputs are lost with each change of version.
  SetOptions(TTavikPackageInstaller::DefaultPath(FPackage->Name), false, {});
  const int index = VersionsList->currentIndex();
  if (index >= 0 && index < static_cast<int>(FPackage->Versions.size())) {
    InstallButton->setEnabled(true);
    FInstaller->SetVersion(FPackage->Versions[static_cast<size_t>(index)]);
    if (FInstaller->HasOptions)
      SetOptions(FInstaller->Options.Path, FInstaller->Options.Flat, FInstaller->Options.IgnoreList);
  } else {
    InstallButton->setEnabled(false);
  }
  HideLoading();
}

void TTavikPackageInstallForm::SetOptions(const std::string& Path, bool Flat, const TStringArray& IgnoreList) {
  PathEdit->setText(Q(Relative(Path)));
  FlatCheckbox->setChecked(Flat);
  IgnoreListMemo->setPlainText(Q(StringJoin("\n", IgnoreList)));
}

void TTavikPackageInstallForm::Append(const std::string& Line) { Output->AppendLines({Line}); }

void TTavikPackageInstallForm::DoRefreshVersions() {
  ShowLoading();
  // An empty text means success. Versions is replaced as the last step, so after an error the
  // version box still matches it.
  const std::string error = TApplicationHelper::RunInThread([this] {
    FPackage->Endpoint->ClearCache();
    if (auto* github = dynamic_cast<TTavikPackageEndpoint_Github*>(FPackage->Endpoint.get()))
      github->RefreshBranches();
    FPackage->LoadVersions();
  });
  if (!error.empty()) {
    Append(error);
  } else {
    Append(Format("Found %d versions", static_cast<int32_t>(FPackage->Versions.size())));
    FillVersions();
  }
  HideLoading();
}

TTavikPackageInstallOptions TTavikPackageInstallForm::ChosenOptions() const {
  TTavikPackageInstallOptions options;
  std::string path = PathEdit->text().toStdString();
  // With a program folder of /opt/tavik/, Includes/foo becomes /opt/tavik/Includes/foo, while
  // /tmp/foo stays as typed. TavikPath has to end in a separator, since none is added here.
  if (!path.empty() && path[0] != '/') path = TavikEnv::TavikPath + path;
  options.Path = TTavikPath::PathNormalize(path);
  options.Flat = FlatCheckbox->isChecked();
  for (const std::string& line : StringSplitLines(IgnoreListMemo->toPlainText().toStdString()))
    if (!line.empty()) options.IgnoreList.push_back(line);
  options.AutoUpdate = false;
  return options;
}

void TTavikPackageInstallForm::DoInstallButtonClick() {
  // Read once, before the question, so that the path the user confirms is the path installed to.
  const TTavikPackageInstallOptions options = ChosenOptions();
  if (TavikQuestionDlg("Install Package", Format("Install \"%s\" to \"%s\" ?", FPackage->FullName,
                                                 Relative(options.Path))) == ETavikDialogButton::YES)
    FInstaller->Install(options);
}
