#pragma once

// Replaces state().skin_picture with run folder/skin/change_skin/<n>.png (empty when missing).
void load_skin_picture(int n);
