/*
 * Keeps a tree of menu items and shows it through Qt menus built from it. Each menu owns a hidden
 * root item, and changes to an item climb to that root and reach the menu through TreeChanged,
 * where a main menu rebuilds its whole bar. A popup menu instead builds a new QMenu each time it
 * is shown. Clicks travel the other way, from a Qt action through Dispatch to the item's Click.
 */
#include "ide/widgets/gui_menus.h"

#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "core/base.h"
#include "ide/widgets/gui_forms.h"

namespace gui {

namespace {

// One counter serves all menus, and a menu's hidden root takes a number too. The first number
// given is 1.
int16_t NextCommand() {
  static int16_t last = 0;
  return ++last;
}

// A caption as compared: without accelerator marks.
std::string Plain(const std::string& caption) {
  // Both sides of a comparison pass through this, so "&Open" is found by "Open".
  std::string s;
  for (char c : caption)
    if (c != '&') s += c;
  return s;
}

QString Text(const TMenuItem& item) { return QString::fromStdString(item.Caption()); }

}  // namespace

// --- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), FCommand(NextCommand()), FBitmap(new TBitmap) {}

TMenuItem::~TMenuItem() {
  // A parent frees its children; a freed item leaves its parent.
  Clear();
  // Remove also notifies the menu through the old parent, so its Qt side is rebuilt without this
  // item while the item still exists.
  if (FParent != nullptr) FParent->Remove(this);
  delete FBitmap;
}

TMenuItem* TMenuItem::Item(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseTavikException("Menu index (%d) out of bounds", index);
  return FItems[static_cast<size_t>(index)];
}

// The hidden root is the item that carries the menu pointer, so the search climbs to the top. A
// tree not attached to a menu gives null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->FParent != nullptr) root = root->FParent;
  return root->FMenu;
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
  const int32_t index = IndexOfCaption(caption);
  return index < 0 ? nullptr : FItems[static_cast<size_t>(index)];
}

int32_t TMenuItem::IndexOf(const TMenuItem* item) const {
  const auto at = std::find(FItems.begin(), FItems.end(), item);
  return at == FItems.end() ? -1 : static_cast<int32_t>(at - FItems.begin());
}

int32_t TMenuItem::IndexOfCaption(const std::string& caption) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(Plain(FItems[i]->FCaption), Plain(caption))) return static_cast<int32_t>(i);
  return -1;
}

// Counts visible items only: with A shown, B hidden and C shown, C is at 1 and B gives -1.
int32_t TMenuItem::VisibleIndexOf(const TMenuItem* item) const {
  int32_t index = 0;
  for (const TMenuItem* child : FItems) {
    if (child == item) return child->Visible ? index : -1;
    if (child->Visible) ++index;
  }
  return -1;
}

void TMenuItem::AddSeparator() {
  auto* line = new TMenuItem(this);
  line->FCaption.assign(1, '-');  // (assigning "-" trips a false -Wrestrict in g++ 12)
  Add(line);
}

TMenuItem* TMenuItem::AddMenu(const std::string& caption) {
  auto* item = new TMenuItem(this);
  // The field is set directly because the new item has no parent yet and nobody to notify.
  item->FCaption = caption;
  Add(item);
  return item;
}

void TMenuItem::Insert(int32_t index, TMenuItem* item) {
  if (item == nullptr) RaiseTavikException("Menu item is nil");
  if (item->FParent != nullptr) RaiseTavikException("Menu inserted twice");
  // Checks this item and its ancestors. A loop in the tree would leave GetParentMenu climbing
  // without end.
  for (const TMenuItem* p = this; p != nullptr; p = p->FParent)
    if (p == item) RaiseTavikException("A menu item cannot hold itself");
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) RaiseTavikException("Menu index (%d) out of bounds", index);
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
  Changed();
}

void TMenuItem::Delete(int32_t index) {
  // Item raises on a bad index before anything changes. The item is detached but not freed, so it
  // can be inserted elsewhere.
  TMenuItem* item = Item(index);
  FItems.erase(FItems.begin() + index);
  item->FParent = nullptr;
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  const int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
}

// Each child's destructor takes it out of FItems through Remove, which is what ends this loop;
// erasing here as well would drop a second item.
void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

void TMenuItem::Click() {
  // The mark changes before OnClick, so the handler sees the new state.
  if (AutoCheck) SetChecked(!FChecked);
  OnClick(this);
}

// True for top-level items alone, as deeper ones have a parent without a menu pointer.
bool TMenuItem::IsInMenuBar() const {
  return FParent != nullptr && FParent->FMenu != nullptr && dynamic_cast<TMainMenu*>(FParent->FMenu) != nullptr;
}

void TMenuItem::SetCaption(const std::string& caption) {
  FCaption = caption;
  Changed();
}

void TMenuItem::SetChecked(bool value) {
  FChecked = value;
  // A checked radio item unchecks the others of its group.
  if (value && RadioItem && FParent != nullptr)
    for (TMenuItem* sibling : FParent->FItems)
      if (sibling != this && sibling->RadioItem && sibling->GroupIndex == GroupIndex) sibling->FChecked = false;
  // The siblings were unchecked through their fields, so the whole switch causes one notification.
  Changed();
}

void TMenuItem::SetMenuIndex(int32_t index) {
  if (FParent == nullptr) return;
  // Kept in a local because Delete clears FParent.
  TMenuItem* parent = FParent;
  parent->Delete(MenuIndex());
  // The index counts in the list without this item: moving A to 1 in A, B, C gives B, A, C. Values
  // out of range go to the nearest end.
  parent->Insert(std::clamp(index, 0, parent->Count()), this);
}

void TMenuItem::SetBitmap(const TBitmap& bitmap) {
  FBitmap->Image() = bitmap.Image();
  Changed();
}

void TMenuItem::Changed() {
  if (TMenu* menu = GetParentMenu()) menu->TreeChanged();
}

// Creates a snapshot of the visible children. The actions do not follow later changes to the
// items, so a change needs a new build.
void TMenuItem::BuildInto(QMenu& menu) {
  for (TMenuItem* child : FItems) {
    if (!child->Visible) continue;
    if (child->IsLine()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(Text(*child));
    action->setEnabled(child->Enabled);
    action->setCheckable(child->IsCheckItem());
    action->setChecked(child->FChecked);
    action->setToolTip(QString::fromStdString(child->Hint));
    if (child->HasBitmap()) action->setIcon(QIcon(QPixmap::fromImage(child->FBitmap->Image())));
    if (child->Default) {
      QFont font = action->font();
      font.setBold(true);
      action->setFont(font);
    }
    if (!child->FItems.empty()) {
      // Parented to the enclosing menu, which frees it.
      auto* sub = new QMenu(&menu);
      child->BuildInto(*sub);
      action->setMenu(sub);
      // An item with children opens its submenu and gets no click connection.
      continue;
    }
    // The item may be freed while the menu shows.
    QObject::connect(action, &QAction::triggered, [child] {
      if (TObject::IsLive(child)) Dispatch([child] { child->Click(); });
    });
  }
}

// --- TMenu

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() { delete FItems; }

namespace {

// Searches depth first, testing an item before its children, and returns the first match or null.
TMenuItem* FindCommand(TMenuItem& item, int16_t command) {
  if (item.Command() == command) return &item;
  for (int32_t i = 0; i < item.Count(); ++i)
    if (TMenuItem* found = FindCommand(*item.Item(i), command)) return found;
  return nullptr;
}

}  // namespace

bool TMenu::DispatchCommand(int16_t command) {
  TMenuItem* item = FindCommand(*FItems, command);
  if (item == nullptr) return false;
  item->Click();
  return true;
}

TMenuItem* TMenu::AddMenu(const std::string& name) {
  auto* item = new TMenuItem(this);
  item->SetCaption(name);
  FItems->Add(item);
  return item;
}

// --- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() { delete FShown.data(); }

void TPopupMenu::PopUp() {
  const QPoint at = QCursor::pos();
  PopUp(at.x(), at.y());
}

void TPopupMenu::PopUp(int32_t x, int32_t y) {
  Close();
  FPopupPoint = {x, y};
  // Runs before the items are read, so a handler can still add, hide or rename them for this
  // showing.
  OnPopup(this);
  auto* menu = new QMenu;
  // Qt deletes the menu once it closes, which is why every PopUp makes a new one.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  Items().BuildInto(*menu);
  QObject::connect(menu, &QMenu::aboutToHide, [this] { Dispatch([this] { OnClose(this); }); });
  FShown = menu;
  menu->popup(QPoint(x, y));
}

void TPopupMenu::Close() {
  if (FShown != nullptr) FShown->close();
}

void PopUpFor(TPopupMenu& menu, TControl* control, TPoint screen) {
  // Set before PopUp, so that an OnPopup handler can see which control asked for the menu.
  menu.PopupComponent = control;
  menu.PopUp(screen.X, screen.Y);
}

// --- TMainMenu

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner), FBar(new QMenuBar) { Attach(); }

TMainMenu::~TMainMenu() {
  // The form may have been freed first, or may show another menu's bar by now; in both cases it is
  // left alone.
  if (TObject::IsLive(FForm))
    if (auto* form = dynamic_cast<TCustomForm*>(FForm); form != nullptr && form->MenuBar() == FBar) form->SetMenuBar(nullptr);
  delete FBar.data();
}

void TMainMenu::SetParent(TComponent* parent) {
  TMenu::SetParent(parent);
  Attach();
}

void TMainMenu::Attach() {
  // An explicit parent wins over the owner. If the chosen one is not a form, the cast gives null
  // and the bar is shown nowhere.
  auto* form = dynamic_cast<TCustomForm*>(Parent() != nullptr ? Parent() : Owner());
  if (form == FForm || FBar == nullptr) return;
  if (auto* old = dynamic_cast<TCustomForm*>(FForm); old != nullptr && TObject::IsLive(old) && old->MenuBar() == FBar)
    old->SetMenuBar(nullptr);
  FForm = form;
  if (form != nullptr) form->SetMenuBar(FBar);
  TreeChanged();
}

void TMainMenu::TreeChanged() {
  if (FBar == nullptr) return;
  FBar->clear();
  TMenuItem& root = Items();
  for (int32_t i = 0; i < root.Count(); ++i) {
    TMenuItem* top = root.Item(i);
    if (!top->Visible) continue;
    QMenu* menu = FBar->addMenu(QString::fromStdString(top->Caption()));
    top->BuildInto(*menu);
    // A top-level item without children acts as a button, so its own menu action carries the
    // click.
    if (top->Count() == 0)
      QObject::connect(menu->menuAction(), &QAction::triggered, [top] {
        if (TObject::IsLive(top)) Dispatch([top] { top->Click(); });
      });
  }
}

}  // namespace gui
