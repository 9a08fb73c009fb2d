/*
 * Tests the parts of startup that need no window: how the query address is built, how a service
 * reply is read into a document, and which first window a flag selects. The test program has to
 * define ServiceBaseAddress itself, because startup.h leaves it to each program that links the
 * converter.
 */
#include "converter/startup.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "tests/service_reply.h"
#include "tests/utf8_text.h"

// The unit tests' program supplies the service address the converter library asks its program for.
std::string ServiceBaseAddress() { return "https://127.0.0.1:1/"; }

// The keys come in the order code name, version, machine identifier, which is the only order the
// service double's check accepts.
TEST(StartupQuery, JoinsBasePathAndTheThreeKeysInOrder) {
  EXPECT_EQ(StartupQueryUrl("http://svc.example/", "pagecast", "2.5", "A1B2"),
            std::string("http://svc.example/") + QH_STARTUP_QUERY_PATH + "?" + QH_QUERY_KEY_CODE_NAME +
                "=pagecast&" + QH_QUERY_KEY_VERSION + "=2.5&" + QH_QUERY_KEY_MACHINE_ID + "=A1B2");
  // An empty machine identifier still leaves its key in place.
  std::string noMachine = StartupQueryUrl("http://svc.example/", "pagecast", "2.5", "");
  // The tail taken is the key plus two characters, for the "&" before it and the "=" after it;
  // with a key "m", the last three characters must be "&m=".
  EXPECT_EQ(noMachine.substr(noMachine.size() - std::string(QH_QUERY_KEY_MACHINE_ID).size() - 2),
            std::string("&") + QH_QUERY_KEY_MACHINE_ID + "=");
}

// Numbers and booleans read back as their text ("1", "true"), while null, object and array values
// read as "". A reply that is not encoded, not UTF-8, outside code page 936, or not whole JSON
// leaves no root and an empty flag.
TEST(ReadStartupReply, KeepsOnlyRepliesThatDecodeAndParse) {
  const std::string flag = QH_UPDATE_FLAG_MEMBER;
  struct Case {
    const char* what;
    std::string reply;
    bool root;
    std::string flag;
  } cases[] = {
      {"text flag 1", EncodeServiceReply("{\"" + flag + "\":\"1\",\"ver\":\"2.6\"}"), true, "1"},
      {"number flag 1", EncodeServiceReply("{\"" + flag + "\":1}"), true, "1"},
      {"flag 0", EncodeServiceReply("{\"" + flag + "\":\"0\"}"), true, "0"},
      {"flag 2", EncodeServiceReply("{\"" + flag + "\":2}"), true, "2"},
      {"boolean flag", EncodeServiceReply("{\"" + flag + "\":true}"), true, "true"},
      {"no flag", EncodeServiceReply("{\"ver\":\"2.6\"}"), true, ""},
      {"null flag", EncodeServiceReply("{\"" + flag + "\":null}"), true, ""},
      {"object flag", EncodeServiceReply("{\"" + flag + "\":{\"a\":\"1\"}}"), true, ""},
      {"array flag", EncodeServiceReply("{\"" + flag + "\":[\"1\"]}"), true, ""},
      {"Chinese text", EncodeServiceReply(Utf8(u8"{\"msg\":\"新版本\",\"") + flag + "\":\"0\"}"), true, "0"},
      {"not JSON", EncodeServiceReply("update=1"), false, ""},
      {"cut off after the flag", EncodeServiceReply("{\"" + flag + "\":\"1\",\"ver\":"), false, ""},
      {"not UTF-8", EncodeServiceReply("{\"" + flag + "\":\"1\",\"x\":\"\xFF\"}"), false, ""},
      {"outside code page 936", EncodeServiceReply("{\"" + flag + "\":\"1\",\"x\":\"\xE0\xB8\x81\"}"), false, ""},
      {"not encoded", "<html>500</html>", false, ""},
      {"empty", "", false, ""},
  };
  // Each case gets a new document, so a root left by an earlier case cannot make a later failure
  // look like success.
  for (const Case& c : cases) {
    JsonDocument document;
    ReadStartupReply(c.reply, document);
    EXPECT_EQ(document.GetRootNode() != nullptr, c.root) << c.what;
    EXPECT_EQ(document.GetTextA(flag), c.flag) << c.what;
  }
}

// Only the exact text "1" selects the update window. "01" and " 1" show that the flag is neither
// trimmed nor read as a number, and only an empty flag also opens the product page.
TEST(ChooseFirstWindow, OnlyFlagOneAsksForTheUpdateWindow) {
  struct Case {
    const char* flag;
    FirstWindow window;
  } cases[] = {
      {"", FirstWindow::MainAndProductPage}, {"1", FirstWindow::Update}, {"0", FirstWindow::Main},
      {"2", FirstWindow::Main},  {"true", FirstWindow::Main},  {"01", FirstWindow::Main},
      {" 1", FirstWindow::Main},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseFirstWindow(c.flag), c.window) << c.flag;
}
