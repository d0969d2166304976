#include "browser/LinkScripts.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "platform/core/CodePage.h"

namespace link_scripts {

namespace {

// The world's state lives on its own global object, which exists once per
// document: `doc` tells documents apart, `scan` the scans within one.
// `sinks` maps each cookie to its anchor, `cookies` each anchor to its
// cookies, which the one click listener reports.
constexpr char kState[] = R"JS(
const links = globalThis.__morvaleLinks ??= {
  doc: Math.random().toString(36).slice(2) + performance.timeOrigin,
  scan: 0, found: [], sinks: new Map(), cookies: new Map(), next: 1, listening: false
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

std::string Quoted(const std::string& text) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, Json::Value(text));
}

}  // namespace

std::string ReadAnchors(const std::string& scan, std::uint32_t from, std::uint32_t count) {
  return std::string("((scan, from, count) => {") + kState + R"JS(
  if (scan === '') {
    links.scan += 1;
    links.found = Array.prototype.filter.call(document.getElementsByTagName('a'),
                                              a => a instanceof HTMLAnchorElement);
  } else if (links.doc + ':' + links.scan !== scan) {
    return 'null';
  }
  const hrefs = [];
  const end = Math.min(from + count, links.found.length);
  for (let i = from; i < end; ++i) hrefs.push(links.found[i].href);
  return JSON.stringify({ scan: links.doc + ':' + links.scan, from, total: links.found.length, hrefs });
})()JS" + Quoted(scan) +
         ", " + std::to_string(from) + ", " + std::to_string(count) + ")";
}

std::optional<LinkHost::AnchorSlice> ParseAnchors(const std::string& answer) {
  const auto root = Parse(answer);
  if (!root || !root->isObject() || !(*root)["scan"].isString() || !(*root)["hrefs"].isArray() ||
      !(*root)["from"].isUInt() || !(*root)["total"].isUInt()) {
    return std::nullopt;
  }
  LinkHost::AnchorSlice slice;
  slice.scan = (*root)["scan"].asString();
  slice.from = (*root)["from"].asUInt();
  slice.total = (*root)["total"].asUInt();
  const Json::Value& hrefs = (*root)["hrefs"];
  slice.anchors.reserve(hrefs.size());
  for (Json::ArrayIndex i = 0; i < hrefs.size(); ++i) {
    if (!hrefs[i].isString()) return std::nullopt;
    slice.anchors.push_back({AnchorElement{slice.scan, slice.from + i}, codepage::Utf8ToWide(hrefs[i].asString())});
  }
  return slice;
}

std::string Advise(const std::vector<AnchorElement>& anchors) {
  std::ostringstream indices;
  for (std::size_t i = 0; i < anchors.size(); ++i) indices << (i ? "," : "") << anchors[i].index;
  const std::string scan = anchors.empty() ? std::string() : anchors.front().scan;
  return std::string("((scan, indices) => {") + kState + R"JS(
  if (links.doc + ':' + links.scan !== scan) return JSON.stringify(indices.map(() => 0));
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
  return JSON.stringify(indices.map(i => {
    const anchor = links.found[i];
    if (!anchor) return 0;
    const cookie = links.next++;
    links.sinks.set(cookie, anchor);
    const cookies = links.cookies.get(anchor);
    if (cookies) cookies.push(cookie);
    else links.cookies.set(anchor, [cookie]);
    return cookie;
  }));
})()JS" + Quoted(scan) +
         ", [" + indices.str() + "])";
}

std::vector<std::uint32_t> ParseCookies(const std::string& answer, std::size_t count) {
  std::vector<std::uint32_t> cookies(count, 0);
  const auto root = Parse(answer);
  if (!root || !root->isArray()) return cookies;
  for (Json::ArrayIndex i = 0; i < root->size() && i < count; ++i) {
    if ((*root)[i].isUInt()) cookies[i] = (*root)[i].asUInt();
  }
  return cookies;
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
