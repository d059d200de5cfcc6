#pragma once

class LoginWindow;

// Asks for a new version at login and hands over to the updater; may close the login window.
void check_for_update(LoginWindow* login);
