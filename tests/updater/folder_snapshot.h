#pragma once
#include <QString>
#include <QStringList>

// Every file and folder below `folder` (hidden ones too) with its permission bits and, for a
// file, its contents; sorted, so two snapshots compare equal exactly when nothing changed.
// Paths listed in `ignored` (absolute) are left out.
QStringList folder_snapshot(const QString& folder, const QStringList& ignored = {});

QByteArray file_bytes(const QString& path);
