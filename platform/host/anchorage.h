#pragma once
// The host's module library "libanchorage.so" (program folder): the functions view libraries call
// to reach the running portal host, and the shapes of the exports the host calls in them.
//
// Texts are UTF-8; "out" texts are filled by the host. Window handles are the QWidget pointer
// values (see platform/win/winmsg.h); forms are QWidget pointers passed as void*. Every function
// is safe to call before the host registered its main frame (or without a host at all): it then
// answers an empty text, 0, nullptr or false and does nothing.
//
// Link with the target "anchorage", or dlopen the library and take the functions by name.
#include <cstdint>
#include <string>

#define ANCHORAGE_API extern "C" __attribute__((visibility("default")))

namespace qwt::host {

// One sub-application the host knows (the typed form of the platform's record).
struct SubAppRecord {
    std::string code;     // sub-application code ("M9")
    std::string name;     // display name
    std::string path;     // its folder, ending with "/"
    std::string modulePath;  // its main view library
    std::string version;
    std::int32_t value = 0;  // the sub-application's 32-bit flag
};

// Colours are 0xRRGGBB.
using Color = std::uint32_t;

// Procedure run on the host thread by message 1366: answers its result.
using HostThreadProc = std::intptr_t (*)(std::intptr_t argument);

// Exports the host calls in a view library (found with dlsym).
// The view of a function code: its window handle, -1 for an unknown code or a view that cannot
// open, 0 for a function the library handled without a page to embed (a dialog, or nothing to show).
using InternalViewCenterFn = std::intptr_t (*)(std::intptr_t hostApp, const char* funcCode, const char* params);
inline constexpr const char* kInternalViewCenter = "InternalViewCenter";

// Lifecycle exports of the main view library. The parameter text is the host's: an export reads
// it and writes its result keys back into the same string (no fixed-size buffer to overrun).
using InitSubAppFn = bool (*)(std::intptr_t, std::intptr_t);
using ExtraInitFn = void (*)(std::intptr_t, std::intptr_t, std::string* params);
using ShowFrmViewFn = bool (*)(std::intptr_t, std::intptr_t hostValue, std::string* params);
using CloseCustomDBConnFn = bool (*)(std::intptr_t, std::intptr_t);
using FreeDLLProcFn = bool (*)(std::intptr_t, std::intptr_t);
using AirInitFn = void (*)(std::intptr_t, std::intptr_t, std::intptr_t);

}  // namespace qwt::host

// --- the thirty functions of the module library -------------------------------------------------

// Embeds the form into the main frame and shows it (the last four values are kept for later use).
ANCHORAGE_API bool ModuleFormShowProc(std::intptr_t hostValue, void* form, const char* params, std::int32_t a,
                                      std::int32_t b, std::int32_t c, std::int32_t d);
ANCHORAGE_API void InfoMsgBox(const char* text, std::int32_t flags);
ANCHORAGE_API void SplashStatus(const char* text);
ANCHORAGE_API void StopSplashStatus();
ANCHORAGE_API void CloseSplash();
// Switches the host's current company ("UseCache=0"); false when no host.
ANCHORAGE_API bool SwitchCompanyContext(const char* companyCode, const char* params);
// Pairs "Enable=", "HintWhenBak=", "BackupPath=", "AutoDelete=", "SaveLastCnt=".
ANCHORAGE_API bool SetAutoDBSaveRestoreEx(const char* params);
// The sub-application whose main library is that module path; nullptr when none. The record
// stays valid while the host runs.
ANCHORAGE_API const qwt::host::SubAppRecord* GetSubAppMoudleByPath(const char* modulePath);
ANCHORAGE_API void GetCurSubAppCode(std::string& out);
ANCHORAGE_API void GetSubAppPath(const char* code, std::string& out);
ANCHORAGE_API const qwt::host::SubAppRecord* GetpSubAppInfo(const char* code);
ANCHORAGE_API std::intptr_t GetAppHandle();
ANCHORAGE_API std::intptr_t GetMainFrameHandle();  // 0 without a main frame
ANCHORAGE_API void GetAppPath(std::string& out);   // program folder, ending with "/"
ANCHORAGE_API void GetCurFuncCode(std::string& out);
ANCHORAGE_API void* GetUserInfoVO();
ANCHORAGE_API void* GetCompanyInfoVO();
ANCHORAGE_API void* GetCurParentForm();          // the container of the embedded views
ANCHORAGE_API void* GetqxMainFrameParentForm();  // the main frame
ANCHORAGE_API void CloseALLOtherForm(std::int32_t flags);
ANCHORAGE_API void SetSkinSchemeCtrls(void* form);
ANCHORAGE_API qwt::host::Color gclModuleToolBarColor();
ANCHORAGE_API qwt::host::Color gclModuleBackColor();
ANCHORAGE_API qwt::host::Color gclSysFontColor();
ANCHORAGE_API std::int32_t giSysFontSize();
ANCHORAGE_API std::int32_t giSysFontCharSet();
ANCHORAGE_API void qxSysSkinScheme(std::string& out);
ANCHORAGE_API void qxAppVerTypeCode(std::string& out);  // "10" hides the multi-company entry
ANCHORAGE_API void DoPopupBalloon(const char* text, const char* title, std::int32_t position, std::int32_t style);
ANCHORAGE_API void DoCloseBalloon(void* owner);
