#include "browser/LinkScripts.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "platform/core/CodePage.h"

namespace link_scripts {

namespace {

// The world's state lives on its own global object, which exists once per
// document: `doc` tells documents apart, `scan` the reads within one.
constexpr char kState[] = R"JS(
const links = globalThis.__morvaleLinks ??= {
  doc: Math.random().toString(36).slice(2) + performance.timeOrigin,
  scan: 0, found: [], sinks: new Map(), next: 1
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

std::string ReadAnchors() {
  return std::string("(() => {") + kState + R"JS(
  links.found = Array.prototype.filter.call(document.getElementsByTagName('a'),
                                            a => a instanceof HTMLAnchorElement);
  links.scan += 1;
  return JSON.stringify({ scan: links.doc + ':' + links.scan, hrefs: links.found.map(a => a.href) });
})())JS";
}

std::optional<std::vector<LinkHost::Anchor>> ParseAnchors(const std::string& answer) {
  const auto root = Parse(answer);
  if (!root || !root->isObject() || !(*root)["scan"].isString() || !(*root)["hrefs"].isArray()) {
    return std::nullopt;
  }
  const std::string scan = (*root)["scan"].asString();
  const Json::Value& hrefs = (*root)["hrefs"];
  std::vector<LinkHost::Anchor> anchors;
  anchors.reserve(hrefs.size());
  for (Json::ArrayIndex i = 0; i < hrefs.size(); ++i) {
    if (!hrefs[i].isString()) return std::nullopt;
    anchors.push_back({AnchorElement{scan, i}, codepage::Utf8ToWide(hrefs[i].asString())});
  }
  return anchors;
}

std::string Advise(const std::vector<AnchorElement>& anchors) {
  std::ostringstream indices;
  for (std::size_t i = 0; i < anchors.size(); ++i) indices << (i ? "," : "") << anchors[i].index;
  const std::string scan = anchors.empty() ? std::string() : anchors.front().scan;
  return std::string("((scan, indices) => {") + kState + R"JS(
  if (links.doc + ':' + links.scan !== scan) return JSON.stringify(indices.map(() => 0));
  return JSON.stringify(indices.map(i => {
    const anchor = links.found[i];
    if (!anchor) return 0;
    const cookie = links.next++;
    const listener = () => window.webkit.messageHandlers.morvaleLinks.postMessage({ click: cookie });
    anchor.addEventListener('click', listener);
    links.sinks.set(cookie, { anchor, listener });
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
    const sink = links.sinks.get(cookie);
    if (!sink) continue;
    sink.anchor.removeEventListener('click', sink.listener);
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
