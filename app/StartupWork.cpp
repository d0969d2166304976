#include "app/StartupWork.h"

#include <cstdio>
#include <system_error>

#include "platform/gui/FontCoverage.h"
#include "platform/gui/GdiPlus.h"

StartupWork::StartupWork(HMODULE resources, std::initializer_list<int> pngIds)
    : m_resources(resources), m_pngIds(pngIds) {
  for (const int id : m_pngIds) Gdiplus::Image::AnnounceAhead(m_resources, ResourceType::Png, id);
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to spare: the images are decoded here and now.
    Run();
  }
}

StartupWork::~StartupWork() {
  if (m_thread.joinable()) m_thread.join();
}

void StartupWork::Run() const {
  for (const int id : m_pngIds) Gdiplus::Image::DecodeAhead(m_resources, ResourceType::Png, id);
  WarnWithoutChineseFont();
}

void StartupWork::WarnWithoutChineseFont() {
  // Every text of the launcher and of the login site is Chinese. Without a
  // font for it each shows as empty boxes and nothing on the screen says
  // why, so the missing package is named where a player or a packager
  // looks. The font configuration read here is the one the first text
  // needs anyway, later on the main thread.
  if (InstalledFontCovers("登录")) return;
  std::fprintf(stderr,
               "no installed font has Chinese characters, so the launcher's texts show as empty boxes: "
               "install the package fonts-wqy-microhei (sudo apt install fonts-wqy-microhei)\n");
}
