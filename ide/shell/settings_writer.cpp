#include "ide/shell/settings_writer.h"

#include <QApplication>
#include <QTimer>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/settings.h"

namespace {

constexpr int WRITE_DELAY_MS = 1000;

std::vector<std::pair<const void*, std::function<void()>>>& Collectors() {
  static std::vector<std::pair<const void*, std::function<void()>>> collectors;
  return collectors;
}

bool WritePending = false;
std::string LastReported;

}  // namespace

void AddSettingsCollector(const void* Owner, std::function<void()> Collect) {
  RemoveSettingsCollector(Owner);
  Collectors().emplace_back(Owner, std::move(Collect));
}

void RemoveSettingsCollector(const void* Owner) {
  std::erase_if(Collectors(), [Owner](const auto& c) { return c.first == Owner; });
}

bool WriteTavikSettings(std::string& Error) {
  for (const auto& collector : Collectors()) collector.second();
  if (TavikSettings().Save(Error)) {
    LastReported.clear();
    return true;
  }
  if (Error != LastReported) OutputLine("Settings: %s. Notes and settings are not saved.", Error);
  LastReported = Error;
  return false;
}

bool WriteTavikSettings() {
  std::string error;
  return WriteTavikSettings(error);
}

void WriteTavikSettingsSoon() {
  if (std::exchange(WritePending, true)) return;
  QTimer::singleShot(WRITE_DELAY_MS, qApp, [] {
    WritePending = false;
    WriteTavikSettings();
  });
}
