#include "platform/gui/DialogTemplate.h"

#include <json/json.h>

#include <exception>
#include <memory>

#include "platform/core/CodePage.h"

namespace {

// Style words are written in hexadecimal text, as they are usually read.
DWORD ReadStyle(const Json::Value& value) {
  if (value.isUInt()) return value.asUInt();
  if (!value.isString()) return 0;
  return static_cast<DWORD>(std::stoul(value.asString(), nullptr, 0));
}

}  // namespace

std::optional<DialogTemplate> DialogTemplate::Load(HMODULE module, int id) {
  const auto data = FindResourceData(module, ResourceType::Dialog, id);
  if (!data) return std::nullopt;
  return Parse(std::string(reinterpret_cast<const char*>(data->data()), data->size()));
}

std::optional<DialogTemplate> DialogTemplate::Parse(const std::string& json) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  try {
    if (!reader->parse(json.data(), json.data() + json.size(), &root, nullptr) || !root.isObject()) {
      return std::nullopt;
    }
    DialogTemplate result;
    result.style = ReadStyle(root["style"]);
    result.exStyle = ReadStyle(root["exStyle"]);
    result.x = root["x"].asInt();
    result.y = root["y"].asInt();
    result.cx = root["cx"].asInt();
    result.cy = root["cy"].asInt();
    result.fontFace = root["font"]["face"].asString();
    result.fontPoints = root["font"].get("points", 9).asInt();
    for (const Json::Value& item : root["items"]) {
      DialogItemTemplate control;
      control.id = item["id"].asInt();
      control.windowClass = item["class"].asString();
      control.text = codepage::Utf8ToWide(item["text"].asString());
      control.x = item["x"].asInt();
      control.y = item["y"].asInt();
      control.cx = item["cx"].asInt();
      control.cy = item["cy"].asInt();
      control.style = ReadStyle(item["style"]);
      control.exStyle = ReadStyle(item["exStyle"]);
      result.items.push_back(std::move(control));
    }
    return result;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The average character of a 9-point dialog font at 96 dots per inch is
// about 7 x 15 pixels; a dialog unit is a quarter of its width and an eighth
// of its height.
int DialogTemplate::PixelsX(int units) const { return units * (fontPoints * 7 / 9) / 4; }
int DialogTemplate::PixelsY(int units) const { return units * (fontPoints * 15 / 9) / 8; }
