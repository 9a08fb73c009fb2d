/*
 * Handles the images-to-PDF window: it fills the file list from the open dialog, a folder search
 * or dropped files, edits the list through the row menu, and keeps the page and output controls in
 * step. Every path that is added passes AddImageFileToList, which skips duplicates and non-image
 * extensions and keeps AddedImagePaths and the row colours in line with the list rows.
 * ImageToPdfWindow_Created must run first, because it stores the form in ImageToPdfWindowRef,
 * which every other control lookup uses. RegisterImageToPdfWindowHandlers binds each handler to
 * its runtime name.
 */
#include "converter/image_to_pdf_window.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "controls/dialogs.h"
#include "controls/list_row_colours.h"
#include "controls/list_row_move.h"
#include "converter/globals.h"
#include "converter/image_to_pdf_run.h"
#include "converter/pdf_window.h"
#include "foundation/files.h"
#include "runtime/runtime.h"

namespace {

// Row height in pixels, given both to the runtime's list setting and to the colour painter so that
// both draw rows of the same height.
constexpr int kRowHeight = 35;

Ctl WindowControl(const char* name) { return Control(ImageToPdfWindowRef, name); }
Ctl List() { return WindowControl("超级列表框1"); }
// The picture box laid over the empty list; it is hidden once a row is added and shown again when
// the list is cleared.
Ctl Placeholder() { return WindowControl("超级列表框1_图片框"); }

void OpenInShell(const std::string& path) {
  ShellExecuteW(nullptr, L"open", AsWide(AnsiToUtf16(path)), nullptr, nullptr, SW_SHOWNORMAL);
}

void ImageToPdfWindow_Created(Event& event) {
  // The runtime hands the form out only when this handler returns; the routines below need it now.
  ImageToPdfWindowRef = event.form;
  // Files dropped on either the placeholder or the list take the same path as files chosen in the
  // dialog.
  ImagePlaceholderDropTarget->Register(ControlWindow(Placeholder()), ImageFilesDropped);
  ImageListDropTarget->Register(ControlWindow(List()), ImageFilesDropped);

  ListRowHeight[kImageJobList] = kRowHeight;
  ImageListColours->SetWindows(FormWindow(event.form), ControlWindow(List()));
  ImageListColours->Attach();
  ImageListColours->SetRowHeight(kRowHeight);

  Ctl list = List();
  // The frame sits one pixel outside the list on every side, and the placeholder covers the list
  // exactly.
  MoveControl(WindowControl("超级列表框1_外形框"), GetLeft(list) - 1, GetTop(list) - 1, GetWidth(list) + 2,
              GetHeight(list) + 2);
  MoveControl(Placeholder(), GetLeft(list), GetTop(list), GetWidth(list), GetHeight(list));

  // Item 0 of the output combo holds the output folder, which starts as a ProductName folder on
  // the desktop.
  std::string folder = GetSpecialFolderPath(0, CSIDL_DESKTOPDIRECTORY) + ProductName + "\\";
  Ctl output = WindowControl("输出目录");
  ComboSetItemText(output, 0, folder);
  // One level, as a user's desktop always exists; a failure shows when a run writes there.
  if (!PathExists(folder)) CreateDirectoryW(AsWide(AnsiToUtf16(folder)), nullptr);
  ComboSetIndex(output, 0);
  ComboSetIndex(WindowControl("页面大小"), 1);
}

void ImageToPdfWindow_AddFilesClicked(Event&) {
  std::string chosen = OpenFilesDialog(FormWindow(ImageToPdfWindowRef), "打开",
                                       "图片(*.png;*.jpg;*.jpeg)|*.png;*.jpg;*.jpeg", "D:\\");
  // An empty result adds nothing; otherwise AddImagesFromText splits it on CRLF.
  if (!chosen.empty()) AddImagesFromText(chosen);
}

void ImageToPdfWindow_PlaceholderMouseDown(Event& event) { ImageToPdfWindow_AddFilesClicked(event); }

void ImageToPdfWindow_AddFolderClicked(Event&) {
  std::string folder = BrowseForFolder("选择文件夹", FormWindow(ImageToPdfWindowRef));
  if (folder.empty()) return;
  TextArray found;
  // Each path found still goes through AddImageFileToList's duplicate and extension checks.
  FindFiles(folder, "*.png|*.jpg|*.jpeg", &found, true, true, false);
  for (const std::string& path : found) AddImageFileToList(path);
}

void ImageToPdfWindow_ClearListClicked(Event&) {
  SetVisible(Placeholder(), true);
  ListDeleteAll(List());
  // AddedImagePaths must be emptied too, or the removed files would be refused as duplicates when
  // added again.
  AddedImagePaths.clear();
  // The colours belong to row indexes; with no rows left they would land on the next files.
  ImageListColours->ClearCellColours();
}

void ImageToPdfWindow_RemoveFileMenuClicked(Event& event) {
  Ctl list = List();
  FocusControl(list);
  int row = ListCurrentRow(list);
  if (row < 0) return;
  ListDeleteRow(list, row);
  // The colours are kept by row index, so the deleted row's entry is dropped along with the row.
  ImageListColours->DeleteRowColours(row);
  // Removing the last row goes on to the clear handler, which brings the placeholder back.
  if (ListRowCount(list) == 0) {
    ImageToPdfWindow_ClearListClicked(event);
    return;
  }
  ListSetCurrentRow(list, row);
  ListEnsureVisible(list, row);
  // AddedImagePaths is rebuilt from the remaining rows in their order, so that it keeps matching
  // the list.
  AddedImagePaths.clear();
  for (int i = 0; i < ListRowCount(list); ++i) AddedImagePaths.push_back(ListCellText(list, i, ImageColPath));
}

void ImageToPdfWindow_OpenFileFolderMenuClicked(Event&) {
  Ctl list = List();
  int row = ListCurrentRow(list);
  if (row < 0) return;
  OpenInShell(GetDirectoryPart(ListCellText(list, row, ImageColPath)));
}

// MoveListRow's messages (no row, already at the top or bottom) are not shown; the colours follow
// the row it moved.
void MoveCurrentRow(int kind) {
  Ctl list = List();
  int from = ListCurrentRow(list);
  MoveListRow(ControlWindow(list), kind, true);
  // Comparing the current row before and after the move tells whether MoveListRow moved anything;
  // for example, row 3 moved up gives from 3 and to 2, and the colours of rows 3 and 2 are
  // swapped.
  int to = ListCurrentRow(list);
  if (from >= 0 && to >= 0 && from != to) SwapRowColours(*ImageListColours, ControlWindow(list), from, to);
}

void ImageToPdfWindow_MoveUpMenuClicked(Event&) { MoveCurrentRow(kMoveUp); }
void ImageToPdfWindow_MoveDownMenuClicked(Event&) { MoveCurrentRow(kMoveDown); }
void ImageToPdfWindow_ListEvent4(Event&) { ShowImageListMenu(); }
void ImageToPdfWindow_ListEvent5(Event&) { ShowImageListMenu(); }

void ImageToPdfWindow_PageSizeChanged(Event&) {
  // An own-size page (index 0) takes its size from the image, so the orientation and margin
  // choices are hidden.
  bool ownSize = ComboGetIndex(WindowControl("页面大小")) == 0;
  SetVisible(WindowControl("页面方向"), !ownSize);
  SetVisible(WindowControl("页边距"), !ownSize);
}

void ImageToPdfWindow_OutputFolderChanged(Event&) {
  Ctl output = WindowControl("输出目录");
  Ctl open = WindowControl("打开目录");
  // Index 2 is a browse entry: the chosen folder replaces item 0's text and the selection goes
  // back to 0, so item 0 holds the folder a run writes to. Index 1 writes beside each image, which
  // leaves no single folder to open.
  switch (ComboGetIndex(output)) {
    case 2: {
      std::string folder = BrowseForFolder("选择文件夹", FormWindow(ImageToPdfWindowRef));
      if (folder.empty()) return;
      // The run appends file names straight after this folder, so the folder must end with a
      // backslash.
      if (!EndsWithBackslash(folder)) folder += "\\";
      ComboSetItemText(output, 0, folder);
      ComboSetIndex(output, 0);
      SetVisible(open, true);
      break;
    }
    case 1: SetVisible(open, false); break;
    case 0: SetVisible(open, true); break;
  }
}

void ImageToPdfWindow_OpenFolderClicked(Event&) { OpenInShell(ComboItemText(WindowControl("输出目录"), 0)); }

void ImageToPdfWindow_StopClicked(Event&) {
  // With no run in progress, the buttons are restored here, because no run will restore them.
  if (!StopImageToPdfRun()) SetImageRunButtons("正常");
}

}  // namespace

void AddImagesFromText(const std::string& text) {
  // Each CRLF-separated piece goes to AddImageFileToList, including an empty piece after a
  // trailing separator, which the extension check then turns away.
  for (size_t start = 0;;) {
    size_t end = text.find("\r\n", start);
    AddImageFileToList(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

void AddImageFileToList(const std::string& path) {
  if (ArrayContainsText(AddedImagePaths, path)) return;
  std::string extension = GetFileExtension(path);
  bool image = false;
  // The extension is compared case-insensitively, so .JPG and .Png are accepted too.
  for (const char* kind : {".jpg", ".jpeg", ".png"}) image = image || lstrcmpiA(extension.c_str(), kind) == 0;
  if (!image) return;
  SetVisible(Placeholder(), false);
  Ctl list = List();
  int row = ListInsertRow(list, -1, path);
  // The item data records the path's index in AddedImagePaths at the time the row is inserted.
  ListSetItemData(list, row, static_cast<LPARAM>(AddedImagePaths.size()));
  ListSetCellText(list, row, ImageColDisplayPath, path);
  ListSetCellText(list, row, ImageColSize, GetFileSizeText(path, true));
  ListSetCellText(list, row, ImageColStatus, "等待处理");
  AddedImagePaths.push_back(path);
}

void ImageFilesDropped(const void* path) { AddDroppedImages(CopyCString(static_cast<const char*>(path))); }

void AddDroppedImages(const std::string& path) { AddImagesFromText(path); }

void ShowImageListMenu() {
  Ctl list = List();
  int row = ListCurrentRow(list);
  if (row == -1) return;
  // Move up is offered from row 1 on, and move down up to the second-last row; with 5 rows, row 4
  // shows only move up.
  SetMenuItemVisible(ImageToPdfWindowRef, "向上移动", row >= 1);
  SetMenuItemVisible(ImageToPdfWindowRef, "向下移动", row <= ListRowCount(list) - 2);
  POINT cursor{};
  GetCursorPos(&cursor);
  PopupMenu(ImageToPdfWindowRef, "menu1", cursor.x, cursor.y);
}

void SetImageRunButtons(const std::string& state) {
  // Only the two states named here change anything; any other string is ignored.
  if (state != "禁止" && state != "正常") return;
  bool normal = state == "正常";
  // During a run (禁止) the editing and start buttons are disabled and only 停止执行 is enabled; 正常
  // reverses both.
  for (const char* name : {"清空列表", "添加文件夹", "添加文件", "开始执行"}) SetEnabled(WindowControl(name), normal);
  SetEnabled(WindowControl("停止执行"), !normal);
}

void RegisterImageToPdfWindowHandlers() {
  RegisterHandler("ImageToPdfWindow_Created", ImageToPdfWindow_Created);
  RegisterHandler("ImageToPdfWindow_AddFilesClicked", ImageToPdfWindow_AddFilesClicked);
  RegisterHandler("ImageToPdfWindow_AddFolderClicked", ImageToPdfWindow_AddFolderClicked);
  RegisterHandler("ImageToPdfWindow_ClearListClicked", ImageToPdfWindow_ClearListClicked);
  RegisterHandler("ImageToPdfWindow_PlaceholderMouseDown", ImageToPdfWindow_PlaceholderMouseDown);
  RegisterHandler("ImageToPdfWindow_ListEvent4", ImageToPdfWindow_ListEvent4);
  RegisterHandler("ImageToPdfWindow_ListEvent5", ImageToPdfWindow_ListEvent5);
  RegisterHandler("ImageToPdfWindow_PageSizeChanged", ImageToPdfWindow_PageSizeChanged);
  RegisterHandler("ImageToPdfWindow_OutputFolderChanged", ImageToPdfWindow_OutputFolderChanged);
  RegisterHandler("ImageToPdfWindow_OpenFolderClicked", ImageToPdfWindow_OpenFolderClicked);
  RegisterHandler("ImageToPdfWindow_RemoveFileMenuClicked", ImageToPdfWindow_RemoveFileMenuClicked);
  RegisterHandler("ImageToPdfWindow_OpenFileFolderMenuClicked", ImageToPdfWindow_OpenFileFolderMenuClicked);
  RegisterHandler("ImageToPdfWindow_MoveUpMenuClicked", ImageToPdfWindow_MoveUpMenuClicked);
  RegisterHandler("ImageToPdfWindow_MoveDownMenuClicked", ImageToPdfWindow_MoveDownMenuClicked);
  RegisterHandler("ImageToPdfWindow_StartClicked", ImageToPdfWindow_StartClicked);
  RegisterHandler("ImageToPdfWindow_StopClicked", ImageToPdfWindow_StopClicked);
}
