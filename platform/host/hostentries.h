#pragma once
// The host's menus and tool bar over the main view library's exports: the system settings (the
// host function "01010-01-09", a window of every settings page), the multi-company manager, the
// business-income payment, the version switch, the declaration-password check and the user
// manual, each shown where the library's channel query says so.
#include <functional>
#include <string>
#include <vector>

#include "platform/host/settingswindow.h"

namespace qwt::host {

class MainFrame;

// Finds an export of the main view library (nullptr when it has none).
using ExportLookup = std::function<void*(const char* name)>;

// The settings window's entries over the library's page exports, in the menu's order; an export
// the library lacks leaves its entry out. netConfig opens the network settings.
std::vector<SettingsEntry> MainViewSettingsEntries(const ExportLookup& lookup, std::intptr_t ownerWindow,
                                                   std::function<void()> netConfig);

// What the host needs besides the library: the frame's entries tell the user through it.
struct HostEntryServices {
    std::function<void(const std::string&)> showInfo;
    std::function<std::string()> currentCompanyCode;  // the current agent's taxpayer number
    std::function<void()> netConfig;
};

// Adds the entries to the frame's tool bar and serves "01010-01-09"; refreshHostEntries shows or
// hides them by the channel queries (after a login: they ask about the current agent).
void InstallHostEntries(MainFrame& frame, ExportLookup lookup, HostEntryServices services);
void RefreshHostEntries(MainFrame& frame, const ExportLookup& lookup);

}  // namespace qwt::host
