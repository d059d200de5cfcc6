#pragma once

class QCoreApplication;

// What both programs do at start on a Linux till, around the creation of the application object.

// Before the application object: a private runtime folder when the session gives none (a till
// started from a plain console), and no complaint from Qt Multimedia when no sound server runs:
// the program plays its sounds where it can and stays silent elsewhere.
void prepare_program_environment();

// After it: Qt's own texts (standard buttons, file dialogs, context menus) in Chinese, from the
// translations the system installs, and the program's locale Chinese (dates, names of months and
// days). False when the translations are not installed; those texts stay English.
bool load_qt_chinese_texts(QCoreApplication& app);
