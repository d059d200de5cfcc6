#pragma once
#include <QString>
#include <QStringList>

// Starts a program without waiting for it; the arguments are passed as they are, never
// through a shell. True when the program was started.
bool start_program_detached(const QString& program, const QStringList& arguments = {},
                            const QString& working_folder = {});
