#pragma once

class SettingsWindow;

// The pages whose buttons act on the machine rather than on the settings row: printers and
// templates (pages 3 and 4), backup and maintenance (page 8), the mail test and the prize-draw
// tools (pages 2 and 9). The window binds them once when it is made and loads them each time
// their page is shown.
void bind_printer_pages(SettingsWindow& window);
void load_printer_page(SettingsWindow& window);
void load_template_page(SettingsWindow& window);
void bind_maintenance_page(SettingsWindow& window);
void load_maintenance_page(SettingsWindow& window);
void bind_mail_and_prize_tools(SettingsWindow& window);
