#include "platform/gui/FontFamilies.h"

#include <array>
#include <string_view>

namespace {

struct Family {
  std::string_view face;
  std::string_view alike;
};

// fonts-arphic-uming gives the Song style; WenQuanYi Micro Hei, which the
// message boxes use anyway, stands in when it is missing.
constexpr std::array<Family, 5> kFamilies{{
    {"宋体", R"("SimSun", "AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Micro Hei", serif)"},
    {"SimSun", R"("AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Micro Hei", serif)"},
    {"Arial", R"("Liberation Sans", "DejaVu Sans", "WenQuanYi Micro Hei", sans-serif)"},
    {"MS Shell Dlg", R"("DejaVu Sans", "WenQuanYi Micro Hei", sans-serif)"},
    {"Tahoma", R"("DejaVu Sans", "WenQuanYi Micro Hei", sans-serif)"},
}};

// A face name as a CSS string: quotes and backslashes escaped.
std::string Quoted(std::string_view face) {
  std::string out = "\"";
  for (const char c : face) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string FontFamilies(const std::string& face) {
  if (face.empty()) return "sans-serif";
  for (const Family& family : kFamilies) {
    if (family.face == face) return Quoted(face) + ", " + std::string(family.alike);
  }
  return Quoted(face) + ", sans-serif";
}
