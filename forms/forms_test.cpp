/*
 * Checks the form definitions in forms.h: each loads with every handler it names bound to a no-op,
 * then its controls are found by name with their ids. Other checks compare captions and sizes with
 * a table, look at the start/stop button pair on the two conversion forms, and confirm that each
 * picture resource a control names is embedded. Handlers are cleared before each load, so one form
 * cannot pass on the strength of another form's registrations.
 */
#include "forms/forms.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/picture.h"
#include "runtime/runtime.h"

namespace {

// A do-nothing handler, so that every name a form binds resolves when it loads.
void Ignore(Event&) {}

// Gathers the names from the form, each control and each menu item; the set keeps a name shared by
// several bindings only once.
std::set<std::string> HandlerNames(const FormDef& def) {
  std::set<std::string> names;
  for (const Binding& binding : def.events) names.insert(binding.handler);
  for (const ControlDef& control : def.controls) {
    for (const Binding& binding : control.events) names.insert(binding.handler);
  }
  for (const MenuDef& menu : def.menus) {
    for (const MenuItemDef& item : menu.items) {
      for (const Binding& binding : item.events) names.insert(binding.handler);
    }
  }
  return names;
}

}  // namespace

// Every form loads once every handler it names exists: containers exist, ids and names are unique.
TEST(Forms, EveryFormLoads) {
  for (const FormDef* def : AllForms()) {
    ClearHandlers();
    for (const std::string& name : HandlerNames(*def)) RegisterHandler(name, Ignore);
    FormRef form = LoadForm(*def);
    ASSERT_TRUE(form) << def->name << ": " << LastLoadError();
    for (const ControlDef& control : def->controls) {
      Ctl found = Control(form, control.name);
      EXPECT_EQ(found.id, control.id) << def->name << "." << control.name;
      // Timers are controls without a window of their own.
      if (control.kind != ControlKind::Timer) {
        EXPECT_NE(ControlWindow(found), nullptr) << control.name;
      }
    }
    // Each form is destroyed before the next is loaded, so forms do not pile up across the loop.
    DestroyForm(form);
  }
}

TEST(Forms, WindowSizesAndCaptionsAreTheDesignOnes) {
  struct Expected {
    const FormDef& def;
    const char* caption;
    int width, height;
  } table[] = {
      {MainWindowForm(), "青禾PDF转换器", 1090, 718},
      {UpdateWindowForm(), "更新升级", 572, 276},
      {PdfPasswordDialogForm(), "该PDF为加密文档，请输入PDF密码！", 380, 231},
      {PromptDialogForm(), "提示信息", 420, 210},
      {InstallerMainWindowForm(), "青禾安装程序", 600, 470},
  };
  for (const auto& e : table) {
    EXPECT_EQ(e.def.caption, e.caption);
    EXPECT_EQ(e.def.width, e.width) << e.caption;
    EXPECT_EQ(e.def.height, e.height) << e.caption;
  }
  EXPECT_EQ(PdfToImageWindowForm().tag, "QingHeUI");
  EXPECT_EQ(PdfPasswordDialogForm().tag, "QingHeUI");
}

TEST(Forms, OverlappedRunButtonsStartWithStartOnTop) {
  for (const FormDef* def : {&PdfToImageWindowForm(), &ImageToPdfWindowForm()}) {
    ClearHandlers();
    for (const std::string& name : HandlerNames(*def)) RegisterHandler(name, Ignore);
    FormRef form = LoadForm(*def);
    ASSERT_TRUE(form);
    HWND window = FormWindow(form);
    // At client point (700,540) the two buttons overlap; the visible child found there must be the
    // start button.
    EXPECT_EQ(ChildWindowFromPointEx(window, POINT{700, 540}, CWP_SKIPINVISIBLE),
              ControlWindow(Control(form, "开始执行")));
    EXPECT_TRUE(IsEnabled(Control(form, "开始执行")));
    EXPECT_FALSE(IsEnabled(Control(form, "停止执行")));
    DestroyForm(form);
  }
}

TEST(Forms, EveryPictureTheFormsNameIsEmbedded) {
  for (const FormDef* def : AllForms()) {
    for (const ControlDef& control : def->controls) {
      for (const std::string& picture : control.pictures) {
        EXPECT_NE(Picture::FromResource(picture), nullptr) << def->name << "." << control.name << ": " << picture;
      }
    }
  }
  // These resources are not listed in any control's pictures, so they are checked here by name.
  for (const char* extra : {"NAV_SELECTED", "LOGO_32", "NAV_ICON_PDF2IMAGE", "NAV_ICON_IMAGE2PDF", "NAV_ICON_PDF2PDF"}) {
    EXPECT_NE(Picture::FromResource(extra), nullptr) << extra;
  }
}
