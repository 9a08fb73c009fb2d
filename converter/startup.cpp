#include "converter/startup.h"

#include "build_settings.h"
#include "controls/image_codec.h"
#include "controls/loading_dialog.h"
#include "converter/globals.h"
#include "converter/handlers.h"
#include "forms/forms.h"
#include "foundation/http.h"
#include "foundation/json_parser.h"
#include "foundation/machine_id.h"
#include "foundation/process.h"
#include "foundation/startup_reply.h"
#include "runtime/runtime.h"

namespace {

// A first window that does not load would leave a message loop with no window to end it.
FormRef LoadFirstWindow(const FormDef& def) {
  FormRef form = LoadForm(def);
  if (!form) RuntimeError(LastLoadError());
  return form;
}

}  // namespace

int ProgramEntry() {
  CreateGlobalObjects();
  SetExitRoutine(ExitCallback);
  InitLoadingDialogModule();
  InitUtilityModule();
  InitImageCodecModule();
  RegisterConverterHandlers();
  RunStartup();
  RunMessageLoop();
  return 0;
}

void ExitCallback() {
  DestroyGlobalObjects();
  FreeJsonConstantCache();
}

int RunStartup() {
  ProductName = QH_PRODUCT_NAME_TEXT;
  CodeName = "pagecast";
  ProgramVersion = "2.5";
  SiteBaseUrl = ServiceBaseAddress();
  ProductPageUrl = SiteBaseUrl + CodeName + "/";

  std::string reply = QueryService(StartupQueryUrl(SiteBaseUrl, CodeName, ProgramVersion, GetMachineId()));
  ReadStartupReply(reply, *StartupReply);
  switch (ChooseFirstWindow(StartupReply->GetTextA(QH_UPDATE_FLAG_MEMBER))) {
    case FirstWindow::Update:
      UpdateWindowRef = LoadFirstWindow(UpdateWindowForm());
      break;
    case FirstWindow::Main:
      MainWindowRef = LoadFirstWindow(MainWindowForm());
      break;
    case FirstWindow::MainAndProductPage:
      MainWindowRef = LoadFirstWindow(MainWindowForm());
      ShellOpen(ProductPageUrl);
      break;
  }
  return 0;
}

std::string StartupQueryUrl(const std::string& siteBaseUrl, const std::string& codeName, const std::string& version,
                            const std::string& machineId) {
  return siteBaseUrl + QH_STARTUP_QUERY_PATH + "?" + QH_QUERY_KEY_CODE_NAME + "=" + codeName + "&" +
         QH_QUERY_KEY_VERSION + "=" + version + "&" + QH_QUERY_KEY_MACHINE_ID + "=" + machineId;
}

std::string QueryService(const std::string& queryUrl) {
  // The reply decides what the program downloads and runs: it is taken only from the service whose
  // certificate the system checked.
  return IsHttpsAddress(queryUrl) ? HttpGetText(queryUrl) : std::string();
}

void ReadStartupReply(const std::string& reply, JsonDocument& document) {
  // Whatever a failed parse left behind must not read as members later.
  if (!document.ParseA(DecodeStartupReply(reply))) document.Clear();
}

FirstWindow ChooseFirstWindow(const std::string& updateFlag) {
  if (updateFlag.empty()) return FirstWindow::MainAndProductPage;
  return updateFlag == "1" ? FirstWindow::Update : FirstWindow::Main;
}
