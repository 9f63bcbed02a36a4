#include "ide/shell/settings_writer.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/base.h"
#include "core/fs.h"
#include "core/settings.h"
#include "core/threading.h"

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

// What the thread that waits for the file's lock shares with the GUI
// thread. The thread may outlive the IDE's windows (the lock stays held
// after the last write gave up on it), so it keeps this alive itself.
struct TLockWait {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Had = false;   // the thread holds the lock and has lent it to the GUI thread
  bool Done = false;  // the GUI thread no longer needs it: the thread gives it back
};

// GUI thread only.
struct TOwedWrite {
  bool Owed = false;
  std::shared_ptr<TLockWait> Wait;  // the thread that waits, while there is one
  std::function<void(bool Written, const std::string& Error)> Done;
};
TOwedWrite& Owed() {
  static TOwedWrite owed;
  return owed;
}

void EndWait(TLockWait& Wait) {
  const std::lock_guard lock(Wait.Lock);
  Wait.Done = true;
  Wait.Changed.notify_all();
}

// On the GUI thread, with the lock lent to it: the owed write, then the
// waiting thread may give the lock back.
void WriteWithLentLock(const std::shared_ptr<TLockWait>& Wait) {
  {
    const std::lock_guard lock(Wait->Lock);
    if (Wait->Done) return;  // the last write took it already
  }
  TOwedWrite& owed = Owed();
  if (owed.Wait == Wait) owed.Wait.reset();
  if (owed.Owed && TavikSettingsExist()) WriteTavikSettings();
  EndWait(*Wait);
}

// A thread waits for the lock (in the system's queue, so a script that sets
// its keys in a loop does not starve the IDE), lends it to this thread and
// holds it until the write here is done.
void WaitForTheLock() {
  TOwedWrite& owed = Owed();
  if (owed.Wait) return;
  owed.Wait = std::make_shared<TLockWait>();
  std::thread([wait = owed.Wait, file = TTavikSettings::FileName(), gui = std::this_thread::get_id()] {
    TTavikFileUpdateLock lock(file);
    std::unique_lock hold(wait->Lock);
    if (wait->Done) return;
    lock.LendTo(gui);
    wait->Had = true;
    wait->Changed.notify_all();
    QueueOnMainThread([wait] { WriteWithLentLock(wait); });
    wait->Changed.wait(hold, [&] { return wait->Done; });
  }).detach();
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
  TOwedWrite& owed = Owed();
  const TTavikSettings::ESave result = TavikSettings().TrySave(Error);
  if (result == TTavikSettings::ESave::BUSY) {
    owed.Owed = true;
    WaitForTheLock();
    return true;
  }
  const bool written = result == TTavikSettings::ESave::WRITTEN;
  if (written) {
    LastReported.clear();
  } else {
    if (Error != LastReported) OutputLine("Settings: %s. Notes and settings are not saved.", Error);
    LastReported = Error;
  }
  // Whoever's write it was, the one owed is done.
  if (std::exchange(owed.Owed, false) && owed.Done) std::exchange(owed.Done, nullptr)(written, Error);
  return written;
}

bool WriteTavikSettings() {
  std::string error;
  return WriteTavikSettings(error);
}

bool TavikSettingsWriteOwed() { return Owed().Owed; }

pid_t TavikSettingsLockHolder() { return TTavikFileUpdateLock::Holder(TTavikSettings::FileName()); }

void OnTavikSettingsWriteDone(std::function<void(bool Written, const std::string& Error)> Done) {
  Owed().Done = std::move(Done);
}

void FinishTavikSettingsWrites(std::chrono::milliseconds Wait) {
  WriteTavikSettings();
  TOwedWrite& owed = Owed();
  owed.Done = nullptr;
  if (const std::shared_ptr<TLockWait> wait = owed.Wait) {
    bool had;
    {
      std::unique_lock lock(wait->Lock);
      had = wait->Changed.wait_for(lock, Wait, [&] { return wait->Had; });
    }
    if (had) WriteWithLentLock(wait);
    else EndWait(*wait);  // the thread gives the lock back once it has it
  }
  owed = {};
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
