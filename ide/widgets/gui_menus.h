// Menus: items in a tree under each menu's root item; a popup menu shows
// the tree as a Qt menu, a main menu as a menu bar across its form.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <string>
#include <vector>

#include "ide/widgets/gui_controls.h"


namespace gui {

class TMenu;

class TMenuItem : public TComponent {
  GUI_CLASS(TMenuItem, TComponent)
public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TMenuItem* Item(int32_t index) const;
  TMenuItem* Parent() const { return FParent; }
  // The menu whose tree the item is in.
  TMenu* GetParentMenu() const;
  TMenu* Menu() const { return GetParentMenu(); }
  // Children whose caption matches, ignoring case and accelerator marks.
  TMenuItem* Find(const std::string& caption) const;
  int32_t IndexOf(const TMenuItem* item) const;
  int32_t IndexOfCaption(const std::string& caption) const;
  // The place among the visible children; -1 for one that is not.
  int32_t VisibleIndexOf(const TMenuItem* item) const;
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void AddSeparator();
  // A new item owned by this one, with that caption, as the last child.
  TMenuItem* AddMenu(const std::string& caption);
  void Insert(int32_t index, TMenuItem* item);
  // Takes the item out of the children without freeing it.
  void Delete(int32_t index);
  void Remove(TMenuItem* item);
  // Frees every child.
  void Clear();
  void Click();
  bool IsCheckItem() const { return Checked() || RadioItem || AutoCheck; }
  bool IsLine() const { return Caption() == "-"; }
  bool IsInMenuBar() const;
  bool HasBitmap() const { return !FBitmap->Empty(); }

  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  std::string Hint;
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  int32_t MenuIndex() const { return FParent == nullptr ? -1 : FParent->IndexOf(this); }
  void SetMenuIndex(int32_t index);
  int16_t Command() const { return FCommand; }
  bool AutoCheck = false, Default = false, RadioItem = false;
  uint8_t GroupIndex = 0;
  bool Visible = true, Enabled = true;
  TBitmap& Bitmap() { return *FBitmap; }
  void SetBitmap(const TBitmap& bitmap);
  TNotifyEvent OnClick;

  // Fills menu with the children, each submenu made from its own.
  void BuildInto(QMenu& menu);
  // Tells the menu the tree changed.
  void Changed();

private:
  friend class TMenu;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  std::string FCaption;
  bool FChecked = false;
  int16_t FCommand;
  TBitmap* FBitmap;
};

class TMenu : public TComponent {
  GUI_CLASS(TMenu, TComponent)
public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;
  TMenuItem& Items() { return *FItems; }
  TComponent* Parent() const { return FParent; }
  virtual void SetParent(TComponent* parent) { FParent = parent; }
  // Clicks the item with that command; false when none has it.
  bool DispatchCommand(int16_t command);
  TMenuItem* AddMenu(const std::string& name);
  virtual void TreeChanged() {}

private:
  TMenuItem* FItems;
  TComponent* FParent = nullptr;
};

class TPopupMenu : public TMenu {
  GUI_CLASS(TPopupMenu, TMenu)
public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  // At the mouse cursor, or at (x, y) on the screen.
  void PopUp();
  void PopUp(int32_t x, int32_t y);
  void Close();
  TComponent* PopupComponent = nullptr;
  TPoint PopupPoint() const { return FPopupPoint; }
  TNotifyEvent OnPopup, OnClose;

private:
  QPointer<QMenu> FShown;
  TPoint FPopupPoint{0, 0};
};

// Shows across the top of the form given as Parent, or else its owner.
class TMainMenu : public TMenu {
  GUI_CLASS(TMainMenu, TMenu)
public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;
  void SetParent(TComponent* parent) override;
  void TreeChanged() override;
  QMenuBar* Bar() const { return FBar; }

private:
  // The bar is a child of the form's window and may go with it first.
  QPointer<QMenuBar> FBar;
  TControl* FForm = nullptr;
  void Attach();
};

}  // namespace gui
