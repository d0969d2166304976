#pragma once

#include <functional>
#include <string>

#include "platform/gui/CWnd.h"

// Embedded controls named in dialog templates by a class id (such as the web
// browser) are made by whoever registered that class id: the layer that
// hosts such controls.
using ControlFactory =
    std::function<void(CWnd& member, CWnd* parent, int id, const CRect& rect, DWORD style, DWORD exStyle)>;

void RegisterControlFactory(const std::string& classId, ControlFactory factory);
// Returns false when no factory knows the class id; the control then does not exist.
bool CreateEmbeddedControl(const std::string& classId, CWnd& member, CWnd* parent, int id, const CRect& rect,
                           DWORD style, DWORD exStyle);
