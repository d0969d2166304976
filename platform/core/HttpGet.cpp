#include "platform/core/HttpGet.h"

#include <memory>

#include "platform/core/CurlLibrary.h"

namespace {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { CurlLibrary::Get()->easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct Transfer {
  const CurlLibrary* curl;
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
  transfer->curl->easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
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
  HttpGetResult result;
  const CurlLibrary* lib = CurlLibrary::Get();
  if (!lib) {
    result.detail = "the HTTP library could not be loaded: " + CurlLibrary::Error();
    return result;
  }
  CurlEasy curl(lib->easy_init());
  if (!curl) {
    result.detail = "the HTTP library could not start a transfer";
    return result;
  }
  CURL* h = curl.get();
  Transfer transfer{lib, h, &sink, options.requiredStatus};
  char errorText[CURL_ERROR_SIZE] = {};

  lib->easy_setopt(h, CURLOPT_URL, url.c_str());
  lib->easy_setopt(h, CURLOPT_HTTPGET, 1L);
  lib->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
  lib->easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
  lib->easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  lib->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
  lib->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
  lib->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Large reads from the socket. The sink still gets the body in pieces of
  // at most CURL_MAX_WRITE_SIZE (16 KiB), whatever this size is.
  lib->easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
  lib->easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  lib->easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  lib->easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = lib->easy_perform(h);
  lib->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  result.bytes = transfer.bytes;

  if (transfer.badStatus || (code == CURLE_OK && result.status != options.requiredStatus)) {
    result.outcome = HttpGetResult::Outcome::BadStatus;
  } else if (transfer.sinkFailed) {
    result.outcome = HttpGetResult::Outcome::SinkFailed;
  } else {
    result.outcome = OutcomeOf(code);
  }
  if (code != CURLE_OK) result.detail = errorText[0] ? errorText : lib->easy_strerror(code);
  return result;
}
