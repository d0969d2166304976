#pragma once

#include "platform/gui/CWnd.h"

// The application: one instance per process. AfxWinMain starts the window
// system, runs InitInstance and ExitInstance, and gives the process's exit
// code: the posted quit request's code, else ExitInstance's result.
class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance() { return 0; }

  CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();
int AfxWinMain(int argc, char** argv);
