#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/state/owned_threads.h"
#include "core/state/working_set_trim.h"

namespace {

// Resident bytes of this process, from its own statm.
long long resident_bytes() {
  QFile statm("/proc/self/statm");
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

constexpr long long kHeld = 96LL << 20;

// Fills the heap with small blocks, keeps one allocated above them and frees the rest: the heap
// cannot shrink from its top, so the freed pages stay resident until they are trimmed.
void* leave_freed_pages_behind_a_block_in_use() {
  std::vector<void*> blocks;
  for (long long n = 0; n < kHeld / 1000; ++n) {
    void* b = std::malloc(1000);
    std::memset(b, 0x5a, 1000);
    blocks.push_back(b);
  }
  void* guard = std::malloc(1000);
  for (void* b : blocks) std::free(b);
  return guard;
}

}  // namespace

TEST(WorkingSetTrim, ARunGivesBackFreedPagesThatStayedResident) {
  const long long before = resident_bytes();
  void* guard = leave_freed_pages_behind_a_block_in_use();
  const long long freed_but_held = resident_bytes();
  EXPECT_GT(freed_but_held - before, kHeld / 2) << "freed memory went back without a trim";

  const int runs = working_set_trims_done();
  ASSERT_TRUE(start_working_set_trim());
  for (int i = 0; i < 500 && working_set_trims_done() == runs; ++i) QThread::msleep(10);
  ASSERT_EQ(working_set_trims_done(), runs + 1);
  EXPECT_LT(resident_bytes(), freed_but_held - kHeld / 2);
  std::free(guard);
}

TEST(WorkingSetTrim, TheProgramsEndWaitsForARunUnderWay) {
  void* guard = leave_freed_pages_behind_a_block_in_use();
  const int runs = working_set_trims_done();
  ASSERT_TRUE(start_working_set_trim());
  end_owned_threads();
  // Joined, not left running into the program's end.
  EXPECT_EQ(working_set_trims_done(), runs + 1);
  EXPECT_EQ(owned_threads_running(), 0);
  std::free(guard);
}

TEST(WorkingSetTrimDeathTest, TheProgramEndsCleanlyDuringARun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        void* guard = leave_freed_pages_behind_a_block_in_use();
        start_working_set_trim();
        std::free(guard);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
