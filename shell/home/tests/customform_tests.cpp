// The base forms of embedded views: the host's messages, and what the main frame is told.
#include <QApplication>
#include <QTest>

#include "platform/host/anchoragehost.h"
#include "shell/home/customform.h"
#include "shell/home/tests/homefixture.h"

namespace qwt::shell::home::test {
namespace {

// The main frame of a test host: keeps what the forms send it.
class Frame : public QWidget {
public:
    std::vector<std::string> received;  // "number:text" for WM_COPYDATA, "message" otherwise

protected:
    // Records every Windows-style message in order of arrival and returns true for it, so a test
    // can compare the whole exchange as one list; other events take the normal path.
    bool event(QEvent* e) override {
        if (e->type() != win::WinMessageEvent::kType) return QWidget::event(e);
        auto& m = static_cast<win::WinMessageEvent&>(*e);
        if (m.message == win::msg::WM_COPYDATA) {
            const auto* cd = reinterpret_cast<const win::CopyData*>(m.lparam);
            received.push_back(std::to_string(cd->number) + ":" + cd->text());
        } else {
            received.push_back(std::to_string(m.message));
        }
        return true;
    }
};

// A host with just enough behind it for the forms: its main frame handle leads to Frame, and the
// function code and sub-app code are fixed. The remaining overrides do nothing or return
// constants.
class TestHost final : public host::AnchorageHost {
public:
    explicit TestHost(Frame* frame) : frame_(frame) {}
    bool moduleFormShow(std::intptr_t, void*, const std::string&) override { return true; }
    void infoMsgBox(const std::string&) override {}
    void splashStatus(const std::string&) override {}
    void stopSplashStatus() override {}
    void closeSplash() override {}
    bool switchCompanyContext(const std::string&, const std::string&) override { return true; }
    bool setAutoDBSaveRestore(const std::string&) override { return true; }
    const host::SubAppRecord* subAppByModulePath(const std::string&) override { return nullptr; }
    const host::SubAppRecord* subAppByCode(const std::string&) override { return nullptr; }
    std::string currentSubAppCode() override { return "M9"; }
    std::intptr_t appHandle() override { return 0; }
    std::intptr_t mainFrameHandle() override { return win::HandleOf(frame_); }
    std::string appPath() override { return {}; }
    // The form under test takes this as its FuncCode and repeats it in its closing message.
    std::string currentFuncCode() override { return "300-01-00-00-00"; }
    void* userInfo() override { return nullptr; }
    void* companyInfo() override { return nullptr; }
    void* currentParentForm() override { return nullptr; }
    void* mainFrameForm() override { return nullptr; }
    void closeAllOtherForms() override {}
    void applySkin(void*) override {}
    host::Color toolBarColor() override { return 0xDAE8D8; }
    host::Color backColor() override { return 0xFFFFFF; }
    host::Color fontColor() override { return 0x333333; }
    std::int32_t fontSize() override { return 9; }
    std::int32_t fontCharSet() override { return 134; }
    std::string skinScheme() override { return {}; }
    std::string appVerTypeCode() override { return {}; }
    void popupBalloon(const std::string&, const std::string&, std::int32_t, std::int32_t) override {}
    void closeBalloon(void*) override {}

private:
    // Not owned; the fixture declares frame before host, so the host is destroyed first.
    Frame* frame_;
};

class CustomForms : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        frame = std::make_unique<Frame>();
        host = std::make_unique<TestHost>(frame.get());
        // Set before a test body creates a form, since the form has its FuncCode from the host
        // right after construction.
        AnchorageSetHost(host.get());
    }
    void TearDown() override {
        // Unset while the host object still exists; the unique_ptr members go later, with the
        // fixture.
        AnchorageSetHost(nullptr);
        HomeTest::TearDown();
    }
    std::unique_ptr<Frame> frame;  // made once the application exists
    std::unique_ptr<TestHost> host;
};

TEST_F(CustomForms, TheMainFrameHearsOfF1WindowStatesAndTheFormsEnd) {
    auto* form = new Tfrm_CustomEx;
    // Taken now because the form is gone by the final check; the cast matters, since the address
    // reported is that of the QWidget part.
    const std::string address = std::to_string(reinterpret_cast<std::uintptr_t>(static_cast<QWidget*>(form)));
    EXPECT_EQ(form->FuncCode, "300-01-00-00-00");
    Tfrm_Custom::HostRecord record;
    // Hands the form a record to fill in; the form must clear record.form again when it ends,
    // which is checked after the close.
    win::SendWinMessage(win::HandleOf(form), win::msg::Shell1335, 0, reinterpret_cast<std::intptr_t>(&record));
    EXPECT_EQ(record.form, form);

    QTest::keyClick(form, Qt::Key_F1);
    EXPECT_FALSE(form->spToolPageMax->isHidden());
    form->spToolPageMaxClick();
    EXPECT_EQ(form->PageState(), 2);
    EXPECT_FALSE(form->spToolPageForm->isHidden());
    EXPECT_TRUE(form->spToolPageMax->isHidden());
    form->spToolPageFormClick();
    form->spToolPageMaxClick();
    // Closing a maximised page resets the frame first; message 1280 closes, and the form is freed.
    form->spToolPageCloseClick();
    // No event loop runs here, so the deferred deletion has to be delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(record.form, nullptr);
    // "1296" answers F1, the max and reset entries follow the page clicks, the last reset comes
    // from closing while maximised, and 1302 carries the function code, a bar and the form's
    // address.
    EXPECT_EQ(frame->received, (std::vector<std::string>{"1296", "1329:max", "1329:reset", "1329:max", "1329:reset",
                                                         "1302:300-01-00-00-00|" + address}));
}

TEST_F(CustomForms, HostMessagesCloseAndActivateTheForm) {
    // QPointer turns null when the form is deleted, which the last check relies on.
    QPointer<Tfrm_QWTHomePage> p = new Tfrm_QWTHomePage;
    p->show();
    Pump();
    ComPtr<IModuleRecord> view;
    env().tracker().GetCurrentViewModule(view);
    // A foreign code is planted first, so finding frmDKDJSY afterwards shows that activation ran
    // the module update.
    view->SetCode("frmOther");
    win::SendWinMessage(win::HandleOf(p.data()), win::msg::ActivateForm, 0, 0);
    std::string code;
    view->GetCode(code);
    EXPECT_EQ(code, "frmDKDJSY");
    p->TimerDisMess->stop();
    win::SendWinMessage(win::HandleOf(p.data()), win::msg::Shell1280, 0, 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
}

}  // namespace
}  // namespace qwt::shell::home::test
