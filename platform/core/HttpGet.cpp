/*
 * Runs one HTTP or HTTPS GET through the libcurl loaded by CurlLibrary. OnBody and OnProgress
 * share a Transfer record on the stack with HttpGet; when one of them stops the transfer it sets a
 * flag there saying why. After the transfer, those flags and curl's result code are turned into
 * one outcome, checked in a fixed order.
 */
#include "platform/core/HttpGet.h"

#include <memory>

#include "platform/core/CurlLibrary.h"

namespace {

struct CurlEasyDeleter {
  // A CurlEasy exists only once HttpGet got the library, and Get returns the same cached library
  // each time.
  void operator()(CURL* handle) const { CurlLibrary::Get()->easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// Shared by the callbacks and HttpGet for the length of one transfer; each flag records why a
// callback stopped it, and bytes counts the body the sink accepted.
struct Transfer {
  const CurlLibrary* curl;
  CURL* handle;
  const HttpBodySink* sink;
  const HttpProgressSink* progress;
  long requiredStatus;
  std::uint64_t maxBodyBytes;
  bool badStatus = false;
  bool sinkFailed = false;
  bool tooLarge = false;
  bool cancelled = false;
  std::uint64_t bytes = 0;
};

long StatusOf(const Transfer& transfer) {
  long status = 0;
  // The code is 0 while no response has been received.
  transfer.curl->easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Redirect bodies never get here; this is the final response, so its
  // status decides whether the body is wanted at all.
  if (StatusOf(*transfer) != transfer->requiredStatus) {
    transfer->badStatus = true;
    // Returning fewer bytes than given makes curl stop the transfer with a write error; the flag
    // keeps the real reason.
    return 0;
  }
  // The announced length was checked before the body; this catches a body
  // without one, or one that runs past what it announced.
  if (transfer->maxBodyBytes && transfer->bytes + length > transfer->maxBodyBytes) {
    transfer->tooLarge = true;
    return 0;
  }
  if (!(*transfer->sink)(std::string_view(data, length))) {
    transfer->sinkFailed = true;
    return 0;
  }
  // Counted only once the sink accepted the piece.
  transfer->bytes += length;
  return length;
}

int OnProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // Without a progress sink the transfer just goes on.
  if (!*transfer->progress) return 0;
  HttpProgress progress;
  progress.received = transfer->bytes;
  // The length of a redirect's or an error's body is no length of ours.
  if (total > 0 && StatusOf(*transfer) == transfer->requiredStatus) {
    progress.total = static_cast<std::uint64_t>(total);
  }
  if ((*transfer->progress)(progress)) return 0;
  transfer->cancelled = true;
  // A nonzero return makes curl stop the transfer.
  return 1;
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

HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options, const HttpBodySink& sink,
                      const HttpProgressSink& progress) {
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
  // The record and the error buffer below can live on the stack, since curl uses them only inside
  // easy_perform.
  Transfer transfer{lib, h, &sink, &progress, options.requiredStatus, options.maxBodyBytes};
  // Zeroed, so it reads as empty when curl writes nothing into it.
  char errorText[CURL_ERROR_SIZE] = {};

  lib->easy_setopt(h, CURLOPT_URL, url.c_str());
  lib->easy_setopt(h, CURLOPT_HTTPGET, 1L);
  // Only HTTP and HTTPS are allowed, for the first request and every redirect.
  lib->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
  lib->easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
  lib->easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  lib->easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
  lib->easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
  // Keeps curl from using signals for its timeouts, which the rest of a threaded program may not
  // expect.
  lib->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Large reads from the socket. The sink still gets the body in pieces of
  // at most CURL_MAX_WRITE_SIZE (16 KiB), whatever this size is.
  lib->easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
  lib->easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  lib->easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  lib->easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  lib->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  lib->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  lib->easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  if (options.maxBodyBytes) {
    // Refuses a response whose announced length is over the limit before its body.
    lib->easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  }

  const CURLcode code = lib->easy_perform(h);
  // The status of the last response, after any redirects.
  lib->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  result.bytes = transfer.bytes;

  const bool announcedTooLarge = code == CURLE_FILESIZE_EXCEEDED;
  // A wrong status comes first: stopping on it also shows as a write error. A 404 whose announced
  // length is over the limit is reported as BadStatus, not TooLarge.
  if (transfer.badStatus ||
      ((code == CURLE_OK || announcedTooLarge) && result.status != options.requiredStatus)) {
    result.outcome = HttpGetResult::Outcome::BadStatus;
  } else if (transfer.tooLarge || announcedTooLarge) {
    result.outcome = HttpGetResult::Outcome::TooLarge;
  } else if (transfer.cancelled) {
    result.outcome = HttpGetResult::Outcome::Cancelled;
  } else if (transfer.sinkFailed) {
    result.outcome = HttpGetResult::Outcome::SinkFailed;
  } else {
    result.outcome = OutcomeOf(code);
  }
  // curl's own message for this transfer is preferred to the generic text for its code.
  if (code != CURLE_OK) result.detail = errorText[0] ? errorText : lib->easy_strerror(code);
  return result;
}
