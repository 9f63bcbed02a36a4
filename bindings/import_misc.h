// The script services that go through the GUI library: the clipboard and
// the modal dialogs. Each runs on the main thread (making the application
// first) while the calling thread waits.
#pragma once

#include <cstdint>
#include <string>

#include "core/base.h"

namespace misc {

// Errors are swallowed: setting does nothing, reading gives ''.
void SetClipBoard(const std::string& text);
std::string GetClipBoard();

// The themed dialog; the ordinals are the dialog's own. CANCEL when closed
// without a button.
uint32_t ShowDialog(uint32_t icon, uint32_t buttons, const std::string& title, const std::string& message);
// Directory is emptied first and set when a folder was chosen.
bool ShowDirectoryDialog(const std::string& title, const std::string& initialDirectory, std::string& directory);
// Value is replaced only when confirmed.
bool ShowQueryDialog(const std::string& caption, const std::string& prompt, std::string& value);
// The index of the chosen entry, -1 when cancelled.
int32_t ShowComboDialog(const std::string& caption, const std::string& prompt, const TStringArray& list);

}  // namespace misc
