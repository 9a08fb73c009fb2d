/*
 * Table-driven checks of the two name tests in archive_names.h: IsPlainNamePart on single parts
 * and HasOnlyPlainNameParts on whole entry names with either separator.
 */
#include "foundation/archive_names.h"

#include <gtest/gtest.h>

TEST(ArchiveNames, PartsWindowsStoresUnderThatVeryName) {
  const struct {
    const wchar_t* part;
    bool plain;
  } cases[] = {
      {L"ok.txt", true},       {L".hidden", true},       {L"a..b", true},         {L"..a", true},
      {L"con.txt.bak", false}, {L"console", true},       {L"COM10", true},        {L"LPT", true},
      {L"COMX", true},         {L"com1x.txt", true},     {L"NULL", true},         {L"文件", true},
      {L"", false},            {L".", false},            {L"..", false},          {L"...", false},
      {L"....", false},        {L"ok.txt.", false},      {L"ok.txt ", false},     {L"ok. ", false},
      {L"a:b", false},         {L"x.txt:stream", false}, {L"C:", false},          {L"CON", false},
      {L"con", false},         {L"Nul.txt", false},      {L"aux.tar.gz", false},  {L"PRN", false},
      {L"CONIN$", false},      {L"conout$.log", false},  {L"COM1", false},        {L"lpt9.txt", false},
      {L"COM0", false},        {L"LPT0", false},         {L"COM\u00B9", false},   {L"com\u00B2.log", false},
      {L"LPT\u00B3.txt", false}, {L"LPT\u2074", true},   {L"CON .txt", false},    {L"nul  .x", false},
  };
  // The brackets make trailing spaces visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(c.plain, IsPlainNamePart(c.part)) << "[" << testing::PrintToString(std::wstring(c.part)) << "]";
}

// Empty parts from "folder/", "a//b" or "/rooted" pass because the function leaves them to its
// callers; one bad part anywhere fails the whole name.
TEST(ArchiveNames, EveryPartOfANameIsChecked) {
  const struct {
    const wchar_t* name;
    bool plain;
  } cases[] = {
      {L"a/b/c.txt", true},       {L"a\\b\\c.txt", true},     {L"folder/", true},          {L"a//b", true},
      {L"/rooted", true},         {L"{app}/x.exe", true},     {L"a/.../x.txt", false},     {L".../.../x.txt", false},
      {L"a/./b", false},          {L"a/../b", false},         {L"a\\..\\b", false},        {L"dir./x", false},
      {L"dir /x", false},         {L"x/ok.txt.", false},      {L"sub/LPT\u00B3.txt", false}, {L"a/nul/b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.plain, HasOnlyPlainNameParts(c.name)) << testing::PrintToString(std::wstring(c.name));
}
