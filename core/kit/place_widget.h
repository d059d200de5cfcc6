#pragma once

class QWidget;

// Puts the widget where the placeholder stands in its parent's layout (same cell, same
// stretch) and deletes the placeholder: a page form lays out a control that the main window made.
// Returns false when the placeholder is not in a layout.
bool place_widget(QWidget* widget, QWidget* placeholder);
