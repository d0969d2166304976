#include "app/StartupWork.h"

#include <system_error>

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
}
