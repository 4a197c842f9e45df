#pragma once
// Qt's own texts in Chinese: the standard buttons of message boxes and button boxes, the file
// dialogs, the context menus of edits. The program speaks only Chinese, so a system set to another
// language still gets the Chinese texts.
class QApplication;
class QDialogButtonBox;

namespace qwt {

// Loads Qt's translations for the system's locale when it is a Chinese one, else for zh_CN, and
// makes every message box and button box show its standard buttons in Chinese (是, 否, 确定,
// 取消, ...), also where the translation leaves one in English. Once per application; true when
// Qt's translation was found (the button captions are set either way).
bool installChineseQtTexts(QApplication& app);

// The Chinese caption of each standard button of the box that still shows Qt's English one.
void setChineseButtonTexts(QDialogButtonBox& box);

}  // namespace qwt
