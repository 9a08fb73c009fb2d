// The service double the converter's tests stand on: what it answers, and its check of the query.
#include "tests/service_double.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "converter/startup.h"
#include "foundation/http.h"
#include "foundation/json_document.h"
#include "foundation/startup_reply.h"

// The answer is encoded the way the real service sends it, so DecodeStartupReply must undo it
// before the parse succeeds. SetAnswer changes the reply between two queries of the same double.
// The offered package address points back at a file the double serves itself.
TEST(ServiceDouble, AnswersTheStartupQueryEncodedAndServesItsFiles) {
  ServiceDouble service(ServiceAnswer::Flag("\"0\""));
  std::string query = StartupQueryUrl(service.BaseAddress(), "pagecast", "2.5", "ID");
  JsonDocument reply;
  ASSERT_TRUE(reply.ParseA(DecodeStartupReply(HttpGetText(query))));
  EXPECT_EQ(reply.GetTextA(QH_UPDATE_FLAG_MEMBER), "0");

  service.AddFile("pack.zip", "PK");
  service.SetAnswer(ServiceAnswer::UpdateOffer("2.6", service.BaseAddress() + "pack.zip", "1"));
  ASSERT_TRUE(reply.ParseA(DecodeStartupReply(HttpGetText(query))));
  EXPECT_EQ(reply.GetTextA(QH_UPDATE_FLAG_MEMBER), "1");
  EXPECT_EQ(reply.GetTextA("ver"), "2.6");
  EXPECT_EQ(reply.GetTextA("forceupdate"), "1");
  EXPECT_EQ(HttpGetText(reply.GetTextA("updateurl")), "PK");
  // A file that was never added comes back as "" rather than as an error page.
  EXPECT_EQ(HttpGetText(service.BaseAddress() + "missing.zip"), "");
  // Two of the four requests are startup queries; the other two fetch pack.zip and missing.zip.
  EXPECT_EQ(service.StartupQueries().size(), 2u);
  EXPECT_EQ(service.Requests().size(), 4u);
}

// CheckStartupQuery returns an empty text only when the request matches. Each failing case differs
// from the first in one way: key order, a missing key, an extra key, another machine value, or
// another method.
TEST(ServiceDouble, QueryCheckWantsTheThreeKeysInOrder) {
  const std::string path = std::string("/") + QH_STARTUP_QUERY_PATH + "?";
  const std::string code = std::string(QH_QUERY_KEY_CODE_NAME) + "=pagecast";
  const std::string version = std::string(QH_QUERY_KEY_VERSION) + "=2.5";
  const std::string machine = std::string(QH_QUERY_KEY_MACHINE_ID) + "=ID";
  struct Case {
    std::string requestLine;
    bool passes;
  } cases[] = {
      {"GET " + path + code + "&" + version + "&" + machine + " HTTP/1.1", true},
      {"GET " + path + version + "&" + code + "&" + machine + " HTTP/1.1", false},
      {"GET " + path + code + "&" + machine + "&" + version + " HTTP/1.1", false},
      {"GET " + path + code + "&" + version + " HTTP/1.1", false},
      {"GET " + path + code + "&" + version + "&" + machine + "&x=1 HTTP/1.1", false},
      {"GET " + path + code + "&" + version + "&" + std::string(QH_QUERY_KEY_MACHINE_ID) + "=OTHER HTTP/1.1", false},
      {"POST " + path + code + "&" + version + "&" + machine + " HTTP/1.1", false},
  };
  for (const Case& c : cases) {
    // Only the request line is filled; the check is expected to look at nothing else.
    ReceivedRequest request;
    request.requestLine = c.requestLine;
    EXPECT_EQ(CheckStartupQuery(request, "pagecast", "2.5", "ID").empty(), c.passes) << c.requestLine;
  }
}
