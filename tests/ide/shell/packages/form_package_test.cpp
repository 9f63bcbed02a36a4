/*
 * Drives the package window, its list box, the version grid and the install dialog without a user.
 * Packages come from routes the fixture serves and from installed settings written through
 * TTavikPackage, and the tests then click, call the handlers directly and compare widgets, files
 * and settings. Calls that ask or install return only when they are done, but keep the event loop
 * turning. Whatever has to happen meanwhile is therefore set up before the call: a TDialogAnswers
 * for the questions, a TWhen for an action once a condition holds.
 */
#include "ide/shell/packages/form_package.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "core/vartype_string.h"
#include "ide/controls/component_button.h"
#include "ide/controls/controlhelpers.h"
#include "ide/controls/dialog.h"
#include "ide/shell/packages/form_packageinstall.h"
#include "ide/shell/packages/package_components.h"
#include "ide/shell/packages/package_output.h"
#include "package_fixture.h"

namespace {

// Answers the themed dialogs as they appear, in order, with the given
// button captions, and keeps the texts they showed.
class TDialogAnswers {
public:
  // Must exist before the call that opens the first dialog, because that call does not return
  // until the dialog is answered. Give one caption for each question expected.
  explicit TDialogAnswers(TStringArray Captions) : FCaptions(std::move(Captions)) {
    // Polling works while a dialog blocks the test, since the dialog's own event loop delivers the
    // timeouts.
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
    FTimer.start();
  }
  TStringArray Shown;

private:
  void Answer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<TTavikDialog*>(w);
      // Once the captions are used up, a further dialog gets no answer and stays open.
      if (dialog == nullptr || !dialog->isVisible() || FCaptions.empty()) continue;
      std::string text;
      // The label texts are joined without a separator, so tests search Shown for a part of the
      // text instead of comparing all of it.
      for (QLabel* label : dialog->findChildren<QLabel*>()) text += label->text().toStdString();
      Shown.push_back(text);
      const QString caption = QString::fromStdString(FCaptions.front());
      // The caption is used up before a button is looked for. If no button carries it, the dialog
      // stays open, and a later tick records it again and tries the next caption.
      FCaptions.erase(FCaptions.begin());
      for (TTavikButton* b : ChildrenOfClass<TTavikButton>(dialog->findChild<QWidget*>("buttons")))
        if (QString::fromStdString(b->Caption()) == caption) {
          b->Click();
          // Stop here: the click may destroy widgets that the list being walked still points to.
          // It also keeps a single click from answering two dialogs.
          return;
        }
    }
  }
  TStringArray FCaptions;
  QTimer FTimer;
};

std::string Versions(const std::string& Entries) { return "[" + Entries + "]"; }
// Makes one element of a versions array. The texts go into the JSON unescaped, so a quote or
// backslash in them would spoil it.
std::string Version(const std::string& Name, const std::string& Notes, const std::string& Time,
                    const std::string& Options = "") {
  return Format(R"({"name":"%s","notes":"%s","download_url":"https://localhost/none.zip","options_url":"%s","time":"%s"})",
                Name, Notes, Options, Time);
}

class PackageFormTest : public PackageTest {
protected:
  // A custom package with one release at Time; installed at Installed (0: not).
  std::string CustomPackage(const std::string& Name, const std::string& Time, TDateTime Installed) {
    // The package is known by this address, but its versions are read from the same address with
    // "_versions" added, which is the route served below.
    const std::string url = URL("/custom/" + Name);
    Serve("/custom/" + Name + "_versions", 200, Versions(Version("v2", "notes", Time)));
    if (Installed > 0) {
      // This object is only a means to write the settings. They outlive it, and the window finds
      // the package through them even when the served list does not name it.
      TTavikPackage p(url);
      TTavikDir::DirCreate(TavikEnv::IncludesPath + Name);
      p.SetInstalledPath(TavikEnv::IncludesPath + Name);
      // The release served is called v2 in each case, so the names differ even for a package that
      // is up to date. What decides is the release time against the installed time.
      p.SetInstalledVersion("v1");
      p.SetInstalledVersionTime(Installed);
    }
    return url;
  }
  // One release of a custom package whose archive is served at Zip and
  // whose options file puts it into Includes/<name>.
  std::string QuickPackage(const std::string& Name, const std::string& Zip) {
    // The options file is what lets QuickInstall go ahead without the install dialog. Here the
    // path it gives is below Includes and ends in the package's name.
    Serve("/raw/" + Name, 200, "path=Includes/" + Name + "\n");
    Serve("/custom/" + Name + "_versions", 200,
          Format(R"([{"name":"v1","notes":"n","download_url":"%s","options_url":"%s","time":"1"}])", URL(Zip),
                 URL("/raw/" + Name)));
    return URL("/custom/" + Name);
  }
  TStringArray Listed(const TTavikPackageForm& Form) {
    TStringArray names;
    for (int i = 0; i < Form.ListBox->PackageCount(); ++i) names.push_back(Form.ListBox->PackageAt(i)->Name);
    return names;
  }
};

}  // namespace

TEST_F(PackageFormTest, UpdatesComeFirstThenInstalledThenTheRest) {
  const TDateTime older = EncodeDateTime({2024, 1, 1, 0, 0, 0, 0});
  const std::string a = CustomPackage("a", "2024-06-01T00:00:00Z", 0);
  const std::string c = CustomPackage("c", "2024-06-01T00:00:00Z", older);
  CustomPackage("b", "2024-01-01T00:00:00Z", older);  // installed, up to date
  CustomPackage("d", "2024-06-01T00:00:00Z", older);
  // b and d are not in this list and come in through their installed settings alone.
  Serve("/list", 200, a + "\n" + c + "\n");  // c also in packages.ini: listed once

  TTavikPackageForm form;
  form.LoadPackages();
  // c and d have a release from June against an install from January, b was installed at the time
  // of its release, and a is not installed. That gives the three groups c d, b and a.
  EXPECT_EQ(Listed(form), (TStringArray{"c", "d", "b", "a"}));
  EXPECT_EQ(form.ListBox->currentRow(), 0);
  EXPECT_EQ(PackageButtons(*form.ListBox->PackageAt(0)).Upper, "Update");
  EXPECT_EQ(PackageButtons(*form.ListBox->PackageAt(2)).Upper, "Up to date");
  EXPECT_EQ(PackageButtons(*form.ListBox->PackageAt(3)).Lower, "Custom Install");
  // Loading selected row 0, so the grid describes c, whose installed version was set to v1.
  EXPECT_EQ(form.InfoGrid->item(2, 1)->text(), "v1");

  // The check box writes the selected package's setting.
  form.InfoGrid->AutoUpdateBox->setChecked(true);
  EXPECT_TRUE(form.ListBox->PackageAt(0)->GetAutoUpdate());
}

// Taking index 3 out and putting it in at 0 turns 0 1 2 3 into 3 0 1 2. Then -5 is clamped to 0
// and 99 to 3, which moves the 3 back to the end. An empty vector has no index to clamp to, so it
// throws.
TEST(MoveElement, MovesAndClamps) {
  std::vector<int> v{0, 1, 2, 3};
  MoveElement(v, 3, 0);
  EXPECT_EQ(v, (std::vector<int>{3, 0, 1, 2}));
  MoveElement(v, -5, 99);
  EXPECT_EQ(v, (std::vector<int>{0, 1, 2, 3}));
  std::vector<int> empty;
  EXPECT_THROW(MoveElement(empty, 0, 0), ETavikException);
}

TEST_F(PackageFormTest, AddRepositoryTakesOwnerSlashNameAndRejectsWhatCannotBeRead) {
  Serve("/www/owner/name/releases.atom", 200, "<feed><updated>k</updated></feed>");
  // An empty release list is no error: a repository that can be read is added even without
  // releases.
  Serve("/api/repos/owner/name/releases?per_page=100", 200, "[]");
  TTavikPackageForm form;
  EXPECT_TRUE(form.AddRepository("owner/name"));
  ASSERT_EQ(form.ListBox->PackageCount(), 1);
  EXPECT_EQ(form.ListBox->GetSelectedPackage()->URL, RepoURL("owner/name"));
  EXPECT_EQ(GetConfigPackageURLs(false), TStringArray{RepoURL("owner/name")});

  // Created after the successful call, so both captions are left for the two failures, each of
  // which shows one message.
  TDialogAnswers answers({"Ok", "Ok"});
  EXPECT_FALSE(form.AddRepository("owner/missing"));
  EXPECT_FALSE(form.AddRepository("http://example.com/owner/plain"));
  ASSERT_EQ(answers.Shown.size(), 2u);
  EXPECT_TRUE(StringContains(answers.Shown[0], "Package not found: " + RepoURL("owner/missing"))) << answers.Shown[0];
  EXPECT_TRUE(StringContains(answers.Shown[0], "Error: NOT_FOUND")) << answers.Shown[0];
  EXPECT_TRUE(StringContains(answers.Shown[1], "Package not found: http://example.com/owner/plain"));
  // A refused address leaves neither a row in the list nor an entry in the settings.
  EXPECT_EQ(form.ListBox->PackageCount(), 1);
  EXPECT_EQ(GetConfigPackageURLs(false).size(), 1u);
  // The plain address is turned down by its form, without a request being sent.
  EXPECT_EQ(HitsOf("/example.com/owner/plain"), 0);
}

TEST_F(PackageFormTest, TheVersionGridShowsReleasesWithTheLatestNotesOpen) {
  TTavikPackage p(URL("/custom/x"));
  // The values are name, notes, time as shown, time as a number, download address, options address
  // and whether it is a branch.
  p.Versions = {{"v2", "second\nline two", "(today)", 2, "", "", false},
                {"v1", "first", "(yesterday)", 1, "", "", false},
                {"main", "", "(branch)", 0, "", "", true}};
  TPackageVersionGrid grid;
  grid.resize(400, 100);
  grid.Fill(p);
  grid.UpdateRowHeights();
  // Each release takes two rows, title at 2n and notes at 2n + 1, and the branch takes none: two
  // releases give four rows. Row 3 thus holds the notes of v1, folded until they are toggled.
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.RowText(0), "v2 (today)");
  EXPECT_EQ(grid.RowText(1), "second\nline two");
  EXPECT_EQ(grid.RowText(3), "View notes");
  grid.ToggleNotes(3);
  EXPECT_EQ(grid.RowText(3), "first");
  EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Package Version History");

  p.Versions = {{"main", "", "(branch)", 0, "", "", true}};  // branches only
  grid.Fill(p);
  // With branches alone there is still one row, which says that there are no versions.
  ASSERT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.RowText(0), "(no versions)");
  // A line may break after a hyphen as well as after a space. "one two-" fills the width of 8
  // exactly, and "three " keeps its space because "four" would make it ten characters long.
  EXPECT_EQ(WrapNotes("one two-three four", 8), (TStringArray{"one two-", "three ", "four"}));
}

TEST_F(PackageFormTest, TheInstallDialogListsVersionsAndTheirOptions) {
  Serve("/raw/opts", 200, "path=Includes/Chosen\nflat=true\nignore=docs/\nautoupdate=true\n");
  TTavikPackage p(URL("/custom/repo"));
  p.Versions = {{"v2", "n", "(today)", 2, "https://localhost/v2.zip", URL("/raw/opts"), false},
                {"main", "", "(branch)", 0, "https://localhost/main.zip", "", true}};
  TTavikPackageInstallForm dialog(nullptr, &p);
  dialog.FillVersions();
  ASSERT_EQ(dialog.VersionsList->count(), 2);
  EXPECT_EQ(dialog.VersionsList->itemText(0), "v2 (today)");
  EXPECT_EQ(dialog.VersionsList->itemText(1), "main (branch)");
  // Filling the list selects the first version, and its options file supplies the path, the flat
  // setting and the ignore list.
  EXPECT_EQ(dialog.PathEdit->text(), "Includes/Chosen");
  EXPECT_TRUE(dialog.FlatCheckbox->isChecked());
  EXPECT_TRUE(dialog.InstallButton->isEnabled());
  EXPECT_FALSE(dialog.ChosenOptions().AutoUpdate);  // the dialog never switches it on
  EXPECT_EQ(dialog.ChosenOptions().IgnoreList, TStringArray{"docs/"});

  dialog.VersionsList->setCurrentIndex(1);  // a branch has no options file
  EXPECT_EQ(dialog.PathEdit->text(), "Includes/repo");
  // Changing the version starts again from the defaults, so nothing of v2's options carries over
  // to the branch.
  EXPECT_FALSE(dialog.FlatCheckbox->isChecked());
  // The edit shows the path relative to the program's folder, while the options handed to the
  // installer hold it in full.
  EXPECT_EQ(dialog.ChosenOptions().Path, TavikEnv::IncludesPath + "repo");

  TTavikPackage none(URL("/custom/none"));
  TTavikPackageInstallForm empty(nullptr, &none);
  empty.FillVersions();
  EXPECT_EQ(empty.VersionsList->count(), 0);
  EXPECT_FALSE(empty.InstallButton->isEnabled());
}

// The result tells the caller whether the request was dealt with. False means that nothing was
// asked and the install dialog should take over.
TEST_F(PackageFormTest, QuickInstallAsksOnlyWithAnOptionsFile) {
  Serve("/raw/opts", 200, "path=Includes/quick\n");
  TTavikPackageForm form;
  TTavikPackage plain(URL("/custom/plain"));
  EXPECT_FALSE(form.QuickInstall(&plain));  // no versions
  // The version does name an options file, but this route is not served. An unreadable file counts
  // the same as none.
  plain.Versions = {{"v1", "n", "(today)", 1, URL("/zip"), URL("/raw/missing"), false}};
  EXPECT_FALSE(form.QuickInstall(&plain));  // no options file: the dialog's turn

  TDialogAnswers answers({"No"});
  plain.Versions[0].OptionsURL = URL("/raw/opts");
  // Still true after a "No": the user has decided, so the install dialog must not open as well.
  // The archive was not requested either.
  EXPECT_TRUE(form.QuickInstall(&plain));
  ASSERT_EQ(answers.Shown.size(), 1u);
  EXPECT_TRUE(StringContains(answers.Shown[0], "Install package \"custom/plain\" to \"Includes/quick\" ?"))
      << answers.Shown[0];
  EXPECT_EQ(HitsOf("/zip"), 0);
}

TEST_F(PackageFormTest, TheListBoxButtonsAnswerTheMouse) {
  TPackageListBox list;
  list.resize(500, 300);
  list.show();
  list.AddPackage(std::make_unique<TTavikPackage>(URL("/custom/one")));
  list.AddPackage(std::make_unique<TTavikPackage>(URL("/custom/two")));
  int first = 0, second = 0, selections = 0;
  list.OnFirstButtonClick = [&](TPackageListBox*) { ++first; };
  list.OnSecondButtonClick = [&](TPackageListBox*) { ++second; };
  list.OnSelectionChange = [&](TPackageListBox*) { ++selections; };
  // Sends the events to the viewport, where an item view gets its mouse input. The move comes
  // first because the hovered button is tracked from mouse moves.
  const auto press = [&](const QRect& Button) {
    const QPointF at = Button.center();
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The second button argument is the state after the event: left is held during the press,
      // and nothing is held at the release.
      QMouseEvent click(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(list.viewport(), &click);
    }
  };
  press(list.UpperButtonRect(1));
  EXPECT_EQ(list.HoverUpper(), 1);
  EXPECT_EQ(first, 1);
  // A click on a row's button also selects that row, so the handlers can work with the selected
  // package.
  EXPECT_EQ(list.GetSelectedPackage()->Name, "two");
  press(list.LowerButtonRect(1));
  EXPECT_EQ(list.HoverLower(), 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(selections, 1);  // the same row twice reports once
  list.setEnabled(false);    // disabling forgets the hovered buttons
  EXPECT_EQ(list.HoverLower(), -1);

  list.RemovePackage(list.PackageAt(0));
  EXPECT_EQ(list.PackageCount(), 1);
  // The selected package "two" is the one that remains, yet removing the other row leaves nothing
  // selected.
  EXPECT_EQ(list.GetSelectedPackage(), nullptr);
}

TEST_F(PackageFormTest, UninstallAsksThreeQuestions) {
  CustomPackage("gone", "2024-01-01T00:00:00Z", EncodeDateTime({2024, 1, 1, 0, 0, 0, 0}));
  CustomPackage("kept", "2024-01-01T00:00:00Z", EncodeDateTime({2024, 1, 1, 0, 0, 0, 0}));
  TTavikFile::FileWrite(TavikEnv::IncludesPath + "kept/a.tavik", "a");
  TTavikPackageForm form;
  form.LoadPackages();
  ASSERT_EQ(Listed(form), (TStringArray{"kept", "gone"}));

  {
    // Each run has its own block, so this object's timer is gone before the second run opens its
    // dialogs and Shown counts one run alone.
    TDialogAnswers answers({"Yes", "Yes", "Yes"});  // uninstall, delete the files, leave the list
    form.ListBox->setCurrentRow(1);
    form.SecondButtonClick();
    ASSERT_EQ(answers.Shown.size(), 3u);
    EXPECT_TRUE(StringContains(answers.Shown[0], "Do you want to uninstall \"custom/gone\""));
  }
  EXPECT_EQ(Listed(form), TStringArray{"kept"});
  EXPECT_FALSE(TTavikDir::DirExists(TavikEnv::IncludesPath + "gone"));
  {
    TDialogAnswers answers({"Yes", "No", "No"});  // keep the files and the row
    form.ListBox->setCurrentRow(0);
    form.SecondButtonClick();
  }
  EXPECT_EQ(Listed(form), TStringArray{"kept"});
  EXPECT_TRUE(TTavikFile::FileExists(TavikEnv::IncludesPath + "kept/a.tavik"));
  EXPECT_FALSE(form.ListBox->PackageAt(0)->IsInstalled());
  // The package that was kept in the list stays in the settings although it is no longer
  // installed; the other one has left them.
  EXPECT_EQ(GetConfigPackageURLs(false), TStringArray{URL("/custom/kept")});
}

TEST_F(PackageFormTest, ARefreshInTheDialogBringsTheBranchesAfterTheReleases) {
  Serve("/www/owner/repo/releases.atom", 200, "<feed><updated>k</updated><entry/></feed>");
  Serve("/api/repos/owner/repo/releases?per_page=100", 200,
        R"([{"tag_name":"v1","body":"b","published_at":"2024-01-01T00:00:00Z"}])");
  Serve("/api/repos/owner/repo/branches?per_page=100", 200, R"([{"name":"main"},{"name":"dev"}])");
  TTavikPackage p(RepoURL("owner/repo"));
  p.LoadVersions();
  TTavikPackageInstallForm dialog(nullptr, &p);
  dialog.FillVersions();
  // Loading fetched the releases only. The refresh below asks for the branches too, which makes
  // one release and two branches, and the output counts all three as versions.
  EXPECT_EQ(dialog.VersionsList->count(), 1);
  dialog.DoRefreshVersions();
  ASSERT_EQ(dialog.VersionsList->count(), 3);
  EXPECT_EQ(dialog.VersionsList->itemText(1), "main (branch)");
  EXPECT_EQ(dialog.VersionsList->itemText(2), "dev (branch)");
  EXPECT_TRUE(StringContains(dialog.Output->Text(), "Found 3 versions"));
}

namespace {

// Used as a TWhen condition: the line "HTTP response: 200" marks the point where the archive
// request was answered and the install is under way.
bool Shows(const TPackageOutput& Output, const std::string& Text) { return StringContains(Output.Text(), Text); }

}  // namespace

TEST_F(PackageFormTest, NothingElseStartsWhileAQuickInstallRunsAndNoLoadFreesItsPackage) {
  Serve("/list", 200, QuickPackage("quick", "/zip") + "\n" + QuickPackage("other", "/zip") + "\n");
  // The archive is held back until Gate is set, so the install is sure to be unfinished when the
  // action below runs.
  ServeHeldZip("/zip", {{"a.txt", "a"}}, Root);
  TTavikPackageForm form;
  form.LoadPackages();
  ASSERT_EQ(form.ListBox->PackageCount(), 2);
  TTavikPackage* package = form.ListBox->PackageAt(0);
  TDialogAnswers answers({"Yes"});
  TStringArray enabled;
  std::string button;
  TWhen during([&] { return Shows(*form.OutputSynEdit, "HTTP response: 200"); },
               [&] {
                 // Collects class names instead of a count, so a failed comparison tells which
                 // control was left enabled.
                 for (QWidget* w : std::initializer_list<QWidget*>{form.ButtonRefresh, form.ButtonAddRepository,
                                                                   form.ListBox})
                   if (w->isEnabled()) enabled.push_back(w->metaObject()->className());
                 button = form.InstallingButton->text().toStdString();
                 // Gate lets the archive through, but FirstButtonClick cannot return before this
                 // action does. The click and the load below therefore still fall within the
                 // install.
                 Gate = true;
                 form.ButtonRefresh->click();
                 form.LoadPackages();  // as a showing of the window would
               });
  form.ListBox->setCurrentRow(0);
  form.FirstButtonClick();
  // Without this check, an action that did not run would leave "enabled" empty and the next
  // comparison would pass for nothing.
  ASSERT_TRUE(during.Done);
  EXPECT_EQ(enabled, TStringArray{});
  EXPECT_EQ(button, "Cancel");
  // Compares addresses, not names: the install works on this very object, and a load that rebuilt
  // the list would have freed it.
  EXPECT_EQ(form.ListBox->PackageAt(0), package);
  EXPECT_EQ(package->GetInstalledVersion(), "v1");
  EXPECT_EQ(TTavikFile::FileRead(TavikEnv::IncludesPath + "quick/a.txt"), "a");
  EXPECT_EQ(form.InstallingButton->text(), "Close");
  EXPECT_TRUE(form.ButtonRefresh->isEnabled());
  EXPECT_TRUE(form.ListBox->isEnabled());
}

TEST_F(PackageFormTest, NoLoadFreesThePackageOfAnOpenInstallDialog) {
  Serve("/list", 200, QuickPackage("custom", "/zip") + "\n");
  TTavikPackageForm form;
  form.LoadPackages();
  ASSERT_EQ(form.ListBox->PackageCount(), 1);
  TTavikPackage* package = form.ListBox->PackageAt(0);
  // The window creates the dialog inside SecondButtonClick, so the test has to look for it among
  // the visible top-level widgets.
  const auto dialog = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TTavikPackageInstallForm*>(w); d && d->isVisible()) return d;
    // The cast gives both returns the same type, which a lambda without a stated return type
    // needs.
    return static_cast<TTavikPackageInstallForm*>(nullptr);
  };
  TWhen open([&] { return dialog() != nullptr; },
             [&] {
               form.LoadPackages();
               // Closing the dialog is what lets SecondButtonClick return.
               dialog()->reject();
             });
  form.ListBox->setCurrentRow(0);
  form.SecondButtonClick();  // "Custom Install"
  ASSERT_TRUE(open.Done);
  EXPECT_EQ(form.ListBox->PackageAt(0), package);
}

TEST_F(PackageFormTest, TheInstallDialogKeepsItsInputsWhileItInstalls) {
  ServeHeldZip("/zip", {{"a.txt", "v1"}}, Root);
  TTavikPackage p(URL("/custom/repo"));
  p.Versions = {{"v1", "n", "(today)", 2, URL("/zip"), "", false}, {"v0", "n", "(today)", 1, URL("/zip"), "", false}};
  TTavikPackageInstallForm dialog(nullptr, &p);
  dialog.FillVersions();
  TDialogAnswers answers({"Yes"});
  // Stays -1 if the action does not run, which differs from the 0 expected when all seven inputs
  // are disabled.
  int enabled = -1;
  TWhen during([&] { return Shows(*dialog.Output, "HTTP response: 200"); },
               [&] {
                 enabled = 0;
                 for (QWidget* w : std::initializer_list<QWidget*>{
                          dialog.VersionsList, dialog.RefreshVersionButton, dialog.PathEdit, dialog.PathBrowseButton,
                          dialog.FlatCheckbox, dialog.IgnoreListMemo, dialog.InstallButton})
                   enabled += w->isEnabled();
                 Gate = true;
               });
  dialog.DoInstallButtonClick();
  ASSERT_TRUE(during.Done);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(p.GetInstalledVersion(), "v1");
  EXPECT_TRUE(dialog.VersionsList->isEnabled());
  EXPECT_TRUE(dialog.InstallButton->isEnabled());
  EXPECT_EQ(dialog.InstallButton->text(), "Install");
}

TEST_F(PackageFormTest, CancelInTheWindowOrClosingTheDialogStopsASlowInstall) {
  ServeEndless("/crawling", 10, 100);
  TTavikPackage quick(QuickPackage("quick", "/crawling"));
  // QuickInstall refuses a package without versions, so they are loaded first.
  quick.LoadVersions();
  // Stands for an earlier content of the target folder. A cancelled install has to leave it in
  // place with its text unchanged.
  Put(TavikEnv::IncludesPath + "quick/old.txt", "old");
  TTavikPackageForm form;
  {
    TDialogAnswers answers({"Yes"});
    TWhen cancel([&] { return Shows(*form.OutputSynEdit, "HTTP response: 200"); },
                 [&] { form.InstallingButton->click(); });
    // Cancelling also counts as dealt with, so the result is true although nothing was installed.
    EXPECT_TRUE(form.QuickInstall(&quick));
    EXPECT_TRUE(cancel.Done);
  }
  EXPECT_TRUE(Shows(*form.OutputSynEdit, "Installing failed: Cancelled"));
  EXPECT_EQ(TTavikFile::FileRead(TavikEnv::IncludesPath + "quick/old.txt"), "old");

  TTavikPackageInstallForm dialog(nullptr, &quick);
  dialog.FillVersions();
  TDialogAnswers answers({"Yes"});
  // Closing the dialog during an install acts as a cancel, and DoInstallButtonClick then returns
  // by itself.
  TWhen close([&] { return Shows(*dialog.Output, "HTTP response: 200"); }, [&] { dialog.reject(); });
  dialog.DoInstallButtonClick();
  EXPECT_TRUE(close.Done);
  EXPECT_TRUE(Shows(*dialog.Output, "Installing failed: Cancelled"));
  EXPECT_EQ(TTavikFile::FileRead(TavikEnv::IncludesPath + "quick/old.txt"), "old");
  EXPECT_FALSE(quick.IsInstalled());
}

TEST_F(PackageFormTest, EachRowShowsThePackageImageCentredAtTheLeft) {
  TPackageListBox list;
  list.resize(500, 300);
  list.AddPackage(std::make_unique<TTavikPackage>(URL("/custom/one")));
  list.AddPackage(std::make_unique<TTavikPackage>(URL("/custom/two")));
  list.setCurrentRow(0);
  list.show();
  const QImage shot = list.viewport()->grab().toImage();
  for (int row = 0; row < 2; ++row) {
    const QRect image = list.ImageRect(row);
    const QRect item = list.visualItemRect(list.item(row));
    EXPECT_EQ(image.left() - item.left(), 10) << row;
    // The image is 36 pixels at 96 dpi and grows with the screen, rounded to the nearest pixel: 45
    // at 120 dpi, 54 at 144.
    EXPECT_EQ(image.width(), static_cast<int>(36 * list.logicalDpiX() / 96.0 + 0.5)) << row;
    EXPECT_EQ(image.center().y(), item.center().y()) << row;
    // Row 0 was selected above and has the selection colour; row 1 has the plain one.
    const QColor background = row == 0 ? QColor(159, 180, 208) : QColor(240, 240, 240);
    EXPECT_NE(shot.pixelColor(image.center()), background) << row;
    // Five pixels left of the image is the middle of the 10 pixel margin, so the background must
    // show there, while the image's centre must differ from it.
    EXPECT_EQ(shot.pixelColor(image.left() - 5, image.center().y()), background) << row;
  }
}
