// Handing work to other programs: shell open and run, running a program hidden with its output
// captured, and letting pending user input run while a long operation holds the UI thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"

// The handles a child may inherit (one or two, each made inheritable), as a process attribute:
// without it a child inherits every inheritable handle of this program (a pipe or file another
// thread opened for its own child), which then stays open for as long as the child runs.
class InheritedHandles {
 public:
  InheritedHandles(HANDLE first, HANDLE second) : handles_{first, second} {
    count_ = second && second != first ? 2 : 1;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_, count_ * sizeof(HANDLE),
                                   nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~InheritedHandles() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  HANDLE handles_[2];
  size_t count_ = 1;
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Called with each chunk a captured child wrote (zero-terminated, valid only during the call), the
// caller's value and 0. Any answer but 0 ends the capture; the child then runs on by itself unless
// it was placed in a job (below).
using OutputChunkCallback = int (*)(const char* chunk, LONG_PTR value, LONG_PTR reserved);

// Show modes of RunFile; any other value shows a normal window.
enum RunFileShowMode { kShowNormal = 0, kShowHidden = 1, kShowMinimizedNoActivate = 2, kShowMaximized = 3 };

// Opens a document, folder or web address with its associated program. True when the shell
// accepted it.
bool ShellOpen(const std::string& target);
// Starts a file through the shell. False when the shell could not start it.
bool RunFile(const std::string& file, const std::string& parameters = "", int showMode = kShowNormal);
// Has the desktop's shell start a file, as if the user opened it there: the program runs in the
// signed-in user's own session without elevation, whatever rights the caller has. False when no
// desktop shell took the request; whether the program then starts is not known.
bool RunFileAsDesktopUser(const std::string& file);
// The same for a web address (http or https only): the browser runs as the signed-in user. False
// for any other address, or when no desktop shell took the request.
bool OpenWebAddressAsDesktopUser(const std::string& address);
int ShowModeToWindowState(int showMode);

// Runs program (a full path, never searched for) hidden with arguments, and returns everything it
// wrote to standard output and standard error in the order read; "" when it could not start. The
// capture also ends when this program is ending (a quit message waits). With a job the child is
// placed in it before it runs a single instruction; a job that refuses it (nesting not allowed)
// leaves the child running outside it.
std::string RunAndCapture(const std::string& program, const std::string& arguments,
                          OutputChunkCallback callback = nullptr, LONG_PTR callbackValue = 0,
                          HANDLE job = nullptr);
// A job that ends every process in it when its last handle closes, this program's own end included:
// the owner's children never outlive it. Empty when it could not be made.
UniqueHandle CreateKillOnCloseJob();
// One argument quoted so that the standard Windows command-line rules give it back unchanged; for
// outside text (paths, passwords) put on a command line.
std::string QuoteArgument(const std::string& argument);

// Processes the thread's pending window messages when mouse or keyboard input waits.
void DoEventsIfInputPending();
