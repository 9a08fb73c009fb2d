/*
 * Tests the page swap: the record's text round trip and what it refuses, the moves planned from
 * each state of the three folders, recovery from a swap stopped after any number of moves, and an
 * undo forced by a file held open. Record() supplies one case whose earlier and new pages share
 * names 1 and 2, while 3 is earlier only and 4 is new only.
 */
#include "converter/page_swap.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "converter/pdf_run_plan.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "tests/test_folder.h"

namespace {

using P = SwapPlace;
constexpr P kPage = P::kPageFolder, kWork = P::kWorkFolder, kAside = P::kAside;

// Earlier pages 1-3, new pages 1, 2 and 4: names on both sides, and on one side only.
PageSwapRecord Record() {
  return {"报告", "报告 - 2", {"报告_0001.png", "报告_0002.png", "报告_0003.png"},
          {"报告_0001.png", "报告_0002.png", "报告_0004.png"}};
}

// The prefix is fixed, so this gives four-digit names only for n from 0 to 9.
std::string Page(int n) { return "报告_000" + std::to_string(n) + ".png"; }

std::set<std::string> Pages(std::initializer_list<int> numbers) {
  std::set<std::string> names;
  for (int n : numbers) names.insert(Page(n));
  return names;
}

}  // namespace

TEST(PageSwap, RecordReadsBackAndOnlyWhole) {
  PageSwapRecord record = Record(), read;
  std::string text = PageSwapRecordText(record);
  ASSERT_TRUE(ReadPageSwapRecord(text, &read));
  EXPECT_EQ(read.pdfName, record.pdfName);
  EXPECT_EQ(read.folderName, record.folderName);
  EXPECT_EQ(read.earlier, record.earlier);
  EXPECT_EQ(read.pages, record.pages);
  PageSwapRecord none{"a", "a", {}, {}};
  // A record with no pages still has six lines: two counts of 0 and "end".
  EXPECT_TRUE(ReadPageSwapRecord(PageSwapRecordText(none), &read));

  auto with = [](auto change) {
    PageSwapRecord changed = Record();
    change(changed);
    return PageSwapRecordText(changed);
  };
  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"cut short", text.substr(0, text.size() - 5)},
      {"cut at a line end", text.substr(0, text.find("报告_0004.png"))},
      {"no last line end", text.substr(0, text.size() - 2)},
      {"a line more", text + "x\r\n"},
      {"another header", "page swap 2" + text.substr(9)},
      {"a page of another PDF", with([](PageSwapRecord& r) { r.pages[1] = "其他_0002.png"; })},
      {"a page with a folder part", with([](PageSwapRecord& r) { r.earlier[0] = "..\\报告_0001.png"; })},
      {"a page folder elsewhere", with([](PageSwapRecord& r) { r.folderName = "..\\报告"; })},
      {"a page folder of another name", with([](PageSwapRecord& r) { r.folderName = "报告 - 2x"; })},
      {"a PDF name with a folder part", with([](PageSwapRecord& r) { r = {"..\\a", "..\\a", {}, {}}; })},
      {"a PDF name of dots", with([](PageSwapRecord& r) { r = {"..", "..", {}, {}}; })},
  };
  for (const auto& c : refused) EXPECT_FALSE(ReadPageSwapRecord(c.text, &read)) << c.what;
  // A count larger than the names that follow.
  std::string counted = PageSwapRecordText(Record());
  // rfind finds the last "3" count line, which is the new pages' count. Changing it to 9 asks for
  // nine names when only three names and "end" follow.
  size_t second = counted.rfind("\r\n3\r\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_FALSE(ReadPageSwapRecord(counted.replace(second, 5, "\r\n9\r\n"), &read));
  // A name whose second byte is "\" in code page 936 is a plain name.
  PageSwapRecord backslashByte{"\xB1\x5C", "\xB1\x5C", {"\xB1\x5C_0001.png"}, {}};
  // The byte pair is taken as one double-byte character, so the record must read back as valid.
  EXPECT_TRUE(ReadPageSwapRecord(PageSwapRecordText(backslashByte), &read));
}

// From every state a swap passes through, and from states others made of it: what finishing and
// what undoing move, in order, or that it cannot be done.
TEST(PageSwap, FinishAndUndoFromWhereThePagesAre) {
  const struct {
    const char* state;
    std::set<std::string> page, work, aside;
    bool finishes;
    std::vector<PageMove> finish;
    bool undoes;
    std::vector<PageMove> undo;
  } cases[] = {
      {"not begun", Pages({1, 2, 3}), Pages({1, 2, 4}), {}, true,
       {{Page(1), kPage, kAside}, {Page(2), kPage, kAside}, {Page(3), kPage, kAside}, {Page(1), kWork, kPage},
        {Page(2), kWork, kPage}, {Page(4), kWork, kPage}},
       true, {}},
      {"two earlier aside", Pages({3}), Pages({1, 2, 4}), Pages({1, 2}), true,
       {{Page(3), kPage, kAside}, {Page(1), kWork, kPage}, {Page(2), kWork, kPage}, {Page(4), kWork, kPage}},
       true, {{Page(1), kAside, kPage}, {Page(2), kAside, kPage}}},
      {"earlier aside, one new in", Pages({1}), Pages({2, 4}), Pages({1, 2, 3}), true,
       {{Page(2), kWork, kPage}, {Page(4), kWork, kPage}},
       true, {{Page(1), kPage, kWork}, {Page(1), kAside, kPage}, {Page(2), kAside, kPage}, {Page(3), kAside, kPage}}},
      {"done", Pages({1, 2, 4}), {}, Pages({1, 2, 3}), true, {},
       true,
       {{Page(1), kPage, kWork}, {Page(2), kPage, kWork}, {Page(4), kPage, kWork}, {Page(1), kAside, kPage},
        {Page(2), kAside, kPage}, {Page(3), kAside, kPage}}},
      {"a name in the page folder that could be either", Pages({1, 2, 3}), Pages({2, 4}), {}, false, {}, false, {}},
      {"a new page gone", {}, Pages({1, 2}), Pages({1, 2, 3}), false, {},
       true, {{Page(1), kAside, kPage}, {Page(2), kAside, kPage}, {Page(3), kAside, kPage}}},
      {"an earlier page gone", Pages({1, 2, 4}), {}, Pages({1, 2}), true, {}, false, {}},
      {"a file of unknown origin where a new page goes", Pages({1, 2, 3, 4}), Pages({1, 2, 4}), {}, false, {}, true, {}},
      {"a file of unknown origin where an earlier page goes back", Pages({1}), Pages({1, 2, 4}), Pages({1, 2, 3}),
       false, {}, false, {}},
  };
  // In the "a file of unknown origin where a new page goes" case, page 4 in the page folder is
  // neither side's copy, so finishing fails. Undoing needs no moves, because every new page is
  // still in the work folder and every earlier page is in the page folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    SwapListing now{c.page, c.work, c.aside};
    std::vector<PageMove> moves;
    // ASSERT_EQ inside the loop returns from the whole test, so the cases after a mismatch do not
    // run.
    ASSERT_EQ(PlanSwapFinish(Record(), now, &moves), c.finishes);
    if (c.finishes) {
      EXPECT_EQ(moves, c.finish);
    }
    ASSERT_EQ(PlanSwapUndo(Record(), now, &moves), c.undoes);
    if (c.undoes) {
      EXPECT_EQ(moves, c.undo);
    }
  }
}

// A swap ended after each of its moves is finished by a later run: the page folder holds the new
// pages and nothing else, the record is gone.
TEST(PageSwap, ASwapEndedAfterAnyMoveIsFinished) {
  PageSwapRecord record = Record();
  std::vector<PageMove> all;
  ASSERT_TRUE(PlanSwapFinish(record, {Pages({1, 2, 3}), Pages({1, 2, 4}), {}}, &all));
  // The loop bound is inclusive, so the six moves give seven runs: from a stop before any move up
  // to a stop after the last one.
  for (size_t done = 0; done <= all.size(); ++done) {
    SCOPED_TRACE(done);
    TestFolder t;
    std::string out = t.path(), work = t.MakeFolder("qhxwork");
    auto folder = [&](P place) {
      return place == kPage ? out + record.folderName : place == kWork ? work : work + "\\earlier";
    };
    for (const std::string& name : record.earlier) t.Write(record.folderName + "\\" + name, "earlier " + name);
    for (const std::string& name : record.pages) t.Write("qhxwork\\" + name, "new " + name);
    t.Write("qhxwork\\swap", PageSwapRecordText(record));
    // The aside folder is made beforehand because the moves replayed by hand below do not create
    // it, unlike RunMoves.
    CreateDirectoryW(AsWide(AnsiToUtf16(folder(kAside))), nullptr);
    // The first done planned moves are replayed by hand, standing for a converter ended right
    // after that many moves.
    for (size_t i = 0; i < done; ++i) {
      std::string from = folder(all[i].from) + "\\" + all[i].name, to = folder(all[i].to) + "\\" + all[i].name;
      ASSERT_TRUE(MoveFileW(AsWide(AnsiToUtf16(from)), std::wstring(AsWide(AnsiToUtf16(to))).c_str()));
    }
    ASSERT_TRUE(HoldsPageSwap(work));
    ASSERT_TRUE(SettlePageSwap(out, work));
    EXPECT_FALSE(HoldsPageSwap(work));
    EXPECT_EQ(TreeOf(folder(kPage) + "\\"), (TextArray{Page(1), Page(2), Page(4)}));
    for (const std::string& name : record.pages) EXPECT_EQ(ReadWholeFile(folder(kPage) + "\\" + name), "new " + name);
  }
}

// A swap that cannot be finished (another program holds an earlier page open, so it cannot step
// aside) is undone: the earlier pages are back whole. A record of unknown shape is left alone.
TEST(PageSwap, ASwapThatCannotFinishIsUndoneAndAnUnreadableOneLeftAlone) {
  PageSwapRecord record = Record();
  TestFolder t;
  std::string out = t.path(), work = t.MakeFolder("qhxwork");
  t.Write(record.folderName + "\\" + Page(1), "earlier 1");
  t.Write(record.folderName + "\\" + Page(2), "earlier 2");
  // Earlier page 3 is already aside and page 1 is back, so a swap has begun.
  t.Write("qhxwork\\earlier\\" + Page(3), "earlier 3");
  for (int n : {1, 2, 4}) t.Write("qhxwork\\" + Page(n), "new");
  t.Write("qhxwork\\swap", PageSwapRecordText(record));
  {
    // Opened without FILE_SHARE_DELETE, so page 2 cannot be renamed while held. Finishing moves
    // page 1 aside and then fails at page 2; the undo then moves pages 1 and 3 back from aside.
    UniqueFile held(CreateFileW(AsWide(AnsiToUtf16(out + record.folderName + "\\" + Page(2))), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    ASSERT_TRUE(SettlePageSwap(out, work));
  }
  EXPECT_FALSE(HoldsPageSwap(work));
  std::string pages = out + record.folderName + "\\";
  EXPECT_EQ(TreeOf(pages), (TextArray{Page(1), Page(2), Page(3)}));
  for (int n : {1, 2, 3}) EXPECT_EQ(ReadWholeFile(pages + Page(n)), "earlier " + std::to_string(n));
  // Only the new pages remain in the work folder: the "earlier" folder and the record are gone.
  EXPECT_EQ(TreeOf(work + "\\"), (TextArray{Page(1), Page(2), Page(4)}));

  // A header-only record has fewer than six lines, so it cannot be read.
  t.Write("qhxwork\\swap", "page swap\r\n");
  EXPECT_FALSE(SettlePageSwap(out, work));
  EXPECT_TRUE(HoldsPageSwap(work));
  // Nothing was moved, and the record stays for a later look.
  EXPECT_EQ(TreeOf(work + "\\"), (TextArray{"swap", Page(1), Page(2), Page(4)}));
}
