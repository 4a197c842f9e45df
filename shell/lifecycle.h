#pragma once
// The lifecycle of the main view library: what the exports InitSubApp, ExtraInit, ShowFrmView,
// CloseCustomDBConn and FreeDLLProc (exports.cpp) do, in routines that take the places they work
// in, so that a test can run them against folders of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/company.h"
#include "kernel/intf/uiservice.h"

namespace qwt::shell {

// The text of the company manager's last error information (empty without one).
std::string CompanyErrorText(IDKDJCompanyManager* cm);
// Clears the company manager's error information before a call whose text is shown after it.
void ResetCompanyError(IDKDJCompanyManager* cm);

// The folder of a file name, ending with "/".
std::string FolderOf(const std::string& fileName);

// InitSubApp's record of the start. The two expected host programs ("TessaryQWT",
// "TessaryQWT2", case ignored) count the start in "KvbLog/RunStat.ini" (section KVB, KvbRunOk and
// KvbRunOkTime) and hold the set start event "StartedTessaryQWT__"; any other program starts the
// companion-service uninstall thread. True for an expected program. An expected program's record
// is written on a thread of its own, the start event set after it (the launcher's statistics
// never race it): each save of the statistics file waits for the disk, and the first window
// need not wait with it.
bool RecordHostStart(const std::string& programFolder, const std::string& programFile);

// Waits until the record of the start RecordHostStart began is written and its event set.
void FinishHostStartRecord();

// Loads "Common/tollhouse.so" of the library's folder once and starts its factory with "RAZERO".
bool InitServiceLib(const std::string& libraryFolder);

// InitSubApp after the record of the start: the service library, the service configuration
// "ServiceConfig.app" of the library's folder and the application code; then the database's open
// and upgrade begin on a thread of its own (the key derivation alone takes longer than showing
// the first window). When the database is certainly still to be made, the registration wizard
// shows before the configuration's plug-ins load (and goes again should the start fail). False
// when the start cannot go on (the user was told why).
bool StartSubApp(const std::string& libraryFolder, const std::function<void()>& runRepairs);

// The withholding database is still to be made: neither the portal's connection file nor the
// installation's own database file is there yet; false when a file cannot be told.
bool DatabaseIsNew();

// No file the withholding database could be in is there (DatabaseIsNew's answer is sure to be
// true), told from the platform alone before the plug-ins are loaded; false when it cannot tell.
bool DatabaseCertainlyNew();

// Whatever needs the database first calls this: it waits for the open StartSubApp began, the
// windows answering meanwhile. A failed open is told through the UI service (once) and answers
// false; after a successful one the one-off repairs in their order and the regional service
// centre run, once.
bool FinishDatabaseStart();

// The one-off repairs in the order InitSubApp runs them; each keeps its own done flag, so a
// failed one runs again at the next start.
struct StartupRepair {
    const char* name;
    bool (*run)();
};
const std::vector<StartupRepair>& StartupRepairs();
void RunStartupRepairs();

// The regional service centre of the province (area codes "44…" but not "4403"), outside the hall
// edition, from "Startup/qxServiceCenter/" of sub-application M9's folder.
void ExecuteQXFuWuZhongXin();
// The program InitSubApp starts for an area code, empty when none ("440000" is always sent).
std::string ServiceCentreProgramFor(const std::string& subAppFolder, const std::string& areaCode);

// What ExtraInit tells the user after the login, empty for nothing: the company manager's text,
// nothing after a successful login without one or after the user chose to leave, and a reason of
// its own for a failure the manager gave none for.
std::string LoginOutcomeText(bool loggedIn, const std::string& errorText);

// ExtraInit: the login through the company manager; the parameter text gets "ExecuteRet" (and
// "returncode" "1" after a failed login).
void RunExtraInit(std::string& params);

// The after-login callback handed to the company manager.
std::int32_t OnLoginedEvent(std::intptr_t);

// Where the hall edition's backup on exit reads and writes.
struct BackupPlaces {
    std::string tempPath;    // sub-application's temporary folder, ending with "/"
    std::string dataPath;    // its data folder, ending with "/"
    std::string portalPath;  // the program folder, ending with "/"
    std::string desktop;     // the folder the package is copied to
};
// Packs the three databases and the package of the three, copies it to the desktop: 0 on success,
// -1 when packing or the copy failed (the user is told which).
int BackupDatabases(const BackupPlaces& places, IBaseFuncs* funcs, IUIService* ui);
// The same in the places of the running installation, with the portal told first.
int BackupDatabasesToDesktop();

// FreeDLLProc's work between the run states: the hall edition's question and backup or tool,
// then the database closed and the companion process ended. False when the backup failed.
bool LeaveSubApp(const std::string& programFolder);

}  // namespace qwt::shell
