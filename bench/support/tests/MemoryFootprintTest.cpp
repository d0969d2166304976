#include "bench/browser/MemoryFootprint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using loginbench::Footprint;
using loginbench::FootprintCounter;

// One mapping of smaps with the fields the counting reads, and one it must not
// take for Pss.
std::string Mapping(const std::string& header, int pss, int sharedClean, int sharedDirty, int privateClean,
                    int privateDirty) {
  return header + "\n" + "Size:               4096 kB\n" + "Rss:                1000 kB\n" + "Pss:                " +
         std::to_string(pss) + " kB\n" + "Pss_Anon:            777 kB\n" + "Shared_Clean:       " +
         std::to_string(sharedClean) + " kB\n" + "Shared_Dirty:       " + std::to_string(sharedDirty) +
         " kB\n" + "Private_Clean:      " + std::to_string(privateClean) + " kB\n" +
         "Private_Dirty:      " + std::to_string(privateDirty) + " kB\n" + "VmFlags: rd ex mr mw me\n";
}

const std::string kLibText = "7f0000000000-7f0000400000 r-xp 00002000 08:01 4242 /usr/lib/libengine.so";
const std::string kLibTextElsewhere = "7e0000000000-7e0000400000 r-xp 00002000 08:01 4242 /usr/lib/libengine.so";
const std::string kShm = "7f1000000000-7f1000100000 rw-s 00000000 00:01 99 /memfd:backing (deleted)";
const std::string kHeap = "5600000000-5600400000 rw-p 00000000 00:00 0 [heap]";

TEST(MemoryFootprintTest, SharedPagesCountOnceAndPrivateOnesAddUp) {
  FootprintCounter counter;
  // The UI process and the web process map the same library (at other
  // addresses) and the same shared memory file; each has its own heap at the
  // same addresses, which are not shared pages.
  counter.Add(Mapping(kLibText, 300, 600, 0, 50, 0) + Mapping(kShm, 100, 0, 200, 0, 0) +
              Mapping(kHeap, 400, 0, 0, 0, 400));
  counter.Add(Mapping(kLibTextElsewhere, 250, 500, 0, 20, 0) + Mapping(kShm, 100, 0, 200, 0, 0) +
              Mapping(kHeap, 700, 0, 0, 100, 600));
  const Footprint total = counter.Total();
  EXPECT_EQ(total.processes, 2u);
  EXPECT_EQ(total.pssKilobytes, 300u + 100 + 400 + 250 + 100 + 700);
  // Private: 50 + 400 + 20 + 700; shared: the library's most (600) and the
  // shared memory once (200).
  EXPECT_EQ(total.uniqueKilobytes, 50u + 400 + 20 + 700 + 600 + 200);
}

TEST(MemoryFootprintTest, ReadsThisProcess) {
  const Footprint self = loginbench::ReadFootprint({getpid()});
  EXPECT_EQ(self.processes, 1u);
  EXPECT_GT(self.uniqueKilobytes, 0u);
  EXPECT_GE(self.uniqueKilobytes, self.pssKilobytes);
  EXPECT_EQ(loginbench::ReadFootprint({}).processes, 0u);
}

}  // namespace
