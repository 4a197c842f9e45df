// The module library: forwards every call to the host registered by the host program; without
// one each call answers its empty value.
#include <atomic>

#include "platform/host/anchoragehost.h"

using qwt::host::AnchorageHost;

namespace {
// Each function loads this once and works on that copy, so its null check and its call see the
// same host even if another thread sets a new one in between. The atomic covers only the pointer:
// the host must stay alive until calls already under way have returned.
std::atomic<AnchorageHost*> g_host{nullptr};  // not owned: the host program's

// Building a std::string from a null pointer is undefined, so a null argument reaches the host as
// an empty string.
std::string text(const char* p) { return p ? std::string(p) : std::string(); }
}  // namespace

// Replaces any earlier host without deleting it. Passing null brings back the empty answers.
ANCHORAGE_API void AnchorageSetHost(AnchorageHost* host) { g_host.store(host); }
ANCHORAGE_API AnchorageHost* AnchorageGetHost() { return g_host.load(); }

// The host is asked only when there is one and the form is not null; otherwise the answer is
// false. The four unnamed numbers are accepted but not passed on.
ANCHORAGE_API bool ModuleFormShowProc(std::intptr_t hostValue, void* form, const char* params, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t) {
    auto* h = g_host.load();
    return h && form && h->moduleFormShow(hostValue, form, text(params));
}
// The number after the text is not passed to the host.
ANCHORAGE_API void InfoMsgBox(const char* t, std::int32_t) {
    if (auto* h = g_host.load()) h->infoMsgBox(text(t));
}
ANCHORAGE_API void SplashStatus(const char* t) {
    if (auto* h = g_host.load()) h->splashStatus(text(t));
}
ANCHORAGE_API void StopSplashStatus() {
    if (auto* h = g_host.load()) h->stopSplashStatus();
}
ANCHORAGE_API void CloseSplash() {
    if (auto* h = g_host.load()) h->closeSplash();
}
// False means either that no host is set or that the host answered false; the caller cannot tell
// which.
ANCHORAGE_API bool SwitchCompanyContext(const char* companyCode, const char* params) {
    auto* h = g_host.load();
    return h && h->switchCompanyContext(text(companyCode), text(params));
}
ANCHORAGE_API bool SetAutoDBSaveRestoreEx(const char* params) {
    auto* h = g_host.load();
    return h && h->setAutoDBSaveRestore(text(params));
}
// Hands on the host's own pointer, not a copy. Null when there is no host, so callers check before
// reading.
ANCHORAGE_API const qwt::host::SubAppRecord* GetSubAppMoudleByPath(const char* modulePath) {
    auto* h = g_host.load();
    return h ? h->subAppByModulePath(text(modulePath)) : nullptr;
}
// The string is assigned in either case, so a value left from an earlier call never remains in it.
ANCHORAGE_API void GetCurSubAppCode(std::string& out) {
    auto* h = g_host.load();
    out = h ? h->currentSubAppCode() : std::string();
}
// Looks the record up as GetpSubAppInfo does, but copies the path out. No host and no record both
// give an empty string.
ANCHORAGE_API void GetSubAppPath(const char* code, std::string& out) {
    auto* h = g_host.load();
    const auto* r = h ? h->subAppByCode(text(code)) : nullptr;
    out = r ? r->path : std::string();
}
ANCHORAGE_API const qwt::host::SubAppRecord* GetpSubAppInfo(const char* code) {
    auto* h = g_host.load();
    return h ? h->subAppByCode(text(code)) : nullptr;
}
ANCHORAGE_API std::intptr_t GetAppHandle() {
    auto* h = g_host.load();
    return h ? h->appHandle() : 0;
}
ANCHORAGE_API std::intptr_t GetMainFrameHandle() {
    auto* h = g_host.load();
    return h ? h->mainFrameHandle() : 0;
}
ANCHORAGE_API void GetAppPath(std::string& out) {
    auto* h = g_host.load();
    out = h ? h->appPath() : std::string();
}
ANCHORAGE_API void GetCurFuncCode(std::string& out) {
    auto* h = g_host.load();
    out = h ? h->currentFuncCode() : std::string();
}
// The type is lost here: the caller must cast to what the host really returned, after checking for
// null.
ANCHORAGE_API void* GetUserInfoVO() {
    auto* h = g_host.load();
    return h ? h->userInfo() : nullptr;
}
ANCHORAGE_API void* GetCompanyInfoVO() {
    auto* h = g_host.load();
    return h ? h->companyInfo() : nullptr;
}
ANCHORAGE_API void* GetCurParentForm() {
    auto* h = g_host.load();
    return h ? h->currentParentForm() : nullptr;
}
ANCHORAGE_API void* GetqxMainFrameParentForm() {
    auto* h = g_host.load();
    return h ? h->mainFrameForm() : nullptr;
}
ANCHORAGE_API void CloseALLOtherForm(std::int32_t) {
    if (auto* h = g_host.load()) h->closeAllOtherForms();
}
// A null form is dropped here and does not reach the host.
ANCHORAGE_API void SetSkinSchemeCtrls(void* form) {
    if (auto* h = g_host.load(); h && form) h->applySkin(form);
}
// Without a host the colours and font values below fall back to fixed usable ones, not to zero.
ANCHORAGE_API qwt::host::Color gclModuleToolBarColor() {
    auto* h = g_host.load();
    return h ? h->toolBarColor() : 0x2B7BD6;
}
ANCHORAGE_API qwt::host::Color gclModuleBackColor() {
    auto* h = g_host.load();
    return h ? h->backColor() : 0xFFFFFF;
}
ANCHORAGE_API qwt::host::Color gclSysFontColor() {
    auto* h = g_host.load();
    return h ? h->fontColor() : 0x333333;
}
// Answers 9 without a host, so that a caller is not given a font of size zero.
ANCHORAGE_API std::int32_t giSysFontSize() {
    auto* h = g_host.load();
    return h ? h->fontSize() : 9;
}
ANCHORAGE_API std::int32_t giSysFontCharSet() {
    auto* h = g_host.load();
    return h ? h->fontCharSet() : 134;  // GB2312 character set
}
ANCHORAGE_API void qxSysSkinScheme(std::string& out) {
    auto* h = g_host.load();
    out = h ? h->skinScheme() : std::string();
}
ANCHORAGE_API void qxAppVerTypeCode(std::string& out) {
    auto* h = g_host.load();
    out = h ? h->appVerTypeCode() : std::string();
}
// Null texts become empty; position and style go to the host unchanged and unchecked.
ANCHORAGE_API void DoPopupBalloon(const char* t, const char* title, std::int32_t position, std::int32_t style) {
    if (auto* h = g_host.load()) h->popupBalloon(text(t), text(title), position, style);
}
// The owner is passed on as it is, even when null, unlike the form in SetSkinSchemeCtrls.
ANCHORAGE_API void DoCloseBalloon(void* owner) {
    if (auto* h = g_host.load()) h->closeBalloon(owner);
}
