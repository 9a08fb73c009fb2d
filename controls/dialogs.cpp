/*
 * Shows two kinds of file dialog and turns their results into byte strings. ShowItemDialog drives
 * the COM item dialog. It creates the open or save dialog and sets its options, the file types
 * from a UTF-16 filter split into name and pattern pairs, the title, the start folder and an
 * optional encoding combo box. It then collects each chosen file-system path as UTF-16 bytes, and
 * the two BrowseForFolder calls are folder-picking uses of it. OpenFilesDialog uses the older ANSI
 * open-file dialog: it turns a bar-separated filter into zero-separated pairs, joins the
 * multi-selection buffer into CRLF-separated full paths and puts back the current folder unless
 * told to keep it.
 */
#include "controls/dialogs.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <cstddef>
#include <memory>

#include "foundation/handles.h"

namespace {

const DWORD kOpenFileBufferSize = 98192;
// Control IDs inside the dialog's customisation: the group holds the combo box, and the combo's ID
// is used again after Show to read the chosen item.
const DWORD kEncodingCombo = 1;
const DWORD kEncodingGroup = 2;

// The open-file record without its Windows 2000 fields.
constexpr DWORD kOpenFileRecordSize =
    offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(OPENFILENAMEA::lpTemplateName);
#ifndef _WIN64
// On 32-bit builds the size taken up to and including lpTemplateName is 76 bytes, so the dialog is
// handed a record that stops before the later fields.
static_assert(kOpenFileRecordSize == 76, "open-file record size");
#endif

// Frees the item ID list built from a path once the shell item has been made from it.
inline void FreeItemList(PIDLIST_ABSOLUTE list) noexcept { ILFree(list); }
using UniqueItemList = UniqueOwner<HandleTraits<PIDLIST_ABSOLUTE, NullValue<PIDLIST_ABSOLUTE>, FreeItemList>>;

// Deleter for the display-name text that the shell allocates with the COM task allocator.
struct TaskMemFree {
  void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};
using TaskMemText = std::unique_ptr<wchar_t, TaskMemFree>;

// The literal carries its own zero unit after the pattern plus the compiler's terminator. Dropping
// the last wchar_t leaves exactly one zero after each string, the layout SplitItemDialogFilter
// reads.
ByteArray DefaultItemFilter() {
  const wchar_t pairs[] = L"所有文件\0*.*\0";
  const auto* first = reinterpret_cast<const unsigned char*>(pairs);
  return ByteArray(first, first + sizeof(pairs) - sizeof(wchar_t));
}

// A shell item that has no file-system path (a virtual folder) adds nothing.
void AppendPath(IShellItem* item, std::vector<ByteArray>& results) {
  wchar_t* raw = nullptr;
  if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &raw))) return;
  TaskMemText name(raw);
  ByteArray bytes = WideTextToBytes(name.get());
  if (!bytes.empty()) results.push_back(std::move(bytes));
}

// With many set, the paths come from the open dialog's item array. A save dialog, a single
// selection or a failed query falls back to the one result of GetResult. A cancelled dialog has no
// result, so nothing is added.
void CollectResults(IFileDialog* dialog, bool many, std::vector<ByteArray>& results) {
  ComPtr<IFileOpenDialog> open;
  if (many) dialog->QueryInterface(IID_IFileOpenDialog, open.put_void());
  if (!open) {
    ComPtr<IShellItem> item;
    if (SUCCEEDED(dialog->GetResult(item.put()))) AppendPath(item.get(), results);
    return;
  }
  ComPtr<IShellItemArray> items;
  DWORD count = 0;
  if (FAILED(open->GetResults(items.put())) || FAILED(items->GetCount(&count))) return;
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IShellItem> item;
    if (SUCCEEDED(items->GetItemAt(i, item.put()))) AppendPath(item.get(), results);
  }
}

// Fails on an odd number of strings, since each type needs a name and a pattern. The specs point
// into strings, which lives past the SetFileTypes call. The dialog counts type indexes from 1, so
// filterIndex 0 selects the first pair.
bool SetFileTypes(IFileDialog* dialog, const ItemDialogOptions& options) {
  std::vector<std::wstring> strings = SplitItemDialogFilter(options.filter ? *options.filter : DefaultItemFilter());
  if (strings.size() % 2 != 0) return false;
  std::vector<COMDLG_FILTERSPEC> specs;
  for (size_t i = 0; i < strings.size(); i += 2) specs.push_back({strings[i].c_str(), strings[i + 1].c_str()});
  dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  dialog->SetFileTypeIndex(static_cast<UINT>(options.filterIndex + 1));
  return true;
}

// The path becomes an item ID list and then a shell item. A path that gives no list leaves the
// returned item empty, and the caller then sets no folder.
ComPtr<IShellItem> ShellItemForFolder(const ByteArray& folder) {
  ComPtr<IShellItem> item;
  std::wstring path = WideTextOf(folder);
  UniqueItemList list(ILCreateFromPathW(path.c_str()));
  if (list) SHCreateShellItem(nullptr, nullptr, list.get(), item.put());
  return item;
}

// The combo box is added only when the low 16 bits of choice are exactly 1, and the high 16 bits
// pick the item shown first. For 1 | (3 << 16), all six encodings are listed and item 3 is
// selected.
ComPtr<IFileDialogCustomize> AddEncodingChoice(IFileDialog* dialog, int choice) {
  static const wchar_t* const kEncodings[] = {L"自动检测", L"ANSI", L"UTF-16 LE", L"UTF-16 BE",
                                              L"带有 BOM 的 UTF-8", L"UTF-8"};
  ComPtr<IFileDialogCustomize> customize;
  if ((choice & 0xFFFF) != 1) return customize;
  dialog->QueryInterface(IID_IFileDialogCustomize, customize.put_void());
  if (!customize) return customize;
  customize->StartVisualGroup(kEncodingGroup, L"编码(&E):");
  customize->AddComboBox(kEncodingCombo);
  for (DWORD i = 0; i < 6; ++i) customize->AddControlItem(kEncodingCombo, i, kEncodings[i]);
  customize->EndVisualGroup();
  customize->SetSelectedControlItem(kEncodingCombo, (static_cast<DWORD>(choice) >> 16) & 0xFFFF);
  return customize;
}

// Returns an empty pointer when CoCreateInstance fails. Both classes are asked for an interface
// that derives from IFileDialog, so either fits the returned pointer.
ComPtr<IFileDialog> CreateItemDialog(bool save) {
  ComPtr<IFileDialog> dialog;
  if (save) {
    CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog, dialog.put_void());
  } else {
    CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.put_void());
  }
  return dialog;
}

// Empty when the call fails or when the folder does not fit in MAX_PATH characters.
std::string CurrentDirectory() {
  char folder[MAX_PATH + 1] = {};
  DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  return (length == 0 || length >= MAX_PATH) ? std::string() : std::string(folder, length);
}

}  // namespace

// Reads the bytes as little-endian UTF-16 units, and an odd last byte is ignored. An empty string,
// as between two adjacent zero units, ends the list: "A\0\0B\0*.b\0" gives only {"A"}.
std::vector<std::wstring> SplitItemDialogFilter(const ByteArray& filter) {
  std::vector<std::wstring> strings;
  std::wstring current;
  for (size_t i = 0; i + 1 < filter.size(); i += 2) {
    wchar_t unit = static_cast<wchar_t>(filter[i] | (filter[i + 1] << 8));
    if (unit != 0) {
      current.push_back(unit);
      continue;
    }
    if (current.empty()) return strings;
    strings.push_back(std::move(current));
    current.clear();
  }
  // The text always gets one more zero character: a last string without its own ends here.
  if (!current.empty()) strings.push_back(std::move(current));
  return strings;
}

// Returns the number of paths collected, which is 0 for a cancelled dialog or any failure. The
// version check comes before results.clear(), so below 0x600 the caller's vector is left as it
// was. Every later failure leaves it empty.
int ShowItemDialog(std::vector<ByteArray>& results, const ItemDialogOptions& options, int* selectedEncoding) {
  if (WindowsVersionNumber < 0x600) return 0;
  results.clear();
  // COM stays initialised for this scope. dialog, folder and customize are declared after it, so
  // they are released before it ends.
  ComScope com;
  ComPtr<IFileDialog> dialog = CreateItemDialog(options.saveDialog);
  if (!dialog) return 0;
  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  if (options.multiSelect) flags |= FOS_ALLOWMULTISELECT;
  // A folder picker takes no file types; otherwise only file-system items may be chosen.
  flags |= options.pickFolders ? FOS_PICKFOLDERS : FOS_FORCEFILESYSTEM;
  dialog->SetOptions(flags);
  if (!options.pickFolders && !SetFileTypes(dialog.get(), options)) return 0;
  std::wstring title = WideTextOf(options.title);
  if (!title.empty()) dialog->SetTitle(title.c_str());
  ComPtr<IShellItem> folder;
  if (!WideTextOf(options.initialFolder).empty()) folder = ShellItemForFolder(options.initialFolder);
  if (folder) dialog->SetFolder(folder.get());
  ComPtr<IFileDialogCustomize> customize = AddEncodingChoice(dialog.get(), options.encodingChoice);
  // The return value is not checked; a cancel shows up as no result in CollectResults.
  dialog->Show(options.owner);
  folder.reset();
  // Only an open dialog asked for several files reads the item array.
  CollectResults(dialog.get(), options.multiSelect && !options.saveDialog, results);
  if (customize && selectedEncoding) {
    DWORD item = 0;
    customize->GetSelectedControlItem(kEncodingCombo, &item);
    *selectedEncoding = static_cast<int>(item);
  }
  return static_cast<int>(results.size());
}

// Returns the first chosen folder, or empty bytes when nothing was chosen or the dialog could not
// be shown.
ByteArray BrowseForFolderW(const ByteArray& title, HWND owner) {
  ItemDialogOptions options;
  options.pickFolders = true;
  options.title = title;
  options.owner = owner;
  std::vector<ByteArray> results;
  return ShowItemDialog(results, options) > 0 ? results.front() : ByteArray();
}

std::string BrowseForFolder(const std::string& title, HWND owner) {
  return Utf16ToAnsi(BrowseForFolderW(AnsiToUtf16(title), owner));
}

// Changes each '|' to a zero byte and ends the list with two more zeros, so "A|*.x" becomes
// "A\0*.x\0\0". Both bytes of a code page 936 double-byte character are copied as they stand.
std::string BuildOpenFileFilter(const std::string& filter) {
  std::string list;
  for (size_t i = 0; i < filter.size(); ++i) {
    char byte = filter[i];
    // A trail byte of a double-byte character may be 0x7C, which is no separator.
    if (IsLeadByte936(static_cast<unsigned char>(byte)) && i + 1 < filter.size()) {
      list += byte;
      list += filter[++i];
    } else {
      list += byte == '|' ? '\0' : byte;
    }
  }
  list.append(2, '\0');
  return list;
}

// The text ends at the first pair of zero bytes. With no zero inside it, it is one full path.
// Otherwise the first part is the folder and each later part is a file name in it:
// "C:\Docs\0a.pdf\0b.pdf" gives "C:\Docs\a.pdf", CRLF, "C:\Docs\b.pdf". A root folder such as
// "C:\" gets no second backslash.
std::string JoinOpenFileSelection(const std::vector<char>& buffer) {
  size_t end = 0;
  while (end + 1 < buffer.size() && !(buffer[end] == 0 && buffer[end + 1] == 0)) ++end;
  std::string text(buffer.data(), end);
  size_t cut = text.find('\0');
  if (cut == std::string::npos) return text;
  std::string folder = text.substr(0, cut);
  if (!EndsWithBackslash(folder)) folder += '\\';
  std::string joined;
  for (size_t start = cut + 1; start <= text.size();) {
    size_t next = text.find('\0', start);
    if (next == std::string::npos) next = text.size();
    if (!joined.empty()) joined += "\r\n";
    joined += folder + text.substr(start, next - start);
    start = next + 1;
  }
  return joined;
}

// The current folder is read before the dialog runs. It is put back after a successful selection
// unless keepCurrentFolder is set. With no initialFolder, the dialog starts in that saved folder.
// A cancel or an error returns an empty string before the folder is put back.
std::string OpenFilesDialog(HWND owner, const std::string& title, const std::string& filter,
                            std::optional<std::string> initialFolder, bool keepCurrentFolder) {
  std::string saved = CurrentDirectory();
  std::string list = BuildOpenFileFilter(filter);
  std::string initial = initialFolder ? *initialFolder : saved;
  std::vector<char> files(kOpenFileBufferSize, 0);
  std::vector<char> fileTitle(kOpenFileBufferSize, 0);
  OPENFILENAMEA record{};
  record.lStructSize = kOpenFileRecordSize;
  record.hwndOwner = owner;
  record.lpstrFilter = list.c_str();
  record.lpstrFile = files.data();
  record.nMaxFile = kOpenFileBufferSize;
  record.lpstrFileTitle = fileTitle.data();
  record.nMaxFileTitle = kOpenFileBufferSize;
  record.lpstrInitialDir = initial.c_str();
  record.lpstrTitle = title.c_str();
  record.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  if (!GetOpenFileNameA(&record)) return "";
  std::string selection = JoinOpenFileSelection(files);
  if (!keepCurrentFolder) SetCurrentDirectoryA(saved.c_str());
  return selection;
}
