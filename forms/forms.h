// The window definitions of the converter and the installer, one file each.
#pragma once

#include "runtime/form_def.h"

const FormDef& MainWindowForm();
const FormDef& UpdateWindowForm();
const FormDef& PdfToImageWindowForm();
const FormDef& ImageToPdfWindowForm();
const FormDef& PdfPasswordDialogForm();
const FormDef& InstallerMainWindowForm();
const FormDef& PromptDialogForm();

// Every form, for checks that must cover all of them.
std::vector<const FormDef*> AllForms();
