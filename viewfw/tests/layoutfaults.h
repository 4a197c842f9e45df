#pragma once
// What a user would see go wrong in a window's layout, as lines of text: a control cut off by the
// panel or window that holds it, controls lying partly over each other, a control shown with no
// size or that a click on its middle does not reach, and a text that does not fit its control.
// Sizes and colours are the design's business and are not looked at.
#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <string>
#include <vector>

namespace qwt::test {

// A control's own parts are its business; panels, pages and frames are looked into.
inline bool LayoutLooksInto(QWidget* w) {
    return !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QLabel*>(w) ||
             w->metaObject()->indexOfProperty("Caption") >= 0);
}

inline QString LayoutName(const QWidget* w) {
    const QString name = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + (name.isEmpty() ? QString() : "#" + name);
}

// The widest line of a text as the widget's font draws it; rich text counts by what it shows.
inline int LayoutTextWidth(const QWidget* w, const QString& text, bool rich) {
    QString shown = text;
    if (rich) {
        QTextDocument doc;
        doc.setHtml(text);
        shown = doc.toPlainText();
    }
    const QFontMetrics fm(w->font());
    int widest = 0;
    for (const QString& line : shown.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// A button's caption as drawn: a single "&" marks the accelerator and is not shown, "&&" is one "&".
inline QString LayoutShownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

// The text of a shown control that its control cannot hold (too narrow or too low for the font).
inline void LayoutTextFaults(QWidget* w, std::vector<std::string>& faults) {
    const QFontMetrics fm(w->font());
    const auto fault = [&](const QString& text, const char* what) {
        faults.push_back((LayoutName(w) + " cuts off \"" + text + "\" (" + what + ")").toStdString());
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull()) return;
        const QRect room = label->contentsRect();
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height()) fault(text, "too low for its lines");
            return;
        }
        if (LayoutTextWidth(label, text, rich) > room.width()) fault(text, "too narrow");
        if (fm.height() > room.height()) fault(text, "too low");
        return;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        // The hint is the box or circle, the gap and the text.
        const auto* button = static_cast<QAbstractButton*>(w);
        if (button->sizeHint().width() > w->width()) fault(button->text(), "too narrow");
        if (fm.height() > w->height()) fault(button->text(), "too low");
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QString text = button->text();
        if (text.isEmpty()) return;
        if (fm.horizontalAdvance(LayoutShownCaption(text)) > w->width()) fault(text, "too narrow");
        if (fm.height() > w->height()) fault(text, "too low");
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // An edit scrolls its text sideways, but a line taller than the edit is cut in half.
        if (fm.height() > edit->contentsRect().height()) fault(edit->text(), "too low");
        return;
    }
    const QVariant caption = w->property("Caption");
    if (caption.isValid() && !caption.toString().isEmpty()) {
        if (fm.horizontalAdvance(LayoutShownCaption(caption.toString())) > w->width())
            fault(caption.toString(), "too narrow");
        if (fm.height() > w->height()) fault(caption.toString(), "too low");
    }
}

// Every fault under root. A control wholly inside a sibling (an edit in its frame) is by design;
// overlays are object names of controls the design lays over others on purpose (a corner
// picture whose clear part covers its neighbours, a list dropped over the rows below it);
// skipped are object names of parts another form builds and answers for, left out entirely.
inline void LayoutFaults(QWidget* root, const std::vector<const char*>& overlays, std::vector<std::string>& faults,
                         const std::vector<const char*>& skipped = {}) {
    const auto named = [](QWidget* x, const std::vector<const char*>& names) {
        for (const char* name : names)
            if (x->objectName() == QLatin1String(name)) return true;
        return false;
    };
    std::vector<QWidget*> shown;
    for (QObject* o : root->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisible() && !named(w, skipped)) shown.push_back(w);
    }
    const auto overlayed = [&](QWidget* x) { return named(x, overlays); };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QWidget* w = shown[i];
        const QRect at = w->geometry();
        if (at.width() <= 0 || at.height() <= 0)
            faults.push_back((LayoutName(w) + " has no size").toStdString());
        else if (!root->rect().contains(at))
            faults.push_back((LayoutName(w) + " is cut off by " + LayoutName(root)).toStdString());
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QRect other = shown[j]->geometry();
            if (overlayed(w) || overlayed(shown[j])) continue;
            if (at.intersects(other) && !at.contains(other) && !other.contains(at))
                faults.push_back((LayoutName(w) + " overlaps " + LayoutName(shown[j])).toStdString());
        }
        // A control is only there for the user when a click on its middle reaches it.
        if (!LayoutLooksInto(w) && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            QWidget* top = w->window();
            QWidget* hit = top->childAt(w->mapTo(top, w->rect().center()));
            bool underOverlay = false;  // a list dropped over it takes the click by design
            for (QWidget* x = hit; x && x != top; x = x->parentWidget()) underOverlay = underOverlay || overlayed(x);
            if (hit != w && !w->isAncestorOf(hit) && !overlayed(w) && !underOverlay)
                faults.push_back((LayoutName(w) + " cannot be clicked: " + (hit ? LayoutName(hit) : QString("nothing")) +
                                  " takes the click")
                                     .toStdString());
        }
        if (LayoutLooksInto(w))
            LayoutFaults(w, overlays, faults, skipped);
        else
            LayoutTextFaults(w, faults);
    }
}

// Every text of a window drawn larger by a factor, as a user's larger font setting would (each
// control's own font grows, also where the design set one).
inline void ScaleLayoutFonts(QWidget* window, double factor) {
    std::vector<std::pair<QWidget*, QFont>> fonts{{window, window->font()}};
    for (QWidget* w : window->findChildren<QWidget*>()) fonts.emplace_back(w, w->font());
    for (auto& [w, f] : fonts) {
        if (f.pixelSize() > 0)
            f.setPixelSize(static_cast<int>(f.pixelSize() * factor + 0.5));
        else
            f.setPointSizeF(f.pointSizeF() * factor);
        w->setFont(f);
    }
}

// The faults of a window and the names of the controls a user needs that it does not show.
inline std::vector<std::string> WindowLayoutFaults(QWidget* window, const std::vector<const char*>& mustShow,
                                                   const std::vector<const char*>& overlays = {},
                                                   const std::vector<const char*>& skipped = {}) {
    std::vector<std::string> faults;
    LayoutFaults(window, overlays, faults, skipped);
    for (const char* name : mustShow) {
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
        if (!control || !control->isVisible()) faults.push_back(std::string(name) + " is not shown");
    }
    return faults;
}

// The faults once the window has settled: deferred layout requests and resizes are handled as the
// event loop gets to them, later on a loaded machine, so the check waits for a window without faults;
// the thirty-second guard only bounds a real fault, which stays and is then reported.
inline std::vector<std::string> SettledLayoutFaults(QWidget* window, const std::vector<const char*>& mustShow,
                                                    const std::vector<const char*>& overlays = {},
                                                    const std::vector<const char*>& skipped = {}) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        auto faults = WindowLayoutFaults(window, mustShow, overlays, skipped);
        if (faults.empty() || waited.elapsed() > 30000) return faults;
    }
}

}  // namespace qwt::test
