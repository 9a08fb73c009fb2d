#include "foundation/access_list.h"

#include <sddl.h>
#include <gtest/gtest.h>

#include "tests/test_folder.h"

namespace {

UniqueLocalMemory Descriptor(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &security, nullptr)) return {};
  return UniqueLocalMemory(security);
}

}  // namespace

// Access lists as folders on Windows carry them: who owns the folder, and who else may change it.
TEST(AccessList, SecurityLetsOnlyAdministratorsChange) {
  struct Case {
    const char* what;
    const wchar_t* sddl;
    bool root;
    bool expected;
  } cases[] = {
      {"below Program Files: users read and run, creators' rights only passed on",
       L"O:S-1-5-80-956008885-3425701886-2063228212-2624311427-1649082744"
       L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)",
       false, true},
      {"the protected run folder", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", false, true},
      {"a user's profile folder: the user owns it", L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false,
       false},
      {"users may add files", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1200af;;;BU)", false, false},
      {"users may delete entries", L"O:BAD:(A;OICI;FA;;;BA)(A;;0x1200e9;;;BU)", false, false},
      {"everyone may write (generic)", L"O:SYD:(A;;GW;;;WD)", false, false},
      {"authenticated users may modify", L"O:BAD:(A;OICI;0x1301bf;;;AU)", false, false},
      {"no access list: everyone may do everything", L"O:BA", false, false},
      {"a denying entry grants nothing", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", false, true},
      {"a drive root: users may add folders",
       L"O:S-1-5-80-956008885-3425701886-2063228212-2624311427-1649082744"
       L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;CI;0x100004;;;AU)(A;OICIIO;0x10000;;;AU)",
       true, true},
      {"a drive root where users may delete entries", L"O:SYD:(A;OICI;FA;;;BA)(A;;0x100040;;;AU)", true, false},
  };
  for (const Case& c : cases) {
    UniqueLocalMemory security = Descriptor(c.sddl);
    ASSERT_TRUE(security) << c.what;
    EXPECT_EQ(SecurityLetsOnlyAdministratorsChange(security.get(), c.root ? kRootChangingRights : kFolderChangingRights),
              c.expected)
        << c.what;
  }
}

// Under Wine a folder carries no access list of its own unless one was given when it was made;
// Wine makes one up from the host's file modes, owned by the user. Folders a user may change are
// never out of reach, whatever the bed shows for the system's own folders.
TEST(AccessList, AFolderOfTheUserIsNotOutOfReach) {
  TestFolder folder;
  EXPECT_FALSE(IsOutOfReachWithoutElevation(folder / "file.txt"));
  EXPECT_FALSE(IsOutOfReachWithoutElevation(folder / "missing\\file.txt"));
  EXPECT_FALSE(IsOutOfReachWithoutElevation("relative\\file.txt"));
}
