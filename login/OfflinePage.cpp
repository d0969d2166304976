/*
 * Builds the offline page by copying one HTML template and putting a value in place of each of its
 * three "@…@" markers. Each value is turned into a JavaScript literal first. Also gives the page's
 * text for each load failure and the retry delay for a run of failures.
 */
#include "login/OfflinePage.h"

#include <json/json.h>

#include <algorithm>
#include <array>

#include "platform/core/CodePage.h"

namespace offline_page {

namespace {

// A JavaScript string literal of text, safe inside a script element: JSON's
// quoting, with "</" broken up so that no text can end the element.
std::string ScriptString(const std::string& text) {
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  builder["indentation"] = "";
  std::string quoted = Json::writeString(builder, Json::Value(text));
  // JavaScript reads "<\/" as "</", so the string is unchanged. The search goes on three
  // characters later, just past the new text.
  for (std::size_t at = 0; (at = quoted.find("</", at)) != std::string::npos; at += 3) quoted.replace(at, 2, "<\\/");
  return quoted;
}

// Each marker sits where a script expression goes, so every value must already be a JavaScript
// literal: a number, or a quoted string.
constexpr char kPage[] = R"(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>无法打开登录页面</title>
<style>
html, body { margin: 0; height: 100%; background: #0b1a2b; color: #d9c08a;
  font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", "AR PL UMing CN", sans-serif; }
body { display: flex; align-items: center; justify-content: center; text-align: center; }
main { padding: 24px; }
h1 { font-size: 20px; font-weight: normal; letter-spacing: 2px; margin: 0 0 14px; color: #f0d9a0; }
p { font-size: 13px; margin: 6px 0; color: #9fb3c8; }
button { margin-top: 22px; padding: 8px 34px; font-size: 14px; color: #1b1405; cursor: pointer;
  background: linear-gradient(#f3dca0, #c9a35a); border: 1px solid #f7e6b5; border-radius: 3px; }
button:disabled { opacity: 0.6; cursor: default; }
</style></head>
<body><main>
<h1>无法打开登录页面</h1>
<p id="reason"></p>
<p id="countdown"></p>
<button id="retry">重新连接</button>
<p>也可以按 F5 重试。</p>
</main>
<script>
var retryUrl = @URL@, seconds = @SECONDS@;
document.getElementById('reason').textContent = @REASON@;
var retrying = false;
function retry() {
  if (retrying) return;
  retrying = true;
  document.getElementById('countdown').textContent = '正在重试…';
  document.getElementById('retry').disabled = true;
  // The engine draws no more of this page once the next one is on its way:
  // the sign goes to the screen first, then the page goes.
  requestAnimationFrame(function () {
    requestAnimationFrame(function () { location.href = retryUrl; });
  });
}
function tick() {
  if (seconds <= 0) { retry(); return; }
  document.getElementById('countdown').textContent = seconds + ' 秒后自动重试';
  seconds -= 1;
  setTimeout(tick, 1000);
}
document.getElementById('retry').onclick = retry;
tick();
</script>
</body></html>
)";

void ReplaceAll(std::string& text, const std::string& marker, const std::string& value) {
  // The search goes on after the inserted value, so a value that holds a marker is not replaced
  // again.
  for (std::size_t at = 0; (at = text.find(marker, at)) != std::string::npos; at += value.size()) {
    text.replace(at, marker.size(), value);
  }
}

}  // namespace

// Other, and any value outside the enum, fall through to the general text.
std::u16string Reason(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Refused:
      return u"登录服务器没有接受连接，它可能正在维护或暂时关闭。";
    case LoadFailure::NotFound:
      return u"找不到登录服务器，请检查网络连接。";
    case LoadFailure::TimedOut:
      return u"登录服务器没有响应，请稍后再试。";
    case LoadFailure::Other:
      break;
  }
  return u"网络出现问题，登录页面没有加载成功。";
}

std::string Html(LoadFailure failure, const std::string& retryUrl, int secondsToRetry) {
  std::string page = kPage;
  // A negative delay becomes 0, and then the page's first tick retries at once.
  ReplaceAll(page, "@SECONDS@", std::to_string(std::max(secondsToRetry, 0)));
  ReplaceAll(page, "@REASON@", ScriptString(codepage::WideToUtf8(Reason(failure))));
  // Last, so that nothing in the address is taken for a marker.
  ReplaceAll(page, "@URL@", ScriptString(retryUrl));
  return page;
}

int RetryDelaySeconds(int failuresInARow) {
  static constexpr std::array<int, 5> kDelays = {2, 4, 8, 15, 30};
  // Failure counts of 0 or less give index 0 (2 seconds), 3 gives 8 seconds, and 7 or more give 30
  // seconds.
  const int index = std::clamp(failuresInARow, 1, static_cast<int>(kDelays.size())) - 1;
  return kDelays[static_cast<std::size_t>(index)];
}

}  // namespace offline_page
