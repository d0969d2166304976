/*
 * Registers a factory that gives each CWebBrowser2 made from a dialog template a new site, sharing
 * the manager's external-object callback.
 */
#include "browser/CCustomOccManager.h"

#include "browser/CWebBrowser2.h"
#include "platform/gui/ControlFactory.h"

CCustomOccManager::CCustomOccManager(std::function<IDispatch*()> externalObject)
    : m_externalObject(std::move(externalObject)) {}

std::unique_ptr<CCustomControlSite> CCustomOccManager::CreateSite() const {
  return std::make_unique<CCustomControlSite>(m_externalObject);
}

void CCustomOccManager::Install() {
  // The factory captures this, so the manager must outlive any dialog created after Install; a
  // member of another type is left uncreated.
  RegisterControlFactory(CWebBrowser2::kClassId,
                         [this](CWnd& member, CWnd* parent, int id, const CRect& rect, DWORD style, DWORD) {
                           if (auto* browser = dynamic_cast<CWebBrowser2*>(&member)) {
                             browser->Create(CreateSite(), style, rect, parent, id);
                           }
                         });
}
