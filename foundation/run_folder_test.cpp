#include "foundation/run_folder.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include "foundation/access_list.h"
#include "foundation/files.h"
#include "tests/test_folder.h"
#include "tests/wait_until.h"

namespace {

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

bool Exists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string BesideTests(const std::string& name) {
  wchar_t own[MAX_PATH * 2];
  std::wstring path(own, GetModuleFileNameW(nullptr, own, ARRAYSIZE(own)));
  return Utf16ToAnsi(WideTextToBytes(path.substr(0, path.rfind(L'\\') + 1).c_str())) + name;
}

// What another process of the same user could try on a file or folder of the run.
struct Interference {
  bool write, remove, rename;
};

Interference TryInterfering(const std::string& path, bool folder) {
  Interference result{};
  if (!folder) {
    UniqueFile writer(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    result.write = static_cast<bool>(writer);
  }
  result.remove = folder ? RemoveDirectoryW(Wide(path).c_str()) : DeleteFileW(Wide(path).c_str());
  result.rename = MoveFileW(Wide(path).c_str(), Wide(path + "-moved").c_str());
  return result;
}

bool Interfered(const Interference& result) { return result.write || result.remove || result.rename; }

std::string ReadThrough(HANDLE file) {
  LARGE_INTEGER start{};
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  std::string content(64, '\0');
  DWORD read = 0;
  ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
  content.resize(read);
  return content;
}

// As another reader must open a file held for writing and deletion.
std::string ReadSharingEverything(const std::string& path) {
  UniqueFile reader(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  return reader ? ReadThrough(reader.get()) : std::string();
}

// One allowing entry of an access list.
struct Grant {
  WELL_KNOWN_SID_TYPE who;   // WinNullSid: someone not looked for
  bool owner;                // the descriptor's owner
  ACCESS_MASK rights;
};

// The descriptor's access list: whether it is protected from what the folder above passes on,
// and each allowing entry.
bool ReadAccessList(PSECURITY_DESCRIPTOR security, bool* isProtected, std::vector<Grant>* grants) {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  PSID owner = nullptr;
  PACL acl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  if (!GetSecurityDescriptorControl(security, &control, &revision) ||
      !GetSecurityDescriptorOwner(security, &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(security, &present, &acl, &defaulted) || !present || !acl) {
    return false;
  }
  *isProtected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(acl, i, &entry)) return false;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    WELL_KNOWN_SID_TYPE who = WinNullSid;
    for (WELL_KNOWN_SID_TYPE known : {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinBuiltinUsersSid}) {
      if (IsWellKnownSid(sid, known)) who = known;
    }
    grants->push_back({who, owner && EqualSid(sid, owner) != FALSE, allowed->Mask});
  }
  return true;
}

// The security of the open file or folder as the system gives it back.
UniqueLocalMemory SecurityOf(HANDLE opened) {
  PSECURITY_DESCRIPTOR security = nullptr;
  if (GetSecurityInfo(opened, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, nullptr, nullptr, &security) != ERROR_SUCCESS) {
    return {};
  }
  return UniqueLocalMemory(security);
}

constexpr ACCESS_MASK kReadAndRun = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

}  // namespace

TEST(RunFolder, ANewFolderEachRunWhoseFilesNoOneElseCanChange) {
  TestFolder parent;
  std::string first, second;
  {
    RunFolder run(parent.path(), RunFolderPlace::kUserTemp);
    RunFolder other(parent.path(), RunFolderPlace::kUserTemp);
    ASSERT_TRUE(run.ok() && other.ok());
    first = run.path();
    second = other.path();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.substr(0, FindLastBackslash(first) + 1), parent.path());
    EXPECT_EQ(IsDirectory(first), 1);
    char prefix[16];
    snprintf(prefix, sizeof(prefix), "qh%08x-", static_cast<unsigned>(GetCurrentProcessId()));
    EXPECT_EQ(first.substr(parent.path().size(), 11), prefix);

    for (RunFileUse use : {RunFileUse::kReadBack, RunFileUse::kProgram}) {
      std::string name = use == RunFileUse::kReadBack ? "更新包.zip" : "setup.exe";
      HANDLE file = run.NewFile(name, use);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      EXPECT_EQ(run.NewFile(name), INVALID_HANDLE_VALUE) << "one file per name";
      ASSERT_TRUE(WriteAllTo(file, "package", 7));
      std::string path = first + "\\" + name;
      Interference onFile = TryInterfering(path, false);
      EXPECT_FALSE(onFile.write) << name;
      EXPECT_FALSE(onFile.remove) << name;
      EXPECT_FALSE(onFile.rename) << name;
      EXPECT_EQ(ReadThrough(file), "package");
      EXPECT_EQ(ReadSharingEverything(path), "package") << "others may read it";
    }
    ASSERT_NE(run.NewFile("app.zip"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(run.NewFile("APP.zip"), INVALID_HANDLE_VALUE) << "names compare as the file system compares them";
    EXPECT_FALSE(Interfered(TryInterfering(first, true)));
    EXPECT_FALSE(run.Start("更新包.zip")) << "only a program is started";
  }
  EXPECT_FALSE(Exists(first)) << "the folder goes with the run";
  EXPECT_FALSE(Exists(second));
  EXPECT_TRUE(EntriesOf(parent.path()).empty());
}

TEST(RunFolder, AFolderThatCannotBeMadeMakesNoFiles) {
  TestFolder parent;
  RunFolder run(parent / "missing\\deeper", RunFolderPlace::kUserTemp);
  EXPECT_FALSE(run.ok());
  EXPECT_EQ(run.NewFile("app.zip", RunFileUse::kProgram), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(run.Start("app.zip"));
  EXPECT_FALSE(Exists(parent / "missing"));
}

// The program (a test program that, without arguments, writes ran.txt beside itself) runs from
// the run's folder; what it left there goes with the folder.
TEST(RunFolder, StartsTheProgramItWroteAndRemovesItAfterwards) {
  TestFolder parent;
  ByteArray program;
  ASSERT_TRUE(ReadFileBytes(BesideTests("process_testprog.exe"), &program));
  std::string folder;
  {
    RunFolder run(parent.path(), RunFolderPlace::kUserTemp);
    ASSERT_TRUE(run.ok());
    folder = run.path();
    HANDLE file = run.NewFile("setup.exe", RunFileUse::kProgram);
    ASSERT_TRUE(WriteAllTo(file, program.data(), program.size()));
    EXPECT_FALSE(run.Start("other.exe"));
    ASSERT_TRUE(run.Start("setup.exe"));
    EXPECT_FALSE(run.Start("setup.exe")) << "once";
    EXPECT_TRUE(WaitUntil([&] { return Exists(folder + "\\ran.txt"); }, 20000)) << "the program ran";
    Interference onProgram = TryInterfering(folder + "\\setup.exe", false);
    EXPECT_FALSE(onProgram.write);
    EXPECT_FALSE(onProgram.remove);
    EXPECT_FALSE(onProgram.rename);
    Sleep(300);   // the program's end
  }
  EXPECT_TRUE(WaitUntil([&] { return !Exists(folder); }, 5000));
  EXPECT_TRUE(EntriesOf(parent.path()).empty());
}

// A file read back goes with its handle even when the process ends without cleaning up; the
// folder handed over stays for whoever took it.
TEST(RunFolder, HandedOverItStaysAndAFileReadBackGoesWithItsHolder) {
  TestFolder parent;
  std::string folder;
  {
    RunFolder run(parent.path(), RunFolderPlace::kUserTemp);
    ASSERT_TRUE(run.ok());
    folder = run.path();
    ASSERT_NE(run.NewFile("kept.exe", RunFileUse::kProgram), INVALID_HANDLE_VALUE);
    HANDLE readBack = run.NewFile("package.zip");
    ASSERT_NE(readBack, INVALID_HANDLE_VALUE);
    CloseHandle(readBack);   // as the end of the process would
    EXPECT_FALSE(Exists(folder + "\\package.zip"));
    run.HandOver();
  }
  EXPECT_TRUE(Exists(folder + "\\kept.exe"));
  EXPECT_EQ(DeleteFolderTree(folder), 1);
}

// The protected form's security: owned by the administrators, with an access list of its own that
// keeps writing, renaming and deleting to the system and administrators, passed on to what is made
// inside, and lets the users of the machine read and run.
TEST(RunFolder, TheProtectedFormIsMadeWithAnAccessListOfItsOwn) {
  UniqueLocalMemory security = AdministratorsOnlyFolderSecurity();
  ASSERT_TRUE(security);
  bool isProtected = false;
  std::vector<Grant> grants;
  ASSERT_TRUE(ReadAccessList(security.get(), &isProtected, &grants));
  EXPECT_TRUE(isProtected) << "nothing taken from the system's temporary folder";
  ASSERT_EQ(grants.size(), 3u);
  for (const Grant& grant : grants) {
    SCOPED_TRACE(grant.who);
    switch (grant.who) {
      case WinLocalSystemSid:
      case WinBuiltinAdministratorsSid:
        EXPECT_EQ(grant.rights, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
        break;
      case WinBuiltinUsersSid:
        EXPECT_EQ(grant.rights, kReadAndRun);
        break;
      default:
        ADD_FAILURE() << "an entry for someone else";
    }
  }
  EXPECT_TRUE(SecurityLetsOnlyAdministratorsChange(security.get(), kFolderChangingRights));
}

// The folder made in the system's temporary folder, its access list read back. Wine keeps no
// security of its own for a file or folder: it gives back one made up from the host's file modes
// (owned by the user; the system and the owner with full access, everyone reading where the modes
// let others read) and holds no process to it. What it does show of the access list the folder was
// made with is that none but the system and the owner may do anything there: the modes it derived
// let no other user in.
TEST(RunFolder, TheProtectedFormLiesInTheSystemTempAndNoneElseMayChangeIt) {
  std::string folder;
  {
    RunFolder run(RunFolderPlace::kProtected);
    ASSERT_TRUE(run.ok());
    folder = run.path();
    std::string temp = SystemTempFolder() + "\\";
    EXPECT_EQ(CompareStringOrdinal(Wide(folder.substr(0, temp.size())).c_str(), -1, Wide(temp).c_str(), -1, TRUE),
              CSTR_EQUAL)
        << folder;
    HANDLE program = run.NewFile("setup.exe", RunFileUse::kProgram);
    ASSERT_NE(program, INVALID_HANDLE_VALUE);
    for (HANDLE opened : {run.handle(), program}) {
      UniqueLocalMemory security = SecurityOf(opened);
      ASSERT_TRUE(security);
      bool isProtected = false;
      std::vector<Grant> grants;
      ASSERT_TRUE(ReadAccessList(security.get(), &isProtected, &grants));
      EXPECT_FALSE(grants.empty());
      for (const Grant& grant : grants) {
        bool administrative = grant.who == WinLocalSystemSid || grant.who == WinBuiltinAdministratorsSid;
        if (!administrative && !grant.owner) {
          EXPECT_EQ(grant.rights & kFolderChangingRights, 0u) << "someone else may change it";
        }
      }
    }
  }
  EXPECT_FALSE(Exists(folder));
}

TEST(RunFolder, AFolderOfTheUserTempIsNotOutOfReach) {
  RunFolder run(RunFolderPlace::kUserTemp);
  ASSERT_TRUE(run.ok());
  EXPECT_FALSE(OnlyAdministratorsMayChange(run.handle(), kFolderChangingRights));
  EXPECT_FALSE(IsOutOfReachWithoutElevation(run.path() + "\\file.txt"));
}
