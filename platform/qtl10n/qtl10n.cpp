#include "platform/qtl10n/qtl10n.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

namespace qwt {

namespace {

struct ButtonText {
    QDialogButtonBox::StandardButton button;
    const char* text;
};
constexpr ButtonText kButtonTexts[] = {
    {QDialogButtonBox::Ok, "确定"},           {QDialogButtonBox::Cancel, "取消"},
    {QDialogButtonBox::Yes, "是"},            {QDialogButtonBox::No, "否"},
    {QDialogButtonBox::Close, "关闭"},        {QDialogButtonBox::Save, "保存"},
    {QDialogButtonBox::SaveAll, "全部保存"},  {QDialogButtonBox::Open, "打开"},
    {QDialogButtonBox::Discard, "不保存"},    {QDialogButtonBox::Apply, "应用"},
    {QDialogButtonBox::Reset, "重置"},        {QDialogButtonBox::RestoreDefaults, "恢复默认"},
    {QDialogButtonBox::Help, "帮助"},         {QDialogButtonBox::Abort, "中止"},
    {QDialogButtonBox::Retry, "重试"},        {QDialogButtonBox::Ignore, "忽略"},
    {QDialogButtonBox::YesToAll, "全部是"},   {QDialogButtonBox::NoToAll, "全部否"},
};

// Relabels the standard buttons of every button box as it shows: message boxes made with Qt's
// static functions anywhere in the program included.
class ButtonTextFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QDialogButtonBox*>(watched)) setChineseButtonTexts(*box);
        return false;
    }
};

// A Chinese locale of the system as it is; any other language gets Simplified Chinese.
QLocale chineseLocale() {
    const QLocale system = QLocale::system();
    return system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
}

bool loadInto(QTranslator& translator, const QLocale& locale) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
}

constexpr const char* kInstalledMark = "qwtChineseQtTexts";

}  // namespace

void setChineseButtonTexts(QDialogButtonBox& box) {
    for (QAbstractButton* b : box.buttons()) {
        const auto which = box.standardButton(b);
        if (which == QDialogButtonBox::NoButton) continue;
        for (const auto& entry : kButtonTexts) {
            if (entry.button != which) continue;
            // Only Qt's own caption is replaced: one that contains a Chinese character is already
            // translated or was given by the program.
            bool chinese = false;
            for (QChar c : b->text()) chinese = chinese || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
            if (!chinese) b->setText(QString::fromUtf8(entry.text));
            break;
        }
    }
}

bool installChineseQtTexts(QApplication& app) {
    const QVariant mark = app.property(kInstalledMark);
    if (mark.isValid()) return mark.toBool();
    auto* translator = new QTranslator(&app);  // lives with the application
    bool loaded = loadInto(*translator, chineseLocale());
    // A Chinese locale Qt has no translation for (zh_HK, zh_SG) falls back to Simplified Chinese.
    if (!loaded) loaded = loadInto(*translator, QLocale(QLocale::Chinese, QLocale::China));
    if (loaded) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    app.installEventFilter(new ButtonTextFilter(&app));
    app.setProperty(kInstalledMark, loaded);
    return loaded;
}

}  // namespace qwt
