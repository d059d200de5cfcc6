#pragma once
#include <QString>

class QWidget;

// Replaces state().skin_picture with run folder/skin/change_skin/<n>.png (empty when missing).
void load_skin_picture(int n);

// The skin chosen on this PC (run folder/skin/change_skin/skin.ini), loaded into
// state().skin_picture and put on the window's skin frame. Every window does this when it is made.
void apply_chosen_skin(QWidget* skin_frame);

// Loads the chosen skin into state().skin_picture and begins decoding it on another thread, so
// apply_skin of those bytes finds it ready.
void begin_chosen_skin_decode();

// The file that keeps the chosen skin number (section 皮肤, key 皮肤) below the given folder.
QString skin_ini_file(const QString& folder);
