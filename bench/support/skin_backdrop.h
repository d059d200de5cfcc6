#pragma once
#include <QByteArray>
#include <QPixmap>
#include <QString>

class QWidget;

// The skin the main window paints behind its pages, put on a bare side's widgets the plainest way:
// the chosen skin's picture decoded once and kept, stretched over a frame by a scaled label.
namespace bench {

// A file of the build's run folder, as the program loads its pictures from it.
QString run_file_path(const QString& relative);
// The chosen skin's picture (the bytes the login window decodes).
QByteArray chosen_skin_bytes();
// The skin a bare side decoded, kept for the process's life.
QPixmap& kept_skin();
// Decodes the chosen skin into kept_skin(); false when its picture is missing.
bool keep_chosen_skin();
// The kept skin stretched over the frame, behind everything on it.
void put_kept_skin(QWidget* frame);

}  // namespace bench
