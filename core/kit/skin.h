#pragma once
#include <QByteArray>
#include <QString>

class QWidget;
class QLabel;

// Puts PNG bytes on a skin frame as its background (stretched); empty bytes clear it.
void apply_skin(QWidget* frame, const QByteArray& png);
// Shows a picture file (or PNG bytes) on a drawing board.
void show_picture_file(QLabel* board, const QString& path);
void show_picture(QLabel* board, const QByteArray& png);
