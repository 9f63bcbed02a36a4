#include "engine/foundation/nlcast.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace nolt_cast_detail {

namespace {

// Set once the thread's tables are freed: a cast in a later destructor of the
// thread (static objects on the main thread) gets a table that stays.
thread_local bool TablesFreed = false;

struct TThreadCastTables {
  std::vector<TCastEntry*> Tables;
  ~TThreadCastTables() {
    for (TCastEntry* Table : Tables) std::free(Table);
    TablesFreed = true;
  }
};

thread_local TThreadCastTables ThreadCastTables;

}  // namespace

TCastEntry* NewCastTable() {
  if (!TablesFreed) ThreadCastTables.Tables.reserve(ThreadCastTables.Tables.size() + 1);
  auto* Table = static_cast<TCastEntry*>(std::calloc(CacheSize, sizeof(TCastEntry)));
  if (Table == nullptr) throw std::bad_alloc();
  if (!TablesFreed) ThreadCastTables.Tables.push_back(Table);
  return Table;
}

}  // namespace nolt_cast_detail
