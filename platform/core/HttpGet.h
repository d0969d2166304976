#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct HttpGetOptions {
  std::string userAgent;
  long connectTimeoutSeconds = 15;
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds is
  // abandoned, so that a stalled server cannot hang the caller forever.
  long lowSpeedSeconds = 30;
  long lowSpeedBytesPerSecond = 1;
  long maxRedirects = 5;
  // Any other final status is a failure and its body is never delivered.
  long requiredStatus = 200;
  // A body longer than this is refused: one whose announced length is over
  // it before a byte of it arrives, any other as soon as it grows past it.
  // 0 sets no limit.
  std::uint64_t maxBodyBytes = 0;
};

struct HttpGetResult {
  enum class Outcome {
    Complete,        // the whole body was delivered
    ConnectFailed,   // no connection to the server (refused, unknown host, unreachable)
    TimedOut,        // connecting or receiving took too long
    BadStatus,       // the final response had another status than required
    TransferFailed,  // the transfer broke off, too many redirects, bad protocol
    SinkFailed,      // the body sink refused data
    TooLarge,        // the body is longer than maxBodyBytes
    Cancelled,       // the progress sink asked to stop
  };
  Outcome outcome = Outcome::TransferFailed;
  long status = 0;         // the final response's status, 0 when none came
  std::uint64_t bytes = 0; // body bytes delivered to the sink
  std::string detail;      // the HTTP library's own words, for the technical log
};

// Called with each piece of the body in order; returning false stops the transfer.
using HttpBodySink = std::function<bool(std::string_view chunk)>;

// How far the body has come: bytes delivered, and the length the server
// announced for it when it did.
struct HttpProgress {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
};
// Called on the transfer's thread often while data flows and about once a
// second while none does; returning false abandons the transfer (Cancelled).
using HttpProgressSink = std::function<bool(const HttpProgress& progress)>;

// One GET of an http or https URL, following redirects (only to http and
// https) up to the limit, using the proxy the environment names. Blocks
// until the transfer ends; it may run on any thread.
HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options, const HttpBodySink& sink,
                      const HttpProgressSink& progress = {});
