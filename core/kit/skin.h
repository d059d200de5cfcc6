#pragma once
#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstddef>

class QWidget;
class QLabel;

// Puts PNG bytes on a skin frame as its background (stretched); empty bytes clear it.
void apply_skin(QWidget* frame, const QByteArray& png);
// How many stretched copies of skins the painted frames hold between them.
std::size_t stretched_skins_held();
// Begins decoding a skin picture on another thread; decode_skin of the same bytes takes it.
void start_skin_decode(const QByteArray& png);
// The skin picture of these bytes, decoded once for all windows while it stays in use.
QPixmap decode_skin(const QByteArray& png);
// An icon of a picture file that decodes it at the size it is drawn, when it is first drawn.
QIcon thumbnail_icon(const QString& path);
// Begins decoding a picture file on another thread; show_picture_file and picture_file of the
// same path take it.
void start_picture_file_decode(const QString& path);
// The picture of a file: the one decoded ahead when that was begun, else decoded now.
QPixmap picture_file(const QString& path);
// Shows a picture file (or PNG bytes) on a drawing board.
void show_picture_file(QLabel* board, const QString& path);
void show_picture(QLabel* board, const QByteArray& png);
