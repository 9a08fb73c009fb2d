// The dialog that asks for the password of one encrypted PDF. It only collects a non-empty text
// and hands it over in EnteredPdfPassword; whether the password is right is the caller's test.
#pragma once

void RegisterPdfPasswordDialogHandlers();
