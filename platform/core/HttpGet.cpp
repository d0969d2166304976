#include "platform/core/HttpGet.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

void InitCurlOnce() {
  static const bool initialised = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)initialised;
}

struct Transfer {
  CURL* handle;
  const HttpBodySink* sink;
  long requiredStatus;
  bool badStatus = false;
  bool sinkFailed = false;
  std::uint64_t bytes = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Redirect bodies never get here; this is the final response, so its
  // status decides whether the body is wanted at all.
  long status = 0;
  curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != transfer->requiredStatus) {
    transfer->badStatus = true;
    return 0;
  }
  if (!(*transfer->sink)(std::string_view(data, length))) {
    transfer->sinkFailed = true;
    return 0;
  }
  transfer->bytes += length;
  return length;
}

HttpGetResult::Outcome OutcomeOf(CURLcode code) {
  switch (code) {
    case CURLE_OK: return HttpGetResult::Outcome::Complete;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpGetResult::Outcome::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT: return HttpGetResult::Outcome::TimedOut;
    default: return HttpGetResult::Outcome::TransferFailed;
  }
}

}  // namespace

HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options, const HttpBodySink& sink) {
  InitCurlOnce();
  HttpGetResult result;
  CurlEasy curl(curl_easy_init());
  if (!curl) {
    result.detail = "the HTTP library could not start a transfer";
    return result;
  }
  CURL* h = curl.get();
  Transfer transfer{h, &sink, options.requiredStatus};
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Large reads from the socket. The sink still gets the body in pieces of
  // at most CURL_MAX_WRITE_SIZE (16 KiB), whatever this size is.
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  result.bytes = transfer.bytes;

  if (transfer.badStatus || (code == CURLE_OK && result.status != options.requiredStatus)) {
    result.outcome = HttpGetResult::Outcome::BadStatus;
  } else if (transfer.sinkFailed) {
    result.outcome = HttpGetResult::Outcome::SinkFailed;
  } else {
    result.outcome = OutcomeOf(code);
  }
  if (code != CURLE_OK) result.detail = errorText[0] ? errorText : curl_easy_strerror(code);
  return result;
}
