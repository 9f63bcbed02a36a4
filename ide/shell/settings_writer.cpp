#include "ide/shell/settings_writer.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/settings.h"

namespace {

std::vector<std::pair<const void*, std::function<void()>>>& Collectors() {
  static std::vector<std::pair<const void*, std::function<void()>>> collectors;
  return collectors;
}

std::string LastReported;

// The one timer of every delayed write; it goes with the application.
QPointer<QTimer>& DelayedWrite() {
  static QPointer<QTimer> timer;
  return timer;
}

}  // namespace

void AddSettingsCollector(const void* Owner, std::function<void()> Collect) {
  RemoveSettingsCollector(Owner);
  Collectors().emplace_back(Owner, std::move(Collect));
}

void RemoveSettingsCollector(const void* Owner) {
  std::erase_if(Collectors(), [Owner](const auto& c) { return c.first == Owner; });
}

bool WriteTavikSettings(std::string& Error) {
  if (QTimer* delayed = DelayedWrite()) delayed->stop();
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

void WriteTavikSettingsSoon(std::chrono::milliseconds Pause) {
  QPointer<QTimer>& timer = DelayedWrite();
  if (timer == nullptr) {
    if (qApp == nullptr) {
      WriteTavikSettings();  // no loop to wait in
      return;
    }
    timer = new QTimer(qApp);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] {
      // The store may have gone before the wait ended (it is made and freed
      // around the IDE's forms): then there is nothing left to write.
      if (TavikSettingsExist()) WriteTavikSettings();
    });
  }
  timer->start(Pause);
}
