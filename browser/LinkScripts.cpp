#include "browser/LinkScripts.h"

#include <json/json.h>

#include <charconv>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/core/CodePage.h"

namespace link_scripts {

namespace {

// The world's state lives on its own global object, which exists once per
// document: `doc` tells documents apart, `scan` names the scan under way
// (as the launcher named it).
// `sinks` maps each cookie to its anchor, `cookies` each anchor to its
// cookies, which the one click listener reports.
constexpr char kState[] = R"JS(
const links = globalThis.__morvaleLinks ??= {
  doc: Math.random().toString(36).slice(2) + performance.timeOrigin,
  scan: null, found: [], sinks: new Map(), cookies: new Map(), next: 1, listening: false
};
)JS";

std::optional<Json::Value> Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  Json::Value value;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
  return value;
}

// JSON on one line, with text as UTF-8: a script's literal.
std::string Literal(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

std::string Quoted(const std::string& text) { return Literal(Json::Value(text)); }

}  // namespace

std::string Hook(const std::string& scan, bool start, std::uint32_t from, std::uint32_t count,
                 const std::vector<std::u16string>& known) {
  Json::Value knownList(Json::arrayValue);
  for (const auto& href : known) knownList.append(codepage::WideToUtf8(href));
  // The hooking function is made once per document and called by each
  // slice, so that the engine's compiled code for it carries over from
  // slice to slice. `taken` holds the hrefs the scan skips from here on;
  // each hooked anchor is answered as "position cookie href".
  return std::string("((scan, start, from, count, known) => {") + kState + R"JS(
  links.hook ??= (scan, start, from, count, known) => {
    if (start) {
      links.scan = scan;
      links.found = Array.prototype.filter.call(document.getElementsByTagName('a'),
                                                a => a instanceof HTMLAnchorElement);
      links.taken = new Set(known);
    } else if (links.scan !== scan) {
      return 'null';
    }
    if (!links.listening) {
      links.listening = true;
      window.addEventListener('click', event => {
        for (const node of event.composedPath()) {
          for (const cookie of links.cookies.get(node) ?? []) {
            window.webkit.messageHandlers.morvaleLinks.postMessage({ click: cookie });
          }
        }
      }, true);
    }
    const hooked = [];
    const end = Math.max(from, Math.min(from + count, links.found.length));
    for (let i = from; i < end; ++i) {
      const anchor = links.found[i];
      const href = anchor.href;
      if (links.taken.has(href)) continue;
      links.taken.add(href);
      const cookie = links.next++;
      links.sinks.set(cookie, anchor);
      const cookies = links.cookies.get(anchor);
      if (cookies) cookies.push(cookie);
      else links.cookies.set(anchor, [cookie]);
      hooked.push(i + ' ' + cookie + ' ' + href);
    }
    return JSON.stringify({ scan: links.doc + ':' + scan, from, next: end, total: links.found.length, hooked });
  };
  return links.hook(scan, start, from, count, known);
})()JS" + Quoted(scan) +
         (start ? ", true, " : ", false, ") + std::to_string(from) + ", " + std::to_string(count) + ", " +
         Literal(knownList) + ")";
}

std::optional<LinkHost::HookedSlice> ParseHooked(const std::string& answer) {
  const auto root = Parse(answer);
  if (!root || !root->isObject() || !(*root)["scan"].isString() || !(*root)["hooked"].isArray() ||
      !(*root)["from"].isUInt() || !(*root)["next"].isUInt() || !(*root)["total"].isUInt()) {
    return std::nullopt;
  }
  LinkHost::HookedSlice slice;
  slice.scan = (*root)["scan"].asString();
  slice.from = (*root)["from"].asUInt();
  slice.next = (*root)["next"].asUInt();
  slice.total = (*root)["total"].asUInt();
  const Json::Value& hooked = (*root)["hooked"];
  // A slice ends within the scan, or is empty where the scan has ended.
  if (slice.next < slice.from || (slice.next > slice.total && slice.next != slice.from)) return std::nullopt;
  slice.hooked.reserve(hooked.size());
  // Each entry is one string, "position cookie href": JsonCpp keeps an
  // array's elements in a tree, so fewer elements parse much faster. The
  // elements are walked, not looked up one by one.
  for (const Json::Value& entry : hooked) {
    if (!entry.isString()) return std::nullopt;
    const char* begin = nullptr;
    const char* end = nullptr;
    entry.getString(&begin, &end);
    std::uint32_t position = 0;
    std::uint32_t cookie = 0;
    const auto [afterPosition, positionError] = std::from_chars(begin, end, position);
    if (positionError != std::errc() || afterPosition == end || *afterPosition != ' ') return std::nullopt;
    const auto [afterCookie, cookieError] = std::from_chars(afterPosition + 1, end, cookie);
    if (cookieError != std::errc() || afterCookie == end || *afterCookie != ' ') return std::nullopt;
    // Only positions of this slice, in document order.
    if (position < slice.from || position >= slice.next ||
        (!slice.hooked.empty() && position <= slice.hooked.back().element.index)) {
      return std::nullopt;
    }
    slice.hooked.push_back({AnchorElement{slice.scan, position},
                            codepage::Utf8ToWide(std::string_view(afterCookie + 1, static_cast<std::size_t>(end - afterCookie - 1))),
                            cookie});
  }
  return slice;
}

std::string Unadvise(const std::vector<LinkHost::Connection>& connections) {
  // Cookies count per document: only those of the document shown are undone.
  std::ostringstream list;
  for (std::size_t i = 0; i < connections.size(); ++i) {
    list << (i ? "," : "") << "[" << Quoted(connections[i].source.scan) << "," << connections[i].cookie << "]";
  }
  return std::string("((connections) => {") + kState + R"JS(
  let removed = 0;
  for (const [scan, cookie] of connections) {
    if (!scan.startsWith(links.doc + ':')) continue;
    const anchor = links.sinks.get(cookie);
    if (!anchor) continue;
    const left = links.cookies.get(anchor).filter(c => c !== cookie);
    if (left.length) links.cookies.set(anchor, left);
    else links.cookies.delete(anchor);
    links.sinks.delete(cookie);
    removed += 1;
  }
  return removed;
})([)JS" + list.str() +
         "])";
}

std::optional<std::uint32_t> ParseClick(const std::string& message) {
  const auto root = Parse(message);
  if (!root || !root->isObject() || !(*root)["click"].isUInt()) return std::nullopt;
  return (*root)["click"].asUInt();
}

}  // namespace link_scripts
