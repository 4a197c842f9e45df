/*
 * Joins the state of a dialog's input controls into one text, so that a caller can compare two
 * calls to notice a change. Each visible control goes to the first type in the chain that it
 * matches and adds its piece without a separator: a checked box followed by an edit holding "12"
 * gives "是12".
 */
#include "viewfw/dialogs/dialoginput.h"

#include <QDateTimeEdit>
#include <QLabel>

#include "kernel/rtl/datetime.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/vertlistcontrol.h"

namespace qwt::viewfw {

namespace {
const char* yesNo(bool checked) { return checked ? "是" : "否"; }
}  // namespace

void GetDialogInputText(QWidget* dialog, std::string& text) {
    text.clear();
    if (!dialog) return;
    QString out;
    // The search is recursive, so controls nested in panels are found as well.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Asks whether the control would show if the dialog did, so a snapshot taken before the
        // dialog appears covers the same controls as one taken while it is open.
        if (!w->isVisibleTo(dialog)) continue;
        if (auto* edit = qobject_cast<kit::TQWTEdit*>(w)) {
            out += edit->text();
        } else if (auto* combo = qobject_cast<kit::TQWTComboBox*>(w)) {
            out += combo->currentText();
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().startsWith(QLatin1String("lb"), Qt::CaseInsensitive)) out += label->text();
        } else if (auto* search = qobject_cast<kit::TIntelligentSearch*>(w)) {
            out += search->Text();
        } else if (auto* check = qobject_cast<kit::TQWTCheckBox*>(w)) {
            out += QString::fromUtf8(yesNo(check->isChecked()));
        } else if (auto* radio = qobject_cast<kit::TQWTRadioButton*>(w)) {
            out += QString::fromUtf8(yesNo(radio->isChecked()));
        } else if (auto* picker = qobject_cast<QDateTimeEdit*>(w)) {
            // Qt's mask needs capital MM for the month, since mm means minutes.
            out += picker->date().toString(QStringLiteral("yyyyMMdd"));
        } else if (auto* date = qobject_cast<kit::TqxMosselDateEdit*>(w)) {
            out += QString::fromStdString(formatDateTime("yyyymmdd", date->Date()));
        } else if (auto* list = qobject_cast<kit::TVertListControl*>(w)) {
            for (int level = 0; level < 4; ++level) out += list->GetLevelText(level);
        }
    }
    text = out.toStdString();
}

}  // namespace qwt::viewfw
