/*
 * Declares the calls the running host answers, as pure virtuals that take and return std::string
 * where the exported functions use char pointers and out texts. One registered pointer joins the
 * two sides: HostApp hands over its MainFrame in createFrame. At shutdown it clears the pointer
 * before destroying the frame, and only while that frame is still the registered one.
 */
#pragma once
// What the module library asks of the running host. The host program registers its
// implementation with AnchorageSetHost at start and clears it (nullptr) before it ends.
#include <cstdint>
#include <string>

#include "platform/host/anchorage.h"

namespace qwt::host {

class AnchorageHost {
public:
    virtual bool moduleFormShow(std::intptr_t hostValue, void* form, const std::string& params) = 0;
    virtual void infoMsgBox(const std::string& text) = 0;
    virtual void splashStatus(const std::string& text) = 0;
    virtual void stopSplashStatus() = 0;
    virtual void closeSplash() = 0;
    virtual bool switchCompanyContext(const std::string& companyCode, const std::string& params) = 0;
    virtual bool setAutoDBSaveRestore(const std::string& params) = 0;
    // The pointer must lead to storage that keeps its address: the exported GetSubAppMoudleByPath
    // promises its callers a record that stays valid while the host runs.
    virtual const SubAppRecord* subAppByModulePath(const std::string& modulePath) = 0;
    virtual const SubAppRecord* subAppByCode(const std::string& code) = 0;
    virtual std::string currentSubAppCode() = 0;
    virtual std::intptr_t appHandle() = 0;
    virtual std::intptr_t mainFrameHandle() = 0;
    virtual std::string appPath() = 0;
    virtual std::string currentFuncCode() = 0;
    virtual void* userInfo() = 0;
    virtual void* companyInfo() = 0;
    virtual void* currentParentForm() = 0;
    virtual void* mainFrameForm() = 0;
    virtual void closeAllOtherForms() = 0;
    virtual void applySkin(void* form) = 0;
    virtual Color toolBarColor() = 0;
    virtual Color backColor() = 0;
    virtual Color fontColor() = 0;
    virtual std::int32_t fontSize() = 0;
    virtual std::int32_t fontCharSet() = 0;
    virtual std::string skinScheme() = 0;
    virtual std::string appVerTypeCode() = 0;
    virtual void popupBalloon(const std::string& text, const std::string& title, std::int32_t position,
                              std::int32_t style) = 0;
    virtual void closeBalloon(void* owner) = 0;

protected:
    // Protected and not virtual, so nobody can delete a host through this interface; ownership
    // stays with the side that registered it.
    ~AnchorageHost() = default;
};

}  // namespace qwt::host

ANCHORAGE_API void AnchorageSetHost(qwt::host::AnchorageHost* host);
ANCHORAGE_API qwt::host::AnchorageHost* AnchorageGetHost();
