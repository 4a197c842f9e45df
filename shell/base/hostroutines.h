#pragma once
// The main view library's routines over its host: the module library (platform/host/anchorage.h)
// and the main frame's window messages. Every routine answers its empty value without a host.
#include <cstdint>
#include <string>

#include "platform/host/anchorage.h"

namespace qwt::shell {

// Full file name of this library.
std::string ModulePath();
// The sub-application this library belongs to (by its module path), else the host's current one.
std::string CurrentSubAppCode();
// Folder of the current sub-application; empty without a code.
std::string SubAppFolder();
// Record of the current sub-application (none without a code) and its 32-bit flag (0 then).
const host::SubAppRecord* CurrentSubAppRecord();
std::int32_t CurrentSubAppFlag();
// The main frame's window: the host's handle, else the top-level window of class "Tfrm_MainFrame".
std::intptr_t MainFrameWindow();
// Sends the message with both parameters 0 when there is a main frame.
void NotifyMainFrame(unsigned message);
// Sends the message and answers the main frame's result; -1 without a main frame.
std::intptr_t AskMainFrame(unsigned message, std::intptr_t wp, std::intptr_t lp);
// Sends the text (with its zero byte) as WM_COPYDATA number N from the application's window.
void SendTextToMainFrame(std::intptr_t number, const std::string& text);
// Has the host run the procedure on its thread (message 1366); -1 without a main frame.
std::intptr_t RunOnHostThread(host::HostThreadProc proc, std::intptr_t argument);

// Closes the connection of the global database mechanism (none: nothing to close).
void CloseDatabaseConnection();
// What the CloseCustomDBConn export does and the login windows repeat when they close without a
// login: the connection closed and, after an online login, the login token signed out.
void CloseCustomDBConnection();

}  // namespace qwt::shell
