/*
 * Tests three main-window helpers: mapping a navigation tag back to its entry, building the
 * feedback URL, and embedding a popup window as a child and then undoing it.
 */
#include "converter/main_window.h"

#include <gtest/gtest.h>

#include "controls/test_support.h"
#include "converter/globals.h"
#include "foundation/machine_id.h"

using testing_support::MakeCanvas;
using testing_support::TestWindow;

// The cases show 101 to 103 and 201 to 203 folding back to 1 to 3, 100 staying 100 and 200 giving
// 100; an empty or non-numeric tag gives 0.
TEST(NavIndexOfTag, IconAndLabelTagsMapBackToTheirEntry) {
  struct Case {
    const char* tag;
    int index;
  } cases[] = {{"1", 1}, {"3", 3}, {"101", 1}, {"103", 3}, {"201", 1}, {"203", 3},
               {"100", 100}, {"200", 100}, {"0", 0}, {"", 0}, {"x", 0}};
  for (const Case& c : cases) EXPECT_EQ(NavIndexOfTag(c.tag), c.index) << c.tag;
}

TEST(BuildFeedbackUrl, CarriesCodeNameAndMachineIdentifierUnescaped) {
  SiteBaseUrl = "http://svc.example/";
  // The space and the ampersand stay as they are, so the expected query has "&&" before diskcode.
  CodeName = "page cast&";
  EXPECT_EQ(BuildFeedbackUrl("ext/feedback.php"),
            "http://svc.example/ext/feedback.php?softname=page cast&&diskcode=" + GetMachineId());
}

TEST(EmbedWindow, MakesAChildAndUndoesItAgain) {
  TestWindow parent(MakeCanvas(0, 0, 400, 300, RGB(255, 255, 255)));
  TestWindow popup(MakeCanvas(50, 50, 120, 80, RGB(0, 0, 255), WS_POPUP | WS_CLIPCHILDREN));
  // The style from before embedding, which the undo must restore exactly.
  LONG_PTR style = GetWindowLongPtrA(popup.get(), GWL_STYLE);

  EXPECT_TRUE(EmbedWindow(parent.get(), popup.get(), 5, 6, 200, 100));
  EXPECT_EQ(GetParent(popup.get()), parent.get());
  LONG_PTR embedded = GetWindowLongPtrA(popup.get(), GWL_STYLE);
  EXPECT_TRUE(embedded & WS_CHILD);
  EXPECT_FALSE(embedded & WS_POPUP);
  EXPECT_TRUE(embedded & WS_CLIPCHILDREN);
  // The style from before embedding is kept as a window property, so undoing can put it back.
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(popup.get(), "styleold_tmp")), style);
  EXPECT_NE(GetPropA(popup.get(), "hwndparentold_tmp"), nullptr);
  RECT place{};
  GetWindowRect(popup.get(), &place);
  // The screen rectangle is converted to the parent's client coordinates, so it can be compared
  // with the (5, 6) placement.
  MapWindowPoints(nullptr, parent.get(), reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, 5);
  EXPECT_EQ(place.top, 6);
  EXPECT_EQ(place.right - place.left, 200);
  EXPECT_EQ(place.bottom - place.top, 100);

  // Undone: its own style and parent again, the size kept when none is given.
  EXPECT_TRUE(EmbedWindow(nullptr, popup.get(), 30, 40));
  EXPECT_EQ(GetWindowLongPtrA(popup.get(), GWL_STYLE), style);
  // GetParent is not used here, because GA_PARENT is what names the desktop window for a top-level
  // window.
  EXPECT_EQ(GetAncestor(popup.get(), GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetPropA(popup.get(), "styleold_tmp"), nullptr);
  EXPECT_EQ(GetPropA(popup.get(), "hwndparentold_tmp"), nullptr);
  GetWindowRect(popup.get(), &place);
  EXPECT_EQ(place.right - place.left, 200);
  EXPECT_EQ(place.bottom - place.top, 100);

  // Undoing what was never done only moves the window.
  EXPECT_TRUE(EmbedWindow(nullptr, popup.get(), 10, 10));
  EXPECT_EQ(GetWindowLongPtrA(popup.get(), GWL_STYLE), style);
}
