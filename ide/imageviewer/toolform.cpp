/*
 * Builds the common window of the image tools and wires its parts together. The constructor only
 * lays out the controls; the first image is fetched when the window is first shown, which leaves
 * time to set the getters and add buttons. UpdateImage asks a getter for an image, hands it to the
 * image box and then calls DoImageUpdated. Mouse and paint events of the box reach virtual Do...
 * methods that a derived tool overrides. Key presses arrive through a filter on the whole
 * application, and FormKeyDown marks a key as used by setting it to 0.
 */
#include "ide/imageviewer/toolform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <array>

#include "core/env.h"
#include "core/fs.h"
#include "ide/controls/component_button.h"
#include "ide/controls/component_divider.h"
#include "ide/controls/component_images.h"
#include "ide/controls/component_menubar.h"
#include "ide/controls/component_splitter.h"
#include "ide/controls/component_theme.h"
#include "ide/imageviewer/component_imagebox.h"
#include "ide/imageviewer/component_imageboxzoom.h"
#include "ide/widgets/gui_application.h"

namespace {

struct TDrawColor {
  const char* Caption;
  TColor Color;
};
// Colours are written blue, green, red from the high byte down, so 0x0000FF is red and 0xFF0000
// blue. The menu items are made in this order, and DrawColorClick pairs them with the entries by
// index.
constexpr std::array<TDrawColor, 5> DrawColors = {
    {{"Red", 0x0000FF}, {"Green", 0x008000}, {"Blue", 0xFF0000}, {"Yellow", 0x00FFFF}, {"Aqua", 0xFFFF00}}};

constexpr int SidePanelMinWidth = 500;
constexpr int Spacing = 5;

}  // namespace

// The parameter has the same name as the member and hides it in the body, where it has already
// been moved from. Code added here must write this->GetImage to reach the getter.
TTavikToolForm::TTavikToolForm(TImageGetter GetImage) : GetImage(std::move(GetImage)) {
  const gui::TWorkArea area = gui::ScreenWorkArea();
  // The size is 1000 by 650 at 96 dpi, cut down to leave a margin on small screens. In a work area
  // 1100 wide at that scale the width is min(1000, 900) = 900, and the window starts (1100 - 900)
  // / 2 = 100 from the left edge.
  const int width = std::min(gui::Scale96ToScreen(1000), area.Width - 200);
  const int height = std::min(gui::Scale96ToScreen(650), area.Height - 100);
  resize(width, height);
  move(area.Left + (area.Width - width) / 2, area.Top + (area.Height - height) / 2);
  SetThemeColors(this, TavikComponentTheme->ColorFrame);
  // A filter on the application sees the events of every object in it, so eventFilter has to sort
  // out those of this window. Qt drops the filter by itself when the form is destroyed.
  QApplication::instance()->installEventFilter(this);  // key preview

  auto* column = TightBox(QBoxLayout::TopToBottom, this);
  MenuBar = new TTavikMenuBar(this);
  column->addWidget(MenuBar);
  ImageMenu = new QMenu(this);
  ImageMenu->setStyle(TavikMenuStyle());
  ImageMenu->addAction("Load Image", [this] { LoadImageClick(); });
  QAction* update = ImageMenu->addAction("Update Image", [this] { UpdateImage(); });
  update->setShortcut(Qt::Key_F5);
  ImageMenu->addSeparator();
  auto* colors = new QMenu("Draw Color", ImageMenu);
  colors->setStyle(TavikMenuStyle());
  for (const TDrawColor& c : DrawColors) {
    QAction* item = colors->addAction(c.Caption);
    item->setCheckable(true);
    item->setChecked(c.Color == DrawColor);
    QObject::connect(item, &QAction::triggered, this, [this, item] { DrawColorClick(item); });
    FDrawColorItems.push_back(item);
  }
  DrawColorMenu = ImageMenu->addMenu(colors);
  MenuBar->AddMenu("Image", ImageMenu);

  auto* splitter = new TTavikSplitter(Qt::Horizontal, this);
  column->addWidget(splitter, 1);
  ImageBox = new TTavikImageBox(splitter);
  SidePanel = new QWidget(splitter);
  SidePanel->setMinimumWidth(SidePanelMinWidth);
  SetThemeColors(SidePanel, TavikComponentTheme->ColorFrame);
  splitter->addWidget(ImageBox);
  splitter->addWidget(SidePanel);
  // Extra width goes to the image box while the side panel keeps its own. The indexes 0 and 1
  // follow the order of the two addWidget calls.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // The handlers call virtual methods when an event arrives, long after construction, so the
  // overrides of a derived tool are reached even though the wiring is done in the base
  // constructor.
  ImageBox->OnImgMouseMove = [this](TTavikImageBox* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
    DoImgMouseMove(Sender, Shift, X, Y);
  };
  ImageBox->OnImgMouseDown = [this](TTavikImageBox* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                    int32_t X, int32_t Y) { DoImgMouseDown(Sender, Button, Shift, X, Y); };
  ImageBox->OnImgMouseUp = [this](TTavikImageBox* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                  int32_t X, int32_t Y) { DoImgMouseUp(Sender, Button, Shift, X, Y); };
  ImageBox->OnImgPaint = [this](TTavikImageBox* Sender, TTavikImageBoxCanvas& Canvas, const TRect& R) {
    DoImgPaint(Sender, Canvas, R);
  };

  auto* side = TightBox(QBoxLayout::TopToBottom, SidePanel);
  ZoomPanel = new TTavikImageBoxZoomPanel(SidePanel);
  ZoomPanel->SetBorderColor(TavikComponentTheme->ColorControl);
  side->addSpacing(Spacing);
  side->addWidget(ZoomPanel);
  side->addSpacing(Spacing);
  side->addStretch(1);  // the tool's own controls go here
  auto* divider = new TTavikDivider(SidePanel);
  auto* dividerBox = new QVBoxLayout;
  dividerBox->setContentsMargins(Spacing, 8, Spacing, 8);
  dividerBox->addWidget(divider);
  side->addLayout(dividerBox);
  ButtonArea = new QWidget(SidePanel);
  FButtonGrid = new QGridLayout(ButtonArea);
  FButtonGrid->setContentsMargins(Spacing, Spacing, Spacing, Spacing);
  FButtonGrid->setHorizontalSpacing(Spacing);
  FButtonGrid->setVerticalSpacing(Spacing);
  // The layout now holds six items, and the last three are the stretch, the divider and the
  // buttons. A derived tool that counts back from the end to place its controls depends on this
  // order.
  side->addWidget(ButtonArea);
}

TTavikToolForm* TTavikToolForm::CreateWithImages(TImagesGetter GetImages) {
  // The null getter leaves GetImage empty. Setting GetImages after construction is early enough,
  // since the constructor does not fetch an image.
  auto* form = new TTavikToolForm(nullptr);
  form->GetImages = std::move(GetImages);
  return form;
}

TTavikButton* TTavikToolForm::AddButton(const std::string& Caption, std::function<void(TTavikButton*)> OnClick) {
  auto* button = new TTavikButton(ButtonArea);
  button->SetCaption(Caption);
  button->OnClick = std::move(OnClick);
  // Counted before the button is added: buttons 0, 1 and 2 land at row 0 column 0, row 0 column 1
  // and row 1 column 0. Anything else put in this grid would shift the places.
  const int n = FButtonGrid->count();
  FButtonGrid->addWidget(button, n / 2, n % 2, Qt::AlignLeft);
  // All the same size: the largest any of them asks for.
  const std::vector<TTavikButton*> buttons = ChildrenOfClass<TTavikButton>(ButtonArea);
  QSize size;
  for (TTavikButton* b : buttons) size = size.expandedTo(b->sizeHint());
  for (TTavikButton* b : buttons) b->setFixedSize(size);
  return button;
}

void TTavikToolForm::UpdateImage() {
  // GetImages wins when both getters are set. If its first image is null the old picture stays,
  // but the remaining images are still deleted.
  if (GetImages) {
    std::vector<TTavikImage*> images = GetImages();
    if (!images.empty() && images.front() != nullptr) ImageBox->SetImage(images.front(), true);
    // The form takes over every image it was given.
    for (size_t i = 1; i < images.size(); ++i) delete images[i];
  } else if (GetImage) {
    // A getter with nothing to show (no target) leaves the image as it is.
    if (TTavikImage* image = GetImage()) ImageBox->SetImage(image, true);
  }
  // Called even if no getter returned an image, because a getter may have filled the image box
  // itself and returned null.
  DoImageUpdated();
}

void TTavikToolForm::LoadImageClick() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(TavikEnv::TavikPath));
  // The name is empty when the dialog was cancelled.
  if (file.isEmpty() || !TTavikFile::FileIsRegular(file.toStdString())) return;
  ImageBox->SetImage(TTavikImage::CreateFromFile(file.toStdString()).release(), true);
}

void TTavikToolForm::DrawColorClick(QAction* Sender) {
  for (size_t i = 0; i < FDrawColorItems.size(); ++i) {
    // Clicking the ticked item unticks it, so the tick is set again here and exactly one item
    // stays marked. setChecked does not emit triggered, so this does not call itself.
    FDrawColorItems[i]->setChecked(FDrawColorItems[i] == Sender);
    if (FDrawColorItems[i] == Sender) DrawColor = DrawColors[i].Color;
  }
  ImageBox->update();
  ImageBox->ScrollBox()->update();
}

void TTavikToolForm::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key != Qt::Key_F5) return;
  Key = 0;
  UpdateImage();
}

void TTavikToolForm::DoImgPaint(TTavikImageBox*, TTavikImageBoxCanvas&, const TRect&) {}

void TTavikToolForm::DoImgMouseMove(TTavikImageBox*, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
  if (ImageBox->ScrollBox()->underMouse()) ZoomPanel->Move(&ImageBox->Background(), X, Y);
}

void TTavikToolForm::DoImgMouseDown(TTavikImageBox*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}
void TTavikToolForm::DoImgMouseUp(TTavikImageBox*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}
void TTavikToolForm::DoImageUpdated() {}

bool TTavikToolForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(Watched);
  // Qt offers a key press to the window's QWindow first, which is not a QWidget and fails the
  // cast. Comparing top-level windows lets keys for dialogs and other windows pass, and still
  // works when the form is embedded in a larger window.
  if (widget == nullptr || widget->window() != window()) return false;
  auto* keys = static_cast<QKeyEvent*>(Event);
  int key = keys->key();
  FormKeyDown(key, keys->modifiers());
  // Returning true stops the event before the focused control sees it; any other key goes on as
  // usual.
  return key == 0;
}

void TTavikToolForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Qt sends a show event each time a hidden window comes back; the flag keeps a later one from
  // replacing the image the user is working on.
  if (FShown) return;
  FShown = true;
  UpdateImage();
}

void TTavikToolForm::closeEvent(QCloseEvent* Event) {
  QWidget::closeEvent(Event);
  // Qt reads this attribute after the close event has returned, so setting it here is in time and
  // FreeOnClose may be changed until the window closes.
  if (FreeOnClose) setAttribute(Qt::WA_DeleteOnClose);
}
