// Lookups by class only pass the check.
void lookups(QObject* window) {
  window->findChild<FloorPage*>();
  window->findChild<DatePicker*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : window->findChildren<QWidget*>(
           Qt::FindDirectChildrenOnly))
    child->hide();
}
