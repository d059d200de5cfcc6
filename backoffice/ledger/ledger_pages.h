#pragma once
#include <QList>
#include <QString>

#include "core/shell/main_pages.h"

class MainWindow;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

// Registers the shift, bills and cash journal pages of the main window, with the
// calendar their date buttons share. Runs once at start-up, before the login.
void register_ledger_pages();

// Puts a page's form into its group of the main window.
void mount_page_form(MainWindow& window, MainPage page, QWidget* form);

// A date row laid out in a row layout: the caption label "开始日期：   …   结束日期：" keeps its
// first caption and the second one goes before the end box.
void lay_out_date_row(QLabel* captions, QWidget* end);

// Today in the stored date form, read from the program's clock.
QString ledger_today();
