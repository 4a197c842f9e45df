#include "shell/login/registewizard.h"

#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "platform/host/anchorage.h"
#include "platform/host/qtext.h"
#include "shell/login/loginparts.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

using host::q;

TFrmRegisteCompany::TFrmRegisteCompany(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("TFrmRegisteCompany");
    // The wizard draws its own header with a close picture in place of the title strip.
    if (pnl_Titile) pnl_Titile->hide();
    resize(760, 560);
    QWidget* client = ClientArea();
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHeader = new QWidget(client);
    pnlHeader->setObjectName("pnlHeader");
    pnlHeader->setFixedHeight(40);
    pnlHeader->installEventFilter(this);
    lbl1 = new QLabel(QStringLiteral("欢迎进入青禾平台（扣缴端），初次使用请按本向导操作"), pnlHeader);
    lbl1->setObjectName("lbl1");
    lbl_NetConfig = new QLabel(QStringLiteral("<a href=\"net\">网络设置</a>"), pnlHeader);
    lbl_NetConfig->setObjectName("lbl_NetConfig");
    connect(lbl_NetConfig, &QLabel::linkActivated, this, [this] { lbl_NetConfigClick(); });
    img_Close = new QPushButton(QStringLiteral("×"), pnlHeader);
    img_Close->setObjectName("img_Close");
    img_Close->setFlat(true);
    img_Close->setFixedSize(28, 28);  // the close picture's size
    // The welcome at the left, the network link and the close picture at the right.
    auto* header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(15, 6, 12, 6);
    header->setSpacing(20);
    header->addWidget(lbl1);
    header->addStretch(1);
    header->addWidget(lbl_NetConfig);
    header->addWidget(img_Close);
    connect(img_Close, &QPushButton::clicked, this, [this] { img_CloseClick(); });
    layout->addWidget(pnlHeader);

    imgProcedure = new QLabel(client);
    imgProcedure->setObjectName("imgProcedure");
    imgProcedure->setFixedHeight(100);
    layout->addWidget(imgProcedure);

    pnlStep1 = new QWidget(client);
    pnlStep1->setObjectName("pnlStep1");
    auto* pageLayout = new QVBoxLayout(pnlStep1);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlStep1, 1);

    auto* bottom = new QWidget(client);
    auto* bottomLayout = new QHBoxLayout(bottom);
    btnNext = new QPushButton(QStringLiteral("下一步"), bottom);
    btnNext->setObjectName("btnNext");
    btnNext->setFixedSize(140, 36);
    bottomLayout->addStretch();
    bottomLayout->addWidget(btnNext);
    bottomLayout->addStretch();
    layout->addWidget(bottom);
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
}

QStringList TFrmRegisteCompany::PageTitles() {
    return {QStringLiteral("录入单位信息"), QStringLiteral("获取办税信息"), QStringLiteral("备案办税人员信息"),
            QStringLiteral("设置数据自动备份")};
}

TFrameRegBase* TFrmRegisteCompany::Page(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    TFrameRegBase*& page = pages_[static_cast<std::size_t>(index)];
    if (!page) page = makePage(index);
    return page;
}

TFrameRegBase* TFrmRegisteCompany::makePage(int index) {
    TFrameRegBase* page = nullptr;
    switch (index) {
        case 0: page = new TFrameBaseInfo_STD(pnlStep1); break;
        case 1: page = new TframeTaxInfo(pnlStep1); break;
        case 2: page = new TframeTaxorCollect(pnlStep1); break;
        default: page = new TframeDBBackup(pnlStep1); break;
    }
    page->hide();
    page->OnCompanyRegistered = [this](IKjywrInfo* company) { SetRegisteredCompany(company); };
    page->RegisteredCompany = [this] { return registered_; };
    return page;
}

void TFrmRegisteCompany::InitProcedureView() {
    if (!pages_.empty()) return;
    try {
        // Only the first step is made now: the wizard is a person's first window, shown before
        // the rest of the start.
        const QStringList titles = PageTitles();
        pages_.assign(static_cast<std::size_t>(titles.size()), nullptr);
        index_ = 0;
        TFrameRegBase* first = Page(0);
        first->InitFrame();
        putPage(first);
        flow_ = makeCom<TProcedureFlow>(static_cast<int>(titles.size()), titles);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载注册步骤", "[TFrmRegisteCompany.InitProcedureView]", e);
    }
}

void TFrmRegisteCompany::putPage(TFrameRegBase* page) {
    if (current_) {
        pnlStep1->layout()->removeWidget(current_);
        current_->hide();
    }
    current_ = page;
    pnlStep1->layout()->addWidget(page);
    page->show();
}

void TFrmRegisteCompany::drawFlow(int step) {
    QPixmap picture(imgProcedure->width() > 0 ? imgProcedure->width() : 760, imgProcedure->height());
    picture.fill(Qt::white);
    if (flow_) {
        QPainter painter(&picture);
        flow_->LocateFlow(&painter, step, picture.size());
    }
    imgProcedure->setPixmap(picture);
}

void TFrmRegisteCompany::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    CloseSplash();
    InitProcedureView();
    drawFlow(index_ + 1);
    std::string code;
    auto pm = GetPlatformManager();
    if (pm) pm->GetPlatformCode(code);
    if (code == "M7") {
        std::string name;
        pm->GetSubAppName("M7", name);
        lbl1->setText(q(Format("欢迎进入%s，初次使用请按本向导操作", name)));
    }
}

void TFrmRegisteCompany::changeEvent(QEvent* e) {
    Tfrm_CustomDlgNew::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) BringToForeground();
}

namespace {

// Quits a loop once the window it watches has handled its first expose (queued, so that the
// expose is painted first).
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(QWindow* window, QEventLoop* loop) : window_(window), loop_(loop) { window_->installEventFilter(this); }
    ~ExposeWatcher() override { window_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose)
            QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        return false;
    }

private:
    QWindow* window_;
    QEventLoop* loop_;
};

// Longest wait for the display to expose the wizard; past it, it is painted when the start's
// event loop runs.
constexpr int kExposeWaitMs = 2000;

}  // namespace

void TFrmRegisteCompany::ShowWhileStarting() {
    startPending_ = true;
    // Modal from its first showing: the modal loop later takes over the visible window.
    setWindowModality(Qt::ApplicationModal);
    show();
    // The start goes on (the plug-ins load) before an event loop runs again: the wizard is
    // painted now, not left blank until then. Input waits until that loop.
    QWindow* window = windowHandle();
    if (!window || window->isExposed()) return;
    QEventLoop loop;
    ExposeWatcher watcher(window, &loop);
    QTimer::singleShot(kExposeWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TFrmRegisteCompany::StartFinished() {
    startPending_ = false;
    if (!nextQueued_) return;
    nextQueued_ = false;
    unsetCursor();
    btnNext->setEnabled(true);
    // Runs in the modal loop the company manager is about to start.
    QTimer::singleShot(0, this, [this] { btnNextClick(); });
}

void TFrmRegisteCompany::btnNextClick() {
    if (!current_) return;
    if (startPending_) {
        // The step needs the database: it runs once it is open.
        nextQueued_ = true;
        btnNext->setEnabled(false);
        setCursor(Qt::BusyCursor);
        return;
    }
    btnNext->setEnabled(false);
    QPointer<TFrmRegisteCompany> self(this);
    const bool saved = current_->SaveInfo();
    if (!self) return;
    btnNext->setEnabled(true);
    if (!saved) return;
    if (index_ + 1 >= static_cast<int>(pages_.size())) {
        accept();
        return;
    }
    ++index_;
    lbl_NetConfig->hide();
    img_Close->hide();
    drawFlow(index_ + 1);
    TFrameRegBase* next = Page(index_);
    next->InitFrame();
    putPage(next);
    if (index_ + 1 == static_cast<int>(pages_.size())) {
        std::string images;
        if (auto sub = GetGlobalSubAppInfo()) sub->GetImagesPath(images);
        const QString file = q(images) + QStringLiteral("BeginAPP.png");
        if (!images.empty() && QFile::exists(file)) {
            btnNext->setIcon(QIcon(file));
            btnNext->setIconSize(btnNext->size());
            btnNext->setText({});
        }
    }
}

void TFrmRegisteCompany::img_CloseClick() {
    auto ui = GetUIService();
    if (ui && ui->Confirm("软件设置还未完成，是否确认要退出系统？", 0)) reject();
}

void TFrmRegisteCompany::lbl_NetConfigClick() {
    if (auto pm = GetPlatformManager()) pm->ShowNetConfig();
}

bool TFrmRegisteCompany::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlHeader) {
        auto* me = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (me->button() == Qt::LeftButton) {
                    dragging_ = true;
                    dragOffset_ = me->globalPosition().toPoint() - frameGeometry().topLeft();
                }
                break;
            case QEvent::MouseMove:
                if (dragging_) move(me->globalPosition().toPoint() - dragOffset_);
                break;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                break;
            default:
                break;
        }
    }
    return Tfrm_CustomDlgNew::eventFilter(watched, event);
}

// --- The callback the company manager keeps -------------------------------------------------------

namespace {

// The wizard, alive (hidden) while it is not done; one for the library.
QPointer<TFrmRegisteCompany>& wizardForm() {
    static QPointer<TFrmRegisteCompany> form;
    return form;
}

class TRegisteView : public ComObject<IDKDJRegisteView> {
public:
    std::int32_t ShowRegiste(IRegisteInfo*, ComPtr<IKjywrInfo>& company) override {
        TraceScope trace("TFrmRegisteCompany.ShowRegiste");
        company = nullptr;
        auto& form = wizardForm();
        try {
            if (form && form->WaitingForStart() && !form->isVisible()) {
                // Closed by the user while the database opened.
                delete form.data();
                return 3;
            }
            if (!form) form = new TFrmRegisteCompany();
            form->StartFinished();
            const int result = form->ShowModal();
            if (result == QDialog::Accepted) {
                company = form->RegisteredCompany();
                // A finished wizard has no way back to its first page: a later first start (all
                // companies removed meanwhile) gets a new one instead of the last page and the
                // company of this run.
                delete form.data();
                return 0;
            }
            return result == QDialog::Rejected ? 3 : -1;
        } catch (const std::exception& e) {
            viewfw::ReportActionFailure("打开注册向导", "[TFrmRegisteCompany.ShowRegiste]", e);
            return -1;
        }
    }
};

}  // namespace

ComPtr<IDKDJRegisteView> CreateRegisteView() { return makeCom<TRegisteView>(); }

void ShowRegistrationEarly() {
    auto& form = wizardForm();
    if (!form) form = new TFrmRegisteCompany();
    form->ShowWhileStarting();
}

void DropEarlyRegistration() {
    auto& form = wizardForm();
    if (!form || !form->WaitingForStart()) return;
    // Called between the wizard's events (after the wait for the open, or before the login
    // window), never from one of its handlers.
    delete form.data();
}

}  // namespace qwt::shell::login
