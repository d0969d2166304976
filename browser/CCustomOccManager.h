#pragma once

#include <functional>
#include <memory>

#include "browser/CCustomControlSite.h"

// Makes the site of every browser control in the program's dialogs: once
// installed, each browser control created from a dialog template is hosted
// by a CCustomControlSite.
class CCustomOccManager {
 public:
  explicit CCustomOccManager(std::function<IDispatch*()> externalObject);
  std::unique_ptr<CCustomControlSite> CreateSite() const;
  // Registers the browser control's class id with the dialog layer.
  void Install();

 private:
  std::function<IDispatch*()> m_externalObject;
};
