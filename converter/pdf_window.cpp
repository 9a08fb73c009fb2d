/*
 * Manages the PDF job window's file list. Files arrive through the open dialog, a folder search, a
 * drop or CR LF-joined text, and each one is probed through PdfCore for its page count and whether
 * it needs a password. Each accepted file becomes a row, and its path goes into AddedPdfPaths,
 * which is the duplicate check. The Created handler must run first, because it stores the form
 * that every Find call reads. Several steps let other window messages run in the middle
 * (CountTextInArray's DoEvents, the modal password dialog), so the code looks up rows again by id
 * or checks the list again afterwards.
 */
#include "converter/pdf_window.h"

#include <shlwapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "controls/dialogs.h"
#include "converter/globals.h"
#include "converter/pdf_library.h"
#include "converter/pdf_rows.h"
#include "forms/forms.h"
#include "foundation/handles.h"
#include "foundation/process.h"
#include "runtime/runtime.h"

namespace {

// This is both the cell text and the marker: a double-click opens the password dialog only when
// the password cell holds exactly this text.
const char kPasswordMissing[] = "双击设置密码";
const char kNoPasswordNeeded[] = "-";
const char kStartCaption[] = "起始页";
const char kEndCaption[] = "结束页";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kMissingPasswordText = RGB(255, 0, 0);
constexpr COLORREF kAcceptedPasswordText = RGB(0, 128, 0);
// The same height goes to ListRowHeight, the colour painter and the cell editor, so all three must
// change together.
constexpr int kPdfRowHeight = 35;

Ctl Find(const char* name) { return Control(PdfToImageWindowRef, name); }

// Replaces whole characters only: the search steps over double-byte characters, so a match never
// starts on a trail byte.
std::string ReplaceText(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
      continue;
    }
    // A lead byte followed by another byte moves the scan forward by two, so "字节" can never match
    // from the trail byte of the character before it; a lead byte at the very end moves it forward
    // by one.
    size_t width = IsLeadByte936(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out.append(text, i, width);
    i += width;
  }
  return out;
}

// The size as the directory records it, for a file that cannot be opened (locked by another
// program) or reads as empty.
uint64_t FileSizeFromShell(const std::string& path) {
  ComScope com;
  CLSID classId{};
  // Each late-bound step that fails returns 0, the same answer as an empty file.
  if (FAILED(CLSIDFromProgID(L"Scripting.FileSystemObject", &classId))) return 0;
  ComPtr<IDispatch> system;
  if (FAILED(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, system.put_void()))) return 0;
  // The lookup's HRESULT is not checked; on a failed lookup the id stays DISPID_UNKNOWN, and the
  // Invoke that uses it reports the failure instead.
  auto member = [](IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
  };
  // widePath owns the BSTR; argument only borrows it, so argument is never cleared on its own.
  UniqueBstr widePath(SysAllocString(AsWide(AnsiToUtf16(path))));
  VARIANTARG argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = widePath.get();
  DISPPARAMS withPath{&argument, nullptr, 1, 0};
  UniqueVariant file;
  if (FAILED(system->Invoke(member(system.get(), L"GetFile"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                            &withPath, file.put(), nullptr, nullptr)) ||
      file.get().vt != VT_DISPATCH || !file.get().pdispVal) {
    return 0;
  }
  IDispatch* object = file.get().pdispVal;
  DISPPARAMS none{};
  UniqueVariant size;
  UniqueVariant bytes;
  // VariantChangeType turns whatever variant type Size comes back as into VT_UI8, so one field can
  // be read.
  if (FAILED(object->Invoke(member(object, L"Size"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                            size.put(), nullptr, nullptr)) ||
      FAILED(VariantChangeType(bytes.put(), const_cast<VARIANT*>(&size.get()), 0, VT_UI8))) {
    return 0;
  }
  return bytes.get().ullVal;
}

uint64_t FileSize(const std::string& path) {
  // Opened for reading as any other reader may have it open.
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // A size of 0 is not trusted, and neither is a failed open (another program holding the file
  // without sharing). Both cases fall back to the directory's record; the 700-byte test file held
  // exclusively still reports 700.
  if (file && GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) return static_cast<uint64_t>(size.QuadPart);
  return FileSizeFromShell(path);
}

// Only A–Z change, which leaves double-byte characters untouched; this lets ".PDF" pass the
// extension test.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The probe's answer for one document: its page count and the text of its password cell.
struct Probe {
  int pages = 0;
  const char* passwordText = kNoPasswordNeeded;
};

Probe ProbePdf(const std::string& path) {
  int handle = PdfCoreOpen(path, "");
  // The empty password is refused, so the row starts with 0 pages and the red marker until a
  // password is entered.
  if (handle == kPdfNeedsPassword) return {0, kPasswordMissing};
  // Any other answer is taken for a handle; the library gives no pages for one that did not open.
  Probe probe{PdfCorePageCount(handle), kNoPasswordNeeded};
  PdfCoreClose(handle);
  return probe;
}

void ShowPlaceholder(bool show) { SetVisible(Find("超级列表框1_图片框"), show); }

// Removing a row leaves AddedPdfPaths stale; rebuilding it from the rows keeps the duplicate check
// in step with the list.
void RebuildAddedPdfPaths() {
  AddedPdfPaths.clear();
  int count = PdfRowCount();
  for (int row = 0; row < count; ++row) AddedPdfPaths.push_back(PdfRowPath(row));
}

void ClearList() {
  ShowPlaceholder(true);
  DeleteAllPdfRows();
  AddedPdfPaths.clear();
}

void AddFilesThroughDialog(FormRef form) {
  // An empty result means the dialog was cancelled; otherwise the paths come back joined by CR LF.
  std::string paths = OpenFilesDialog(FormWindow(form), "选择文件_多选", "PDF文件 (*.pdf)|*.pdf", std::string("D:\\"));
  if (!paths.empty()) AddPdfFilesFromText(paths);
}

// Asks for the password of a row that needs one and tries it. The dialog runs its own message
// loop, so the row is found again by its id afterwards.
void AskPassword(int row, FormRef form) {
  PdfRowId id = PdfRowIdOf(row);
  // The password is cleared before the dialog, so a cancelled dialog leaves it empty: the open
  // fails, the marker is put back and no error box appears.
  EnteredPdfPassword.clear();
  ShowModal(PdfPasswordDialogForm(), GetAncestor(FormWindow(form), GA_ROOT));
  row = FindPdfRow(id);
  if (row < 0) return;
  int handle = PdfCoreOpen(PdfRowPath(row), EnteredPdfPassword);
  if (handle < 1) {
    SetPdfRowCell(row, PdfColPassword, kPasswordMissing);
    if (!EnteredPdfPassword.empty()) MsgBox("密码错误！");
    return;
  }
  // On success the row keeps the password, shows it masked, and gets its real page count with the
  // full range 1..pages, replacing the zeros from the probe.
  SetPdfRowPassword(row, EnteredPdfPassword);
  SetPdfRowCell(row, PdfColPassword, MaskPassword(EnteredPdfPassword));
  SetPdfCellColours(row, PdfColPassword, kAcceptedPasswordText, kWhite);
  std::string pages = std::to_string(PdfCorePageCount(handle));
  SetPdfRowCell(row, PdfColPageCount, pages);
  SetPdfRowCell(row, PdfColStartPage, "1");
  SetPdfRowCell(row, PdfColEndPage, pages);
  PdfCoreClose(handle);
}

void PdfToImageWindow_Created(Event& event) {
  // The runtime hands the form out only when this handler returns; the list routines need it now.
  PdfToImageWindowRef = event.form;
  Ctl list = Find("超级列表框1");
  Ctl placeholder = Find("超级列表框1_图片框");
  // The placeholder and the list both accept drops and feed the same callback, so a drop works
  // whether or not the list has rows.
  PdfPlaceholderDropTarget->Register(ControlWindow(placeholder), PdfFilesDropped);
  PdfListDropTarget->Register(ControlWindow(list), PdfFilesDropped);

  ListRowHeight[kPdfJobList] = kPdfRowHeight;
  PdfListColours->SetWindows(FormWindow(event.form), ControlWindow(list));
  PdfListColours->Attach();
  PdfListColours->SetRowHeight(kPdfRowHeight);

  PdfCellEditor->Init(event.form, list, kPdfRowHeight);
  PdfCellEditor->RegisterEditBox(event.form, Find("编辑框1"), {kStartCaption, kEndCaption});

  int left = GetLeft(list), top = GetTop(list), width = GetWidth(list), height = GetHeight(list);
  // The outline frame sits one pixel outside the list on every side, and the placeholder covers
  // the list exactly.
  MoveControl(Find("超级列表框1_外形框"), left - 1, top - 1, width + 2, height + 2);
  MoveControl(placeholder, left, top, width, height);

  std::string folder = GetSpecialFolderPath(0, CSIDL_DESKTOPDIRECTORY) + ProductName + "\\";
  // The default output folder on the desktop is created if it is missing, then stored as item 0,
  // which the run uses when index 0 is chosen.
  if (PathExists(folder) == 0) CreateDirectoryW(AsWide(AnsiToUtf16(folder)), nullptr);
  Ctl output = Find("输出目录");
  ComboSetItemText(output, 0, folder);
  ComboSetIndex(output, 0);
}

void PdfToImageWindow_AddFilesClicked(Event& event) { AddFilesThroughDialog(event.form); }

void PdfToImageWindow_PlaceholderMouseDown(Event& event) {
  if (event.button == MK_LBUTTON) AddFilesThroughDialog(event.form);
}

void PdfToImageWindow_AddFolderClicked(Event& event) {
  std::string folder = BrowseForFolder("对话框_浏览文件夹", FormWindow(event.form));
  if (folder.empty()) return;
  TextArray paths;
  FindFiles(folder, "*.pdf", &paths, true, false, false);
  for (const std::string& path : paths) AddPdfFileToList(path);
}

void PdfToImageWindow_ClearListClicked(Event&) { ClearList(); }

void PdfToImageWindow_ListDoubleClicked(Event& event) {
  Ctl list = event.sender;
  int row = ListCurrentRow(list);
  if (row == -1) return;
  std::vector<int> widths;
  for (int column = 0; column < kPdfListColumnCount; ++column) widths.push_back(ListColumnWidth(list, column));
  // Columns are hit-tested from the live widths. Any column after the file name also hands the
  // click to the cell editor, even when the same click has just opened the password dialog.
  int column = PdfListColumnAt(widths, event.x);
  if (column == PdfColFileName) ShellOpen(PdfRowPath(row));
  if (column == PdfColPassword && PdfRowCell(row, PdfColPassword) == kPasswordMissing) AskPassword(row, event.form);
  if (column > PdfColFileName) PdfCellEditor->BeginEditAtCursor(event.x, event.y);
}

void PdfToImageWindow_EditorKeyDown(Event& event) {
  if (event.key == VK_RETURN) FocusControl(Find("超级列表框1"));
}

void PdfToImageWindow_EditorLostFocus(Event& event) {
  Ctl editor = event.sender;
  SetVisible(editor, false);
  // atoi gives 0 for text that is not a number; the clamps below then raise it (start "abc" with
  // end 10 becomes 1).
  int typed = atoi(GetText(editor).c_str());
  int row = PdfCellEditor->GetEditRow();
  int column = PdfCellEditor->GetEditColumn();
  // The row may have gone while the editor was open (a run or a removal in between).
  if (row < 0 || row >= PdfRowCount()) return;
  std::string tag = GetTag(editor);
  // The editor's tag says which column is being edited. For example, an end of 99 with start 1 and
  // 10 pages is stored as 10; a cell with any other tag is stored as typed.
  if (tag == kStartCaption) typed = ClampStartPage(typed, PdfRowNumber(row, PdfColEndPage));
  if (tag == kEndCaption) {
    typed = ClampEndPage(typed, PdfRowNumber(row, PdfColStartPage), PdfRowNumber(row, PdfColPageCount));
  }
  ListSetCellText(PdfFileList(), row, column, std::to_string(typed));
}

void PdfToImageWindow_OutputFolderChanged(Event& event) {
  Ctl output = event.sender;
  Ctl openFolder = Find("打开目录");
  // Index 0 is the chosen folder, and index 1 writes beside each PDF (no single folder to open, so
  // the open button is hidden). Index 2 browses for a folder and always returns the selection to
  // 0, even when the browse is cancelled.
  switch (ComboGetIndex(output)) {
    case 2: {
      std::string folder = BrowseForFolder("选择文件夹", FormWindow(event.form));
      if (!folder.empty()) {
        // A trailing backslash keeps the chosen folder in the same form as the desktop default.
        if (!EndsWithBackslash(folder)) folder += "\\";
        ComboSetItemText(output, 0, folder);
        SetVisible(openFolder, true);
      }
      ComboSetIndex(output, 0);
      break;
    }
    case 1:
      SetVisible(openFolder, false);
      break;
    case 0:
      SetVisible(openFolder, true);
      break;
    default:
      break;
  }
}

void PdfToImageWindow_OpenFolderClicked(Event&) { ShellOpen(ComboItemText(Find("输出目录"), 0)); }

void PdfToImageWindow_ListEvent5(Event& event) {
  // The menu appears only over a current row, at the cursor in screen coordinates.
  if (ListCurrentRow(event.sender) == -1) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  PopupMenu(event.form, "menu1", cursor.x, cursor.y);
}

void PdfToImageWindow_RemoveFileMenuClicked(Event&) {
  Ctl list = Find("超级列表框1");
  FocusControl(list);
  int row = ListCurrentRow(list);
  if (row == -1) return;
  // After the delete, the same index points at the next row, which gets selected; deleting the
  // last row leaves nothing selected.
  DeletePdfRow(row);
  int count = PdfRowCount();
  // An emptied list goes through ClearList so the placeholder comes back.
  if (count == 0) {
    ClearList();
    return;
  }
  if (row < count) {
    ListSetCurrentRow(list, row);
    ListEnsureVisible(list, row);
  }
  RebuildAddedPdfPaths();
}

void PdfToImageWindow_OpenFileFolderMenuClicked(Event&) {
  int row = ListCurrentRow(Find("超级列表框1"));
  if (row != -1) ShellOpen(GetDirectoryPart(PdfRowPath(row)));
}

}  // namespace

void RegisterPdfWindowHandlers() {
  RegisterHandler("PdfToImageWindow_Created", PdfToImageWindow_Created);
  RegisterHandler("PdfToImageWindow_AddFilesClicked", PdfToImageWindow_AddFilesClicked);
  RegisterHandler("PdfToImageWindow_PlaceholderMouseDown", PdfToImageWindow_PlaceholderMouseDown);
  RegisterHandler("PdfToImageWindow_AddFolderClicked", PdfToImageWindow_AddFolderClicked);
  RegisterHandler("PdfToImageWindow_ClearListClicked", PdfToImageWindow_ClearListClicked);
  RegisterHandler("PdfToImageWindow_ListDoubleClicked", PdfToImageWindow_ListDoubleClicked);
  RegisterHandler("PdfToImageWindow_ListEvent5", PdfToImageWindow_ListEvent5);
  RegisterHandler("PdfToImageWindow_EditorKeyDown", PdfToImageWindow_EditorKeyDown);
  RegisterHandler("PdfToImageWindow_EditorLostFocus", PdfToImageWindow_EditorLostFocus);
  RegisterHandler("PdfToImageWindow_OutputFolderChanged", PdfToImageWindow_OutputFolderChanged);
  RegisterHandler("PdfToImageWindow_OpenFolderClicked", PdfToImageWindow_OpenFolderClicked);
  RegisterHandler("PdfToImageWindow_RemoveFileMenuClicked", PdfToImageWindow_RemoveFileMenuClicked);
  RegisterHandler("PdfToImageWindow_OpenFileFolderMenuClicked", PdfToImageWindow_OpenFileFolderMenuClicked);
}

void AddPdfFilesFromText(const std::string& paths) {
  // The pieces are split on CR LF. With start allowed to equal the size, a trailing CR LF gives
  // one empty piece, which the extension test turns away: "a.pdf\r\nb.pdf\r\n" adds a.pdf and
  // b.pdf.
  for (size_t start = 0; start <= paths.size();) {
    size_t end = paths.find("\r\n", start);
    AddPdfFileToList(paths.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

void AddPdfFileToList(const std::string& path) {
  // This duplicate test pumps messages through CountTextInArray, so it is repeated below.
  if (ArrayContainsText(AddedPdfPaths, path) == 1 || LowerAscii(GetFileExtension(path)) != ".pdf") return;
  ShowPlaceholder(false);
  Probe probe = ProbePdf(path);
  // The duplicate test above let other handlers run (another drop, a removal); the list is
  // checked again, without letting anything run, before the row goes in.
  if (std::find(AddedPdfPaths.begin(), AddedPdfPaths.end(), path) != AddedPdfPaths.end()) return;
  std::string pages = std::to_string(probe.pages);
  // The cells go in this order: path, name, size text, page count, start, end, password text,
  // status. The start is "0" when no pages were read.
  int row = AppendPdfRow({path, GetFileName(path, true), GetFileSizeText(path, true), pages,
                          probe.pages > 0 ? "1" : "0", pages, probe.passwordText, "等待处理"});
  // The cell turns red when no pages were read, whether the file needs a password or did not open.
  if (probe.pages < 1) SetPdfCellColours(row, PdfColPassword, kMissingPasswordText, kWhite);
  AddedPdfPaths.push_back(path);
}

void PdfFilesDropped(const void* path) { AddDroppedPdfs(CopyCString(static_cast<const char*>(path))); }

void AddDroppedPdfs(const std::string& path) { AddPdfFilesFromText(path); }

std::string CopyCString(const char* address) { return address ? std::string(address) : std::string(); }

int ArrayContainsText(const TextArray& array, const std::string& text) {
  // An empty array answers 0 at once, without letting messages run.
  if (array.empty()) return 0;
  return CountTextInArray(array, text) > 0 ? 1 : 0;
}

int CountTextInArray(const TextArray& array, const std::string& text) {
  int count = 0;
  // By index, with the size read each time: the handlers that run in between may change the array.
  for (size_t i = 0; i < array.size(); ++i) {
    if (array[i] == text) ++count;
    // Each element lets pending messages run, which is why the loop re-reads the size every time.
    DoEvents();
  }
  return count;
}

std::string GetFileSizeText(const std::string& path, bool formatted) {
  uint64_t size = FileSize(path);
  if (!formatted) return std::to_string(size);
  // The system's form of 0 is "0 字节".
  if (size == 0) return "0";
  char text[20] = {};
  StrFormatByteSize64A(static_cast<LONGLONG>(size), text, sizeof(text));
  // 512 bytes comes back as "512 字节" and is turned into "512 B"; larger sizes keep the system's
  // unit, such as KB for 1536.
  return ReplaceText(text, "字节", "B");
}

int PathExists(const std::string& path) { return DirectoryExists(AnsiToUtf16(path)); }

int PdfListColumnAt(const std::vector<int>& widths, int x) {
  int before = 0;
  for (size_t column = 0; column < widths.size(); ++column) {
    // Both bounds are strict, so a boundary falls through to 0. With widths {0,300,90,…}, x=300
    // gives 0 and x=301 gives 2.
    if (before < x && x < before + widths[column]) return static_cast<int>(column);
    before += widths[column];
  }
  return 0;
}

// The minimum is taken last, so the end page wins: typed 1 with end page 0 is stored as 0.
int ClampStartPage(int typed, int endPage) { return std::min(std::max(typed, 1), endPage); }

// The start page outranks the typed value, and the page count outranks both: typed 3 with start 5
// gives 5.
int ClampEndPage(int typed, int startPage, int pageCount) { return std::min(std::max(typed, startPage), pageCount); }

std::string MaskPassword(const std::string& password) {
  std::string mask;
  for (size_t i = 0; i < password.size(); ++i) {
    // A lead byte followed by another byte is one character, so "a密\\b" gives four stars.
    if (IsLeadByte936(static_cast<unsigned char>(password[i])) && i + 1 < password.size()) ++i;
    mask += '*';
  }
  return mask;
}
