/*
 * Serves a scripted start-up answer and test files from one TestHttpServer whose handler is
 * Answer. A target that begins with the query path and '?' gets the current answer_, other targets
 * are looked up exactly in files_, and the rest get 404. mutex_ guards both because the handler
 * runs on the server's connection threads while tests change them.
 */
#include "tests/service_double.h"

#include "build_settings.h"
#include "tests/service_reply.h"

namespace {

const std::string kQueryPath = std::string("/") + QH_STARTUP_QUERY_PATH;

std::string JsonText(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

ServiceAnswer ServiceAnswer::Json(const std::string& utf8Json) { return {200, EncodeServiceReply(utf8Json), ""}; }

ServiceAnswer ServiceAnswer::Flag(const std::string& flag) {
  // The flag is inserted as given, so a string flag must come with its quotes.
  return Json("{" + JsonText(QH_UPDATE_FLAG_MEMBER) + ":" + flag + "}");
}

ServiceAnswer ServiceAnswer::UpdateOffer(const std::string& version, const std::string& packageUrl,
                                         const std::string& forceUpdate) {
  // Version, address and forced flag go between quotes without any escaping.
  return Json("{" + JsonText(QH_UPDATE_FLAG_MEMBER) + ":\"1\",\"ver\":" + JsonText(version) +
              ",\"updateurl\":" + JsonText(packageUrl) + ",\"forceupdate\":" + JsonText(forceUpdate) + "}");
}

ServiceAnswer ServiceAnswer::Raw(int status, const std::string& body) { return {status, body, ""}; }

// The header line ends with CRLF as Reply expects of extra lines; the empty body gives
// Content-Length 0.
ServiceAnswer ServiceAnswer::Redirect(const std::string& location) { return {302, "", "Location: " + location + "\r\n"}; }

// server_ is declared after answer_, mutex_ and files_, so it starts after them and is destroyed
// first, joining its threads while they still exist.
ServiceDouble::ServiceDouble(ServiceAnswer answer)
    : answer_(std::move(answer)), server_([this](const ReceivedRequest& request) { return Answer(request); }) {}

std::string ServiceDouble::BaseAddress() const { return HttpsUrl(server_, "/"); }

std::string ServiceDouble::PlainBaseAddress() const { return server_.Url("/"); }

void ServiceDouble::SetAnswer(ServiceAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = std::move(answer);
}

void ServiceDouble::AddFile(const std::string& path, const std::string& body, const std::string& extraHeaderLines) {
  AddResponse(path, Reply(200, body, extraHeaderLines));
}

void ServiceDouble::AddResponse(const std::string& path, ScriptedResponse response) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_["/" + path] = std::move(response);
}

std::vector<ReceivedRequest> ServiceDouble::StartupQueries() const {
  std::vector<ReceivedRequest> queries;
  for (const ReceivedRequest& request : server_.Requests()) {
    // A request to the bare query path without '?' is not counted here and is answered from
    // files_.
    if (RequestTarget(request).rfind(kQueryPath + "?", 0) == 0) queries.push_back(request);
  }
  return queries;
}

ScriptedResponse ServiceDouble::Answer(const ReceivedRequest& request) {
  std::string target = RequestTarget(request);
  std::lock_guard<std::mutex> lock(mutex_);
  if (target.rfind(kQueryPath + "?", 0) == 0) return Reply(answer_.status, answer_.body, answer_.extraHeaderLines);
  auto found = files_.find(target);
  return found == files_.end() ? Reply(404, "") : found->second;
}

std::string RequestTarget(const ReceivedRequest& request) {
  size_t start = request.requestLine.find(' ');
  size_t end = request.requestLine.rfind(' ');
  // A request line with fewer than two spaces gives an empty target.
  if (start == std::string::npos || end <= start) return "";
  return request.requestLine.substr(start + 1, end - start - 1);
}

std::string CheckStartupQuery(const ReceivedRequest& request, const std::string& codeName, const std::string& version,
                              const std::string& machineId) {
  if (request.requestLine.rfind("GET ", 0) != 0) return "not a GET: " + request.requestLine;
  std::string target = RequestTarget(request);
  // The values are concatenated unencoded, so callers pass them as they appear in the URL.
  std::string expected = kQueryPath + "?" + QH_QUERY_KEY_CODE_NAME + "=" + codeName + "&" + QH_QUERY_KEY_VERSION +
                         "=" + version + "&" + QH_QUERY_KEY_MACHINE_ID + "=" + machineId;
  return target == expected ? "" : "query " + target + " instead of " + expected;
}
