// The pending items of the home page and the news thread that fetches them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "shell/home/homepage.h"
#include "shell/home/homeparams.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::home {

namespace homemessages_impl {

constexpr const char* kMessageCountName = "QWT-ZELKA-MESSAGE";
// Holds the same six types as kListTypes in another order: this one filters what the page loads,
// the other is a parameter of the full list. A new type belongs in both, and in TypePrefix if it
// needs its own label.
constexpr const char* kNoticeTypes = "ZYSS;FXTS;ZYSSFX;XSXZ;QYSDSHC;QYSDSXSXZ";
constexpr const char* kListTypes = "ZYSS;FXTS;XSXZ;QYSDSHC;ZYSSFX;QYSDSXSXZ";
constexpr const char* kEmptyText = "暂无待处理事项";

// The last label serves ZYSS and ZYSSFX, and also any type not named here.
std::string TypePrefix(const std::string& type) {
    if (type == "FXTS") return "【风险提示】";
    if (type == "XSXZ" || type == "QYSDSXSXZ") return "【线上询证】";
    if (type == "QYSDSHC") return "【企业所得税核查】";
    return "【异议申诉】";
}

// Does nothing unless both services are there, so the host keeps the count it was last given.
void HandOverMessageCount() {
    auto notices = viewfw::GetNoticeManager();
    auto platform = GetGlobalPlatformManager();
    if (notices && platform) platform->SetMessageCount(kMessageCountName, notices->GetMessageCount());
}

}  // namespace homemessages_impl

using namespace homemessages_impl;

// Runs off the GUI thread and touches no widget; the flag file is its only signal to the page. The
// flag must come after the fetch, as the page reloads as soon as it reads "1". Section and key,
// with their spelling, must match those in TimerDisMessTimer.
void TNewsThread::run() {
    try {
        if (auto notices = viewfw::GetNoticeManager()) notices->FetchNotices(0);
        if (auto funcs = GetGlobalBaseFuncs()) funcs->WriteIniString(flagFile_, "info", "falg", "1");
    } catch (const std::exception& e) {
        // The flag stays unset: the page keeps polling until a later thread sets it.
        LogError(std::string("[TNewsThread.Execute]") + e.what());
    }
}

// Nothing is put between folder and name, so the temp path has to end with a separator. The thread
// and the timer depend on getting the same name.
std::string Tfrm_QWTHomePage::FlagFileName() const {
    std::string temp;
    if (auto app = GetGlobalSubAppInfo()) app->GetTempPath(temp);
    return temp + "MessFalg.ini";
}

// Puts the panel into its empty state first and fills it only when there are items, so an early
// return or a failure leaves a consistent empty display. With load false it just clears.
void Tfrm_QWTHomePage::GetMessages(bool load) {
    TraceScope trace("Tfrm_QWTHomePage.GetMessages");
    pnlNews->setToolTip(QString::fromUtf8(kEmptyText));
    pnlNewCent->setText(QString::fromUtf8(kEmptyText));
    labNum->setText("(0)");
    pnlNewDis->hide();
    imgmore->hide();
    labMore->hide();
    for (std::size_t i = 0; i < 5; ++i) {
        labMess[i]->hide();
        labdate[i]->hide();
    }
    shownItems_.clear();
    if (!load) return;
    try {
        auto notices = viewfw::GetNoticeManager();
        if (!notices) return;
        ComPtr<INoticeCondition> condition;
        notices->NewCondition(condition);
        if (condition) {
            condition->SetReadState("0");
            condition->SetOwnOnly(true);
            condition->SetScope("1");
            condition->SetTypes(kNoticeTypes);
        }
        // Letting go of the old list first means that a call which delivers nothing is noticed by
        // the null check, instead of the previous items being shown again.
        notices_ = nullptr;
        notices->NewNoticeItems(notices_);
        if (!notices_) return;
        // A failed load is only logged; whatever the list then holds is still shown.
        if (notices->LoadNotices(condition.get(), notices_.get()) != 0)
            LogError("[Tfrm_QWTHomePage.GetMessages]加载申诉争议失败");
        const std::int32_t count = notices_->GetCount();
        if (count <= 0) return;
        pnlNewCent->setText(QString());
        pnlNewDis->show();
        labNum->setText(QString("(%1)").arg(count));
        imgmore->show();
        labMore->show();
        // The heading gives the full number while only five rows exist: 12 items show "(12)" and
        // the first five.
        for (std::int32_t i = 0; i < count && i < 5; ++i) {
            ComPtr<INoticeItem> item;
            notices_->GetItem(i, item);
            if (!item) continue;
            std::string title, type, time;
            item->GetTitle(title);
            item->GetTypeCode(type);
            item->GetTime(time);
            // The row comes from the items shown so far, not from i, so a skipped item leaves no
            // gap: if item 1 is null, item 2 goes to row 1. This keeps each label at the same
            // index as its entry in shownItems_.
            const auto row = shownItems_.size();
            labMess[row]->setText(QString::fromStdString(TypePrefix(type) + title));
            labMess[row]->show();
            labdate[row]->setText(QString::fromStdString(time));
            labdate[row]->show();
            shownItems_.push_back(item);
        }
    } catch (const std::exception& e) {
        // The list's polling, and its reload after an open that has already told its result.
        LogError(std::string("[Tfrm_QWTHomePage.GetMessages]") + e.what());
    }
}

void Tfrm_QWTHomePage::StartNewsThread() {
    // What is stored shows while the fetch runs (not "(0)"), and every fetch's end is watched for:
    // the fetch after the login, with the page already activated for the company, left the count
    // at "(0)" until the page was shown again. The flag file goes first, so only this fetch's flag
    // ends the watch.
    GetMessages(true);
    const std::string flag = FlagFileName();
    const QString path = QString::fromStdString(flag);
    if (QFile::exists(path)) QFile::remove(path);
    TimerDisMess->start();
    const QString folder = QFileInfo(path).absolutePath();
    // The folder has to exist before the thread starts, or the flag might not be written and the
    // timer would go on polling.
    if (!QDir(folder).exists()) MakePrivateFolder(folder.toStdString());
    auto* thread = new TNewsThread(flag);
    // The page keeps no pointer to the thread; it is deleted through the event loop once it has
    // finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Polls for the thread's flag. A file without the value "1" is left alone and looked at again on
// the next tick; the default "0" does the same when it cannot be read.
void Tfrm_QWTHomePage::TimerDisMessTimer() {
    const std::string flag = FlagFileName();
    if (QFile::exists(QString::fromStdString(flag))) {
        std::string value = "0";
        if (auto funcs = GetGlobalBaseFuncs()) funcs->ReadIniString(flag, "info", "falg", "0", value);
        if (value == "1") {
            OnNewsArrived();
            QFile::remove(QString::fromStdString(flag));
            TimerDisMess->stop();
        }
    }
    QApplication::processEvents();
}

void Tfrm_QWTHomePage::OnNewsArrived() {
    HandOverMessageCount();
    std::string params;
    // The result is ignored on purpose of flow: no click led here, so a refusal is not reported,
    // and the reload follows in either case.
    OpenHostFunction("300-12-01-01-00", params);
    GetMessages(true);
}

void Tfrm_QWTHomePage::MsgTimerTimer() {
    // Stopping first makes this a single delayed start rather than a repeated fetch.
    MsgTimer->stop();
    StartNewsThread();
}

void Tfrm_QWTHomePage::OpenMessage(INoticeItem* item) {
    if (!item) return;
    ComPtr<INoticeItem> keep(item);  // the reload below replaces the list that holds it
    TraceScope trace("Tfrm_QWTHomePage.OpenMessage");
    std::string title, time, extension, type, content;
    item->GetTitle(title);
    item->GetTime(time);
    std::string params = PutParamValue("", "bt", title);
    params = PutParamValue(params, "sj", time);
    item->GetExtension(extension);
    if (!extension.empty()) {
        try {
            auto json = ParseBoundedJson<nlohmann::ordered_json>(extension);
            if (json.is_object()) {
                // The old office code must be copied before it is overwritten below:
                // {"kjdswjgDm":"A"} with own office "B" becomes kjdswjgDm "B" and qtSwjgDm "A".
                // Without an old code, qtSwjgDm is an empty string.
                json["qtSwjgDm"] = json.contains("kjdswjgDm") ? json["kjdswjgDm"] : nlohmann::ordered_json("");
                std::string office;
                if (auto agent = GetGlobalKjywrInfo()) agent->GetZGSWSKFJ_DM(office);
                json["kjdswjgDm"] = office;
                // Written compactly with non-ASCII characters kept as they are; the replace
                // handler substitutes invalid UTF-8, where the default would throw.
                item->SetExtension(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
            }
        } catch (...) {
            // An extension that is no JSON travels as it is.
        }
        // Read again so that the parameters carry the rewritten text; if parsing failed, this is
        // still the original.
        item->GetExtension(extension);
    }
    item->GetTypeCode(type);
    item->GetContent(content);
    params = PutParamValue(params, "ywkzzd", extension);
    params = PutParamValue(params, "id", std::to_string(item->GetNumber()));
    params = PutParamValue(params, "xxlx", type);
    params = PutParamValue(params, "xxnr", content);
    params += ";";
    if (!OpenHostFunction("300-12-01-04-00", params)) viewfw::ReportRefusedOpen(params, "Tfrm_QWTHomePage.OpenMessage");
    // Runs after a refusal too, so the rows and the host's count are renewed whatever the outcome.
    GetMessages(true);
    HandOverMessageCount();
}

// Asks for all six types at once, then reloads because items may have been dealt with in the list.
void Tfrm_QWTHomePage::OpenMessageList() {
    std::string params = PutParamValue("", "xxlx", kListTypes);
    params = PutParamValue(params, "HomePageCall", "1");
    params += ";";
    if (!OpenHostFunction("300-12-01-02-00", params))
        viewfw::ReportRefusedOpen(params, "Tfrm_QWTHomePage.OpenMessageList");
    GetMessages(true);
}

}  // namespace qwt::shell::home
