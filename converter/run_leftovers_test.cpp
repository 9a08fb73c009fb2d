#include "converter/run_leftovers.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "converter/page_swap.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "tests/test_folder.h"

namespace {

ULONGLONG StartOf(HANDLE process) {
  FILETIME created{}, exited, kernel, user;
  EXPECT_TRUE(GetProcessTimes(process, &created, &exited, &kernel, &user));
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Another process, held before its first instruction until it is ended.
class OtherProcess {
 public:
  OtherProcess() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c exit";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &started)) {
      return;
    }
    process_.reset(started.hProcess);
    CloseHandle(started.hThread);
    owner_ = {started.dwProcessId, StartOf(process_.get())};
  }
  ~OtherProcess() { End(); }
  bool ok() const { return static_cast<bool>(process_); }
  const RunOwner& owner() const { return owner_; }
  void End() {
    if (!process_) return;
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 10000);
    process_.reset();
  }

 private:
  UniqueHandle process_;
  RunOwner owner_;
};

std::string Hex(ULONGLONG value, int digits) {
  std::string hex(digits, '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) hex[i] = "0123456789ABCDEF"[value & 0xF];
  return hex;
}

std::string NameOf(const RunOwner& owner, const char* unique = "0000ABCD") {
  return std::string("qhx") + unique + "-" + Hex(owner.processId, 8) + "-" + Hex(owner.started, 16) + ".tmp";
}

}  // namespace

TEST(RunLeftovers, OnlyOurNamesCarryAnOwner) {
  const struct {
    const char* name;
    bool read;
    DWORD processId;
    ULONGLONG started;
  } cases[] = {
      {"qhx0000ABCD-000004D2-01DB4F0E12345678.tmp", true, 0x4D2, 0x01DB4F0E12345678ULL},
      {"qhxFFFFFFFF-FFFFFFFF-FFFFFFFFFFFFFFFF.tmp", true, 0xFFFFFFFF, ~0ULL},
      {"qhx0000ABCD.tmp", false},                                   // made before names carried an owner
      {"qhx0000abcd-000004D2-01DB4F0E12345678.tmp", false},
      {"qhx0000ABCD-000004d2-01DB4F0E12345678.tmp", false},
      {"qhx0000ABCD-000004D2-01DB4F0E1234567.tmp", false},
      {"qhx0000ABCD-000004D2-01DB4F0E123456789.tmp", false},
      {"qhx0000ABCD_000004D2-01DB4F0E12345678.tmp", false},
      {"qhx0000ABCD-000004D2_01DB4F0E12345678.tmp", false},
      {"qhy0000ABCD-000004D2-01DB4F0E12345678.tmp", false},
      {"qhx0000ABCD-000004D2-01DB4F0E12345678.tmq", false},
      {"qhx0000ABCD-000004D2-01DB4F0E12345678.tmp.txt", false},
      {"qhx0000ABCD-000004D2-01DB4F0E1234567G.tmp", false},
      {"qhx我的文件夹-000004D2-01DB4F0E12345678.tmp", false},
      {"", false},
  };
  for (const auto& c : cases) {
    RunOwner owner;
    ASSERT_EQ(ReadRunOwner(c.name, &owner), c.read) << c.name;
    if (!c.read) continue;
    EXPECT_EQ(owner.processId, c.processId) << c.name;
    EXPECT_EQ(owner.started, c.started) << c.name;
  }
}

TEST(RunLeftovers, NamesOfThisRunCarryItsProcess) {
  RunOwner self = ThisRunOwner();
  EXPECT_EQ(self.processId, GetCurrentProcessId());
  EXPECT_EQ(self.started, StartOf(GetCurrentProcess()));
  std::wstring first = OwnedPendingName(L"C:\\out"), second = OwnedPendingName(L"C:\\out");
  EXPECT_NE(first, second);
  for (const std::wstring& path : {first, second}) {
    ASSERT_EQ(path.compare(0, 7, L"C:\\out\\"), 0);
    RunOwner read;
    ASSERT_TRUE(ReadRunOwner(std::string(path.begin() + 7, path.end()), &read));
    EXPECT_EQ(read, self);
  }
}

// Running: this process, another one. Gone: one that ended, an id nobody has, an id whose start
// time is not the owner's (the id taken again by a later process).
TEST(RunLeftovers, AnOwnerIsGoneOnlyWhenItsProcessIs) {
  OtherProcess other;
  ASSERT_TRUE(other.ok());
  RunOwner self = ThisRunOwner(), running = other.owner();
  EXPECT_FALSE(RunOwnerGone(self));
  EXPECT_FALSE(RunOwnerGone(running));
  EXPECT_TRUE(RunOwnerGone({self.processId, self.started + 1}));
  EXPECT_TRUE(RunOwnerGone({running.processId, running.started - 1}));
  other.End();
  EXPECT_TRUE(RunOwnerGone(running));
}

// What runs that ended left goes, the swap they left half done settled first; what a running
// converter uses, what its names do not mark as ours, and a swap that cannot be settled stay.
TEST(RunLeftovers, MendingTouchesOnlyWhatEndedRunsLeft) {
  OtherProcess running, ended;
  ASSERT_TRUE(running.ok() && ended.ok());
  RunOwner live = running.owner(), gone = ended.owner();
  ended.End();
  TestFolder t;
  std::string out = t.path();
  // Ended: a pending file, a work folder of rendered pages, one halted in a swap.
  t.Write(NameOf(gone, "00000001"), "half a long image");
  t.Write(NameOf(gone, "00000002") + "\\a_0001.png", "rendered");
  std::string swapping = NameOf(gone, "00000003");
  PageSwapRecord swap{"b", "b", {"b_0001.png", "b_0002.png"}, {"b_0001.png", "b_0002.png"}};
  t.Write("b\\b_0002.png", "earlier 2");
  t.Write(swapping + "\\earlier\\b_0001.png", "earlier 1");
  t.Write(swapping + "\\b_0001.png", "new 1");
  t.Write(swapping + "\\b_0002.png", "new 2");
  t.Write(swapping + "\\swap", PageSwapRecordText(swap));
  // Ended, with a record it cannot be told from.
  std::string unclear = NameOf(gone, "00000004");
  t.Write(unclear + "\\swap", "page swap\r\n");
  t.Write(unclear + "\\earlier\\c_0001.png", "earlier");
  // Running, the user's, and ours from before names carried an owner.
  const TextArray kept[] = {
      {NameOf(live, "00000005")},
      {NameOf(live, "00000006") + "\\", NameOf(live, "00000006") + "\\d_0001.png"},
      {"qhx0000ABCD.tmp"},
      {"qhx notes.tmp"},
      {"qhx0000ABCD-" + Hex(gone.processId, 8) + "-" + Hex(gone.started, 16) + ".txt"},
  };
  for (const TextArray& entries : kept) {
    for (const std::string& entry : entries) {
      if (entry.back() != '\\') t.Write(entry, "kept");
    }
  }

  MendLeftovers(out);
  TextArray tree = TreeOf(out);
  TextArray expected{"b\\", "b\\b_0001.png", "b\\b_0002.png"};
  for (const TextArray& entries : kept) expected.insert(expected.end(), entries.begin(), entries.end());
  // The unclear folder stays whole, under a name of this run now.
  ASSERT_EQ(tree.size(), expected.size() + 4) << testing::PrintToString(tree);
  for (const std::string& entry : expected) EXPECT_NE(std::find(tree.begin(), tree.end(), entry), tree.end()) << entry;
  EXPECT_EQ(ReadWholeFile(out + "b\\b_0001.png"), "new 1");
  EXPECT_EQ(ReadWholeFile(out + "b\\b_0002.png"), "new 2");
  for (const std::string& entry : tree) {
    RunOwner owner;
    if (entry.find('\\') == entry.size() - 1 && ReadRunOwner(entry.substr(0, entry.size() - 1), &owner) &&
        owner == ThisRunOwner()) {
      EXPECT_EQ(TreeOf(out + entry), (TextArray{"earlier\\", "earlier\\c_0001.png", "swap"}));
    }
  }
}
