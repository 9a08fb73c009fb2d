// The images-to-PDF window: its list of PNG and JPEG files (AddedImagePaths mirrors the listed
// paths, so that a path is listed once), the list's menu with moves, the page settings and the
// output folder. The run of 开始执行 is in image_to_pdf_run.h.
#pragma once

#include <string>

enum ImageListColumn { ImageColPath = 0, ImageColDisplayPath = 1, ImageColSize = 2, ImageColStatus = 3 };

void RegisterImageToPdfWindowHandlers();

// Paths joined by CR LF; each goes to AddImageFileToList in order.
void AddImagesFromText(const std::string& text);
// Lists a path that is not listed yet and ends in .jpg, .jpeg or .png (in any letter case).
void AddImageFileToList(const std::string& path);
// The drop targets' callback: the address of a dropped path, code page 936, zero-terminated.
void ImageFilesDropped(const void* path);
void AddDroppedImages(const std::string& path);
// The list's menu for its current row, with the moves that row can make.
void ShowImageListMenu();
// "禁止" while a run works, "正常" otherwise; any other text changes nothing.
void SetImageRunButtons(const std::string& state);
