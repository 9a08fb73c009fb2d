// The wrapper in remote mode on a list owned by another process.
#include <gtest/gtest.h>

#include <string>

#include "controls/list_test_window.h"
#include "controls/list_view.h"

namespace {

// Joins the folder of the running program with name. A path with no backslash gives name alone,
// since npos + 1 is 0.
std::string ProgramBeside(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

// Starts the list-owning program and reads the list handle it prints.
class RemoteListProcess {
 public:
  RemoteListProcess() {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    UniqueHandle readEnd, writeEnd;
    if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) return;
    // Only the write end is inherited, and the child writes the list handle to its standard
    // output.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    PROCESS_INFORMATION info{};
    std::string command = "\"" + ProgramBeside("list_view_testprog.exe") + "\"";
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) return;
    process_.reset(info.hProcess);
    UniqueHandle thread(info.hThread);
    // Our copy of the write end is closed so that ReadFile fails once the child closes its end,
    // instead of waiting for ever.
    writeEnd.reset();
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(readEnd.get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    // The line is read up to '\n', and a trailing '\r' stops _strtoui64. If the start fails, list_
    // stays null and the test's IsWindow check catches it.
    list_ = reinterpret_cast<HWND>(static_cast<UINT_PTR>(_strtoui64(line.c_str(), nullptr, 10)));
  }
  ~RemoteListProcess() {
    if (!process_) return;
    // Asks the list's parent window to close, then ends the process if it has not exited within
    // five seconds.
    PostMessageA(GetParent(list_), WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.get(), 5000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
  }
  RemoteListProcess(const RemoteListProcess&) = delete;
  RemoteListProcess& operator=(const RemoteListProcess&) = delete;
  HWND list() const { return list_; }
  DWORD id() const { return GetProcessId(process_.get()); }

 private:
  UniqueHandle process_;
  HWND list_ = nullptr;
};

TEST(ListViewWrapperRemote, WorksOnAListOfAnotherProcess) {
  RemoteListProcess child;
  ASSERT_TRUE(IsWindow(child.list()));
  ListViewWrapper wrapper;
  ASSERT_TRUE(wrapper.Attach(child.list(), 1));
  ASSERT_NE(wrapper.process(), nullptr);
  EXPECT_EQ(GetProcessId(wrapper.process()), child.id());
  EXPECT_EQ(wrapper.GetItemCount(), 3);
  EXPECT_EQ(wrapper.GetColumnCount(), 2);
  EXPECT_EQ(wrapper.GetColumnText(0), "名称");
  EXPECT_EQ(wrapper.GetItemText(1), "乙.pdf");
  EXPECT_EQ(wrapper.GetItemText(1, 1), "20 KB");
  EXPECT_EQ(wrapper.GetItemData(2), 33);
  // Start is -1 because the row at start is skipped.
  EXPECT_EQ(wrapper.FindText("乙", -1), 1);
  EXPECT_EQ(wrapper.FindData(-1, 33), 2);

  wrapper.SetItemText(0, 1, "改过");
  EXPECT_EQ(wrapper.GetItemText(0, 1), "改过");
  // -1 appends after the three existing rows.
  EXPECT_EQ(wrapper.InsertItem(-1, "丙.pdf", 2, 1, 0, 44), 3);
  ListRowRecord row = wrapper.GetRow(3);
  EXPECT_EQ(row.text, "丙.pdf");
  EXPECT_EQ(row.image, 2);
  EXPECT_EQ(row.checkState, 1);
  EXPECT_EQ(row.data, 44);
  // Two columns give one subitem.
  ASSERT_EQ(row.texts.size(), 1u);

  wrapper.Select(2);
  // Row 2 was selected just before this call, and only row 1 is expected afterwards.
  wrapper.SelectOnly(1);
  EXPECT_EQ(wrapper.GetSelectedRows(), IntList{1});
  POINT first{}, second{};
  wrapper.GetItemPosition(0, first);
  wrapper.GetItemPosition(1, second);
  EXPECT_GT(second.y, first.y);

  wrapper.RebuildRows(0);
  // After rebuilding sorted on column 0, the row that had data 33 is expected first.
  EXPECT_EQ(wrapper.GetItemText(0), "other.pdf");
  EXPECT_EQ(wrapper.GetItemData(0), 33);
}

}  // namespace
