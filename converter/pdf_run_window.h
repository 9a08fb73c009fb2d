// The PDF run behind 开始执行 and 停止执行 of the PDF job window: the rows not yet converted, one
// after another, each marked "转换成功" or "转换失败". Each row is converted on a worker thread
// while the UI thread goes on taking window messages, so the list may change under the run: it
// follows rows by their identity, never by index. 停止执行 ends the run: the row at work gives up
// with nothing of its own left and waits again ("等待处理"), no further row starts, and the buttons
// come back once the run has ended.
#pragma once

#include <string>

void RegisterPdfRunHandlers();

// "禁止" disables the list's buttons and enables 停止执行; "正常" the reverse; other texts nothing.
void SetPdfRunButtons(const std::string& state);
// Converts the row in the mode ("pdf2image" or "pdf2pdf") and writes its status.
void ConvertPdfRow(int row, const std::string& mode);
// The resolution the quality box chooses.
int GetImageDpi();
