#include "foundation/machine_id.h"

#include <gtest/gtest.h>

#include <map>

TEST(DigestSerial, KeepsLastDigitsAndTheWholeLastByte) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"abc", "7899"},
      {"A_B.C D", "56768"},
      {" 1234 ", "90152"},
      {"12_3.4", "90152"},        // spaces, underscores and dots do not count
      {"1 2 3 4", "90152"},
      {"", ""},
      {" _. ", ""},
      {"a\xC4z", "70122"},         // 0xC4 is -60: its last digit is 0
      {"a\xC4", "7-60"},           // as the last byte it is written whole
      {"WD-WCC4E0123456", "7857772989012354"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestSerial(c.text), c.expected) << c.text;
}

TEST(DiskDriveInfo, BuildDiskQueryDoublesBackslashesOnly) {
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"\\\\.\\PHYSICALDRIVE0", "Select * From Win32_DiskDrive WHERE Name='\\\\\\\\.\\\\PHYSICALDRIVE0'"},
      {"", "Select * From Win32_DiskDrive WHERE Name=''"},
      {"a'b", "Select * From Win32_DiskDrive WHERE Name='a'b'"},
      {"{0}", "Select * From Win32_DiskDrive WHERE Name='{0}'"},
  };
  for (const auto& c : cases) EXPECT_EQ(DiskDriveInfo().BuildDiskQuery(c.name), c.expected) << c.name;
}

TEST(MachineIdFrom, FirstDiskSerialOrElseVolumeSerial) {
  struct Case {
    std::vector<std::string> disks;
    std::map<std::string, std::string> serials;
    std::string volume, expected;
  } cases[] = {
      {{"disk0", "disk1"}, {{"disk0", "1234"}, {"disk1", "99"}}, "ABCD", "90152"},
      {{"disk0"}, {{"disk0", ""}}, "1A2B", DigestSerial("1A2B")},   // a disk without a serial
      {{}, {}, "C0FFEE", DigestSerial("C0FFEE")},
      {{}, {}, "", ""},
      {{""}, {}, "", ""},   // what Wine answers: one disk without a name, no volume
  };
  for (const auto& c : cases) {
    MachineIdSources sources{[&](TextArray& names) {
                               names.insert(names.end(), c.disks.begin(), c.disks.end());
                               return static_cast<int>(names.size());
                             },
                             [&](const std::string& name) {
                               auto it = c.serials.find(name);
                               return it == c.serials.end() ? std::string() : it->second;
                             },
                             [&] { return c.volume; }};
    EXPECT_EQ(MachineIdFrom(sources), c.expected) << c.volume;
  }
}

TEST(VolumeSerialHexFrom, ReadsCWhenDIsFixed) {
  struct Case {
    int dType;
    std::map<std::string, DWORD> volumes;
    std::string expected;
  } cases[] = {
      {2, {{"C:\\", 0x1A2B3C}, {"D:\\", 0x99}}, "1A2B3C"},
      {3, {{"C:\\", 0x1A2B3C}, {"D:\\", 0x99}}, "99"},
      {0, {{"C:\\", 0x1A2B3C}}, ""},   // no D: at all
      {4, {{"C:\\", 0xABCDEF01}}, ""},  // D: an optical drive without a disc
      {2, {{"C:\\", 0xFFFFFFFF}}, "FFFFFFFF"},
      {2, {{"C:\\", 0x00000A0B}}, "A0B"},
  };
  for (const auto& c : cases) {
    std::string asked;
    VolumeSerialSources sources{[&](const std::string& letter) {
                                  asked += letter;
                                  return c.dType;
                                },
                                [&](const std::string& root, DWORD& serial) {
                                  auto it = c.volumes.find(root);
                                  if (it == c.volumes.end()) return false;
                                  serial = it->second;
                                  return true;
                                }};
    EXPECT_EQ(VolumeSerialHexFrom(sources), c.expected) << c.dType;
    EXPECT_EQ(asked, "D");
  }
}

TEST(MachineId, SystemAnswersAreStable) {
  // Wine 8 lists a disk without a name and its volumes may have no serial: the identifier may be
  // empty there; whatever it is, it is digits (with a possible minus) and the same every time.
  std::string id = GetMachineId();
  EXPECT_EQ(id.find_first_not_of("-0123456789"), std::string::npos) << id;
  EXPECT_EQ(GetMachineId(), id);
  std::string hex = VolumeSerialHex();
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
}

// Reading the identifier leaves the process's COM security for the program to set.
TEST(MachineId, LeavesProcessComSecurityAlone) {
  std::string id = GetMachineId();
  ComScope com;
  HRESULT result = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                        RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);
  EXPECT_NE(result, RPC_E_TOO_LATE) << id;
}

TEST(DiskDriveInfo, ListDiskNamesAppendsToTheList) {
  TextArray names = {"kept"};
  int count = DiskDriveInfo().ListDiskNames(names);
  EXPECT_EQ(count, static_cast<int>(names.size()));
  ASSERT_GE(names.size(), 1u);
  EXPECT_EQ(names[0], "kept");
  EXPECT_EQ(DiskDriveInfo().GetSerialNumber("\\\\.\\NO SUCH DRIVE"), "");
  EXPECT_EQ(DiskDriveInfo().GetSize("\\\\.\\NO SUCH DRIVE"), 0);
}

TEST(QueryDriveType, FixedSystemDriveAndMissingDrive) {
  EXPECT_EQ(QueryDriveType("C"), 2);   // the scripting object numbers a fixed disk 2
  EXPECT_NE(QueryDriveType("Q"), 2);
}

TEST(VariantConversions, TextNumberAndBool) {
  UniqueVariant text;
  VARIANT* slot = text.put();
  slot->vt = VT_BSTR;
  slot->bstrVal = SysAllocString(L"  12.5");
  EXPECT_EQ(VariantToText(text.get()), "  12.5");
  EXPECT_DOUBLE_EQ(VariantToNumber(text.get()), 12.5);
  UniqueVariant empty;
  EXPECT_EQ(VariantToText(empty.get()), "");
  EXPECT_EQ(VariantToNumber(empty.get()), 0);
  EXPECT_FALSE(VariantToBool(empty.get()));
  UniqueVariant flag;
  slot = flag.put();
  slot->vt = VT_BOOL;
  slot->boolVal = VARIANT_TRUE;
  EXPECT_TRUE(VariantToBool(flag.get()));
  UniqueVariant nothing;
  nothing.put()->vt = VT_NULL;
  EXPECT_EQ(VariantToText(nothing.get()), "");
}
