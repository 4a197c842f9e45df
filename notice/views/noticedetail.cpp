/*
 * Builds the read-only dialog of one notice and shows it over the main window. The constructor
 * copies the notice's texts into the controls, so the NoticeDetail may go as soon as it returns.
 * ShowNoticeDetail then sets how the dialog lives and blocks, shows it and returns while it is
 * still open. Closing it deletes it, so a caller that keeps the returned pointer must expect it to
 * die.
 */
#include "notice/views/noticedetail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewfw/controls/vornpanel.h"

namespace qwt::notice::views {

namespace detail_impl {  // named: the library's files compile in batches

// Texts from the servers are shown as plain text: no markup of theirs is interpreted.
QLabel* plainLabel(QWidget* parent, const char* name, const std::string& text, bool wrapped) {
    auto* l = new QLabel(QString::fromStdString(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    // QLabel guesses the format by default, and a title such as "<b>x</b>" would then be drawn
    // bold without its tags.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrapped);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace detail_impl

using namespace detail_impl;

TFrm_NoticeDetail::TFrm_NoticeDetail(const NoticeDetail& notice, QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("TFrm_NoticeDetail"));
    setWindowTitle(QStringLiteral("消息详情"));
    ModuleCode = "12-01-04-00";
    lblSysTitle->setText(QStringLiteral("消息详情"));
    resize(640, 420);

    lblTitle = plainLabel(ClientArea(), "lblTitle", notice.title, true);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    // Taken from the label's own font, so 9 points become 11 and the title follows the
    // application's font.
    bold.setPointSizeF(bold.pointSizeF() + 2);
    lblTitle->setFont(bold);
    lblType = plainLabel(ClientArea(), "lblType", NoticeTypeName(notice.type), false);
    lblTime = plainLabel(ClientArea(), "lblTime", notice.time, false);
    memContent = new QPlainTextEdit(ClientArea());
    memContent->setObjectName(QStringLiteral("memContent"));
    memContent->setReadOnly(true);
    memContent->setPlainText(QString::fromStdString(notice.content));

    auto* facts = new QHBoxLayout();
    facts->addWidget(lblType);
    facts->addStretch();
    facts->addWidget(lblTime);
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(20, 8, 20, 8);
    body->addWidget(lblTitle);
    body->addLayout(facts);
    // The stretch of 1 gives the content the spare height when the dialog grows.
    body->addWidget(memContent, 1);

    btnClose = new QPushButton(QStringLiteral("关闭"), pnl_Bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(20, 0, 20, 0);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

TFrm_NoticeDetail::~TFrm_NoticeDetail() = default;

TFrm_NoticeDetail* ShowNoticeDetail(const NoticeDetail& notice) {
    // A child of the main window, which keeps it above and frees it at the latest with itself.
    auto* dialog = new TFrm_NoticeDetail(notice, viewfw::ApplicationMainForm());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Modality must be set before show(), as Qt ignores a change on a visible window. show()
    // returns at once, where exec() would hold the caller in a nested event loop.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

}  // namespace qwt::notice::views
