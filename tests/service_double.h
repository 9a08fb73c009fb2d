// The maker's service as tests need it: a loopback HTTP server, reached over HTTPS, that answers the converter's
// start-up query with a scripted reply and serves any other files a test gives it, and the check
// that a query carries the code name, version and machine identifier under their keys, in order.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/test_http_server.h"

// What the service answers the start-up query with.
struct ServiceAnswer {
  int status = 200;
  std::string body;   // sent as it is
  std::string extraHeaderLines;

  // A JSON text (UTF-8) encoded as the service encodes its replies.
  static ServiceAnswer Json(const std::string& utf8Json);
  // {"<flag member>": flag}, the flag as a JSON text.
  static ServiceAnswer Flag(const std::string& flag);
  // An update offer: the flag "1" with the offered version, the package address and the forced-update flag.
  static ServiceAnswer UpdateOffer(const std::string& version, const std::string& packageUrl,
                                   const std::string& forceUpdate);
  // Status and body exactly as given (not encoded).
  static ServiceAnswer Raw(int status, const std::string& body);
  // A redirect (302) to the address.
  static ServiceAnswer Redirect(const std::string& location);
};

class ServiceDouble {
 public:
  explicit ServiceDouble(ServiceAnswer answer);
  // The base address the converter's test build is given: "https://localhost:<front port>/~<port>/",
  // through the test bed's TLS front with the tests' own certificate authority ("" when the front
  // does not run).
  std::string BaseAddress() const;
  // The same server over plain HTTP: "http://127.0.0.1:<port>/".
  std::string PlainBaseAddress() const;
  // Replaces the answer; for one that names this server's own address, such as an update offer
  // whose package it serves (HttpsUrl(service.server(), "/pack.zip") reaches it over HTTPS).
  void SetAnswer(ServiceAnswer answer);
  // Serves body under the path below the base address (for example an update package).
  void AddFile(const std::string& path, const std::string& body, const std::string& extraHeaderLines = "");
  // The same with a response scripted in full (sent in slow pieces, cut off, ...).
  void AddResponse(const std::string& path, ScriptedResponse response);
  std::vector<ReceivedRequest> StartupQueries() const;
  std::vector<ReceivedRequest> Requests() const { return server_.Requests(); }
  const TestHttpServer& server() const { return server_; }

 private:
  ScriptedResponse Answer(const ReceivedRequest& request);

  ServiceAnswer answer_;
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedResponse> files_;
  TestHttpServer server_;
};

// The path of a request line ("/ext/startup.php?a=b" of "GET /ext/startup.php?a=b HTTP/1.1").
std::string RequestTarget(const ReceivedRequest& request);
// "" when the request is a GET of the start-up query whose parameters are exactly the code name,
// the version and the machine identifier under their keys in this order; else what differs.
std::string CheckStartupQuery(const ReceivedRequest& request, const std::string& codeName, const std::string& version,
                              const std::string& machineId);
