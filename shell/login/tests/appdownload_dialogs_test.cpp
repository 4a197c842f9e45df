// The app download dialog and the declaration-password reset choice: the code of the app's
// download address as a file and on screen, and what an empty address gives.
#include <QDialog>
#include <QTimer>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictbase.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts_match.h"
#include "shell/login/downloadapp.h"
#include "shell/login/loginparts.h"
#include "shell/login/sbmmselector.h"
#include "shell/login/tests/qrdecode.h"
#include "shell/login/tests/loginfixture.h"

namespace qwt::shell::login::test {
namespace {

namespace fs = std::filesystem;

// Gives the dialog tests access to the address dictionary and a timer that examines and closes a
// modal dialog from inside its own event loop. closeWhenShown must be called before the modal
// call, which otherwise would not return.
class L2Dialogs : public LoginTest {
protected:
    static ComPtr<IQHAPPDownLoadUrlCodeDict> dict() {
        return GetCodeDict<IQHAPPDownLoadUrlCodeDict>(&ICodeDictService::GetQHAPPDownLoadUrlCodeDict);
    }
    // Asks the dictionary anew on each call, so a test sees the address after a Clear and
    // UpdateDict. An empty string means that there is none.
    static std::string appUrl() {
        std::string url;
        dict()->GetAppUrl("", url);
        return url;
    }
    // Runs examine on the dialog of that class once it shows, then closes it; the modal call
    // under test returns after that.
    void closeWhenShown(const char* className, std::function<void(QWidget*)> examine) {
        watcher_ = std::make_unique<QTimer>();
        watcher_->setInterval(20);
        QObject::connect(watcher_.get(), &QTimer::timeout, [this, className, examine]() {
            if (QWidget* w = VisibleTopLevel(className)) {
                // Counted per tick that finds the dialog visible. Rejecting hides it, so one
                // showing gives 1, and 0 means that it never appeared.
                ++shown_;
                examine(w);
                static_cast<QDialog*>(w)->reject();
            }
        });
        watcher_->start();
    }
    void TearDown() override {
        // The examine function may hold references to locals of the test body, which are gone by
        // now, so the timer has to stop before the base class tears down.
        watcher_.reset();  // a watcher never outlives its test
        LoginTest::TearDown();
    }
    std::unique_ptr<QTimer> watcher_;
    int shown_ = 0;
};

TEST_F(L2Dialogs, DownloadCodeIsWrittenPrivatelyAndReadsBackAsTheAddress) {
    QWT_REQUIRE_LOGINENV();
    const std::string url = appUrl();
    ASSERT_FALSE(url.empty()) << "the installed address file gives no address";
    // The old content shows that the call replaces the name and does not append to it.
    std::string file = "stale";
    ASSERT_TRUE(GenerateQRCode(file));
    EXPECT_EQ(file, tempFolder_ + "ewm.bmp");
    EXPECT_EQ(L2DecodeQRFile(file), url);
    const QImage picture(QString::fromStdString(file));
    EXPECT_EQ(picture.width() % 5, 0);  // whole modules of 5 pixels
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(L2Dialogs, DownloadDialogShowsTheCode) {
    QWT_REQUIRE_LOGINENV();
    QWidget owner;
    owner.show();
    bool hadPicture = false;
    closeWhenShown("Tfrm_DownloadApp", [&](QWidget* w) {
        auto* picture = w->findChild<QLabel*>("imgAPP");
        hadPicture = picture && !picture->pixmap().isNull();
        EXPECT_EQ(w->parentWidget(), &owner);
    });
    ShowDownloadAppView(&owner);
    EXPECT_EQ(shown_, 1);
    EXPECT_TRUE(hadPicture);
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_TRUE(owner.findChildren<Tfrm_DownloadApp*>().isEmpty()) << "the dialog outlived its call";
}

TEST_F(L2Dialogs, ResetChoiceShowsTheCodeInSmallModules) {
    QWT_REQUIRE_LOGINENV();
    QWidget owner;
    owner.show();
    QSize size;
    closeWhenShown("Tfrm_SBMMModSelector", [&](QWidget* w) {
        // The size is copied out because the label is destroyed with the dialog before the
        // expectations run.
        if (auto* picture = w->findChild<QLabel*>("imgQRCode")) size = picture->pixmap().size();
    });
    ShowSBMMResetChoice(&owner);
    EXPECT_EQ(shown_, 1);
    ASSERT_FALSE(size.isEmpty());
    // Modules are 3 pixels here against 5 in the download dialog's file: a picture 33 modules
    // across would be 99 pixels wide instead of 165.
    EXPECT_EQ(size.width() % 3, 0);
    EXPECT_EQ(L2DecodeQRFile(tempFolder_ + "ewm.bmp"), appUrl());
    EXPECT_TRUE(owner.findChildren<Tfrm_SBMMModSelector*>().isEmpty());
}

TEST_F(L2Dialogs, NoAddressShowsTheFailureAndOpensNoDialog) {
    QWT_REQUIRE_LOGINENV();
    const std::string file = app().subAppPath() + "Configs/AppDownLoad.dat";
    const std::string aside = file + ".l2aside";
    ASSERT_TRUE(fs::exists(file));
    fs::rename(file, aside);
    // Puts the real address file back however the test ends, including a failed ASSERT. The
    // replacement is removed before the rename, and the dictionary is then reloaded so that later
    // tests do not see the empty addresses.
    struct Restore {
        std::string file, aside;
        ~Restore() {
            std::error_code ec;
            fs::remove(file, ec);
            fs::rename(aside, file, ec);
            auto d = GetCodeDict<IQHAPPDownLoadUrlCodeDict>(&ICodeDictService::GetQHAPPDownLoadUrlCodeDict);
            d->Clear();
            d->UpdateDict(0);
        }
    } restore{file, aside};
    // An address file as the authority would send it with no addresses in it.
    const std::string plain = tempFolder_ + "AppDownLoad.json";
    { std::ofstream(plain) << R"({"AppUrl":"","WebUrl":""})"; }
    // The block around the stream has closed it, so the whole text is on disk before it is
    // encrypted into the place of the real file.
    ASSERT_TRUE(GetGlobalBaseFuncs()->CommonEncryptFile(plain, file, GetGlobalFileKey(), 0));
    fs::remove(plain);
    // Clearing comes before the update so that no address read from the real file remains in the
    // dictionary.
    dict()->Clear();
    ASSERT_EQ(dict()->UpdateDict(0), 0);
    ASSERT_TRUE(appUrl().empty());

    std::string out = "stale";
    EXPECT_FALSE(GenerateQRCode(out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(fs::exists(tempFolder_ + "ewm.bmp"));

    QWidget owner;
    // If a dialog did open by mistake, this would close it and count it, so the test would fail
    // instead of hanging.
    closeWhenShown("Tfrm_DownloadApp", [](QWidget*) {});
    ShowDownloadAppView(&owner);
    EXPECT_EQ(shown_, 0);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"加载APP二维码失败，请联系主管税务机关。"});

    // The links of the pages need the web address as well.
    ui().clear();
    OpenAppWebPage("/yhzc.html", "当前注册URL为空，无法打开对应网站。");
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"当前注册URL为空，无法打开对应网站。"});
}

}  // namespace
}  // namespace qwt::shell::login::test
