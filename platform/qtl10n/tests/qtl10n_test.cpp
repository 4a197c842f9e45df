/*
 * Checks the Chinese button captions on real Qt widgets. One test runs message boxes in their own
 * event loop, so the installed event filter gets its chance as each box shows; the other calls the
 * caption function directly on a box that is never shown. Both need the one application object,
 * which app() makes on first use.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "platform/qtl10n/qtl10n.h"

namespace {

QApplication& app() {
    // QApplication keeps references to argc and argv, so they are static and outlive this call.
    static int argc = 1;
    static char arg0[] = "qtl10n_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* a = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *a;
}

// The captions of the box's buttons as they read on screen ("是(&Y)" reads "是(Y)" with the Y
// underlined: "是"), taken from inside the box's own loop.
QStringList captionsShown(QMessageBox& box) {
    QStringList captions;
    // The timer fires once exec() runs its loop, when the box has been shown and the filter has
    // acted.
    QTimer::singleShot(0, &box, [&box, &captions] {
        for (QAbstractButton* b : box.buttons())
            captions << b->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
        // Ends the loop; without it exec() would wait for a click.
        box.done(0);
    });
    box.exec();
    return captions;
}

}  // namespace

// Qt's static boxes and boxes of standard buttons speak Chinese whatever the system's language.
TEST(ChineseQtTexts, StandardButtonsOfMessageBoxesShowChinese) {
    // Set before app() may create the application, so that an English system is what the
    // installation meets.
    qputenv("LANG", "en_US.UTF-8");
    ASSERT_TRUE(qwt::installChineseQtTexts(app())) << "Qt's Chinese translation is installed with Qt";
    EXPECT_TRUE(qwt::installChineseQtTexts(app())) << "a second call changes nothing";
    struct Case {
        QMessageBox::StandardButtons buttons;
        QStringList expected;
    };
    const Case cases[] = {
        {QMessageBox::Ok, {QStringLiteral("确定")}},
        {QMessageBox::Yes | QMessageBox::No, {QStringLiteral("是"), QStringLiteral("否")}},
        {QMessageBox::Ok | QMessageBox::Cancel, {QStringLiteral("确定"), QStringLiteral("取消")}},
    };
    for (const auto& c : cases) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("文字"), c.buttons);
        QStringList shown = captionsShown(box);
        for (const auto& want : c.expected)
            EXPECT_TRUE(shown.contains(want)) << want.toStdString() << " among " << shown.join(',').toStdString();
        // Compares whole captions, so an English one left beside the Chinese ones fails as well.
        for (const auto& text : shown)
            for (const char* english : {"OK", "Cancel", "Yes", "No"})
                EXPECT_NE(text, QString::fromLatin1(english));
    }
}

TEST(ChineseQtTexts, ACaptionTheProgramGaveStaysAndEnglishOnesAreReplaced) {
    app();
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box.button(QDialogButtonBox::Ok)->setText(QStringLiteral("我要退出"));
    // Written in English on purpose: a translation installed by the other test could have made it
    // Chinese already.
    box.button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    qwt::setChineseButtonTexts(box);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("我要退出"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}
