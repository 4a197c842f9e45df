/*
 * Handles start-up chores: finding the program folder, choosing a font, showing a splash and
 * reading which library to preload. ApplyChineseFont belongs before ShowStartSplash, whose text
 * takes the application's font. ConfiguredMainViewLibrary expects the folder as ProgramFolder
 * returns it, with its closing slash.
 */
#include "platform/host/splash.h"

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QPainter>
#include <QSettings>
#include <QSplashScreen>

namespace qwt::host {

std::string ProgramFolder() {
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    // /opt/app/host becomes /opt/app/.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "./";
    std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/') + 1);
}

void ApplyChineseFont() {
    const QStringList families = QFontDatabase::families();
    QString chosen;
    for (const auto& f : families)
        if (f.contains(QStringLiteral("WenQuanYi Micro Hei"), Qt::CaseInsensitive)) chosen = f;
    if (chosen.isEmpty()) {
        for (const auto& f : families) {
            if (QFontDatabase::writingSystems(f).contains(QFontDatabase::SimplifiedChinese)) {
                chosen = f;
                break;
            }
        }
    }
    if (chosen.isEmpty()) return;
    QFont font(chosen);
    font.setPointSize(10);
    QApplication::setFont(font);
}

std::unique_ptr<QSplashScreen> ShowStartSplash() {
    QPixmap pix(480, 270);
    pix.fill(QColor(0x2B, 0x7B, 0xD6));
    {
        // The inner scope ends the painter before the pixmap is copied into the splash.
        QPainter p(&pix);
        p.setPen(Qt::white);
        QFont f = QApplication::font();
        f.setPointSize(20);
        p.setFont(f);
        p.drawText(pix.rect(), Qt::AlignCenter, QStringLiteral("扣缴客户端"));
    }
    auto splash = std::make_unique<QSplashScreen>(pix);
    splash->show();
    // Handling events here gets the splash painted without waiting for an event loop; user input
    // is left queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return splash;
}

std::string ConfiguredMainViewLibrary(const std::string& programFolder) {
    const QSettings ini(QString::fromStdString(programFolder + "Common/Host.ini"), QSettings::IniFormat);
    const QString current = ini.value(QStringLiteral("Portal/CurrentSubApp")).toString();
    if (current.isEmpty()) return {};
    // A CurrentSubApp of "A" leads to the key Module in section SubApp.A.
    return ini.value(QStringLiteral("SubApp.%1/Module").arg(current)).toString().toStdString();
}

}  // namespace qwt::host
